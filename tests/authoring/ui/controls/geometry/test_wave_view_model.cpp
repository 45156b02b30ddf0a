// The wave view's arithmetic: frames to pixels and back, the frames drawn,
// marker and selection drags with the changes they report, and the wave
// and selection kept across a new wave.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/geometry/WaveViewModel.h"

namespace {

using Changes = WaveViewModel::Changes;

// Tests call Show() for a fresh wave and then act on the model as the mouse would. samples is a
// member declared before the model, so the bytes handed to SetWave outlive the model.
class WaveModel : public testing::Test {
 protected:
  // A mono 16-bit wave of `frames` frames shown `width` pixels wide.
  void Show(int frames, int width, int loopStart = -1, int loopEnd = -1) {
    samples.assign(frames, 0);
    model.SetWidth(width);
    // The size is in bytes, two for each 16-bit frame. The loop markers and the wave markers get
    // the same pair of frames, and -1 stands for no marker. The two flags at the end are false, so
    // view and selection do not carry over from an earlier Show().
    model.SetWave(samples.data(), frames * 2, 16, true, 1, loopStart, loopEnd, loopStart, loopEnd,
                  false, false);
  }

  std::vector<int16_t> samples;
  WaveViewModel model;
};

TEST_F(WaveModel, FramesSpreadOverTheWidthLessTwoPixelsEachSide) {
  Show(1000, 404);
  // The last frame sits on the right margin, so 1000 frames have 999 gaps to share the 400 pixels.
  EXPECT_DOUBLE_EQ(model.PixelsPerFrame(), 400.0 / 999);
  EXPECT_DOUBLE_EQ(model.FrameToX(0), 2.0);
  EXPECT_DOUBLE_EQ(model.FrameToX(999), 402.0);
  EXPECT_EQ(model.XToSample(0), 0);
  EXPECT_EQ(model.XToSample(-40), 0) << "left of the view";
  // The two-pixel margin is not taken off on the way back: x 200 is divided by the frame width as
  // it stands, which gives frame 499.
  EXPECT_EQ(model.XToSample(200), static_cast<int>(200 / (400.0 / 999)));
  // 403 divided by 400/999 is about 1006, so the result may lie past the last frame and callers
  // have to limit it.
  EXPECT_GE(model.XToSample(403), 999) << "the right edge reaches the last frame";
}

TEST_F(WaveModel, ZoomInStaysAvailableWhileFramesAreAtMost25PixelsWide) {
  Show(1000, 404);
  int zooms = 0;
  while (model.CanZoomIn(404)) {
    model.ZoomIn();
    ++zooms;
  }
  // Each zoom halves the count. From 1000, five zooms leave about 31 frames some 13 pixels wide;
  // the sixth leaves 15 or 16, which are wider than 25 pixels, and ends the loop.
  EXPECT_LE(model.VisibleCount(), 16);
  EXPECT_GT(model.VisibleCount() * 2, 16);
  EXPECT_EQ(zooms, 6);
  EXPECT_TRUE(model.CanZoomOut());
  // Six steps back would be enough. The others check that the count stops at the length of the
  // wave.
  for (int i = 0; i < 10; ++i) model.ZoomOut();
  EXPECT_EQ(model.VisibleCount(), 1000);
  EXPECT_FALSE(model.CanZoomOut());
}

TEST_F(WaveModel, OneVisibleFrameSpansTheWidthWithoutDividingByZero) {
  Show(1, 404);
  // One frame has no gap to divide the width by, so it gets the whole 400 pixels.
  EXPECT_DOUBLE_EQ(model.PixelsPerFrame(), 400.0);
  EXPECT_EQ(model.XToSample(100), 0);
  EXPECT_EQ(model.LastVisibleFrame(), 0);
  Show(1000, 404);
  // 1000 can be halved nine times before it falls below 1 at the tenth, so twelve zooms would
  // reach zero frames if the count had no lower limit.
  for (int i = 0; i < 12; ++i) model.ZoomIn();
  EXPECT_TRUE(std::isfinite(model.PixelsPerFrame()));
  EXPECT_GE(model.XToSample(300), 0);
}

struct StepCase {
  std::string name;
  int frames;
  int step;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

class WaveDrawStep : public testing::TestWithParam<StepCase> {};

// The step is the frame count divided by 10000 and rounded up, so 10001 frames already draw every
// second one.
TEST_P(WaveDrawStep, DrawsAtMostAboutTenThousandPoints) {
  std::vector<unsigned char> bytes(GetParam().frames);
  WaveViewModel model;
  model.SetWidth(600);
  model.SetWave(bytes.data(), GetParam().frames, 8, false, 1, -1, -1, -1, -1, false, false);
  EXPECT_EQ(model.DrawStep(), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Views, WaveDrawStep,
                         testing::Values(StepCase{"TenThousandFrames", 10000, 1},
                                         StepCase{"TenThousandAndOne", 10001, 2},
                                         StepCase{"HundredAndTwentyThousand", 120000, 12}),
                         [](const testing::TestParamInfo<StepCase>& info) {
                           return info.param.name;
                         });

TEST(WaveLevels, EightBitSignedDataIsOffsetAndSixteenBitIsLittleEndian) {
  // Signed samples are shifted up by half the range, so silence lies in the middle as it does for
  // unsigned data: -128 becomes 0, 0 becomes 128 and 127 becomes 255.
  const unsigned char eight[] = {0x80, 0x7F, 0x00};
  WaveViewModel model;
  model.SetWave(eight, 3, 8, true, 1, -1, -1, -1, -1, false, false);
  EXPECT_EQ(model.Level(0, 0), 0);
  EXPECT_EQ(model.Level(1, 0), 255);
  EXPECT_EQ(model.Level(2, 0), 128);
  model.SetWave(eight, 3, 8, false, 1, -1, -1, -1, -1, false, false);
  EXPECT_EQ(model.Level(0, 0), 128);
  // One frame of two channels, low byte first: 0x8000 is -32768 and becomes level 0, 0x7FFF is
  // 32767 and becomes 65535.
  const unsigned char stereo[] = {0x00, 0x80, 0xFF, 0x7F};
  model.SetWave(stereo, 4, 16, true, 2, -1, -1, -1, -1, false, false);
  EXPECT_EQ(model.FrameCount(), 1);
  EXPECT_EQ(model.Level(0, 0), 0);
  EXPECT_EQ(model.Level(0, 1), 65535);
}

TEST(WaveLevels, AnUnknownFormatOrNoBytesShowsNoWave) {
  const unsigned char bytes[4] = {};
  WaveViewModel model;
  // Each call spoils one value only: 12 bits, then no channels, then no bytes. Without a wave the
  // frame count is -1, not 0.
  model.SetWave(bytes, 4, 12, true, 1, -1, -1, -1, -1, false, false);
  EXPECT_FALSE(model.HasWave());
  model.SetWave(bytes, 4, 16, true, 0, -1, -1, -1, -1, false, false);
  EXPECT_FALSE(model.HasWave());
  model.SetWave(bytes, 0, 16, true, 1, -1, -1, -1, -1, false, false);
  EXPECT_EQ(model.FrameCount(), -1);
}

TEST_F(WaveModel, ASingleClickLeavesNoSelection) {
  Show(1000, 1003);  // one pixel per frame, frame f at x f + 2
  model.Press(100);
  // Changes pair a marker number with a frame: 0 and 1 are the wave's start and end, 2 and 3 the
  // loop's, 4 and 5 the selection's. A frame of -1 clears the marker.
  EXPECT_EQ(model.Release(100), (Changes{{4, -1}, {5, -1}}));
  EXPECT_FALSE(model.HasSelection());
}

TEST_F(WaveModel, DraggingASelectionReportsTheMovingEndAndSwapsWhenItCrosses) {
  Show(1000, 1003);
  model.Press(100);
  EXPECT_EQ(model.DragTo(200), (Changes{{5, 200}}));
  // Frame 100, where the button went down, stays fixed. It was the start while the pointer was to
  // its right and becomes the end once the pointer passes to its left, so the moving end changes
  // from marker 5 to marker 4.
  EXPECT_EQ(model.DragTo(50), (Changes{{4, 50}}));
  EXPECT_EQ(model.SelectionStart(), 50);
  EXPECT_EQ(model.SelectionEnd(), 100);
  EXPECT_EQ(model.DragTo(60), (Changes{{4, 60}}));
  EXPECT_EQ(model.Release(60), Changes{});
  EXPECT_EQ(model.SelectionStart(), 60);
  EXPECT_EQ(model.SelectionEnd(), 100);
}

TEST_F(WaveModel, TheSelectionEndNeverPassesTheFrameCount) {
  Show(1000, 1003);
  model.Press(500);
  // The selection's end is exclusive, so it may reach 1000, one past the last frame.
  EXPECT_EQ(model.DragTo(5000), (Changes{{5, 1000}}));
  EXPECT_EQ(model.Release(5000), Changes{});
  EXPECT_EQ(model.SelectionEnd(), 1000);
}

TEST_F(WaveModel, AnEndGrabbedNearItsLineMoves) {
  Show(1000, 1003);
  model.SelectAll();
  model.ZoomIn();  // frames 0 to 499: the end lies after the view
  // One pixel beside the line still grabs the existing start; further away a press would begin a
  // new selection.
  model.Press(static_cast<int>(model.FrameToX(0)) + 1);
  ASSERT_EQ(model.Dragging(), WaveViewModel::kDragSelectionStart);
  const int x = static_cast<int>(model.FrameToX(10));
  // The expected frame is taken from the model because FrameToX adds the margin and XToSample does
  // not remove it, so the round trip need not give 10.
  EXPECT_EQ(model.DragTo(x), (Changes{{4, model.XToSample(x)}}));
  EXPECT_NEAR(model.SelectionStart(), 10, 2);
  EXPECT_EQ(model.SelectionEnd(), 1000);
}

TEST_F(WaveModel, ADoubleClickSelectsEveryFrame) {
  Show(1000, 1003);
  EXPECT_EQ(model.SelectAll(), (Changes{{4, 0}, {5, 1000}}));
}

TEST_F(WaveModel, LoopStartDragStopsBeforeTheLoopEndAndReportsOnRelease) {
  Show(1000, 1003, 100, 300);
  model.LinkLoopStart(true);
  const int x = model.LoopStartX();
  ASSERT_NE(x, -1);
  model.Press(x);
  ASSERT_EQ(model.Dragging(), WaveViewModel::kDragLoopStart);
  EXPECT_EQ(model.DragTo(900), Changes{}) << "loop drags report on release";
  // The loop end at 300 is the limit, and the loop keeps at least one frame, so the start stops at
  // 299.
  EXPECT_EQ(model.LoopStart(), 299);
  // The linked wave start follows the loop start and is reported after it.
  EXPECT_EQ(model.Release(900), (Changes{{2, 299}, {0, 299}}));
  EXPECT_EQ(model.WaveStart(), 299);
}

TEST_F(WaveModel, LoopEndDragStaysBeforeTheLastFrame) {
  Show(1000, 1003, 100, 300);
  model.Press(model.LoopEndX());
  ASSERT_EQ(model.Dragging(), WaveViewModel::kDragLoopEnd);
  model.DragTo(5000);
  EXPECT_EQ(model.LoopEnd(), 999);
  EXPECT_EQ(model.Release(5000), (Changes{{3, 999}}));
  model.Press(model.LoopEndX());
  // This drag is held by the loop start at 100, so the end stops one frame after it.
  model.DragTo(0);
  EXPECT_EQ(model.LoopEnd(), 101);
}

TEST_F(WaveModel, MarkerMovesPullTheOtherMarkersAlong) {
  Show(1000, 1003, 100, 300);
  // A wave start at 150 would lie after the loop start at 100, so the loop start is moved and
  // reported first. The wave end at 200 does the same to the loop end at 300.
  EXPECT_EQ(model.SendMarkerEvent(0, 150), (Changes{{2, 150}, {0, 150}}));
  EXPECT_EQ(model.SendMarkerEvent(1, 200), (Changes{{3, 200}, {1, 200}}));
  // The wave end is not linked yet, so only the loop end is reported, limited to the last frame.
  EXPECT_EQ(model.SendMarkerEvent(3, 5000), (Changes{{3, 999}}));
  model.LinkLoopEnd(true);
  EXPECT_EQ(model.SendMarkerEvent(3, 400), (Changes{{3, 400}, {1, 400}}));
}

TEST_F(WaveModel, KeptSelectionIsLimitedToTheNewWave) {
  Show(1000, 1003);
  model.SelectAll();
  model.SetWave(samples.data(), 800 * 2, 16, true, 1, -1, -1, -1, -1, true, true);
  EXPECT_EQ(model.SelectionStart(), 0);
  EXPECT_EQ(model.SelectionEnd(), 800) << "the end is exclusive: the frame count itself";

  Show(1000, 1003);
  model.Press(700);
  model.DragTo(790);
  model.Release(790);
  ASSERT_EQ(model.SelectionStart(), 700);
  // The selection from 700 to 790 lies wholly behind 600 frames. Limiting both ends would leave an
  // empty selection, so it is dropped.
  model.SetWave(samples.data(), 600 * 2, 16, true, 1, -1, -1, -1, -1, true, true);
  EXPECT_FALSE(model.HasSelection()) << "a selection starting past the end goes";
}

TEST_F(WaveModel, KeptViewFitsTheNewWave) {
  Show(1000, 1003);
  model.ZoomIn();
  model.ZoomIn();  // 250 frames
  model.ScrollTo(700);
  model.SetWave(samples.data(), 900 * 2, 16, true, 1, -1, -1, -1, -1, true, false);
  EXPECT_EQ(model.VisibleCount(), 250);
  // 250 frames from 700 on would pass the end of 900, so the view moves back to 900 - 250 and
  // keeps its zoom.
  EXPECT_EQ(model.FirstVisible(), 650);
  model.SetWave(samples.data(), 100 * 2, 16, true, 1, -1, -1, -1, -1, true, false);
  EXPECT_EQ(model.VisibleCount(), 100);
  EXPECT_EQ(model.FirstVisible(), 0);
}

TEST_F(WaveModel, MarkerMenuOffersOnlyMovesThatKeepTheOrder) {
  Show(1000, 1003, 100, 300);
  // At one pixel per frame, 200 lies between the loop markers at 100 and 300. The wave start may
  // go there although it passes the loop start, since that is pulled along.
  WaveMarkerMenu menu = model.MarkerMenuAt(200);
  EXPECT_TRUE(menu.hasWaveStart && menu.hasWaveEnd && menu.hasSeparator);
  EXPECT_TRUE(menu.waveStartEnabled);
  EXPECT_TRUE(menu.loopStartEnabled);
  EXPECT_FALSE(menu.waveEndEnabled) << "a wave end before the loop end";
  EXPECT_TRUE(menu.loopEndEnabled);
  menu = model.MarkerMenuAt(50);
  EXPECT_FALSE(menu.loopStartEnabled) << "a loop start before the wave start";
  // A linked wave start moves with the loop start, so it has no entry of its own and no longer
  // holds the loop start back at 50.
  model.LinkLoopStart(true);
  menu = model.MarkerMenuAt(50);
  EXPECT_FALSE(menu.hasWaveStart);
  EXPECT_FALSE(menu.hasSeparator);
  EXPECT_TRUE(menu.loopStartEnabled);
}

}  // namespace
