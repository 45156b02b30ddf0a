// The envelope control's arithmetic: layout, handle positions, hit tests and
// drags, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/geometry/EnvelopeGraph.h"

namespace {

// Feeds an EnvelopeGraph six values and a control size, then compares the pixels and value changes
// it hands back. Layout comes first wherever positions matter, because it turns the size into the
// unit that scales delay, attack and hold. A mouse gesture is then Press, which picks what
// DragMode reports, DragTo, which returns the changed value or nothing, and Release. The graph
// keeps its values, layout and grab between these calls, so tests build their own graphs and share
// only these starting values.
constexpr EnvelopeValues kHalfway{0.5, 0.5, 0.5, 0.0, 0.5, 0.0};

struct LayoutCase {
  std::string name;
  int width;
  int height;
  int graphWidth;
  int graphHeight;
  int unit;
};

// GoogleTest finds this by argument type and prints the case's name when a check fails, instead of
// the struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class EnvelopeLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(EnvelopeLayout, SharesTheWidthLeftBesideASquareAmongTheThreeTimes) {
  const LayoutCase& c = GetParam();
  EnvelopeGraph graph(kHalfway);
  ASSERT_TRUE(graph.Layout(c.width, c.height));
  EXPECT_EQ(graph.GraphWidth(), c.graphWidth);
  EXPECT_EQ(graph.GraphHeight(), c.graphHeight);
  EXPECT_EQ(graph.Unit(), c.unit);
  EXPECT_EQ(graph.OriginX(), 20);
  EXPECT_EQ(graph.Top(), 10);
}

// Both graph sides are the control's less 30 pixels, and the unit is a third of the width beyond a
// square of the graph's height, rounded down. For 300 by 80 that is (270 - 50) / 3 = 73; at 102 by
// 100 only 2 pixels are left over, so the unit is 0.
INSTANTIATE_TEST_SUITE_P(Sizes, EnvelopeLayout,
                         testing::Values(LayoutCase{"Control300By80", 300, 80, 270, 50, 73},
                                         LayoutCase{"EditorGraph300By140", 300, 140, 270, 110, 53},
                                         LayoutCase{"Square", 100, 100, 70, 70, 0},
                                         LayoutCase{"TwoPixelsWider", 102, 100, 72, 70, 0},
                                         LayoutCase{"ThreePixelsWider", 103, 100, 73, 70, 1}),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                           return info.param.name;
                         });

TEST(EnvelopeGraph, ATallerThanWideControlKeepsItsLayout) {
  EnvelopeGraph graph(kHalfway);
  ASSERT_TRUE(graph.Layout(300, 80));
  // A refused size must leave the earlier layout whole, so the unit is still the 73 that 300 by 80
  // gave.
  EXPECT_FALSE(graph.Layout(80, 300));
  EXPECT_EQ(graph.Unit(), 73);
}

TEST(EnvelopeGraph, HandlesFollowTheValuesWithTruncatedProducts) {
  EnvelopeGraph graph({0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
  graph.Layout(300, 80);  // unit 73, top 10, bottom 60, right 290, sustainY 35
  EXPECT_EQ(graph.SustainY(), 35);
  // Each time is cut to whole pixels before it is added: 0.5 * 73 gives 36, so delay, attack and
  // hold end at 20 + 36 = 56, 92 and 128.
  EXPECT_EQ(graph.HandleAt(EnvelopeGraph::kDelayHandle), (PixelPoint{56, 60}));
  EXPECT_EQ(graph.HandleAt(EnvelopeGraph::kAttackHandle), (PixelPoint{92, 10}));
  EXPECT_EQ(graph.HandleAt(EnvelopeGraph::kHoldHandle), (PixelPoint{128, 10}));
  // Decay and release scale with the height they fall, not with the unit. Sustain 0.5 leaves a
  // drop of 25 pixels on either side, and half of that, cut to 12, puts decay at 128 + 12 and
  // release at 290 - 12.
  EXPECT_EQ(graph.HandleAt(EnvelopeGraph::kDecayHandle), (PixelPoint{140, 35}));
  EXPECT_EQ(graph.HandleAt(EnvelopeGraph::kReleaseHandle), (PixelPoint{278, 35}));
}

TEST(EnvelopeGraph, SetValuesKeepsAValueOutsideTheUnitRange) {
  EnvelopeGraph graph(kHalfway);
  // The fields run delay, attack, hold, decay, sustain, release. Only the attack of 1.5 is refused
  // and stays 0.5; the valid values beside it are still taken.
  graph.SetValues({0.1, 1.5, 0.2, 0.3, 0.4, 0.6});
  const EnvelopeValues& v = graph.Values();
  EXPECT_DOUBLE_EQ(v.delay, 0.1);
  EXPECT_DOUBLE_EQ(v.attack, 0.5);
  EXPECT_DOUBLE_EQ(v.hold, 0.2);
  EXPECT_DOUBLE_EQ(v.decay, 0.3);
  EXPECT_DOUBLE_EQ(v.sustain, 0.4);
  EXPECT_DOUBLE_EQ(v.release, 0.6);
}

TEST(EnvelopeGraph, WithoutDelayAndHoldTheirHandlesAndSettersAreOff) {
  EnvelopeGraph graph(kHalfway);
  graph.Layout(300, 80);
  graph.EnableDelayHold(false);
  EXPECT_EQ(graph.Values().delay, 0.0);
  EXPECT_EQ(graph.Values().hold, 0.0);
  EXPECT_FALSE(graph.SetValue(EnvelopeGraph::kDelay, 0.7));
  EXPECT_FALSE(graph.SetValue(EnvelopeGraph::kHold, 0.7));
  EXPECT_TRUE(graph.SetValue(EnvelopeGraph::kAttack, 0.7));
  // HandleAt still gives a place for a handle that is switched off, so the hit test and Press have
  // to refuse it themselves.
  const PixelPoint delay = graph.HandleAt(EnvelopeGraph::kDelayHandle);
  EXPECT_FALSE(graph.IsHandleUnder(EnvelopeGraph::kDelayHandle, delay.x, delay.y));
  graph.Press(delay.x, delay.y);
  EXPECT_NE(graph.DragMode(), EnvelopeGraph::kDelayHandle);
}

TEST(EnvelopeGraph, DraggingBeyondTheRangePinsTheValueAndStillReportsIt) {
  EnvelopeGraph graph(kHalfway);
  graph.Layout(300, 80);
  const PixelPoint attack = graph.HandleAt(EnvelopeGraph::kAttackHandle);
  graph.Press(attack.x, attack.y);
  ASSERT_EQ(graph.DragMode(), EnvelopeGraph::kAttackHandle);
  // A pinned drag returns the limit as a change, not an empty result, so the caller still learns
  // the value.
  EXPECT_EQ(graph.DragTo(1000, 0), (EnvelopeChange{EnvelopeGraph::kAttack, 1.0}));
  EXPECT_EQ(graph.DragTo(-1000, 0), (EnvelopeChange{EnvelopeGraph::kAttack, 0.0}));
}

TEST(EnvelopeGraph, TheSustainLineMovesWithThePointerHeight) {
  EnvelopeGraph graph({0.0, 0.0, 0.0, 0.0, 0.5, 0.5});
  graph.Layout(300, 80);
  const int middle = (graph.HandleAt(EnvelopeGraph::kDecayHandle).x +
                      graph.HandleAt(EnvelopeGraph::kReleaseHandle).x) /
                     2;
  ASSERT_TRUE(graph.IsOnSustainLine(middle, graph.SustainY()));
  graph.Press(middle, graph.SustainY());
  ASSERT_EQ(graph.DragMode(), EnvelopeGraph::kSustainLine);
  // With the graph's bottom at 60 and a height of 50, a pointer at y 20 means (60 - 20) / 50 =
  // 0.8.
  EXPECT_EQ(graph.DragTo(middle, 20), (EnvelopeChange{EnvelopeGraph::kSustain, 0.8}));
}

TEST(EnvelopeGraph, ASegmentWithoutRoomChangesNothing) {
  // Full sustain: no decay drop. No sustain: no release drop.
  EnvelopeGraph full({0.0, 0.0, 0.0, 0.5, 1.0, 0.5});
  full.Layout(300, 80);
  PixelPoint decay = full.HandleAt(EnvelopeGraph::kDecayHandle);
  full.Press(decay.x, decay.y);
  // The attack, hold and decay handles overlap at the top; reach the decay one.
  while (full.DragMode() != EnvelopeGraph::kDecayHandle) {
    // The loop relies on repeated clicks at one point moving on to the next overlapping handle; it
    // ends only once decay has its turn.
    full.Release(decay.x, decay.y);
    full.Press(decay.x, decay.y);
  }
  EXPECT_FALSE(full.DragTo(decay.x + 30, decay.y).has_value());

  EnvelopeGraph none({0.0, 0.0, 0.0, 0.5, 0.0, 0.5});
  none.Layout(300, 80);
  const PixelPoint release = none.HandleAt(EnvelopeGraph::kReleaseHandle);
  none.Press(release.x, release.y);
  ASSERT_EQ(none.DragMode(), EnvelopeGraph::kReleaseHandle);
  // At sustain 0 the release drop is 0 pixels, so a sideways move has no length to be measured
  // against and yields no change.
  EXPECT_FALSE(none.DragTo(release.x - 30, release.y).has_value());
}

TEST(EnvelopeGraph, ANarrowControlNeverDividesByAZeroUnit) {
  EnvelopeGraph graph(kHalfway);
  ASSERT_TRUE(graph.Layout(101, 100));
  ASSERT_EQ(graph.Unit(), 0);
  const PixelPoint attack = graph.HandleAt(EnvelopeGraph::kAttackHandle);
  graph.Press(attack.x, attack.y);
  ASSERT_NE(graph.DragMode(), EnvelopeGraph::kNoHandle);
  for (int x : {attack.x - 5, attack.x, attack.x + 5}) {
    const std::optional<EnvelopeChange> change = graph.DragTo(x, attack.y);
    // A zero unit could turn a drag into 0 / 0, which is NaN. Returning no change is accepted too,
    // and the stored values are checked afterwards because a NaN could stay there unreported.
    EXPECT_FALSE(change && std::isnan(change->value));
  }
  EXPECT_FALSE(std::isnan(graph.Values().attack));
  EXPECT_FALSE(std::isnan(graph.Values().delay));
  EXPECT_FALSE(std::isnan(graph.Values().hold));
}

TEST(EnvelopeGraph, ClicksOnOverlappingHandlesReachEachInTurn) {
  // Zero times: delay, attack and hold handles... attack and hold share a place.
  EnvelopeGraph graph({0.0, 0.0, 0.0, 0.0, 1.0, 1.0});
  graph.Layout(300, 80);
  const PixelPoint top = graph.HandleAt(EnvelopeGraph::kAttackHandle);
  std::vector<EnvelopeGraph::Handle> grabbed;
  // Three handles share the point, so the fourth click shows that the turn wraps round to attack.
  for (int click = 0; click < 4; ++click) {
    graph.Press(top.x, top.y);
    grabbed.push_back(graph.DragMode());
    graph.Release(top.x, top.y);
  }
  // Attack (the top handle at first), hold and decay share the point.
  EXPECT_EQ(grabbed, (std::vector<EnvelopeGraph::Handle>{
                         EnvelopeGraph::kAttackHandle, EnvelopeGraph::kHoldHandle,
                         EnvelopeGraph::kDecayHandle, EnvelopeGraph::kAttackHandle}));
}

TEST(EnvelopeGraph, CursorTellsHandlesFromTheSustainLine) {
  EnvelopeGraph graph({0.0, 0.0, 0.0, 0.0, 0.5, 0.5});
  graph.Layout(300, 80);
  const PixelPoint release = graph.HandleAt(EnvelopeGraph::kReleaseHandle);
  EXPECT_EQ(graph.CursorAt(release.x, release.y), EnvelopeCursor::SizeHorizontal);
  // The line runs from the decay handle at x 20 to the release handle at 278, so 40 pixels left of
  // release is on it and clear of both handles.
  EXPECT_EQ(graph.CursorAt(release.x - 40, graph.SustainY()), EnvelopeCursor::SizeVertical);
  EXPECT_EQ(graph.CursorAt(release.x - 40, graph.SustainY() + 10), EnvelopeCursor::Arrow);
}

}  // namespace
