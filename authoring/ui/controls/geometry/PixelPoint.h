// A point in a drawn control's client pixels, for the arithmetic that needs
// no window.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_PIXELPOINT_H
#define MELVANE_UI_CONTROLS_GEOMETRY_PIXELPOINT_H

struct PixelPoint {
  int x;
  int y;

  bool operator==(const PixelPoint&) const = default;
};

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_PIXELPOINT_H
