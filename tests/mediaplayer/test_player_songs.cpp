// What the player plays: the song's notes at the times of its tempo map, and
// the instruments of an XMF file's collection where the song selects them.
#include <gtest/gtest.h>

#include "Collections.h"
#include "PlayerHarness.h"

namespace {

using namespace playertest;
using songtest::SongMaker;
using songtest::XmfKind;

constexpr int kPercussive = 112;  // a built-in sine with a quick decay

// Five notes a beat apart at 120 and then 240 beats per minute.
SongMaker TimedNotes() {
  SongMaker song(480);
  song.Tempo(0, 120);
  song.Program(0, 0, kPercussive);
  for (uint32_t tick : {0u, 480u, 960u, 1440u, 1920u}) song.Note(tick, 48, 0, 72);
  song.Tempo(960, 240);
  song.End(2400);
  return song;
}

TEST(SongTiming, NotesSoundAtTheTimesOfTheTempoMap) {
  Recorder recorder;
  const std::vector<double> heard =
      recorder.PlayToEnd(recorder.folder.Write("timed.mid", TimedNotes().Smf()));
  const std::vector<double> expected = {0, 500, 1000, 1250, 1500};
  const std::vector<double> onsets = Onsets(heard);
  ASSERT_EQ(onsets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(onsets[i], expected[i], 10) << i;
}

TEST(SongTiming, DurationIsTheSongsLengthAndTheEndIsReportedAtIt) {
  Recorder recorder;
  ASSERT_EQ(recorder.player.SetFileName(recorder.folder.Write("timed.mid", TimedNotes().Smf())),
            melplayer::Result::kOk);
  EXPECT_EQ(recorder.player.Duration(), 1750);
  const std::vector<double> heard = recorder.PlayOpenedToEnd();
  // The song, then the release of its last note.
  EXPECT_GE(heard.size() * 1000 / kRate, 1750);
  EXPECT_LT(heard.size() * 1000 / kRate, 1750 + 1000);
  const std::vector<melplayer::Report> reports = recorder.reports.All();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().kind, melplayer::Report::kPlaying);
  EXPECT_EQ(reports.back().kind, melplayer::Report::kEnded);
  EXPECT_EQ(reports.back().positionMs, 1750u);
  EXPECT_GE(recorder.reports.Count(melplayer::Report::kPosition), 10);
  EXPECT_EQ(recorder.player.Position(), 0u);  // back at the start
  EXPECT_FALSE(recorder.player.IsPlaying());
}

struct XmfCase {
  const char* name;
  XmfKind kind;
};
void PrintTo(const XmfCase& c, std::ostream* os) { *os << c.name; }

class XmfInstruments : public testing::TestWithParam<XmfCase> {};

// Key 60 on the collection's sine sounds 441 Hz; the built-in piano would
// sound 261.6 Hz.
TEST_P(XmfInstruments, TheCollectionsInstrumentPlaysWhereTheSongSelectsIt) {
  SongMaker song(480);
  song.Bank(0, 0, 0, 0);
  song.Program(0, 0, 0);
  song.Note(0, 576, 0, 60);
  song.End(720);
  const Bytes xmf = songtest::BuildXmf(GetParam().kind, song.Smf(), SineCollection({{0, 0, 100}}));
  ASSERT_FALSE(xmf.empty());
  Recorder recorder;
  const std::vector<double> heard = recorder.PlayToEnd(recorder.folder.Write("song.xmf", xmf));
  EXPECT_NEAR(Frequency(heard, 100, 500), 441, 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, XmfInstruments,
                         testing::Values(XmfCase{"Xmf1", XmfKind::kXmf1},
                                         XmfCase{"MobileXmf", XmfKind::kMobileXmf}),
                         [](const auto& info) { return std::string(info.param.name); });

// A piano and a drum kit both at bank 0, program 0, the piano first: channel
// 10 plays the kit (882 Hz) without any program change, channel 1 the piano.
TEST(DrumInstruments, ChannelTenPlaysTheKitAndChannelOneThePianoOfTheSameNumber) {
  SongMaker song(480);
  song.Note(0, 288, 9, 60);
  song.Note(384, 288, 0, 60);
  song.End(768);
  const Bytes dls = SineCollection({{0, 0, 100}, {kDrumFlag, 0, 50}});
  const Bytes xmf = songtest::BuildXmf(XmfKind::kMobileXmf, song.Smf(), dls);
  ASSERT_FALSE(xmf.empty());
  Recorder recorder;
  const std::vector<double> heard = recorder.PlayToEnd(recorder.folder.Write("drums.mxmf", xmf));
  EXPECT_NEAR(Frequency(heard, 50, 250), 882, 4);
  EXPECT_NEAR(Frequency(heard, 450, 650), 441, 2);
}

}  // namespace
