#include "dialogs/TeskConvertDialog.h"

#include <kxcore/kxException.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

#include "dialogs/DialogFit.h"
#include "document/DlsDocument.h"
#include "hub/ListenerHub.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"

namespace {

// One row per option: its text and whether it starts checked.
struct OptionRow {
  const char* text;
  bool checked;
};

const OptionRow kOptionRows[TeskConvertDialog::OPT_COUNT] = {
    {wxTRANSLATE("Convert the articulation parameters which are outside of Tesk 4.4-supported "
                 "range to the closest Tesk 4.4-compatible value and remove all Tesk "
                 "4.4-unsupported articulation parameters."),
     false},
    {wxTRANSLATE("Remove all layering. (Regions whose note ranges overlap are not supported.)"),
     false},
    {wxTRANSLATE("Remove all Key Groups and SelfNoExclusive settings."), false},
    {wxTRANSLATE("Change all Loop and Release loop types to Forward type."), true},
};

constexpr int kTextWidth = 250;
constexpr int kMargin = 15;
constexpr int kBoxGap = 10;
constexpr int kRowGap = 12;
constexpr int kButtonGap = 10;

}  // namespace

// The boxes in a column, each text beside its box, its first line level
// with the box; the buttons centred below.
TeskConvertDialog::TeskConvertDialog(wxWindow* parent, const ViewContext& context, wxWindowID id,
                                     const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, _("Convert DLS to Tesk 4.4 compatible"), pos, size, style, "dialog"),
      m_context(context),
      m_document(context.document) {
  auto* options = new wxFlexGridSizer(2, wxSize(kBoxGap, kRowGap));
  for (int option = 0; option < OPT_COUNT; ++option) {
    const OptionRow& row = kOptionRows[option];
    m_options[option] = new wxCheckBox(this, ID_OPTION, wxString());
    m_options[option]->SetValue(row.checked);
    auto* text = new wxStaticText(this, wxID_ANY, wxGetTranslation(row.text));
    text->Wrap(kTextWidth);
    // The box and the text's first line share a centre line.
    const int lineHeight = text->GetCharHeight();
    const int boxHeight = m_options[option]->GetBestSize().GetHeight();
    const int boxDrop = std::max(0, (lineHeight - boxHeight) / 2);
    const int textDrop = std::max(0, (boxHeight - lineHeight) / 2);
    options->Add(m_options[option], 0, wxALIGN_TOP | wxTOP, boxDrop);
    options->Add(text, 0, wxALIGN_TOP | wxTOP, textDrop);
  }
  m_convert = new wxButton(this, wxID_OK, _("Convert"));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(m_convert, 0, wxRIGHT, kButtonGap);
  buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")));

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(options, 0, wxALL, kMargin);
  top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, kMargin);
  FitToContentAndTitle(*this, top);

  Bind(wxEVT_CHECKBOX, &TeskConvertDialog::OnOptionChecked, this, ID_OPTION);
  Bind(wxEVT_BUTTON, &TeskConvertDialog::OnConvert, this, wxID_OK);
}

void TeskConvertDialog::OnOptionChecked(wxCommandEvent&) {
  bool any = false;
  for (const wxCheckBox* box : m_options) any = any || box->GetValue();
  m_convert->Enable(any);
}

void TeskConvertDialog::OnConvert(wxCommandEvent&) {
  // The save and the conversion report failures by exception; it must not
  // cross the toolkit's event loop, so the caller is told after the dialog.
  try {
    if (!Convert()) return;
  } catch (const kxException& failure) {
    m_failure = ToWx(failure.what());
  }
  EndDialog(wxID_OK);
}

bool TeskConvertDialog::Convert() {
  const int answer = CurrentPrompts().MessageBox(
      _("Caution: By making this DLS to be Tesk 4.4 compatible, changes may be made to the DLS "
        "which can not be undone.\nDo you want to save a copy of the current DLS file?\nClick "
        "Yes to save a copy.\nClick No to overwrite the existing DLS file."),
      _("Warning"), wxYES_NO | wxCANCEL | wxCENTRE);
  if (answer == wxCANCEL) return false;
  if (answer == wxYES) SaveCopy();
  wxBusyCursor wait;
  m_document->ConvertForTesk(
      0, m_options[OPT_ARTICULATIONS]->GetValue(), m_options[OPT_LAYERS]->GetValue(),
      m_options[OPT_REGION_OPTIONS]->GetValue(), m_options[OPT_RELEASE_LOOPS]->GetValue());
  return true;
}

void TeskConvertDialog::SaveCopy() {
  const wxArrayString paths = ChooseFiles(FileChoice::Save, _("Please choose a file"),
                                          DlsFileWildcard(), /*confirmOverwrite=*/true);
  if (paths.empty()) return;
  const wxString kept = m_document->GetFileName().GetFullPath();
  m_document->SetFileName(paths[0]);
  wxBusyCursor wait;
  try {
    m_document->Save(paths[0], true);
  } catch (...) {
    m_document->SetFileName(kept);
    throw;
  }
  m_document->SetFileName(kept);
  kxMessage reloaded = MakeViewMessage(VM_DOC_RELOADED);
  m_context.hub.Broadcast(&reloaded, nullptr);
}
