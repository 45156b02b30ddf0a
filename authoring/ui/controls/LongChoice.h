// A read-only choice for lists of thousands of entries: the program draws it
// and its list, so adding entries costs a copy of their texts and showing
// the list draws only the rows in view, where the toolkit's own choice
// builds and measures a widget for every entry. It reports a pick as a
// choice command event (wxEVT_CHOICE, the entry's position as its number)
// to its parent, as wxChoice does.
#ifndef MELVANE_UI_CONTROLS_LONGCHOICE_H
#define MELVANE_UI_CONTROLS_LONGCHOICE_H

#include <wx/odcombo.h>

class LongChoice : public wxOwnerDrawnComboBox {
 public:
  LongChoice() = default;
  LongChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, const wxString& name = "choice");

 private:
  void OnPicked(wxCommandEvent& event);

  wxDECLARE_DYNAMIC_CLASS(LongChoice);
};

#endif  // MELVANE_UI_CONTROLS_LONGCHOICE_H
