/*
 * Gives the event its runtime type. EVT_REGION and EVT_KEYBOARD share one number, so the window id
 * must tell them apart.
 */
#include "controls/RegionEvent.h"

const wxEventTypeTag<RegionEvent> EVT_REGION(wxEVT_USER_FIRST);

wxIMPLEMENT_DYNAMIC_CLASS(RegionEvent, wxEvent);

RegionEvent::RegionEvent() : RegionEvent(0, 0, 0, 0, 0) {}

RegionEvent::RegionEvent(int windowId, int action, int regionId, int keyLow, int keyHigh)
    : wxEvent(windowId, wxEVT_USER_FIRST),
      m_action(action),
      m_regionId(regionId),
      m_keyLow(keyLow),
      m_keyHigh(keyHigh) {}
