// The wave output devices: choice by setting, block bookkeeping, pause,
// reset and close, real-time consumption, and the recording.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "KeltoneTestSupport.h"

using keltone_test::ScopedVariable;
using keltone_test::WaitFor;
using namespace melwave;

namespace {

// The numbers must agree: one channel of 16 bits gives 2 bytes a frame, and 8000 frames a second
// give 16000 bytes. Block durations in the tests follow from this, so 80 frames last 10 ms.
constexpr Format kMono8k{kFormatPcm, 1, 8000, 16000, 2, 16};

// Collects finished blocks in the order they are reported. The callback adds to the list while the
// test polls Count, so both take the lock.
struct DoneLog {
  std::mutex lock;
  std::vector<Header*> done;
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return done.size();
  }
};

// The instance is the log pointer that was handed to WaveOut_Open.
void OnDone(void* instance, Header* header) {
  auto* log = static_cast<DoneLog*>(instance);
  std::lock_guard<std::mutex> guard(log->lock);
  log->done.push_back(header);
}

// Blocks of `frames` mono 16-bit samples, each filled with its number + 1.
struct Blocks {
  // Both vectors get their full size first, so the sample buffers stay put once the headers point
  // at them. Lengths are in bytes, two per sample. The object must outlive the time the device
  // holds its headers.
  Blocks(size_t count, size_t frames) : data(count), headers(count) {
    for (size_t i = 0; i < count; ++i) {
      data[i].assign(frames, static_cast<int16_t>(i + 1));
      headers[i] = {data[i].data(), static_cast<uint32_t>(frames * 2), 0};
    }
  }
  std::vector<std::vector<int16_t>> data;
  std::vector<Header> headers;
};

class WaveOut : public ::testing::Test {
 protected:
  // The setting is needed only while the device is being opened. A failed open is recorded but
  // does not end the test, so callers check the returned pointer themselves.
  Device* Open(const std::string& setting, const Format& format = kMono8k) {
    ScopedVariable choice(kDeviceVariable, setting);
    Device* device = nullptr;
    EXPECT_EQ(WaveOut_Open(&device, &format, OnDone, &log_), kOk) << setting;
    return device;
  }
  // Each header must be prepared before it is written. A failed ASSERT here leaves only this
  // helper, not the calling test.
  void Queue(Device* device, Blocks& blocks) {
    for (Header& header : blocks.headers) {
      ASSERT_EQ(WaveOut_Prepare(device, &header), kOk);
      ASSERT_EQ(WaveOut_Write(device, &header), kOk);
    }
  }

  TempFolder folder_;
  DoneLog log_;
};

}  // namespace

TEST_F(WaveOut, DeviceChosenBySetting) {
  struct Case {
    std::string setting;
    Result result;
    const char* name;
  };
  // The refused settings are a recording with no path, a path inside a folder that does not exist,
  // and an unknown device word. All three must fail at open, not later at close.
  const Case cases[] = {{"silent", kOk, "silent"},
                        {"record:" + folder_.File("a.wav"), kOk, "record"},
                        {"record:", kNoDevice, ""},
                        {"record:" + folder_.File("missing/a.wav"), kNoDevice, ""},
                        {"speaker", kNoDevice, ""}};
  for (const Case& c : cases) {
    ScopedVariable choice(kDeviceVariable, c.setting);
    Device* device = nullptr;
    EXPECT_EQ(WaveOut_Open(&device, &kMono8k, OnDone, &log_), c.result) << c.setting;
    // A refused open leaves the pointer null, so there is nothing to name or close.
    if (device == nullptr) continue;
    EXPECT_STREQ(WaveOut_DeviceName(device), c.name) << c.setting;
    EXPECT_EQ(WaveOut_Close(device), kOk);
  }
  // Without a setting: the sound card when one opens, else the silent device.
  unsetenv(kDeviceVariable);
  Device* device = nullptr;
  ASSERT_EQ(WaveOut_Open(&device, &kMono8k, OnDone, &log_), kOk);
  const std::string name = WaveOut_DeviceName(device);
  EXPECT_TRUE(name == "alsa" || name == "silent") << name;
  EXPECT_EQ(WaveOut_Close(device), kOk);
}

TEST_F(WaveOut, FormatsOutsideTheDevicesRangeAreRefused) {
  ScopedVariable choice(kDeviceVariable, "silent");
  // Block align must be channels times bytes per sample, and bytes per second must be rate times
  // block align. The three-channel case satisfies both (6 and 48000), so it is refused for its
  // channel count alone.
  const Format cases[] = {
      {2, 1, 8000, 16000, 2, 16},  // not PCM
      {kFormatPcm, 3, 8000, 48000, 6, 16}, {kFormatPcm, 1, 8000, 8000, 1, 12},
      {kFormatPcm, 2, 8000, 16000, 2, 16},  // block align of mono
      {kFormatPcm, 1, 8000, 8000, 2, 16},   // bytes per second wrong
      {kFormatPcm, 1, 0, 0, 2, 16},
  };
  for (const Format& format : cases) {
    // Starts as a non-null value that is never dereferenced, so finding null afterwards shows that
    // the failed open cleared it.
    Device* device = reinterpret_cast<Device*>(1);
    EXPECT_EQ(WaveOut_Open(&device, &format, OnDone, &log_), kBadFormat);
    EXPECT_EQ(device, nullptr);
  }
  Device* device = nullptr;
  EXPECT_EQ(WaveOut_Open(&device, &kMono8k, nullptr, &log_), kBadArgument);
}

TEST_F(WaveOut, HeaderBookkeeping) {
  Device* device = Open("silent");
  ASSERT_NE(device, nullptr);
  // Pausing keeps the block queued during the checks. Its 100 frames would otherwise finish after
  // 12.5 ms and change the flags under the test.
  ASSERT_EQ(WaveOut_Pause(device), kOk);
  Blocks blocks(1, 100);
  Header& header = blocks.headers[0];
  EXPECT_EQ(WaveOut_Write(device, &header), kNotPrepared);
  ASSERT_EQ(WaveOut_Prepare(device, &header), kOk);
  // Three bytes are one and a half frames of 2 bytes. The full 200 bytes are restored below for
  // the write that must succeed.
  header.length = 3;  // not a whole frame
  EXPECT_EQ(WaveOut_Write(device, &header), kBadArgument);
  header.length = 200;
  ASSERT_EQ(WaveOut_Write(device, &header), kOk);
  EXPECT_EQ(WaveOut_HeaderFlags(device, &header), kHeaderPrepared | kHeaderQueued);
  EXPECT_EQ(WaveOut_Write(device, &header), kStillPlaying);
  EXPECT_EQ(WaveOut_Unprepare(device, &header), kStillPlaying);
  EXPECT_EQ(WaveOut_Close(device), kStillPlaying);
  // While the block is queued, writing it again, unpreparing it and closing the device are all
  // refused. Reset hands it back as done without it having played, which makes unprepare and close
  // possible.
  ASSERT_EQ(WaveOut_Reset(device), kOk);
  EXPECT_EQ(WaveOut_HeaderFlags(device, &header), kHeaderPrepared | kHeaderDone);
  EXPECT_EQ(WaveOut_Unprepare(device, &header), kOk);
  EXPECT_EQ(WaveOut_Unprepare(device, &header), kOk) << "unprepared: nothing to do";
  // Unprepare clears only the prepared flag, so the done flag remains.
  EXPECT_EQ(WaveOut_HeaderFlags(device, &header), kHeaderDone);
  EXPECT_EQ(WaveOut_Close(device), kOk);
}

TEST_F(WaveOut, PausedDeviceHoldsItsBlocksAndResetReturnsThemAll) {
  Device* device = Open("silent");
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(WaveOut_Pause(device), kOk);
  Blocks blocks(5, 80);  // 10 ms each
  Queue(device, blocks);
  // Thirty milliseconds is three blocks' worth, enough for a device that ignored the pause to have
  // returned some.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(log_.Count(), 0u) << "nothing plays while paused";
  ASSERT_EQ(WaveOut_Resume(device), kOk);
  // Waiting for the first block makes Reset meet a queue that has already started to play.
  ASSERT_TRUE(WaitFor([&] { return log_.Count() >= 1; }));
  ASSERT_EQ(WaveOut_Reset(device), kOk);
  // Every block came back once, in the order queued, before Reset returned.
  ASSERT_EQ(log_.Count(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(log_.done[i], &blocks.headers[i]);
  EXPECT_EQ(WaveOut_Close(device), kOk);
}

TEST_F(WaveOut, SilentDeviceConsumesBlocksInRealTime) {
  Device* device = Open("silent");
  ASSERT_NE(device, nullptr);
  Blocks blocks(4, 400);  // 50 ms each
  // The clock starts before the first write, so queueing time can only lengthen the measurement.
  // Four blocks of 50 ms make 200 ms, and the bound allows 5 ms less. There is no upper bound, so
  // a slow machine does not fail the test.
  const auto start = std::chrono::steady_clock::now();
  Queue(device, blocks);
  ASSERT_TRUE(WaitFor([&] { return log_.Count() == 4; }));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(195));
  EXPECT_EQ(WaveOut_Close(device), kOk);
}

TEST_F(WaveOut, RecordingHoldsEveryPlayedBlockAndAppearsAtClose) {
  const std::string path = folder_.File("out.wav");
  { std::ofstream(path) << "an older file"; }
  struct Seen {
    std::vector<int16_t> firstSamples;
  } seen;
  // The observer is a plain function pointer, so the lambda captures nothing and reaches its state
  // through the context. It is removed once all three blocks are back, since that state is local
  // to this test.
  WaveOut_SetPlayObserver(
      [](void* context, const void* data, uint32_t) {
        static_cast<Seen*>(context)->firstSamples.push_back(*static_cast<const int16_t*>(data));
      },
      &seen);
  Device* device = Open("record:" + path);
  ASSERT_NE(device, nullptr);
  Blocks blocks(3, 40);
  Queue(device, blocks);
  ASSERT_TRUE(WaitFor([&] { return log_.Count() == 3; }));
  WaveOut_SetPlayObserver(nullptr, nullptr);
  EXPECT_EQ(seen.firstSamples, (std::vector<int16_t>{1, 2, 3}));
  // Until Close the path still holds the older text, from which no samples are read.
  EXPECT_EQ(keltone_test::ReadRecording(path).samples.size(), 0u) << "the older file stays";
  ASSERT_EQ(WaveOut_Close(device), kOk);

  const keltone_test::Recording recording = keltone_test::ReadRecording(path);
  EXPECT_EQ(recording.channels, 1);
  EXPECT_EQ(recording.bits, 16);
  EXPECT_EQ(recording.rate, 8000u);
  ASSERT_EQ(recording.samples.size(), 120u);
  // Integer division gives the block number: samples 0 to 39 are 1, 40 to 79 are 2, and 80 to 119
  // are 3.
  for (size_t i = 0; i < 120; ++i) EXPECT_EQ(recording.samples[i], i / 40 + 1) << i;
  // No temporary file is left beside it.
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(WaveOut, ARecordingThatCannotBeKeptIsReportedAtClose) {
  // The recording's name is taken by a folder, so it cannot be renamed into
  // place.
  const std::string path = folder_.File("taken.wav");
  // The folder is given a file because a rename could replace an empty directory in some cases,
  // but not one with contents.
  std::filesystem::create_directory(path);
  { std::ofstream(path + "/inside") << "keeps the folder from being replaced"; }
  Device* device = Open("record:" + path);
  ASSERT_NE(device, nullptr);
  Blocks blocks(2, 40);
  Queue(device, blocks);
  ASSERT_TRUE(WaitFor([&] { return log_.Count() == 2; }));
  // Opening and playing both succeed, so Close is the first call that can report the loss.
  EXPECT_EQ(WaveOut_Close(device), kWriteFailed);
  EXPECT_TRUE(std::filesystem::is_directory(path));
  size_t files = 0;
  // The iterator does not descend, so the file inside the folder is not counted and the folder
  // itself is the one entry.
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
    ++files;
  }
  EXPECT_EQ(files, 1u) << "no temporary file is left";
}

// The device's thread stands in for a sound card, which a busy machine does
// not slow down: root is granted real-time scheduling for it, and for it only.
TEST_F(WaveOut, TheDevicesThreadRunsInRealTimeForRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "real-time scheduling is granted to root only";
  // Minus one is not a scheduling policy, so it marks that the callback has not run yet.
  std::atomic<int> policy{-1};
  // Runs on the device's thread and stores that thread's own policy. The instance here is the
  // atomic and not the log, so the test opens the device directly instead of through the fixture's
  // Open.
  const auto onDone = [](void* instance, Header*) {
    int own = -1;
    sched_param parameters{};
    pthread_getschedparam(pthread_self(), &own, &parameters);
    static_cast<std::atomic<int>*>(instance)->store(own);
  };
  ScopedVariable choice(kDeviceVariable, "silent");
  Device* device = nullptr;
  ASSERT_EQ(WaveOut_Open(&device, &kMono8k, onDone, &policy), kOk);
  Blocks blocks(1, 40);
  Queue(device, blocks);
  ASSERT_TRUE(WaitFor([&] { return policy.load() != -1; }));
  EXPECT_EQ(policy.load(), SCHED_RR);
  // The test's own thread is checked as well, to show that the real-time policy did not spread to
  // the thread that opened the device.
  int own = -1;
  sched_param parameters{};
  pthread_getschedparam(pthread_self(), &own, &parameters);
  EXPECT_NE(own, SCHED_RR);
  EXPECT_EQ(WaveOut_Close(device), kOk);
}
