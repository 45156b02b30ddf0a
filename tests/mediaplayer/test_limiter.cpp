// The player's limiter: transparent below full scale, and a loud passage
// turned down without any sample at full scale, the gain moving smoothly.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Limiter.h"
#include "synthengine/EngineInterfaces.h"

namespace {

using melplayer::Limiter;

constexpr int kDelay = Limiter::kLookaheadFrames;
constexpr double kFullScale = 0x100000;

// A stereo sine of `amplitude` full scales, the right side inverted.
std::vector<int32_t> Sine(int frames, double amplitude) {
  std::vector<int32_t> mix;
  for (int i = 0; i < frames; ++i) {
    const auto value = static_cast<int32_t>(amplitude * kFullScale * std::sin(i * 0.05));
    mix.push_back(value);
    mix.push_back(-value);
  }
  return mix;
}

std::vector<int16_t> Limit(const std::vector<int32_t>& mix) {
  Limiter limiter;
  limiter.Reset();
  std::vector<int16_t> out(mix.size());
  const int frames = static_cast<int>(mix.size() / 2);
  for (int done = 0; done < frames; done += 100) {
    const int block = std::min(100, frames - done);
    limiter.Process(mix.data() + 2 * done, out.data() + 2 * done, block);
  }
  return out;
}

// Output sample `i` against the plain conversion of the mix taken kDelay
// frames earlier.
bool Plain(const std::vector<int32_t>& mix, const std::vector<int16_t>& out, size_t i) {
  return out[i] == (i < 2 * kDelay ? 0 : EngineMixToSample(mix[i - 2 * kDelay]));
}

TEST(Limiter, LeavesAMixBelowFullScaleAsThePlainConversionGivesIt) {
  std::vector<int32_t> mix = Sine(5000, 0.999);
  mix.push_back(Limiter::kLimit);  // the loudest frame that needs no limiting
  mix.push_back(-Limiter::kLimit);
  const std::vector<int16_t> out = Limit(mix);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_TRUE(Plain(mix, out, i)) << i;
}

// Quiet, then four times full scale, then quiet again.
TEST(Limiter, TurnsALoudPassageDownBelowFullScaleAndRecovers) {
  std::vector<int32_t> mix = Sine(2000, 0.25);
  const std::vector<int32_t> loud = Sine(2000, 4);
  mix.insert(mix.end(), loud.begin(), loud.end());
  const std::vector<int32_t> after = Sine(10000, 0.25);
  mix.insert(mix.end(), after.begin(), after.end());
  const std::vector<int16_t> out = Limit(mix);

  int atFullScale = 0;
  for (int16_t sample : out) atFullScale += sample == INT16_MAX || sample == INT16_MIN;
  EXPECT_EQ(atFullScale, 0);
  // Untouched up to the lookahead before the loud passage, and again once
  // the gain has recovered.
  for (size_t i = 0; i < 2 * 2000; ++i) ASSERT_TRUE(Plain(mix, out, i)) << i;
  for (size_t i = 2 * (4000 + kDelay + 4410); i < out.size(); ++i) {
    ASSERT_TRUE(Plain(mix, out, i)) << i;
  }
  // The loud passage comes out near full scale.
  int16_t loudest = 0;
  for (size_t i = 2 * (2000 + kDelay); i < 2 * (4000 + kDelay); ++i) {
    loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(out[i])));
  }
  EXPECT_GT(loudest, 32000);
}

// The gain falls across the lookahead rather than at once: no frame's
// gain drops by more than a lookahead's share of the fall.
TEST(Limiter, LowersTheGainGraduallyBeforeALoudFrame) {
  std::vector<int32_t> mix(2 * 1000, 0x40000);  // a quarter of full scale
  mix[2 * 600] = mix[2 * 600 + 1] = 4 * 0x100000;
  const std::vector<int16_t> out = Limit(mix);
  const double plain = EngineMixToSample(0x40000);
  for (int frame = 600 + 1; frame <= 600 + kDelay; ++frame) {
    const double gain = out[2 * frame] / plain;
    const double previous = out[2 * (frame - 1)] / plain;
    EXPECT_LT(previous - gain, 1.0 / kDelay) << frame;
  }
  EXPECT_LT(std::abs(out[2 * (600 + kDelay)]), 32767);
}

}  // namespace
