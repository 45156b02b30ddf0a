// Plays a song into sample blocks: the song's events applied to the engine at
// their frames, the channels' programs, bank selects, volumes and pans kept,
// and a seek that releases what sounds and chases those to the new position.
// Used by one thread at a time.
#ifndef MELPLAYER_SEQUENCER_H
#define MELPLAYER_SEQUENCER_H

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "InstrumentChoice.h"
#include "Song.h"
#include "Synth.h"

namespace melplayer {

class Sequencer {
 public:
  static constexpr uint32_t kSampleRate = synth::Synth::kSampleRate;

  // Null result: the song's DLS collection cannot be read.
  static std::unique_ptr<Sequencer> Create(Song song);

  uint64_t lengthFrames() const { return song_.lengthFrames; }
  uint64_t position() const { return position_; }
  bool AtEnd() const { return position_ >= song_.lengthFrames; }

  // Renders up to `frames` interleaved stereo frames, never past the song's
  // end; returns the number rendered.
  int Render(int16_t* samples, int frames);
  void Seek(uint64_t frame);

 private:
  struct Channel {
    ChannelProgram selected;
    uint8_t volume = 100;
    uint8_t pan = 64;
  };

  explicit Sequencer(Song song) : song_(std::move(song)) {}
  // Applies an event's channel state change; true when it changed a
  // program, a volume or a pan.
  bool Track(const SongEvent& event);
  void Apply(const SongEvent& event);
  void ApplyDueEvents();
  void SendChannel(int channel);
  void ReleaseHeldNotes();

  const Song song_;
  std::vector<synth::Instrument> dlsInstruments_;  // bank and program fields only
  synth::Synth synth_;
  std::array<Channel, synth::Synth::kChannelCount> channels_{};
  std::array<std::bitset<128>, synth::Synth::kChannelCount> held_{};
  size_t next_ = 0;
  uint64_t position_ = 0;
  std::vector<int32_t> mix_;
};

}  // namespace melplayer

#endif
