#include "dialogs/XmfExtractorDialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <algorithm>

#include "convertor/model/OutputFileNames.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "xmf/XmfExtraction.h"

namespace {

enum Column { kXmfColumn, kSmfColumn, kDlsColumn };

constexpr int kButtonWidth = 100;
constexpr int kMargin = 10;
const wxSize kListSize(380, 195);

// What a column shows of one part of an extraction.
wxString OutcomeText(bool written, XmfExtractFailure failure) {
  if (written) return _("OK");
  return failure == XmfExtractFailure::WriteFailed ? _("Not written") : wxString("-");
}

// Why a file could not be taken apart.
wxString ExtractFailure(XmfExtractFailure failure) {
  switch (failure) {
    case XmfExtractFailure::WriteFailed:
      return _("the extracted files could not be written");
    case XmfExtractFailure::NoSmf:
      return _("it holds no MIDI file");
    case XmfExtractFailure::BadXmf:
    case XmfExtractFailure::None:
      break;
  }
  return _("it is damaged or not an XMF file");
}

}  // namespace

XmfExtractorDialog::XmfExtractorDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                       const wxSize& size)
    : wxDialog(parent, id, _("XMF content extractor"), pos, size, wxDEFAULT_DIALOG_STYLE) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  const std::pair<int, wxString> kButtons[] = {
      {ID_SELECT, _("Select XMF files")}, {ID_CLEAR, _("Clear List")}, {ID_EXTRACT, _("Extract")}};
  for (const auto& [buttonId, label] : kButtons) {
    auto* button = new wxButton(this, buttonId, label);
    button->SetMinSize(wxSize(std::max(kButtonWidth, button->GetBestSize().x), -1));
    buttons->Add(button, 0, wxRIGHT, kMargin);
  }
  top->Add(buttons, 0, wxLEFT | wxRIGHT | wxTOP, kMargin);

  m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, kListSize, wxLC_REPORT);
  m_list->AppendColumn(_("XMF file"), wxLIST_FORMAT_LEFT, 150);
  m_list->AppendColumn(_("SMF file"), wxLIST_FORMAT_LEFT, 75);
  m_list->AppendColumn(_("DLS file"), wxLIST_FORMAT_LEFT, 150);
  top->Add(m_list, 1, wxEXPAND | wxALL, kMargin);
  SetSizerAndFit(top);

  Bind(wxEVT_BUTTON, &XmfExtractorDialog::OnSelect, this, ID_SELECT);
  Bind(wxEVT_BUTTON, &XmfExtractorDialog::OnClear, this, ID_CLEAR);
  Bind(wxEVT_BUTTON, &XmfExtractorDialog::OnExtract, this, ID_EXTRACT);
}

void XmfExtractorDialog::OnSelect(wxCommandEvent&) {
  const wxString wildcard = _("XMF file (*.xmf; *.mxmf)| *.xmf; *.mxmf");
  for (const wxString& path :
       ChooseFiles(FileChoice::OpenMany, _("Please select a file"), wildcard)) {
    const wxFileName file(path);
    if (!file.FileExists()) continue;
    const long row = m_list->InsertItem(m_list->GetItemCount(), file.GetFullName());
    m_list->SetItem(row, kSmfColumn, "???");
    m_list->SetItem(row, kDlsColumn, "???");
    m_files.push_back(file);
  }
}

void XmfExtractorDialog::OnClear(wxCommandEvent&) {
  m_list->DeleteAllItems();
  m_files.clear();
}

void XmfExtractorDialog::OnExtract(wxCommandEvent&) {
  wxString failures;
  for (long row = 0; row < static_cast<long>(m_files.size()); ++row) failures += ExtractRow(row);
  if (failures.empty()) return;
  CurrentPrompts().MessageBox(_("Some files could not be taken apart:") + failures,
                              _("Extraction Error"), wxOK | wxICON_ERROR);
}

wxString XmfExtractorDialog::ExtractRow(long row) {
  const wxFileName& source = m_files[static_cast<size_t>(row)];
  wxFileName smf(source);
  smf.SetExt("mid");
  wxFileName dls(source);
  dls.SetExt("dls");
  smf = ConfirmOutputFile(smf);
  dls = ConfirmOutputFile(dls);
  kxString dlsPath = ToKx(dls.GetFullPath());
  XmfExtractFailure failure = XmfExtractFailure::None;
  const bool done =
      ExtractXmf(ToKx(source.GetFullPath()), ToKx(smf.GetFullPath()), dlsPath, &failure);
  m_list->SetItem(row, kSmfColumn, OutcomeText(done, failure));
  m_list->SetItem(row, kDlsColumn, OutcomeText(done && !dlsPath.IsEmpty(), failure));
  return done ? wxString() : "\n" + source.GetFullPath() + ": " + ExtractFailure(failure);
}
