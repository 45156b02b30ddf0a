// Converts the open collection towards the limits of the Tesk 4.4 player,
// each of four steps chosen by the user, after offering to save a copy of
// the collection as it is. Run modally by the collection tree. The dialog
// takes the size of its content and its title.
#ifndef MELVANE_UI_DIALOGS_TESKCONVERTDIALOG_H
#define MELVANE_UI_DIALOGS_TESKCONVERTDIALOG_H

#include <wx/dialog.h>

#include "hub/ViewContext.h"

class DlsDocument;
class wxButton;
class wxCheckBox;

class TeskConvertDialog : public wxDialog {
 public:
  // The id every option box shares.
  enum { ID_OPTION = 0 };
  // The options, in the order of their rows.
  enum Option { OPT_ARTICULATIONS, OPT_LAYERS, OPT_REGION_OPTIONS, OPT_RELEASE_LOOPS, OPT_COUNT };

  TeskConvertDialog(wxWindow* parent, const ViewContext& context, wxWindowID id = wxID_ANY,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxDEFAULT_DIALOG_STYLE);

  // The message of a save or conversion that failed; empty otherwise.
  const wxString& Failure() const { return m_failure; }

  // For tests: the option boxes and the Convert button.
  wxCheckBox* OptionBox(Option option) const { return m_options[option]; }
  wxButton* ConvertButton() const { return m_convert; }

 private:
  void OnOptionChecked(wxCommandEvent& event);
  void OnConvert(wxCommandEvent& event);
  // False when the user backed out at the question.
  bool Convert();
  void SaveCopy();

  ViewContext m_context;
  DlsDocument* m_document;
  wxButton* m_convert = nullptr;
  wxCheckBox* m_options[OPT_COUNT] = {};
  wxString m_failure;
};

#endif  // MELVANE_UI_DIALOGS_TESKCONVERTDIALOG_H
