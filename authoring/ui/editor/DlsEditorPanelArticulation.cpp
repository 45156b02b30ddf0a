// The articulation notebook: 57 rows of label, slider, value field and unit,
// the two envelope graphs coupled to their rows, the filter switch and the
// title above the notebook. The document is the rows' only store; every
// fill reads it again.
#include <sonakit/cDlsArt.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include "controls/EnvelopeButton.h"
#include "controls/EnvelopeEvent.h"
#include "document/DlsDocument.h"
#include "editor/DlsEditorPanel.h"
#include "hub/ViewMessages.h"

namespace {

// The first art id (delay) of each envelope's six rows.
constexpr int kVolumeEnvelopeFirst = 5;
constexpr int kPitchEnvelopeFirst = 15;
constexpr int kEnvelopeRows = 6;
enum EnvelopeSegment { kDelay = 0, kAttack, kHold, kDecay, kSustain, kRelease };

// The "Filter" page's rows that the filter switch enables (not art id 30).
constexpr int kFilterRows[] = {26, 27, 28, 29, 31, 32, 33};

}  // namespace

int DlsEditorPanel::ArticulationRegion() const {
  const RegionNode* node = CurrentRegionNode();
  return node != nullptr && !node->articulations.empty() ? m_selection.region : -1;
}

double DlsEditorPanel::StoredArticulation(int artId, int region) {
  double value = 0;
  m_document->GetArticulationParam(m_selection.collection, m_selection.instrument, region, artId,
                                   &value);
  return value;
}

void DlsEditorPanel::ShowRowValue(const ArticulationRow& row, double value) {
  m_rows.SetPosition(row.artId, PositionFromValue(row.kind, value));
  m_rows.SetText(row.artId, ValueText(row.kind, value));
}

void DlsEditorPanel::FillArticulationPage() {
  if (!HasCollection()) return;
  const int region = ArticulationRegion();
  for (const int artId : ArticulationFillOrder()) {
    ShowRowValue(*FindArticulationRow(artId), StoredArticulation(artId, region));
    if (artId == kVolumeEnvelopeFirst + kRelease)
      LoadEnvelope(kVolumeEnvelopeFirst, kVolumeEnvelope);
    if (artId == kPitchEnvelopeFirst + kRelease) LoadEnvelope(kPitchEnvelopeFirst, kPitchEnvelope);
  }
}

void DlsEditorPanel::LoadEnvelope(int firstArtId, PaneSlot envelope) {
  auto position = [this, firstArtId](int segment) { return m_rows.Position(firstArtId + segment); };
  ControlAs<EnvelopeButton>(envelope)->SetValues(
      EnvelopeTimeFraction(position(kDelay)), EnvelopeTimeFraction(position(kAttack)),
      EnvelopeTimeFraction(position(kHold)), EnvelopeTimeFraction(position(kDecay)),
      EnvelopeSustainFraction(position(kSustain)), EnvelopeReleaseFraction(position(kRelease)));
}

void DlsEditorPanel::UpdateEnvelopeFromSlider(int artId, int position) {
  int first = kVolumeEnvelopeFirst;
  PaneSlot slot = kVolumeEnvelope;
  if (artId >= kPitchEnvelopeFirst) {
    first = kPitchEnvelopeFirst;
    slot = kPitchEnvelope;
  }
  const int segment = artId - first;
  if (segment < 0 || segment >= kEnvelopeRows) return;
  auto* envelope = ControlAs<EnvelopeButton>(slot);
  switch (segment) {
    case kDelay:
      envelope->SetDelay(EnvelopeTimeFraction(position));
      break;
    case kAttack:
      envelope->SetAttack(EnvelopeTimeFraction(position));
      break;
    case kHold:
      envelope->SetHold(EnvelopeTimeFraction(position));
      break;
    case kDecay:
      envelope->SetDecay(EnvelopeTimeFraction(position));
      break;
    case kSustain:
      envelope->SetSustain(EnvelopeSustainFraction(position));
      break;
    case kRelease:
      envelope->SetRelease(EnvelopeReleaseFraction(position));
      break;
    default:
      break;
  }
}

void DlsEditorPanel::OnSliderScroll(wxScrollEvent& event) {
  const ArticulationRow* row = FindArticulationRow(event.GetId() - kArticulationIdOffset);
  if (row != nullptr && row->kind != ArticulationKind::None) OnArticulationScroll(row->artId);
  ReloadAudition();
  MarkTeskUnsupported();
}

void DlsEditorPanel::OnArticulationScroll(int artId) {
  const ArticulationRow& row = *FindArticulationRow(artId);
  const int position = m_rows.Position(artId);
  const double value = ValueFromPosition(row.kind, position);
  m_document->SetArticulationParam(m_selection.collection, m_selection.instrument,
                                   ArticulationRegion(), artId, &value);
  m_rows.SetText(artId, ValueText(row.kind, value));
  UpdateEnvelopeFromSlider(artId, position);
}

void DlsEditorPanel::OnValueEntered(wxCommandEvent& event) {
  const ArticulationRow* row = FindArticulationRow(event.GetId() - kArticulationIdOffset);
  if (row != nullptr && row->kind != ArticulationKind::None && HasCollection()) {
    OnArticulationEntered(row->artId);
  }
  MarkTeskUnsupported();
}

void DlsEditorPanel::OnArticulationEntered(int artId) {
  const ArticulationRow& row = *FindArticulationRow(artId);
  const wxString text = m_rows.Text(artId);
  double typed = 0;
  // A field left as the fill wrote it changes nothing: storing its rounded
  // text would alter the value and mark the document modified.
  const bool unchanged = text == ValueText(row.kind, StoredArticulation(artId, m_selection.region));
  if (!unchanged && text.ToCDouble(&typed)) {
    if (const auto stored = StoredFromTyped(row.kind, typed)) {
      m_document->SetArticulationParam(m_selection.collection, m_selection.instrument,
                                       m_selection.region, artId, &*stored);
    }
  }
  FillArticulationPage();
  ReloadAudition();
}

void DlsEditorPanel::OnEnvelopeEvent(EnvelopeEvent& event) {
  OnEnvelopeSegment(kVolumeEnvelopeFirst, event.GetSegment(), event.GetValue());
}

void DlsEditorPanel::OnModEnvelopeEvent(EnvelopeEvent& event) {
  OnEnvelopeSegment(kPitchEnvelopeFirst, event.GetSegment(), event.GetValue());
}

void DlsEditorPanel::OnEnvelopeSegment(int firstArtId, int segment, double value) {
  if (segment < kDelay || segment > kRelease) return;
  const int artId = firstArtId + segment;
  const int position = PositionFromEnvelope(segment, value);
  m_rows.SetPosition(artId, position);
  wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, artId + kArticulationIdOffset, position);
  OnSliderScroll(scroll);
}

void DlsEditorPanel::OnEnableFilter(wxCommandEvent& /*event*/) {
  const bool on = ControlAs<wxCheckBox>(kEnableFilterCheck)->GetValue();
  const double value = on ? 1 : 0;
  m_document->SetArticulationParam(m_selection.collection, m_selection.instrument,
                                   ArticulationRegion(), DlsDocument::kFilterSwitch, &value);
  EnableFilterRows(on);
  FillArticulationPage();
  ReloadAudition();
}

void DlsEditorPanel::EnableFilterRows(bool on) {
  bool filter = false;
  if (on) filter = StoredArticulation(DlsDocument::kFilterSwitch, ArticulationRegion()) != 0;
  ControlAs<wxCheckBox>(kEnableFilterCheck)->SetValue(filter);
  for (const int artId : kFilterRows) m_rows.Enable(artId, filter);
}

void DlsEditorPanel::EnableArticulationRows(bool enable) {
  if (!HasCollection()) return;
  const bool optional = m_document->GetCollectionType() == DLS_OPTIONAL;
  for (const ArticulationRow& row : ArticulationRows()) {
    const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(static_cast<u32>(row.artId));
    const bool available = optional || (info != nullptr && !info->level2Only);
    m_rows.Enable(row.artId, available && enable);
  }
  m_controls[kEnableFilterCheck]->Enable(optional && enable);
  EnableFilterRows(optional && enable);
  for (const PaneSlot slot : {kVolumeEnvelope, kPitchEnvelope}) {
    auto* envelope = ControlAs<EnvelopeButton>(slot);
    envelope->EnableDelayHold(optional);
    envelope->Enable(enable);
  }
}

void DlsEditorPanel::SetArticulationTitle(const wxString& title, bool notebookEnabled,
                                          bool rowsEnabled) {
  m_controls[kNotebook]->Enable(notebookEnabled);
  EnableArticulationRows(rowsEnabled);
  wxWindow* label = m_controls[kArticulationTitle];
  label->SetLabel(title);
  label->Enable(rowsEnabled);
}

void DlsEditorPanel::UpdateArticulationTitle() {
  if (m_selection.code == VM_SELECT_WAVE || m_selection.code == VM_SELECT_NONE) {
    SetArticulationTitle(_("Articulation"), false, false);
    return;
  }
  if (!HasCollection()) return;
  const std::vector<InstrumentNode>& instruments = m_document->GetTree()->instruments;
  const bool instrument =
      m_selection.instrument >= 0 && m_selection.instrument < static_cast<int>(instruments.size());
  const bool instrumentOwn =
      instrument && !instruments[m_selection.instrument].articulations.empty();
  if (instrument && m_selection.region == -1 && m_selection.articulation < 1) {
    if (instrumentOwn) {
      SetArticulationTitle(_("Instrument Articulation"), true, true);
    } else {
      SetArticulationTitle(_("Default Articulation"), true, false);
    }
  } else if (instrument && m_selection.region >= 0) {
    if (ArticulationRegion() >= 0) {
      SetArticulationTitle(_("Region Articulation"), true, true);
    } else if (instrumentOwn) {
      SetArticulationTitle(_("Instrument Articulation"), true, true);
    } else {
      SetArticulationTitle(_("Default Articulation"), true, false);
    }
  } else {
    SetArticulationTitle(_("Articulation"), true, false);
  }
}
