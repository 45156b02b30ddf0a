// Bringing samples into the device's format: width, channels, sample rate,
// and the limit on what a conversion may produce.
#include <gtest/gtest.h>

#include "PcmConversion.h"
#include "WavBuilder.h"

using namespace melsound_test;
using melsound::ConvertPcm;
using melsound::DeviceFormat;
using melsound::PcmFormat;
using melsound::PcmView;
using melwave::Format;

namespace {

// One row of the conversion table. Both byte lists hold interleaved frames, little-endian where
// samples are 16 bits wide, and `expected` is the complete output, not just its start.
struct ConversionCase {
  std::string name;
  Format source;
  Bytes samples;
  Format target;
  Bytes expected;
};

// googletest calls this to print a parameter, so a failure shows the row's name in place of a dump
// of the struct.
void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

// Eight-bit samples are unsigned around 0x80: 0xFF becomes (255 - 128) * 256 = 32512, and going
// back keeps the high byte, so -1 gives 0x7F. Averaging rounds towards zero: -32768 and 32767 sum
// to -1 and give 0. Upsampling interpolates between neighbours and holds the last frame, which has
// none after it. In AllAtOnce 0x90 becomes 4096, two frames become 0, 2048, 4096, 4096, and each
// is written to both channels.
std::vector<ConversionCase> conversionCases() {
  return {
      {"SameFormatIsCopied", PcmFormat(2, 8000, 16), SampleBytes({1, -1, 300, -300}),
       PcmFormat(2, 8000, 16), SampleBytes({1, -1, 300, -300})},
      {"EightToSixteenBits",
       PcmFormat(1, 8000, 8),
       {0x00, 0x80, 0xFF, 0x81},
       PcmFormat(1, 8000, 16),
       SampleBytes({-32768, 0, 32512, 256})},
      {"SixteenToEightBits",
       PcmFormat(1, 8000, 16),
       SampleBytes({-32768, 0, 32767, -1, 256}),
       PcmFormat(1, 8000, 8),
       {0x00, 0x80, 0xFF, 0x7F, 0x81}},
      {"MonoOnBothChannels", PcmFormat(1, 8000, 16), SampleBytes({5, -7}), PcmFormat(2, 8000, 16),
       SampleBytes({5, 5, -7, -7})},
      {"StereoAveragedToMono", PcmFormat(2, 8000, 16), SampleBytes({1000, 3000, -32768, 32767}),
       PcmFormat(1, 8000, 16), SampleBytes({2000, 0})},
      {"DoubleRateInterpolates", PcmFormat(1, 8000, 16), SampleBytes({0, 1000, 2000}),
       PcmFormat(1, 16000, 16), SampleBytes({0, 500, 1000, 1500, 2000, 2000})},
      {"HalfRateTakesEverySecond", PcmFormat(1, 16000, 16), SampleBytes({0, 100, 200, 300}),
       PcmFormat(1, 8000, 16), SampleBytes({0, 200})},
      {"AllAtOnce",
       PcmFormat(1, 4000, 8),
       {0x80, 0x90},
       PcmFormat(2, 8000, 16),
       SampleBytes({0, 0, 2048, 2048, 4096, 4096, 4096, 4096})},
      {"NothingToConvert", PcmFormat(1, 500, 16), {}, PcmFormat(1, 1000, 16), {}},
  };
}

class Conversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, GiveTheTargetsSamples) {
  const ConversionCase& c = GetParam();
  const PcmView source{c.source, c.samples.data(), c.samples.size()};
  // The marker byte must be gone afterwards: a conversion replaces the output and does not append
  // to it, even when the source has no samples.
  Bytes converted = {0xEE};
  ASSERT_TRUE(ConvertPcm(source, c.target, converted));
  EXPECT_EQ(converted, c.expected);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(PcmConversion, Conversions, ::testing::ValuesIn(conversionCases()),
                         [](const auto& info) { return info.param.name; });

// A rate outside 1000 to 192000 is moved to the nearer bound, while channels and sample width pass
// through unchanged.
TEST(PcmConversion, DeviceFormatBringsTheRateIntoTheDevicesRange) {
  struct Case {
    uint32_t rate;
    uint32_t deviceRate;
  };
  // Both bounds are tried exactly and one step outside, along with the largest rate the field can
  // hold.
  for (const Case& c : {Case{1, 1000}, Case{999, 1000}, Case{1000, 1000}, Case{22050, 22050},
                        Case{192000, 192000}, Case{192001, 192000}, Case{0xFFFFFFFF, 192000}}) {
    const Format device = DeviceFormat(PcmFormat(2, c.rate, 8));
    EXPECT_EQ(device.samplesPerSecond, c.deviceRate) << c.rate;
    EXPECT_EQ(device.channels, 2);
    EXPECT_EQ(device.bitsPerSample, 8);
    EXPECT_EQ(device.blockAlign, 2);
    // The byte rate has to follow the adjusted rate, not the source's: 1 Hz stereo at 8 bits gives
    // 1000 * 2 = 2000.
    EXPECT_EQ(device.averageBytesPerSecond, c.deviceRate * 2);
  }
}

struct CostCase {
  std::string name;
  Format source;
  size_t sourceBytes;
  Format target;
  bool affordable;
};

void PrintTo(const CostCase& c, std::ostream* out) { *out << c.name; }

// Growth of eight times is still allowed: 125 to 1000 Hz passes, while 124 Hz needs slightly more
// than eight and fails. The ratio counts even when the result would be small, as the single frame
// at 1 Hz shows. The length limit is inclusive and covers both source and result: half the limit
// plus 2 bytes, doubled in width, ends 4 bytes over it.
std::vector<CostCase> costCases() {
  return {
      {"WiderStereoSamplesAtTwiceTheRate", PcmFormat(1, 4000, 8), 1000, PcmFormat(2, 8000, 16),
       true},
      {"AnEighthOfTheDevicesRate", PcmFormat(1, 125, 16), 2000, PcmFormat(1, 1000, 16), true},
      {"JustBelowAnEighthOfTheDevicesRate", PcmFormat(1, 124, 16), 2000, PcmFormat(1, 1000, 16),
       false},
      {"OneHertz", PcmFormat(1, 1, 16), 40000, PcmFormat(1, 1000, 16), false},
      {"OneHertzWithASingleFrame", PcmFormat(1, 1, 16), 2, PcmFormat(1, 1000, 16), false},
      {"FarAboveTheDevicesRate", PcmFormat(2, 0xFFFFFFFF, 16), 40000, PcmFormat(2, 192000, 16),
       true},
      {"CopyOfTheLongestSound", PcmFormat(1, 8000, 8), melsound::kMaxSoundBytes,
       PcmFormat(1, 8000, 8), true},
      {"LongerThanTheLongestSound", PcmFormat(1, 8000, 8), melsound::kMaxSoundBytes + 2,
       PcmFormat(1, 8000, 8), false},
      {"GrowsPastTheLongestSound", PcmFormat(1, 8000, 8), melsound::kMaxSoundBytes / 2 + 2,
       PcmFormat(1, 8000, 16), false},
  };
}

class ConversionCost : public ::testing::TestWithParam<CostCase> {};

// Affordability looks at the lengths only, so the sources need no samples.
TEST_P(ConversionCost, IsAffordableOnlyWithinTheGrowthAndLengthLimits) {
  const CostCase& c = GetParam();
  EXPECT_EQ(melsound::IsAffordable(PcmView{c.source, nullptr, c.sourceBytes}, c.target),
            c.affordable);
}

INSTANTIATE_TEST_SUITE_P(PcmConversion, ConversionCost, ::testing::ValuesIn(costCases()),
                         [](const auto& info) { return info.param.name; });

// At 1 Hz the 6000 frames would become 6 million. The marker byte shows that a refusal leaves the
// caller's buffer as it was.
TEST(PcmConversion, UnaffordableConversionIsRefusedAndLeavesTheOutput) {
  const Bytes samples(12000, 0);
  const PcmView source{PcmFormat(1, 1, 16), samples.data(), samples.size()};
  Bytes converted = {0xEE};
  EXPECT_FALSE(ConvertPcm(source, PcmFormat(1, 1000, 16), converted));
  EXPECT_EQ(converted, Bytes{0xEE});
}

// Doubling the rate is within the growth limit, so only the flag, set before the call, can make
// this fail.
TEST(PcmConversion, StoppedConversionGivesNothing) {
  const Bytes samples(4000, 0x80);
  const PcmView source{PcmFormat(1, 500, 8), samples.data(), samples.size()};
  const std::atomic<bool> stop{true};
  Bytes converted = {0xEE};
  EXPECT_FALSE(ConvertPcm(source, PcmFormat(1, 1000, 8), converted, &stop));
  EXPECT_EQ(converted, Bytes{0xEE});
}

// Four frames at this rate last far less than one frame at 192000 Hz, so the count rounds down to
// zero. That is a success with an emptied output, unlike a refusal, which would keep the marker
// byte.
TEST(PcmConversion, HugeSourceRateGivesFewFrames) {
  const Bytes samples = SampleBytes({10, 20, 30, 40});
  const PcmView source{PcmFormat(1, 0xFFFFFFFF, 16), samples.data(), samples.size()};
  Bytes converted = {0xEE};
  ASSERT_TRUE(ConvertPcm(source, PcmFormat(1, 192000, 16), converted));
  EXPECT_TRUE(converted.empty());
}

}  // namespace
