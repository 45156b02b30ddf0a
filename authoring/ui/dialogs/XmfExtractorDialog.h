// The "XMF content extractor": the user picks XMF and Mobile XMF files and
// takes them all apart at once into the Standard MIDI File and the DLS
// collection each carries, written beside it. A file already there is
// replaced only when the user says so; otherwise the new one gets a
// numbered name. The main frame runs it modally from its Tool menu.
#ifndef MELVANE_UI_DIALOGS_XMFEXTRACTORDIALOG_H
#define MELVANE_UI_DIALOGS_XMFEXTRACTORDIALOG_H

#include <wx/dialog.h>
#include <wx/filename.h>

#include <vector>

class wxListCtrl;

class XmfExtractorDialog : public wxDialog {
 public:
  // Window ids of the dialog's buttons.
  enum { ID_SELECT = 7300, ID_CLEAR, ID_EXTRACT };

  explicit XmfExtractorDialog(wxWindow* parent, wxWindowID id = wxID_ANY,
                              const wxPoint& pos = wxDefaultPosition,
                              const wxSize& size = wxDefaultSize);

  // For tests.
  wxListCtrl* FileList() const { return m_list; }

 private:
  void OnSelect(wxCommandEvent& event);
  void OnClear(wxCommandEvent& event);
  void OnExtract(wxCommandEvent& event);
  // Extracts file `row` and marks its row; a line saying why it failed, or
  // empty.
  wxString ExtractRow(long row);

  wxListCtrl* m_list = nullptr;
  std::vector<wxFileName> m_files;  // file i belongs to row i
};

#endif  // MELVANE_UI_DIALOGS_XMFEXTRACTORDIALOG_H
