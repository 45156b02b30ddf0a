/*
 * Answers the combo box's pick event with a new choice event carrying the same position and text.
 */
#include "controls/LongChoice.h"

wxIMPLEMENT_DYNAMIC_CLASS(LongChoice, wxOwnerDrawnComboBox);

LongChoice::LongChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       const wxString& name)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, pos, size, 0, nullptr, wxCB_READONLY,
                           wxDefaultValidator, name) {
  Bind(wxEVT_COMBOBOX, &LongChoice::OnPicked, this);
}

// The combo event is not skipped, so it stops here and a parent gets one report per pick.
void LongChoice::OnPicked(wxCommandEvent& event) {
  wxCommandEvent chosen(wxEVT_CHOICE, GetId());
  chosen.SetEventObject(this);
  chosen.SetInt(event.GetInt());
  chosen.SetString(event.GetString());
  ProcessWindowEvent(chosen);
}
