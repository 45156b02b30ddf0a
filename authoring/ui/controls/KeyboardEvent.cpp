/*
 * Registers the event class with wxWidgets; both constructors pass wxEVT_USER_FIRST, the number
 * that EVT_KEYBOARD handlers match.
 */
#include "controls/KeyboardEvent.h"

const wxEventTypeTag<KeyboardEvent> EVT_KEYBOARD(wxEVT_USER_FIRST);

wxIMPLEMENT_DYNAMIC_CLASS(KeyboardEvent, wxEvent);

KeyboardEvent::KeyboardEvent() : KeyboardEvent(0, 0, 0) {}

KeyboardEvent::KeyboardEvent(int windowId, int action, int note)
    : wxEvent(windowId, wxEVT_USER_FIRST), m_action(action), m_note(note) {}
