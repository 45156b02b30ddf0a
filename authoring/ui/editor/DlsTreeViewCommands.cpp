// The collection tree's commands: the context menu and the handlers that the
// main frame's File and Edit commands reach. Each works on the selected node,
// calls one document operation, edits the nodes to match and announces the
// change. Questions and file choosers go through the program's prompts.
#include <kxcore/kxException.h>
#include <sonakit/cMem.h>
#include <sonakit/cWav.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <cerrno>

#include "dialogs/DlsPropertiesDialog.h"
#include "dialogs/TeskConvertDialog.h"
#include "document/DlsDocument.h"
#include "editor/CommandTable.h"
#include "editor/DlsTreeItemData.h"
#include "editor/DlsTreeView.h"
#include "editor/MenuEntries.h"
#include "files/FileFailure.h"
#include "files/WholeFile.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"
#include "hub/ViewSelection.h"

namespace {

int Ask(const wxString& message, const wxString& caption, long style) {
  return CurrentPrompts().MessageBox(message, caption, style);
}

void ShowError(const kxException& failure, const wxString& caption, long extraStyle = 0) {
  Ask(ToWx(failure.what()), caption, wxOK | wxICON_ERROR | extraStyle);
}

bool AllFilesExist(const wxArrayString& paths) {
  for (const wxString& path : paths) {
    if (!wxFileName::FileExists(path)) return false;
  }
  return true;
}

bool IsNode(const DlsTreeItemData* record, DlsItemKind kind) {
  return record != nullptr && record->kind == kind && !record->IsFolder();
}

// Writes a WAV image of one wave of the pool through a temporary file. On
// failure `error` is the errno of a failed write, 0 when no image was made.
bool WriteWaveFile(const wxString& path, const WaveRecord& wave, int& error) {
  error = 0;
  if (wave.channels <= 0 || wave.bitsPerSample < 8 || wave.data == nullptr) return false;
  cDlsRoot* wav = cWav_New();
  if (wav == nullptr) return false;
  cWavFormat format{};
  format.formatTag = 1;
  format.channels = static_cast<u16>(wave.channels);
  format.samplesPerSec = static_cast<u32>(wave.sampleRate);
  format.avgBytesPerSec = static_cast<u32>(wave.sampleRate) * static_cast<u32>(wave.blockAlign);
  format.blockAlign = static_cast<u16>(wave.blockAlign);
  format.bitsPerSample = static_cast<u16>(wave.bitsPerSample);
  const u32 bytes = static_cast<u32>(wave.bitsPerSample / 8) * static_cast<u32>(wave.sampleCount);
  u8* image = nullptr;
  u32 size = 0;
  const bool built = cWav_SetInfo(wav, &format) && cWav_SetData(wav, wave.data, bytes) &&
                     cWav_GetFile(wav, &image, &size, nullptr);
  cWav_Delete(wav);
  if (!built) return false;
  const bool written = WriteWholeFiles({{ToKx(path), image, size}});
  if (!written) error = errno;
  cMem_Free(image);
  return written;
}

}  // namespace

// ---- The context menu ----

void DlsTreeView::BindContextCommands() {
  for (const CommandRow& row : EditorCommandRows()) {
    if (row.contextId == kNoId) continue;
    Bind(
        wxEVT_MENU, [this, &row](wxCommandEvent& event) { row.run({.tree = this}, event); },
        row.contextId);
  }
  ForwardMenuEntries(*this);
}

CommandContext DlsTreeView::ContextOfSelection() const {
  CommandContext context;
  ViewSelection& selection = context.selection;
  GetCurrentItemInfo(selection.code, selection.collection, selection.instrument, selection.region,
                     selection.articulation, selection.wave);
  const DlsTree* mirror = m_document->GetTree();
  const DlsTreeItemData* record = SelectedRecord();
  context.facts = FactsOfSelection(mirror, selection);
  context.open = m_document->GetCollection() != nullptr;
  context.type = m_document->GetCollectionType();
  context.treeEmpty = GetCount() == 0;
  context.onFolder = record != nullptr && record->IsFolder();
  context.severalWaves = mirror != nullptr && mirror->waves.size() > 1;
  context.canCopy = CanCopy();
  context.canPaste = CanPaste();
  return context;
}

std::unique_ptr<wxMenu> DlsTreeView::BuildContextMenu() const {
  auto menu = std::make_unique<wxMenu>();
  const CommandContext context = ContextOfSelection();
  for (const int id : ContextMenuIds(context)) {
    if (id == kSeparator) {
      menu->AppendSeparator();
      continue;
    }
    const CommandRow& row = *FindContextCommand(id);
    menu->Append(MenuEntryId(id), ContextEntryText(row, context), ContextHelp(row, context))
        ->Enable(ContextEnabled(row, context));
  }
  return menu;
}

void DlsTreeView::ShowContextMenu(wxMouseEvent& event) {
  // The click acts on the node under the pointer: it is selected (and
  // announced) first, and the menu is built for it. A click beside every
  // node keeps the selection.
  int where = 0;
  const wxTreeItemId clicked = HitTest(event.GetPosition(), where);
  if (clicked.IsOk()) SelectItem(clicked);
  const std::unique_ptr<wxMenu> menu = BuildContextMenu();
  PopupMenu(menu.get(), event.GetPosition());
}

void DlsTreeView::OnDoubleClick(wxMouseEvent& event) {
  event.Skip();
  PlaySelectedWave();
}

// ---- Files ----

void DlsTreeView::NewDls() {
  // A save that was asked for and failed keeps the collection.
  if (!QuerySave()) return;
  m_document->Close();
  m_document->NewCollection();
  BroadcastToAll(VM_DOC_OPENED);
}

void DlsTreeView::ChooseAndOpenDls() {
  const wxArrayString paths =
      ChooseFiles(FileChoice::OpenOne, _("Please choose a file"), DlsFileWildcard());
  if (!paths.empty()) OpenDls(paths[0]);
}

void DlsTreeView::OpenDls(const wxString& path) {
  if (!wxFileName::FileExists(path)) {
    Ask(wxString::Format(_("The %s could not be loaded.\n%s"), path, ReadFailureReason(path)),
        _("Load Error"), wxOK | wxICON_ERROR);
    return;
  }
  // The open collection goes only once the new one is known to open.
  wxBusyCursor wait;
  try {
    m_document->Open(path, [this] {
      if (!QuerySave()) return false;
      m_document->Close();
      return true;
    });
  } catch (const kxException& failure) {
    ShowError(failure, _("Load Error"));
  }
}

void DlsTreeView::ShowDamageReport() {
  const wxString report = m_document != nullptr ? m_document->TakeDamageReport() : wxString();
  if (!report.empty()) Ask(report, _("Damaged File"), wxOK | wxICON_WARNING);
}

bool DlsTreeView::SaveDocument() {
  if (m_document->GetCollection() == nullptr) return false;
  const wxString path = m_document->GetFileName().GetFullPath();
  return path.empty() ? SaveDocumentAs() : SaveDocumentTo(path);
}

bool DlsTreeView::SaveDocumentAs() {
  if (m_document->GetCollection() == nullptr) return false;
  const wxArrayString paths = ChooseFiles(FileChoice::Save, _("Please choose a file"),
                                          DlsFileWildcard(), /*confirmOverwrite=*/true);
  return !paths.empty() && SaveDocumentTo(paths[0]);
}

bool DlsTreeView::SaveDocumentTo(const wxString& path) {
  wxBusyCursor wait;
  bool saved = false;
  try {
    saved = m_document->Save(path, true);
  } catch (const kxException& failure) {
    ShowError(failure, _("Save Error"));
  }
  if (saved) BroadcastToAll(VM_DOC_RELOADED);
  return saved;
}

void DlsTreeView::Save() { SaveDocument(); }

void DlsTreeView::SaveAs() { SaveDocumentAs(); }

namespace {

wxString SaveQuestion(const DlsDocument& document) {
  const wxString path = document.GetFileName().GetFullPath();
  return wxString::Format(_("Do you want to save %s"),
                          path.empty() ? _("this DLS collection") : path);
}

}  // namespace

bool DlsTreeView::QuerySave() {
  if (!m_document->IsModified()) return true;
  const int answer =
      Ask(SaveQuestion(*m_document), _("Melvane Warning"), wxYES_NO | wxICON_INFORMATION);
  return answer != wxYES || SaveDocument();
}

bool DlsTreeView::CloseDls(bool offerCancel) {
  if (!offerCancel) {
    if (!QuerySave()) return false;
    m_document->Close();
    return true;
  }
  if (m_document->IsModified()) {
    const int answer = Ask(SaveQuestion(*m_document), _("Melvane Warning"),
                           wxYES_NO | wxCANCEL | wxICON_INFORMATION);
    if (answer == wxCANCEL) return false;
    if (answer == wxYES && !SaveDocument()) return false;
  }
  m_document->Close();
  return true;
}

void DlsTreeView::ImportDls() {
  const DlsTree* mirror = m_document->GetTree();
  if (mirror == nullptr) return;
  const wxArrayString paths =
      ChooseFiles(FileChoice::OpenMany, _("Please select a file"), DlsFileWildcard());
  if (paths.empty()) return;
  wxBusyCursor wait;
  const size_t instruments = mirror->instruments.size();
  const size_t waves = mirror->waves.size();
  for (const wxString& path : paths) {
    try {
      wxString warning;
      m_document->Import(path, warning);
      if (!warning.empty()) {
        Ask(warning, _("DLS Importation Warning"), wxOK | wxICON_WARNING | wxCENTRE);
      }
    } catch (const kxException& failure) {
      ShowError(failure, _("DLS Importation Error"), wxCENTRE);
    }
  }
  mirror = m_document->GetTree();
  AddInstrumentNodes(instruments);
  AddWaveNodes(waves);
  BroadcastToOthers(VM_LISTS_CHANGED, {0, static_cast<int32>(mirror->waves.size()) - 1});
  m_document->LoadIntoSynth(-1, -1, -1, -1);
}

void DlsTreeView::ExportItem() {
  const DlsTreeItemData* record = SelectedRecord();
  if (!IsNode(record, DLS_INSTRUMENT) && !IsNode(record, DLS_REGION)) return;
  const int instrument = record->instrument;
  const int region = record->kind == DLS_REGION ? record->region : -1;
  const wxArrayString paths = ChooseFiles(FileChoice::Save, _("Please select a file"),
                                          DlsFileWildcard(), /*confirmOverwrite=*/true);
  if (paths.empty()) return;
  wxBusyCursor wait;
  try {
    if (!m_document->ExportItem(paths[0], 0, instrument, region)) {
      Ask(wxString::Format(_("The %s could not be written: the item could not be copied into a "
                             "collection of its own (a region may use a wave that is missing)."),
                           paths[0]),
          _("Export Error"), wxOK | wxICON_ERROR);
    }
  } catch (const kxException& failure) {
    ShowError(failure, _("Export Error"));
  }
}

void DlsTreeView::ChangeType() {
  if (m_document->GetCollection() == nullptr) return;
  if (m_document->GetCollectionType() == DLS_OPTIONAL) {
    const int answer = Ask(_("By changing the DLS type, you may loose some articulation "
                             "parameters.\n Do you want to continue ?"),
                           _("Warning Message"), wxYES_NO | wxCENTRE);
    if (answer == wxYES) m_document->SetType(0, DLS_BASIC);
    return;
  }
  m_document->SetType(0, DLS_OPTIONAL);
}

void DlsTreeView::ShowTeskConvertDialog() {
  TeskConvertDialog dialog(this, m_context);
  dialog.ShowModal();
  if (!dialog.Failure().empty()) {
    Ask(dialog.Failure(), _("Conversion Error"), wxOK | wxICON_ERROR);
  }
}

// ---- Instruments and regions ----

void DlsTreeView::InsertInstrument() {
  const DlsTreeItemData* record = SelectedRecord();
  if (record == nullptr || record->kind != DLS_INSTRUMENT) return;
  const bool onFolder = record->IsFolder();
  const int instrument = record->instrument + 1;
  try {
    m_document->InsertItem(DLS_INSTRUMENT, kxString(), 0, instrument, -1, -1, -1);
  } catch (const kxException& failure) {
    ShowError(failure, _("Add Instrument Error"), wxCENTRE);
    return;
  }
  ShiftIndexes(DLS_INSTRUMENT, DLS_ARTICULATION, -1, &DlsTreeItemData::instrument, instrument, 1);
  const wxTreeItemId item = AddInstrumentNode(instrument);
  SortChildren(m_instrumentsFolder);
  SelectItem(item);
  if (onFolder) Expand(m_instrumentsFolder);
}

void DlsTreeView::RemoveInstrument() {
  const DlsTreeItemData* record = SelectedRecord();
  if (!IsNode(record, DLS_INSTRUMENT)) return;
  const int instrument = record->instrument;
  const wxTreeItemId item = record->GetId();
  DropRecords(DLS_INSTRUMENT, DLS_ARTICULATION, -1, &DlsTreeItemData::instrument, instrument);
  ShiftIndexes(DLS_INSTRUMENT, DLS_ARTICULATION, -1, &DlsTreeItemData::instrument, instrument + 1,
               -1);
  m_document->RemoveItem(DLS_INSTRUMENT, 0, instrument, -1, -1, -1);
  DeleteNode(item);
  UpdateInstrumentListLabel();
}

void DlsTreeView::InsertRegion() {
  const DlsTreeItemData* record = SelectedRecord();
  if (record == nullptr || record->kind != DLS_REGION) return;
  const int instrument = record->instrument;
  const int region = record->region + 1;
  try {
    m_document->InsertItem(DLS_REGION, kxString(), 0, instrument, region, -1, -1);
  } catch (const kxException& failure) {
    ShowError(failure, _("Add region Error"), wxCENTRE);
    return;
  }
  ShiftIndexes(DLS_REGION, DLS_ARTICULATION, instrument, &DlsTreeItemData::region, region, 1);
  const wxTreeItemId item = AddRegionNode(instrument, region);
  BroadcastToOthers(VM_REGION_INSERTED, {0, instrument, region});
  SortChildren(GetItemParent(item));
  SelectItem(item);
}

void DlsTreeView::RemoveRegion() {
  const DlsTreeItemData* record = SelectedRecord();
  if (!IsNode(record, DLS_REGION)) return;
  const int instrument = record->instrument;
  const int region = record->region;
  m_document->RemoveItem(DLS_REGION, 0, instrument, region, -1, -1);
  ForgetRegion(instrument, region);
  ColourInstrumentRegions(instrument);
  BroadcastToOthers(VM_REGION_REMOVED, {0, instrument, region});
}

// ---- Articulations and wave settings ----

bool DlsTreeView::HasArticulation(const DlsTreeItemData& record) const {
  const DlsTree* mirror = m_document->GetTree();
  if (mirror == nullptr || record.instrument < 0 ||
      static_cast<size_t>(record.instrument) >= mirror->instruments.size()) {
    return false;
  }
  const InstrumentNode& instrument = mirror->instruments[static_cast<size_t>(record.instrument)];
  if (record.region == -1) return !instrument.articulations.empty();
  if (record.region < 0 || static_cast<size_t>(record.region) >= instrument.regions.size()) {
    return false;
  }
  return !instrument.regions[static_cast<size_t>(record.region)].articulations.empty();
}

bool DlsTreeView::HasWaveSetting(const DlsTreeItemData& record) const {
  const DlsTree* mirror = m_document->GetTree();
  if (mirror == nullptr || record.instrument < 0 || record.region < 0 ||
      static_cast<size_t>(record.instrument) >= mirror->instruments.size()) {
    return false;
  }
  const InstrumentNode& instrument = mirror->instruments[static_cast<size_t>(record.instrument)];
  if (static_cast<size_t>(record.region) >= instrument.regions.size()) return false;
  return !instrument.regions[static_cast<size_t>(record.region)].waveSettings.empty();
}

void DlsTreeView::InsertArticulation() {
  const DlsTreeItemData* record = SelectedRecord();
  if (!IsNode(record, DLS_INSTRUMENT) && !IsNode(record, DLS_REGION)) return;
  if (HasArticulation(*record)) return;
  const DlsTreeItemData owner = *record;
  m_document->InsertItem(DLS_ARTICULATION, kxString(), 0, owner.instrument, owner.region, 0, -1);
  if (!HasArticulation(owner)) return;
  AddArticulationNode(owner.GetId(), owner.instrument, owner.region);
  Expand(owner.GetId());
  LoadSelectionIntoSynth(&owner);
  BroadcastToOthers(VM_ARTICULATION_INSERTED);
}

void DlsTreeView::RemoveChildOfKind(DlsItemKind kind, uint32 removedMessage) {
  const DlsTreeItemData* record = SelectedRecord();
  const DlsTreeItemData* node = nullptr;
  if (record != nullptr && record->kind == kind) {
    node = record;
  } else if (IsNode(record, DLS_INSTRUMENT) || IsNode(record, DLS_REGION)) {
    node = FindNode(record->collection, record->instrument, record->region, kind);
  }
  if (node == nullptr) return;
  const DlsTreeItemData removed = *node;
  m_document->RemoveItem(kind, 0, removed.instrument, removed.region,
                         kind == DLS_ARTICULATION ? 0 : -1, -1);
  LoadSelectionIntoSynth(&removed);
  DeleteNode(removed.GetId());
  BroadcastToOthers(removedMessage);
}

void DlsTreeView::RemoveArticulation() {
  RemoveChildOfKind(DLS_ARTICULATION, VM_ARTICULATION_REMOVED);
}

void DlsTreeView::RemoveWaveSetting() {
  RemoveChildOfKind(DLS_WAVE_SETTING, VM_WAVE_SETTING_REMOVED);
}

void DlsTreeView::SetDefaultArticulation() {
  const DlsTreeItemData* record = SelectedRecord();
  if (record == nullptr) return;
  const bool owner = IsNode(record, DLS_INSTRUMENT) || IsNode(record, DLS_REGION);
  if (record->kind != DLS_ARTICULATION && !(owner && HasArticulation(*record))) return;
  const DlsTreeItemData target = *record;
  m_document->RemoveItem(DLS_ARTICULATION, target.collection, target.instrument, target.region, 0,
                         -1);
  m_document->InsertItem(DLS_ARTICULATION, kxString(), target.collection, target.instrument,
                         target.region, 0, -1);
  BroadcastToAll(VM_ARTICULATION_RESET, {target.collection, target.instrument, target.region});
  LoadSelectionIntoSynth(&target);
}

void DlsTreeView::InsertWaveSetting() {
  const DlsTreeItemData* record = SelectedRecord();
  if (!IsNode(record, DLS_REGION) || HasWaveSetting(*record)) return;
  const DlsTreeItemData region = *record;
  m_document->InsertItem(DLS_WAVE_SETTING, kxString(), 0, region.instrument, region.region, 0, -1);
  if (!HasWaveSetting(region)) return;
  AddWaveSettingNode(region.GetId(), region.instrument, region.region);
  Expand(region.GetId());
  LoadSelectionIntoSynth(&region);
  BroadcastToOthers(VM_WAVE_SETTING_INSERTED);
}

// ---- Waves ----

void DlsTreeView::InsertWave() {
  if (m_document->GetTree() == nullptr) return;
  wxArrayString paths;
  do {
    paths = ChooseFiles(FileChoice::OpenMany, _("Please choose a wave file"), WaveFileWildcard());
    if (paths.empty()) return;
  } while (!AllFilesExist(paths));
  wxBusyCursor wait;
  for (const wxString& path : paths) {
    try {
      m_document->InsertItem(DLS_WAVE, ToKx(path), 0, -1, -1, -1, -1);
    } catch (const kxException&) {
      Ask(wxString::Format(_("%s\n cannot be added to the DLS collection. \n Only 16- or 8-bit, "
                             "mono waveforms are supported."),
                           path),
          _("Add Wave Error"), wxOK | wxICON_ERROR);
      continue;
    }
    const int wave = static_cast<int>(m_document->GetTree()->waves.size()) - 1;
    const wxTreeItemId item = AddWaveNode(wave);
    BroadcastToOthers(VM_LISTS_CHANGED, {0, wave});
    SortChildren(m_wavesFolder);
    SelectItem(item);
  }
}

void DlsTreeView::RemoveWave() {
  const DlsTreeItemData* record = SelectedRecord();
  if (!IsNode(record, DLS_WAVE)) return;
  const int wave = record->wave;
  const wxTreeItemId item = record->GetId();
  const wxString users = WaveUsersText(wave);
  if (!users.empty() && m_document->GetTree()->waves.size() > 1) {
    const wxString question =
        wxString::Format(_("The \"%s\" wave sample is used by :"), WaveLabel(wave)) + users +
        _("\n\nAre you sure you want to remove this wave ?");
    if (Ask(question, _("Remove wave warning"), wxYES_NO | wxICON_WARNING) != wxYES) return;
  }
  try {
    m_document->RemoveItem(DLS_WAVE, 0, -1, -1, -1, wave);
  } catch (const kxException& failure) {
    ShowError(failure, _("Remove Wave Error"));
    return;
  }
  DropRecords(DLS_WAVE, DLS_WAVE, -1, &DlsTreeItemData::wave, wave);
  ShiftIndexes(DLS_WAVE, DLS_WAVE, -1, &DlsTreeItemData::wave, wave + 1, -1);
  DeleteNode(item);
  UpdateWaveListLabel();
  // The regions on the removed wave moved to wave 0, those after it one down.
  RelabelRegionsOfWave(-1);
  ColourRegionNodes();
  BroadcastToOthers(VM_ITEM_REMOVED, {0, wave});
}

void DlsTreeView::PlaySelectedWave() {
  const DlsTreeItemData* record = SelectedRecord();
  if (IsNode(record, DLS_WAVE)) m_document->PlayWave(record->wave, false, false, 0, 0);
}

wxString DlsTreeView::WaveUsersText(int wave) const {
  const DlsTree* mirror = m_document->GetTree();
  wxString text;
  if (mirror == nullptr) return text;
  for (size_t i = 0; i < mirror->instruments.size(); ++i) {
    const int instrument = static_cast<int>(i);
    bool first = true;
    for (size_t r = 0; r < mirror->instruments[i].regions.size(); ++r) {
      int used = -1;
      m_document->GetRegionParam(0, instrument, static_cast<int>(r), DlsDocument::REGION_WAVE,
                                 &used);
      if (used != wave) continue;
      if (first) {
        const wxString name = ToWx(
            m_document->GetInfo(DLS_INSTRUMENT, DlsDocument::kInfoName, 0, instrument, -1, -1));
        text << "\n" << (name.empty() ? _("Instrument") : name) << " ";
        first = false;
      } else {
        text << "-";
      }
      text << wxString::Format(_("Region %d"), static_cast<int>(r));
    }
  }
  return text;
}

void DlsTreeView::ShowWaveUsers() {
  const DlsTreeItemData* record = SelectedRecord();
  if (!IsNode(record, DLS_WAVE)) return;
  const wxString name = WaveLabel(record->wave);
  const wxString users = WaveUsersText(record->wave);
  const wxString text =
      users.empty() ? wxString::Format(_("The \"%s\" wave is not used."), name)
                    : wxString::Format(_("The \"%s\" wave sample is used by :"), name) + users;
  Ask(text, _("Wave users"), wxOK | wxICON_INFORMATION);
}

void DlsTreeView::ExportWave() {
  const DlsTreeItemData* record = SelectedRecord();
  if (!IsNode(record, DLS_WAVE)) return;
  const int wave = record->wave;
  const wxArrayString paths = ChooseFiles(FileChoice::Save, _("Please select a file"),
                                          WaveFileWildcard(), /*confirmOverwrite=*/true);
  const DlsTree* mirror = m_document->GetTree();
  if (paths.empty() || mirror == nullptr || static_cast<size_t>(wave) >= mirror->waves.size()) {
    return;
  }
  wxBusyCursor wait;
  int error = 0;
  if (!WriteWaveFile(paths[0], mirror->waves[static_cast<size_t>(wave)], error)) {
    const wxString reason = error != 0 ? WriteFailureReason(error, paths[0])
                                       : _("The wave could not be put into a file.");
    Ask(wxString::Format(_("The %s could not be written.\n%s"), paths[0], reason),
        _("Export Error"), wxOK | wxICON_ERROR);
  }
}

// ---- Properties ----

void DlsTreeView::ShowPropertiesDialog() {
  if (m_propertiesDialog != nullptr) return;
  ViewSelection shown;
  GetCurrentItemInfo(shown.code, shown.collection, shown.instrument, shown.region,
                     shown.articulation, shown.wave);
  m_propertiesDialog =
      new DlsPropertiesDialog(this, m_context, shown, [this] { ClosePropertiesDialog(); });
  m_propertiesDialog->Show();
}

void DlsTreeView::ClosePropertiesDialog() {
  if (m_propertiesDialog == nullptr) return;
  m_propertiesDialog->Hide();
  m_propertiesDialog->Destroy();
  m_propertiesDialog = nullptr;
}

// ---- Copy and paste ----

bool DlsTreeView::CanCopy() const {
  const DlsTreeItemData* record = SelectedRecord();
  return IsNode(record, DLS_INSTRUMENT) || IsNode(record, DLS_REGION) ||
         (record != nullptr && record->kind == DLS_ARTICULATION);
}

bool DlsTreeView::CanPaste() const {
  const DlsTreeItemData* target = SelectedRecord();
  if (m_copySource == nullptr || target == nullptr) return false;
  const DlsItemKind source = m_copySource->kind;
  switch (target->kind) {
    case DLS_INSTRUMENT:
      return target->IsFolder() ? source == DLS_INSTRUMENT : source != DLS_WAVE_SETTING;
    case DLS_REGION:
      return target->IsFolder() ? source == DLS_REGION : source != DLS_INSTRUMENT;
    case DLS_ARTICULATION:
      return source == DLS_ARTICULATION;
    default:
      return false;
  }
}

void DlsTreeView::CopySelected() {
  // Folders, the collection and waves have nothing to paste.
  DlsTreeItemData* record = SelectedRecord();
  if (!CanCopy() && !IsNode(record, DLS_WAVE_SETTING)) return;
  m_copySource = record;
  BroadcastToOthers(VM_EDIT_STATE_CHANGED);
}

void DlsTreeView::Paste() {
  if (!CanPaste()) return;
  const DlsTreeItemData source = *m_copySource;
  const DlsTreeItemData target = *SelectedRecord();
  try {
    switch (source.kind) {
      case DLS_INSTRUMENT:
        PasteInstrument(source, target);
        break;
      case DLS_REGION:
        PasteRegion(source, target);
        break;
      case DLS_ARTICULATION:
        PasteArticulation(source, target);
        break;
      case DLS_WAVE_SETTING:
        PasteWaveSetting(source, target);
        break;
      default:
        return;
    }
  } catch (const kxException& failure) {
    ShowError(failure, _("Copy Item Error"), wxCENTRE);
    return;
  }
  LoadSelectionIntoSynth(&target);
  m_copySource = nullptr;
  BroadcastToOthers(VM_EDIT_STATE_CHANGED);
}

void DlsTreeView::PasteInstrument(const DlsTreeItemData& source, const DlsTreeItemData& target) {
  const int instrument = target.instrument + 1;
  m_document->PasteItem(DLS_INSTRUMENT, source.collection, source.instrument, source.region,
                        target.collection, instrument, target.region);
  ShiftIndexes(DLS_INSTRUMENT, DLS_ARTICULATION, -1, &DlsTreeItemData::instrument, instrument, 1);
  const wxTreeItemId item = AddInstrumentNode(instrument);
  if (target.GetId() == m_instrumentsFolder) Expand(m_instrumentsFolder);
  SortChildren(m_instrumentsFolder);
  SelectItem(item);
}

void DlsTreeView::PasteRegion(const DlsTreeItemData& source, const DlsTreeItemData& target) {
  const int instrument = target.instrument;
  const int region = target.region + 1;
  m_document->PasteItem(DLS_REGION, source.collection, source.instrument, source.region,
                        target.collection, instrument, region);
  ShiftIndexes(DLS_REGION, DLS_ARTICULATION, instrument, &DlsTreeItemData::region, region, 1);
  const wxTreeItemId item = AddRegionNode(instrument, region);
  BroadcastToOthers(VM_REGION_INSERTED, {0, instrument, region});
  SortChildren(GetItemParent(item));
  SelectItem(item);
}

void DlsTreeView::PasteArticulation(const DlsTreeItemData& source, const DlsTreeItemData& target) {
  // The owner: the target itself, or the instrument or region that owns the
  // target articulation.
  const DlsTreeItemData* owner =
      target.kind == DLS_ARTICULATION ? Record(GetItemParent(target.GetId())) : &target;
  const bool had = HasArticulation(target);
  m_document->PasteItem(DLS_ARTICULATION, source.collection, source.instrument, source.region,
                        target.collection, target.instrument, target.region);
  const uint32 what = had ? VM_ARTICULATION_RESET : VM_ARTICULATION_INSERTED;
  if (!had && owner != nullptr) {
    AddArticulationNode(owner->GetId(), target.instrument, target.region);
    Expand(owner->GetId());
  }
  BroadcastToAll(what, {target.collection, target.instrument, target.region});
}

void DlsTreeView::PasteWaveSetting(const DlsTreeItemData& source, const DlsTreeItemData& target) {
  const bool had = HasWaveSetting(target);
  m_document->PasteItem(DLS_WAVE_SETTING, source.collection, source.instrument, source.region,
                        target.collection, target.instrument, target.region);
  if (!had) {
    AddWaveSettingNode(target.GetId(), target.instrument, target.region);
    Expand(target.GetId());
  }
  BroadcastToOthers(VM_WAVE_SETTING_INSERTED);
}

void DlsTreeView::RemoveSelected() {
  const DlsTreeItemData* record = SelectedRecord();
  if (record == nullptr || record->IsFolder()) return;
  switch (record->kind) {
    case DLS_INSTRUMENT:
      RemoveInstrument();
      break;
    case DLS_REGION:
      RemoveRegion();
      break;
    case DLS_WAVE_SETTING:
      RemoveWaveSetting();
      break;
    case DLS_ARTICULATION:
      RemoveArticulation();
      break;
    case DLS_WAVE:
      RemoveWave();
      break;
    default:
      break;
  }
}
