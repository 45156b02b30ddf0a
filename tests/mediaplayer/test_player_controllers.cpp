// The channel messages the player follows besides notes and programs:
// channel mode messages and the pedal, expression, the modulation wheel,
// their chasing on a seek, and what ends a song. Rendered by the sequencer
// directly, faster than real time.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Collections.h"
#include "PlayerHarness.h"
#include "SequencerRender.h"

namespace {

using namespace playertest;
using songtest::SongMaker;

enum : int {
  kModWheel = 1,
  kVolume = 7,
  kExpression = 11,
  kSustain = 64,
  kAllSoundOff = 120,
  kResetControllers = 121,
  kAllNotesOff = 123,
};

// The collection's sine: 441 Hz at key 60, an instant release.
const Bytes& Sine() {
  static const Bytes dls = SineCollection({{0, 0, 100}});
  return dls;
}

double Db(double ratio) { return 20 * std::log10(ratio); }

struct ReleaseCase {
  const char* name;
  std::function<void(SongMaker&)> events;  // besides a note from 0 to 600 ms
  double soundsTo;                         // ms
  double silentFrom;
};
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class ChannelMessages : public testing::TestWithParam<ReleaseCase> {};

TEST_P(ChannelMessages, EndTheNoteWhenTheyShould) {
  const ReleaseCase& c = GetParam();
  SongMaker song(480);
  song.Note(0, 576, 0, 60);
  c.events(song);
  song.End(768);
  const Rendered heard = Render(song.Smf(), Sine());
  EXPECT_GT(Peak(heard.left, c.soundsTo - 40, c.soundsTo), 0.05);
  EXPECT_LT(Peak(heard.left, c.silentFrom, 790), 0.001);
}

// Ticks at 480 per beat and 120 beats per minute: 96 ticks are 100 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelMessages,
    testing::Values(ReleaseCase{"NoteOffWithoutPedal", [](SongMaker&) {}, 590, 620},
                    ReleaseCase{"AllNotesOff",
                                [](SongMaker& s) { s.Controller(192, 0, kAllNotesOff, 0); }, 190,
                                220},
                    ReleaseCase{"AllNotesOffWaitsForThePedal",
                                [](SongMaker& s) {
                                  s.Controller(0, 0, kSustain, 127);
                                  s.Controller(192, 0, kAllNotesOff, 0);
                                  s.Controller(384, 0, kSustain, 0);
                                },
                                390, 420},
                    ReleaseCase{"AllSoundOffDoesNotWaitForThePedal",
                                [](SongMaker& s) {
                                  s.Controller(0, 0, kSustain, 127);
                                  s.Controller(192, 0, kAllSoundOff, 0);
                                },
                                190, 240},
                    ReleaseCase{"ResetAllControllersLiftsThePedal",
                                [](SongMaker& s) {
                                  s.Controller(0, 0, kSustain, 127);
                                  s.Controller(288, 0, kResetControllers, 0);
                                },
                                590, 620},
                    ReleaseCase{"PedalDownHoldsPastTheNoteOff",
                                [](SongMaker& s) {
                                  s.Controller(0, 0, kSustain, 127);
                                  s.Controller(672, 0, kSustain, 0);
                                },
                                690, 720},
                    ReleaseCase{"PedalBelowHalfWayIsUp",
                                [](SongMaker& s) {
                                  s.Controller(0, 0, kSustain, 63);
                                  s.Controller(672, 0, kSustain, 0);
                                },
                                590, 620}),
    [](const auto& info) { return std::string(info.param.name); });

// A note released under the pedal that a reset lifts: the reset of all
// controllers ends it, though the note-off came long before.
TEST(ChannelMessages, ResetAllControllersReleasesWhatThePedalHeld) {
  SongMaker song(480);
  song.Controller(0, 0, kSustain, 127);
  song.Note(0, 96, 0, 60);
  song.Controller(288, 0, kResetControllers, 0);
  song.End(480);
  const Rendered heard = Render(song.Smf(), Sine());
  EXPECT_GT(Peak(heard.left, 150, 290), 0.05);
  EXPECT_LT(Peak(heard.left, 320, 490), 0.001);
}

// A key released under the pedal and struck again: pedal up at 300 ms ends
// only the earlier note; the new one sounds until its own note-off.
TEST(ChannelMessages, PedalUpSparesANoteStruckAgain) {
  SongMaker song(480);
  song.Controller(0, 0, kSustain, 127);
  song.Note(0, 96, 0, 60);
  song.Note(192, 384, 0, 60);
  song.Controller(288, 0, kSustain, 0);
  song.End(768);
  const Rendered heard = Render(song.Smf(), Sine());
  EXPECT_GT(Peak(heard.left, 400, 590), 0.05);
  EXPECT_LT(Peak(heard.left, 620, 790), 0.001);
}

// Expression at 64 from 200 ms on: 40 log10(64 / 127) dB on the sounding
// note, on top of the volume.
TEST(Expression, TurnsTheSoundingNoteDownAsDlsDefinesIt) {
  SongMaker song(480);
  song.Controller(0, 0, kVolume, 127);
  song.Note(0, 576, 0, 60);
  song.Controller(192, 0, kExpression, 64);
  song.End(576);
  const Rendered heard = Render(song.Smf(), Sine());
  const double change = Db(Peak(heard.left, 300, 550) / Peak(heard.left, 50, 190));
  EXPECT_NEAR(change, 40 * std::log10(64 / 127.0), 0.3);
}

// The frequency's lowest and highest in cents from 441 Hz, over windows of
// 20 ms from 100 to 500 ms.
std::pair<double, double> PitchSwing(const std::vector<double>& left) {
  double low = 1e9, high = -1e9;
  for (double ms = 100; ms < 500; ms += 10) {
    const double cents = 1200 * std::log2(Frequency(left, ms, ms + 20) / 441);
    low = std::min(low, cents);
    high = std::max(high, cents);
  }
  return {low, high};
}

// The modulation wheel brings in the vibrato: 50 cents at full wheel.
TEST(ModulationWheel, SwingsThePitchThroughTheVibratoLfo) {
  for (int wheel : {0, 127}) {
    SongMaker song(480);
    song.Controller(0, 0, kModWheel, wheel);
    song.Note(0, 576, 0, 60);
    song.End(576);
    const auto [low, high] = PitchSwing(Render(song.Smf(), Sine()).left);
    if (wheel == 0) {
      EXPECT_NEAR(low, 0, 2);
      EXPECT_NEAR(high, 0, 2);
    } else {
      EXPECT_NEAR(low, -50, 8);
      EXPECT_NEAR(high, 50, 8);
    }
  }
}

// Bend range 12, bend at the top, pedal down, all before 500 ms; a note at
// 600 ms released at 700 ms. Playing from 500 ms hears it bent an octave up
// and held by the pedal until the song's end at 1000 ms.
TEST(Seek, ChasesTheBendItsRangeAndThePedal) {
  SongMaker song(480);
  song.BendRange(0, 0, 12);
  song.PitchBend(0, 0, 16383);
  song.Controller(0, 0, kSustain, 127);
  song.Note(576, 96, 0, 60);
  song.End(960);
  const std::unique_ptr<melplayer::Sequencer> sequencer = MakeSequencer(song.Smf(), Sine());
  ASSERT_TRUE(sequencer);
  sequencer->Seek(Frame(500));
  const Rendered heard = RenderToEnd(*sequencer);
  EXPECT_NEAR(1200 * std::log2(Frequency(heard.left, 120, 190) / 441), 1200, 5);
  EXPECT_GT(Peak(heard.left, 300, 490), 0.05);
  EXPECT_LT(Peak(heard.left, 510, 520), 0.001);
}

// The pedal holds a note when the song ends: the end releases it.
TEST(SongEnd, ReleasesWhatThePedalHolds) {
  SongMaker song(480);
  song.Controller(0, 0, kSustain, 127);
  song.Note(0, 96, 0, 60);
  song.End(480);
  const Rendered heard = Render(song.Smf(), Sine());
  EXPECT_GT(Peak(heard.left, 300, 490), 0.05);
  EXPECT_NEAR(heard.left.size() * 1000 / kRate, 500 + kInstantReleaseMs, kInstantReleaseMs);
}

// A release of 20 s is cut after 4 s, fading out over the last 100 ms.
TEST(SongEnd, ALongReleaseIsFadedOutAFewSecondsAfterTheEnd) {
  SongMaker song(480);
  song.Note(0, 480, 0, 60);
  song.End(480);
  const Rendered heard = Render(song.Smf(), SineCollection({{0, 0, 100, 20.0}}));
  const double ms = heard.left.size() * 1000 / kRate;
  EXPECT_NEAR(ms, 500 + 4000, 1);
  EXPECT_GT(Peak(heard.left, ms - 200, ms - 100), 0.005);
  EXPECT_LT(Peak(heard.left, ms - 1, ms), 0.0005);
}

}  // namespace
