// The arithmetic of the envelope control, without a window: the six DAHDSR
// values (each 0 to 1), where the graph and its handles lie for a control
// size, what lies under the pointer, and what a drag does to the values.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_ENVELOPEGRAPH_H
#define MELVANE_UI_CONTROLS_GEOMETRY_ENVELOPEGRAPH_H

#include <optional>

#include "controls/geometry/PixelPoint.h"

struct EnvelopeValues {
  double delay;
  double attack;
  double hold;
  double decay;
  double sustain;
  double release;
};

// What a drag changed: the segment (0 delay, 1 attack, 2 hold, 3 decay,
// 4 sustain, 5 release) and its new value.
struct EnvelopeChange {
  int segment;
  double value;

  bool operator==(const EnvelopeChange&) const = default;
};

enum class EnvelopeCursor { Arrow, SizeHorizontal, SizeVertical };

class EnvelopeGraph {
 public:
  enum Segment { kDelay = 0, kAttack, kHold, kDecay, kSustain, kRelease };
  // Drag modes: 1 to 5 a handle, 6 the sustain line.
  enum Handle {
    kNoHandle = 0,
    kDelayHandle,
    kAttackHandle,
    kHoldHandle,
    kDecayHandle,
    kReleaseHandle,
    kSustainLine
  };

  // Stores the values as given, without a range test.
  explicit EnvelopeGraph(const EnvelopeValues& values);

  // Lays the graph out for a control of that size; a control taller than
  // wide keeps its previous layout and gives false.
  bool Layout(int width, int height);

  // Stores each value within 0 to 1 and keeps the old one otherwise; delay
  // and hold are 0 while disabled.
  void SetValues(const EnvelopeValues& values);
  // Stores one segment's value when it lies within 0 to 1 (delay and hold
  // only while enabled); false when it was refused.
  bool SetValue(Segment segment, double value);
  // false also sets delay and hold to 0.
  void EnableDelayHold(bool enable);

  const EnvelopeValues& Values() const { return m_values; }
  bool DelayHoldEnabled() const { return m_delayHoldEnabled; }

  int Unit() const { return m_unit; }
  int MarginX() const { return m_marginX; }
  int MarginY() const { return m_marginY; }
  int AreaWidth() const { return m_areaWidth; }
  int AreaHeight() const { return m_areaHeight; }
  int OriginX() const { return m_originX; }
  int Top() const { return m_top; }
  int GraphWidth() const { return m_graphWidth; }
  int GraphHeight() const { return m_graphHeight; }
  int Bottom() const { return m_top + m_graphHeight; }
  int Right() const { return m_originX + m_graphWidth; }
  int SustainY() const;
  // Centre of a handle, kDelayHandle to kReleaseHandle.
  PixelPoint HandleAt(Handle handle) const;

  bool IsHandleUnder(Handle handle, int x, int y) const;
  bool IsOnSustainLine(int x, int y) const;
  EnvelopeCursor CursorAt(int x, int y) const;

  // Left button down: chooses what the drag moves.
  void Press(int x, int y);
  // Pointer moved with the button down: the changed value, or nothing when
  // no drag runs or the dragged segment has no room (a zero unit or drop).
  std::optional<EnvelopeChange> DragTo(int x, int y);
  // Left button up: ends the drag; the next of several overlapping handles
  // under the pointer comes on top.
  void Release(int x, int y);
  // The drag ended without a button-up (the mouse capture was lost).
  void CancelDrag() { m_dragMode = kNoHandle; }

  Handle DragMode() const { return m_dragMode; }
  Handle TopHandle() const { return m_topHandle; }

 private:
  // The first handle under the pointer after `from` in the order 1 to 5,
  // wrapping around (`from` itself last); kNoHandle when none is.
  Handle NextHandleUnder(Handle from, int x, int y) const;
  bool HasHandleUnder(int x, int y) const;

  EnvelopeValues m_values;
  int m_unit = 0;
  int m_marginX = 10;
  int m_marginY = 10;
  int m_areaWidth = 0;
  int m_areaHeight = 0;
  int m_originX = 20;
  int m_top = 10;
  int m_graphWidth = 0;
  int m_graphHeight = 0;
  bool m_delayHoldEnabled = true;
  Handle m_dragMode = kNoHandle;
  Handle m_topHandle = kAttackHandle;
};

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_ENVELOPEGRAPH_H
