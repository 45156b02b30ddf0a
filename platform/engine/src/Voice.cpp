/*
 * Plays one region of a note: it steps the envelopes and LFOs, derives gain, pan, pitch and
 * cut-off from them, and adds the resampled wave to the mix. Begin sets all playing state, after
 * which Render is called once per control step and works out the values for the end of that step.
 * Play then ramps the gains towards them frame by frame. NoteOff and ShutDown only start a
 * release; Render is what frees the voice, when the volume envelope is done or an unlooped wave
 * has ended.
 */
#include "Voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FastMath.h"

namespace synth {
namespace {

constexpr double kFixedOne = 4294967296.0;  // 1.0 in 32.32 fixed point
// At this ratio the fixed-point increment is 2^52, well inside 64 bits.
constexpr double kMaxRatio = 1 << 20;
constexpr double kMaxPitchCents = 14400;
constexpr double kMinGainDb = -144, kMaxGainDb = 24;
constexpr double kMinCutoffHz = 20, kMaxCutoffShare = 0.45;
constexpr float kDenormalFloor = 1e-18f;

// Decaying filter feedback would otherwise linger in denormal numbers, which many processors
// handle slowly.
float Flushed(float value) { return std::fabs(value) < kDenormalFloor ? 0.0f : value; }

}  // namespace

void Envelope::Start(const EnvelopeSetup& setup) {
  setup_ = setup;
  level_ = 0;
  Enter(kDelay);
}

void Envelope::Enter(Stage stage) {
  stage_ = stage;
  stageTime_ = 0;
}

// Time left over when a stage ends is carried into the next, so one call may cross several stages.
// A stage of zero length is passed through at once, which also keeps a zero attack or decay out of
// the divisions.
void Envelope::Advance(double seconds) {
  while (seconds > 0) {
    switch (stage_) {
      case kDelay:
      case kHold: {
        const double length = stage_ == kDelay ? setup_.delay : setup_.hold;
        const double left = length - stageTime_;
        if (seconds < left) {
          stageTime_ += seconds;
          return;
        }
        seconds -= left;
        Enter(stage_ == kDelay ? kAttack : kDecay);
        break;
      }
      case kAttack: {
        const double left = setup_.attack - stageTime_;
        if (seconds < left) {
          stageTime_ += seconds;
          level_ = stageTime_ / setup_.attack;
          return;
        }
        seconds -= left;
        level_ = 1;
        Enter(kHold);
        break;
      }
      case kDecay: {
        // The decay time is that of a fall over the full scale: with a decay of 2 s and a sustain
        // of 0.5, this stage lasts 1 s.
        const double left = (level_ - setup_.sustain) * setup_.decay;
        if (seconds < left) {
          level_ -= seconds / setup_.decay;
          return;
        }
        // A sustain level above the present one makes the remainder negative; without the max it
        // would add time to the step.
        seconds -= std::max(left, 0.0);
        level_ = setup_.sustain;
        // Decaying to a sustain of 0 finishes the envelope, which lets Render free a voice that is
        // still held.
        Enter(setup_.sustain > 0 ? kSustain : kDone);
        break;
      }
      case kRelease: {
        level_ -= seconds * releaseRate_;
        if (level_ > 0) return;
        level_ = 0;
        Enter(kDone);
        return;
      }
      case kSustain:
      case kDone:
        return;
    }
  }
}

void Envelope::Release(double seconds) {
  if (stage_ == kDone) return;
  // An infinite rate ends the release in the next Advance, whatever the step length.
  releaseRate_ = seconds > 0 ? 1 / seconds : HUGE_VAL;
  Enter(kRelease);
}

void Lfo::Start(double hz, double delay) {
  hz_ = std::clamp(hz, 0.0, 1000.0);
  delayLeft_ = delay;
  phase_ = 0;
}

double Lfo::Advance(double seconds) {
  if (delayLeft_ > 0) {
    delayLeft_ -= seconds;
    if (delayLeft_ > 0) return 0;
    // The part of the step after the delay already counts: at 5 Hz, a delay that ends 1 ms before
    // the step does gives a phase of 0.005.
    phase_ = -delayLeft_ * hz_;
    delayLeft_ = 0;
  } else {
    phase_ += seconds * hz_;
  }
  phase_ -= Floor(phase_);
  return SinTurns(phase_);
}

void Voice::Begin(const Start& start, int outputRate) {
  state_ = kHeld;
  sustained_ = false;
  channel_ = start.channel;
  key_ = start.key;
  serial_ = start.serial;
  region_ = start.region;
  inputs_ = start.inputs;
  // The shared pointer keeps the samples alive for as long as the voice plays them.
  wave_ = start.region->wave;
  outputRate_ = outputRate;
  setup_ = EvaluateNote(*start.region->articulation, start.region->waveSample, inputs_);

  baseRatio_ = static_cast<double>(wave_->sampleRate) / outputRate;
  position_ = 0;
  const Loop& loop = start.region->waveSample.loop;
  // The length is compared with what remains after the start, since start plus length could wrap
  // around in 32 bits. Testing the start first keeps that subtraction from wrapping too.
  const bool loopFits = loop.present && loop.length > 0 && loop.start < wave_->frames &&
                        loop.length <= wave_->frames - loop.start;
  loopStart_ = loop.start;
  loopEnd_ = loop.start + loop.length;
  SetLooping(loopFits);

  eg1_.Start(setup_.eg1);
  eg2_.Start(setup_.eg2);
  lfo_.Start(setup_.lfoHz, setup_.lfoDelay);
  vibrato_.Start(setup_.vibratoHz, setup_.vibratoDelay);
  filterOn_ = setup_.filterOn;
  filterDamping_ = 1 / (2 * DbToAmplitude(setup_.resonanceDb));
  // NAN equals nothing, so the first UpdateFilter always computes its coefficients; panPercent_
  // below works the same way.
  filterCents_ = NAN;
  x1_ = x2_ = y1_ = y2_ = 0;
  panPercent_ = NAN;
  // The first step ramps up from zero, which avoids a click at the start of the note.
  gainLeft_ = gainRight_ = 0;
}

void Voice::SetLooping(bool looping) {
  looping_ = looping;
  // Both loopEnd_ and wave_ must be set before this. When the loop is dropped at note-off, the
  // position stays and playback runs on to the last frame.
  endPosition_ = static_cast<uint64_t>(looping ? loopEnd_ : wave_->frames) << 32;
}

// Only what controllers may move is taken over: the envelopes, LFO rates and
// filter resonance keep the values the note started with.
void Voice::SetChannelControls(int volume, int pan, const ChannelControls& controls) {
  inputs_.volume = volume;
  inputs_.pan = pan;
  inputs_.controls = controls;
  const VoiceSetup updated = EvaluateNote(*region_->articulation, region_->waveSample, inputs_);
  setup_.gainDb = updated.gainDb;
  setup_.panPercent = updated.panPercent;
  setup_.pitchCents = updated.pitchCents;
  setup_.cutoffCents = updated.cutoffCents;
  std::memcpy(setup_.depth, updated.depth, sizeof setup_.depth);
}

double Voice::Eg1Amplitude() const {
  switch (eg1_.stage()) {
    case Envelope::kDelay:
    case Envelope::kDone:
      return 0;
    case Envelope::kAttack:
      return eg1_.level();  // the attack rises linearly in amplitude
    default: {
      const double depthDb = setup_.depth[kModEg1][kTargetGain];
      // Past the attack the level is a position on a dB scale: with a depth of 96 dB, level 0.5
      // means -48 dB.
      return depthDb > 0 ? DbToAmplitude((eg1_.level() - 1) * depthDb) : 1.0;
    }
  }
}

// The later stages fall linearly in dB; a release from the attack starts at
// the level in dB that the attack's amplitude has reached.
static void ReleaseVolumeEnvelope(Envelope& eg1, double depthDb, double seconds) {
  if (eg1.stage() <= Envelope::kAttack && depthDb > 0) {
    const double amplitude = eg1.level();
    // With a depth of 96 dB, an amplitude of 0.5 is about -6 dB and becomes level 0.937. Left at
    // 0.5 it would be read as -48 dB, an audible drop.
    eg1.set_level(amplitude > 0 ? std::max(0.0, 1 + 20 * std::log10(amplitude) / depthDb) : 0);
  }
  eg1.Release(seconds);
}

void Voice::NoteOff() {
  if (state_ != kHeld) return;
  state_ = kReleased;
  ReleaseVolumeEnvelope(eg1_, setup_.depth[kModEg1][kTargetGain], setup_.eg1.release);
  eg2_.Release(setup_.eg2.release);
  if (looping_ && region_->waveSample.loop.releaseLoop) SetLooping(false);
}

void Voice::ShutDown() {
  // A released voice may still be shut down: its fall goes on from the present level at the
  // shutdown rate.
  if (state_ == kFree || state_ == kShuttingDown) return;
  state_ = kShuttingDown;
  ReleaseVolumeEnvelope(eg1_, setup_.depth[kModEg1][kTargetGain], setup_.shutdownSeconds);
}

void Voice::UpdateFilter(double cutoffCents) {
  if (cutoffCents == filterCents_) return;
  filterCents_ = cutoffCents;
  // Cut-off is in cents with 6900 at 440 Hz, so 8100 gives 880 Hz.
  const double hz = std::clamp(440.0 * FastExp2((cutoffCents - 6900.0) / 1200.0), kMinCutoffHz,
                               kMaxCutoffShare * outputRate_);
  const double turns = hz / outputRate_;  // below half a turn
  // SinQuarterTurns holds only up to a quarter turn, so larger angles are mirrored: 0.45 becomes
  // 0.05, which has the same sine.
  const double sine = SinQuarterTurns(turns <= 0.25 ? turns : 0.5 - turns);
  const double cosine = SinQuarterTurns(0.25 - turns);
  const double alpha = sine * filterDamping_;
  const double scale = 1 / (1 + alpha);
  b1_ = static_cast<float>((1 - cosine) * scale);
  // With these numerators the filter passes a constant signal at unchanged level.
  b0_ = b2_ = b1_ * 0.5f;
  a1_ = static_cast<float>(-2 * cosine * scale);
  a2_ = static_cast<float>((1 - alpha) * scale);
}

void Voice::UpdatePan(double percent) {
  if (percent == panPercent_) return;
  panPercent_ = percent;
  // Pan -50 gives 0 turns, all left; 0 gives 0.125, about 0.707 on each side; 50 gives 0.25, all
  // right.
  const double turns = (percent / 100 + 0.5) * 0.25;  // constant power: a quarter turn
  panLeft_ = SinQuarterTurns(0.25 - turns);
  panRight_ = SinQuarterTurns(turns);
}

void Voice::Render(float* left, float* right, int frames) {
  const double seconds = static_cast<double>(frames) / outputRate_;
  eg1_.Advance(seconds);
  eg2_.Advance(seconds);
  const double sources[kModSourceCount] = {lfo_.Advance(seconds), vibrato_.Advance(seconds),
                                           eg1_.level(), eg2_.level()};
  auto modulated = [&](ModTarget target, double base) {
    for (int s = 0; s < kModSourceCount; ++s) {
      // The volume envelope's effect on gain is left out here because Eg1Amplitude applies it;
      // adding it as well would count it twice.
      if (!(s == kModEg1 && target == kTargetGain)) base += sources[s] * setup_.depth[s][target];
    }
    return base;
  };

  const double gainDb = std::clamp(modulated(kTargetGain, setup_.gainDb), kMinGainDb, kMaxGainDb);
  const double amplitude = DbToAmplitude(gainDb) * Eg1Amplitude();
  UpdatePan(std::clamp(modulated(kTargetPan, setup_.panPercent), -50.0, 50.0));
  const float targetLeft = static_cast<float>(amplitude * panLeft_);
  const float targetRight = static_cast<float>(amplitude * panRight_);

  const double cents =
      std::clamp(modulated(kTargetPitch, setup_.pitchCents), -kMaxPitchCents, kMaxPitchCents);
  const double ratio = std::min(baseRatio_ * FastExp2(cents / 1200), kMaxRatio);
  // At least 1, because Play divides by the increment.
  increment_ = std::max<uint64_t>(static_cast<uint64_t>(ratio * kFixedOne), 1);
  if (filterOn_) UpdateFilter(modulated(kTargetCutoff, setup_.cutoffCents));

  const float stepLeft = (targetLeft - gainLeft_) / static_cast<float>(frames);
  const float stepRight = (targetRight - gainRight_) / static_cast<float>(frames);
  const bool waveEnded = filterOn_ ? Play<true>(left, right, frames, stepLeft, stepRight)
                                   : Play<false>(left, right, frames, stepLeft, stepRight);
  // Storing the exact target keeps rounding errors of the ramp from building up over the steps.
  gainLeft_ = targetLeft;
  gainRight_ = targetRight;
  // A finished volume envelope has made the target gain 0, so the step just played has already
  // faded the voice out.
  if (waveEnded || eg1_.stage() == Envelope::kDone) {
    state_ = kFree;
    wave_.reset();
  }
}

// Plays `frames` frames, or fewer when a wave without a loop ends; true when
// it has ended. Runs of frames that stay clear of the loop's last frame and of
// the wave's end are played without any checks.
template <bool kFiltered>
bool Voice::Play(float* left, float* right, int frames, float stepLeft, float stepRight) {
  const float* data = wave_->samples.data();
  const uint64_t increment = increment_;
  const uint64_t end = endPosition_;
  const uint64_t loopStart = static_cast<uint64_t>(loopStart_) << 32;
  const uint64_t loopLength = static_cast<uint64_t>(loopEnd_ - loopStart_) << 32;
  // From here on a frame's successor may be the loop start.
  const uint64_t clearEnd = looping_ ? end - (uint64_t{1} << 32) : end;
  uint64_t position = position_;
  float gainLeft = gainLeft_, gainRight = gainRight_;
  // Direct form I: the feedback path holds one multiply and one subtraction.
  const float b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
  float x1 = x1_, x2 = x2_, y1 = y1_, y2 = y2_;
  auto emit = [&](float s0, float s1, float fraction, int frame) {
    float x = s0 + (s1 - s0) * fraction;
    if constexpr (kFiltered) {
      const float y = (b0 * x + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      x = y;
    }
    // The gain moves before it is used, so the last frame of a full step lands on the target.
    gainLeft += stepLeft;
    gainRight += stepRight;
    left[frame] += x * gainLeft;
    right[frame] += x * gainRight;
  };
  int played = 0;
  while (played < frames) {
    if (position >= end) {
      if (!looping_) break;
      position -= loopLength;
      // A large increment can overshoot by more than one loop. With a loop from 100 to 110,
      // position 135 first becomes 125, then 100 + 25 % 10 = 105.
      if (position >= end) position = loopStart + (position - loopStart) % loopLength;
    }
    if (position < clearEnd) {
      // Rounded up, as the frame at the present position counts too: 2.5 wave frames left at an
      // increment of 1 allow 3 output frames.
      const uint64_t clearFrames = (clearEnd - position + increment - 1) / increment;
      const int run = static_cast<int>(std::min<uint64_t>(clearFrames, frames - played));
      for (int i = 0; i < run; ++i, ++played, position += increment) {
        const uint32_t index = static_cast<uint32_t>(position >> 32);
        const float fraction = static_cast<float>(static_cast<uint32_t>(position)) * 0x1p-32f;
        // Without a loop, the last frame's successor is the guard sample, so this read stays
        // inside the buffer.
        emit(data[index], data[index + 1], fraction, played);
      }
      continue;
    }
    // The loop's last frame interpolates towards the loop start.
    const uint32_t index = static_cast<uint32_t>(position >> 32);
    const float fraction = static_cast<float>(static_cast<uint32_t>(position)) * 0x1p-32f;
    emit(data[index], data[loopStart_], fraction, played++);
    position += increment;
  }
  position_ = position;
  x1_ = x1;
  x2_ = x2;
  y1_ = Flushed(y1);
  y2_ = Flushed(y2);
  return !looping_ && position >= end;
}

}  // namespace synth
