// Renders a song through the player's sequencer directly, faster than real
// time: the whole sound, the song and its fading end, as the player gives it
// to the wave output.
#ifndef TESTS_MEDIAPLAYER_SEQUENCER_RENDER_H
#define TESTS_MEDIAPLAYER_SEQUENCER_RENDER_H

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Sequencer.h"
#include "SongMaker.h"
#include "sonakit/cMidiDec.h"

namespace playertest {

struct Rendered {
  std::vector<double> left;     // full scale 1
  std::vector<double> samples;  // both channels interleaved
  int clipped = 0;              // samples at full scale
};

inline std::unique_ptr<melplayer::Sequencer> MakeSequencer(const songtest::Bytes& smf,
                                                           const songtest::Bytes& dls = {}) {
  melplayer::Song song;
  cMidiSong* midi = cMidiDec(smf.data(), static_cast<u32>(smf.size()), nullptr);
  EXPECT_NE(midi, nullptr);
  if (midi == nullptr) return nullptr;
  EXPECT_TRUE(melplayer::BuildTimeline(*midi, melplayer::Sequencer::kSampleRate, song));
  cMidi_Delete(midi);
  song.dls = dls;
  std::unique_ptr<melplayer::Sequencer> sequencer = melplayer::Sequencer::Create(std::move(song));
  EXPECT_TRUE(sequencer);
  return sequencer;
}

// Renders from the sequencer's position to the end of the sound.
inline Rendered RenderToEnd(melplayer::Sequencer& sequencer) {
  Rendered out;
  std::vector<int16_t> block(1024);
  while (!sequencer.AtEnd()) {
    const int frames = sequencer.Render(block.data(), 512);
    for (int i = 0; i < frames * 2; ++i) {
      out.clipped += block[i] == INT16_MAX || block[i] == INT16_MIN;
      out.samples.push_back(block[i] / 32768.0);
      if (i % 2 == 0) out.left.push_back(block[i] / 32768.0);
    }
  }
  return out;
}

inline Rendered Render(const songtest::Bytes& smf, const songtest::Bytes& dls = {}) {
  const std::unique_ptr<melplayer::Sequencer> sequencer = MakeSequencer(smf, dls);
  return sequencer ? RenderToEnd(*sequencer) : Rendered{};
}

}  // namespace playertest

#endif
