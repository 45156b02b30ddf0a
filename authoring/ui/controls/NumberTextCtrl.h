// A text field for a number: the mouse wheel steps its value within a range
// and commits it, and leaving the field commits a text the user changed, as
// Enter would; a commit is a text-enter command event to the parent. Texts
// are read and written in the "C" locale (NumberText).
#ifndef MELVANE_UI_CONTROLS_NUMBERTEXTCTRL_H
#define MELVANE_UI_CONTROLS_NUMBERTEXTCTRL_H

#include <wx/textctrl.h>

#include "controls/geometry/WheelNotches.h"

class NumberTextCtrl : public wxTextCtrl {
 public:
  NumberTextCtrl() = default;
  // Enter always commits (the style gains wxTE_PROCESS_ENTER).
  NumberTextCtrl(wxWindow* parent, wxWindowID id, const wxString& text = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                 long style = 0, const wxValidator& validator = wxDefaultValidator,
                 const wxString& name = wxTextCtrlNameStr);

  // A wheel notch adds `step` (towards the user) or takes it away, within
  // [minimum, maximum], written in `format` (NumberFormat). Step 0: the
  // wheel does nothing.
  void SetRange(double step, double minimum, double maximum, int format);

 protected:
  // Remembers every text the program writes, so that leaving the field
  // commits only what the user changed.
  void DoSetValue(const wxString& value, int flags) override;

 private:
  void OnWheel(wxMouseEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnTextEnter(wxCommandEvent& event);
  void Commit(const wxString& text);

  double m_step = 0.0;
  double m_minimum = 0.0;
  double m_maximum = 0.0;
  int m_format = 0;
  wxString m_lastWritten;
  WheelNotches m_notches;

  wxDECLARE_DYNAMIC_CLASS(NumberTextCtrl);
};

#endif  // MELVANE_UI_CONTROLS_NUMBERTEXTCTRL_H
