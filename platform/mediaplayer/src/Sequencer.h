// Plays a song into sample blocks: the song's events applied to the engine at
// their frames, the channels' programs, bank selects, volumes, pans and
// performance controls kept, and a seek that releases what sounds and chases
// those to the new position. As in MIDI, a bank select waits for the
// channel's next program change, where the instrument is chosen. At the
// song's end every note is released and the sound plays on until the last
// voice has faded (at most kMaxTailFrames). The engine renders
// kLookaheadFrames ahead of the samples given out, for the limiter that keeps
// them below full scale. Used by one thread at a time.
#ifndef MELPLAYER_SEQUENCER_H
#define MELPLAYER_SEQUENCER_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "InstrumentChoice.h"
#include "Limiter.h"
#include "Song.h"
#include "Synth.h"

namespace melplayer {

class Sequencer {
 public:
  static constexpr uint32_t kSampleRate = synth::Synth::kSampleRate;
  static constexpr uint64_t kMaxTailFrames = 4 * kSampleRate;
  static constexpr uint64_t kTailFadeFrames = kSampleRate / 10;  // before the tail is cut

  // Null result: the song's DLS collection cannot be read.
  static std::unique_ptr<Sequencer> Create(Song song);

  uint64_t lengthFrames() const { return song_.lengthFrames; }
  // The song position of the samples given out; it stays at the song's
  // length while the end fades.
  uint64_t position() const { return std::min(output_, song_.lengthFrames); }
  // True once the song and its fading end have been given out.
  bool AtEnd() const { return output_ >= EndOfSound(); }

  // Renders up to `frames` interleaved stereo frames, never past the end of
  // the sound; returns the number rendered.
  int Render(int16_t* samples, int frames);
  void Seek(uint64_t frame);

 private:
  // What a MIDI channel holds.
  struct Channel {
    uint8_t bankMsb = 0, bankLsb = 0;  // sent, for the next program change
    ChannelProgram selected;           // at the last program change
    uint8_t volume = 100;
    uint8_t pan = 64;
    synth::ChannelControls controls;
    bool sustain = false;
    uint8_t parameterMsb = 127, parameterLsb = 127;  // registered parameter selected
  };
  // What an event asks of the engine besides a note.
  enum class Change { kNone, kProgram, kMix, kControls, kNotesOff, kSoundOff };

  explicit Sequencer(Song song) : song_(std::move(song)) {}
  // Applies an event's channel state change and tells what it asks for.
  Change Track(const SongEvent& event);
  Change TrackController(Channel& channel, uint8_t controller, uint8_t value);
  void Apply(const SongEvent& event);
  void ApplyDueEvents();
  void SendProgram(int channel);
  void SendMix(int channel);
  void SendControls(int channel);
  void ReleaseAll();
  void Prime();
  void RenderEngine(int32_t* mix, int frames);
  uint64_t EndOfSound() const;
  void FadeTail(int16_t* samples, int frames) const;

  const Song song_;
  std::vector<synth::Instrument> dlsInstruments_;  // bank and program fields only
  synth::Synth synth_;
  Limiter limiter_;
  std::array<Channel, synth::Synth::kChannelCount> channels_{};
  size_t next_ = 0;
  uint64_t output_ = 0;                 // frames given out since the song's start
  uint64_t engine_ = 0;                 // frames the engine has rendered since the song's start
  bool primed_ = false;                 // the engine is ahead by the limiter's delay
  bool released_ = false;               // every note released at the song's end
  std::optional<uint64_t> silentFrom_;  // the engine's frame where the end fell silent
  std::vector<int32_t> mix_;
};

}  // namespace melplayer

#endif
