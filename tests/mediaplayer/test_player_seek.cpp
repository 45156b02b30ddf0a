// Seeking: playback goes on from the new position with the song's programs
// chased to it, and what sounded before the seek is released.
#include <gtest/gtest.h>

#include <thread>

#include "Collections.h"
#include "PlayerHarness.h"

namespace {

using namespace playertest;
using songtest::SongMaker;
using songtest::XmfKind;

// The collection's only instrument is program 5 (441 Hz); the built-in
// sound of program 5 would sound 261.6 Hz.
TEST(Seek, PlaysFromTheMiddleWithTheProgramChasedToIt) {
  SongMaker song(480);
  song.Program(0, 0, 5);
  song.Note(0, 192, 0, 60);
  song.Note(960, 288, 0, 60);  // at 1000 ms
  song.End(1344);              // 1400 ms
  const Bytes xmf =
      songtest::BuildXmf(XmfKind::kMobileXmf, song.Smf(), SineCollection({{0, 5, 100}}));
  ASSERT_FALSE(xmf.empty());
  Recorder recorder;
  ASSERT_EQ(recorder.player.SetFileName(recorder.folder.Write("seek.mxmf", xmf)),
            melplayer::Result::kOk);
  ASSERT_EQ(recorder.player.Seek(900), melplayer::Result::kOk);
  EXPECT_EQ(recorder.player.Position(), 900u);
  EXPECT_FALSE(recorder.player.IsPlaying());

  const std::vector<double> heard = recorder.PlayOpenedToEnd();
  EXPECT_NEAR(heard.size() * 1000 / kRate, 500 + kInstantReleaseMs, kInstantReleaseMs);
  const std::vector<double> onsets = Onsets(heard);
  ASSERT_EQ(onsets.size(), 1u);
  EXPECT_NEAR(onsets[0], 100, 10);
  EXPECT_NEAR(Frequency(heard, 150, 350), 441, 2);
  EXPECT_EQ(recorder.reports.All().front().positionMs, 900u);
}

TEST(Seek, BeyondTheEndGoesToTheEnd) {
  SongMaker song(480);
  song.Note(0, 96, 0, 60);
  song.End(480);
  Recorder recorder;
  ASSERT_EQ(recorder.player.SetFileName(recorder.folder.Write("short.mid", song.Smf())),
            melplayer::Result::kOk);
  ASSERT_EQ(recorder.player.Seek(60000), melplayer::Result::kOk);
  EXPECT_EQ(recorder.player.Position(), 500u);
}

// A note held from the start sounds (the sine never ends by itself) until the
// seek releases it; the recording after the seek hears only the later note.
TEST(Seek, WhilePlayingReleasesTheNotesThatSoundedBefore) {
  SongMaker song(480);
  song.Note(0, 1440, 0, 60);   // 0 to 1500 ms
  song.Note(1632, 96, 0, 60);  // at 1700 ms
  song.End(1824);              // 1900 ms
  const Bytes xmf =
      songtest::BuildXmf(XmfKind::kMobileXmf, song.Smf(), SineCollection({{0, 0, 100}}));
  ASSERT_FALSE(xmf.empty());
  Recorder recorder;
  ASSERT_EQ(recorder.player.SetFileName(recorder.folder.Write("held.mxmf", xmf)),
            melplayer::Result::kOk);
  ASSERT_EQ(recorder.player.Play(), melplayer::Result::kOk);
  ASSERT_TRUE(recorder.reports.WaitFor(melplayer::Report::kPosition, 2));
  ASSERT_EQ(recorder.player.Seek(1200), melplayer::Result::kOk);
  EXPECT_TRUE(recorder.player.IsPlaying());
  ASSERT_TRUE(recorder.reports.WaitFor(melplayer::Report::kEnded));

  const std::vector<double> heard = recorder.ReadRecording();  // since the seek
  EXPECT_NEAR(heard.size() * 1000 / kRate, 700 + kInstantReleaseMs, kInstantReleaseMs);
  EXPECT_LT(Peak(heard, 20, 480), 0.001);
  EXPECT_GT(Peak(heard, 510, 590), 0.1);
  EXPECT_EQ(recorder.reports.Count(melplayer::Report::kPlaying), 2);
}

}  // namespace
