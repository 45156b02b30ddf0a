// The player on a busy machine: the sound it keeps queued, its render
// thread's priority, and a stop that drops what is queued instead of
// playing it out.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "PlayerHarness.h"
#include "WithoutRoot.h"

namespace {

using namespace playertest;
using melplayer::Report;
using melplayer::Result;
using songtest::SongMaker;

// A note every quarter second on a built-in sound.
Bytes SongOfSeconds(uint32_t seconds) {
  SongMaker song(480);
  for (uint32_t tick = 0; tick < seconds * 960; tick += 240) song.Note(tick, 200, 0, 60);
  song.End(seconds * 960);
  return song.Smf();
}

// The blocks the wave device starts to play while it lives.
class DeviceWatch {
 public:
  DeviceWatch() { melwave::WaveOut_SetPlayObserver(&DeviceWatch::Observe, this); }
  ~DeviceWatch() { melwave::WaveOut_SetPlayObserver(nullptr, nullptr); }
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

  uint64_t FramesStarted() const { return frames_; }
  uint32_t LargestBlockFrames() const { return largest_; }
  size_t DistinctBlocks() const {
    std::lock_guard<std::mutex> guard(lock_);
    return blocks_.size();
  }

 private:
  static void Observe(void* context, const void* data, uint32_t length) {
    auto* watch = static_cast<DeviceWatch*>(context);
    const uint32_t frames = length / 4;  // 16-bit stereo
    watch->frames_ += frames;
    watch->largest_ = std::max(watch->largest_.load(), frames);
    std::lock_guard<std::mutex> guard(watch->lock_);
    watch->blocks_.insert(data);
  }

  std::atomic<uint64_t> frames_{0};
  std::atomic<uint32_t> largest_{0};
  mutable std::mutex lock_;
  std::set<const void*> blocks_;
};

int PolicyOfThisThread() {
  int policy = -1;
  sched_param parameters{};
  pthread_getschedparam(pthread_self(), &policy, &parameters);
  return policy;
}

// The blocks that go round between the player and the device hold what a
// desktop player keeps queued, 100 to 250 ms, and each is short enough for
// the position played to move smoothly.
TEST(Queue, HoldsAFewTenthsOfASecondInShortBlocks) {
  Recorder recorder;
  DeviceWatch watch;
  recorder.PlayToEnd(recorder.folder.Write("song.mid", SongOfSeconds(2)));
  const double blockMs = watch.LargestBlockFrames() * 1000 / kRate;
  const double queuedMs = static_cast<double>(watch.DistinctBlocks()) * blockMs;
  EXPECT_GE(queuedMs, 100);
  EXPECT_LE(queuedMs, 250);
  EXPECT_LE(blockMs, 25);
}

// A stop ends the block the device is playing and returns the ones queued
// behind it unplayed: the device started at most one block beyond the
// position heard, and the recording ends there.
TEST(Stop, DropsWhatIsQueuedInsteadOfPlayingItOut) {
  Recorder recorder;
  DeviceWatch watch;
  ASSERT_EQ(recorder.player.SetFileName(recorder.folder.Write("song.mid", SongOfSeconds(5))),
            Result::kOk);
  ASSERT_EQ(recorder.player.Play(), Result::kOk);
  ASSERT_TRUE(recorder.reports.WaitFor(Report::kPosition, 3));
  recorder.player.Stop();
  const auto heard = static_cast<uint64_t>(Frame(static_cast<double>(recorder.player.Position())));
  const uint64_t started = watch.FramesStarted();
  EXPECT_GE(started, heard);
  EXPECT_LE(started, heard + watch.LargestBlockFrames() + Frame(1));
  EXPECT_EQ(recorder.ReadRecording().size(), started);
}

// The reports come on the render thread. Root is granted real-time
// scheduling for it; the song plays to its end either way.
TEST(RenderThread, RunsInRealTimeForRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "real-time scheduling is granted to root only";
  std::atomic<int> policy{-1};
  TempFolder folder;
  ReportLog reports;
  setenv(melwave::kDeviceVariable, "silent", 1);
  melplayer::MediaPlayer player([&](const Report& report) {
    if (report.kind == Report::kPlaying) policy = PolicyOfThisThread();
    reports.Add(report);
  });
  ASSERT_EQ(player.SetFileName(folder.Write("song.mid", SongOfSeconds(1))), Result::kOk);
  ASSERT_EQ(player.Play(), Result::kOk);
  EXPECT_TRUE(reports.WaitFor(Report::kEnded));
  EXPECT_EQ(policy.load(), SCHED_RR);
  EXPECT_NE(PolicyOfThisThread(), SCHED_RR) << "only the render thread is raised";
  unsetenv(melwave::kDeviceVariable);
}

// An ordinary user without real-time or nice limits: the player says
// nothing of the refusal and the song plays whole to its end.
TEST(RenderThread, WithoutRootPlaysTheSongWholeAndQuietly) {
  if (RanAsNobody()) return;
  Recorder recorder;
  std::atomic<int> policy{-1};
  melplayer::MediaPlayer player([&](const Report& report) {
    if (report.kind == Report::kPlaying) policy = PolicyOfThisThread();
    recorder.reports.Add(report);
  });
  testing::internal::CaptureStderr();
  ASSERT_EQ(player.SetFileName(recorder.folder.Write("song.mid", SongOfSeconds(1))), Result::kOk);
  ASSERT_EQ(player.Play(), Result::kOk);
  ASSERT_TRUE(recorder.reports.WaitFor(Report::kEnded));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(policy.load(), SCHED_OTHER);
  EXPECT_GE(recorder.ReadRecording().size(), Frame(1000));
}

}  // namespace
