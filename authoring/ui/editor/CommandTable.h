// The DLS editor's commands, one row each: the ids it has in the main
// frame's menus and toolbar, in the tree's context menu and in the wave
// view's pop-up; its labels, help text, key and tool; what it runs and when
// it may; and the rule that enables it. The frame, the tree and the editor
// pane build their menus from these rows and bind their ids to them.
#ifndef MELVANE_UI_EDITOR_COMMANDTABLE_H
#define MELVANE_UI_EDITOR_COMMANDTABLE_H

#include <wx/string.h>

#include <vector>

#include "editor/CommandIds.h"
#include "editor/model/CommandState.h"

class DlsEditorPanel;
class DlsTreeView;
class wxCommandEvent;
class wxWindow;

// Where a command goes and what the caller sees of its own state.
struct CommandTargets {
  DlsTreeView* tree = nullptr;
  DlsEditorPanel* pane = nullptr;
  bool editorShown = true;
  bool splitterShown = true;
  wxWindow* focus = nullptr;  // the window with the keyboard focus, when the caller has one
};

// When the main frame runs a command from its menus, toolbar or keys.
enum class Route {
  Always,
  SplitterShown,  // only while the splitter with the tree and the pane is shown
  EditorShown,    // only while the DLS editor is the frame's view
};

// When the main frame brings a command's enabling up to date.
enum class FrameUpdate {
  Never,
  OnOpenOrClose,   // when a collection opens or closes; disabled at start
  WithSaveLabels,  // with the Save labels
  WithSelection,   // with the command state of the selection
};

struct AcceleratorKey {
  int flags = 0;  // wxACCEL_* bits
  int key = 0;    // a WXK_* code or a character; 0 for none
};

struct CommandRow {
  int id = kNoId;  // the frame's menus, toolbar and keys
  int contextId = kNoId;
  int paneId = kNoId;
  const char* label = nullptr;  // untranslated, as all the texts here
  const char* help = nullptr;
  const char* contextLabel = nullptr;
  bool contextHelpIsHelp = false;   // else the context menu's help text is its label
  const char* paneLabel = nullptr;  // null: the label
  AcceleratorKey key = {};
  const char* toolBitmap = nullptr;  // null: no tool
  const char* tooltip = nullptr;
  void (*run)(const CommandTargets&, wxCommandEvent&) = nullptr;
  Route route = Route::Always;
  bool refreshAfter = false;  // the frame updates its command state afterwards
  FrameUpdate update = FrameUpdate::Never;
  EnablingRule enabled = nullptr;         // null: always enabled
  EnablingRule contextEnabled = nullptr;  // null: as `enabled`
  // The label by collection or node kind, where it varies.
  const char* (*labelFor)(const CommandContext&) = nullptr;
  const char* (*contextLabelFor)(const CommandContext&) = nullptr;
};

const std::vector<CommandRow>& EditorCommandRows();
// The row of a frame id or of a context-menu id; null for none.
const CommandRow* FindCommand(int id);
const CommandRow* FindContextCommand(int id);

// The Effect submenu and the wave view's pop-up, in order: frame ids and
// kSeparator.
const std::vector<int>& EffectCommandIds();
// The context menu of a selection: context ids and kSeparator, in order.
const std::vector<int>& ContextMenuIds(const CommandContext& context);

// Whether the caller may run the row now, by its route.
bool Reaches(const CommandRow& row, const CommandTargets& targets);
// The texts and state an entry shows, translated.
wxString MenuLabel(const CommandRow& row, const CommandContext& context);
wxString ContextLabel(const CommandRow& row, const CommandContext& context);
// The context menu's entry: its label, and the command's key where it has one.
wxString ContextEntryText(const CommandRow& row, const CommandContext& context);
wxString ContextHelp(const CommandRow& row, const CommandContext& context);
bool ContextEnabled(const CommandRow& row, const CommandContext& context);
wxString PaneLabel(const CommandRow& row);

#endif  // MELVANE_UI_EDITOR_COMMANDTABLE_H
