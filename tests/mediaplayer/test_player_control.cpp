// The player as a control: stopping, reports after a stop, bad files, and
// use from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "Collections.h"
#include "PlayerHarness.h"

namespace {

using namespace playertest;
using melplayer::Report;
using melplayer::Result;
using songtest::SongMaker;

Bytes OneSecondSong() {
  SongMaker song(480);
  for (uint32_t tick = 0; tick < 960; tick += 120) song.Note(tick, 100, 0, 60 + tick / 120);
  song.End(960);
  return song.Smf();
}

TEST(Stop, KeepsThePositionHeardAndMakesNoFurtherReport) {
  Recorder recorder;
  ASSERT_EQ(recorder.player.SetFileName(recorder.folder.Write("song.mid", OneSecondSong())),
            Result::kOk);
  ASSERT_EQ(recorder.player.Play(), Result::kOk);
  ASSERT_TRUE(recorder.reports.WaitFor(Report::kPosition, 3));
  recorder.player.Stop();
  const uint64_t stoppedAt = recorder.player.Position();
  const size_t reportsAtStop = recorder.reports.All().size();
  EXPECT_FALSE(recorder.player.IsPlaying());
  EXPECT_GE(stoppedAt, 300u);
  EXPECT_LT(stoppedAt, 1000u);

  // Long enough for the song to have ended had it gone on.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  recorder.player.Stop();
  EXPECT_EQ(recorder.reports.All().size(), reportsAtStop);
  EXPECT_EQ(recorder.reports.Count(Report::kEnded), 0);
  EXPECT_EQ(recorder.player.Position(), stoppedAt);

  // Play goes on from there to the end, and the last notes ring out.
  const std::vector<double> rest = recorder.PlayOpenedToEnd();
  EXPECT_GE(rest.size() * 1000 / kRate, 1000.0 - stoppedAt - 2);
  EXPECT_EQ(recorder.reports.All().back().positionMs, 1000u);
}

TEST(Stop, AfterTheEndChangesNothing) {
  Recorder recorder;
  recorder.PlayToEnd(recorder.folder.Write("song.mid", OneSecondSong()));
  const size_t reports = recorder.reports.All().size();
  recorder.player.Stop();
  EXPECT_EQ(recorder.player.Position(), 0u);
  EXPECT_FALSE(recorder.player.IsPlaying());
  EXPECT_EQ(recorder.reports.All().size(), reports);
  EXPECT_EQ(recorder.reports.Count(Report::kEnded), 1);
}

TEST(FileName, IsKeptAndANewFileStopsThePlaybackAndStartsAtZero) {
  Recorder recorder;
  const std::string first = recorder.folder.Write("first.mid", OneSecondSong());
  ASSERT_EQ(recorder.player.SetFileName(first), Result::kOk);
  EXPECT_EQ(recorder.player.FileName(), first);
  ASSERT_EQ(recorder.player.Play(), Result::kOk);
  ASSERT_TRUE(recorder.reports.WaitFor(Report::kPosition, 2));
  const std::string second = recorder.folder.Write("second.mid", OneSecondSong());
  ASSERT_EQ(recorder.player.SetFileName(second), Result::kOk);
  EXPECT_EQ(recorder.player.FileName(), second);
  EXPECT_FALSE(recorder.player.IsPlaying());
  EXPECT_EQ(recorder.player.Position(), 0u);
}

struct BadFileCase {
  const char* name;
  Bytes bytes;  // none: the file does not exist
  Result expected;
};
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

Bytes Truncated(Bytes bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

Bytes Garbage(const char* start, size_t size) {
  Bytes bytes(start, start + std::strlen(start));
  uint32_t state = 12345;
  while (bytes.size() < size) {
    state = state * 1664525u + 1013904223u;
    bytes.push_back(static_cast<uint8_t>(state >> 24));
  }
  return bytes;
}

// A Mobile XMF whose collection's RIFF size runs past the file.
Bytes XmfWithBrokenCollection() {
  Bytes xmf = songtest::BuildXmf(songtest::XmfKind::kMobileXmf, OneSecondSong(),
                                 SineCollection({{0, 0, 100}}));
  const auto riff = std::search(xmf.begin(), xmf.end(), std::begin("RIFF"), std::end("RIFF") - 1);
  if (riff != xmf.end()) std::fill(riff + 4, riff + 8, 0x7F);
  return xmf;
}

class BadFiles : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadFiles, GiveAnErrorAndNothingToPlay) {
  Recorder recorder;
  const BadFileCase& c = GetParam();
  const std::string path = c.bytes.empty() && c.expected == Result::kCannotRead
                               ? recorder.folder.File("missing.mid")
                               : recorder.folder.Write("bad", c.bytes);
  EXPECT_EQ(recorder.player.SetFileName(path), c.expected);
  EXPECT_EQ(recorder.player.FileName(), path);
  EXPECT_EQ(recorder.player.Duration(), 0);
  EXPECT_EQ(recorder.player.Play(), Result::kNoSong);
  EXPECT_EQ(recorder.player.Seek(100), Result::kNoSong);
  EXPECT_FALSE(recorder.player.IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    testing::Values(BadFileCase{"Missing", {}, Result::kCannotRead},
                    BadFileCase{"Empty", {}, Result::kBadSong},
                    BadFileCase{"TruncatedSmf", Truncated(OneSecondSong()), Result::kBadSong},
                    BadFileCase{"GarbageXmf", Garbage("XMF_2.00", 4000), Result::kBadSong},
                    BadFileCase{"GarbageSmf", Garbage("MThd", 4000), Result::kBadSong},
                    BadFileCase{"BrokenCollection", XmfWithBrokenCollection(),
                                Result::kBadInstruments}),
    [](const auto& info) { return std::string(info.param.name); });

// A second thread plays, seeks and stops while this one reads the player's
// state; the reports come on the player's thread meanwhile.
TEST(Threads, PlaySeekAndStopFromAnotherThreadWhileThisOneReads) {
  setenv(melwave::kDeviceVariable, "silent", 1);
  TempFolder folder;
  std::atomic<int> reports{0};
  melplayer::MediaPlayer player([&](const Report&) { ++reports; });
  ASSERT_EQ(player.SetFileName(folder.Write("song.mid", OneSecondSong())), Result::kOk);
  std::atomic<bool> done{false};
  std::thread driver([&] {
    for (int round = 0; round < 5; ++round) {
      player.Play();
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      player.Seek(static_cast<uint64_t>(round) * 150);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      player.Stop();
    }
    player.Seek(900);
    player.Play();
    done = true;
  });
  uint64_t reads = 0;
  while (!done) {
    reads += player.Position() + static_cast<uint64_t>(player.IsPlaying()) +
             static_cast<uint64_t>(player.Duration()) + player.FileName().size();
  }
  driver.join();
  EXPECT_GT(reads, 0u);
  EXPECT_GT(reports.load(), 5);
  unsetenv(melwave::kDeviceVariable);
}

}  // namespace
