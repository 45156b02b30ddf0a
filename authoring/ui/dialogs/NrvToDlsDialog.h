// The "NRV To DLS converter": NRV sample files (".dra") become DLS
// collections, one beside each file or one for all of them at a path the
// user gives. Each row tells what became of its file, and one box says why
// files were not converted. The main frame runs it modally for its command 3.
#ifndef MELVANE_UI_DIALOGS_NRVTODLSDIALOG_H
#define MELVANE_UI_DIALOGS_NRVTODLSDIALOG_H

#include <wx/dialog.h>

#include <vector>

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxTextCtrl;

class NrvToDlsDialog : public wxDialog {
 public:
  // Window ids of the dialog's controls.
  enum { ID_SELECT = 7400, ID_CLEAR, ID_CONVERT, ID_SINGLE_FILE, ID_BROWSE_DLS };

  explicit NrvToDlsDialog(wxWindow* parent, wxWindowID id = wxID_ANY,
                          const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize);

  // For tests.
  wxListCtrl* FileList() const { return m_list; }
  wxTextCtrl* OutputField() const { return m_output; }

 private:
  void OnSelect(wxCommandEvent& event);
  void OnClear(wxCommandEvent& event);
  void OnSingleFileOption(wxCommandEvent& event);
  void OnBrowseDls(wxCommandEvent& event);
  void OnConvert(wxCommandEvent& event);
  void ConvertIntoOneFile();
  void ConvertEachFile();
  // Converts `rows` of the list into `output`, marks each row and adds a
  // line to m_failures for each file left out and for an output not written.
  void Convert(const std::vector<long>& rows, const wxString& output);

  wxCheckBox* m_singleFile = nullptr;
  wxTextCtrl* m_output = nullptr;
  wxButton* m_browse = nullptr;
  wxListCtrl* m_list = nullptr;
  std::vector<wxString> m_paths;  // path i belongs to row i
  wxString m_failures;            // of the conversion under way, one line each
};

#endif  // MELVANE_UI_DIALOGS_NRVTODLSDIALOG_H
