// The sound player on the recording device: what it plays, in which order,
// for how long, and what it refuses. A play observer counts the bytes as the
// device starts each block, so that the tests wait for sound, not for time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "TempFolder.h"
#include "WavBuilder.h"
#include "WavImage.h"
#include "melsound/SoundPlayer.h"

using namespace melsound_test;
using melsound::SoundPlayer;
using namespace std::chrono_literals;

namespace {

// Lies within the device's range, so sounds at this rate are not resampled and recordings can be
// compared sample for sample.
constexpr uint32_t kRate = 8000;

// Neighbouring samples differ when `step` is not zero, so a skipped or repeated frame shows up in
// a comparison. The cast wraps values to 16 bits: Ramp(300, -1, -1) runs from -1 to -300, and very
// long ramps start over.
std::vector<int16_t> Ramp(size_t frames, int16_t first, int16_t step) {
  std::vector<int16_t> samples(frames);
  for (size_t i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(first + step * i);
  return samples;
}

// Each test plays through `player_` into a recording file. The play observer reports started
// blocks to the fixture, where the wait helpers pick them up, and after a stop the test reads the
// file back and compares it.
class SoundPlayerTest : public ::testing::Test {
 protected:
  // `player_` is constructed before this runs, so the tests count on the device variable being
  // looked up later than that.
  void SetUp() override {
    ASSERT_EQ(setenv(melwave::kDeviceVariable, ("record:" + recording_).c_str(), 1), 0);
    melwave::WaveOut_SetPlayObserver(Observe, this);
  }
  // The observer holds a pointer to this fixture, and the lock and counters it uses are destroyed
  // before `player_`, being declared after it. It therefore has to be removed here, before any
  // member goes away.
  void TearDown() override {
    melwave::WaveOut_SetPlayObserver(nullptr, nullptr);
    unsetenv(melwave::kDeviceVariable);
  }

  // Static because the device takes a plain function, so the fixture travels through `context`.
  // The lock is needed because the test's thread reads the same counters while it waits.
  static void Observe(void* context, const void* data, uint32_t length) {
    auto* test = static_cast<SoundPlayerTest*>(context);
    std::lock_guard<std::mutex> guard(test->lock_);
    test->started_ += length;
    // Only the first two bytes are kept, as one sample. That is enough to recognise which sound a
    // block came from, provided the block does not begin inside a sample.
    if (length >= 2) test->firstSamples_.push_back(*static_cast<const int16_t*>(data));
    test->startedMore_.notify_all();
  }

  size_t Started() {
    std::lock_guard<std::mutex> guard(lock_);
    return started_;
  }

  // True once blocks of `bytes` in all have started, false after `limit`.
  bool WaitForStarted(size_t bytes, std::chrono::milliseconds limit = 10s) {
    // Waiting releases the lock, so `Observe` can get in. The total is never reset during a test,
    // so a caller that has already played something must add to `Started()`. If enough has started
    // already, this returns at once.
    std::unique_lock<std::mutex> guard(lock_);
    return startedMore_.wait_for(guard, limit, [&] { return started_ >= bytes; });
  }

  // True once a block whose first sample is `sample` has started.
  bool WaitForBlockStartingWith(int16_t sample) {
    // The list is never cleared, so `sample` must be a value that no earlier block of the same
    // test began with.
    std::unique_lock<std::mutex> guard(lock_);
    return startedMore_.wait_for(guard, 10s, [&] {
      return std::find(firstSamples_.begin(), firstSamples_.end(), sample) != firstSamples_.end();
    });
  }

  // True when no block starts within `wait`.
  bool NothingStartsWithin(std::chrono::milliseconds wait) {
    // Success takes the full `wait`. Only new blocks count: one that started earlier may still be
    // sounding.
    const size_t before = Started();
    return !WaitForStarted(before + 1, wait);
  }

  // What the device recorded; complete once the player has stopped.
  melwave::Format RecordedFormat() {
    // The view points into `file`, which ends with this function, so only the format is returned.
    // If the recording can't be read, the format stays zeroed and the caller's comparison fails
    // too.
    melsound::PcmView pcm{};
    const Bytes file = ReadRecording();
    EXPECT_TRUE(melsound::ReadWavImage(file.data(), file.size(), pcm));
    return pcm.format;
  }
  std::vector<int16_t> Recorded() {
    const Bytes file = ReadRecording();
    melsound::PcmView pcm{};
    // An unreadable recording gives an empty list, which the comparisons in the tests then report.
    if (!melsound::ReadWavImage(file.data(), file.size(), pcm)) return {};
    // Counts single samples, not frames: a stereo recording gives left and right in turn.
    std::vector<int16_t> samples(pcm.length / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      // Low byte first: 0xFF, 0xFF joins to 65535, and the cast turns that into -1.
      samples[i] = static_cast<int16_t>(pcm.data[2 * i] | pcm.data[2 * i + 1] << 8);
    }
    return samples;
  }

  // The order of these members matters: `recording_` is built from `folder_`, and `player_` comes
  // last of the three so that it is destroyed while the folder still exists.
  TempFolder folder_;
  const std::string recording_ = folder_.File("played.wav");
  SoundPlayer player_;

 private:
  // A file that can't be opened gives no bytes, not an error.
  Bytes ReadRecording() {
    std::ifstream in(recording_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  // Guards `started_` and `firstSamples_`, which `Observe` changes and the wait helpers read.
  std::mutex lock_;
  std::condition_variable startedMore_;
  size_t started_ = 0;
  std::vector<int16_t> firstSamples_;  // of 16-bit blocks, in the order they started
};

// `recorded` is `leadIn` followed by `loop` over and over, ending anywhere.
void ExpectLeadInThenLoop(const std::vector<int16_t>& recorded, const std::vector<int16_t>& leadIn,
                          const std::vector<int16_t>& loop, size_t atLeastLoops) {
  // The length is checked first so that the lead-in comparison below can't read past the end of
  // `recorded`.
  ASSERT_GE(recorded.size(), leadIn.size() + atLeastLoops * loop.size());
  for (size_t i = 0; i < leadIn.size(); ++i) ASSERT_EQ(recorded[i], leadIn[i]) << "frame " << i;
  for (size_t i = leadIn.size(); i < recorded.size(); ++i) {
    // The position counts from the end of the lead-in: after 900 lead-in frames and with a loop of
    // 300, frame 1250 must equal loop[350 % 300], which is loop[50]. `loop` must not be empty.
    ASSERT_EQ(recorded[i], loop[(i - leadIn.size()) % loop.size()]) << "frame " << i;
  }
}

TEST_F(SoundPlayerTest, LeadInPlaysOnceThenTheLoopRepeats) {
  // The loop is shorter than a device block and the lead-in is not a whole
  // number of blocks, so copies of the loop run across block boundaries.
  const std::vector<int16_t> leadIn = Ramp(900, 1000, 1);
  // Lead-in samples are positive and loop samples negative, so a mix-up of the two can't pass
  // unnoticed.
  const std::vector<int16_t> loop = Ramp(300, -1, -1);
  const Bytes leadInImage = Wav16(1, kRate, leadIn);
  const Bytes loopImage = Wav16(1, kRate, loop);
  ASSERT_TRUE(player_.PlayAfterLeadIn(leadInImage.data(), leadInImage.size(), loopImage.data(),
                                      loopImage.size(), true));
  // Two bytes per mono sample: 2 * (900 + 4 * 300) = 4200 bytes.
  ASSERT_TRUE(WaitForStarted(2 * (leadIn.size() + 4 * loop.size())));
  player_.Stop();
  ExpectLeadInThenLoop(Recorded(), leadIn, loop, 4);
}

TEST_F(SoundPlayerTest, LeadInThenTheSoundOnceWithoutLoop) {
  const std::vector<int16_t> leadIn = Ramp(500, 1, 1);
  const std::vector<int16_t> sound = Ramp(700, -1, -1);
  const Bytes leadInImage = Wav16(1, kRate, leadIn);
  const Bytes soundImage = Wav16(1, kRate, sound);
  ASSERT_TRUE(player_.PlayAfterLeadIn(leadInImage.data(), leadInImage.size(), soundImage.data(),
                                      soundImage.size(), false));
  ASSERT_TRUE(WaitForStarted(2 * (leadIn.size() + sound.size())));
  // The whole sequence is 1200 frames, 150 ms at 8000 Hz, so an unwanted repeat would begin within
  // this wait.
  EXPECT_TRUE(NothingStartsWithin(300ms));
  player_.Stop();
  std::vector<int16_t> expected = leadIn;
  expected.insert(expected.end(), sound.begin(), sound.end());
  EXPECT_EQ(Recorded(), expected);
}

TEST_F(SoundPlayerTest, LoopWithoutLeadInRepeatsFromItsStart) {
  const std::vector<int16_t> loop = Ramp(1000, 7, 3);  // longer than a block
  const Bytes image = Wav16(1, kRate, loop);
  ASSERT_TRUE(player_.Play(image.data(), image.size(), true));
  ASSERT_TRUE(WaitForStarted(2 * 3 * loop.size()));
  player_.Stop();
  // An empty lead-in makes the check expect the loop from frame 0.
  ExpectLeadInThenLoop(Recorded(), {}, loop, 3);
}

TEST_F(SoundPlayerTest, StopAndPlayOfNothingEndALoop) {
  const Bytes image = Wav16(1, kRate, Ramp(200, 0, 5));
  // Playing a null image of length zero counts as a successful stop, not as a refused sound.
  const std::function<void(SoundPlayer&)> stops[] = {
      [](SoundPlayer& player) { player.Stop(); },
      [](SoundPlayer& player) { EXPECT_TRUE(player.Play(nullptr, 0, false)); },
  };
  for (const auto& stop : stops) {
    ASSERT_TRUE(player_.Play(image.data(), image.size(), true));
    // Measured from the current total, because the second pass starts with the first pass's bytes
    // already counted. 600 frames are three runs of the loop.
    ASSERT_TRUE(WaitForStarted(Started() + 2 * 600));
    stop(player_);
    EXPECT_TRUE(NothingStartsWithin(300ms));
    EXPECT_TRUE(std::filesystem::exists(recording_)) << "the device was closed";
  }
  player_.Stop();  // nothing to stop: harmless
}

TEST_F(SoundPlayerTest, ImageFreedByTheCallerStillPlays) {
  const std::vector<int16_t> sound = Ramp(1200, -600, 1);
  auto image = std::make_unique<Bytes>(Wav16(1, kRate, sound));
  ASSERT_TRUE(player_.Play(image->data(), image->size(), false));
  // Overwriting before freeing makes the test dependable: freed memory may keep its old contents,
  // and a player still reading it could otherwise pass by luck.
  std::fill(image->begin(), image->end(), 0xAB);
  image.reset();
  ASSERT_TRUE(WaitForStarted(2 * sound.size()));
  player_.Stop();
  EXPECT_EQ(Recorded(), sound);
}

TEST_F(SoundPlayerTest, NewPlayReplacesTheSoundPlaying) {
  const Bytes first = Wav16(1, kRate, Ramp(400, 1, 1));
  const std::vector<int16_t> second = Ramp(300, -1, -1);
  const Bytes secondImage = Wav16(1, kRate, second);
  ASSERT_TRUE(player_.Play(first.data(), first.size(), true));
  ASSERT_TRUE(WaitForStarted(2 * 400));
  ASSERT_TRUE(player_.Play(secondImage.data(), secondImage.size(), false));
  // A byte count would not do here, as the first loop adds an unknown amount. The first sound
  // holds only 1 to 400, so a block starting with -1 must belong to the second.
  ASSERT_TRUE(WaitForBlockStartingWith(second.front()));
  EXPECT_TRUE(NothingStartsWithin(300ms));
  player_.Stop();
  EXPECT_EQ(Recorded(), second) << "the second play's device recorded only its sound";
}

TEST_F(SoundPlayerTest, MalformedImageIsRefusedAndSilences) {
  const Bytes good = Wav16(1, kRate, Ramp(200, 0, 1));
  Bytes bad = good;
  // The RIFF header takes 12 bytes and the chunk header 8, so byte 20 is the low byte of the
  // format tag.
  bad[20] = 3;  // a format other than PCM
  struct Case {
    const char* name;
    const Bytes* leadIn;
    const Bytes* sound;
  };
  for (const Case& c : {Case{"sound", nullptr, &bad}, Case{"lead-in", &bad, &good}}) {
    // A loop is started before each bad call, so that the refusal has something to silence: a
    // failed play still ends the previous sound.
    ASSERT_TRUE(player_.Play(good.data(), good.size(), true));
    ASSERT_TRUE(WaitForStarted(Started() + 1));
    const void* leadIn = c.leadIn == nullptr ? nullptr : c.leadIn->data();
    const size_t leadInSize = c.leadIn == nullptr ? 0 : c.leadIn->size();
    EXPECT_FALSE(
        player_.PlayAfterLeadIn(leadIn, leadInSize, c.sound->data(), c.sound->size(), false))
        << c.name;
    EXPECT_TRUE(NothingStartsWithin(300ms)) << c.name;
  }
  // With one byte missing, the RIFF size field reaches past the end of the image.
  EXPECT_FALSE(player_.Play(good.data(), good.size() - 1, false)) << "image cut short";
}

TEST_F(SoundPlayerTest, LeadInIsConvertedToTheSoundsFormat) {
  // The sound's format wins. 0x81 is one step above the 8-bit midpoint and becomes 256, 0x7F
  // becomes -256, and each goes to both channels.
  const Bytes leadIn = Wav8(1, kRate, {0x80, 0x81, 0x7F});
  const Bytes sound = Wav16(2, kRate, {100, -100, 200, -200});
  ASSERT_TRUE(
      player_.PlayAfterLeadIn(leadIn.data(), leadIn.size(), sound.data(), sound.size(), false));
  // Four bytes per stereo frame, three lead-in frames and two of the sound.
  ASSERT_TRUE(WaitForStarted(4 * 5));
  player_.Stop();
  EXPECT_EQ(RecordedFormat().channels, 2);
  EXPECT_EQ(RecordedFormat().bitsPerSample, 16);
  EXPECT_EQ(Recorded(), (std::vector<int16_t>{0, 0, 256, 256, -256, -256, 100, -100, 200, -200}));
}

// Two frames at 500 Hz become four at 1000 Hz: 500 is interpolated between 0 and 1000, and the
// last frame is held.
TEST_F(SoundPlayerTest, RateBelowTheDevicesIsResampled) {
  const Bytes image = Wav16(1, 500, {0, 1000});
  ASSERT_TRUE(player_.Play(image.data(), image.size(), false));
  ASSERT_TRUE(WaitForStarted(2 * 4));
  player_.Stop();
  EXPECT_EQ(RecordedFormat().samplesPerSecond, 1000u);
  EXPECT_EQ(Recorded(), (std::vector<int16_t>{0, 500, 1000, 1000}));
}

// A rate far below the device's would make the sound a thousand times as
// long: refused at once, whether it is the sound or its lead-in.
TEST_F(SoundPlayerTest, RateFarBelowTheDevicesIsRefusedAtOnce) {
  // At 1000 Hz these 400000 frames would grow to 400 million, or 800 MB of samples.
  const Bytes slow = Wav16(1, 1, std::vector<int16_t>(400000, 1000));
  const Bytes good = Wav16(1, kRate, Ramp(200, 0, 1));
  struct Case {
    const char* name;
    const Bytes* leadIn;
    const Bytes* sound;
  };
  for (const Case& c : {Case{"sound", nullptr, &slow}, Case{"lead-in", &slow, &good}}) {
    const void* leadIn = c.leadIn == nullptr ? nullptr : c.leadIn->data();
    const size_t leadInSize = c.leadIn == nullptr ? 0 : c.leadIn->size();
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(
        player_.PlayAfterLeadIn(leadIn, leadInSize, c.sound->data(), c.sound->size(), true))
        << c.name;
    // The tight limit holds the refusal to a check made up front, before samples are converted.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 50ms) << c.name;
    EXPECT_TRUE(NothingStartsWithin(200ms)) << c.name;
  }
}

// Converting takes the player's own time: the call returns at once, the
// converted sound follows, and a stop while converting leaves silence.
TEST_F(SoundPlayerTest, ConversionRunsOnThePlayersThread) {
  // Two channels share the 200000 samples, so there are 100000 frames, 200 seconds of sound.
  const Bytes image = Wav16(2, 500, Ramp(200000, 0, 1));  // stereo at 500 Hz: over three minutes
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(player_.Play(image.data(), image.size(), false));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
  EXPECT_TRUE(WaitForStarted(Started() + 1));
  ASSERT_TRUE(player_.Play(image.data(), image.size(), false));
  player_.Stop();
  // The second play is stopped right after it was accepted, so a conversion still running must not
  // be sent to the device afterwards.
  EXPECT_TRUE(NothingStartsWithin(200ms));
  // Holds whichever of the two plays wrote the recording, as both convert to 1000 Hz.
  EXPECT_EQ(RecordedFormat().samplesPerSecond, 1000u);
}

TEST_F(SoundPlayerTest, EmptyLoopPlaysNothingAndStops) {
  const Bytes leadIn = Wav16(1, kRate, Ramp(100, 1, 1));
  const Bytes empty = Wav16(1, kRate, {});
  // A sound without frames is valid and accepted, but looping it must end the playback, as there
  // is nothing to repeat.
  ASSERT_TRUE(player_.Play(empty.data(), empty.size(), true));
  EXPECT_TRUE(NothingStartsWithin(200ms));
  ASSERT_TRUE(
      player_.PlayAfterLeadIn(leadIn.data(), leadIn.size(), empty.data(), empty.size(), true));
  // The lead-in is still played in full when the loop behind it is empty.
  ASSERT_TRUE(WaitForStarted(2 * 100));
  EXPECT_TRUE(NothingStartsWithin(200ms));
  player_.Stop();
  EXPECT_EQ(Recorded(), Ramp(100, 1, 1));
}

}  // namespace
