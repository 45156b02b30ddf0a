/*
 * The constructor and EVT_ENVELOPE use the same type number; handlers bound with the tag get these
 * events only while the two agree.
 */
#include "controls/EnvelopeEvent.h"

const wxEventTypeTag<EnvelopeEvent> EVT_ENVELOPE(wxEVT_USER_FIRST);

wxIMPLEMENT_DYNAMIC_CLASS(EnvelopeEvent, wxEvent);

EnvelopeEvent::EnvelopeEvent() : EnvelopeEvent(0, 0, 0.0) {}

EnvelopeEvent::EnvelopeEvent(int windowId, int segment, double value)
    : wxEvent(windowId, wxEVT_USER_FIRST), m_segment(segment), m_value(value) {}
