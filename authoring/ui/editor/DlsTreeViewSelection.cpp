// The collection tree's selection: announcing it, handing it to the
// synthesizer, and following the view messages of the other views.
#include <wx/scopeguard.h>

#include <algorithm>

#include "document/DlsDocument.h"
#include "editor/DlsTreeItemData.h"
#include "editor/DlsTreeView.h"
#include "hub/ListenerHub.h"
#include "hub/ViewMessages.h"
#include "hub/ViewSelection.h"

namespace {

// The tree names a wave by its collection and wave alone.
constexpr int kTreeWaveFields = 2;

}  // namespace

void DlsTreeView::LoadSelectionIntoSynth(const DlsTreeItemData* record) {
  if (m_document == nullptr) return;
  if (record == nullptr || record->region == -1) {
    m_document->LoadIntoSynth(-1, -1, -1, -1);
    return;
  }
  int keyLow = 0;
  int keyHigh = 0;
  m_document->GetRegionParam(record->collection, record->instrument, record->region,
                             DlsDocument::REGION_KEY_LOW, &keyLow);
  m_document->GetRegionParam(record->collection, record->instrument, record->region,
                             DlsDocument::REGION_KEY_HIGH, &keyHigh);
  m_document->LoadIntoSynth(record->collection, record->instrument, keyLow, keyHigh);
}

void DlsTreeView::OnSelChanged(wxTreeEvent& event) { HandleSelection(event.GetItem()); }

void DlsTreeView::OnItemDeleted(wxTreeEvent& event) {
  const DlsTreeItemData* record = Record(event.GetItem());
  if (record == nullptr) return;
  m_nodes.erase(std::remove(m_nodes.begin(), m_nodes.end(), record), m_nodes.end());
  if (m_current == record) m_current = nullptr;
  if (m_copySource == record) m_copySource = nullptr;
}

void DlsTreeView::HandleSelection(const wxTreeItemId& item) {
  DlsTreeItemData* record = Record(item);
  if (record == m_current) return;
  m_current = record;
  if (record == nullptr) return;
  // A copy: a listener may change the tree while the message goes round.
  const DlsTreeItemData shown = *record;
  kxMessage message =
      SelectionMessage(shown.Selection(), shown.kind == DLS_WAVE ? kTreeWaveFields : -1);
  const bool handFirst = shown.kind == DLS_REGION || shown.kind == DLS_ARTICULATION;
  if (handFirst) LoadSelectionIntoSynth(&shown);
  if (m_announce) m_context.hub.Broadcast(&message, this);
  if (shown.kind == DLS_WAVE_SETTING) LoadSelectionIntoSynth(&shown);
  FocusWhenShown();
}

void DlsTreeView::SelectAnnounced(const DlsTreeItemData* record) {
  if (record == nullptr) return;
  SelectItem(record->GetId());
  FocusWhenShown();
}

void DlsTreeView::SelectQuietly(const DlsTreeItemData* record) {
  if (record == nullptr) return;
  m_announce = false;
  wxON_BLOCK_EXIT_SET(m_announce, true);
  SelectItem(record->GetId());
  FocusWhenShown();
}

// A hidden window given the focus keeps it in the toolkit's hands while
// the shown view's controls take the keys, and the toolkit then reports a
// focus it never gave (on the terminal).
void DlsTreeView::FocusWhenShown() {
  if (IsShownOnScreen()) SetFocus();
}

void DlsTreeView::BroadcastToOthers(uint32 what, std::initializer_list<int32> indexes) {
  kxMessage message = MakeViewMessage(what, indexes);
  m_context.hub.Broadcast(&message, this);
}

void DlsTreeView::BroadcastToAll(uint32 what, std::initializer_list<int32> indexes) {
  kxMessage message = MakeViewMessage(what, indexes);
  m_context.hub.Broadcast(&message, nullptr);
}

void DlsTreeView::ViewMessageThunk(void* object, kxMessage* message) {
  static_cast<DlsTreeView*>(object)->OnViewMessage(*message);
}

void DlsTreeView::OnViewMessage(const kxMessage& message) {
  const auto index = [&message](uint32 position) { return ViewMessageIndex(message, position); };
  switch (message.what) {
    case VM_SYNTH_SELECTED:
      if (GetCount() > 0) {
        m_current = nullptr;
        HandleSelection(GetSelection());
      }
      break;
    case VM_DOC_OPENED:
      ShowDamageReport();
      BuildTree();
      break;
    case VM_DOC_CLOSED:
      Clear();
      break;
    case VM_DOC_TYPE_CHANGED:
      UpdateCollectionNode();
      LoadSelectionIntoSynth(SelectedRecord());
      break;
    case VM_SELECT_COLLECTION:
    case VM_SELECT_INSTRUMENT:
    case VM_SELECT_REGION:
    case VM_SELECT_WAVE_SETTING:
    case VM_SELECT_WAVE:
      FollowSelection(*SelectionFromMessage(message));
      break;
    case VM_REGION_REMOVED:
      ForgetRegion(index(1), index(2));
      ColourInstrumentRegions(index(1));
      break;
    case VM_COLLECTION_CHANGED:
      if (FindCollectionNode(ViewMessageIndex(message, 0, 0)) != nullptr) UpdateCollectionNode();
      break;
    // Edits relabel the nodes that are made; the others are made later
    // from the edited document.
    case VM_INSTRUMENT_CHANGED:
      if (const DlsTreeItemData* record = MadeNode(index(0), DLS_INSTRUMENT, index(1), -1)) {
        if (!record->IsFolder()) UpdateInstrumentNode(*record);
      }
      break;
    case VM_REGION_CHANGED:
    case VM_REGION_WAVE_CHANGED:
      if (const DlsTreeItemData* record = MadeNode(index(0), DLS_REGION, index(1), index(2))) {
        if (!record->IsFolder()) UpdateRegionNode(*record);
      }
      if (message.what == VM_REGION_WAVE_CHANGED) ColourInstrumentRegions(index(1));
      break;
    case VM_WAVE_CHANGED:
      if (IsWaveOfCollection(index(0), index(1))) {
        if (const DlsTreeItemData* record = MadeNode(index(0), DLS_WAVE, -1, -1, index(1))) {
          UpdateWaveNode(*record);
        }
        RelabelRegionsOfWave(index(1));
      }
      break;
    case VM_TESK_DISPLAY_CHANGED:
      ColourWaveNodes();
      ColourRegionNodes();
      break;
    default:
      break;
  }
}

void DlsTreeView::FollowSelection(const ViewSelection& selection) {
  const int collection = selection.collection;
  switch (selection.code) {
    case VM_SELECT_COLLECTION:
      SelectAnnounced(FindCollectionNode(collection));
      break;
    case VM_SELECT_INSTRUMENT:
      SelectAnnounced(FindInstrumentNode(collection, selection.instrument));
      break;
    case VM_SELECT_REGION:
      SelectQuietly(FindNode(collection, selection.instrument, selection.region, DLS_REGION));
      break;
    case VM_SELECT_WAVE_SETTING:
      SelectQuietly(FindNode(collection, selection.instrument, selection.region, DLS_WAVE_SETTING));
      break;
    case VM_SELECT_WAVE:
      if (selection.instrument != -1 && selection.region != -1) {
        const DlsTreeItemData region(DLS_REGION, 0, selection.instrument, selection.region, -1, -1);
        LoadSelectionIntoSynth(&region);
      }
      SelectQuietly(FindWaveNode(collection, selection.wave));
      break;
    default:
      break;
  }
}

void DlsTreeView::RelabelRegionsOfWave(int wave) {
  // Relabelling re-sorts a folder but never adds or removes a record.
  const std::vector<DlsTreeItemData*> records = m_nodes;
  for (const DlsTreeItemData* record : records) {
    if (record->kind != DLS_REGION || record->region == -1) continue;
    int used = -1;
    m_document->GetRegionParam(record->collection, record->instrument, record->region,
                               DlsDocument::REGION_WAVE, &used);
    if (wave == -1 || used == wave) UpdateRegionNode(*record);
  }
}
