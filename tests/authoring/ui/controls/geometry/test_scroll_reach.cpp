// Where a scrolled view must stand to show an item, one axis at a time.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "controls/geometry/ScrollReach.h"

namespace {

// The item's start and length are pixels within the content, while expected is a scroll position
// in units of the axis.
struct ReachCase {
  std::string name;
  ScrollAxis axis;
  int itemStart, itemLength;
  int expected;
};

void PrintTo(const ReachCase& c, std::ostream* out) { *out << c.name; }

// A view of 300 pixels over 1000 of content, in steps of 10 pixels.
constexpr ScrollAxis kAtTop{0, 10, 300, 1000};
// Position 40 in steps of 10 puts the view over pixels 400 to 700.
constexpr ScrollAxis kAt400{40, 10, 300, 1000};

// Going down, the item's end minus the view's length is rounded up: 505 + 40 - 300 is 245, which
// needs unit 25. Going up, the item's start is rounded down: 125 gives unit 12. The last position
// is (1000 - 300) / 10, or 70.
const std::vector<ReachCase> kCases = {
    {"InViewStays", kAt400, 450, 100, 40},
    {"BelowScrollsDownUntilItsBottomShows", kAtTop, 500, 40, 24},
    {"BelowOffTheUnitRoundsSoItsBottomShows", kAtTop, 505, 40, 25},
    {"AboveScrollsUpToItsTop", kAt400, 120, 40, 12},
    {"AboveOffTheUnitRoundsDownToShowItsTop", kAt400, 125, 40, 12},
    {"LongerThanTheViewShowsItsStart", kAtTop, 500, 400, 50},
    {"NearTheEndStopsAtTheContentsEnd", kAtTop, 960, 40, 70},
    {"ContentSmallerThanTheViewNeverScrolls", {0, 10, 300, 200}, 150, 40, 0},
    {"UnitOfZeroCountsAsOnePixel", {0, 0, 300, 1000}, 500, 40, 240},
};

class ScrollReach : public testing::TestWithParam<ReachCase> {};

TEST_P(ScrollReach, MovesTheViewAsLittleAsItCan) {
  const ReachCase& c = GetParam();
  EXPECT_EQ(FirstUnitToShow(c.axis, c.itemStart, c.itemLength), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollReach, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReachCase>& info) {
                           return info.param.name;
                         });

// This plain test may share the name of the fixture above because the parameterised cases are
// registered under the prefix Cases.
TEST(ScrollReach, ContentIsTheViewOrItsMinimumWhereLonger) {
  EXPECT_EQ(ContentLength(700, 1000), 1000);
  EXPECT_EQ(ContentLength(1200, 1000), 1200);
}

}  // namespace
