// The main frame's commands, their enabling, and its reactions to view
// messages. The tree and the editor pane do the work; the frame forwards.
#include <wx/aboutdlg.h>
#include <wx/checkbox.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/textentry.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "convertor/XmfConvertorPanel.h"
#include "dialogs/NrvToDlsDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "dialogs/XmfExtractorDialog.h"
#include "document/DlsDocument.h"
#include "editor/DlsEditorPanel.h"
#include "editor/DlsTreeView.h"
#include "frame/AuthoringApp.h"
#include "frame/MainFrame.h"
#include "frame/MainFrameIds.h"
#include "hub/ListenerHub.h"
#include "hub/Prompts.h"
#include "hub/ViewMessages.h"

namespace {

// Commands that go to the tree's handler of the same command while the DLS
// editor is shown.
void ForwardToTree(DlsTreeView* tree, int id) {
  switch (id) {
    case ID_NEW_DLS:
      tree->NewDls();
      break;
    case ID_OPEN_DLS:
      tree->ChooseAndOpenDls();
      break;
    case ID_IMPORT_DLS:
      tree->ImportDls();
      break;
    case ID_SAVE_DLS:
      tree->Save();
      break;
    case ID_SAVE_DLS_AS:
      tree->SaveAs();
      break;
    case ID_CLOSE_DLS:
      tree->CloseDls();
      break;
    case ID_INSERT_INSTRUMENT:
      tree->InsertInstrument();
      break;
    case ID_INSERT_REGION:
      tree->InsertRegion();
      break;
    case ID_INSERT_WAVE:
      tree->InsertWave();
      break;
    case ID_COPY_ITEM:
      tree->CopySelected();
      break;
    case ID_PASTE_ITEM:
      tree->Paste();
      break;
    default:
      break;
  }
}

}  // namespace

void MainFrame::BindCommands() {
  Bind(wxEVT_MENU, &MainFrame::OnSwitchView, this, ID_SHOW_DLS_EDITOR, ID_SHOW_XMF_CONVERTOR);
  for (int id : {ID_NEW_DLS, ID_OPEN_DLS, ID_IMPORT_DLS, ID_SAVE_DLS, ID_SAVE_DLS_AS, ID_CLOSE_DLS,
                 ID_INSERT_INSTRUMENT, ID_INSERT_REGION, ID_INSERT_WAVE}) {
    Bind(wxEVT_MENU, &MainFrame::OnForwardedCommand, this, id);
  }
  Bind(wxEVT_MENU, &MainFrame::OnCopyOrPaste, this, ID_COPY_ITEM, ID_PASTE_ITEM);
  Bind(wxEVT_MENU, &MainFrame::OnRecentFile, this, ID_RECENT_FIRST, ID_RECENT_LAST);
  Bind(wxEVT_MENU, &MainFrame::OnInsertArticulationOrWaveSetting, this, ID_INSERT_ARTICULATION,
       ID_INSERT_WAVE_SETTING);
  Bind(wxEVT_MENU, &MainFrame::OnRemoveSelected, this, ID_REMOVE_SELECTED);
  Bind(wxEVT_MENU, &MainFrame::OnDeleteKey, this, ID_DELETE_KEY);
  Bind(wxEVT_MENU, &MainFrame::OnChangeType, this, ID_TYPE_BASIC, ID_TYPE_OPTIONAL);
  Bind(wxEVT_MENU, &MainFrame::OnTeskConvert, this, ID_TESK_CONVERT);
  Bind(wxEVT_MENU, &MainFrame::OnEffect, this, ID_SET_LOOP, ID_16_TO_8_BITS);
  Bind(wxEVT_MENU, &MainFrame::OnExtractXmf, this, ID_EXTRACT_XMF);
  Bind(wxEVT_MENU, &MainFrame::OnNrvToDls, this, ID_NRV_TO_DLS);
  Bind(wxEVT_MENU, &MainFrame::OnPreferences, this, ID_PREFERENCES);
  Bind(wxEVT_MENU, &MainFrame::OnAbout, this, ID_ABOUT);
  Bind(wxEVT_MENU, &MainFrame::OnHelp, this, ID_HELP);
  Bind(wxEVT_MENU, &MainFrame::OnExit, this, ID_EXIT);
  Bind(wxEVT_CHECKBOX, &MainFrame::OnTeskBox, this, ID_TESK_BOX);
  Bind(wxEVT_SIZE, &MainFrame::OnSize, this);
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
}

void MainFrame::OnForwardedCommand(wxCommandEvent& event) {
  if (m_splitter->IsShown()) ForwardToTree(m_tree, event.GetId());
}

void MainFrame::OnCopyOrPaste(wxCommandEvent& event) {
  // A focused text field keeps its own Copy and Paste.
  if (auto* text = dynamic_cast<wxTextEntry*>(FindFocus())) {
    if (event.GetId() == ID_COPY_ITEM) {
      text->Copy();
    } else {
      text->Paste();
    }
    return;
  }
  OnForwardedCommand(event);
}

void MainFrame::OnRecentFile(wxCommandEvent& event) {
  if (!EditorShown()) return;
  const size_t index = static_cast<size_t>(event.GetId() - ID_RECENT_FIRST);
  if (index < m_recentFiles->GetCount()) m_tree->OpenDls(m_recentFiles->GetHistoryFile(index));
}

void MainFrame::OnInsertArticulationOrWaveSetting(wxCommandEvent& event) {
  if (event.GetId() == ID_INSERT_ARTICULATION) {
    m_tree->InsertArticulation();
  } else {
    m_tree->InsertWaveSetting();
  }
  UpdateCommandState();
}

void MainFrame::OnRemoveSelected(wxCommandEvent&) {
  if (!EditorShown()) return;
  m_tree->RemoveSelected();
  UpdateCommandState();
}

void MainFrame::OnDeleteKey(wxCommandEvent& event) {
  wxWindow* focus = FindFocus();
  if (EditorShown() && focus == m_tree) {
    OnRemoveSelected(event);
  } else if (focus != nullptr && focus != this) {
    // The key belongs to whatever has the focus (a text field deletes a character).
    event.Skip();
  }
}

void MainFrame::OnChangeType(wxCommandEvent&) {
  if (m_document->GetCollection() == nullptr) return;
  if (m_document->GetCollectionType() == 1) {
    const int answer = CurrentPrompts().MessageBox(
        wxGetTranslation(
            "By changing the DLS type, you may loose some articulation parameters.\n Do "
            "you want to continue ?"),
        wxGetTranslation("Warning Message"), wxYES_NO | wxCENTRE);
    if (answer != wxYES) return;
    m_document->SetType(0, 0);
  } else {
    m_document->SetType(0, 1);
  }
}

void MainFrame::OnTeskConvert(wxCommandEvent&) { m_tree->ShowTeskConvertDialog(); }

void MainFrame::OnEffect(wxCommandEvent& event) {
  switch (event.GetId()) {
    case ID_SET_LOOP:
      m_editor->OnSetLoop(event);
      break;
    case ID_CUT:
      m_editor->OnCut(event);
      break;
    case ID_NORMALIZE:
      m_editor->OnNormalize(event);
      break;
    case ID_REVERSE:
      m_editor->OnReverse(event);
      break;
    case ID_FADE_IN:
      m_editor->OnFadeIn(event);
      break;
    case ID_FADE_OUT:
      m_editor->OnFadeOut(event);
      break;
    case ID_MUTE:
      m_editor->OnMute(event);
      break;
    case ID_16_TO_8_BITS:
      m_editor->On16To8Bits(event);
      break;
    default:
      break;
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
  if (m_fileMenu->FindItem(id) != nullptr) m_fileMenu->Enable(id, enable);
  if (m_editMenu->FindItem(id) != nullptr) m_editMenu->Enable(id, enable);
  if (m_toolbar->FindById(id) != nullptr) m_toolbar->EnableTool(id, enable);
}

void MainFrame::EnableFileCommands(bool open) {
  for (int id : {ID_CLOSE_DLS, ID_IMPORT_DLS, ID_SAVE_DLS, ID_SAVE_DLS_AS}) EnableCommand(id, open);
}

namespace {

template <typename T>
const T* At(const std::vector<T>& items, int index) {
  return index >= 0 && static_cast<size_t>(index) < items.size() ? &items[index] : nullptr;
}

}  // namespace

SelectionFacts MainFrame::FactsOfSelection() const {
  SelectionFacts facts;
  const DlsTree* tree = m_document->GetTree();
  const InstrumentNode* instrument =
      tree != nullptr ? At(tree->instruments, m_selection.instrument) : nullptr;
  if (instrument == nullptr) return facts;
  facts.instrumentExists = true;
  facts.instrumentHasArticulation = !instrument->articulations.empty();
  const RegionNode* region = At(instrument->regions, m_selection.region);
  if (region == nullptr) return facts;
  facts.regionExists = true;
  facts.regionHasArticulation = !region->articulations.empty();
  facts.regionHasWaveSetting = !region->waveSettings.empty();
  return facts;
}

void MainFrame::Update16To8Bits() {
  int wave = -1;
  if (m_selection.code == VM_SELECT_WAVE) {
    wave = m_selection.wave;
  } else if (m_selection.code == VM_SELECT_WAVE_SETTING) {
    m_document->GetRegionParam(0, m_selection.instrument, m_selection.region, 0, &wave);
  } else {
    return;
  }
  const DlsTree* tree = m_document->GetTree();
  const WaveRecord* record = tree != nullptr ? At(tree->waves, wave) : nullptr;
  EnableCommand(ID_16_TO_8_BITS, record != nullptr && record->bitsPerSample == 16);
}

void MainFrame::UpdateCommandState() {
  EnableCommand(ID_COPY_ITEM, m_tree->CanCopy());
  EnableCommand(ID_PASTE_ITEM, m_tree->CanPaste());
  if (const auto enabling = EditCommandsFor(m_selection, FactsOfSelection())) {
    EnableCommand(ID_INSERT_INSTRUMENT, enabling->insertInstrument);
    EnableCommand(ID_INSERT_REGION, enabling->insertRegion);
    EnableCommand(ID_INSERT_ARTICULATION, enabling->insertArticulation);
    EnableCommand(ID_INSERT_WAVE_SETTING, enabling->insertWaveSetting);
    EnableCommand(ID_INSERT_WAVE, enabling->insertWave);
    EnableCommand(ID_REMOVE_SELECTED, enabling->remove);
    m_editMenu->Enable(ID_EFFECT_MENU, enabling->effect);
  }
  Update16To8Bits();
}

void MainFrame::UpdateSaveLabels() {
  const bool open = m_document->GetCollection() != nullptr;
  const int type = m_document->GetCollectionType();
  wxString save = "&Save mDLS\tCtrl+S";
  wxString saveAs = "S&ave mDLS as...\tCtrl+Shift+S";
  if (open && type == 1) {
    save = "&Save as Optional mDLS\tCtrl+S";
    saveAs = "S&ave as Optional mDLS as...\tCtrl+Shift+S";
  } else if (open && type == 0) {
    save = "&Save Basic mDLS\tCtrl+S";
    saveAs = "S&ave as Basic mDLS as...\tCtrl+Shift+S";
  }
  m_fileMenu->SetLabel(ID_SAVE_DLS, wxGetTranslation(save));
  m_fileMenu->SetLabel(ID_SAVE_DLS_AS, wxGetTranslation(saveAs));
  m_editMenu->Enable(ID_TYPE_BASIC, open && type == 1);
  m_editMenu->Enable(ID_TYPE_OPTIONAL, open && type == 0);
  m_fileMenu->Enable(ID_TESK_CONVERT, open);
  const bool waveSelection = m_editor != nullptr && m_editor->HasWaveSelection();
  m_editMenu->Enable(ID_SET_LOOP, waveSelection);
  m_editMenu->Enable(ID_CUT, waveSelection);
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
