// Where the keys of the on-screen keyboard lie for its size: 75 white keys
// of keyWidth pixels after a one-pixel border, black keys down to
// blackHeight. No window needed.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_KEYBOARDLAYOUT_H
#define MELVANE_UI_CONTROLS_GEOMETRY_KEYBOARDLAYOUT_H

#include "controls/geometry/PianoKeys.h"

class KeyboardLayout {
 public:
  // The border around the keys, on every side.
  static constexpr int kBorder = 1;

  KeyboardLayout(int width, int height);

  double KeyWidth() const { return m_keyWidth; }
  int BlackHeight() const { return m_blackHeight; }

  // For a white key the x of its left edge, for a black key the x of the
  // boundary it sits on; isWhite tells which.
  KeyPosition NoteToX(int note) const;
  // The key under a point; right of the last white key, 127.
  KeyHit XYToNote(int x, int y) const;

 private:
  double m_keyWidth;
  int m_blackHeight;
};

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_KEYBOARDLAYOUT_H
