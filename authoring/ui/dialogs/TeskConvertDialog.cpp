#include "dialogs/TeskConvertDialog.h"

#include <kxcore/kxException.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

#include "document/DlsDocument.h"
#include "hub/ListenerHub.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"

namespace {

// One row per option: its text, where the box and the text sit, whether it
// starts checked.
struct OptionRow {
  const char* text;
  int boxY;
  int textX;
  int textHeight;
  bool checked;
};

const OptionRow kOptionRows[TeskConvertDialog::OPT_COUNT] = {
    {wxTRANSLATE("Convert the articulation parameters which are outside of Tesk 4.4-supported "
                 "range to the closest Tesk 4.4-compatible value and remove all Tesk "
                 "4.4-unsupported articulation parameters."),
     15, 30, 60, false},
    {wxTRANSLATE("Remove all layering. (Regions whose note ranges overlap are not supported.)"), 80,
     35, 40, false},
    {wxTRANSLATE("Remove all Key Groups and SelfNoExclusive settings."), 115, 35, 30, false},
    {wxTRANSLATE("Change all Loop and Release loop types to Forward type."), 150, 35, 30, true},
};

constexpr int kTextWidth = 250;
constexpr int kButtonsY = 200;
constexpr int kButtonGap = 10;
constexpr int kRowGap = 8;
constexpr int kBottomMargin = 15;

}  // namespace

TeskConvertDialog::TeskConvertDialog(wxWindow* parent, const ViewContext& context, wxWindowID id,
                                     const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, _("Convert DLS to Tesk 4.4 compatible"), pos, wxDefaultSize, style,
               "dialog"),
      m_context(context),
      m_document(context.document) {
  // Rows keep their places unless the text above needs more room than the
  // place leaves (the toolkit's fonts are larger on some systems).
  int freeY = 0;
  for (int option = 0; option < OPT_COUNT; ++option) {
    const OptionRow& row = kOptionRows[option];
    const int y = std::max(row.boxY, freeY);
    m_options[option] = new wxCheckBox(this, ID_OPTION, wxString(), wxPoint(10, y));
    m_options[option]->SetValue(row.checked);
    auto* text = new wxStaticText(this, wxID_ANY, wxGetTranslation(row.text), wxPoint(row.textX, y),
                                  wxSize(kTextWidth, row.textHeight));
    text->Wrap(kTextWidth);
    text->SetSize(wxSize(kTextWidth, std::max(row.textHeight, text->GetBestSize().GetHeight())));
    freeY = text->GetRect().GetBottom() + kRowGap;
  }
  m_convert = new wxButton(this, wxID_OK, _("Convert"));
  auto* cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
  const int buttonsY = std::max(kButtonsY, freeY);
  const int pairWidth = m_convert->GetSize().GetWidth() + kButtonGap + cancel->GetSize().GetWidth();
  const int left = (size.GetWidth() - pairWidth) / 2;
  m_convert->Move(left, buttonsY);
  cancel->Move(left + m_convert->GetSize().GetWidth() + kButtonGap, buttonsY);
  SetClientSize(size.GetWidth(),
                std::max(size.GetHeight(), cancel->GetRect().GetBottom() + kBottomMargin));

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
