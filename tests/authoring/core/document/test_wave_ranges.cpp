// Sample ranges of the wave edits and of playback, and the loop fix-up of a
// cut: the first rule that applies wins.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "document/WaveRanges.h"

namespace {

struct LoopCase {
  std::string name;
  int first, last;  // the cut, inclusive
  WaveLoop loop;
  std::optional<WaveLoop> expected;  // nothing: the loop is removed
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class LoopAfterCutTable : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopAfterCutTable, FixesTheLoop) {
  const LoopCase& c = GetParam();
  const SampleRange cut{static_cast<uint32_t>(c.first),
                        static_cast<uint32_t>(c.last - c.first + 1)};
  EXPECT_EQ(LoopAfterCut(c.loop, cut), c.expected);
}

// Loop 300+50 covers 300..349; loop 150+100 covers 150..249; loop 100+100
// covers 100..199.
INSTANTIATE_TEST_SUITE_P(
    Rules, LoopAfterCutTable,
    ::testing::Values(
        LoopCase{"BeforeTheLoopMovesIt", 100, 199, {300, 50}, WaveLoop{200, 50}},
        LoopCase{"EndingJustBeforeTheLoopMovesIt", 100, 299, {300, 50}, WaveLoop{100, 50}},
        LoopCase{"CoveringTheLoopRemovesIt", 100, 400, {150, 100}, std::nullopt},
        LoopCase{"ExactlyTheLoopRemovesIt", 150, 249, {150, 100}, std::nullopt},
        LoopCase{"TheLoopsHeadShortensIt", 150, 160, {150, 100}, WaveLoop{150, 89}},
        LoopCase{"FromBeforeIntoTheLoopStartsItAtTheCut", 100, 199, {150, 100}, WaveLoop{100, 50}},
        LoopCase{"FromBeforeToTheLoopStartRemovesIt", 100, 150, {150, 100}, std::nullopt},
        LoopCase{"InsideTheLoopShortensIt", 150, 160, {100, 100}, WaveLoop{100, 89}},
        LoopCase{"AfterTheLoopLeavesIt", 250, 400, {150, 100}, WaveLoop{150, 100}},
        LoopCase{"FromTheLoopsLastSampleRemovesIt", 249, 400, {150, 100}, std::nullopt},
        LoopCase{"FromBeforeTheLastSampleShortensItByTwo", 248, 400, {150, 100}, WaveLoop{150, 98}},
        LoopCase{"TheLoopsTailShortensIt", 200, 400, {150, 100}, WaveLoop{150, 50}},
        LoopCase{"ALoopLeftAtZeroLengthZeroIsRemoved", 0, 9, {10, 0}, std::nullopt},
        LoopCase{"LoopPointsFromAFileDoNotOverflow",
                 0,
                 0,
                 {0x7FFFFFF0, 0xFFFFFFFF},
                 WaveLoop{0x7FFFFFEF, 0xFFFFFFFF}}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

struct RangeCase {
  std::string name;
  int a, b;  // first/last, or start/count
  uint32_t samples;
  std::optional<SampleRange> expected;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class EditRangeTable : public ::testing::TestWithParam<RangeCase> {};

TEST_P(EditRangeTable, Resolves) {
  const RangeCase& c = GetParam();
  EXPECT_EQ(ResolveEditRange(c.a, c.b, c.samples), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, EditRangeTable,
    ::testing::Values(RangeCase{"Inside", 10, 20, 100, SampleRange{10, 11}},
                      RangeCase{"OneSample", 5, 5, 100, SampleRange{5, 1}},
                      RangeCase{"FirstMinusOneIsTheWholeWave", -1, 20, 100, SampleRange{0, 100}},
                      RangeCase{"LastMinusOneIsTheWholeWave", 10, -1, 100, SampleRange{0, 100}},
                      RangeCase{"AnyNegativeIsTheWholeWave", -7, 3, 100, SampleRange{0, 100}},
                      RangeCase{"LastPastTheEndIsClamped", 90, 5000, 100, SampleRange{90, 10}},
                      RangeCase{"FirstPastTheEndIsRefused", 100, 120, 100, std::nullopt},
                      RangeCase{"FirstAfterLastIsRefused", 20, 10, 100, std::nullopt},
                      RangeCase{"EmptyWaveIsRefused", -1, -1, 0, std::nullopt}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

class PlayRangeTable : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PlayRangeTable, Resolves) {
  const RangeCase& c = GetParam();
  EXPECT_EQ(ResolvePlayRange(c.a, c.b, c.samples), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PlayRangeTable,
    ::testing::Values(RangeCase{"Inside", 10, 20, 100, SampleRange{10, 20}},
                      RangeCase{"CountZeroRunsToTheEnd", 10, 0, 100, SampleRange{10, 90}},
                      RangeCase{"WholeWave", 0, 0, 100, SampleRange{0, 100}},
                      RangeCase{"CountPastTheEndIsShortened", 90, 50, 100, SampleRange{90, 10}},
                      RangeCase{"NegativeCountRunsToTheEnd", 10, -5, 100, SampleRange{10, 90}},
                      RangeCase{"NegativeStartIsRefused", -2, 10, 100, std::nullopt},
                      RangeCase{"StartPastTheEndIsRefused", 100, 1, 100, std::nullopt},
                      RangeCase{"EmptyWaveIsRefused", 0, 0, 0, std::nullopt}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

}  // namespace
