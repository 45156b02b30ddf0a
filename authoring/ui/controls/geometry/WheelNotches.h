// Whole mouse-wheel notches out of wheel rotations: a notch is one wheel
// delta of rotation; smooth scrolling that comes in fractions adds up until a
// notch is complete. No window needed.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_WHEELNOTCHES_H
#define MELVANE_UI_CONTROLS_GEOMETRY_WHEELNOTCHES_H

class WheelNotches {
 public:
  // The notches completed by this rotation: negative towards the user,
  // positive away. `delta` is the rotation of one notch.
  int Add(int rotation, int delta);

 private:
  int m_pending = 0;
};

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_WHEELNOTCHES_H
