#include "Sequencer.h"

#include <algorithm>
#include <optional>

#include "DlsImage.h"
#include "synthengine/EngineInterfaces.h"

namespace melplayer {
namespace {

constexpr int kMidiToEngineShift = 1;  // MIDI values 0-127, the engine's 0-63
constexpr uint8_t kBankMsbController = 0, kVolumeController = 7, kPanController = 10;
constexpr uint8_t kBankLsbController = 32;

int EngineValue(uint8_t midiValue) { return midiValue >> kMidiToEngineShift; }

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

bool Sequencer::Track(const SongEvent& event) {
  Channel& channel = channels_[event.status & 0x0F];
  switch (event.status & 0xF0) {
    case 0xB0:
      if (event.data1 == kBankMsbController) channel.selected.bankMsb = event.data2;
      if (event.data1 == kBankLsbController) channel.selected.bankLsb = event.data2;
      if (event.data1 == kVolumeController) channel.volume = event.data2;
      if (event.data1 == kPanController) channel.pan = event.data2;
      return event.data1 == kVolumeController || event.data1 == kPanController;
    case 0xC0:
      channel.selected.program = event.data1;
      return true;
    default:
      return false;
  }
}

void Sequencer::SendChannel(int channel) {
  const EngineSound sound = ChooseSound(dlsInstruments_, channel, channels_[channel].selected);
  synth_.SetBank(channel, sound.bankCode);
  synth_.SetProgram(channel, sound.program);
  synth_.SetVolume(channel, EngineValue(channels_[channel].volume));
  synth_.SetPan(channel, EngineValue(channels_[channel].pan));
}

void Sequencer::Apply(const SongEvent& event) {
  const int channel = event.status & 0x0F;
  const int kind = event.status & 0xF0;
  if (kind == 0x90 && event.data2 != 0) {
    synth_.NoteOn(channel, event.data1, std::max(1, EngineValue(event.data2)));
    held_[channel].set(event.data1);
  } else if (kind == 0x80 || kind == 0x90) {
    synth_.NoteOff(channel, event.data1);
    held_[channel].reset(event.data1);
  } else if (Track(event)) {
    SendChannel(channel);
  }
}

void Sequencer::ApplyDueEvents() {
  for (; next_ < song_.events.size() && song_.events[next_].frame <= position_; ++next_) {
    Apply(song_.events[next_]);
  }
}

void Sequencer::ReleaseHeldNotes() {
  for (int channel = 0; channel < synth::Synth::kChannelCount; ++channel) {
    for (int key = 0; key < 128; ++key) {
      if (held_[channel].test(key)) synth_.NoteOff(channel, key);
    }
    held_[channel].reset();
  }
}

void Sequencer::Seek(uint64_t frame) {
  ReleaseHeldNotes();
  position_ = std::min(frame, song_.lengthFrames);
  channels_.fill(Channel{});
  next_ = 0;
  for (; next_ < song_.events.size() && song_.events[next_].frame < position_; ++next_) {
    Track(song_.events[next_]);
  }
  for (int channel = 0; channel < synth::Synth::kChannelCount; ++channel) SendChannel(channel);
}

int Sequencer::Render(int16_t* samples, int frames) {
  const auto wanted = static_cast<int>(std::min<uint64_t>(
      static_cast<uint64_t>(std::max(frames, 0)), song_.lengthFrames - position_));
  mix_.resize(static_cast<size_t>(wanted) * 2);
  for (int done = 0; done < wanted;) {
    ApplyDueEvents();
    uint64_t until = position_ + static_cast<uint64_t>(wanted - done);
    if (next_ < song_.events.size()) until = std::min(until, song_.events[next_].frame);
    const auto step = static_cast<int>(until - position_);
    synth_.Render(mix_.data() + 2 * done, step);
    done += step;
    position_ = until;
  }
  ApplyDueEvents();  // those at the position reached: at the end, the last note-offs
  std::transform(mix_.begin(), mix_.end(), samples, EngineMixToSample);
  return wanted;
}

}  // namespace melplayer
