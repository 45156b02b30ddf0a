/*
 * Turns note and channel calls into voices taken from a fixed pool and mixes those voices into
 * 32-bit stereo blocks. A note-on finds the channel's instrument, ends the voices that conflict
 * with the new note, then starts one voice for each region covering the key and velocity. Voices
 * hold bare pointers to regions, so a sound set has to outlive the voices that play it. Bank and
 * program are read at note-on, while volume, pan and controls also reach voices already sounding.
 * Rendering runs in short steps, and a voice frees itself there once its sound has ended.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

#include "BuiltinSounds.h"

namespace synth {
namespace {

constexpr int kVoicesPerControlValue = 16;
// Control values 0-7 give limits of 16 to 128 voices, hence a pool of 256.
constexpr int kMaxVoiceLimit = kVoicesPerControlValue * (Synth::kMaxControlValue + 1);
// Voices fading out after a steal or a key-group cut do not count against the
// limit, so the pool holds twice the largest limit.
constexpr int kVoicePool = 2 * kMaxVoiceLimit;
constexpr float kMixFullScale = 1048576.0f;  // 0x100000
constexpr float kMixLimit = 2147483520.0f;   // the largest float below 2^31

bool InRange(int value, int low, int high) { return value >= low && value <= high; }
bool ValidChannel(int channel) { return InRange(channel, 0, Synth::kChannelCount - 1); }

// Region velocity ranges are in MIDI units 0-127.
int MidiVelocity(int velocity) { return (velocity * 127 + 31) / Synth::kMaxValue; }

bool Covers(const Region& region, int key, int midiVelocity) {
  return InRange(key, region.keyLow, region.keyHigh) &&
         InRange(midiVelocity, region.velocityLow, region.velocityHigh);
}

int32_t ToMix(float value) {
  // A sample of 1.0 becomes 1048576, which leaves room for sums about 2048 times as large. The
  // clamp comes before the conversion because 2^31 does not fit an int32_t.
  const float scaled = std::clamp(value * kMixFullScale, -kMixLimit, kMixLimit);
  return static_cast<int32_t>(std::lrint(scaled));
}

}  // namespace

Synth::Synth()
    : voices_(kVoicePool), voiceLimit_(kVoicesPerControlValue * (kDefaultControlValue + 1)) {}

// Voices stop at once, without a fade. The voice limit and the serial counter are left as they
// are.
void Synth::Reset() {
  for (Voice& voice : voices_) voice.Kill();
  channels_.fill(Channel{});
  rendering_ = false;
}

bool Synth::SetBank(int channel, int bankCode) {
  if (!ValidChannel(channel)) return false;
  switch (bankCode) {
    case kBankMelodic:
    case kBankMelodicLow:
    case kBankMelodicHigh:
    case kBankDls:
    case kBankDrums:
      // Voices already playing keep their regions; the new bank counts from the next note-on.
      channels_[channel].bank = bankCode;
      return true;
    default:
      return false;
  }
}

bool Synth::SetProgram(int channel, int program) {
  if (!ValidChannel(channel) || !InRange(program, 0, 127)) return false;
  channels_[channel].program = program;
  return true;
}

bool Synth::SetVolume(int channel, int value) {
  if (!ValidChannel(channel) || !InRange(value, 0, kMaxValue)) return false;
  channels_[channel].volume = value;
  UpdateChannelVoices(channel);
  return true;
}

bool Synth::SetPan(int channel, int value) {
  if (!ValidChannel(channel) || !InRange(value, 0, kMaxValue)) return false;
  channels_[channel].pan = value;
  UpdateChannelVoices(channel);
  return true;
}

bool Synth::SetControls(int channel, const ChannelControls& controls) {
  if (!ValidChannel(channel)) return false;
  channels_[channel].controls = controls;
  UpdateChannelVoices(channel);
  return true;
}

void Synth::UpdateChannelVoices(int channel) {
  const Channel& state = channels_[channel];
  for (Voice& voice : voices_) {
    if (voice.state() != Voice::kFree && voice.channel() == channel) {
      voice.SetChannelControls(state.volume, state.pan, state.controls);
    }
  }
}

bool Synth::SetSustain(int channel, bool down) {
  if (!ValidChannel(channel)) return false;
  channels_[channel].sustain = down;
  if (down) return true;
  for (Voice& voice : voices_) {
    // sustained() is true only for a voice still held, so free and fading voices drop out here
    // without a separate check.
    if (voice.channel() == channel && voice.sustained()) voice.NoteOff();
  }
  return true;
}

bool Synth::AllNotesOff(int channel) {
  if (!ValidChannel(channel)) return false;
  for (Voice& voice : voices_) {
    // Free and released voices may pass through: NoteOff ignores a voice that is not held, and
    // Sustain only clears its mark.
    if (voice.channel() == channel) ReleaseOrSustain(voice);
  }
  return true;
}

bool Synth::AllSoundOff(int channel) {
  if (!ValidChannel(channel)) return false;
  for (Voice& voice : voices_) {
    if (voice.channel() == channel) voice.ShutDown();
  }
  return true;
}

bool Synth::SetControlValue(int value) {
  if (!InRange(value, 0, kMaxControlValue)) return false;
  // A lower limit ends no voice by itself; it is applied at note-on, where each new voice steals
  // at most one other.
  voiceLimit_ = kVoicesPerControlValue * (value + 1);
  return true;
}

void Synth::ReplaceDlsSounds(SoundSet sounds) {
  // Voices playing the old sounds keep pointers into them; end those first.
  for (Voice& voice : voices_) voice.Kill();
  // Killed voices still hold their old region pointers, so a voice's region may be read only after
  // checking that the voice is not free.
  dls_ = std::move(sounds);
}

const SoundSet& Synth::BuiltinMelodic() {
  if (!builtinMelodic_) builtinMelodic_ = std::make_shared<const SoundSet>(MakeBuiltinMelodic());
  return *builtinMelodic_;
}

const SoundSet& Synth::BuiltinDrums() {
  if (!builtinDrums_) builtinDrums_ = std::make_shared<const SoundSet>(MakeBuiltinDrums());
  return *builtinDrums_;
}

const Instrument* Synth::InstrumentFor(const Channel& channel) {
  switch (channel.bank) {
    case kBankDls:
      // Any program from 0 to 127 is accepted, so one past the end of the collection yields no
      // instrument.
      return static_cast<size_t>(channel.program) < dls_.instruments.size()
                 ? &dls_.instruments[channel.program]
                 : nullptr;
    case kBankDrums:
      return &BuiltinDrums().instruments.front();
    default:
      // Eight neighbouring programs share one instrument: 0-7 use index 0 and 120-127 use index
      // 15, so the built-in set must hold sixteen.
      return &BuiltinMelodic().instruments[channel.program / 8];
  }
}

NoteInputs Synth::InputsFor(int channel, int key, int velocity) const {
  const Channel& state = channels_[channel];
  return NoteInputs{key, velocity, state.volume, state.pan, state.controls};
}

// A region's key group cuts the notes of its group on the channel; a region
// that is not self-non-exclusive releases its own earlier note on the key.
void Synth::EndConflictingVoices(int channel, int key, const Region& region) {
  for (Voice& voice : voices_) {
    // This test must come first, since a free voice's region pointer may be null or out of date.
    if (voice.state() == Voice::kFree || voice.channel() != channel) continue;
    if (region.keyGroup != 0 && voice.region()->keyGroup == region.keyGroup) {
      voice.ShutDown();
    } else if (!region.selfNonExclusive && voice.region() == &region && voice.key() == key) {
      // This goes past the pedal: striking a key again releases its earlier note even while
      // sustain is down.
      voice.NoteOff();
    }
  }
}

bool Synth::NoteOn(int channel, int key, int velocity) {
  if (!ValidChannel(channel) || !InRange(key, 0, 127) || !InRange(velocity, 0, kMaxValue)) {
    return false;
  }
  if (velocity == 0) return NoteOff(channel, key);
  const Instrument* instrument = InstrumentFor(channels_[channel]);
  // The arguments were valid, so a missing instrument is a silent success and not a failure.
  if (instrument == nullptr) return true;
  const int midiVelocity = MidiVelocity(velocity);
  // All conflicts are ended before any voice starts. In a single pass, the second of two layered
  // regions in one key group would cut the voice just begun for the first.
  for (const Region& region : instrument->regions) {
    if (Covers(region, key, midiVelocity)) EndConflictingVoices(channel, key, region);
  }
  const NoteInputs inputs = InputsFor(channel, key, velocity);
  for (const Region& region : instrument->regions) {
    if (!Covers(region, key, midiVelocity)) continue;
    AllocateVoice().Begin({channel, key, nextSerial_++, &region, inputs}, kSampleRate);
  }
  return true;
}

void Synth::ReleaseOrSustain(Voice& voice) const {
  if (channels_[voice.channel()].sustain) {
    voice.Sustain();
  } else {
    voice.NoteOff();
  }
}

bool Synth::NoteOff(int channel, int key) {
  if (!ValidChannel(channel) || !InRange(key, 0, 127)) return false;
  for (Voice& voice : voices_) {
    if (voice.channel() == channel && voice.key() == key) ReleaseOrSustain(voice);
  }
  return true;
}

int Synth::SoundingVoices() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) {
    return v.state() == Voice::kHeld || v.state() == Voice::kReleased;
  }));
}

bool Synth::Silent() const {
  return std::all_of(voices_.begin(), voices_.end(),
                     [](const Voice& v) { return v.state() == Voice::kFree; });
}

// A released voice goes before a held one; of released voices the quietest,
// of held ones the oldest.
static bool BetterVictim(const Voice& a, const Voice& b) {
  if (a.state() != b.state()) return a.state() == Voice::kReleased;
  if (a.state() == Voice::kReleased) return a.loudness() < b.loudness();
  return a.serial() < b.serial();
}

// At the limit the best victim fades out and its place goes to the new note.
Voice& Synth::AllocateVoice() {
  // With the default control value of 3 the limit is 64, so a voice asked for while 64 are
  // sounding steals one.
  if (SoundingVoices() >= voiceLimit_) {
    Voice* victim = nullptr;
    for (Voice& voice : voices_) {
      if (voice.state() != Voice::kHeld && voice.state() != Voice::kReleased) continue;
      if (victim == nullptr || BetterVictim(voice, *victim)) victim = &voice;
    }
    // A victim was surely found, because the limit is at least 16 and the count covers the same
    // two states as the loop. The victim keeps its slot while it fades, so the new note needs
    // another one.
    victim->ShutDown();
  }
  auto free = std::find_if(voices_.begin(), voices_.end(),
                           [](const Voice& v) { return v.state() == Voice::kFree; });
  if (free != voices_.end()) return *free;
  // Only fading voices are left: the quietest of them stops at once.
  Voice& quietest =
      *std::min_element(voices_.begin(), voices_.end(),
                        [](const Voice& a, const Voice& b) { return a.loudness() < b.loudness(); });
  quietest.Kill();
  return quietest;
}

void Synth::RenderStep(float* left, float* right, int frames) {
  std::fill(left, left + frames, 0.0f);
  std::fill(right, right + frames, 0.0f);
  for (Voice& voice : voices_) {
    if (voice.state() != Voice::kFree) voice.Render(left, right, frames);
  }
}

void Synth::Render(int32_t* mix, int frames) {
  rendering_ = true;
  float left[Voice::kMaxStepFrames];
  float right[Voice::kMaxStepFrames];
  for (int done = 0; done < frames;) {
    // A step never exceeds the size of the two local buffers; a 128-frame block takes two steps of
    // 64. Modulation is updated once per step, so the step length also sets how finely it moves.
    const int step = std::min(Voice::kMaxStepFrames, frames - done);
    RenderStep(left, right, step);
    for (int i = 0; i < step; ++i) {
      mix[2 * (done + i)] = ToMix(left[i]);
      mix[2 * (done + i) + 1] = ToMix(right[i]);
    }
    done += step;
  }
}

}  // namespace synth
