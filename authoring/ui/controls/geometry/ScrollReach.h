// Where a scrolled view must stand to show an item: the arithmetic of one
// axis of a scrolled window, in scroll units of `unit` pixels. No window
// needed.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_SCROLLREACH_H
#define MELVANE_UI_CONTROLS_GEOMETRY_SCROLLREACH_H

struct ScrollAxis {
  int firstUnit;      // the unit shown at the view's start
  int unit;           // pixels per scroll unit, at least 1
  int viewLength;     // pixels in view
  int contentLength;  // pixels of the whole content
};

// The first unit that shows [itemStart, itemStart + itemLength) (content
// pixels) whole, moving the view as little as it can; an item longer than
// the view is shown from its start. Stays within the content.
int FirstUnitToShow(const ScrollAxis& axis, int itemStart, int itemLength);

// The content's length on an axis: the view's, or the content's minimum
// where that is longer.
int ContentLength(int viewLength, int minimumLength);

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_SCROLLREACH_H
