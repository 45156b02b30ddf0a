// The region map over the on-screen keyboard: both spread the 75 white keys
// over one span of their parent, so that a region's bar stands over its
// keys. Given that span, where each control goes across. No window needed.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_KEYSTRIP_H
#define MELVANE_UI_CONTROLS_GEOMETRY_KEYSTRIP_H

// The keys' span in the parent: left edge and width in pixels.
struct KeySpan {
  int left;
  int width;
};

// A control's left edge and width in the parent.
struct ControlSpan {
  int x;
  int width;

  bool operator==(const ControlSpan&) const = default;
};

// The keyboard draws its keys inside a one-pixel border.
ControlSpan KeyboardSpan(const KeySpan& keys);
// The map's lane area follows its lane-number margin; its scroll bar
// follows the lane area.
ControlSpan RegionMapSpan(const KeySpan& keys, int margin, int scrollBarWidth);

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_KEYSTRIP_H
