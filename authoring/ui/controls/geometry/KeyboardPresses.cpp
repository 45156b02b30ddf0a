/*
 * Remembers the sounding note, with -1 for none, so that stopping twice reports only one note off.
 */
#include "controls/geometry/KeyboardPresses.h"

KeyboardPresses::Changes KeyboardPresses::StopSounding() {
  if (m_pressedNote == -1) return {};
  const int note = m_pressedNote;
  m_pressedNote = -1;
  return {{kNoteOff, note}};
}

KeyboardPresses::Changes KeyboardPresses::Leave() {
  // The drag stays active, so DragTo starts a note again when the pointer returns with the button
  // down.
  Changes changes{{kHover, -1}};
  for (const KeyboardChange& change : StopSounding()) changes.push_back(change);
  return changes;
}

KeyboardPresses::Changes KeyboardPresses::Press(int note) {
  m_dragging = true;
  m_pressedNote = note;
  return {{kNoteOn, note}};
}

KeyboardPresses::Changes KeyboardPresses::DragTo(int note) {
  if (!m_dragging || note == m_pressedNote) return {};
  // Stopping first puts the old key's note off ahead of the new note on.
  Changes changes = StopSounding();
  m_pressedNote = note;
  changes.push_back({kNoteOn, note});
  return changes;
}

KeyboardPresses::Changes KeyboardPresses::Release() {
  m_dragging = false;
  return StopSounding();
}
