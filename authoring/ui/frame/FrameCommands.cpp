// The main frame's own commands, and the binding of every command the frame
// carries: the frame's rows to its handlers, the editor's rows to the views.
#include <wx/accel.h>
#include <wx/splitter.h>

#include <stdexcept>

#include "editor/MenuEntries.h"
#include "frame/MainFrame.h"
#include "frame/MainFrameIds.h"

const std::vector<MainFrame::FrameCommandRow>& MainFrame::FrameRows() {
  // clang-format off
  static const std::vector<FrameCommandRow> kRows = {
      {.command = {.id = ID_SHOW_XMF_CONVERTOR, .label = "&XMF Convertor\tF1", .help = "Show XMF Convertor",
                   .key = {wxACCEL_NORMAL, WXK_F1}, .toolBitmap = "APP_BAR_DLS", .tooltip = "XMF Convertor"},
       .handler = &MainFrame::OnSwitchView},
      {.command = {.id = ID_SHOW_DLS_EDITOR, .label = "&DLS Editor\tF2", .help = "Show DLS Editor",
                   .key = {wxACCEL_NORMAL, WXK_F2}},
       .handler = &MainFrame::OnSwitchView},
      {.command = {.id = ID_EXTRACT_XMF, .label = "&Extract XMF Content", .help = "&Extract XMF Content"},
       .handler = &MainFrame::OnExtractXmf},
      {.command = {.id = ID_NRV_TO_DLS}, .handler = &MainFrame::OnNrvToDls},
      {.command = {.id = ID_PREFERENCES, .label = "&Preference...", .help = "&Preference..."},
       .handler = &MainFrame::OnPreferences},
      {.command = {.id = ID_ABOUT, .label = "&About...", .help = "Show About dialog"},
       .handler = &MainFrame::OnAbout},
      {.command = {.id = ID_HELP, .label = "&Help\tCtrl+F1", .help = "Show Help dialog",
                   .key = {wxACCEL_CTRL, WXK_F1}},
       .handler = &MainFrame::OnHelp},
      {.command = {.id = ID_EXIT, .label = "E&xit\tAlt+X", .help = "E&xit"}, .handler = &MainFrame::OnExit},
      {.command = {.id = ID_DELETE_KEY, .key = {wxACCEL_NORMAL, WXK_DELETE}},
       .handler = &MainFrame::OnDeleteKey},
      {.command = {.id = ID_TESK_BOX, .label = "Tesk 4.4 Compatible"}, .handler = &MainFrame::OnTeskBox,
       .event = wxEVT_CHECKBOX},
      {.command = {.id = ID_RECENT_FIRST}, .handler = &MainFrame::OnRecentFile, .lastId = ID_RECENT_LAST},
      // Keys that nothing handles.
      {.command = {.id = ID_UNUSED_CTRL_P, .key = {wxACCEL_CTRL, 'P'}}},
      {.command = {.id = ID_UNUSED_F5, .key = {wxACCEL_NORMAL, WXK_F5}}},
  };
  // clang-format on
  return kRows;
}

const CommandRow& MainFrame::Row(int id) {
  if (const CommandRow* row = FindCommand(id)) return *row;
  for (const FrameCommandRow& row : FrameRows()) {
    if (row.command.id == id) return row.command;
  }
  throw std::logic_error("a menu or tool names a command without a row");
}

void MainFrame::BindCommands() {
  for (const FrameCommandRow& row : FrameRows()) {
    if (row.handler != nullptr) Bind(row.event, row.handler, this, row.command.id, row.lastId);
  }
  for (const CommandRow& row : EditorCommandRows()) {
    if (row.id == kNoId || row.run == nullptr) continue;
    Bind(
        wxEVT_MENU, [this, &row](wxCommandEvent& event) { RunEditorCommand(row, event); }, row.id);
  }
  ForwardMenuEntries(*this);
  Bind(wxEVT_SIZE, &MainFrame::OnSize, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
}

CommandTargets MainFrame::Targets() const {
  return {m_tree, m_editor, EditorShown(), m_splitter->IsShown(), FindFocus()};
}

void MainFrame::RunEditorCommand(const CommandRow& row, wxCommandEvent& event) {
  const CommandTargets targets = Targets();
  if (!Reaches(row, targets)) return;
  row.run(targets, event);
  if (row.refreshAfter) UpdateCommandState();
}
