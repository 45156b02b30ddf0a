/*
 * Keeps in m_lastWritten the text last written by the program or committed, and compares the field
 * with it when focus leaves. Wheel steps go through Commit; Enter just records the text and
 * travels on by itself.
 */
#include "controls/NumberTextCtrl.h"

#include <optional>

#include "controls/geometry/NumberText.h"

wxIMPLEMENT_DYNAMIC_CLASS(NumberTextCtrl, wxTextCtrl);

NumberTextCtrl::NumberTextCtrl(wxWindow* parent, wxWindowID id, const wxString& text,
                               const wxPoint& pos, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, text, pos, size, style | wxTE_PROCESS_ENTER, validator, name),
      m_lastWritten(text) {
  Bind(wxEVT_MOUSEWHEEL, &NumberTextCtrl::OnWheel, this);
  Bind(wxEVT_KILL_FOCUS, &NumberTextCtrl::OnKillFocus, this);
  Bind(wxEVT_TEXT_ENTER, &NumberTextCtrl::OnTextEnter, this);
}

void NumberTextCtrl::SetRange(double step, double minimum, double maximum, int format) {
  m_step = step;
  m_minimum = minimum;
  m_maximum = maximum;
  m_format = format;
}

void NumberTextCtrl::DoSetValue(const wxString& value, int flags) {
  m_lastWritten = value;
  wxTextCtrl::DoSetValue(value, flags);
}

void NumberTextCtrl::Commit(const wxString& text) {
  // Recorded before the event goes out: if a handler takes the focus away, for instance with a
  // dialog, OnKillFocus finds no difference and does not commit again.
  m_lastWritten = text;
  wxWindow* parent = GetParent();
  if (parent == nullptr || parent->IsBeingDeleted()) return;
  wxCommandEvent enter(wxEVT_TEXT_ENTER, GetId());
  enter.SetString(text);
  enter.SetEventObject(this);
  parent->GetEventHandler()->ProcessEvent(enter);
}

void NumberTextCtrl::OnWheel(wxMouseEvent& event) {
  event.Skip();
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
  const int notches = m_notches.Add(event.GetWheelRotation(), event.GetWheelDelta());
  for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
    // The field is read again for each notch, so a text rewritten by the parent's handler is the
    // start of the next step. No result ends the loop and drops the notches left.
    const std::optional<wxString> stepped =
        StepNumberText(GetValue(), m_step, m_minimum, m_maximum, m_format, notches < 0);
    if (!stepped) return;
    ChangeValue(*stepped);
    Commit(*stepped);
  }
}

void NumberTextCtrl::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  if (IsBeingDeleted()) return;
  const wxString text = GetValue();
  if (text != m_lastWritten) Commit(text);
}

void NumberTextCtrl::OnTextEnter(wxCommandEvent& event) {
  m_lastWritten = GetValue();
  event.Skip();
}
