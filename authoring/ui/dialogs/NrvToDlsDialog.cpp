#include "dialogs/NrvToDlsDialog.h"

#include <kxcore/kxArray.h>
#include <kxcore/kxStatus.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>

#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "xmf/NrvConversion.h"

namespace {

enum Column { kNrvColumn, kStatusColumn, kDlsColumn };

constexpr int kButtonWidth = 100;
constexpr int kMargin = 10;
constexpr int kOutputWidth = 405;
const wxSize kListSize(430, 215);

// A single output must name a file, with an extension, in a folder that
// exists.
bool IsUsableOutput(const wxString& path) {
  const wxFileName file(path);
  return file.HasName() && file.HasExt() && !file.GetPath().empty() && wxDirExists(file.GetPath());
}

// Why a file of the list was left out of its DLS file; empty when it was not.
wxString FileFailure(NrvFileOutcome outcome) {
  switch (outcome) {
    case NrvFileOutcome::Unreadable:
      return _("the file could not be read");
    case NrvFileOutcome::Refused:
      return _("it is not an NRV file that can be converted");
    case NrvFileOutcome::Converted:
    case NrvFileOutcome::NotWritten:
      break;
  }
  return wxString();
}

// Why no DLS file was written.
wxString OutputFailure(int32 status) {
  switch (status) {
    case KX_FILE_ERROR:
      return _("the DLS file could not be written");
    case KX_NO_MEMORY:
      return _("not enough memory");
    case KX_BAD_VALUE:
      return _("no file could be converted, or there are too many files");
    default:
      return _("the conversion failed");
  }
}

}  // namespace

NrvToDlsDialog::NrvToDlsDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size)
    : wxDialog(parent, id, _("NRV To DLS converter"), pos, size, wxDEFAULT_DIALOG_STYLE) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  const std::pair<int, wxString> kButtons[] = {
      {ID_SELECT, _("Select NRV files")}, {ID_CLEAR, _("Clear List")}, {ID_CONVERT, _("Convert")}};
  for (const auto& [buttonId, label] : kButtons) {
    auto* button = new wxButton(this, buttonId, label);
    button->SetMinSize(wxSize(std::max(kButtonWidth, button->GetBestSize().x), -1));
    buttons->Add(button, 0, wxRIGHT, kMargin);
  }
  top->Add(buttons, 0, wxLEFT | wxRIGHT | wxTOP, kMargin);

  m_singleFile = new wxCheckBox(this, ID_SINGLE_FILE, _("Create one Dls File"));
  top->Add(m_singleFile, 0, wxLEFT | wxRIGHT | wxTOP, kMargin);
  auto* output = new wxBoxSizer(wxHORIZONTAL);
  m_output =
      new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(kOutputWidth, -1));
  m_browse =
      new wxButton(this, ID_BROWSE_DLS, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  output->Add(m_output, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kMargin / 2);
  output->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(output, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kMargin);
  m_output->Disable();
  m_browse->Disable();

  m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, kListSize, wxLC_REPORT);
  m_list->AppendColumn(_("NRV file"), wxLIST_FORMAT_LEFT, 175);
  m_list->AppendColumn(_("Statu"), wxLIST_FORMAT_LEFT, 75);
  m_list->AppendColumn(_("Dls File"), wxLIST_FORMAT_LEFT, 175);
  top->Add(m_list, 1, wxEXPAND | wxALL, kMargin);
  SetSizerAndFit(top);

  Bind(wxEVT_BUTTON, &NrvToDlsDialog::OnSelect, this, ID_SELECT);
  Bind(wxEVT_BUTTON, &NrvToDlsDialog::OnClear, this, ID_CLEAR);
  Bind(wxEVT_BUTTON, &NrvToDlsDialog::OnConvert, this, ID_CONVERT);
  Bind(wxEVT_BUTTON, &NrvToDlsDialog::OnBrowseDls, this, ID_BROWSE_DLS);
  Bind(wxEVT_CHECKBOX, &NrvToDlsDialog::OnSingleFileOption, this, ID_SINGLE_FILE);
}

void NrvToDlsDialog::OnSelect(wxCommandEvent&) {
  for (const wxString& path :
       ChooseFiles(FileChoice::OpenMany, _("Please select a file"), _("NRV file (*.dra)| *.dra"))) {
    const wxFileName file(path);
    if (!file.FileExists()) continue;
    const long row = m_list->InsertItem(m_list->GetItemCount(), file.GetFullName());
    m_list->SetItem(row, kStatusColumn, "???");
    m_paths.push_back(file.GetFullPath());
  }
}

void NrvToDlsDialog::OnClear(wxCommandEvent&) {
  m_list->DeleteAllItems();
  m_paths.clear();
}

void NrvToDlsDialog::OnSingleFileOption(wxCommandEvent&) {
  const bool single = m_singleFile->GetValue();
  m_output->Enable(single);
  m_browse->Enable(single);
}

void NrvToDlsDialog::OnBrowseDls(wxCommandEvent&) {
  // A save chooser, as the file need not exist yet.
  const wxArrayString chosen =
      ChooseFiles(FileChoice::Save, _("Please select a file"), DlsFileWildcard());
  if (!chosen.empty()) m_output->SetValue(chosen.front());
}

void NrvToDlsDialog::OnConvert(wxCommandEvent&) {
  if (m_paths.empty()) return;
  m_failures.clear();
  if (m_singleFile->GetValue()) {
    ConvertIntoOneFile();
  } else {
    ConvertEachFile();
  }
  if (m_failures.empty()) return;
  CurrentPrompts().MessageBox(_("Some files could not be converted:") + m_failures,
                              _("NRV To DLS Error"), wxOK | wxICON_ERROR);
}

void NrvToDlsDialog::ConvertIntoOneFile() {
  const wxString output = m_output->GetValue();
  if (!IsUsableOutput(output)) {
    CurrentPrompts().MessageBox(_("The DLS file name is not correct."), _("NRV To DLS Error"),
                                wxOK | wxICON_ERROR);
    return;
  }
  std::vector<long> rows;
  for (long row = 0; row < static_cast<long>(m_paths.size()); ++row) rows.push_back(row);
  Convert(rows, output);
}

void NrvToDlsDialog::ConvertEachFile() {
  for (long row = 0; row < static_cast<long>(m_paths.size()); ++row) {
    wxFileName output(m_paths[static_cast<size_t>(row)]);
    output.SetExt("dls");
    Convert({row}, output.GetFullPath());
  }
}

void NrvToDlsDialog::Convert(const std::vector<long>& rows, const wxString& output) {
  std::vector<std::unique_ptr<kxString>> paths;
  kxArray list;
  for (long row : rows) {
    paths.push_back(std::make_unique<kxString>(ToKx(m_paths[static_cast<size_t>(row)])));
    list.AddItem(paths.back().get());
  }
  std::vector<NrvFileOutcome> outcomes;
  const int32 status = ConvertNrvFiles(list, ToKx(output), &outcomes);
  const wxString outputName = wxFileName(output).GetFullName();
  bool someUnexplained = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    const NrvFileOutcome outcome = i < outcomes.size() ? outcomes[i] : NrvFileOutcome::NotWritten;
    const bool converted = status == 0 && outcome == NrvFileOutcome::Converted;
    m_list->SetItem(rows[i], kStatusColumn, converted ? _("OK") : _("Error"));
    m_list->SetItem(rows[i], kDlsColumn, converted ? outputName : wxString());
    const wxString why = FileFailure(outcome);
    if (!why.empty()) m_failures += "\n" + m_paths[static_cast<size_t>(rows[i])] + ": " + why;
    someUnexplained |= !converted && why.empty();
  }
  if (someUnexplained) m_failures += "\n" + output + ": " + OutputFailure(status);
}
