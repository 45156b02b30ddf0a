// What the region map reports: a region clicked (action 0) or its key range
// changed by dragging an edge (1), with the region's identifier in the map
// and its key range. Bind it with EVT_REGION and the control's window id.
#ifndef MELVANE_UI_CONTROLS_REGIONEVENT_H
#define MELVANE_UI_CONTROLS_REGIONEVENT_H

#include <wx/event.h>

class RegionEvent : public wxEvent {
 public:
  enum Action { kSelect = 0, kRangeChanged = 1 };

  RegionEvent();
  RegionEvent(int windowId, int action, int regionId, int keyLow, int keyHigh);

  wxEvent* Clone() const override { return new RegionEvent(*this); }

  int GetAction() const { return m_action; }
  int GetRegionId() const { return m_regionId; }
  int GetKeyLow() const { return m_keyLow; }
  int GetKeyHigh() const { return m_keyHigh; }

 private:
  int m_action;
  int m_regionId;
  int m_keyLow;
  int m_keyHigh;

  wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(RegionEvent);
};

// The first user event type (12000), typed for RegionEvent handlers.
extern const wxEventTypeTag<RegionEvent> EVT_REGION;

#endif  // MELVANE_UI_CONTROLS_REGIONEVENT_H
