#include "editor/CommandTable.h"

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/textentry.h>

#include "editor/DlsEditorPanel.h"
#include "editor/DlsTreeView.h"
#include "hub/ViewMessages.h"

namespace {

using T = DlsTreeView;

template <void (DlsTreeView::*command)()>
void OnTree(const CommandTargets& targets, wxCommandEvent&) {
  (targets.tree->*command)();
}

template <void (DlsEditorPanel::*command)(wxCommandEvent&)>
void OnPane(const CommandTargets& targets, wxCommandEvent& event) {
  (targets.pane->*command)(event);
}

void CloseCollection(const CommandTargets& targets, wxCommandEvent&) { targets.tree->CloseDls(); }

// A focused text field keeps its own Copy and Paste; otherwise the tree's
// command, while the tree is shown.
template <void (wxTextEntryBase::*textCommand)(), void (DlsTreeView::*command)()>
void TextFieldFirst(const CommandTargets& targets, wxCommandEvent&) {
  if (auto* text = dynamic_cast<wxTextEntry*>(targets.focus)) {
    (text->*textCommand)();
  } else if (targets.splitterShown) {
    (targets.tree->*command)();
  }
}

const char* ByCollection(const CommandContext& context, const char* none, const char* optional,
                         const char* basic) {
  if (!context.open) return none;
  return context.type == DLS_OPTIONAL ? optional : basic;
}

const char* SaveLabel(const CommandContext& context) {
  return ByCollection(context, "&Save mDLS\tCtrl+S", "&Save as Optional mDLS\tCtrl+S",
                      "&Save Basic mDLS\tCtrl+S");
}

const char* SaveAsLabel(const CommandContext& context) {
  return ByCollection(context, "S&ave mDLS as...\tCtrl+Shift+S",
                      "S&ave as Optional mDLS as...\tCtrl+Shift+S",
                      "S&ave as Basic mDLS as...\tCtrl+Shift+S");
}

const char* SaveContextLabel(const CommandContext& context) {
  return ByCollection(context, "Save mDLS", "Save Optional mDLS", "Save Basic mDLS");
}

const char* SaveAsContextLabel(const CommandContext& context) {
  return ByCollection(context, "Save mDLS as", "Save as Optional mDLS as...",
                      "Save as Basic mDLS as...");
}

const char* ExportLabel(const CommandContext& context) {
  return Selects(context, VM_SELECT_INSTRUMENT) ? "Export Instrument" : "Export Region";
}

const char* DefaultArticulationLabel(const CommandContext& context) {
  return Selects(context, VM_SELECT_ARTICULATION) ? "Set Default Values"
                                                  : "Set Default Articulation Values";
}

constexpr AcceleratorKey Ctrl(int key) { return {wxACCEL_CTRL, key}; }

// clang-format off
const std::vector<CommandRow> kRows = {
    // File
    {.id = ID_NEW_DLS, .contextId = T::CMD_NEW_DLS, .label = "&New DLS\tCtrl+N", .help = "&New DLS file",
     .contextLabel = "New DLS", .toolBitmap = "APP_BAR_NEW", .tooltip = "New",
     .run = OnTree<&T::NewDls>, .route = Route::SplitterShown},
    {.id = ID_OPEN_DLS, .contextId = T::CMD_OPEN_DLS, .label = "&Open DLS\tCtrl+O", .help = "&Open DLS file",
     .contextLabel = "Open DLS", .key = Ctrl('O'), .toolBitmap = "APP_BAR_OPEN", .tooltip = "Open",
     .run = OnTree<&T::ChooseAndOpenDls>, .route = Route::SplitterShown},
    {.id = ID_IMPORT_DLS, .contextId = T::CMD_IMPORT_DLS, .label = "&Import DLS", .help = "&Import DLS",
     .contextLabel = "Import DLS", .run = OnTree<&T::ImportDls>, .route = Route::SplitterShown,
     .update = FrameUpdate::OnOpenOrClose, .enabled = CollectionOpen},
    {.id = ID_CLOSE_DLS, .contextId = T::CMD_CLOSE_DLS, .label = "&Close DLS\t", .help = "&Close the DLS file",
     .contextLabel = "Close DLS", .run = CloseCollection, .route = Route::SplitterShown,
     .update = FrameUpdate::OnOpenOrClose, .enabled = CollectionOpen, .contextEnabled = TreeNotEmpty},
    {.id = ID_SAVE_DLS, .contextId = T::CMD_SAVE, .label = "&Save DLS\tCtrl+S", .help = "&Save DLS file",
     .key = Ctrl('S'), .toolBitmap = "APP_BAR_SAVE", .tooltip = "Save",
     .run = OnTree<&T::Save>, .route = Route::SplitterShown, .update = FrameUpdate::OnOpenOrClose,
     .enabled = CollectionOpen, .contextEnabled = TreeNotEmpty, .labelFor = SaveLabel,
     .contextLabelFor = SaveContextLabel},
    // The key is Ctrl+Alt+S, whatever the label says.
    {.id = ID_SAVE_DLS_AS, .contextId = T::CMD_SAVE_AS, .label = "S&ave mDLS as...\tCtrl+Shift+S",
     .help = "S&ave mDLS file as", .key = {wxACCEL_CTRL | wxACCEL_ALT, 'S'},
     .run = OnTree<&T::SaveAs>, .route = Route::SplitterShown, .update = FrameUpdate::OnOpenOrClose,
     .enabled = CollectionOpen, .contextEnabled = TreeNotEmpty, .labelFor = SaveAsLabel,
     .contextLabelFor = SaveAsContextLabel},
    {.id = ID_TESK_CONVERT, .contextId = T::CMD_TESK_CONVERT, .label = "Convert DLS to Tesk 4.4 compatible",
     .help = "Convert DLS to Tesk 4.4 compatible", .contextLabel = "Convert DLS to Tesk 4.4 compatible",
     .run = OnTree<&T::ShowTeskConvertDialog>, .update = FrameUpdate::WithSaveLabels,
     .enabled = CollectionOpen, .contextEnabled = Always},
    // Edit
    {.id = ID_INSERT_INSTRUMENT, .contextId = T::CMD_INSERT_INSTRUMENT, .label = "Insert &Instrument",
     .help = "Insert Instrument", .contextLabel = "Insert Instrument", .toolBitmap = "APP_BAR_INSTR",
     .tooltip = "Insert Instrument", .run = OnTree<&T::InsertInstrument>, .route = Route::SplitterShown,
     .update = FrameUpdate::WithSelection, .enabled = CanInsertInstrument},
    {.id = ID_INSERT_REGION, .contextId = T::CMD_INSERT_REGION, .label = "Insert &Region",
     .help = "Insert Region", .contextLabel = "Insert Region", .toolBitmap = "APP_BAR_REGION",
     .tooltip = "Insert Region", .run = OnTree<&T::InsertRegion>, .route = Route::SplitterShown,
     .update = FrameUpdate::WithSelection, .enabled = CanInsertRegion},
    {.id = ID_INSERT_ARTICULATION, .contextId = T::CMD_INSERT_ARTICULATION, .label = "Insert &Articulation",
     .help = "Insert Articulation", .contextLabel = "Insert Articulation", .toolBitmap = "APP_BAR_ART",
     .tooltip = "Insert Articulation", .run = OnTree<&T::InsertArticulation>, .refreshAfter = true,
     .update = FrameUpdate::WithSelection, .enabled = CanInsertArticulation},
    {.id = ID_INSERT_WAVE_SETTING, .contextId = T::CMD_INSERT_WAVE_SETTING, .label = "Insert Wave &Setting",
     .help = "Insert Wave Setting", .contextLabel = "Insert Wave Setting", .toolBitmap = "APP_BAR_WAVEP",
     .tooltip = "Insert Wave Setting", .run = OnTree<&T::InsertWaveSetting>, .refreshAfter = true,
     .update = FrameUpdate::WithSelection, .enabled = CanInsertWaveSetting},
    {.id = ID_INSERT_WAVE, .contextId = T::CMD_INSERT_WAVE, .label = "Insert &Wave", .help = "Insert Wave",
     .contextLabel = "Insert Wave", .toolBitmap = "APP_BAR_WAVE", .tooltip = "Insert Wave",
     .run = OnTree<&T::InsertWave>, .route = Route::SplitterShown, .update = FrameUpdate::WithSelection,
     .enabled = CanInsertWave},
    {.id = ID_REMOVE_SELECTED, .label = "&Remove Selected Item", .help = "Remove Selected Item",
     .toolBitmap = "APP_BAR_REMOVE", .tooltip = "Remove Selected Item", .run = OnTree<&T::RemoveSelected>,
     .route = Route::EditorShown, .refreshAfter = true, .update = FrameUpdate::WithSelection,
     .enabled = CanRemoveSelected},
    {.id = ID_TYPE_BASIC, .contextId = T::CMD_TYPE_BASIC, .label = "Change DLS to type Basic",
     .help = "Change DLS to type 1", .contextLabel = "Change DLS to type Basic", .contextHelpIsHelp = true,
     .run = OnTree<&T::ChangeType>, .update = FrameUpdate::WithSaveLabels, .enabled = CollectionIsOptional},
    {.id = ID_TYPE_OPTIONAL, .contextId = T::CMD_TYPE_OPTIONAL, .label = "Change DLS to type Optional",
     .help = "Change DLS to type 2", .contextLabel = "Change DLS to type Optional", .contextHelpIsHelp = true,
     .run = OnTree<&T::ChangeType>, .update = FrameUpdate::WithSaveLabels, .enabled = CollectionIsBasic},
    {.id = ID_EFFECT_MENU, .label = "Effect", .help = "", .update = FrameUpdate::WithSelection,
     .enabled = CanApplyEffects},
    {.id = ID_SET_LOOP, .paneId = kSetLoopId, .label = "Set loop", .help = "Set loop", .paneLabel = "Set Loop",
     .run = OnPane<&DlsEditorPanel::OnSetLoop>, .update = FrameUpdate::WithSaveLabels, .enabled = WaveSelected},
    {.id = ID_CUT, .paneId = kCutId, .label = "Cut", .help = "Cut", .run = OnPane<&DlsEditorPanel::OnCut>,
     .update = FrameUpdate::WithSaveLabels, .enabled = WaveSelected},
    {.id = ID_NORMALIZE, .paneId = kNormalizeId, .label = "Normalize", .help = "Normalize",
     .run = OnPane<&DlsEditorPanel::OnNormalize>},
    {.id = ID_REVERSE, .paneId = kReverseId, .label = "Reverse", .help = "reverse",
     .run = OnPane<&DlsEditorPanel::OnReverse>},
    {.id = ID_FADE_IN, .paneId = kFadeInId, .label = "Fade in", .help = "Fade in",
     .run = OnPane<&DlsEditorPanel::OnFadeIn>},
    {.id = ID_FADE_OUT, .paneId = kFadeOutId, .label = "Fade out", .help = "Fade out",
     .run = OnPane<&DlsEditorPanel::OnFadeOut>},
    {.id = ID_MUTE, .paneId = kMuteId, .label = "Mute", .help = "Mute", .run = OnPane<&DlsEditorPanel::OnMute>},
    {.id = ID_16_TO_8_BITS, .paneId = kSixteenToEightBitsId, .label = "16 to 8 bits", .help = "16 to 8 bits",
     .run = OnPane<&DlsEditorPanel::On16To8Bits>, .update = FrameUpdate::WithSelection,
     .enabled = SixteenBitWave},
    {.id = ID_COPY_ITEM, .contextId = T::CMD_COPY, .label = "&Copy Selected Item\tCtrl+C",
     .help = "Copy Selected Item", .contextLabel = "Copy", .key = Ctrl('C'),
     .run = TextFieldFirst<&wxTextEntryBase::Copy, &T::CopySelected>, .update = FrameUpdate::WithSelection,
     .enabled = CanCopyItem},
    {.id = ID_PASTE_ITEM, .contextId = T::CMD_PASTE, .label = "&Paste Item\tCtrl+V", .help = "Paste Item",
     .contextLabel = "Paste", .key = Ctrl('V'), .run = TextFieldFirst<&wxTextEntryBase::Paste, &T::Paste>,
     .update = FrameUpdate::WithSelection, .enabled = CanPasteItem},
    // The tree's own node commands.
    {.contextId = T::CMD_EXPORT_ITEM, .run = OnTree<&T::ExportItem>, .contextEnabled = NotAFolder,
     .contextLabelFor = ExportLabel},
    {.contextId = T::CMD_REMOVE_INSTRUMENT, .contextLabel = "Remove Instrument",
     .run = OnTree<&T::RemoveInstrument>, .contextEnabled = NotAFolder},
    {.contextId = T::CMD_REMOVE_REGION, .contextLabel = "Remove Region", .run = OnTree<&T::RemoveRegion>,
     .contextEnabled = NotAFolder},
    {.contextId = T::CMD_REMOVE_ARTICULATION, .contextLabel = "Remove Articulation",
     .run = OnTree<&T::RemoveArticulation>, .contextEnabled = OwnsArticulation},
    {.contextId = T::CMD_DEFAULT_ARTICULATION, .run = OnTree<&T::SetDefaultArticulation>,
     .contextEnabled = OwnsArticulation, .contextLabelFor = DefaultArticulationLabel},
    {.contextId = T::CMD_REMOVE_WAVE_SETTING, .contextLabel = "Remove Wave Setting",
     .run = OnTree<&T::RemoveWaveSetting>, .contextEnabled = OwnsWaveSetting},
    {.contextId = T::CMD_REMOVE_WAVE, .contextLabel = "Remove Wave", .run = OnTree<&T::RemoveWave>,
     .contextEnabled = CanRemoveWave},
    {.contextId = T::CMD_PLAY_WAVE, .run = OnTree<&T::PlaySelectedWave>},
    {.contextId = T::CMD_WAVE_USERS, .contextLabel = "Show Users", .run = OnTree<&T::ShowWaveUsers>,
     .contextEnabled = NotAFolder},
    {.contextId = T::CMD_EXPORT_WAVE, .contextLabel = "Save as", .run = OnTree<&T::ExportWave>,
     .contextEnabled = NotAFolder},
    {.contextId = T::CMD_PROPERTIES, .contextLabel = "Properties", .run = OnTree<&T::ShowPropertiesDialog>,
     .contextEnabled = HasProperties},
};

const std::vector<int> kEffectIds = {
    ID_SET_LOOP, ID_CUT, kSeparator, ID_NORMALIZE, ID_REVERSE, ID_FADE_IN, ID_FADE_OUT, ID_MUTE,
    kSeparator, ID_16_TO_8_BITS};

// The context menus, by the selected node.
const std::vector<int> kCollectionMenu = {
    T::CMD_NEW_DLS, T::CMD_OPEN_DLS, T::CMD_IMPORT_DLS, T::CMD_CLOSE_DLS, kSeparator,
    T::CMD_SAVE, T::CMD_SAVE_AS, kSeparator,
    T::CMD_TYPE_BASIC, T::CMD_TYPE_OPTIONAL, kSeparator,
    T::CMD_TESK_CONVERT, kSeparator, T::CMD_PROPERTIES};
const std::vector<int> kInstrumentsFolderMenu = {
    T::CMD_COPY, T::CMD_PASTE, kSeparator, T::CMD_EXPORT_ITEM, kSeparator,
    T::CMD_INSERT_INSTRUMENT, T::CMD_REMOVE_INSTRUMENT, kSeparator, T::CMD_PROPERTIES};
const std::vector<int> kInstrumentMenu = {
    T::CMD_COPY, T::CMD_PASTE, kSeparator, T::CMD_EXPORT_ITEM, kSeparator,
    T::CMD_INSERT_INSTRUMENT, T::CMD_REMOVE_INSTRUMENT, kSeparator,
    T::CMD_INSERT_ARTICULATION, T::CMD_REMOVE_ARTICULATION, T::CMD_DEFAULT_ARTICULATION, kSeparator,
    T::CMD_PROPERTIES};
const std::vector<int> kRegionFolderMenu = {
    T::CMD_COPY, T::CMD_PASTE, kSeparator, T::CMD_EXPORT_ITEM, kSeparator,
    T::CMD_INSERT_REGION, T::CMD_REMOVE_REGION, kSeparator, T::CMD_PROPERTIES};
const std::vector<int> kRegionMenu = {
    T::CMD_COPY, T::CMD_PASTE, kSeparator, T::CMD_EXPORT_ITEM, kSeparator,
    T::CMD_INSERT_REGION, T::CMD_REMOVE_REGION, kSeparator,
    T::CMD_INSERT_ARTICULATION, T::CMD_REMOVE_ARTICULATION, T::CMD_DEFAULT_ARTICULATION, kSeparator,
    T::CMD_INSERT_WAVE_SETTING, T::CMD_REMOVE_WAVE_SETTING, kSeparator, T::CMD_PROPERTIES};
const std::vector<int> kWaveSettingMenu = {
    kSeparator, T::CMD_COPY, T::CMD_PASTE, kSeparator, T::CMD_REMOVE_WAVE_SETTING, kSeparator,
    T::CMD_PROPERTIES};
const std::vector<int> kArticulationMenu = {
    kSeparator, T::CMD_COPY, T::CMD_PASTE, kSeparator, T::CMD_REMOVE_ARTICULATION,
    T::CMD_DEFAULT_ARTICULATION, kSeparator, T::CMD_PROPERTIES};
const std::vector<int> kWaveMenu = {
    kSeparator, T::CMD_INSERT_WAVE, T::CMD_REMOVE_WAVE, kSeparator,
    T::CMD_WAVE_USERS, T::CMD_EXPORT_WAVE, kSeparator, T::CMD_PROPERTIES};
// clang-format on

const CommandRow* FindRow(int CommandRow::*place, int id) {
  if (id == kNoId) return nullptr;
  for (const CommandRow& row : kRows) {
    if (row.*place == id) return &row;
  }
  return nullptr;
}

}  // namespace

const std::vector<CommandRow>& EditorCommandRows() { return kRows; }

const CommandRow* FindCommand(int id) { return FindRow(&CommandRow::id, id); }

const CommandRow* FindContextCommand(int id) { return FindRow(&CommandRow::contextId, id); }

const std::vector<int>& EffectCommandIds() { return kEffectIds; }

const std::vector<int>& ContextMenuIds(const CommandContext& context) {
  switch (context.selection.code) {
    case -1:  // nothing selected
    case VM_SELECT_NONE:
    case VM_SELECT_COLLECTION:
      return kCollectionMenu;
    case VM_SELECT_INSTRUMENT:
      return context.onFolder ? kInstrumentsFolderMenu : kInstrumentMenu;
    case VM_SELECT_REGION:
      return context.onFolder ? kRegionFolderMenu : kRegionMenu;
    case VM_SELECT_WAVE_SETTING:
      return kWaveSettingMenu;
    case VM_SELECT_ARTICULATION:
      return kArticulationMenu;
    default:
      return kWaveMenu;
  }
}

bool Reaches(const CommandRow& row, const CommandTargets& targets) {
  switch (row.route) {
    case Route::SplitterShown:
      return targets.splitterShown;
    case Route::EditorShown:
      return targets.editorShown;
    case Route::Always:
      break;
  }
  return true;
}

wxString MenuLabel(const CommandRow& row, const CommandContext& context) {
  return wxGetTranslation(row.labelFor != nullptr ? row.labelFor(context) : row.label);
}

wxString ContextLabel(const CommandRow& row, const CommandContext& context) {
  return wxGetTranslation(row.contextLabelFor != nullptr ? row.contextLabelFor(context)
                                                         : row.contextLabel);
}

wxString ContextEntryText(const CommandRow& row, const CommandContext& context) {
  const wxString label = ContextLabel(row, context);
  if (row.key.key == 0) return label;
  return label + "\t" + wxAcceleratorEntry(row.key.flags, row.key.key).ToString();
}

wxString ContextHelp(const CommandRow& row, const CommandContext& context) {
  return row.contextHelpIsHelp ? wxGetTranslation(row.help) : ContextLabel(row, context);
}

bool ContextEnabled(const CommandRow& row, const CommandContext& context) {
  const EnablingRule rule = row.contextEnabled != nullptr ? row.contextEnabled : row.enabled;
  return rule == nullptr || rule(context).value_or(true);
}

wxString PaneLabel(const CommandRow& row) {
  return wxGetTranslation(row.paneLabel != nullptr ? row.paneLabel : row.label);
}
