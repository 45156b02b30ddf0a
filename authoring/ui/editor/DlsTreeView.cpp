// The collection tree's construction and its nodes: building from the
// document's mirror, labels, colours, sorting, lookups and renumbering.
#include "editor/DlsTreeView.h"

#include <sonakit/cDls.h>
#include <sonakit/cDlsRgn.h>
#include <wx/imaglist.h>

#include <algorithm>

#include "dialogs/DlsPropertiesDialog.h"
#include "document/DlsDocument.h"
#include "editor/DlsTreeItemData.h"
#include "editor/DlsTreeLabels.h"
#include "editor/model/TeskLimits.h"
#include "hub/FrameServices.h"
#include "hub/ListenerHub.h"
#include "hub/TextCrossing.h"
#include "resources/ResourceImages.h"

namespace {

// The image list's pictures, in the order of DlsTreeView::NodeImage.
constexpr const char* kNodeImageNames[] = {"TREE_ART",    "TREE_WAVE",   "TREE_INSTRU",
                                           "TREE_REGION", "TREE_FOLDER", "TREE_WAVE_PARAM"};

wxImageList* MakeNodeImages() {
  auto* images = new wxImageList(16, 16, true);
  for (const char* name : kNodeImageNames) images->Add(LoadResourceImage(name));
  return images;
}

}  // namespace

DlsTreeView::DlsTreeView(wxWindow* parent, const ViewContext& context, const wxPoint& pos,
                         const wxSize& size)
    : wxTreeCtrl(parent, ID_TREE, pos, size, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT,
                 wxDefaultValidator, "treeCtrl"),
      m_context(context),
      m_document(context.document) {
  SetMinSize(wxSize(100, 100));
  SetBackgroundColour(*wxWHITE);
  AssignImageList(MakeNodeImages());
  Bind(wxEVT_TREE_SEL_CHANGED, &DlsTreeView::OnSelChanged, this, ID_TREE);
  Bind(wxEVT_TREE_DELETE_ITEM, &DlsTreeView::OnItemDeleted, this, ID_TREE);
  Bind(wxEVT_RIGHT_DOWN, &DlsTreeView::ShowContextMenu, this);
  Bind(wxEVT_LEFT_DCLICK, &DlsTreeView::OnDoubleClick, this);
  BindContextCommands();
  m_context.hub.AddListener(this, &DlsTreeView::ViewMessageThunk);
}

DlsTreeView::~DlsTreeView() {
  m_context.hub.RemoveListener(this);
  // The records go while this object is whole: the control's own destructor
  // would announce their deletion to a view that is already gone.
  Unbind(wxEVT_TREE_SEL_CHANGED, &DlsTreeView::OnSelChanged, this, ID_TREE);
  Unbind(wxEVT_TREE_DELETE_ITEM, &DlsTreeView::OnItemDeleted, this, ID_TREE);
  DeleteAllItems();
}

bool DlsTreeView::IsTeskDisplayOn() const { return m_context.services.IsTeskDisplayOn(); }

bool DlsTreeView::Show(bool show) {
  LoadSelectionIntoSynth(show ? SelectedRecord() : nullptr);
  return wxTreeCtrl::Show(show);
}

void DlsTreeView::GetCurrentItemInfo(int& code, int& collection, int& instrument, int& region,
                                     int& articulation, int& wave) const {
  const DlsTreeItemData* record = SelectedRecord();
  if (record == nullptr) {
    code = collection = instrument = region = articulation = wave = -1;
    return;
  }
  code = record->SelectionCode();
  collection = record->collection;
  instrument = record->instrument;
  region = record->region;
  articulation = record->articulation;
  wave = record->wave;
}

DlsTreeItemData* DlsTreeView::Record(const wxTreeItemId& item) const {
  if (!item.IsOk()) return nullptr;
  return static_cast<DlsTreeItemData*>(GetItemData(item));
}

DlsTreeItemData* DlsTreeView::SelectedRecord() const { return Record(GetSelection()); }

// ---- Lookups ----

DlsTreeItemData* DlsTreeView::FindNode(int collection, int instrument, int region,
                                       DlsItemKind kind) const {
  if (collection < 0) return nullptr;
  for (DlsTreeItemData* record : m_nodes) {
    if (record->kind == kind && record->collection == collection &&
        record->instrument == instrument && record->region == region) {
      return record;
    }
  }
  return nullptr;
}

DlsTreeItemData* DlsTreeView::FindCollectionNode(int collection) const {
  return FindNode(collection, -1, -1, DLS_COLLECTION);
}

DlsTreeItemData* DlsTreeView::FindInstrumentNode(int collection, int instrument) const {
  return FindNode(collection, instrument, -1, DLS_INSTRUMENT);
}

DlsTreeItemData* DlsTreeView::FindWaveNode(int collection, int wave) const {
  if (collection < 0) return nullptr;
  for (DlsTreeItemData* record : m_nodes) {
    if (record->kind == DLS_WAVE && record->collection == collection && record->wave == wave) {
      return record;
    }
  }
  return nullptr;
}

// ---- Building ----

wxTreeItemId DlsTreeView::AppendNode(const wxTreeItemId& parent, const wxString& label,
                                     NodeImage image, DlsTreeItemData* record) {
  m_nodes.push_back(record);
  if (!parent.IsOk()) return AddRoot(label, image, image, record);
  return AppendItem(parent, label, image, image, record);
}

void DlsTreeView::BuildTree() {
  Clear();
  const DlsTree* mirror = m_document != nullptr ? m_document->GetTree() : nullptr;
  if (mirror == nullptr) return;
  const wxTreeItemId root = AppendNode(wxTreeItemId(), CollectionLabel(), IMG_FOLDER,
                                       new DlsTreeItemData(DLS_COLLECTION, 0, -1, -1, -1, -1));
  // The control marks a new root selected without telling anyone; nothing is
  // selected until the user (or the control, when idle) selects a node.
  Unselect();
  m_instrumentsFolder = AppendNode(root, InstrumentsFolderLabel(), IMG_FOLDER,
                                   new DlsTreeItemData(DLS_INSTRUMENT, 0, -1, -1, -1, -1));
  for (size_t i = 0; i < mirror->instruments.size(); ++i) {
    AddInstrumentNode(m_instrumentsFolder, mirror->instruments[i], static_cast<int>(i));
  }
  SortChildren(m_instrumentsFolder);
  m_wavesFolder = AppendNode(root, WavesFolderLabel(), IMG_FOLDER,
                             new DlsTreeItemData(DLS_WAVE, 0, -1, -1, -1, -1));
  AppendWaveNodes(0);
}

void DlsTreeView::Clear() {
  DeleteAllItems();  // the records leave m_nodes through OnItemDeleted
  m_nodes.clear();
  m_current = nullptr;
  m_copySource = nullptr;
  m_instrumentsFolder = wxTreeItemId();
  m_wavesFolder = wxTreeItemId();
}

wxTreeItemId DlsTreeView::AddInstrumentNode(const wxTreeItemId& parent, const InstrumentNode& node,
                                            int instrument) {
  const wxTreeItemId item =
      AppendNode(parent, InstrumentLabel(instrument), IMG_INSTRUMENT,
                 new DlsTreeItemData(DLS_INSTRUMENT, 0, instrument, -1, -1, -1));
  for (size_t a = 0; a < node.articulations.size(); ++a) {
    AddArticulationNode(item, instrument, -1);
  }
  const int regions = static_cast<int>(node.regions.size());
  const wxTreeItemId folder =
      AppendNode(item, regions == 0 ? RegionFolderLabel() : RegionFolderLabel(regions), IMG_FOLDER,
                 new DlsTreeItemData(DLS_REGION, 0, instrument, -1, -1, -1));
  for (size_t r = 0; r < node.regions.size(); ++r) {
    AppendRegionNode(folder, node.regions[r], instrument, static_cast<int>(r));
  }
  if (!node.regions.empty()) ColourInstrumentRegions(instrument);
  SortChildren(folder);
  UpdateInstrumentListLabel();
  return item;
}

wxTreeItemId DlsTreeView::AddRegionNode(const wxTreeItemId& parent, const RegionNode& node,
                                        int instrument, int region) {
  const wxTreeItemId item = AppendRegionNode(parent, node, instrument, region);
  UpdateRegionListLabel(instrument);
  ColourInstrumentRegions(instrument);
  return item;
}

wxTreeItemId DlsTreeView::AppendRegionNode(const wxTreeItemId& parent, const RegionNode& node,
                                           int instrument, int region) {
  const wxTreeItemId item =
      AppendNode(parent, RegionLabel(instrument, region), IMG_REGION,
                 new DlsTreeItemData(DLS_REGION, 0, instrument, region, -1, -1));
  for (size_t a = 0; a < node.articulations.size(); ++a) {
    AddArticulationNode(item, instrument, region);
  }
  for (size_t s = 0; s < node.waveSettings.size(); ++s) {
    AddWaveSettingNode(item, instrument, region);
  }
  return item;
}

wxTreeItemId DlsTreeView::AddArticulationNode(const wxTreeItemId& parent, int instrument,
                                              int region) {
  // Articulations come first among an instrument's or a region's children.
  auto* record = new DlsTreeItemData(DLS_ARTICULATION, 0, instrument, region, 0, -1);
  m_nodes.push_back(record);
  return PrependItem(parent, _("Articulation"), IMG_ART, IMG_ART, record);
}

wxTreeItemId DlsTreeView::AddWaveSettingNode(const wxTreeItemId& parent, int instrument,
                                             int region) {
  return AppendNode(parent, _("Wave setting"), IMG_WAVE_SETTING,
                    new DlsTreeItemData(DLS_WAVE_SETTING, 0, instrument, region, -1, -1));
}

wxTreeItemId DlsTreeView::AddWaveNode(const wxTreeItemId& parent, int wave) {
  const wxTreeItemId item = AppendWaveNode(parent, wave);
  UpdateWaveListLabel();
  return item;
}

wxTreeItemId DlsTreeView::AppendWaveNode(const wxTreeItemId& parent, int wave) {
  auto* record = new DlsTreeItemData(DLS_WAVE, 0, -1, -1, -1, wave);
  const wxTreeItemId item = AppendNode(parent, WaveLabel(wave), IMG_WAVE, record);
  ShowWaveNode(*record);
  return item;
}

void DlsTreeView::AppendWaveNodes(size_t first) {
  const size_t count = m_document->GetTree()->waves.size();
  for (size_t w = first; w < count; ++w) AppendWaveNode(m_wavesFolder, static_cast<int>(w));
  if (first < count) UpdateWaveListLabel();
  SortChildren(m_wavesFolder);
}

// ---- Labels ----

wxString DlsTreeView::CollectionLabel() const {
  const wxString name =
      ToWx(m_document->GetInfo(DLS_COLLECTION, DlsDocument::kInfoName, 0, -1, -1, -1));
  return CollectionNodeLabel(name, m_document->GetCollectionType());
}

wxString DlsTreeView::InstrumentLabel(int instrument) const {
  const wxString name =
      ToWx(m_document->GetInfo(DLS_INSTRUMENT, DlsDocument::kInfoName, 0, instrument, -1, -1));
  int bankMsb = 0;
  int bankLsb = 0;
  int program = 0;
  bool drum = false;
  m_document->GetMidiLocale(0, instrument, &bankMsb, &bankLsb, &program, &drum);
  return InstrumentNodeLabel(name, bankMsb, bankLsb, program);
}

wxString DlsTreeView::RegionLabel(int instrument, int region) const {
  int keyLow = 0;
  int keyHigh = 0;
  int wave = -1;
  m_document->GetRegionParam(0, instrument, region, DlsDocument::REGION_KEY_LOW, &keyLow);
  m_document->GetRegionParam(0, instrument, region, DlsDocument::REGION_KEY_HIGH, &keyHigh);
  m_document->GetRegionParam(0, instrument, region, DlsDocument::REGION_WAVE, &wave);
  const wxString name =
      ToWx(m_document->GetInfo(DLS_REGION, DlsDocument::kInfoName, 0, instrument, region, -1));
  return RegionNodeLabel(keyLow, keyHigh, name, WaveName(wave));
}

wxString DlsTreeView::WaveName(int wave) const {
  return ToWx(m_document->GetInfo(DLS_WAVE, DlsDocument::kInfoName, 0, -1, -1, wave));
}

wxString DlsTreeView::WaveLabel(int wave) const { return WaveNodeLabel(WaveName(wave)); }

void DlsTreeView::UpdateCollectionNode() {
  if (const DlsTreeItemData* root = FindCollectionNode(0)) {
    SetItemText(root->GetId(), CollectionLabel());
  }
}

void DlsTreeView::SortFolderOf(const DlsTreeItemData& record) {
  const wxTreeItemId parent = GetItemParent(record.GetId());
  if (parent.IsOk()) SortChildren(parent);
}

void DlsTreeView::UpdateInstrumentNode(const DlsTreeItemData& record) {
  SetItemText(record.GetId(), InstrumentLabel(record.instrument));
  SortFolderOf(record);
}

void DlsTreeView::UpdateRegionNode(const DlsTreeItemData& record) {
  SetItemText(record.GetId(), RegionLabel(record.instrument, record.region));
  SortFolderOf(record);
}

void DlsTreeView::ShowWaveNode(const DlsTreeItemData& record) {
  // Setting a text measures it; an unchanged one is left alone.
  const wxString label = WaveLabel(record.wave);
  if (GetItemText(record.GetId()) != label) SetItemText(record.GetId(), label);
  SetItemTextColour(record.GetId(),
                    TeskNodeColour(IsTeskDisplayOn() && IsWaveTooLong(record.wave)));
}

void DlsTreeView::UpdateWaveNode(const DlsTreeItemData& record) {
  ShowWaveNode(record);
  SortFolderOf(record);
}

void DlsTreeView::UpdateInstrumentListLabel() {
  const DlsTree* mirror = m_document->GetTree();
  if (m_instrumentsFolder.IsOk() && mirror != nullptr) {
    SetItemText(m_instrumentsFolder,
                InstrumentsFolderLabel(static_cast<int>(mirror->instruments.size())));
  }
}

void DlsTreeView::UpdateRegionListLabel(int instrument) {
  const DlsTree* mirror = m_document->GetTree();
  const DlsTreeItemData* folder = FindNode(0, instrument, -1, DLS_REGION);
  if (folder == nullptr || mirror == nullptr || instrument < 0 ||
      static_cast<size_t>(instrument) >= mirror->instruments.size()) {
    return;
  }
  const size_t count = mirror->instruments[static_cast<size_t>(instrument)].regions.size();
  SetItemText(folder->GetId(), RegionFolderLabel(static_cast<int>(count)));
}

void DlsTreeView::UpdateWaveListLabel() {
  const DlsTree* mirror = m_document->GetTree();
  if (m_wavesFolder.IsOk() && mirror != nullptr) {
    SetItemText(m_wavesFolder, WavesFolderLabel(static_cast<int>(mirror->waves.size())));
  }
}

// ---- Colours ----

bool DlsTreeView::IsWaveTooLong(int wave) const {
  const DlsTree* mirror = m_document->GetTree();
  if (mirror == nullptr || wave < 0 || static_cast<size_t>(wave) >= mirror->waves.size()) {
    return false;
  }
  return IsTeskWaveTooLong(mirror->waves[static_cast<size_t>(wave)].sampleCount);
}

bool DlsTreeView::IsRegionTooLong(int instrument, int region) const {
  cDlsList* list = cDls_GetRegionList(m_document->GetCollection(), instrument, region);
  u32 wave = 0;
  if (list == nullptr || !cDlsRgn_GetWaveIndex(list, &wave) || wave > INT32_MAX) return false;
  return IsWaveTooLong(static_cast<int>(wave));
}

void DlsTreeView::ColourWaveNodes() {
  for (const DlsTreeItemData* record : m_nodes) {
    if (record->kind == DLS_WAVE && record->wave != -1) {
      SetItemTextColour(record->GetId(),
                        TeskNodeColour(IsTeskDisplayOn() && IsWaveTooLong(record->wave)));
    }
  }
}

void DlsTreeView::ColourRegionNodes() {
  const DlsTree* mirror = m_document->GetTree();
  if (mirror == nullptr) return;
  for (size_t i = 0; i < mirror->instruments.size(); ++i) {
    ColourInstrumentRegions(static_cast<int>(i));
  }
}

void DlsTreeView::ColourInstrumentRegions(int instrument) {
  const bool display = IsTeskDisplayOn();
  bool anyRed = false;
  for (const DlsTreeItemData* record : m_nodes) {
    if (record->kind != DLS_REGION || record->instrument != instrument || record->region == -1) {
      continue;
    }
    const bool red = display && IsRegionTooLong(instrument, record->region);
    SetItemTextColour(record->GetId(), TeskNodeColour(red));
    anyRed = anyRed || red;
  }
  if (const DlsTreeItemData* node = FindInstrumentNode(0, instrument)) {
    if (instrument != -1) SetItemTextColour(node->GetId(), TeskNodeColour(anyRed));
  }
}

// ---- Renumbering and deletion ----

void DlsTreeView::ShiftIndexes(DlsItemKind first, DlsItemKind last, int instrument,
                               int DlsTreeItemData::*field, int from, int delta) {
  for (DlsTreeItemData* record : m_nodes) {
    if (record->kind < first || record->kind > last) continue;
    if (instrument != -1 && record->instrument != instrument) continue;
    if (record->*field >= from) record->*field += delta;
  }
}

void DlsTreeView::DropRecords(DlsItemKind first, DlsItemKind last, int instrument,
                              int DlsTreeItemData::*field, int index) {
  const auto doomed = [&](const DlsTreeItemData* record) {
    return record->kind >= first && record->kind <= last &&
           (instrument == -1 || record->instrument == instrument) && record->*field == index;
  };
  m_nodes.erase(std::remove_if(m_nodes.begin(), m_nodes.end(), doomed), m_nodes.end());
}

void DlsTreeView::DeleteNode(const wxTreeItemId& item) {
  const wxTreeItemId selected = GetSelection();
  bool selectionInside = false;
  for (wxTreeItemId walk = selected; walk.IsOk(); walk = GetItemParent(walk)) {
    if (walk == item) selectionInside = true;
  }
  if (selectionInside) {
    wxTreeItemId neighbour = GetNextSibling(item);
    if (!neighbour.IsOk()) neighbour = GetPrevSibling(item);
    if (!neighbour.IsOk()) neighbour = GetItemParent(item);
    if (neighbour.IsOk()) SelectItem(neighbour);
  }
  Delete(item);
}

void DlsTreeView::ForgetRegion(int instrument, int region) {
  const DlsTreeItemData* record = FindNode(0, instrument, region, DLS_REGION);
  if (record == nullptr || region < 0) return;
  const wxTreeItemId item = record->GetId();
  DropRecords(DLS_REGION, DLS_ARTICULATION, instrument, &DlsTreeItemData::region, region);
  ShiftIndexes(DLS_REGION, DLS_ARTICULATION, instrument, &DlsTreeItemData::region, region + 1, -1);
  UpdateRegionListLabel(instrument);
  DeleteNode(item);
}
