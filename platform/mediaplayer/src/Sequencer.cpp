#include "Sequencer.h"

#include <algorithm>

#include "DlsImage.h"

namespace melplayer {
namespace {

constexpr int kMidiToEngineShift = 1;  // MIDI values 0-127, the engine's 0-63
constexpr uint8_t kNoteOff = 0x80, kNoteOn = 0x90, kController = 0xB0, kProgramChange = 0xC0,
                  kChannelPressure = 0xD0, kPitchBend = 0xE0;

// Controllers the player follows.
enum : uint8_t {
  kBankMsb = 0,
  kModWheel = 1,
  kDataEntryMsb = 6,
  kVolume = 7,
  kPan = 10,
  kExpression = 11,
  kBankLsb = 32,
  kDataEntryLsb = 38,
  kSustain = 64,
  kNonRegisteredLsb = 98,
  kNonRegisteredMsb = 99,
  kRegisteredLsb = 100,
  kRegisteredMsb = 101,
  kAllSoundOff = 120,
  kResetControllers = 121,
  kAllNotesOff = 123,  // the mode messages above it end the notes too
};

constexpr uint8_t kPedalDown = 64;
constexpr uint8_t kNoParameter = 127;
constexpr int kCentsPerSemitone = 100;
// While the end fades, silence is looked for after every engine step.
constexpr uint64_t kTailStepFrames = synth::Voice::kMaxStepFrames;

int EngineValue(uint8_t midiValue) { return midiValue >> kMidiToEngineShift; }

// Registered parameter 0: semitones in the data entry MSB, cents in the LSB.
bool BendRangeSelected(uint8_t msb, uint8_t lsb) { return msb == 0 && lsb == 0; }

}  // namespace

std::unique_ptr<Sequencer> Sequencer::Create(Song song) {
  std::unique_ptr<Sequencer> sequencer(new Sequencer(std::move(song)));
  const std::vector<uint8_t>& dls = sequencer->song_.dls;
  if (!dls.empty()) {
    std::optional<synth::SoundSet> sounds = synth::ReadDlsImage(dls.data(), dls.size());
    if (!sounds) return nullptr;
    for (const synth::Instrument& instrument : sounds->instruments) {
      synth::Instrument header = instrument;
      header.regions.clear();
      sequencer->dlsInstruments_.push_back(std::move(header));
    }
    sequencer->synth_.ReplaceDlsSounds(std::move(*sounds));
  }
  sequencer->Seek(0);
  return sequencer;
}

// Reset all controllers leaves volume, pan, bank, program and the bend range.
static void ResetControllers(synth::ChannelControls& controls) {
  const int bendRange = controls.bendRangeCents;
  controls = synth::ChannelControls{};
  controls.bendRangeCents = bendRange;
}

Sequencer::Change Sequencer::TrackController(Channel& channel, uint8_t controller, uint8_t value) {
  synth::ChannelControls& controls = channel.controls;
  const bool bendRange = BendRangeSelected(channel.parameterMsb, channel.parameterLsb);
  switch (controller) {
    case kBankMsb:
      channel.bankMsb = value;
      return Change::kNone;
    case kBankLsb:
      channel.bankLsb = value;
      return Change::kNone;
    case kVolume:
      channel.volume = value;
      return Change::kMix;
    case kPan:
      channel.pan = value;
      return Change::kMix;
    case kModWheel:
      controls.modWheel = value;
      return Change::kControls;
    case kExpression:
      controls.expression = value;
      return Change::kControls;
    case kSustain:
      channel.sustain = value >= kPedalDown;
      return Change::kControls;
    case kRegisteredMsb:
      channel.parameterMsb = value;
      return Change::kNone;
    case kRegisteredLsb:
      channel.parameterLsb = value;
      return Change::kNone;
    case kNonRegisteredMsb:
    case kNonRegisteredLsb:
      channel.parameterMsb = channel.parameterLsb = kNoParameter;
      return Change::kNone;
    case kDataEntryMsb:
      if (!bendRange) return Change::kNone;
      controls.bendRangeCents = value * kCentsPerSemitone + controls.bendRangeCents % 100;
      return Change::kControls;
    case kDataEntryLsb:
      if (!bendRange) return Change::kNone;
      controls.bendRangeCents = controls.bendRangeCents / 100 * 100 + std::min<int>(value, 99);
      return Change::kControls;
    case kAllSoundOff:
      return Change::kSoundOff;
    case kResetControllers:
      ResetControllers(controls);
      channel.sustain = false;
      channel.parameterMsb = channel.parameterLsb = kNoParameter;
      return Change::kControls;
    default:
      return controller >= kAllNotesOff ? Change::kNotesOff : Change::kNone;
  }
}

Sequencer::Change Sequencer::Track(const SongEvent& event) {
  Channel& channel = channels_[event.status & 0x0F];
  switch (event.status & 0xF0) {
    case kController:
      return TrackController(channel, event.data1, event.data2);
    case kProgramChange:
      channel.selected = {channel.bankMsb, channel.bankLsb, event.data1};
      return Change::kProgram;
    case kChannelPressure:
      channel.controls.channelPressure = event.data1;
      return Change::kControls;
    case kPitchBend:
      channel.controls.pitchBend = event.data2 << 7 | event.data1;
      return Change::kControls;
    default:
      return Change::kNone;
  }
}

void Sequencer::SendProgram(int channel) {
  const EngineSound sound = ChooseSound(dlsInstruments_, channel, channels_[channel].selected);
  synth_.SetBank(channel, sound.bankCode);
  synth_.SetProgram(channel, sound.program);
}

void Sequencer::SendMix(int channel) {
  synth_.SetVolume(channel, EngineValue(channels_[channel].volume));
  synth_.SetPan(channel, EngineValue(channels_[channel].pan));
}

void Sequencer::SendControls(int channel) {
  synth_.SetControls(channel, channels_[channel].controls);
  synth_.SetSustain(channel, channels_[channel].sustain);
}

void Sequencer::Apply(const SongEvent& event) {
  const int channel = event.status & 0x0F;
  const int kind = event.status & 0xF0;
  if (kind == kNoteOn && event.data2 != 0) {
    synth_.NoteOn(channel, event.data1, std::max(1, EngineValue(event.data2)));
    return;
  }
  if (kind == kNoteOff || kind == kNoteOn) {
    synth_.NoteOff(channel, event.data1);
    return;
  }
  switch (Track(event)) {
    case Change::kProgram:
      SendProgram(channel);
      break;
    case Change::kMix:
      SendMix(channel);
      break;
    case Change::kControls:
      SendControls(channel);
      break;
    case Change::kNotesOff:
      synth_.AllNotesOff(channel);
      break;
    case Change::kSoundOff:
      synth_.AllSoundOff(channel);
      break;
    case Change::kNone:
      break;
  }
}

void Sequencer::ApplyDueEvents() {
  for (; next_ < song_.events.size() && song_.events[next_].frame <= engine_; ++next_) {
    Apply(song_.events[next_]);
  }
}

// Every note released, those the pedal holds too.
void Sequencer::ReleaseAll() {
  for (int channel = 0; channel < synth::Synth::kChannelCount; ++channel) {
    synth_.SetSustain(channel, false);
    synth_.AllNotesOff(channel);
  }
}

void Sequencer::Seek(uint64_t frame) {
  ReleaseAll();
  output_ = engine_ = std::min(frame, song_.lengthFrames);
  channels_.fill(Channel{});
  next_ = 0;
  for (; next_ < song_.events.size() && song_.events[next_].frame < engine_; ++next_) {
    Track(song_.events[next_]);
  }
  for (int channel = 0; channel < synth::Synth::kChannelCount; ++channel) {
    SendProgram(channel);
    SendMix(channel);
    SendControls(channel);
  }
  released_ = false;
  silentFrom_.reset();
  primed_ = false;
}

// The engine goes ahead by the limiter's delay when rendering starts, so that
// a seek releases only notes that have been heard.
void Sequencer::Prime() {
  limiter_.Reset();
  mix_.resize(2 * Limiter::kLookaheadFrames);
  RenderEngine(mix_.data(), Limiter::kLookaheadFrames);
  std::vector<int16_t> silence(mix_.size());
  limiter_.Process(mix_.data(), silence.data(), Limiter::kLookaheadFrames);
  primed_ = true;
}

// Renders the engine's next `frames` frames, applying the events due in them.
void Sequencer::RenderEngine(int32_t* mix, int frames) {
  for (int done = 0; done < frames;) {
    ApplyDueEvents();
    if (!released_ && engine_ >= song_.lengthFrames) {
      ReleaseAll();
      released_ = true;
    }
    uint64_t until = engine_ + static_cast<uint64_t>(frames - done);
    if (next_ < song_.events.size()) until = std::min(until, song_.events[next_].frame);
    until = std::min(until, released_ ? engine_ + kTailStepFrames : song_.lengthFrames);
    const auto step = static_cast<int>(until - engine_);
    synth_.Render(mix + 2 * done, step);
    done += step;
    engine_ = until;
    if (released_ && !silentFrom_ && synth_.Silent()) silentFrom_ = engine_;
  }
}

uint64_t Sequencer::EndOfSound() const {
  const uint64_t cut = song_.lengthFrames + kMaxTailFrames;
  return silentFrom_ ? std::min(std::max(*silentFrom_, song_.lengthFrames), cut) : cut;
}

// A tail still sounding at the cut fades out before it.
void Sequencer::FadeTail(int16_t* samples, int frames) const {
  const uint64_t cut = song_.lengthFrames + kMaxTailFrames;
  const uint64_t fadeStart = cut - kTailFadeFrames;
  if (output_ + static_cast<uint64_t>(frames) <= fadeStart) return;
  for (int i = 0; i < frames; ++i) {
    const uint64_t frame = output_ + static_cast<uint64_t>(i);
    if (frame < fadeStart) continue;
    const double gain = static_cast<double>(cut - frame) / kTailFadeFrames;
    samples[2 * i] = static_cast<int16_t>(samples[2 * i] * gain);
    samples[2 * i + 1] = static_cast<int16_t>(samples[2 * i + 1] * gain);
  }
}

int Sequencer::Render(int16_t* samples, int frames) {
  if (!primed_) Prime();
  const uint64_t left = AtEnd() ? 0 : EndOfSound() - output_;
  const auto wanted =
      static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(std::max(frames, 0)), left));
  mix_.resize(static_cast<size_t>(wanted) * 2);
  RenderEngine(mix_.data(), wanted);
  limiter_.Process(mix_.data(), samples, wanted);
  // The end may have fallen silent inside these frames.
  const auto given =
      static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(wanted), EndOfSound() - output_));
  FadeTail(samples, given);
  output_ += static_cast<uint64_t>(given);
  return given;
}

}  // namespace melplayer
