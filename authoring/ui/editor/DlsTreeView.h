// The collection tree: the left-hand view of the DLS editor. It shows the
// document's open collection as a tree of nodes (collection, instruments,
// regions, articulations, wave settings, waves), announces every change of
// selection to the other views as a view message, hands the selected region
// to the synthesizer, follows the selections and edits the other views
// announce, and carries the File and Edit commands the main frame forwards
// and its own context menu. Every node's record keeps the document's indexes
// of its item; each command renumbers the records it moves. The nodes below
// a folder or an instrument are made, from the document, when that node is
// first expanded or looked into (MakeChildren is the one place that does
// it); until then the node shows its button and nothing else. GUI thread
// only.
#ifndef MELVANE_UI_EDITOR_DLSTREEVIEW_H
#define MELVANE_UI_EDITOR_DLSTREEVIEW_H

#include <wx/treectrl.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "document/DlsTree.h"
#include "hub/ViewContext.h"

struct CommandContext;
class DlsDocument;
class DlsPropertiesDialog;
class DlsTreeItemData;
class kxMessage;
struct ViewSelection;
class wxMenu;

class DlsTreeView : public wxTreeCtrl {
 public:
  enum { ID_TREE = 1000 };

  // The ids of the context menu's commands.
  enum ContextCommandId {
    CMD_NEW_DLS = 0,
    CMD_OPEN_DLS = 1,
    CMD_SAVE = 2,
    CMD_SAVE_AS = 3,
    CMD_CLOSE_DLS = 4,
    CMD_IMPORT_DLS = 5,
    CMD_EXPORT_ITEM = 6,
    CMD_TYPE_BASIC = 7,
    CMD_TYPE_OPTIONAL = 8,
    CMD_TESK_CONVERT = 9,
    CMD_INSERT_INSTRUMENT = 10,
    CMD_REMOVE_INSTRUMENT = 11,
    CMD_INSERT_REGION = 12,
    CMD_REMOVE_REGION = 13,
    CMD_INSERT_ARTICULATION = 14,
    CMD_REMOVE_ARTICULATION = 15,
    CMD_DEFAULT_ARTICULATION = 16,
    CMD_INSERT_WAVE_SETTING = 17,
    CMD_REMOVE_WAVE_SETTING = 18,
    CMD_INSERT_WAVE = 19,
    CMD_REMOVE_WAVE = 20,
    CMD_PLAY_WAVE = 21,
    CMD_WAVE_USERS = 22,
    CMD_EXPORT_WAVE = 23,
    CMD_PROPERTIES = 24,
    CMD_COPY = 5031,
    CMD_PASTE = 5032,
  };

  // The order of the images in the tree's image list.
  enum NodeImage { IMG_ART, IMG_WAVE, IMG_INSTRUMENT, IMG_REGION, IMG_FOLDER, IMG_WAVE_SETTING };

  DlsTreeView(wxWindow* parent, const ViewContext& context, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  ~DlsTreeView() override;

  // Hands the selection to the synthesizer (none when hiding), then shows or
  // hides the window.
  bool Show(bool show = true) override;

  // The selected node's selection code and indexes; all -1 with nothing selected.
  void GetCurrentItemInfo(int& code, int& collection, int& instrument, int& region,
                          int& articulation, int& wave) const;

  // ---- Commands (DlsTreeViewCommands.cpp) ----
  void NewDls();
  void ChooseAndOpenDls();
  void OpenDls(const wxString& path);
  void Save();
  void SaveAs();
  // Asks to save a modified collection, then closes it. A save that was
  // refused or failed keeps the collection open and returns false; with
  // `offerCancel` the question also offers Cancel, which does the same.
  bool CloseDls(bool offerCancel = false);
  // Asks to save a modified collection; false when a save was tried and failed.
  bool QuerySave();
  void ImportDls();
  void ExportItem();
  void ChangeType();
  void ShowTeskConvertDialog();
  void InsertInstrument();
  void RemoveInstrument();
  void InsertRegion();
  void RemoveRegion();
  void InsertArticulation();
  void RemoveArticulation();
  void SetDefaultArticulation();
  void InsertWaveSetting();
  void RemoveWaveSetting();
  void InsertWave();
  void RemoveWave();
  void PlaySelectedWave();
  void ShowWaveUsers();
  void ExportWave();
  void ShowPropertiesDialog();
  // Called by the Properties dialog when it is closed.
  void ClosePropertiesDialog();
  void CopySelected();
  void Paste();
  void RemoveSelected();
  bool CanCopy() const;
  bool CanPaste() const;

  // The context menu of the selected node.
  std::unique_ptr<wxMenu> BuildContextMenu() const;
  // "\n<instrument> Region a-Region b..." for every region that uses the wave.
  wxString WaveUsersText(int wave) const;

  // ---- Nodes (DlsTreeView.cpp) ----
  // Lookups over the records; null when nothing matches or the collection
  // index is negative. Index -1 finds the folder of that kind. A lookup
  // first makes the nodes down to the one it looks for, and that node's
  // children.
  DlsTreeItemData* FindCollectionNode(int collection);
  DlsTreeItemData* FindInstrumentNode(int collection, int instrument);
  DlsTreeItemData* FindNode(int collection, int instrument, int region, DlsItemKind kind);
  DlsTreeItemData* FindWaveNode(int collection, int wave);

  // Hands the record's region (its instrument cut to the region's key range)
  // to the synthesizer; any other record, or none, silences it.
  void LoadSelectionIntoSynth(const DlsTreeItemData* record);

  // Every made node's record, in the order made; the tree control owns them.
  const std::vector<DlsTreeItemData*>& Nodes() const { return m_nodes; }
  const DlsTreeItemData* Current() const { return m_current; }
  const DlsTreeItemData* CopySource() const { return m_copySource; }
  // The folders, with every node below them made, for walking them with the
  // control's own functions.
  wxTreeItemId InstrumentsFolder();
  wxTreeItemId WavesFolder();
  DlsPropertiesDialog* PropertiesDialog() const { return m_propertiesDialog; }
  DlsTreeItemData* Record(const wxTreeItemId& item) const;
  DlsTreeItemData* SelectedRecord() const;

 private:
  // Building and labelling (DlsTreeView.cpp).
  // The root and the two folders; the folders' nodes are left to be made.
  void BuildTree();
  void Clear();
  wxTreeItemId AppendNode(const wxTreeItemId& parent, const wxString& label, NodeImage image,
                          DlsTreeItemData* record);
  // A folder with the label for `count` nodes, leaving them to be made.
  wxTreeItemId AppendFolder(const wxTreeItemId& parent, int count, DlsTreeItemData* record);
  void LeaveChildrenToMake(const wxTreeItemId& item);
  // Makes the children the node left to be made, from the document as it is
  // now; false when it has none left (they were made, or it never had any).
  bool MakeChildren(const wxTreeItemId& item);
  // Makes the nodes down to where a node of that kind and indexes would be,
  // and the children of the instrument it belongs to.
  void MakeBranchOf(DlsItemKind kind, int instrument, int wave);
  void OnItemExpanding(wxTreeEvent& event);
  // A made node that matches, without making any.
  DlsTreeItemData* MadeNode(int collection, DlsItemKind kind, int instrument, int region,
                            int wave = -1) const;
  // Add*: the node of an item the document has just gained, with the labels
  // and colours around it brought up to date. A parent whose children are
  // still to be made makes them all instead, the new one among them.
  // Append*: the node alone, for filling a folder at once.
  wxTreeItemId AddInstrumentNode(int instrument);
  wxTreeItemId AppendInstrumentNode(int instrument);
  // The instruments from `first` to the last, into the instruments folder.
  void AddInstrumentNodes(size_t first);
  void AppendInstrumentNodes(size_t first);
  // An instrument's articulations and region folder with its regions.
  void AppendInstrumentChildren(const wxTreeItemId& item, int instrument);
  wxTreeItemId AddRegionNode(int instrument, int region);
  wxTreeItemId AppendRegionNode(const wxTreeItemId& parent, const RegionNode& node, int instrument,
                                int region);
  wxTreeItemId AddArticulationNode(const wxTreeItemId& owner, int instrument, int region);
  wxTreeItemId PrependArticulationNode(const wxTreeItemId& owner, int instrument, int region);
  // Regions are made with their instrument, so a region has its children.
  wxTreeItemId AddWaveSettingNode(const wxTreeItemId& parent, int instrument, int region);
  wxTreeItemId AddWaveNode(int wave);
  wxTreeItemId AppendWaveNode(int wave);
  // The waves from `first` to the last, into the waves folder, sorted.
  void AddWaveNodes(size_t first);
  void AppendWaveNodes(size_t first);
  wxString CollectionLabel() const;
  wxString InstrumentLabel(int instrument) const;
  wxString RegionLabel(int instrument, int region) const;
  wxString WaveLabel(int wave) const;
  void UpdateCollectionNode();
  void UpdateInstrumentNode(const DlsTreeItemData& record);
  void UpdateRegionNode(const DlsTreeItemData& record);
  void UpdateWaveNode(const DlsTreeItemData& record);
  void ShowWaveNode(const DlsTreeItemData& record);
  void UpdateInstrumentListLabel();
  void UpdateRegionListLabel(int instrument);
  void UpdateWaveListLabel();
  void ColourWaveNodes();
  void ColourRegionNodes();
  void ColourInstrumentRegions(int instrument);
  // Red when a region of the instrument is too long, else black.
  void ShowInstrumentColour(const wxTreeItemId& item, int instrument);
  bool IsRegionTooLong(int instrument, int region) const;
  bool HasRegionTooLong(int instrument) const;
  bool IsWaveTooLong(int wave) const;
  bool IsWaveOfCollection(int collection, int wave) const;
  void SortFolderOf(const DlsTreeItemData& record);

  // Renumbering: records of the kinds from `first` to `last` (and of
  // `instrument` when it is not -1) whose `field` is `from` or more move by
  // `delta`; the others' records stay.
  void ShiftIndexes(DlsItemKind first, DlsItemKind last, int instrument,
                    int DlsTreeItemData::*field, int from, int delta);
  // Forgets the records of an item that is about to be deleted.
  void DropRecords(DlsItemKind first, DlsItemKind last, int instrument, int DlsTreeItemData::*field,
                   int index);
  // Deletes a node with its children. When the selection is inside it, a
  // neighbour is selected (and announced) first: the next sibling, else the
  // previous one, else the parent.
  void DeleteNode(const wxTreeItemId& item);
  void ForgetRegion(int instrument, int region);

  // Selection and view messages (DlsTreeViewSelection.cpp).
  void OnSelChanged(wxTreeEvent& event);
  void OnItemDeleted(wxTreeEvent& event);
  void HandleSelection(const wxTreeItemId& item);
  void SelectQuietly(const DlsTreeItemData* record);
  void SelectAnnounced(const DlsTreeItemData* record);
  // The tree takes the keyboard after a selection while it is on the
  // screen; a hidden tree (the convertor shown) leaves the focus where it is.
  void FocusWhenShown();
  static void ViewMessageThunk(void* object, kxMessage* message);
  void OnViewMessage(const kxMessage& message);
  // Selects the node another view announced.
  void FollowSelection(const ViewSelection& selection);
  // Relabels the regions on `wave`, or every region for -1.
  void RelabelRegionsOfWave(int wave);
  void BroadcastToOthers(uint32 what, std::initializer_list<int32> indexes = {});
  void BroadcastToAll(uint32 what, std::initializer_list<int32> indexes = {});

  // Commands (DlsTreeViewCommands.cpp).
  void BindContextCommands();
  // What the context menu's rules read of the selected node.
  CommandContext ContextOfSelection() const;
  void ShowContextMenu(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  bool SaveDocument();
  bool SaveDocumentAs();
  // Tells the user, once, what the collection just opened lost.
  void ShowDamageReport();
  // Saves to `path`, telling the user why when it fails.
  bool SaveDocumentTo(const wxString& path);
  bool HasArticulation(const DlsTreeItemData& record) const;
  bool HasWaveSetting(const DlsTreeItemData& record) const;
  void RemoveChildOfKind(DlsItemKind kind, uint32 removedMessage);
  void PasteInstrument(const DlsTreeItemData& source, const DlsTreeItemData& target);
  void PasteRegion(const DlsTreeItemData& source, const DlsTreeItemData& target);
  void PasteArticulation(const DlsTreeItemData& source, const DlsTreeItemData& target);
  void PasteWaveSetting(const DlsTreeItemData& source, const DlsTreeItemData& target);
  wxString WaveName(int wave) const;

  bool IsTeskDisplayOn() const;

  ViewContext m_context;
  DlsDocument* m_document;
  std::vector<DlsTreeItemData*> m_nodes;  // not owning
  DlsTreeItemData* m_current = nullptr;
  DlsTreeItemData* m_copySource = nullptr;
  wxTreeItemId m_instrumentsFolder;
  wxTreeItemId m_wavesFolder;
  DlsPropertiesDialog* m_propertiesDialog = nullptr;
  bool m_announce = true;
};

#endif  // MELVANE_UI_EDITOR_DLSTREEVIEW_H
