/*
 * Runs the six wave effects on small in-memory waves and compares the samples with values worked
 * out by hand. Each table row holds an effect with its arguments already bound; the parameterized
 * tests build a tree from the row's input, apply the effect in place and read the data back. The
 * plain tests cover refusals, empty waves, stereo and long waves. The last error code is shared
 * between calls, so the table tests clear it before the call they check.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "sonakit/cError.h"
#include "sonakit/cWavEffect.h"
#include "wav_support.h"

using namespace wavtest;

namespace {

// Success is a nonzero code too, so a test that first sets 0 can tell that the effect itself
// stored it.
constexpr u32 kSuccess = 0x02350000;
constexpr u32 kNoFormat = 0x02350002;
constexpr u32 kUnhandled = 0x02350003;

using Effect = std::function<cBool(cDlsRoot*)>;

struct SixteenBitCase {
  const char* name;
  Effect effect;
  std::vector<s16> in;
  std::vector<s16> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row name instead of
// the raw bytes of the case.
void PrintTo(const SixteenBitCase& c, std::ostream* out) { *out << c.name; }

std::vector<SixteenBitCase> sixteenBitCases() {
  // The inner lambda captures v by value because the returned effect outlives this call. Expected
  // values truncate toward zero and stay within -32768..32767: -32768 times -1 is held at 32767,
  // and normalizing {100, -50} turns -50 * 32767 / 100 = -16383.5 into -16383. FadeIn weighs
  // sample i of n by i / (n - 1), so the second of four -999 samples becomes -333.
  auto volume = [](double v) { return [v](cDlsRoot* r) { return cWavEffect_Volume(r, v); }; };
  return {
      {"VolumeDoubleClips", volume(2.0), {20000, -20000, 3, -3}, {32767, -32768, 6, -6}},
      {"VolumeHalfTruncates", volume(0.5), {3, -3, 32767, -32768}, {1, -1, 16383, -16384}},
      {"VolumeOneChangesNothing", volume(1.0), {5, -5}, {5, -5}},
      {"VolumeNegativeInverts", volume(-1.0), {-32768, 100}, {32767, -100}},
      {"NormalizeToFullScale", cWavEffect_Normalize, {100, -50}, {32767, -16383}},
      {"NormalizeNegativePeak", cWavEffect_Normalize, {-32768, 16384}, {-32767, 16383}},
      {"NormalizeSilence", cWavEffect_Normalize, {0, 0, 0}, {0, 0, 0}},
      {"ReverseSamples", cWavEffect_Reverse, {1, -2, 3, 300}, {300, 3, -2, 1}},
      {"ReverseOneSample", cWavEffect_Reverse, {7}, {7}},
      {"FadeIn", cWavEffect_FadeIn, {1000, 1000, 1000}, {0, 500, 1000}},
      {"FadeInTruncates", cWavEffect_FadeIn, {-999, -999, -999, -999}, {0, -333, -666, -999}},
      {"FadeOut", cWavEffect_FadeOut, {1000, -1000, 1000}, {1000, -500, 0}},
      {"FadeInOneSampleIsSilence", cWavEffect_FadeIn, {1234}, {0}},
      {"FadeOutOneSampleIsSilence", cWavEffect_FadeOut, {-1234}, {0}},
      {"Mute", cWavEffect_Mute, {1, -1, 32767}, {0, 0, 0}},
  };
}

class WavEffect16 : public ::testing::TestWithParam<SixteenBitCase> {};

TEST_P(WavEffect16, GivesTheSamplesKnownByHand) {
  const SixteenBitCase& c = GetParam();
  Tree root = MakeWave(1, 8000, 16, Samples16(c.in));
  cError_SetError(0);
  EXPECT_TRUE(c.effect(root.get()));
  EXPECT_EQ(cError_GetLastError(), kSuccess);
  EXPECT_EQ(ReadSamples16(root.get()), c.expected);
}

// The row name becomes part of the test name, so it must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Effects, WavEffect16, ::testing::ValuesIn(sixteenBitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct EightBitCase {
  const char* name;
  Effect effect;
  Bytes in;
  Bytes expected;
};

void PrintTo(const EightBitCase& c, std::ostream* out) { *out << c.name; }

std::vector<EightBitCase> eightBitCases() {
  // 8-bit samples are unsigned with silence at 128, so effects scale the distance from 128.
  // Doubling 200 means 72 * 2 = 144, which clips to 127 and is stored as 255. Normalizing aims at
  // a peak of 127: in {0, 192, 64} the peak is 128 away, so 0 becomes 1 and 192 becomes 128 + 63 =
  // 191.
  auto volume = [](double v) { return [v](cDlsRoot* r) { return cWavEffect_Volume(r, v); }; };
  return {
      {"VolumeDoubleClips", volume(2.0), {200, 0, 130, 127}, {255, 0, 132, 126}},
      // -1.5 truncates toward zero around 128.
      {"VolumeHalf", volume(0.5), {131, 125, 128}, {129, 127, 128}},
      {"NormalizeToFullScale", cWavEffect_Normalize, {138, 123, 128}, {255, 65, 128}},
      {"NormalizeTruncatesTowardSilence", cWavEffect_Normalize, {0, 192, 64}, {1, 191, 65}},
      {"NormalizeSilence", cWavEffect_Normalize, {128, 128}, {128, 128}},
      {"ReverseBytes", cWavEffect_Reverse, {1, 2, 3}, {3, 2, 1}},
      {"FadeIn", cWavEffect_FadeIn, {228, 228, 28}, {128, 178, 28}},
      {"FadeOut", cWavEffect_FadeOut, {228, 28, 228}, {228, 78, 128}},
      {"Mute", cWavEffect_Mute, {0, 255, 17}, {128, 128, 128}},
  };
}

class WavEffect8 : public ::testing::TestWithParam<EightBitCase> {};

TEST_P(WavEffect8, GivesTheBytesKnownByHand) {
  const EightBitCase& c = GetParam();
  Tree root = MakeWave(1, 8000, 8, c.in);
  cError_SetError(0);
  EXPECT_TRUE(c.effect(root.get()));
  EXPECT_EQ(cError_GetLastError(), kSuccess);
  EXPECT_EQ(ReadBytes(root.get()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Effects, WavEffect8, ::testing::ValuesIn(eightBitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::pair<const char*, Effect>> kAllEffects = {
    {"Volume", [](cDlsRoot* r) { return cWavEffect_Volume(r, 0.5); }},
    {"Normalize", cWavEffect_Normalize},
    {"Reverse", cWavEffect_Reverse},
    {"FadeIn", cWavEffect_FadeIn},
    {"FadeOut", cWavEffect_FadeOut},
    {"Mute", cWavEffect_Mute},
};

// Reversing by frames would give {3, 4, 1, 2}; reversing single samples also swaps the two
// channels.
TEST(WavEffects, TreatStereoAsOneSequenceOfSamples) {
  Tree root = MakeWave(2, 8000, 16, Samples16({1, 2, 3, 4}));
  EXPECT_TRUE(cWavEffect_Reverse(root.get()));
  EXPECT_EQ(ReadSamples16(root.get()), (std::vector<s16>{4, 3, 2, 1}));
}

TEST(WavEffects, RefuseMissingTreeOrFormat) {
  for (const auto& [name, effect] : kAllEffects) {
    EXPECT_FALSE(effect(nullptr)) << name;
    EXPECT_EQ(cError_GetLastError(), kNoFormat) << name;
    Tree noFormat(cWav_New());
    EXPECT_FALSE(effect(noFormat.get())) << name;
    EXPECT_EQ(cError_GetLastError(), kNoFormat) << name;
  }
}

// Both tag and bit width count: tag 3 is refused even at 16 bits. A refused effect must leave the
// bytes as they were.
TEST(WavEffects, RefuseFormatsOtherThanEightOrSixteenBitPcm) {
  struct Case {
    const char* name;
    u16 tag;
    u16 bits;
  };
  const Case cases[] = {{"Float", 3, 16}, {"TwentyFourBit", 1, 24}, {"FourBit", 1, 4}};
  for (const auto& [name, effect] : kAllEffects) {
    for (const Case& c : cases) {
      Tree root = MakeWave(1, 8000, c.bits, {1, 2, 3, 4, 5, 6}, c.tag);
      EXPECT_FALSE(effect(root.get())) << name << " " << c.name;
      EXPECT_EQ(cError_GetLastError(), kUnhandled) << name << " " << c.name;
      EXPECT_EQ(ReadBytes(root.get()), (Bytes{1, 2, 3, 4, 5, 6})) << name << " " << c.name;
    }
  }
}

// No samples means no peak to divide by and no fade length, yet this counts as success.
TEST(WavEffects, SucceedOnAWaveWithoutData) {
  for (const auto& [name, effect] : kAllEffects) {
    Tree root = MakeWave(1, 8000, 16, {});
    EXPECT_TRUE(effect(root.get())) << name;
    EXPECT_EQ(cWav_GetDataSize(root.get()), 0u) << name;
  }
}

TEST(WavEffects, VolumeOnALongWaveGivesTheSameSamplesAsOnAShortOne) {
  // Long waves take another path for per-value effects; both must agree.
  std::vector<s16> ramp(200000);
  // The cast keeps the low 16 bits, so the ramp climbs by 7 from -30000 and jumps to the negative
  // end at i = 8967, where it would pass 32767.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<s16>(i * 7 - 30000);
  for (double factor : {0.3, 1.7, -2.5}) {
    Tree large = MakeWave(1, 8000, 16, Samples16(ramp));
    ASSERT_TRUE(cWavEffect_Volume(large.get(), factor));
    const std::vector<s16> out = ReadSamples16(large.get());
    // Volume treats each sample on its own, so three samples from the start, middle or end must
    // match the same three in the long result.
    for (size_t start : {size_t{0}, size_t{12345}, ramp.size() - 3}) {
      const std::vector<s16> part(ramp.begin() + start, ramp.begin() + start + 3);
      Tree small = MakeWave(1, 8000, 16, Samples16(part));
      ASSERT_TRUE(cWavEffect_Volume(small.get(), factor));
      EXPECT_EQ(ReadSamples16(small.get()),
                (std::vector<s16>(out.begin() + start, out.begin() + start + 3)))
          << factor << " at " << start;
    }
  }
}

TEST(WavEffects, NormalizeOfALongWaveReachesFullScaleExactly) {
  // The peak of 1000 sits early and the other nonzero value is the very last sample, so one gain
  // must hold over the whole wave.
  std::vector<s16> samples(100000, 0);
  samples[500] = 1000;
  samples[99999] = -999;
  Tree root = MakeWave(1, 8000, 16, Samples16(samples));
  ASSERT_TRUE(cWavEffect_Normalize(root.get()));
  const std::vector<s16> out = ReadSamples16(root.get());
  EXPECT_EQ(out[500], 32767);
  EXPECT_EQ(out[99999], -32734);  // -999 * 32767 / 1000 = -32734.233
  EXPECT_EQ(out[0], 0);
}

}  // namespace
