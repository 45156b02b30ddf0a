/*
 * Converts between notes and pixels using a fractional key width, so rounding errors don't add up.
 */
#include "controls/geometry/KeyboardLayout.h"

KeyboardLayout::KeyboardLayout(int width, int height)
    : m_keyWidth((width - 2 * kBorder) / static_cast<double>(kWhiteKeyCount)),
      m_blackHeight(((height - 2) / 5) * 3) {}

KeyPosition KeyboardLayout::NoteToX(int note) const {
  return {kBorder + static_cast<int>(WhiteKeyIndex(note) * m_keyWidth), !IsBlackKey(note)};
}

KeyHit KeyboardLayout::XYToNote(int x, int y) const {
  const KeyHit hit = FindKey(x - kBorder, m_keyWidth, y <= m_blackHeight + 1);
  // The black zone at the last white key's right edge can yield 128.
  if (hit.note > kHighestNote) return {kHighestNote, true};
  return hit;
}
