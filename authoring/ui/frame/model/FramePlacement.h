// Where the main frame stands when it is not maximised. The frame starts
// maximised over the whole work area; a window manager that restores it
// gives it back that size (or the toolkit's natural size of a frame, a
// sliver), so the frame then takes a place of its own: most of the work
// area, centred, never smaller than the editor needs where the screen has
// the room. A size the user gave the frame is kept. No window needed.
#ifndef MELVANE_UI_FRAME_MODEL_FRAMEPLACEMENT_H
#define MELVANE_UI_FRAME_MODEL_FRAMEPLACEMENT_H

// A rectangle of the screen, in pixels.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const ScreenRect&) const = default;
};

// The smallest usable frame: the tree beside the editor pane's groups. A
// size the user gave the frame is kept from this size on.
constexpr int kRestoredMinimumWidth = 800;
constexpr int kRestoredMinimumHeight = 560;
// The restored frame is at least this tall where the work area has the
// room: the convertor's groups above a few rows of its song list, which
// shrinks first.
constexpr int kRestoredConvertorHeight = 690;

// The smallest the frame's client area gets below its bars: a corner of the
// view, through which the view's pane scrolls, large enough for the widest
// field and the tallest list of the convertor whole.
constexpr int kMinimumViewWidth = 400;
constexpr int kMinimumViewHeight = 200;

// The restored frame in `workArea`: three quarters of each side, at least
// the minimum width and the convertor's height, at most the work area,
// centred in it.
ScreenRect RestoredFrameRect(const ScreenRect& workArea);

// Where the frame goes when it leaves the maximised state for `given`:
// `given` when it is a usable window smaller than the work area, otherwise
// the restored frame rect.
ScreenRect PlaceAfterRestore(const ScreenRect& given, const ScreenRect& workArea);

#endif  // MELVANE_UI_FRAME_MODEL_FRAMEPLACEMENT_H
