#include "editor/DlsEditorPanel.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include "controls/DeferredChoice.h"
#include "controls/EnvelopeEvent.h"
#include "controls/KeyboardEvent.h"
#include "controls/LongChoice.h"
#include "controls/RegionButton.h"
#include "controls/RegionEvent.h"
#include "controls/WaveButton.h"
#include "controls/WaveEvent.h"
#include "document/DlsDocument.h"
#include "hub/ListenerHub.h"
#include "hub/ViewMessages.h"
#include "hub/ViewSelection.h"
#include "synth/SynthesizerLibrary.h"

// clang-format off
wxBEGIN_EVENT_TABLE(DlsEditorPanel, wxWindow)
  EVT_CHECKBOX(kEnableFilterId, DlsEditorPanel::OnEnableFilter)
  wx__DECLARE_EVT1(EVT_ENVELOPE, kVolumeEnvelopeId, wxEVENT_HANDLER_CAST(void (wxEvtHandler::*)(EnvelopeEvent&), DlsEditorPanel::OnEnvelopeEvent))
  wx__DECLARE_EVT1(EVT_ENVELOPE, kPitchEnvelopeId, wxEVENT_HANDLER_CAST(void (wxEvtHandler::*)(EnvelopeEvent&), DlsEditorPanel::OnModEnvelopeEvent))
  EVT_CHOICE(kRegionWaveId, DlsEditorPanel::OnRegionWaveChanged)
  EVT_CHOICE(kKeyLowId, DlsEditorPanel::OnKeyLowChanged)
  EVT_CHOICE(kKeyHighId, DlsEditorPanel::OnKeyHighChanged)
  EVT_CHOICE(kVelocityLowId, DlsEditorPanel::OnVelocityLowChanged)
  EVT_CHOICE(kVelocityHighId, DlsEditorPanel::OnVelocityHighChanged)
  EVT_CHOICE(kKeyGroupId, DlsEditorPanel::OnKeyGroupChanged)
  EVT_CHECKBOX(kSelfNoExclusiveId, DlsEditorPanel::OnSelfNoExclusive)
  EVT_CHOICE(kBankMsbId, DlsEditorPanel::OnMidiLocaleChanged)
  EVT_CHOICE(kBankLsbId, DlsEditorPanel::OnMidiLocaleChanged)
  EVT_CHOICE(kProgramId, DlsEditorPanel::OnMidiLocaleChanged)
  EVT_CHECKBOX(kDrumId, DlsEditorPanel::OnMidiLocaleChanged)
  EVT_CHOICE(kRootId, DlsEditorPanel::OnRootKeyChanged)
  EVT_CHECKBOX(kLoopEnableId, DlsEditorPanel::OnLoopEnable)
  EVT_RADIOBUTTON(kLoopTypeId, DlsEditorPanel::OnLoopTypeChanged)
  EVT_CHECKBOX(kPlayerOptionId, DlsEditorPanel::OnPlayerOptionChanged)
  EVT_BUTTON(kPlayId, DlsEditorPanel::OnPlay)
  EVT_BUTTON(kStopId, DlsEditorPanel::OnStop)
  EVT_BUTTON(kModeButtonId, DlsEditorPanel::OnModeButton)
  wx__DECLARE_EVT1(EVT_REGION, kRegionMapId, wxEVENT_HANDLER_CAST(void (wxEvtHandler::*)(RegionEvent&), DlsEditorPanel::OnRegionEvent))
  wx__DECLARE_EVT1(EVT_KEYBOARD, kKeyboardId, wxEVENT_HANDLER_CAST(void (wxEvtHandler::*)(KeyboardEvent&), DlsEditorPanel::OnKeyboardEvent))
  wx__DECLARE_EVT1(EVT_WAVE, kWaveViewId, wxEVENT_HANDLER_CAST(void (wxEvtHandler::*)(WaveEvent&), DlsEditorPanel::OnWaveEvent))
  EVT_COMMAND_SCROLL(kFineTuneId, DlsEditorPanel::OnWaveSettingScroll)
  EVT_COMMAND_SCROLL(kAttenuationId, DlsEditorPanel::OnWaveSettingScroll)
  EVT_SCROLL(DlsEditorPanel::OnSliderScroll)
  EVT_COMMAND_RANGE(kLoopStartId, kLoopLengthId, wxEVT_TEXT_ENTER, DlsEditorPanel::OnWaveSettingEntered)
  EVT_TEXT_ENTER(kFineTuneId, DlsEditorPanel::OnWaveSettingEntered)
  EVT_TEXT_ENTER(kAttenuationId, DlsEditorPanel::OnWaveSettingEntered)
  EVT_COMMAND_RANGE(kArticulationIdOffset + 1, kArticulationIdOffset + kArticulationRowCount, wxEVT_TEXT_ENTER, DlsEditorPanel::OnValueEntered)
  EVT_SIZE(DlsEditorPanel::DoLayout)
wxEND_EVENT_TABLE()
    // clang-format on

    DlsEditorPanel::DlsEditorPanel(wxWindow* parent, const ViewContext& context, wxWindowID id,
                                   const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size,
               wxBORDER_DOUBLE | wxCLIP_CHILDREN | wxTAB_TRAVERSAL | wxWANTS_CHARS |
                   wxFULL_REPAINT_ON_RESIZE,
               "panel"),
      m_context(context),
      m_synthesizer(context.synthesizer),
      m_document(context.document) {
  m_context.hub.AddListener(this, ViewCallback);
  CreateControls();
  // The layout the parameter-mode flag names: the wave layout until the
  // first selection.
  for (const PaneSlot slot : {kArticulationTitle, kNotebook, kRegionGroup, kInstrumentGroup}) {
    m_controls[slot]->Hide();
  }
}

DlsEditorPanel::~DlsEditorPanel() { m_context.hub.RemoveListener(this); }

bool DlsEditorPanel::Show(bool show) {
  wxWindow::Show(show);
  if (show && m_synthesizer != nullptr && !m_synthesizer->IsLoaded()) m_synthesizer->Load();
  return true;
}

bool DlsEditorPanel::HasWaveSelection() const {
  return ControlAs<WaveButton>(kWaveView)->HasSelection();
}

void DlsEditorPanel::ViewCallback(void* object, kxMessage* message) {
  static_cast<DlsEditorPanel*>(object)->OnViewMessage(message);
}

bool DlsEditorPanel::HasCollection() const {
  return m_document != nullptr && m_document->GetTree() != nullptr;
}

void DlsEditorPanel::SelectPosition(wxItemContainer* choice, int position) {
  const bool exists = position >= 0 && position < static_cast<int>(choice->GetCount());
  choice->SetSelection(exists ? position : wxNOT_FOUND);
}

void DlsEditorPanel::Select(int coll, int ins, int rgn, int art, int wave) {
  m_selection.region = rgn;
  m_selection.articulation = art;
  m_selection.wave = wave;
  FillInstrumentPage(coll, ins);
  m_selection.collection = coll;
  m_selection.instrument = ins;
  FillRegionPage();
  FillArticulationPage();
  EnableWaveSettingGroup((m_selection.code == VM_SELECT_WAVE && wave >= 0) ||
                         m_selection.code == VM_SELECT_WAVE_SETTING);
  FillWavePage(true, false, false);
  UpdateBitsMenuItem();
  EnableInstrumentGroup(ins >= 0);
  EnableRegionGroup(rgn >= 0);
  EnableKeyboardGroup(ins >= 0);
  UpdateArticulationTitle();
  StopAudition();
}

void DlsEditorPanel::Reset() {
  // The groups are disabled before their choices are filled, so that the
  // choices take their entries when first needed.
  EnableInstrumentGroup(false);
  EnableRegionGroup(false);
  EnableKeyboardGroup(false);
  FillBankChoices();
  FillRegionChoices();
  FillVelocityChoice();
  m_rows.SetStep(1);
  FillRootChoice();
  UpdateArticulationTitle();
  OnTeskDisplayChanged();
}

void DlsEditorPanel::FillNumbers(PaneSlot slot, int first, int last, const wxString& lead,
                                 int selection) {
  wxArrayString entries;
  if (!lead.empty()) entries.Add(lead);
  for (int i = first; i <= last; ++i) entries.Add(wxString::Format("%d", i));
  ControlAs<DeferredChoice>(slot)->SetEntries(entries, selection);
}

void DlsEditorPanel::FillBankChoices() {
  for (const PaneSlot slot : {kMsbChoice, kLsbChoice, kPatchChoice}) FillNumbers(slot, 0, 127);
}

void DlsEditorPanel::FillVelocityChoice() {
  if (!ControlAs<wxChoice>(kVelocityChoice)->IsEmpty()) return;
  FillNumbers(kVelocityChoice, 0, 127, wxString(), 127);
}

void DlsEditorPanel::FillRootChoice() {
  FillNumbers(kRootChoice, 0, 127);
  auto* fine = ControlAs<wxSlider>(kFineSlider);
  fine->SetRange(0, 2400);
  fine->SetLineSize(1);
  fine->SetValue(1200);
}

void DlsEditorPanel::EnableSlots(std::initializer_list<PaneSlot> slots, bool on) {
  for (const PaneSlot slot : slots) m_controls[slot]->Enable(on);
}

void DlsEditorPanel::EnableInstrumentGroup(bool on) {
  EnableSlots(
      {kInstrumentBox, kMsbLabel, kLsbLabel, kPatchLabel, kMsbChoice, kLsbChoice, kPatchChoice},
      on);
  m_controls[kDrumCheck]->Enable(on && HasCollection());
}

void DlsEditorPanel::EnableRegionGroup(bool on) {
  EnableSlots({kRegionBox, kWaveLabel, kMinKeyLabel, kMaxKeyLabel, kMinVelLabel, kMaxVelLabel,
               kKeyGroupLabel, kRegionWaveChoice, kKeyLowChoice, kKeyHighChoice, kVelocityLowChoice,
               kVelocityHighChoice, kKeyGroupChoice, kSelfNoExclusiveCheck},
              on);
}

void DlsEditorPanel::EnableKeyboardGroup(bool on) {
  EnableSlots(
      {kKeyboardBox, kRegionMap, kKeyboard, kVelocityLabel, kVelocityChoice, kKeyLabel, kKeyText},
      on);
}

void DlsEditorPanel::EnableWaveSettingGroup(bool on) {
  EnableSlots(
      {kRootChoice, kAttenuationSlider, kAttenuationField, kAttenuationUnit, kFineSlider,
       kFineField, kFineUnit, kLoopEnableCheck, kLoopStartField, kLoopEndField, kLoopLengthField,
       kStartLabel, kEndLabel, kLengthLabel, kForwardRadio, kReleaseRadio, kReleaseLabel},
      on);
  const bool region = m_selection.instrument >= 0 && m_selection.region >= 0;
  EnableSlots({kParamModeButton, kWaveModeButton}, region);
  EnableSlots({kPlayButton, kStopButton, kLoopModeCheck}, m_selection.wave != -1 || region);
  auto* waveView = ControlAs<WaveButton>(kWaveView);
  if (m_selection.wave == -1) {
    m_controls[kForwardModeCheck]->Disable();
    waveView->EnableMarkerMenu(region);
  } else {
    waveView->EnableMarkerMenu(true);
  }
}

void DlsEditorPanel::ReloadAudition() {
  if (m_playing && ControlAs<wxCheckBox>(kLoopModeCheck)->GetValue()) return;
  if (m_selection.collection == -1 || m_selection.instrument == -1 || m_selection.region == -1)
    return;
  int keyLow = 0;
  int keyHigh = 0;
  m_document->GetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_KEY_LOW, &keyLow);
  m_document->GetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_KEY_HIGH, &keyHigh);
  m_document->LoadIntoSynth(m_selection.collection, m_selection.instrument, keyLow, keyHigh);
}

void DlsEditorPanel::OnViewMessage(kxMessage* message) {
  const kxMessage& m = *message;
  switch (m.what) {
    case VM_VIEW_SWITCHED:
      if (m_playing) StopAudition();
      break;
    case VM_SYNTH_LOAD:
      Reset();
      if (m_synthesizer != nullptr) m_synthesizer->Load();
      break;
    case VM_SYNTH_UNLOAD:
      if (m_synthesizer != nullptr) m_synthesizer->Unload();
      break;
    case VM_DOC_OPENED:
      FillRegionWaveChoice();
      break;
    case VM_DOC_TYPE_CHANGED:
      Select(m_selection.collection, m_selection.instrument, m_selection.region,
             m_selection.articulation, m_selection.wave);
      FillArticulationPage();
      MarkTeskUnsupported();
      break;
    case VM_SELECT_NONE:
    case VM_SELECT_COLLECTION:
    case VM_SELECT_INSTRUMENT:
    case VM_SELECT_REGION:
    case VM_SELECT_ARTICULATION:
    case VM_SELECT_WAVE_SETTING:
    case VM_SELECT_WAVE:
      OnSelectionMessage(m);
      break;
    case VM_REGION_INSERTED:
    case VM_REGION_REMOVED:
    case VM_ARTICULATION_INSERTED:
    case VM_ARTICULATION_REMOVED:
    case VM_WAVE_SETTING_INSERTED:
    case VM_WAVE_SETTING_REMOVED:
      OnStructureChanged();
      break;
    case VM_LISTS_CHANGED:
    case VM_ITEM_REMOVED:
      FillRegionWaveChoice();
      ReselectRegionWave();
      break;
    case VM_REGION_CHANGED:
    case VM_REGION_WAVE_CHANGED:
      RelabelRegion(ViewMessageIndex(m, 0), ViewMessageIndex(m, 1), ViewMessageIndex(m, 2));
      break;
    case VM_ARTICULATION_RESET:
      FillArticulationPage();
      ControlAs<RegionButton>(kRegionMap)->SetTeskDisplay(IsTeskDisplayOn());
      MarkTeskUnsupported();
      break;
    case VM_WAVE_CHANGED:
      FillRegionWaveChoice();
      FillWavePage(false, true, true);
      break;
    case VM_TESK_DISPLAY_CHANGED: {
      OnTeskDisplayChanged();
      auto* waves = ControlAs<LongChoice>(kRegionWaveChoice);
      const int selected = waves->GetSelection();
      FillRegionWaveChoice();
      SelectPosition(waves, selected);
      break;
    }
    default:
      break;
  }
}

void DlsEditorPanel::OnSelectionMessage(const kxMessage& m) {
  // Each code's fields as SelectionFromMessage places them: a wave setting
  // names no wave and a wave no articulation; a wave announced by the Wave
  // Mode button also names its instrument and region.
  const ViewSelection selection = *SelectionFromMessage(m);
  m_selection.code = selection.code;
  Select(selection.collection, selection.instrument, selection.region, selection.articulation,
         selection.wave);
  switch (selection.code) {
    case VM_SELECT_NONE:
      SetParamMode(true);
      return;
    case VM_SELECT_WAVE_SETTING:
    case VM_SELECT_WAVE:
      SetParamMode(false);
      return;
    default:
      OnTeskDisplayChanged();
      SetParamMode(true);
      return;
  }
}

void DlsEditorPanel::OnStructureChanged() {
  const int instrument = m_selection.instrument;
  m_selection.instrument = -1;  // makes the instrument fill rebuild the region map
  Select(m_selection.collection, instrument, m_selection.region, m_selection.articulation,
         m_selection.wave);
}
