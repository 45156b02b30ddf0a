// Design pixels to toolkit pixels: one factor across, one down, for the
// whole editor pane. The factors start at 1 and grow to what the controls
// need: a control whose best size exceeds its design size scales the pane.
#ifndef MELVANE_UI_EDITOR_PANESCALE_H
#define MELVANE_UI_EDITOR_PANESCALE_H

#include <algorithm>
#include <cmath>

struct PaneScale {
  double x = 1;
  double y = 1;
  int X(int design) const { return static_cast<int>(std::lround(design * x)); }
  int Y(int design) const { return static_cast<int>(std::lround(design * y)); }
  // Grows the factor so that `design` pixels scale to at least `needed`;
  // a design size of 0 means the control's own size and asks nothing.
  void Widen(int needed, int design) {
    if (design > 0) x = std::max(x, static_cast<double>(needed) / design);
  }
  void Heighten(int needed, int design) {
    if (design > 0) y = std::max(y, static_cast<double>(needed) / design);
  }
};

// The top of a control of `height` centred in a box of `boxHeight` (both
// scaled); a box no taller than the control puts it at the box's top.
inline int CentredTop(int top, int boxHeight, int height) {
  return boxHeight > height ? top + (boxHeight - height) / 2 : top;
}

#endif  // MELVANE_UI_EDITOR_PANESCALE_H
