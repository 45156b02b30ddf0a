#include "controls/geometry/KeyboardLayout.h"

KeyboardLayout::KeyboardLayout(int width, int height)
    : m_keyWidth((width - 2) / static_cast<double>(kWhiteKeyCount)),
      m_blackHeight(((height - 2) / 5) * 3) {}

KeyPosition KeyboardLayout::NoteToX(int note) const {
  return {1 + static_cast<int>(WhiteKeyIndex(note) * m_keyWidth), !IsBlackKey(note)};
}

KeyHit KeyboardLayout::XYToNote(int x, int y) const {
  const KeyHit hit = FindKey(x - 1, m_keyWidth, y <= m_blackHeight + 1);
  if (hit.note > kHighestNote) return {kHighestNote, true};
  return hit;
}
