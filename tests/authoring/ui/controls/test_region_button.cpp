// The region map on screen: clicks and edge drags send RegionEvents to the
// grandparent, the scroll bar and the wheel move over the lanes, and its
// picture shows the selection and the Tesk display.
#include <gtest/gtest.h>

#include <vector>

#include "ControlHarness.h"
#include "Screenshot.h"
#include "controls/RegionButton.h"
#include "controls/RegionEvent.h"

namespace {

// Three regions and a recorder at the grandparent. low and high share lane 0 and middle lies in
// lane 1, as their ranges overlap. The int members serve only as distinct addresses to find the
// regions by; their values are not used.
class RegionMapOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    map = new RegionButton(host.parent(), 90, wxPoint(3, 20), wxSize(650, 45));
    // The size given here is that of the lane area alone. The margin on the left and the scroll
    // bar come on top of it, so the control gets wider than 750.
    map->SetMapSize(750, 45);  // white keys 10 pixels wide, lanes 15 high
    host.receiver()->Bind(
        EVT_REGION,
        [this](RegionEvent& e) {
          events.push_back({e.GetAction(), e.GetRegionId(), e.GetKeyLow(), e.GetKeyHigh()});
        },
        90);
    low = map->AddRegion(0, 60, "low", &lowData, false);
    middle = map->AddRegion(40, 80, "middle", &middleData, false);
    high = map->AddRegion(70, 127, "high", &highData, true);
    host.Show();
  }

  // A client point of the map: x on the lane area, in the bottom lane row
  // unless told otherwise.
  wxPoint At(int x, int row = 2) const { return {map->LeftMargin() + x, row * 15 + 7}; }
  // The bar is in coordinates of the lane area. At() has to add the left margin before the mouse
  // can use them.
  RegionBar BarOf(int id) const { return map->Model().BarOf(*map->Model().Lanes().Find(id)); }

  ControlHost host{2, wxSize(800, 120)};
  RegionButton* map = nullptr;
  int lowData = 0, middleData = 0, highData = 0;
  int low = -1, middle = -1, high = -1;
  std::vector<RegionChange> events;
};

TEST_F(RegionMapOnScreen, TheLaneAreaGetsTheWidthAsked) {
  EXPECT_EQ(map->Model().AreaWidth(), 750);
  EXPECT_EQ(map->GetClientSize().y, 45);
  EXPECT_EQ(map->GetRegionId(&middleData), middle);
  EXPECT_EQ(map->GetRegionData(high), &highData);
  EXPECT_EQ(map->GetRegionData(99), nullptr);
}

TEST_F(RegionMapOnScreen, AClickSelectsAndAnEdgeDragChangesTheRange) {
  const RegionBar bar = BarOf(middle);
  Mouse mouse(map);
  // Row 1 is the middle row, which shows lane 1, where the region in the middle lies.
  mouse.Click(At((bar.left + bar.right) / 2, 1).x, At(0, 1).y);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (RegionChange{0, middle, 40, 80}));

  events.clear();
  mouse.Drag({At(bar.right - 1, 1), At(bar.right - 1 + 50, 1), At(bar.right - 1 + 100, 1)});
  // The press selects the region and sends one event, and each move sends one more. The release
  // sends none.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], (RegionChange{0, middle, 40, 80}));
  EXPECT_EQ(events[1].action, 1);
  EXPECT_GT(events[1].keyHigh, 80);
  // 100 pixels are ten white keys, which keeps the high key below 127, so the second move still
  // raises it.
  EXPECT_GT(events[2].keyHigh, events[1].keyHigh);
  EXPECT_EQ(map->Model().Lanes().Find(middle)->keyHigh, events[2].keyHigh);
  EXPECT_EQ(map->Model().DraggedRegion(), -1);
}

TEST_F(RegionMapOnScreen, ALostCaptureEndsTheEdgeDrag) {
  const RegionBar bar = BarOf(low);
  Mouse mouse(map);
  mouse.Press(At(bar.left + 1).x, At(0).y);
  CaptureThief::Steal();
  EXPECT_EQ(map->Model().DraggedRegion(), -1);
  // The press has already reported the selection, so the list is emptied to see only what follows
  // the lost capture.
  events.clear();
  mouse.MoveTo(At(bar.left + 60).x, At(0).y);
  mouse.Release();
  EXPECT_TRUE(events.empty());
  // A drag still running would have raised the low key with the 60 pixels to the right.
  EXPECT_EQ(map->Model().Lanes().Find(low)->keyLow, 0);
  mouse.Click(At((bar.left + bar.right) / 2).x, At(0).y);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].regionId, low);
}

TEST_F(RegionMapOnScreen, TheScrollBarAndTheWheelMoveOverTheLanes) {
  EXPECT_FALSE(map->GetScrollBar()->IsEnabled()) << "three lanes all in view";
  map->AddRegion(50, 75, "fourth", nullptr, false);
  // 55 to 65 overlaps low, middle and the fourth region, which hold lanes 0, 1 and 2, so a lane 3
  // is needed that does not fit the view.
  map->AddRegion(55, 65, "fifth", nullptr, true);
  ASSERT_EQ(map->Model().Lanes().MaxLane(), 3);
  EXPECT_TRUE(map->GetScrollBar()->IsEnabled());
  EXPECT_EQ(map->GetScrollBar()->GetRange(), 2);
  // The last position shows the lowest lanes, so the new lane 3 stays out of sight until the map
  // is scrolled.
  EXPECT_EQ(map->GetScrollBar()->GetThumbPosition(), 1);

  // The pointer is put over the map first, so that the wheel turn goes to this window.
  Mouse(map).MoveTo(At(300).x, At(300).y);
  ASSERT_TRUE(TurnWheel(false));
  EXPECT_EQ(map->Model().Lanes().FirstLane(), 1) << "a turn away shows the higher lanes";
  EXPECT_EQ(map->GetScrollBar()->GetThumbPosition(), 0);
  ASSERT_TRUE(TurnWheel(true));
  EXPECT_EQ(map->Model().Lanes().FirstLane(), 0);
  SaveScreenshot(host.frame(), "region_map_lanes");

  map->RemoveAllRegions();
  EXPECT_FALSE(map->GetScrollBar()->IsEnabled());
  EXPECT_EQ(map->GetRegionId(&lowData), -1);
}

TEST_F(RegionMapOnScreen, PictureShowsTheSelectionAndTheTeskDisplay) {
  map->SelectRegionByData(&highData);
  map->SetTeskDisplay(true);
  // The scroll bar is a window of its own and not part of the picture, so its width is taken off.
  const wxSize size(map->GetClientSize().x - map->GetScrollBar()->GetSize().x, 45);
  wxBitmap bitmap(size.x, size.y, 24);
  map->Render(bitmap);
  const wxImage image = bitmap.ConvertToImage();
  const RegionBar highBar = BarOf(high);
  const RegionBar middleBar = BarOf(middle);
  const int x = map->LeftMargin();
  // Four pixels inside the bar's right edge avoids the outline, which is checked separately at
  // right - 1.
  EXPECT_EQ(PixelAt(image, x + highBar.right - 4, 40), wxColour(221, 221, 162)) << "selected";
  EXPECT_EQ(PixelAt(image, x + middleBar.right - 4, 25), *wxLIGHT_GREY) << "not selected";
  EXPECT_EQ(PixelAt(image, x + middleBar.left, 22), *wxRED) << "lane 1 outlined in red";
  EXPECT_EQ(PixelAt(image, x + highBar.right - 1, 40), *wxBLACK) << "lane 0 outlined in black";
  EXPECT_EQ(PixelAt(image, x + 300, 5), *wxWHITE) << "the empty top lane";
  SaveScreenshot(host.frame(), "region_map_tesk");

  map->Disable();
  map->Render(bitmap);
  // The empty lane was white while the map was enabled; a disabled map shows the parent's colour
  // there.
  EXPECT_EQ(PixelAt(bitmap.ConvertToImage(), x + 300, 5), host.parent()->GetBackgroundColour());
}

}  // namespace
