#include "dialogs/PreferencesDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <algorithm>

#include "dialogs/DialogFit.h"
#include "files/SettingsFile.h"
#include "hub/ListenerHub.h"
#include "hub/ViewMessages.h"

namespace {

// The settings the dialog edits, with their defaults.
constexpr const char* kSplashKey = "/Display/Splash";
constexpr const char* kViewKey = "/Display/View";
constexpr const char* kFileKey = "/General/File";
constexpr const char* kCopyrightKey = "/Project/Copyright";
constexpr const char* kCommentKey = "/Project/XmfComment";

constexpr bool kSplashDefault = true;
constexpr bool kViewDefault = false;
constexpr bool kFileDefault = true;

// The page list's size where its names need no more.
const wxSize kPageTreeSize(140, 160);

}  // namespace

PreferencesDialog::PreferencesDialog(wxWindow* parent, const ViewContext& context, wxWindowID id,
                                     const wxString& title, const wxPoint& pos, const wxSize& size,
                                     long style, const wxString& name)
    : wxDialog(parent, id, title, pos, size, style, name), m_context(context) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* body = new wxBoxSizer(wxHORIZONTAL);

  m_pageTree = new wxTreeCtrl(this, ID_PAGE_TREE, wxDefaultPosition, wxDefaultSize,
                              wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_DEFAULT_STYLE);
  const wxTreeItemId root = m_pageTree->AddRoot(_("Preferences"));
  m_pageTree->AppendItem(root, _("General"));
  m_pageTree->AppendItem(root, _("XMF Conversion"));
  // Wide enough for the longest page name with its lines: a narrower list
  // cuts the name and scrolls sideways.
  m_pageTree->SetMinSize(
      wxSize(std::max(kPageTreeSize.x, m_pageTree->GetBestSize().x), kPageTreeSize.y));
  body->Add(m_pageTree, 0, wxEXPAND | wxALL, 5);

  m_pageArea = new wxPanel(this);
  auto* pages = new wxBoxSizer(wxVERTICAL);
  m_pageArea->SetSizer(pages);
  BuildGeneralPage();
  BuildXmfPage();
  pages->Add(m_generalPage, 1, wxEXPAND);
  pages->Add(m_xmfPage, 1, wxEXPAND);
  body->Add(m_pageArea, 1, wxEXPAND | wxALL, 5);
  top->Add(body, 1, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, wxID_OK, _("OK")), 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxALL, 5);
  buttons->Add(new wxButton(this, wxID_APPLY, _("Apply")), 0, wxALL, 5);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);

  FitToContentAndTitle(*this, top);
  ShowPage(m_generalPage);
  m_xmfPage->Hide();

  Bind(wxEVT_TREE_SEL_CHANGED, &PreferencesDialog::OnPageSelected, this, ID_PAGE_TREE);
  Bind(wxEVT_BUTTON, &PreferencesDialog::OnApply, this, wxID_APPLY);
  LoadValues();
}

void PreferencesDialog::BuildGeneralPage() {
  m_generalPage = new wxPanel(m_pageArea);
  auto* box = new wxStaticBoxSizer(wxVERTICAL, m_generalPage, _("General"));
  m_splash =
      new wxCheckBox(box->GetStaticBox(), wxID_ANY, _("Display the splash screen at startup"));
  m_startInEditor =
      new wxCheckBox(box->GetStaticBox(), wxID_ANY, _("Display the DLS editor at startup"));
  m_loadLastFile =
      new wxCheckBox(box->GetStaticBox(), wxID_ANY, _("Load the last opened DLS file at startup"));
  for (wxCheckBox* check : {m_splash, m_startInEditor, m_loadLastFile})
    box->Add(check, 0, wxALL, 4);
  m_generalPage->SetSizer(box);
}

void PreferencesDialog::BuildXmfPage() {
  m_xmfPage = new wxPanel(m_pageArea);
  auto* box = new wxStaticBoxSizer(wxVERTICAL, m_xmfPage, _("XMF Conversion"));
  wxWindow* owner = box->GetStaticBox();
  box->Add(new wxStaticText(owner, wxID_ANY, _("Default XMF Copyright:")), 0, wxLEFT | wxTOP, 4);
  m_copyright = new wxTextCtrl(owner, wxID_ANY, wxString(), wxDefaultPosition, wxSize(300, -1));
  box->Add(m_copyright, 0, wxEXPAND | wxALL, 4);
  box->Add(new wxStaticText(owner, wxID_ANY, _("XMF Comment:")), 0, wxLEFT | wxTOP, 4);
  m_comment = new wxTextCtrl(owner, wxID_ANY, wxString(), wxDefaultPosition, wxSize(300, -1));
  box->Add(m_comment, 0, wxEXPAND | wxALL, 4);
  m_xmfPage->SetSizer(box);
}

void PreferencesDialog::LoadValues() {
  wxConfigBase* config = wxConfigBase::Get();
  m_splash->SetValue(config->ReadBool(kSplashKey, kSplashDefault));
  m_startInEditor->SetValue(config->ReadBool(kViewKey, kViewDefault));
  m_loadLastFile->SetValue(config->ReadBool(kFileKey, kFileDefault));
  m_copyright->ChangeValue(config->Read(kCopyrightKey, wxString()));
  m_comment->ChangeValue(config->Read(kCommentKey, wxString()));
}

void PreferencesDialog::SaveValues() {
  wxConfigBase* config = wxConfigBase::Get();
  config->Write(kSplashKey, m_splash->GetValue());
  config->Write(kViewKey, m_startInEditor->GetValue());
  config->Write(kFileKey, m_loadLastFile->GetValue());
  config->Write(kCopyrightKey, m_copyright->GetValue());
  config->Write(kCommentKey, m_comment->GetValue());
  WriteSettings();
  kxMessage changed = MakeViewMessage(VM_PREFERENCES_CHANGED);
  m_context.hub.Broadcast(&changed, nullptr);
}

bool PreferencesDialog::TransferDataFromWindow() {
  if (!wxDialog::TransferDataFromWindow()) return false;
  SaveValues();
  return true;
}

void PreferencesDialog::OnApply(wxCommandEvent&) {
  if (Validate()) TransferDataFromWindow();
}

void PreferencesDialog::OnPageSelected(wxTreeEvent& event) {
  const wxString text = m_pageTree->GetItemText(event.GetItem());
  if (text == _("General")) {
    ShowPage(m_generalPage);
  } else if (text == _("XMF Conversion")) {
    ShowPage(m_xmfPage);
  }
}

void PreferencesDialog::ShowPage(wxPanel* page) {
  if (m_shownPage != nullptr && m_shownPage != page) m_shownPage->Hide();
  m_shownPage = page;
  page->Show();
  m_pageArea->Layout();
}
