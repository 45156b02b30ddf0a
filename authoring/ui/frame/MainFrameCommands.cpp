// The main frame's own commands, the enabling of every command it carries,
// and its reactions to view messages. The tree and the editor pane do the
// work of the editor's commands.
#include <wx/aboutdlg.h>
#include <wx/checkbox.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>

#include "convertor/XmfConvertorPanel.h"
#include "dialogs/NrvToDlsDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "dialogs/XmfExtractorDialog.h"
#include "document/DlsDocument.h"
#include "editor/DlsEditorPanel.h"
#include "editor/DlsTreeView.h"
#include "editor/MenuEntries.h"
#include "frame/AuthoringApp.h"
#include "frame/MainFrame.h"
#include "frame/MainFrameIds.h"
#include "hub/ListenerHub.h"
#include "hub/Prompts.h"
#include "hub/ViewMessages.h"

void MainFrame::OnRecentFile(wxCommandEvent& event) {
  if (!EditorShown()) return;
  const size_t index = static_cast<size_t>(event.GetId() - ID_RECENT_FIRST);
  if (index < m_recentFiles->GetCount()) m_tree->OpenDls(m_recentFiles->GetHistoryFile(index));
}

void MainFrame::OnDeleteKey(wxCommandEvent& event) {
  wxWindow* focus = FindFocus();
  if (EditorShown() && focus == m_tree) {
    RunEditorCommand(Row(ID_REMOVE_SELECTED), event);
  } else if (focus != nullptr && focus != this) {
    // The key belongs to whatever has the focus (a text field deletes a character).
    event.Skip();
  }
}

void MainFrame::OnExtractXmf(wxCommandEvent&) {
  XmfExtractorDialog dialog(this);
  dialog.ShowModal();
}

void MainFrame::OnNrvToDls(wxCommandEvent&) {
  NrvToDlsDialog dialog(this);
  dialog.ShowModal();
}

void MainFrame::OnPreferences(wxCommandEvent&) {
  PreferencesDialog dialog(this, m_context, wxID_ANY, wxGetTranslation("Melvane Preference"),
                           wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
                           "Properties View");
  dialog.ShowModal();
}

void MainFrame::OnAbout(wxCommandEvent&) {
  wxAboutDialogInfo info;
  info.SetName("Melvane");
  info.SetVersion("V1.0 build 90");
  info.SetDescription(wxGetTranslation("mXMF Authoring tool optimized for handsets"));
  info.SetCopyright(wxString::FromUTF8("Copyright \xC2\xA9 2026 Quenbrook"));
  wxAboutBox(info, this);
}

void MainFrame::OnHelp(wxCommandEvent&) { wxGetApp().ShowHelp(); }

void MainFrame::OnTeskBox(wxCommandEvent&) {
  if (m_teskBox->GetValue()) {
    CurrentPrompts().MessageBox(
        wxGetTranslation(
            "By checking this box, you will display all the Tesk unsupported values in red."),
        wxGetTranslation("Information"), wxOK | wxCENTRE);
  }
  wxBusyCursor busy;
  m_teskDisplay = m_teskBox->GetValue();
  kxMessage changed = MakeViewMessage(VM_TESK_DISPLAY_CHANGED);
  m_context.hub.Broadcast(&changed, nullptr);
}

void MainFrame::EnableCommand(int id, bool enable) {
  const int entry = MenuEntryId(id);
  if (m_fileMenu->FindItem(entry) != nullptr) m_fileMenu->Enable(entry, enable);
  if (m_editMenu->FindItem(entry) != nullptr) m_editMenu->Enable(entry, enable);
  if (m_toolbar->FindById(id) != nullptr) m_toolbar->EnableTool(id, enable);
}

void MainFrame::SetCommandLabel(int id, const wxString& label) {
  const int entry = MenuEntryId(id);
  if (m_fileMenu->FindItem(entry) != nullptr) m_fileMenu->SetLabel(entry, label);
  if (m_editMenu->FindItem(entry) != nullptr) m_editMenu->SetLabel(entry, label);
}

void MainFrame::EnableRows(FrameUpdate update, const CommandContext& context) {
  for (const CommandRow& row : EditorCommandRows()) {
    if (row.update != update) continue;
    if (const std::optional<bool> enabled = row.enabled(context)) EnableCommand(row.id, *enabled);
  }
}

void MainFrame::EnableFileCommands(bool open) {
  CommandContext context = CollectionContext();
  context.open = open;
  EnableRows(FrameUpdate::OnOpenOrClose, context);
}

CommandContext MainFrame::CollectionContext() const {
  CommandContext context;
  context.open = m_document->GetCollection() != nullptr;
  context.type = m_document->GetCollectionType();
  context.waveSelection = m_editor != nullptr && m_editor->HasWaveSelection();
  return context;
}

CommandContext MainFrame::SelectionContext() const {
  CommandContext context = CollectionContext();
  context.selection = m_selection;
  context.facts = FactsOfSelection(m_document->GetTree(), m_selection);
  context.canCopy = m_tree->CanCopy();
  context.canPaste = m_tree->CanPaste();
  context.waveBits = SelectedWaveBits();
  return context;
}

int MainFrame::SelectedWaveBits() const {
  int wave = -1;
  if (m_selection.code == VM_SELECT_WAVE) {
    wave = m_selection.wave;
  } else if (m_selection.code == VM_SELECT_WAVE_SETTING) {
    m_document->GetRegionParam(0, m_selection.instrument, m_selection.region, 0, &wave);
  } else {
    return -1;
  }
  const DlsTree* tree = m_document->GetTree();
  const bool exists =
      tree != nullptr && wave >= 0 && static_cast<size_t>(wave) < tree->waves.size();
  return exists ? std::max<int>(tree->waves[static_cast<size_t>(wave)].bitsPerSample, 0) : 0;
}

void MainFrame::UpdateCommandState() { EnableRows(FrameUpdate::WithSelection, SelectionContext()); }

void MainFrame::UpdateSaveLabels() {
  const CommandContext context = CollectionContext();
  for (const CommandRow& row : EditorCommandRows()) {
    if (row.labelFor != nullptr) SetCommandLabel(row.id, MenuLabel(row, context));
  }
  EnableRows(FrameUpdate::WithSaveLabels, context);
}

void MainFrame::OnViewMessage(kxMessage* message) {
  switch (message->what) {
    case VM_DOC_OPENED:
      EnableFileCommands(true);
      UpdateSaveLabels();
      if (m_document->GetFileName().IsOk())
        m_recentFiles->AddFileToHistory(m_document->GetFileName().GetFullPath());
      UpdateCommandState();
      UpdateTitle();
      return;
    case VM_DOC_CLOSED:
      EnableFileCommands(false);
      UpdateCommandState();
      UpdateTitle();
      UpdateSaveLabels();
      return;
    case VM_DOC_RELOADED:
      UpdateTitle();
      return;
    case VM_DOC_TYPE_CHANGED:
      UpdateSaveLabels();
      return;
    default:
      break;
  }
  if (const auto selection = SelectionFromMessage(*message)) {
    m_selection = *selection;
    UpdateCommandState();
    return;
  }
  const bool refreshes = (message->what >= VM_UNSENT_FIRST && message->what <= VM_ITEM_REMOVED) ||
                         message->what == VM_EDIT_STATE_CHANGED;
  if (refreshes) UpdateCommandState();
}
