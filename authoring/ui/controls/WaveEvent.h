// What the wave view reports whenever a marker moves: the marker (0 wave
// start, 1 wave end, 2 loop start, 3 loop end, 4 selection start,
// 5 selection end) and its new sample-frame index. Bind it with EVT_WAVE and
// the control's window id.
#ifndef MELVANE_UI_CONTROLS_WAVEEVENT_H
#define MELVANE_UI_CONTROLS_WAVEEVENT_H

#include <wx/event.h>

class WaveEvent : public wxEvent {
 public:
  WaveEvent();
  WaveEvent(int windowId, int marker, int sample);

  wxEvent* Clone() const override { return new WaveEvent(*this); }

  int GetMarker() const { return m_marker; }
  int GetSample() const { return m_sample; }

 private:
  int m_marker;
  int m_sample;

  wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(WaveEvent);
};

// The first user event type (12000), typed for WaveEvent handlers.
extern const wxEventTypeTag<WaveEvent> EVT_WAVE;

#endif  // MELVANE_UI_CONTROLS_WAVEEVENT_H
