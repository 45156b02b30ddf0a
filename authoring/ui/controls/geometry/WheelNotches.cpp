#include "controls/geometry/WheelNotches.h"

int WheelNotches::Add(int rotation, int delta) {
  if (delta <= 0) delta = 120;
  // A turn the other way drops what the previous direction had gathered.
  if ((m_pending < 0 && rotation > 0) || (m_pending > 0 && rotation < 0)) m_pending = 0;
  m_pending += rotation;
  const int notches = m_pending / delta;
  m_pending -= notches * delta;
  return notches;
}
