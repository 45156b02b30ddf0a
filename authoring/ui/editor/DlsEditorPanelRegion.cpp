// What the instrument and region groups and the region map show of the
// document: the fills. The handlers of their controls live beside them.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>

#include "controls/KeyboardButton.h"
#include "controls/LongChoice.h"
#include "controls/RegionButton.h"
#include "document/DlsDocument.h"
#include "editor/DlsEditorPanel.h"
#include "editor/model/TeskLimits.h"
#include "hub/TextCrossing.h"

namespace {

// The region group's choices and the region value each shows.
constexpr struct {
  PaneSlot slot;
  // The REGION_ selector handed to GetRegionParam. The value read back is used directly as the
  // position in the choice, so each list must hold its values in that order: velocity 100 has to
  // be item 100.
  int selector;
} kRegionChoices[] = {{kRegionWaveChoice, DlsDocument::REGION_WAVE},
                      {kKeyLowChoice, DlsDocument::REGION_KEY_LOW},
                      {kKeyHighChoice, DlsDocument::REGION_KEY_HIGH},
                      {kVelocityLowChoice, DlsDocument::REGION_VELOCITY_LOW},
                      {kVelocityHighChoice, DlsDocument::REGION_VELOCITY_HIGH},
                      {kKeyGroupChoice, DlsDocument::REGION_KEY_GROUP}};

}  // namespace

// Leaves the wave choice empty on purpose: FillRegionPage sees a count of 0 and fills it when a
// region is first shown. In the key group list "none" takes position 0, so that groups 1 to 15 sit
// at positions equal to their numbers.
void DlsEditorPanel::FillRegionChoices() {
  ControlAs<LongChoice>(kRegionWaveChoice)->Clear();
  for (const PaneSlot slot :
       {kKeyLowChoice, kKeyHighChoice, kVelocityLowChoice, kVelocityHighChoice}) {
    FillNumbers(slot, 0, 127);
  }
  FillNumbers(kKeyGroupChoice, 1, 15, _("none"));
}

wxString DlsEditorPanel::WaveLabel(int wave) const {
  wxString label = ToWx(m_document->GetInfo(DLS_WAVE, DlsDocument::kInfoName, 0, -1, -1, wave));
  const WaveRecord* record = FindWave(wave);
  // FindWave gives null for an index of -1 or past the end, so such a wave gets no mark.
  if (record != nullptr && IsTeskWaveTooLong(WaveFrames(*record)) && IsTeskDisplayOn()) {
    label += " (>!)";
  }
  return label;
}

// Lists the waves in document order, because a region's wave index is used as the position in this
// choice. Without a collection the list is emptied, as the old names would address nothing.
void DlsEditorPanel::FillRegionWaveChoice() {
  auto* waves = ControlAs<LongChoice>(kRegionWaveChoice);
  if (!HasCollection()) {
    waves->Clear();
    return;
  }
  const int count = static_cast<int>(m_document->GetTree()->waves.size());
  wxArrayString labels;
  labels.reserve(count);
  for (int wave = 0; wave < count; ++wave) labels.push_back(WaveLabel(wave));
  waves->Set(labels);
}

// Shows the instrument's bank, program and drum flag, and rebuilds the region map when the
// instrument changes. It compares ins with m_selection, so it has to run before the new instrument
// is stored there; afterwards the map would be left as it was.
void DlsEditorPanel::FillInstrumentPage(int coll, int ins) {
  // Without an instrument its group shows nothing.
  int msb = -1;
  int lsb = -1;
  int program = -1;
  bool drum = false;
  if (HasCollection() && ins >= 0)
    m_document->GetMidiLocale(coll, ins, &msb, &lsb, &program, &drum);
  SelectPosition(ControlAs<wxChoice>(kMsbChoice), msb);
  SelectPosition(ControlAs<wxChoice>(kLsbChoice), lsb);
  SelectPosition(ControlAs<wxChoice>(kPatchChoice), program);
  ControlAs<wxCheckBox>(kDrumCheck)->SetValue(drum);
  // PlayKey and StopKey send on this channel, so the on-screen keyboard follows the drum flag from
  // here on.
  m_midiChannel = ChannelFor(drum);

  auto* frame = ControlAs<wxStaticBox>(kKeyboardBox);
  if (ins == -1) {
    frame->SetLabel(_("Keyboard"));
    return;
  }
  // The map already shows the selected instrument, so refilling the page for it leaves the regions
  // and the frame's label alone.
  if (coll == -1 || ins == m_selection.instrument || !HasCollection()) return;
  auto* map = ControlAs<RegionButton>(kRegionMap);
  map->RemoveAllRegions();
  const std::vector<InstrumentNode>& instruments = m_document->GetTree()->instruments;
  if (ins < static_cast<int>(instruments.size())) {
    const std::vector<RegionNode>& regions = instruments[ins].regions;
    for (int rgn = 0; rgn < static_cast<int>(regions.size()); ++rgn) {
      int low = 0;
      int high = 0;
      int wave = -1;
      m_document->GetRegionParam(coll, ins, rgn, DlsDocument::REGION_KEY_LOW, &low);
      m_document->GetRegionParam(coll, ins, rgn, DlsDocument::REGION_KEY_HIGH, &high);
      m_document->GetRegionParam(coll, ins, rgn, DlsDocument::REGION_WAVE, &wave);
      // The node's address is the region's identity in the map: FillRegionPage and RelabelRegion
      // look regions up by it. When the tree's region vector moves its elements the stored
      // addresses no longer match, and the map has to be rebuilt.
      map->AddRegion(low, high, WaveLabel(wave), const_cast<RegionNode*>(&regions[rgn]), false);
    }
  }
  map->Refresh();
  frame->SetLabel(
      _("Instrument : ") +
      ToWx(m_document->GetInfo(DLS_INSTRUMENT, DlsDocument::kInfoName, coll, ins, -1, -1)));
}

void DlsEditorPanel::FillRegionPage() {
  auto* keyboard = ControlAs<KeyboardButton>(kKeyboard);
  auto* map = ControlAs<RegionButton>(kRegionMap);
  if (!HasCollection() || m_selection.instrument == -1 || m_selection.region == -1) {
    // No region: its group shows nothing rather than the last one's values.
    for (const auto& choice : kRegionChoices)
      SelectPosition(ControlAs<wxItemContainer>(choice.slot), -1);
    ControlAs<wxCheckBox>(kSelfNoExclusiveCheck)->SetValue(false);
    keyboard->SetRange(-1, -1, -1);
    map->SelectRegion(-1);
    // With an instrument but no region the map keeps its regions and only loses the selection; it
    // is emptied when there is no instrument either.
    if (m_selection.instrument == -1) map->RemoveAllRegions();
    return;
  }
  if (ControlAs<LongChoice>(kRegionWaveChoice)->GetCount() == 0) FillRegionWaveChoice();
  for (const auto& choice : kRegionChoices) {
    // Reset for every choice, so a value the document does not supply shows as no selection
    // instead of repeating the previous choice's value.
    int value = -1;
    m_document->GetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                               choice.selector, &value);
    SelectPosition(ControlAs<wxItemContainer>(choice.slot), value);
  }
  int options = 0;
  m_document->GetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_OPTIONS, &options);
  ControlAs<wxCheckBox>(kSelfNoExclusiveCheck)->SetValue(options != 0);

  if (const RegionNode* node = CurrentRegionNode()) {
    map->SelectRegionByData(const_cast<RegionNode*>(node));
  }
  // Reads the range back from the two key choices, so it must follow the loop that sets them.
  keyboard->SetKeyRange(ControlAs<wxChoice>(kKeyLowChoice)->GetSelection(),
                        ControlAs<wxChoice>(kKeyHighChoice)->GetSelection());
}

// Renames one region in the map after its wave or the wave's name changed, without rebuilding the
// map. The indexes are checked first because the lookup takes the address of the region's node.
void DlsEditorPanel::RelabelRegion(int coll, int ins, int rgn) {
  if (!HasCollection()) return;
  const std::vector<InstrumentNode>& instruments = m_document->GetTree()->instruments;
  if (ins < 0 || ins >= static_cast<int>(instruments.size()) || rgn < 0 ||
      rgn >= static_cast<int>(instruments[ins].regions.size())) {
    return;
  }
  int wave = -1;
  m_document->GetRegionParam(coll, ins, rgn, DlsDocument::REGION_WAVE, &wave);
  auto* map = ControlAs<RegionButton>(kRegionMap);
  map->SetRegionLabel(map->GetRegionId(const_cast<RegionNode*>(&instruments[ins].regions[rgn])),
                      WaveLabel(wave));
}

// Sets only the wave choice from the document. Unlike FillRegionPage it does not fill an empty
// list, so the names must already be there.
void DlsEditorPanel::ReselectRegionWave() {
  if (!HasCollection() || m_selection.instrument == -1 || m_selection.region == -1) return;
  int wave = -1;
  m_document->GetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_WAVE, &wave);
  SelectPosition(ControlAs<LongChoice>(kRegionWaveChoice), wave);
}
