// The wave view on screen: mouse selections and loop drags send WaveEvents
// to the parent, the zoom buttons and the marker menu work, and its picture
// shows the wave, the loop markers and the inverted selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ControlHarness.h"
#include "Screenshot.h"
#include "controls/WaveButton.h"
#include "controls/WaveEvent.h"

namespace {

using Changes = std::vector<WaveMarkerChange>;

class WaveOnScreen : public testing::Test {
 protected:
  // 1000 frames of a sine, 16-bit mono, over 1003 pixels: frame f at x f + 2.
  void SetUp() override {
    for (int i = 0; i < 1000; ++i) {
      samples.push_back(static_cast<int16_t>(12000 * std::sin(i / 40.0)));
    }
    view = new WaveButton(host.parent(), 92, wxPoint(0, 0), wxSize(1003, 215));
    view->LinkLoopStart(true);
    view->LinkLoopEnd(true);
    view->SetWave(samples.data(), 2000, 16, true, 1, 200, 600, 200, 600, false, false);
    host.parent()->Bind(
        EVT_WAVE,
        [this](WaveEvent& e) {
          events.push_back({e.GetMarker(), e.GetSample()});
        },
        92);
    host.Show();
  }

  // The samples outlive the view, which draws from them until it goes.
  std::vector<int16_t> samples;
  ControlHost host{1, wxSize(1010, 260)};
  WaveButton* view = nullptr;
  Changes events;
};

TEST_F(WaveOnScreen, DraggingASelectionReportsItsEndToTheParent) {
  ASSERT_DOUBLE_EQ(view->Model().PixelsPerFrame(), 1.0);
  Mouse(view).Drag({{300, 100}, {350, 100}, {400, 100}});
  EXPECT_EQ(events, (Changes{{5, 350}, {5, 400}}));
  EXPECT_EQ(view->GetSelectionStart(), 300);
  EXPECT_EQ(view->GetSelectionEnd(), 400);
  EXPECT_TRUE(view->HasSelection());
  SaveScreenshot(host.frame(), "wave_selection");
}

TEST_F(WaveOnScreen, AClickClearsTheSelectionAndADoubleClickSelectsAll) {
  Mouse mouse(view);
  mouse.Click(300, 100);
  EXPECT_EQ(events, (Changes{{4, -1}, {5, -1}}));
  EXPECT_FALSE(view->HasSelection());
  events.clear();
  Settle(0.6);  // past the double-click time, so the click above does not count
  mouse.DoubleClick(300, 100);
  ASSERT_FALSE(events.empty());
  const Changes all{{4, 0}, {5, 1000}};
  EXPECT_NE(std::search(events.begin(), events.end(), all.begin(), all.end()), events.end());
  EXPECT_EQ(view->GetSelectionStart(), 0);
  EXPECT_EQ(view->GetSelectionEnd(), 1000);
}

TEST_F(WaveOnScreen, ALoopStartDragReportsOnReleaseWithTheLinkedWaveStart) {
  const int x = view->Model().LoopStartX();
  Mouse(view).Drag({{x, 100}, {x + 100, 100}, {x + 900, 100}});
  EXPECT_EQ(events, (Changes{{2, 599}, {0, 599}}));
  EXPECT_EQ(view->GetLoopStart(), 599);
}

// The sample number shown while dragging is gone when the release is
// reported, so that nothing the receiver opens has it drawn over it; a lost
// capture takes it away too.
TEST_F(WaveOnScreen, TheDragsTooltipIsGoneBeforeTheReleaseIsReported) {
  std::vector<bool> tipWhenReported;
  host.parent()->Bind(
      EVT_WAVE,
      [this, &tipWhenReported](WaveEvent& e) {
        tipWhenReported.push_back(view->GetToolTip() != nullptr);
        e.Skip();
      },
      92);
  // The loop start is dragged, and reported on release.
  const int x = view->Model().LoopStartX();
  Mouse mouse(view);
  mouse.Press(x, 100);
  mouse.MoveTo(x + 100, 100);
  EXPECT_NE(view->GetToolTip(), nullptr) << "the sample under the drag";
  tipWhenReported.clear();
  mouse.Release();
  ASSERT_FALSE(tipWhenReported.empty()) << "the release is reported";
  EXPECT_FALSE(tipWhenReported.front()) << "at the release";
  EXPECT_EQ(view->GetToolTip(), nullptr);

  mouse.Press(300, 100);
  CaptureThief::Steal();
  EXPECT_EQ(view->GetToolTip(), nullptr) << "after a lost capture";
}

TEST_F(WaveOnScreen, ALostCaptureEndsTheDragAndLeavesTheViewUsable) {
  Mouse mouse(view);
  mouse.Press(300, 100);
  CaptureThief::Steal();
  mouse.MoveTo(500, 100);
  mouse.Release();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(view->Model().Dragging(), WaveViewModel::kNoDrag);
  mouse.Drag({{100, 100}, {150, 100}});
  EXPECT_EQ(events.back(), (WaveMarkerChange{5, 150}));
}

TEST_F(WaveOnScreen, ZoomButtonsHalveAndDoubleTheFramesInView) {
  EXPECT_TRUE(view->GetZoomInButton()->IsEnabled());
  EXPECT_FALSE(view->GetZoomOutButton()->IsEnabled());
  const wxSize button = view->GetZoomInButton()->GetSize();
  Mouse(view->GetZoomInButton()).Click(button.x / 2, button.y / 2);
  EXPECT_EQ(view->Model().VisibleCount(), 500);
  EXPECT_TRUE(view->GetZoomOutButton()->IsEnabled());
  EXPECT_EQ(view->GetScrollBar()->GetThumbSize(), 500);
  EXPECT_EQ(view->GetScrollBar()->GetRange(), 1000);
  Mouse(view->GetZoomOutButton()).Click(button.x / 2, button.y / 2);
  EXPECT_EQ(view->Model().VisibleCount(), 1000);
  EXPECT_TRUE(events.empty());
}

TEST_F(WaveOnScreen, TheMarkerMenuMovesTheClickedMarker) {
  view->LinkLoopStart(false);
  view->LinkLoopEnd(false);
  const std::unique_ptr<wxMenu> menu = view->CreateMarkerMenu(400);
  ASSERT_EQ(menu->GetMenuItemCount(), 5u);
  EXPECT_EQ(menu->GetLabelText(WaveButton::kMenuWaveStart), "Set wave start at 400");
  EXPECT_TRUE(menu->IsEnabled(WaveButton::kMenuWaveStart));
  EXPECT_FALSE(menu->IsEnabled(WaveButton::kMenuWaveEnd));
  EXPECT_TRUE(menu->IsEnabled(WaveButton::kMenuLoopStart));
  view->LinkLoopStart(true);
  EXPECT_EQ(view->CreateMarkerMenu(400)->GetMenuItemCount(), 3u);

  // A right click with the menu off still marks the frame for the command.
  view->EnableMarkerMenu(false);
  Mouse(view).RightClick(400, 100);
  wxCommandEvent command(wxEVT_MENU, WaveButton::kMenuLoopStart);
  view->GetEventHandler()->ProcessEvent(command);
  EXPECT_EQ(events, (Changes{{2, 400}, {0, 400}}));
}

TEST_F(WaveOnScreen, PictureShowsWaveLoopAndTheInvertedSelection) {
  view->SetWave(samples.data(), 2000, 16, true, 1, 200, 600, 200, 600, false, false);
  Mouse(view).Drag({{100, 100}, {300, 100}});
  ASSERT_EQ(view->GetSelectionEnd(), 300);
  const int height = view->GetClientSize().y - WaveButton::kBarHeight;
  wxBitmap bitmap(1003, height, 24);
  view->Render(bitmap);
  const wxImage image = bitmap.ConvertToImage();
  // Far from the waveform: a sine of amplitude 12000 keeps to the middle.
  const int y = 5;
  EXPECT_EQ(PixelAt(image, 50, y), *wxWHITE) << "before the wave start";
  EXPECT_EQ(PixelAt(image, 150, y), wxColour(170, 170, 65)) << "white under the selection";
  EXPECT_EQ(PixelAt(image, 250, y), wxColour(136, 136, 0)) << "wave colour under the selection";
  EXPECT_EQ(PixelAt(image, 400, y), wxColour(221, 221, 162)) << "between wave start and end";
  EXPECT_EQ(PixelAt(image, 800, y), *wxWHITE) << "after the wave end";
  EXPECT_EQ(PixelAt(image, view->Model().LoopStartX(), y), *wxBLUE);
  EXPECT_EQ(PixelAt(image, view->Model().LoopEndX(), y), *wxRED);
  EXPECT_EQ(PixelAt(image, 500, height / 2), wxColour(100, 100, 100)) << "the centre line";
  const int level = view->Model().Level(2, 0);
  const int waveY = 2 + static_cast<int>((height - 4) * (1.0 - level / 65535.0));
  int darkest = 255;
  for (int dy = -1; dy <= 1; ++dy)
    darkest = std::min<int>(darkest, PixelAt(image, 4, waveY + dy).Red());
  EXPECT_LT(darkest, 60) << "the waveform passes frame 2 at its level";
  SaveScreenshot(host.frame(), "wave_loop_selection");
}

}  // namespace
