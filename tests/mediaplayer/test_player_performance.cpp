// What the player does with a song's performance as a handset's player does,
// heard through the recording device: drum kits selected the GM2 and GS
// way, the sustain pedal, pitch bends and their range, the end of the song
// ringing out, and a loud song kept below full scale.
#include <gtest/gtest.h>

#include <cmath>

#include "Collections.h"
#include "PlayerHarness.h"

namespace {

using namespace playertest;
using songtest::SongMaker;
using songtest::XmfKind;

constexpr int kDrumChannel = 9;
constexpr int kSustain = 64;

double MaxDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double most = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    most = std::max(most, std::fabs(a[i] - b[i]));
  }
  return most;
}

double Cents(double frequency, double reference) { return 1200 * std::log2(frequency / reference); }

std::string WriteXmf(const Recorder& recorder, const std::string& name, const Bytes& smf,
                     const Bytes& dls) {
  const Bytes xmf = songtest::BuildXmf(XmfKind::kMobileXmf, smf, dls);
  EXPECT_FALSE(xmf.empty());
  return recorder.folder.Write(name, xmf);
}

struct KitCase {
  const char* name;
  int bankMsb;
  int program;
};
void PrintTo(const KitCase& c, std::ostream* os) { *os << c.name; }

// One drum note on channel 10 after the given bank select and program.
Bytes KitSong(int bankMsb, int program) {
  SongMaker song(480);
  song.Bank(0, kDrumChannel, bankMsb, 0);
  song.Program(0, kDrumChannel, program);
  song.Note(0, 288, kDrumChannel, 60);
  song.End(384);
  return song.Smf();
}

class KitSelection : public testing::TestWithParam<KitCase> {};

// The collection's only kit is at bank 0, program 0 (882 Hz); the built-in
// kit plays a noise burst on key 60.
TEST_P(KitSelection, PlaysTheCollectionsKitAtProgramZero) {
  const Bytes dls = SineCollection({{kDrumFlag, 0, 50}});
  const Bytes song = KitSong(GetParam().bankMsb, GetParam().program);
  Recorder recorder;
  const std::vector<double> heard = recorder.PlayToEnd(WriteXmf(recorder, "kit.mxmf", song, dls));
  const std::vector<double> kitAlone =
      recorder.PlayToEnd(WriteXmf(recorder, "alone.mxmf", KitSong(0, 0), dls));
  const std::vector<double> builtin = recorder.PlayToEnd(recorder.folder.Write("kit.mid", song));
  EXPECT_NEAR(Frequency(heard, 50, 250), 882, 4);
  EXPECT_EQ(MaxDifference(heard, kitAlone), 0);
  EXPECT_GT(MaxDifference(heard, builtin), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Selections, KitSelection,
                         testing::Values(KitCase{"RhythmBankMsb120", 120, 0},
                                         KitCase{"KitProgram16", 0, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// A note released at 100 ms with the pedal down sounds until the pedal goes
// up at 400 ms; the sine's release is instant.
TEST(SustainPedal, HoldsAReleasedNoteUntilThePedalGoesUp) {
  SongMaker song(480);
  song.Controller(0, 0, kSustain, 127);
  song.Note(0, 96, 0, 60);
  song.Controller(384, 0, kSustain, 0);
  song.End(576);
  Recorder recorder;
  const std::vector<double> heard = recorder.PlayToEnd(
      WriteXmf(recorder, "pedal.mxmf", song.Smf(), SineCollection({{0, 0, 100}})));
  EXPECT_GT(Peak(heard, 150, 390), 0.05);
  EXPECT_NEAR(Frequency(heard, 150, 390), 441, 2);
  EXPECT_LT(Peak(heard, 410, 600), 0.001);
}

struct BendCase {
  const char* name;
  int rangeSemitones;  // 0: the default range
  int bend;            // 0-16383
  double cents;
};
void PrintTo(const BendCase& c, std::ostream* os) { *os << c.name; }

class PitchBend : public testing::TestWithParam<BendCase> {};

// The bend comes at 200 ms while the note sounds; the sine sounds 441 Hz.
TEST_P(PitchBend, MovesTheSoundingNoteByTheBendRange) {
  const BendCase& c = GetParam();
  SongMaker song(480);
  if (c.rangeSemitones != 0) song.BendRange(0, 0, c.rangeSemitones);
  song.Note(0, 576, 0, 60);
  song.PitchBend(192, 0, c.bend);
  song.End(576);
  Recorder recorder;
  const std::vector<double> heard = recorder.PlayToEnd(
      WriteXmf(recorder, "bend.mxmf", song.Smf(), SineCollection({{0, 0, 100}})));
  EXPECT_NEAR(Frequency(heard, 20, 190), 441, 2);
  EXPECT_NEAR(Cents(Frequency(heard, 220, 560), 441), c.cents, 5);
}

INSTANTIATE_TEST_SUITE_P(Bends, PitchBend,
                         testing::Values(BendCase{"UpTwoSemitonesByDefault", 0, 16383, 200},
                                         BendCase{"UpTwelveWithARangeOfTwelve", 12, 16383, 1200},
                                         BendCase{"DownHalfOfTheDefaultRange", 0, 4096, -100}),
                         [](const auto& info) { return std::string(info.param.name); });

// A note ending with the song at 500 ms fades over its 300 ms release.
TEST(SongEnd, ANoteEndingThereDecaysToSilence) {
  SongMaker song(480);
  song.Note(0, 480, 0, 60);
  song.End(480);
  Recorder recorder;
  const std::vector<double> heard = recorder.PlayToEnd(
      WriteXmf(recorder, "end.mxmf", song.Smf(), SineCollection({{0, 0, 100, 0.3}})));
  const double ms = heard.size() * 1000 / kRate;
  EXPECT_GT(ms, 500 + 250);
  EXPECT_LT(ms, 500 + 400);
  EXPECT_GT(Peak(heard, 500, 520), 0.5 * Peak(heard, 480, 500));  // no step at the end
  EXPECT_LT(Peak(heard, ms - 10, ms), 0.0005);
  EXPECT_EQ(recorder.reports.All().back().positionMs, 500u);
  EXPECT_EQ(recorder.player.Duration(), 500);
}

// Thirty-two notes of a sine at 0.9 of full scale, at full velocity and
// volume on four channels: far above full scale before the limiter.
TEST(Loudness, ADenseLoudSongHasNoSampleAtFullScale) {
  SongMaker song(480);
  for (int channel = 0; channel < 4; ++channel) {
    song.Controller(0, channel, 7, 127);
    for (int note = 0; note < 8; ++note) song.Note(0, 384, channel, 48 + channel * 8 + note, 127);
  }
  song.End(480);
  Recorder recorder;
  const std::vector<double> heard = recorder.PlayToEnd(
      WriteXmf(recorder, "dense.mxmf", song.Smf(), SineCollection({{0, 0, 100}}, 0.9)));
  // ReadRecording has found no sample at full scale; the limiter keeps the
  // song loud.
  EXPECT_GT(Peak(heard, 0, 400), 0.9);
}

}  // namespace
