// What the on-screen keyboard reports: a key pressed (action 0, note on),
// released (1, note off), or under the pointer (2, hover; note -1 outside the
// keys). Bind it with EVT_KEYBOARD and the control's window id.
#ifndef MELVANE_UI_CONTROLS_KEYBOARDEVENT_H
#define MELVANE_UI_CONTROLS_KEYBOARDEVENT_H

#include <wx/event.h>

class KeyboardEvent : public wxEvent {
 public:
  enum Action { kNoteOn = 0, kNoteOff = 1, kHover = 2 };

  KeyboardEvent();
  KeyboardEvent(int windowId, int action, int note);

  wxEvent* Clone() const override { return new KeyboardEvent(*this); }

  int GetAction() const { return m_action; }
  int GetNote() const { return m_note; }

 private:
  int m_action;
  int m_note;

  wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(KeyboardEvent);
};

// The first user event type (12000), typed for KeyboardEvent handlers.
extern const wxEventTypeTag<KeyboardEvent> EVT_KEYBOARD;

#endif  // MELVANE_UI_CONTROLS_KEYBOARDEVENT_H
