// The Tesk 4.4 display: while the main frame's switch is on, every value the
// handset player cannot play unchanged is shown in red. The display changes
// nothing in the collection.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "controls/RegionButton.h"
#include "document/DlsDocument.h"
#include "editor/DlsEditorPanel.h"
#include "editor/model/TeskLimits.h"
#include "hub/FrameServices.h"

bool DlsEditorPanel::IsTeskDisplayOn() const { return m_context.services.IsTeskDisplayOn(); }

// Compares the document's values with the limits, not the text in the rows, so it can run whether
// or not the rows were just refilled.
void DlsEditorPanel::MarkTeskUnsupported() {
  if (m_selection.instrument < 0 || !HasCollection()) return;
  const bool on = IsTeskDisplayOn();
  for (const int artId : TeskLimitedArticulations()) {
    double value = 0;
    m_document->GetArticulationParam(m_selection.collection, m_selection.instrument,
                                     m_selection.region, artId, &value);
    // With the display off this is false for every articulation, so the same loop also takes the
    // red away. Rows already in the right state are not painted again.
    const bool outside = on && !IsWithinTeskLimits(artId, value);
    if (m_rows.IsRed(artId) != outside) m_rows.Paint(artId, outside);
  }
}

void DlsEditorPanel::MarkReleaseLabel() {
  const bool release = ControlAs<wxRadioButton>(kReleaseRadio)->GetValue();
  PaintRed(m_controls[kReleaseLabel], IsTeskDisplayOn() && release);
}

// Position 0 is "none" and -1 is no selection; neither is marked.
void DlsEditorPanel::MarkKeyGroupLabel() {
  const bool keyGroup = ControlAs<wxChoice>(kKeyGroupChoice)->GetSelection() > 0;
  PaintRed(m_controls[kKeyGroupLabel], IsTeskDisplayOn() && keyGroup);
}

void DlsEditorPanel::MarkSelfNoExclusive() {
  const bool ticked = ControlAs<wxCheckBox>(kSelfNoExclusiveCheck)->GetValue();
  PaintRed(m_controls[kSelfNoExclusiveCheck], IsTeskDisplayOn() && ticked);
}

// Each mark reads the switch and its control afresh, so this one path serves both turning the
// display on and turning it off.
void DlsEditorPanel::OnTeskDisplayChanged() {
  ControlAs<RegionButton>(kRegionMap)->SetTeskDisplay(IsTeskDisplayOn());
  MarkTeskUnsupported();
  MarkReleaseLabel();
  MarkKeyGroupLabel();
  MarkSelfNoExclusive();
}
