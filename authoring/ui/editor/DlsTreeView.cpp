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

// Add numbers the pictures from 0 in the array's order, and AppendNode passes NodeImage values as
// those numbers. A picture inserted in one list and not in the other shifts the icons of the nodes
// after it.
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
  // AssignImageList hands the list to the control, which deletes it; SetImageList would leave that
  // to this class.
  AssignImageList(MakeNodeImages());
  Bind(wxEVT_TREE_SEL_CHANGED, &DlsTreeView::OnSelChanged, this, ID_TREE);
  Bind(wxEVT_TREE_DELETE_ITEM, &DlsTreeView::OnItemDeleted, this, ID_TREE);
  Bind(wxEVT_TREE_ITEM_EXPANDING, &DlsTreeView::OnItemExpanding, this, ID_TREE);
  Bind(wxEVT_RIGHT_DOWN, &DlsTreeView::ShowContextMenu, this);
  Bind(wxEVT_LEFT_DCLICK, &DlsTreeView::OnDoubleClick, this);
  BindContextCommands();
  m_context.hub.AddListener(this, &DlsTreeView::ViewMessageThunk);
}

DlsTreeView::~DlsTreeView() {
  // Leaving the hub comes first, so that no view message reaches the tree while its nodes are
  // being taken down.
  m_context.hub.RemoveListener(this);
  // The records go while this object is whole: the control's own destructor
  // would announce their deletion to a view that is already gone.
  Unbind(wxEVT_TREE_SEL_CHANGED, &DlsTreeView::OnSelChanged, this, ID_TREE);
  Unbind(wxEVT_TREE_DELETE_ITEM, &DlsTreeView::OnItemDeleted, this, ID_TREE);
  DeleteAllItems();
}

bool DlsTreeView::IsTeskDisplayOn() const { return m_context.services.IsTeskDisplayOn(); }

bool DlsTreeView::Show(bool show) {
  // The synthesizer is served on each call, even when the window already is in the wanted state
  // and wxTreeCtrl::Show returns false.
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

// The cast relies on nodes being created with a DlsTreeItemData, as AppendNode and
// PrependArticulationNode do. An invalid item gives null, which is how SelectedRecord reports that
// nothing is selected.
DlsTreeItemData* DlsTreeView::Record(const wxTreeItemId& item) const {
  if (!item.IsOk()) return nullptr;
  return static_cast<DlsTreeItemData*>(GetItemData(item));
}

DlsTreeItemData* DlsTreeView::SelectedRecord() const { return Record(GetSelection()); }

// ---- Lookups ----

DlsTreeItemData* DlsTreeView::MadeNode(int collection, DlsItemKind kind, int instrument, int region,
                                       int wave) const {
  if (collection < 0) return nullptr;
  // The first match in the order made wins. The articulation index is not compared, so several
  // articulations of one owner look alike here. A folder is found by its -1: region -1 with
  // instrument 2 and DLS_REGION is the region folder of instrument 2.
  for (DlsTreeItemData* record : m_nodes) {
    if (record->kind == kind && record->collection == collection &&
        record->instrument == instrument && record->region == region && record->wave == wave) {
      return record;
    }
  }
  return nullptr;
}

// Fills the branch before searching, because MadeNode sees only nodes that exist. For DLS_REGION,
// instrument 3 and region -1, the instruments folder is filled, then instrument 3, and its region
// folder is returned. The wave index stays at -1, so a single wave needs FindWaveNode.
DlsTreeItemData* DlsTreeView::FindNode(int collection, int instrument, int region,
                                       DlsItemKind kind) {
  if (collection < 0) return nullptr;
  MakeBranchOf(kind, instrument, -1);
  return MadeNode(collection, kind, instrument, region);
}

DlsTreeItemData* DlsTreeView::FindCollectionNode(int collection) {
  return FindNode(collection, -1, -1, DLS_COLLECTION);
}

DlsTreeItemData* DlsTreeView::FindInstrumentNode(int collection, int instrument) {
  return FindNode(collection, instrument, -1, DLS_INSTRUMENT);
}

// A wave of -1 makes nothing and finds the waves folder itself, which BuildTree has already put in
// place.
DlsTreeItemData* DlsTreeView::FindWaveNode(int collection, int wave) {
  if (collection < 0) return nullptr;
  MakeBranchOf(DLS_WAVE, -1, wave);
  return MadeNode(collection, DLS_WAVE, -1, -1, wave);
}

wxTreeItemId DlsTreeView::InstrumentsFolder() {
  MakeChildren(m_instrumentsFolder);
  // The loop walks a copy because MakeChildren pushes new records into m_nodes, which can move the
  // vector's storage and break a running iteration. The copy is taken after the folder is filled,
  // so it holds the instruments. The folder's own record is of the same kind, but its flag is
  // already down and it is passed over.
  for (const DlsTreeItemData* record : std::vector<DlsTreeItemData*>(m_nodes)) {
    if (record->kind == DLS_INSTRUMENT) MakeChildren(record->GetId());
  }
  return m_instrumentsFolder;
}

wxTreeItemId DlsTreeView::WavesFolder() {
  MakeChildren(m_wavesFolder);
  return m_wavesFolder;
}

// ---- Making nodes when they are needed ----

void DlsTreeView::LeaveChildrenToMake(const wxTreeItemId& item) {
  Record(item)->childrenToMake = true;
  // The button lets the user open a node that has no children yet; opening it raises the expanding
  // event, which leads to MakeChildren.
  SetItemHasChildren(item);
}

bool DlsTreeView::MakeChildren(const wxTreeItemId& item) {
  DlsTreeItemData* record = Record(item);
  if (record == nullptr || !record->childrenToMake) return false;
  // The flag goes down before the nodes are added, so a later call returns false and cannot add
  // them a second time.
  record->childrenToMake = false;
  // From now on the children themselves give the node its button.
  SetItemHasChildren(item, false);
  // An item that is neither of the two folders is taken to be an instrument, and its record's
  // index picks the entry to read from the document.
  if (item == m_instrumentsFolder) {
    AppendInstrumentNodes(0);
  } else if (item == m_wavesFolder) {
    AppendWaveNodes(0);
  } else {
    AppendInstrumentChildren(item, record->instrument);
  }
  return true;
}

// Waves lie one step below their folder, while the nodes of an instrument need two steps: the
// instruments folder first, then the instrument. The root and the two folders come from BuildTree
// and need no making.
void DlsTreeView::MakeBranchOf(DlsItemKind kind, int instrument, int wave) {
  if (kind == DLS_WAVE) {
    if (wave >= 0) MakeChildren(m_wavesFolder);
    return;
  }
  if (kind == DLS_COLLECTION || instrument < 0) return;
  MakeChildren(m_instrumentsFolder);
  // With the folder filled, the search fails only for an index the document does not have, and
  // then nothing more is made.
  if (const DlsTreeItemData* owner = MadeNode(0, DLS_INSTRUMENT, instrument, -1)) {
    MakeChildren(owner->GetId());
  }
}

// The event arrives before the branch opens, so the children are there when the control draws
// them. For a node already filled this does nothing.
void DlsTreeView::OnItemExpanding(wxTreeEvent& event) { MakeChildren(event.GetItem()); }

// ---- Building ----

wxTreeItemId DlsTreeView::AppendNode(const wxTreeItemId& parent, const wxString& label,
                                     NodeImage image, DlsTreeItemData* record) {
  // The record joins the lookups here, while the control takes ownership and gives the record its
  // item id in the call below. Until that call returns, GetId on the record is not usable.
  m_nodes.push_back(record);
  // An invalid parent asks for the root, as BuildTree does for the collection. The image is passed
  // twice, for the normal and for the selected state.
  if (!parent.IsOk()) return AddRoot(label, image, image, record);
  return AppendItem(parent, label, image, image, record);
}

// The record's kind picks the wording. A count of 0 gives the plain "Region List" and a count of 4
// gives "Region List (4)"; the later Update...ListLabel calls use the counted form even for 0.
wxTreeItemId DlsTreeView::AppendFolder(const wxTreeItemId& parent, int count,
                                       DlsTreeItemData* record) {
  const auto label = [record, count] {
    switch (record->kind) {
      case DLS_INSTRUMENT:
        return count == 0 ? InstrumentsFolderLabel() : InstrumentsFolderLabel(count);
      case DLS_REGION:
        return count == 0 ? RegionFolderLabel() : RegionFolderLabel(count);
      default:
        return count == 0 ? WavesFolderLabel() : WavesFolderLabel(count);
    }
  };
  return AppendNode(parent, label(), IMG_FOLDER, record);
}

void DlsTreeView::BuildTree() {
  // Clearing comes before the check for a document, so a closed collection leaves an empty tree.
  Clear();
  const DlsTree* mirror = m_document != nullptr ? m_document->GetTree() : nullptr;
  if (mirror == nullptr) return;
  const wxTreeItemId root = AppendNode(wxTreeItemId(), CollectionLabel(), IMG_FOLDER,
                                       new DlsTreeItemData(DLS_COLLECTION, 0, -1, -1, -1, -1));
  // The control marks a new root selected without telling anyone; nothing is
  // selected until the user (or the control, when idle) selects a node.
  Unselect();
  const int instruments = static_cast<int>(mirror->instruments.size());
  m_instrumentsFolder =
      AppendFolder(root, instruments, new DlsTreeItemData(DLS_INSTRUMENT, 0, -1, -1, -1, -1));
  // An empty folder is not marked and shows no button. MakeChildren then returns false for it, so
  // the first instrument added later takes the plain append path.
  if (instruments > 0) LeaveChildrenToMake(m_instrumentsFolder);
  const int waves = static_cast<int>(mirror->waves.size());
  m_wavesFolder = AppendFolder(root, waves, new DlsTreeItemData(DLS_WAVE, 0, -1, -1, -1, -1));
  if (waves > 0) LeaveChildrenToMake(m_wavesFolder);
}

void DlsTreeView::Clear() {
  DeleteAllItems();  // the records leave m_nodes through OnItemDeleted
  m_nodes.clear();
  // Both pointers refer to records that the control has just freed with their nodes, so they must
  // not outlive the call above.
  m_current = nullptr;
  m_copySource = nullptr;
  // Invalid ids make the list label updates skip their work until BuildTree sets the folders
  // again.
  m_instrumentsFolder = wxTreeItemId();
  m_wavesFolder = wxTreeItemId();
}

wxTreeItemId DlsTreeView::AddInstrumentNode(int instrument) {
  // The document must already hold the new instrument. Suppose it is the sixth: in an unfilled
  // folder MakeChildren makes all six and the new one is looked up, while in a filled folder only
  // index 5 is appended. Doing both would show it twice.
  const wxTreeItemId item = MakeChildren(m_instrumentsFolder)
                                ? MadeNode(0, DLS_INSTRUMENT, instrument, -1)->GetId()
                                : AppendInstrumentNode(instrument);
  UpdateInstrumentListLabel();
  return item;
}

wxTreeItemId DlsTreeView::AppendInstrumentNode(int instrument) {
  const wxTreeItemId item =
      AppendNode(m_instrumentsFolder, InstrumentLabel(instrument), IMG_INSTRUMENT,
                 new DlsTreeItemData(DLS_INSTRUMENT, 0, instrument, -1, -1, -1));
  // Even an instrument without regions gets a region folder when it is filled, so each instrument
  // is marked as having children.
  LeaveChildrenToMake(item);
  // Without regions nothing can be too long, and a new node keeps the control's default colour.
  if (!m_document->GetTree()->instruments[static_cast<size_t>(instrument)].regions.empty()) {
    ShowInstrumentColour(item, instrument);
  }
  return item;
}

void DlsTreeView::AddInstrumentNodes(size_t first) {
  const size_t count = m_document->GetTree()->instruments.size();
  // When the folder was still unfilled, MakeChildren has made the nodes from index 0 and `first`
  // no longer matters.
  if (!MakeChildren(m_instrumentsFolder)) AppendInstrumentNodes(first);
  // When `first` equals the count nothing was gained, and the label keeps its form.
  if (first < count) UpdateInstrumentListLabel();
}

void DlsTreeView::AppendInstrumentNodes(size_t first) {
  const size_t count = m_document->GetTree()->instruments.size();
  for (size_t i = first; i < count; ++i) AppendInstrumentNode(static_cast<int>(i));
  // One sort after the loop orders the folder by label. Sorting moves the nodes only: each record
  // keeps the document's index, so a node's place in the tree must not be used as an index.
  SortChildren(m_instrumentsFolder);
}

void DlsTreeView::AppendInstrumentChildren(const wxTreeItemId& item, int instrument) {
  const InstrumentNode& node = m_document->GetTree()->instruments[static_cast<size_t>(instrument)];
  // These articulations belong to the instrument itself, which their region index of -1 records.
  // The document's articulations are only counted here; each record gets the articulation index 0.
  for (size_t a = 0; a < node.articulations.size(); ++a) {
    PrependArticulationNode(item, instrument, -1);
  }
  const wxTreeItemId folder =
      AppendFolder(item, static_cast<int>(node.regions.size()),
                   new DlsTreeItemData(DLS_REGION, 0, instrument, -1, -1, -1));
  for (size_t r = 0; r < node.regions.size(); ++r) {
    AppendRegionNode(folder, node.regions[r], instrument, static_cast<int>(r));
  }
  // Only the region folder is sorted. Sorting the instrument's own children would mix its
  // articulations with the folder by their texts.
  SortChildren(folder);
}

wxTreeItemId DlsTreeView::AddRegionNode(int instrument, int region) {
  // The region's owner is made: the command that adds a region starts from
  // the instrument or from one of its nodes.
  const wxTreeItemId owner = MadeNode(0, DLS_INSTRUMENT, instrument, -1)->GetId();
  wxTreeItemId item;
  // Filling the owner makes its regions from the document, the new one included, so the node is
  // only looked up. Otherwise it is appended to the region folder, found by region index -1.
  if (MakeChildren(owner)) {
    item = MadeNode(0, DLS_REGION, instrument, region)->GetId();
  } else {
    const RegionNode& node = m_document->GetTree()
                                 ->instruments[static_cast<size_t>(instrument)]
                                 .regions[static_cast<size_t>(region)];
    item = AppendRegionNode(MadeNode(0, DLS_REGION, instrument, -1)->GetId(), node, instrument,
                            region);
  }
  UpdateRegionListLabel(instrument);
  // The new region can turn its instrument red, so the instrument's colour is worked out again
  // together with its regions.
  ColourInstrumentRegions(instrument);
  return item;
}

wxTreeItemId DlsTreeView::AppendRegionNode(const wxTreeItemId& parent, const RegionNode& node,
                                           int instrument, int region) {
  const wxTreeItemId item =
      AppendNode(parent, RegionLabel(instrument, region), IMG_REGION,
                 new DlsTreeItemData(DLS_REGION, 0, instrument, region, -1, -1));
  // The colour is set at creation because ColourInstrumentRegions reaches only nodes that exist at
  // the time it runs.
  SetItemTextColour(item, TeskNodeColour(IsTeskDisplayOn() && IsRegionTooLong(instrument, region)));
  for (size_t a = 0; a < node.articulations.size(); ++a) {
    PrependArticulationNode(item, instrument, region);
  }
  for (size_t s = 0; s < node.waveSettings.size(); ++s) {
    AddWaveSettingNode(item, instrument, region);
  }
  return item;
}

wxTreeItemId DlsTreeView::AddArticulationNode(const wxTreeItemId& owner, int instrument,
                                              int region) {
  // An instrument may still be unfilled, and filling it brings the new articulation along. A
  // region is made together with its children, so MakeChildren returns false and the node is put
  // in directly.
  if (MakeChildren(owner)) return MadeNode(0, DLS_ARTICULATION, instrument, region)->GetId();
  return PrependArticulationNode(owner, instrument, region);
}

wxTreeItemId DlsTreeView::PrependArticulationNode(const wxTreeItemId& owner, int instrument,
                                                  int region) {
  // Articulations come first among an instrument's or a region's children.
  auto* record = new DlsTreeItemData(DLS_ARTICULATION, 0, instrument, region, 0, -1);
  // AppendNode can only add at the end, so its bookkeeping is repeated here. Without this entry
  // MadeNode would never find the articulation, and renumbering would miss it.
  m_nodes.push_back(record);
  return PrependItem(owner, _("Articulation"), IMG_ART, IMG_ART, record);
}

// Appending keeps wave settings below the articulations, which are put in at the front. The
// record's wave index stays -1.
wxTreeItemId DlsTreeView::AddWaveSettingNode(const wxTreeItemId& parent, int instrument,
                                             int region) {
  return AppendNode(parent, _("Wave setting"), IMG_WAVE_SETTING,
                    new DlsTreeItemData(DLS_WAVE_SETTING, 0, instrument, region, -1, -1));
}

wxTreeItemId DlsTreeView::AddWaveNode(int wave) {
  // Follows the same two paths as AddInstrumentNode: an unfilled folder makes the new wave with
  // the others, a filled one gains just this node.
  const wxTreeItemId item = MakeChildren(m_wavesFolder)
                                ? MadeNode(0, DLS_WAVE, -1, -1, wave)->GetId()
                                : AppendWaveNode(wave);
  UpdateWaveListLabel();
  return item;
}

wxTreeItemId DlsTreeView::AppendWaveNode(int wave) {
  auto* record = new DlsTreeItemData(DLS_WAVE, 0, -1, -1, -1, wave);
  const wxTreeItemId item = AppendNode(m_wavesFolder, WaveLabel(wave), IMG_WAVE, record);
  // The text was set a moment ago and matches, so this call adds only the colour. It has to follow
  // AppendNode, which gives the record the item id used there.
  ShowWaveNode(*record);
  return item;
}

void DlsTreeView::AddWaveNodes(size_t first) {
  const size_t count = m_document->GetTree()->waves.size();
  if (!MakeChildren(m_wavesFolder)) AppendWaveNodes(first);
  // As with instruments, the label changes only if at least one wave was gained.
  if (first < count) UpdateWaveListLabel();
}

void DlsTreeView::AppendWaveNodes(size_t first) {
  const size_t count = m_document->GetTree()->waves.size();
  for (size_t w = first; w < count; ++w) AppendWaveNode(static_cast<int>(w));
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
  // The drum flag is fetched because the call returns it, but the label does not show it.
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
  // The wave's name is passed along even when the region has its own, and RegionNodeLabel chooses.
  // Keys 48 and 59, no region name and a wave named "Bass" give " 48 ->  59 / Bass".
  return RegionNodeLabel(keyLow, keyHigh, name, WaveName(wave));
}

// Returns the bare name, which may be empty. WaveLabel replaces an empty one with a general word,
// while region labels use it as it is.
wxString DlsTreeView::WaveName(int wave) const {
  return ToWx(m_document->GetInfo(DLS_WAVE, DlsDocument::kInfoName, 0, -1, -1, wave));
}

wxString DlsTreeView::WaveLabel(int wave) const { return WaveNodeLabel(WaveName(wave)); }

void DlsTreeView::UpdateCollectionNode() {
  // With no collection open there is no root record, and the call does nothing.
  if (const DlsTreeItemData* root = MadeNode(0, DLS_COLLECTION, -1, -1)) {
    SetItemText(root->GetId(), CollectionLabel());
  }
}

// A new label can change a node's place among its siblings, so the update methods sort the parent
// afterwards. The root has no parent and is left alone.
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

// Does not sort, so that AppendWaveNodes can sort once after its loop; UpdateWaveNode adds the
// sort for a single change.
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
    // The counted form is used even when the last instrument has gone, which gives a count of 0.
    SetItemText(m_instrumentsFolder,
                InstrumentsFolderLabel(static_cast<int>(mirror->instruments.size())));
  }
}

void DlsTreeView::UpdateRegionListLabel(int instrument) {
  const DlsTree* mirror = m_document->GetTree();
  const DlsTreeItemData* folder = MadeNode(0, DLS_REGION, instrument, -1);
  // The region folder exists only once its instrument has been filled. Before that there is
  // nothing to relabel, and AppendFolder will read the count of that moment. The range check
  // guards the index into the document's list.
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
  // An index of -1 or one past the end counts as not too long, so such a node is shown in black.
  if (mirror == nullptr || wave < 0 || static_cast<size_t>(wave) >= mirror->waves.size()) {
    return false;
  }
  return IsTeskWaveTooLong(mirror->waves[static_cast<size_t>(wave)].sampleCount);
}

bool DlsTreeView::IsWaveOfCollection(int collection, int wave) const {
  const DlsTree* mirror = m_document->GetTree();
  // The open collection has index 0, and any other index fails. With three waves the indexes 0 to
  // 2 pass and 3 does not.
  return collection == 0 && mirror != nullptr && wave >= 0 &&
         static_cast<size_t>(wave) < mirror->waves.size();
}

bool DlsTreeView::IsRegionTooLong(int instrument, int region) const {
  cDlsList* list = cDls_GetRegionList(m_document->GetCollection(), instrument, region);
  u32 wave = 0;
  // The order matters: the list must exist before its wave index is read, and the index must fit
  // an int before the cast below. A region without a list or a readable wave index counts as not
  // too long.
  if (list == nullptr || !cDlsRgn_GetWaveIndex(list, &wave) || wave > INT32_MAX) return false;
  return IsWaveTooLong(static_cast<int>(wave));
}

void DlsTreeView::ColourWaveNodes() {
  for (const DlsTreeItemData* record : m_nodes) {
    // The waves folder has the same kind but a wave index of -1, and keeps its colour. Waves not
    // made yet are coloured by ShowWaveNode when they are appended.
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
  for (const DlsTreeItemData* record : m_nodes) {
    // Region index -1 is the region folder, which is not coloured.
    if (record->kind != DLS_REGION || record->instrument != instrument || record->region == -1) {
      continue;
    }
    SetItemTextColour(record->GetId(),
                      TeskNodeColour(display && IsRegionTooLong(instrument, record->region)));
  }
  if (const DlsTreeItemData* node = MadeNode(0, DLS_INSTRUMENT, instrument, -1)) {
    // Instrument -1 would match the record of the instruments folder, which must keep its colour.
    if (instrument != -1) ShowInstrumentColour(node->GetId(), instrument);
  }
}

void DlsTreeView::ShowInstrumentColour(const wxTreeItemId& item, int instrument) {
  // With the display off the regions are not examined at all, and the node returns to black.
  SetItemTextColour(item, TeskNodeColour(IsTeskDisplayOn() && HasRegionTooLong(instrument)));
}

// Asks the document and not the nodes, so an instrument that was never expanded still shows the
// right colour. The search stops at the first region that is too long.
bool DlsTreeView::HasRegionTooLong(int instrument) const {
  const DlsTree* mirror = m_document->GetTree();
  if (mirror == nullptr || instrument < 0 ||
      static_cast<size_t>(instrument) >= mirror->instruments.size()) {
    return false;
  }
  const size_t regions = mirror->instruments[static_cast<size_t>(instrument)].regions.size();
  for (size_t r = 0; r < regions; ++r) {
    if (IsRegionTooLong(instrument, static_cast<int>(r))) return true;
  }
  return false;
}

// ---- Renumbering and deletion ----

void DlsTreeView::ShiftIndexes(DlsItemKind first, DlsItemKind last, int instrument,
                               int DlsTreeItemData::*field, int from, int delta) {
  for (DlsTreeItemData* record : m_nodes) {
    // The range of kinds rests on the order of the DlsItemKind enumerators, so reordering them
    // changes which records move.
    if (record->kind < first || record->kind > last) continue;
    if (instrument != -1 && record->instrument != instrument) continue;
    // With `from` 3 and `delta` -1, indexes 3 and 4 become 2 and 3 while 0 to 2 stay. Folders hold
    // -1 and stay too, as long as `from` is 0 or more.
    if (record->*field >= from) record->*field += delta;
  }
}

void DlsTreeView::DropRecords(DlsItemKind first, DlsItemKind last, int instrument,
                              int DlsTreeItemData::*field, int index) {
  const auto doomed = [&](const DlsTreeItemData* record) {
    return record->kind >= first && record->kind <= last &&
           (instrument == -1 || record->instrument == instrument) && record->*field == index;
  };
  // Only the pointers leave the list; the records live on until the control deletes their nodes.
  // This must happen before ShiftIndexes, or the next item would already carry the same index and
  // be dropped as well.
  m_nodes.erase(std::remove_if(m_nodes.begin(), m_nodes.end(), doomed), m_nodes.end());
}

void DlsTreeView::DeleteNode(const wxTreeItemId& item) {
  const wxTreeItemId selected = GetSelection();
  bool selectionInside = false;
  // Climbs from the selection to the root, so a selected descendant counts as inside just as the
  // item itself does.
  for (wxTreeItemId walk = selected; walk.IsOk(); walk = GetItemParent(walk)) {
    if (walk == item) selectionInside = true;
  }
  if (selectionInside) {
    wxTreeItemId neighbour = GetNextSibling(item);
    if (!neighbour.IsOk()) neighbour = GetPrevSibling(item);
    if (!neighbour.IsOk()) neighbour = GetItemParent(item);
    // The move comes before the deletion, while the neighbour can still be found from the item.
    // Callers renumber first, as ForgetRegion does, so that the neighbour's record already holds
    // its new index when the selection is announced.
    if (neighbour.IsOk()) SelectItem(neighbour);
  }
  Delete(item);
}

void DlsTreeView::ForgetRegion(int instrument, int region) {
  // The document has lost the region already: a branch that is not made
  // yet is made later without it.
  const DlsTreeItemData* record = MadeNode(0, DLS_REGION, instrument, region);
  // A negative index would match the region folder, which has to stay when a region goes.
  if (record == nullptr || region < 0) return;
  // The item is kept now because after the two calls below a search for this index would find the
  // following region, or nothing.
  const wxTreeItemId item = record->GetId();
  DropRecords(DLS_REGION, DLS_ARTICULATION, instrument, &DlsTreeItemData::region, region);
  // If region 1 of four is removed, the records of regions 2 and 3 become 1 and 2. The
  // instrument's own articulations hold region -1 and are not touched by either call.
  ShiftIndexes(DLS_REGION, DLS_ARTICULATION, instrument, &DlsTreeItemData::region, region + 1, -1);
  UpdateRegionListLabel(instrument);
  DeleteNode(item);
}
