/*
 * Turns envelope values into pixel positions and pointer drags back into values. Layout sets the
 * pixel frame that the hit tests, HandleAt and DragTo read, so it has to succeed once before they
 * give useful results. Press picks a drag mode, DragTo changes the value behind that mode, and
 * Release or CancelDrag clears it. Handle positions are worked out from the values at each call,
 * so a changed value needs no further update here.
 */
#include "controls/geometry/EnvelopeGraph.h"

#include <algorithm>

namespace {

// Compared with a squared distance: an offset of (3, 4) gives 25 and still hits, (4, 4) gives 32
// and misses.
constexpr int kHandleRadiusSquared = 25;

// NaN fails both comparisons, so the setters refuse it too.
bool InUnitRange(double value) { return value >= 0.0 && value <= 1.0; }

int Truncate(double value) { return static_cast<int>(value); }

// (x limited to [from, from + length] - from) / length.
double Fraction(int x, int from, int length) {
  // `length` must be above 0: zero would divide by zero, and a negative one would hand std::clamp
  // reversed bounds. DragTo tests for this before each call.
  return static_cast<double>(std::clamp(x, from, from + length) - from) / length;
}

}  // namespace

EnvelopeGraph::EnvelopeGraph(const EnvelopeValues& values) : m_values(values) {}

bool EnvelopeGraph::Layout(int width, int height) {
  if (height > width) return false;
  m_marginX = 10;
  m_marginY = 10;
  m_areaWidth = width - 20;
  m_areaHeight = height - 20;
  m_originX = m_marginX + 10;
  m_top = m_marginY;
  m_graphWidth = m_areaWidth - 10;
  m_graphHeight = m_areaHeight - 10;
  // Delay, attack and hold take up to one unit each; decay and release together need at most the
  // graph height, so the handles keep their order. A 400 by 200 control has a 370 by 170 graph and
  // a unit of 200 / 3 = 66.
  m_unit = (m_graphWidth - m_graphHeight) / 3;
  return true;
}

void EnvelopeGraph::SetValues(const EnvelopeValues& values) {
  double EnvelopeValues::*const fields[] = {&EnvelopeValues::delay,   &EnvelopeValues::attack,
                                            &EnvelopeValues::hold,    &EnvelopeValues::decay,
                                            &EnvelopeValues::sustain, &EnvelopeValues::release};
  for (auto field : fields) {
    if (InUnitRange(values.*field)) m_values.*field = values.*field;
  }
  // Has to follow the loop, which may just have stored a delay or hold other than 0.
  if (!m_delayHoldEnabled) m_values.delay = m_values.hold = 0.0;
}

bool EnvelopeGraph::SetValue(Segment segment, double value) {
  if (!InUnitRange(value)) return false;
  switch (segment) {
    case kDelay:
    case kHold:
      if (!m_delayHoldEnabled) return false;
      (segment == kDelay ? m_values.delay : m_values.hold) = value;
      return true;
    case kAttack:
      m_values.attack = value;
      return true;
    case kDecay:
      m_values.decay = value;
      return true;
    case kSustain:
      m_values.sustain = value;
      return true;
    case kRelease:
      m_values.release = value;
      return true;
  }
  return false;
}

void EnvelopeGraph::EnableDelayHold(bool enable) {
  m_delayHoldEnabled = enable;
  if (!enable) m_values.delay = m_values.hold = 0.0;
}

int EnvelopeGraph::SustainY() const {
  // Pixel y grows downwards, so sustain 1 lies at the top and 0 at the bottom.
  return m_top + Truncate(m_graphHeight * (1.0 - m_values.sustain));
}

PixelPoint EnvelopeGraph::HandleAt(Handle handle) const {
  const int sustainY = SustainY();
  // Delay, attack and hold form a chain, each measured from the handle before it, so a longer
  // delay shifts the later ones up to decay.
  const PixelPoint delay{m_originX + Truncate(m_unit * m_values.delay), Bottom()};
  const PixelPoint attack{delay.x + Truncate(m_unit * m_values.attack), m_top};
  const PixelPoint hold{attack.x + Truncate(m_unit * m_values.hold), m_top};
  switch (handle) {
    case kDelayHandle:
      return delay;
    case kAttackHandle:
      return attack;
    case kHoldHandle:
      return hold;
    case kDecayHandle:
      return {hold.x + Truncate(m_values.decay * (sustainY - m_top)), sustainY};
    case kReleaseHandle:
      // Release is measured back from the right edge: 1 puts the handle on the edge, 0 puts it as
      // far left as the sustain line is above the bottom.
      return {Right() - Truncate((Bottom() - sustainY) * (1.0 - m_values.release)), sustainY};
    default:
      return {0, 0};
  }
}

bool EnvelopeGraph::IsHandleUnder(Handle handle, int x, int y) const {
  if (handle < kDelayHandle || handle > kReleaseHandle) return false;
  if (!m_delayHoldEnabled && (handle == kDelayHandle || handle == kHoldHandle)) return false;
  const PixelPoint centre = HandleAt(handle);
  const int dx = x - centre.x;
  const int dy = y - centre.y;
  return dx * dx + dy * dy <= kHandleRadiusSquared;
}

bool EnvelopeGraph::IsOnSustainLine(int x, int y) const {
  const int sustainY = SustainY();
  // The strict comparisons leave three pixel rows, sustainY - 1 to sustainY + 1.
  return HandleAt(kDecayHandle).x < x && x < HandleAt(kReleaseHandle).x && sustainY - 2 < y &&
         y < sustainY + 2;
}

bool EnvelopeGraph::HasHandleUnder(int x, int y) const {
  for (int handle = kDelayHandle; handle <= kReleaseHandle; ++handle) {
    if (IsHandleUnder(static_cast<Handle>(handle), x, y)) return true;
  }
  return false;
}

EnvelopeCursor EnvelopeGraph::CursorAt(int x, int y) const {
  if (HasHandleUnder(x, y)) return EnvelopeCursor::SizeHorizontal;
  if (IsOnSustainLine(x, y)) return EnvelopeCursor::SizeVertical;
  return EnvelopeCursor::Arrow;
}

EnvelopeGraph::Handle EnvelopeGraph::NextHandleUnder(Handle from, int x, int y) const {
  for (int step = 1; step <= kReleaseHandle; ++step) {
    // From handle 4 the steps give 5, 1, 2, 3 and then 4 itself.
    const auto handle = static_cast<Handle>((from - 1 + step) % kReleaseHandle + 1);
    if (IsHandleUnder(handle, x, y)) return handle;
  }
  return kNoHandle;
}

void EnvelopeGraph::Press(int x, int y) {
  if (HasHandleUnder(x, y)) {
    // The top handle keeps priority while it is under the pointer. Some handle is known to be hit
    // here, so m_topHandle can't become kNoHandle.
    if (!IsHandleUnder(m_topHandle, x, y)) m_topHandle = NextHandleUnder(m_topHandle, x, y);
    m_dragMode = m_topHandle;
  } else {
    m_dragMode = IsOnSustainLine(x, y) ? kSustainLine : kNoHandle;
  }
}

std::optional<EnvelopeChange> EnvelopeGraph::DragTo(int x, int y) {
  const int sustainY = SustainY();
  switch (m_dragMode) {
    case kDelayHandle:
    case kAttackHandle:
    case kHoldHandle: {
      if (m_unit <= 0) return std::nullopt;
      // The inverse of HandleAt: the value is the distance from the preceding handle, or from the
      // origin for delay. For these three modes, mode - 1 is both the preceding handle and the
      // segment number.
      const int from =
          m_dragMode == kDelayHandle ? m_originX : HandleAt(static_cast<Handle>(m_dragMode - 1)).x;
      const double value = Fraction(x, from, m_unit);
      const int segment = m_dragMode - 1;
      (segment == kDelay    ? m_values.delay
       : segment == kAttack ? m_values.attack
                            : m_values.hold) = value;
      return EnvelopeChange{segment, value};
    }
    case kDecayHandle: {
      const int drop = sustainY - m_top;
      if (drop <= 0) return std::nullopt;
      m_values.decay = Fraction(x, HandleAt(kHoldHandle).x, drop);
      return EnvelopeChange{kDecay, m_values.decay};
    }
    case kReleaseHandle: {
      const int drop = Bottom() - sustainY;
      if (drop <= 0) return std::nullopt;
      m_values.release = Fraction(x, Right() - drop, drop);
      return EnvelopeChange{kRelease, m_values.release};
    }
    case kSustainLine: {
      if (m_graphHeight <= 0) return std::nullopt;
      // Fraction grows downwards while sustain grows upwards, hence the subtraction.
      m_values.sustain = 1.0 - Fraction(y, m_top, m_graphHeight);
      return EnvelopeChange{kSustain, m_values.sustain};
    }
    default:
      return std::nullopt;
  }
}

void EnvelopeGraph::Release(int x, int y) {
  m_dragMode = kNoHandle;
  // The search tries the current top handle last, so repeated clicks go through overlapping
  // handles and a lone one stays on top.
  const Handle next = NextHandleUnder(m_topHandle, x, y);
  if (next != kNoHandle) m_topHandle = next;
}
