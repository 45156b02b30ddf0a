// Levels: a whole General MIDI song through the engine's built-in sounds
// stays below full scale, and a built-in sound sits with a typical DLS
// instrument. Rendered by the player's sequencer directly, faster than real
// time.
#include <gtest/gtest.h>

#include <cmath>

#include "Collections.h"
#include "SequencerRender.h"

namespace {

using namespace playertest;
using songtest::Bytes;
using songtest::SongMaker;

double PeakDb(const std::vector<double>& s) {
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  return 20 * std::log10(peak);
}

// The loudness of a note: the RMS of its loudest 50 ms.
double LoudnessDb(const std::vector<double>& s) {
  constexpr size_t kWindow = 2 * 2205;
  double loudest = 0;
  for (size_t start = 0; start + kWindow <= s.size(); start += kWindow / 2) {
    double sum = 0;
    for (size_t i = start; i < start + kWindow; ++i) sum += s[i] * s[i];
    loudest = std::max(loudest, sum / kWindow);
  }
  return 10 * std::log10(loudest);
}

// Four bars of a dense arrangement at 120 beats per minute: piano chords,
// bass, string pad, brass line and drums, loud throughout.
Bytes DenseGeneralMidiSong() {
  SongMaker song(480);
  song.Program(0, 0, 0);
  song.Program(0, 1, 33);
  song.Program(0, 2, 48);
  song.Program(0, 3, 56);
  const int chords[4][4] = {{60, 64, 67, 72}, {57, 60, 64, 69}, {53, 57, 60, 65}, {55, 59, 62, 67}};
  for (uint32_t bar = 0; bar < 4; ++bar) {
    const uint32_t start = bar * 1920;
    for (int key : chords[bar]) song.Note(start, 1900, 2, key, 100);
    for (uint32_t beat = 0; beat < 4; ++beat) {
      const uint32_t tick = start + beat * 480;
      for (int key : chords[bar]) song.Note(tick, 440, 0, key, 110);
      song.Note(tick, 440, 1, chords[bar][0] - 24, 120);
      song.Note(tick, 100, 9, beat % 2 == 0 ? 36 : 38, 127);
      for (uint32_t eighth = 0; eighth < 2; ++eighth) {
        song.Note(tick + eighth * 240, 200, 3, chords[bar][(beat + eighth) % 4] + 12, 110);
        song.Note(tick + eighth * 240, 100, 9, 42, 110);
      }
    }
    song.Note(start, 100, 9, 49, 127);
  }
  song.End(4 * 1920);
  return song.Smf();
}

TEST(Levels, ADenseGeneralMidiSongStaysBelowFullScale) {
  const Rendered song = Render(DenseGeneralMidiSong());
  EXPECT_EQ(song.clipped, 0);
  EXPECT_LT(PeakDb(song.samples), -1.0);
}

Bytes OneNote(int channel, int program, int key) {
  SongMaker song(480);
  song.Program(0, channel, program);
  song.Note(0, 480, channel, key, 100);
  song.End(480);
  return song.Smf();
}

struct BuiltinCase {
  const char* name;
  int channel;
  int program;
  int key;
};
void PrintTo(const BuiltinCase& c, std::ostream* os) { *os << c.name; }

class BuiltinLevels : public testing::TestWithParam<BuiltinCase> {};

// A typical DLS instrument: a sound whose loudness lies 12 dB below full
// scale, as recorded instrument waves normalised to full scale do; here a
// looped sine peaking 9 dB below full scale.
TEST_P(BuiltinLevels, SitWithinSixDecibelsOfATypicalDlsInstrument) {
  const BuiltinCase& c = GetParam();
  const Bytes dls = SineCollection({{0, 127, 100}}, std::pow(10, -9 / 20.0));
  const double typical = LoudnessDb(Render(OneNote(0, 127, 60), dls).samples);
  const double builtin = LoudnessDb(Render(OneNote(c.channel, c.program, c.key)).samples);
  EXPECT_LT(std::fabs(builtin - typical), 6.0) << "built-in " << builtin << " dB, DLS " << typical;
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, BuiltinLevels,
    testing::Values(BuiltinCase{"Piano", 0, 0, 60}, BuiltinCase{"ChromaticPercussion", 0, 8, 72},
                    BuiltinCase{"Organ", 0, 16, 60}, BuiltinCase{"Guitar", 0, 24, 60},
                    BuiltinCase{"Bass", 0, 33, 36}, BuiltinCase{"Strings", 0, 40, 60},
                    BuiltinCase{"Ensemble", 0, 48, 60}, BuiltinCase{"Brass", 0, 56, 60},
                    BuiltinCase{"Reed", 0, 64, 60}, BuiltinCase{"Pipe", 0, 72, 72},
                    BuiltinCase{"SynthLead", 0, 80, 60}, BuiltinCase{"SynthPad", 0, 88, 60},
                    BuiltinCase{"SynthEffects", 0, 96, 60}, BuiltinCase{"Ethnic", 0, 104, 60},
                    BuiltinCase{"Percussive", 0, 112, 60}, BuiltinCase{"SoundEffects", 0, 120, 60},
                    BuiltinCase{"Kick", 9, 0, 36}, BuiltinCase{"Snare", 9, 0, 38},
                    BuiltinCase{"ClosedHat", 9, 0, 42}, BuiltinCase{"OpenHat", 9, 0, 46},
                    BuiltinCase{"Cymbal", 9, 0, 49}, BuiltinCase{"Tom", 9, 0, 45}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
