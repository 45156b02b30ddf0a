/*
 * Gives each WaveEvent the same type as EVT_WAVE, so that handlers bound to that tag receive it.
 */
#include "controls/WaveEvent.h"

const wxEventTypeTag<WaveEvent> EVT_WAVE(wxEVT_USER_FIRST);

wxIMPLEMENT_DYNAMIC_CLASS(WaveEvent, wxEvent);

WaveEvent::WaveEvent() : WaveEvent(0, 0, 0) {}

WaveEvent::WaveEvent(int windowId, int marker, int sample)
    : wxEvent(windowId, wxEVT_USER_FIRST), m_marker(marker), m_sample(sample) {}
