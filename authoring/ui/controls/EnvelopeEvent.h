// What the envelope control reports while a handle or the sustain line is
// dragged: the segment (0 delay, 1 attack, 2 hold, 3 decay, 4 sustain,
// 5 release) and its new value, 0 to 1. Bind it with EVT_ENVELOPE and the
// control's window id.
#ifndef MELVANE_UI_CONTROLS_ENVELOPEEVENT_H
#define MELVANE_UI_CONTROLS_ENVELOPEEVENT_H

#include <wx/event.h>

class EnvelopeEvent : public wxEvent {
 public:
  EnvelopeEvent();
  EnvelopeEvent(int windowId, int segment, double value);

  wxEvent* Clone() const override { return new EnvelopeEvent(*this); }

  int GetSegment() const { return m_segment; }
  double GetValue() const { return m_value; }

 private:
  int m_segment;
  double m_value;

  wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(EnvelopeEvent);
};

// The first user event type (12000), typed for EnvelopeEvent handlers.
extern const wxEventTypeTag<EnvelopeEvent> EVT_ENVELOPE;

#endif  // MELVANE_UI_CONTROLS_ENVELOPEEVENT_H
