// The region map's arithmetic: lanes, scrolling over them, bar positions,
// and the click and edge drag, without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/geometry/RegionMapModel.h"

namespace {

// Gives the lanes in the order of the identifiers passed in. The result of Find is dereferenced
// unchecked, so each identifier must belong to a region that is still in the map.
std::vector<int> LanesOf(const RegionLanes& lanes, const std::vector<int>& ids) {
  std::vector<int> result;
  for (int id : ids) result.push_back(lanes.Find(id)->lane);
  return result;
}

TEST(RegionLanes, OverlappingRegionsStackInTheLowestFreeLane) {
  RegionLanes lanes;
  const int a = lanes.Add(0, 60, "a", nullptr);
  const int b = lanes.Add(40, 80, "b", nullptr);
  const int c = lanes.Add(70, 127, "c", nullptr);
  // b shares keys 40 to 60 with a and goes to lane 1. c overlaps b but starts after a has ended,
  // so lane 0 is free for it again.
  EXPECT_EQ(LanesOf(lanes, {a, b, c}), (std::vector<int>{0, 1, 0}));
  // Only lanes 0 and 1 are taken here. MaxLane() still gives 2, because the view has room for
  // three lanes even when fewer are filled.
  EXPECT_EQ(lanes.MaxLane(), 2);
  const int d = lanes.Add(50, 75, "d", nullptr);
  EXPECT_EQ(lanes.Find(d)->lane, 2);
  // Identifiers count up from 0, so the fifth region gets 4. It touches a at key 60 and c at key
  // 70 and overlaps b and d, which takes lanes 0 to 2 and opens lane 3.
  EXPECT_EQ(lanes.Add(60, 70, "e", nullptr), 4);
  EXPECT_EQ(lanes.MaxLane(), 3);
}

TEST(RegionLanes, TouchingRangesOverlapBecauseTheyAreClosed) {
  RegionLanes lanes;
  lanes.Add(0, 60, "a", nullptr);
  const int b = lanes.Add(60, 70, "b", nullptr);
  EXPECT_EQ(lanes.Find(b)->lane, 1);
}

TEST(RegionLanes, MovingARegionClearOfOthersDropsItAndFreesItsLane) {
  RegionLanes lanes;
  const int a = lanes.Add(0, 60, "a", nullptr);
  const int b = lanes.Add(40, 80, "b", nullptr);
  const int c = lanes.Add(70, 127, "c", nullptr);
  const int d = lanes.Add(50, 75, "d", nullptr);
  // The new range fits exactly between a, which ends at 60, and c, which starts at 70. d drops
  // from lane 2 to lane 1, so a move has to work out the lanes of the other regions again and not
  // just that of the moved one.
  ASSERT_TRUE(lanes.Move(b, 61, 69));
  EXPECT_EQ(LanesOf(lanes, {a, b, c, d}), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(lanes.IdAt(lanes.Count() - 1), b) << "a moved region is drawn last";
  EXPECT_EQ(lanes.MaxLane(), 2);
  EXPECT_FALSE(lanes.Move(99, 0, 1));
}

TEST(RegionLanes, ScrollingShowsThreeLanesFromTheBottomPosition) {
  RegionLanes lanes;
  // Equal ranges cannot share a lane, so these take lanes 0 to 3: one more than the view shows,
  // which gives two scroll positions.
  for (int i = 0; i < 4; ++i) lanes.Add(10, 20, "r", nullptr);
  ASSERT_EQ(lanes.MaxLane(), 3);
  EXPECT_EQ(lanes.ScrollPositions(), 2);
  EXPECT_EQ(lanes.ScrollPosition(), 1);
  // Positions count from the top and lanes from the bottom. Position 1 of the two shows lanes 0 to
  // 2, position 0 shows lanes 1 to 3.
  EXPECT_EQ(lanes.FirstLane(), 0);
  lanes.ScrollTo(0);
  EXPECT_EQ(lanes.FirstLane(), 1);
  lanes.ScrollTo(-5);
  EXPECT_EQ(lanes.FirstLane(), 1);
  lanes.RemoveAll();
  EXPECT_EQ(lanes.ScrollPositions(), 0);
  EXPECT_EQ(lanes.FirstLane(), 0);
  EXPECT_EQ(lanes.Add(0, 1, "new", nullptr), 0) << "identifiers start again";
}

TEST(RegionLanes, RegionsAreFoundByTheirData) {
  RegionLanes lanes;
  int first = 0;
  int second = 0;
  lanes.Add(0, 10, "a", &first);
  const int b = lanes.Add(20, 30, "b", &second);
  EXPECT_EQ(lanes.IdOf(&second), b);
  EXPECT_EQ(lanes.IdOf(nullptr), -1);
  // An address that was given to no region gives the same -1 as a null pointer.
  EXPECT_EQ(lanes.IdOf(&lanes), -1);
}

// One key with the x of its bar edges, in pixels from the left of the lane area.
struct EdgeCase {
  std::string name;
  int key;
  int left;
  int right;
};

// GoogleTest finds this overload through the type's namespace and prints the name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class RegionBarEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(RegionBarEdges, LeaveRoomForTheBlackKeys) {
  RegionMapModel model;
  // Keys 0 to 127 hold 75 white keys, ten octaves of seven and then C to G, so 750 pixels give 10
  // to each. D spans 10 to 20 and loses 2 pixels on each side to its black neighbours, giving 12
  // to 18.
  model.SetAreaSize(750, 45);  // white keys 10 pixels wide
  const EdgeCase& c = GetParam();
  EXPECT_EQ(model.KeyToX(c.key, RegionMapModel::kLeftEdge), c.left);
  EXPECT_EQ(model.KeyToX(c.key, RegionMapModel::kRightEdge), c.right);
}

INSTANTIATE_TEST_SUITE_P(Keys, RegionBarEdges,
                         testing::Values(EdgeCase{"CBlackKeyOnItsRight", 0, 0, 8},
                                         EdgeCase{"CSharpFivePixels", 1, 8, 13},
                                         EdgeCase{"DBetweenTwoBlackKeys", 2, 12, 18},
                                         EdgeCase{"EBlackKeyOnItsLeft", 4, 22, 30},
                                         EdgeCase{"FBlackKeyOnItsRight", 5, 30, 38},
                                         EdgeCase{"LastG", 127, 742, 748}),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                           // GoogleTest builds the test's name from this, so the names must be
                           // unique and made of letters and digits.
                           return info.param.name;
                         });

// Holds one region from key 60 to 64, alone in lane 0. bar is worked out once in SetUp, so it
// keeps the starting position while a test drags an edge.
class RegionMapDrag : public testing::Test {
 protected:
  void SetUp() override {
    model.SetAreaSize(750, 45);  // lane height 15; black keys down to y 27
    id = model.Lanes().Add(60, 64, "C to E", nullptr);
    bar = model.BarOf(*model.Lanes().Find(id));
  }

  RegionMapModel model;
  int id = -1;
  RegionBar bar{};
  // The rows are 15 pixels high and lane 0 is the lowest, from y 30 to 45. At 40 the pointer is
  // also below the black keys, so x alone picks a white key.
  static constexpr int kBottomLaneY = 40;
};

TEST_F(RegionMapDrag, AClickInTheMiddleSelectsWithoutADrag) {
  const int middle = (bar.left + bar.right) / 2;
  EXPECT_EQ(model.Click(middle, kBottomLaneY), (RegionChange{0, id, 60, 64}));
  model.StartDrag(middle, kBottomLaneY);
  EXPECT_EQ(model.DraggedEdge(), RegionMapModel::kNoEdge);
  // Without a grabbed edge a move reports nothing, however far it goes.
  EXPECT_FALSE(model.DragTo(middle + 30).has_value());
  EXPECT_FALSE(model.Click(middle, 5).has_value()) << "the top row shows lane 2";
}

TEST_F(RegionMapDrag, AClickJustInsideTheLeftEdgeDragsTheLowKey) {
  model.StartDrag(bar.left + 1, kBottomLaneY);
  ASSERT_EQ(model.DraggedEdge(), RegionMapModel::kLowEdge);
  // The grabbed edge follows the pointer over the keys: left to A below C.
  EXPECT_EQ(model.DragTo(bar.left + 1 - 16), (RegionChange{1, id, 57, 64}));
  // The pointer is far past the bar, yet the low key goes no further than 64, so the range keeps
  // at least one key and its ends stay in order.
  EXPECT_EQ(model.DragTo(bar.right + 100), (RegionChange{1, id, 64, 64}))
      << "the low edge stops at the high key";
  EXPECT_EQ(model.DragTo(-500), (RegionChange{1, id, 0, 64})) << "and at the keyboard's end";
  model.Release();
  EXPECT_EQ(model.DraggedRegion(), -1);
}

TEST_F(RegionMapDrag, TheHighEdgeStopsAt127) {
  model.StartDrag(bar.right - 1, kBottomLaneY);
  ASSERT_EQ(model.DraggedEdge(), RegionMapModel::kHighEdge);
  EXPECT_EQ(model.DragTo(5000), (RegionChange{1, id, 60, 127}));
}

TEST_F(RegionMapDrag, AnEdgeUnderThePointerShowsTheSizingCursor) {
  EXPECT_TRUE(model.IsOnEdge(bar.left + 2, kBottomLaneY));
  EXPECT_TRUE(model.IsOnEdge(bar.right, kBottomLaneY));
  // Eight pixels in is too far from the left edge, and the bar is about 30 pixels wide, so the
  // right edge is not near either.
  EXPECT_FALSE(model.IsOnEdge(bar.left + 3 + 5, kBottomLaneY));
  EXPECT_FALSE(model.IsOnEdge(bar.left + 1, 5));
}

TEST_F(RegionMapDrag, RemovedRegionsEndTheDragAndTheSelection) {
  model.Select(id);
  model.StartDrag(bar.left, kBottomLaneY);
  model.CancelDrag();
  // The regions go through Lanes() and not through a call on the model, so Selected() must give -1
  // for an identifier that no longer exists.
  model.Lanes().RemoveAll();
  EXPECT_EQ(model.Selected(), -1);
  EXPECT_FALSE(model.DragTo(0).has_value());
}

}  // namespace
