// The program's five settings: three start-up switches and the XMF
// convertor's default copyright and comment. OK and Apply write them and
// announce the change; Cancel writes nothing.
#ifndef MELVANE_UI_DIALOGS_PREFERENCESDIALOG_H
#define MELVANE_UI_DIALOGS_PREFERENCESDIALOG_H

#include <wx/dialog.h>

#include "hub/ViewContext.h"

class wxCheckBox;
class wxPanel;
class wxTextCtrl;
class wxTreeCtrl;
class wxTreeEvent;

class PreferencesDialog : public wxDialog {
 public:
  // Window ids of the dialog.
  enum { ID_PAGE_TREE = 7000 };

  PreferencesDialog(wxWindow* parent, const ViewContext& context, wxWindowID id,
                    const wxString& title, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE,
                    const wxString& name = "Properties View");

  void LoadValues();
  void SaveValues();
  bool TransferDataFromWindow() override;

  // For tests: the pages and controls.
  wxPanel* GeneralPage() const { return m_generalPage; }
  wxPanel* XmfPage() const { return m_xmfPage; }
  wxTreeCtrl* PageTree() const { return m_pageTree; }

 private:
  void BuildGeneralPage();
  void BuildXmfPage();
  void OnPageSelected(wxTreeEvent& event);
  void OnApply(wxCommandEvent& event);
  void ShowPage(wxPanel* page);

  ViewContext m_context;
  wxPanel* m_pageArea = nullptr;
  wxTreeCtrl* m_pageTree = nullptr;
  wxPanel* m_shownPage = nullptr;
  wxPanel* m_generalPage = nullptr;
  wxPanel* m_xmfPage = nullptr;
  wxCheckBox* m_splash = nullptr;
  wxCheckBox* m_startInEditor = nullptr;
  wxCheckBox* m_loadLastFile = nullptr;
  wxTextCtrl* m_copyright = nullptr;
  wxTextCtrl* m_comment = nullptr;
};

#endif  // MELVANE_UI_DIALOGS_PREFERENCESDIALOG_H
