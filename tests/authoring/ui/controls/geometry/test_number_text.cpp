// Number field texts in the "C" locale and wheel notches: what a wheel notch
// makes of a field's text, and how rotations become whole notches.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "controls/geometry/NumberText.h"
#include "controls/geometry/WheelNotches.h"

namespace {

// Steps number texts as a wheel notch would, checks them under a comma-decimal locale, and gathers
// wheel rotation into whole notches. A table of cases drives StepNumberText, where an empty
// expected value means the field is left alone. The locale test changes state of the whole process
// and has to put it back, while the notch test depends on the order of its calls, as rotation
// carries over from one to the next.
struct StepCase {
  std::string name;
  wxString text;
  double step;
  double minimum;
  double maximum;
  int format;
  bool towardsUser;
  std::optional<wxString> expected;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class NumberStep : public testing::TestWithParam<StepCase> {};

TEST_P(NumberStep, StepsWithinTheRangeInTheFieldsFormat) {
  const StepCase& c = GetParam();
  EXPECT_EQ(StepNumberText(c.text, c.step, c.minimum, c.maximum, c.format, c.towardsUser),
            c.expected);
}

// Towards the user adds the step and away subtracts it, then the range limits the result: -0.05 +
// 0.1 = 0.05 becomes 0.0 under a maximum of 0. Format 3 cuts decimals off, so 7.9 and a step of 1
// give 8, not 9. Format 4 reads Mid as 0 and L as negative, but writes plain signed numbers.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberStep,
    testing::Values(
        StepCase{"AttenuationLimitedToItsMaximum", "-0.05", 0.1, -96, 0, 0, true, "0.0"},
        StepCase{"AwayFromTheUserTakesAStep", "-3.0", 0.1, -96, 0, 0, false, "-3.1"},
        StepCase{"FineTuneTwoDecimals", "1.5", 0.01, -12, 12, 1, true, "1.51"},
        StepCase{"ThreeDecimals", "0.25", 0.001, 0, 1, 2, false, "0.249"},
        StepCase{"IntegerTruncated", "7.9", 1, 0, 100, 3, true, "8"},
        StepCase{"MinimumHolds", "-96", 0.1, -96, 0, 0, false, "-96.0"},
        StepCase{"PanMidUp", "Mid", 0.1, -50, 50, 4, true, "0.1"},
        StepCase{"PanMidDown", "mid", 0.1, -50, 50, 4, false, "-0.1"},
        StepCase{"PanLeftIsNegative", "L12.5", 0.1, -50, 50, 4, true, "-12.4"},
        StepCase{"PanRightIsPositive", "R3", 0.1, -50, 50, 4, false, "2.9"},
        StepCase{"PanSteppedTextReadsAsItStands", "-0.1", 0.1, -50, 50, 4, false, "-0.2"},
        StepCase{"NotANumberIsLeftAlone", "abc", 0.1, -96, 0, 0, true, std::nullopt},
        StepCase{"StepZeroDoesNothing", "1.0", 0, -96, 0, 0, true, std::nullopt}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST(NumberText, ReadsAndWritesTheSameInACommaDecimalLocale) {
  // The name is copied into a string because later setlocale calls may overwrite the buffer it
  // points to.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no comma-decimal locale installed";
  }
  EXPECT_EQ(WriteNumberText(-12.25, 1), "-12.25");
  EXPECT_EQ(ReadNumberText("3.5", 0), 3.5);
  EXPECT_EQ(ReadNumberText("3,5", 0), std::nullopt);
  // The checks above are EXPECTs, which carry on after a failure, so this line still runs and
  // later tests get their locale back.
  std::setlocale(LC_NUMERIC, previous.c_str());
}

TEST(WheelNotches, OneNotchPerWheelDeltaSmoothFractionsAddUp) {
  WheelNotches notches;
  EXPECT_EQ(notches.Add(-120, 120), -1);
  EXPECT_EQ(notches.Add(240, 120), 2);
  EXPECT_EQ(notches.Add(60, 120), 0);
  EXPECT_EQ(notches.Add(60, 120), 1);
  EXPECT_EQ(notches.Add(60, 120), 0);
  // The 60 gathered before is dropped and -60 kept, so the next -60 completes a notch; simply
  // summing would give 0 here and no notch there.
  EXPECT_EQ(notches.Add(-60, 120), 0) << "turning back drops the gathered half";
  EXPECT_EQ(notches.Add(-60, 120), -1);
  EXPECT_EQ(notches.Add(0, 120), 0);
}

}  // namespace
