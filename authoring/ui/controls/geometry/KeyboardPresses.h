// What the on-screen keyboard reports as the mouse plays it: a note on for
// the key pressed, a note off before the next key of a drag, a hover for the
// key under the free pointer. No window needed.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_KEYBOARDPRESSES_H
#define MELVANE_UI_CONTROLS_GEOMETRY_KEYBOARDPRESSES_H

#include <vector>

// action 0 note on, 1 note off, 2 hover (note -1: outside the keys).
struct KeyboardChange {
  int action;
  int note;

  bool operator==(const KeyboardChange&) const = default;
};

class KeyboardPresses {
 public:
  enum Action { kNoteOn = 0, kNoteOff = 1, kHover = 2 };

  using Changes = std::vector<KeyboardChange>;

  // The pointer moved over `note` with no button down.
  Changes Hover(int note) const { return {{kHover, note}}; }
  // The pointer left the window: the hover ends, a sounding key stops.
  Changes Leave();
  // Left button down on `note`.
  Changes Press(int note);
  // Pointer moved over `note` inside the window with the button down: a new
  // key stops the old one (if one still sounds) and starts.
  Changes DragTo(int note);
  // Left button up, or the mouse capture lost: a sounding key stops.
  Changes Release();

  bool IsDragging() const { return m_dragging; }
  int PressedNote() const { return m_pressedNote; }

 private:
  Changes StopSounding();

  bool m_dragging = false;
  int m_pressedNote = -1;
};

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_KEYBOARDPRESSES_H
