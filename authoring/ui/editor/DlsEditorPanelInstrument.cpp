// What the user's changes to the instrument, region and wave-setting
// controls store, which view message each sends, and how the region map and
// the keyboard follow; also the two mode buttons between a region's
// parameters and its wave. Every committed change ends by handing the
// edited instrument to the synthesizer again.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/slider.h>

#include "controls/KeyboardButton.h"
#include "controls/LongChoice.h"
#include "controls/NumberTextCtrl.h"
#include "controls/RegionButton.h"
#include "controls/RegionEvent.h"
#include "document/DlsDocument.h"
#include "editor/DlsEditorPanel.h"
#include "hub/ListenerHub.h"
#include "hub/Prompts.h"
#include "hub/ViewMessages.h"
#include "hub/ViewSelection.h"

namespace {

// More regions than this make an instrument a drum instrument.
constexpr size_t kMelodicRegionLimit = 16;

// The pane names a region it picks by collection, instrument and region.
constexpr int kPickedRegionFields = 3;

// The number written in a choice's selected entry; -1 for none.
int ChoiceNumber(wxChoice* choice) {
  // An entry that is not wholly a number, or no selected entry at all, ends up as -1. SetKeyRange
  // and SetVelocityRange store nothing when the low end they get is negative.
  long number = -1;
  if (!choice->GetStringSelection().ToLong(&number)) return -1;
  return static_cast<int>(number);
}

}  // namespace

// The message is taken by value so that the hub can be given the address of a local copy, which is
// gone once this method returns.
void DlsEditorPanel::Announce(kxMessage message) { m_context.hub.Broadcast(&message, nullptr); }

void DlsEditorPanel::Announce(uint32 what, std::initializer_list<int32> indexes) {
  Announce(MakeViewMessage(what, indexes));
}

// Gives null when no collection or instrument is selected, or when either index lies past the end
// of the tree, so callers test one pointer instead of four conditions. The pointer leads into the
// document's own vector: it holds only as long as that vector is neither changed nor reallocated.
const RegionNode* DlsEditorPanel::RegionNodeAt(int region) const {
  if (!HasCollection() || m_selection.instrument < 0 || region < 0) return nullptr;
  const std::vector<InstrumentNode>& instruments = m_document->GetTree()->instruments;
  if (m_selection.instrument >= static_cast<int>(instruments.size())) return nullptr;
  const std::vector<RegionNode>& regions = instruments[m_selection.instrument].regions;
  return region < static_cast<int>(regions.size()) ? &regions[region] : nullptr;
}

const RegionNode* DlsEditorPanel::CurrentRegionNode() const {
  return RegionNodeAt(m_selection.region);
}

// Decides between the two wave messages in RegionWaveSelection, and whether OnRegionWaveChanged
// has to ask before it replaces the wave.
bool DlsEditorPanel::RegionHasOwnWaveSetting(int region) const {
  const RegionNode* node = RegionNodeAt(region);
  return node != nullptr && !node->waveSettings.empty();
}

// The value starts at -1, so a lookup that writes nothing reads as "none" to the callers.
int DlsEditorPanel::RegionParam(int region, int selector) {
  int value = -1;
  m_document->GetRegionParam(m_selection.collection, m_selection.instrument, region, selector,
                             &value);
  return value;
}

// ---- Instrument ----

void DlsEditorPanel::OnMidiLocaleChanged(wxCommandEvent& event) {
  // All the locale controls share this handler, so it reads every one of them and stores the four
  // values in one call, whichever control sent the event.
  if (!HasCollection() || m_selection.instrument < 0) return;
  const int msb = ControlAs<wxChoice>(kMsbChoice)->GetSelection();
  const int lsb = ControlAs<wxChoice>(kLsbChoice)->GetSelection();
  const int program = ControlAs<wxChoice>(kPatchChoice)->GetSelection();
  const bool drum = ControlAs<wxCheckBox>(kDrumCheck)->GetValue();
  const std::vector<InstrumentNode>& instruments = m_document->GetTree()->instruments;
  const size_t regions = m_selection.instrument < static_cast<int>(instruments.size())
                             ? instruments[m_selection.instrument].regions.size()
                             : 0;
  // The test comes before the write, so a refused change never reaches the document. An instrument
  // with 16 regions may become melodic, one with 17 may not; turning a melodic instrument into a
  // drum one is not limited here.
  if (!drum && regions > kMelodicRegionLimit) {
    CurrentPrompts().MessageBox(
        _("A melodic instrument can only have 16 regions. Remove regions if you want to convert "
          "this drum instrument into a melodic instrument. "),
        _("Instrument Warning"), wxOK | wxICON_EXCLAMATION | wxCENTRE);
    // The controls show again what the document holds.
    FillInstrumentPage(m_selection.collection, m_selection.instrument);
    return;
  }
  m_document->SetMidiLocale(m_selection.collection, m_selection.instrument, msb, lsb, program,
                            drum);
  Announce(VM_INSTRUMENT_CHANGED, {m_selection.collection, m_selection.instrument});
  // The channel depends on the drum flag and is set ahead of the reload, so whatever reads
  // m_midiChannel from here on finds the one for the new flag.
  m_midiChannel = ChannelFor(drum);
  ReloadAudition();
  // Only the check box gives up the focus to the pane; the three choices keep it, so the user can
  // go on picking entries with the keyboard.
  if (event.GetId() == kDrumId) SetFocus();
}

// ---- Region ----

void DlsEditorPanel::OnKeyLowChanged(wxCommandEvent& /*event*/) {
  // Both ends come from the controls, not from the document. RangeWithLow is told that the low end
  // is the one just changed, RangeWithHigh in the next handler that it is the high end;
  // SetKeyRange then writes back whatever pair results, so the end the user did not touch may be
  // stored anew too.
  const NoteRange shown{ChoiceNumber(ControlAs<wxChoice>(kKeyLowChoice)),
                        ChoiceNumber(ControlAs<wxChoice>(kKeyHighChoice))};
  SetKeyRange(RangeWithLow(shown, shown.low));
}

void DlsEditorPanel::OnKeyHighChanged(wxCommandEvent& /*event*/) {
  const NoteRange shown{ChoiceNumber(ControlAs<wxChoice>(kKeyLowChoice)),
                        ChoiceNumber(ControlAs<wxChoice>(kKeyHighChoice))};
  SetKeyRange(RangeWithHigh(shown, shown.high));
}

// Stores both ends first, then brings the choices, the region map and the keyboard into line, and
// only then tells the other views. A key number doubles as the position in its choice, so the
// entries must stay in key order, starting from 0.
void DlsEditorPanel::SetKeyRange(NoteRange keys) {
  const RegionNode* node = CurrentRegionNode();
  if (node == nullptr || keys.low < 0) return;
  m_document->SetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_KEY_LOW, &keys.low);
  m_document->SetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_KEY_HIGH, &keys.high);
  SelectPosition(ControlAs<wxChoice>(kKeyLowChoice), keys.low);
  SelectPosition(ControlAs<wxChoice>(kKeyHighChoice), keys.high);
  auto* map = ControlAs<RegionButton>(kRegionMap);
  // The map knows a region by the address of its node, and OnRegionEvent relies on the same link
  // in the other direction. The node was looked up before the two writes above, so this works only
  // while setting a parameter leaves the region vector where it is.
  map->MoveRegion(map->GetRegionId(const_cast<RegionNode*>(node)), keys.low, keys.high);
  ControlAs<KeyboardButton>(kKeyboard)->SetKeyRange(keys.low, keys.high);
  // Sent after both ends are stored, so a listener that reads the document in response finds the
  // complete new range and not one new end beside an old one.
  Announce(VM_REGION_CHANGED, {m_selection.collection, m_selection.instrument, m_selection.region});
  ReloadAudition();
}

void DlsEditorPanel::OnVelocityLowChanged(wxCommandEvent& /*event*/) {
  const NoteRange shown{ChoiceNumber(ControlAs<wxChoice>(kVelocityLowChoice)),
                        ChoiceNumber(ControlAs<wxChoice>(kVelocityHighChoice))};
  SetVelocityRange(RangeWithLow(shown, shown.low));
}

void DlsEditorPanel::OnVelocityHighChanged(wxCommandEvent& /*event*/) {
  const NoteRange shown{ChoiceNumber(ControlAs<wxChoice>(kVelocityLowChoice)),
                        ChoiceNumber(ControlAs<wxChoice>(kVelocityHighChoice))};
  SetVelocityRange(RangeWithHigh(shown, shown.high));
}

// Works like SetKeyRange, but neither the map nor the keyboard shows velocities, so only the two
// choices are updated, and no view message is sent.
void DlsEditorPanel::SetVelocityRange(NoteRange velocities) {
  if (CurrentRegionNode() == nullptr || velocities.low < 0) return;
  m_document->SetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_VELOCITY_LOW, &velocities.low);
  m_document->SetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_VELOCITY_HIGH, &velocities.high);
  SelectPosition(ControlAs<wxChoice>(kVelocityLowChoice), velocities.low);
  SelectPosition(ControlAs<wxChoice>(kVelocityHighChoice), velocities.high);
  ReloadAudition();
}

void DlsEditorPanel::OnKeyGroupChanged(wxCommandEvent& /*event*/) {
  if (CurrentRegionNode() == nullptr) return;
  // The position in the choice is itself the group number that gets stored, so entries cannot be
  // reordered without changing what the document receives.
  const int group = ControlAs<wxChoice>(kKeyGroupChoice)->GetSelection();
  m_document->SetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_KEY_GROUP, &group);
  MarkKeyGroupLabel();
  ReloadAudition();
}

void DlsEditorPanel::OnSelfNoExclusive(wxCommandEvent& /*event*/) {
  // Comes before the region test, so the focus leaves the check box even when there is no region
  // to change.
  SetFocus();
  if (CurrentRegionNode() == nullptr) return;
  const int options = ControlAs<wxCheckBox>(kSelfNoExclusiveCheck)->GetValue() ? 1 : 0;
  m_document->SetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_OPTIONS, &options);
  MarkSelfNoExclusive();
  ReloadAudition();
}

void DlsEditorPanel::OnRegionWaveChanged(wxCommandEvent& /*event*/) {
  if (CurrentRegionNode() == nullptr) return;
  auto* waves = ControlAs<LongChoice>(kRegionWaveChoice);
  const int chosen = waves->GetSelection();
  const int old = RegionParam(m_selection.region, DlsDocument::REGION_WAVE);
  // Picking the same wave again must not raise the question below, and a choice without a
  // selection has nothing to store.
  if (chosen == old || chosen < 0) return;
  // The question is put only when the region has wave settings to lose. Any answer but Yes puts
  // the old wave back in the choice and leaves the document as it was.
  if (RegionHasOwnWaveSetting(m_selection.region) &&
      CurrentPrompts().MessageBox(_("If you change the region wave, you will lose the wav setting "
                                    "information.\n Do you want to continue ?"),
                                  _("Warning Message"), wxYES_NO | wxCENTRE) != wxYES) {
    SelectPosition(waves, old);
    return;
  }
  m_document->SetRegionParam(m_selection.collection, m_selection.instrument, m_selection.region,
                             DlsDocument::REGION_WAVE, &chosen);
  ReloadAudition();
  Announce(VM_REGION_WAVE_CHANGED,
           {m_selection.collection, m_selection.instrument, m_selection.region});
}

void DlsEditorPanel::OnRegionEvent(RegionEvent& event) {
  // The event names a region by the map's own id. It is turned into an index by fetching the data
  // stored under that id and comparing it with the address of each region node, because the
  // document is addressed by index. An id whose data matches no node is dropped.
  if (!HasCollection() || m_selection.instrument < 0) return;
  const std::vector<InstrumentNode>& instruments = m_document->GetTree()->instruments;
  if (m_selection.instrument >= static_cast<int>(instruments.size())) return;
  const std::vector<RegionNode>& regions = instruments[m_selection.instrument].regions;
  const void* data = ControlAs<RegionButton>(kRegionMap)->GetRegionData(event.GetRegionId());
  int region = -1;
  for (size_t i = 0; i < regions.size(); ++i) {
    if (&regions[i] == data) region = static_cast<int>(i);
  }
  if (region == -1) return;
  if (event.GetAction() == RegionEvent::kSelect) {
    SelectRegionByIndex(region);
    return;
  }
  if (event.GetAction() != RegionEvent::kRangeChanged) return;
  // The range goes to the region named by the event, not to m_selection.region. MoveRegion is not
  // called as it is in SetKeyRange, since the change came from the map itself.
  const int low = event.GetKeyLow();
  const int high = event.GetKeyHigh();
  m_document->SetRegionParam(m_selection.collection, m_selection.instrument, region,
                             DlsDocument::REGION_KEY_LOW, &low);
  m_document->SetRegionParam(m_selection.collection, m_selection.instrument, region,
                             DlsDocument::REGION_KEY_HIGH, &high);
  ControlAs<KeyboardButton>(kKeyboard)->SetKeyRange(low, high);
  SelectPosition(ControlAs<wxChoice>(kKeyLowChoice), low);
  SelectPosition(ControlAs<wxChoice>(kKeyHighChoice), high);
  Announce(VM_REGION_CHANGED, {m_selection.collection, m_selection.instrument, region});
  ReloadAudition();
}

// Changes no selection itself; it only broadcasts the pick. While the parameters are shown the
// message names the region by its first three fields; while the wave is shown it must also carry
// the region's wave, which is looked up here.
void DlsEditorPanel::SelectRegionByIndex(int region) {
  if (m_paramMode) {
    const ViewSelection picked{VM_SELECT_REGION, m_selection.collection, m_selection.instrument,
                               region};
    Announce(SelectionMessage(picked, kPickedRegionFields));
    return;
  }
  Announce(
      SelectionMessage(RegionWaveSelection(region, RegionParam(region, DlsDocument::REGION_WAVE))));
}

// A region with its own wave settings is announced as a wave setting, any other as a plain wave.
// The remaining fields are the same in both cases.
ViewSelection DlsEditorPanel::RegionWaveSelection(int region, int wave) const {
  const int code = RegionHasOwnWaveSetting(region) ? VM_SELECT_WAVE_SETTING : VM_SELECT_WAVE;
  return {code, m_selection.collection, m_selection.instrument, region, wave};
}

void DlsEditorPanel::OnModeButton(wxCommandEvent& /*event*/) {
  // Both mode buttons end up here, and the mode now shown decides the direction. m_paramMode is
  // not touched; the switch is only asked for by message. Without a complete collection,
  // instrument and region nothing is announced.
  const bool region =
      m_selection.collection >= 0 && m_selection.instrument >= 0 && m_selection.region >= 0;
  if (m_paramMode && region) {
    // On the way to the wave, the region's wave is looked up and kept in the selection. On the way
    // back the wave field is -1 and the articulation selected earlier is passed along.
    m_selection.wave = RegionParam(m_selection.region, DlsDocument::REGION_WAVE);
    Announce(SelectionMessage(RegionWaveSelection(m_selection.region, m_selection.wave)));
  } else if (!m_paramMode && region) {
    Announce(SelectionMessage({VM_SELECT_REGION, m_selection.collection, m_selection.instrument,
                               m_selection.region, -1, m_selection.articulation}));
  }
  // Runs on every path, even when no region was selected and no message went out.
  if (m_playing) StopAudition();
}

// ---- Wave setting ----

void DlsEditorPanel::FillWaveSettingControls() {
  // The zeros stand for any setting that the reads below leave unwritten. Texts are set with
  // ChangeValue, which unlike SetValue sends no text event, so filling the controls is not
  // mistaken for typing.
  int unity = 0;
  int cents = 0;
  double gain = 0;
  ReadWaveSetting(DlsDocument::WAVE_SETTING_UNITY_NOTE, &unity);
  ReadWaveSetting(DlsDocument::WAVE_SETTING_FINE_TUNE, &cents);
  ReadWaveSetting(DlsDocument::WAVE_SETTING_GAIN, &gain);
  SelectPosition(ControlAs<wxChoice>(kRootChoice), unity);
  ControlAs<KeyboardButton>(kKeyboard)->SetRootKey(unity);
  ControlAs<wxSlider>(kFineSlider)->SetValue(FinePositionFromCents(cents));
  ControlAs<NumberTextCtrl>(kFineField)->ChangeValue(FineTuneText(cents));
  ControlAs<wxSlider>(kAttenuationSlider)->SetValue(AttenuationPositionFromGain(gain));
  ControlAs<NumberTextCtrl>(kAttenuationField)->ChangeValue(GainText(gain));

  const bool looped = IsLooped();
  ControlAs<wxCheckBox>(kLoopEnableCheck)->SetValue(looped);
  // IsThisEnabled asks for the check box's own state and ignores a disabled parent. With
  // IsEnabled, a fill made while the surrounding group is disabled would switch the loop controls
  // off, and they would stay off after the group came back.
  const bool editable = looped && m_controls[kLoopEnableCheck]->IsThisEnabled();
  EnableSlots({kForwardRadio, kReleaseRadio, kReleaseLabel, kLoopStartField, kLoopEndField,
               kLoopLengthField},
              editable);
  m_controls[kForwardModeCheck]->Enable(editable && m_selection.wave != -1);
  auto* start = ControlAs<NumberTextCtrl>(kLoopStartField);
  auto* end = ControlAs<NumberTextCtrl>(kLoopEndField);
  auto* length = ControlAs<NumberTextCtrl>(kLoopLengthField);
  int type = 0;
  // The document keeps a start and a length; the end is worked out from them for display. Without
  // a loop the three fields are blanked and the type stays 0, which selects the forward button
  // below.
  if (looped) {
    ReadWaveSetting(DlsDocument::WAVE_SETTING_LOOP_TYPE, &type);
    const LoopPoints loop = StoredLoop();
    start->ChangeValue(wxString::Format("%d", loop.start));
    length->ChangeValue(wxString::Format("%d", loop.length));
    end->ChangeValue(wxString::Format("%d", loop.End()));
  } else {
    for (NumberTextCtrl* field : {start, end, length}) field->ChangeValue(wxString());
  }
  ControlAs<wxRadioButton>(type == 0 ? kForwardRadio : kReleaseRadio)->SetValue(true);
  MarkReleaseLabel();
}

void DlsEditorPanel::OnRootKeyChanged(wxCommandEvent& /*event*/) {
  const int root = ControlAs<wxChoice>(kRootChoice)->GetSelection();
  if (root < 0) return;
  WriteWaveSetting(DlsDocument::WAVE_SETTING_UNITY_NOTE, &root);
  ControlAs<KeyboardButton>(kKeyboard)->SetRootKey(root);
  ReloadAudition();
}

void DlsEditorPanel::OnLoopTypeChanged(wxCommandEvent& /*event*/) {
  // Release is stored as 1 and forward as 0, matching the test for 0 with which
  // FillWaveSettingControls picks the radio button.
  const int type = ControlAs<wxRadioButton>(kReleaseRadio)->GetValue() ? 1 : 0;
  WriteWaveSetting(DlsDocument::WAVE_SETTING_LOOP_TYPE, &type);
  MarkReleaseLabel();
  ReloadAudition();
}

void DlsEditorPanel::OnLoopEnable(wxCommandEvent& /*event*/) {
  const bool looped = ControlAs<wxCheckBox>(kLoopEnableCheck)->GetValue();
  WriteWaveSetting(DlsDocument::WAVE_SETTING_LOOPED, &looped);
  // The text and the enabled state of the loop fields depend on the flag just written, so the page
  // is filled again after the write, not before.
  FillWavePage(true, true, true);
  ReloadAudition();
}

void DlsEditorPanel::OnWaveSettingScroll(wxScrollEvent& event) {
  // The fine tune slider is told by its id; every other id that arrives here is taken for the
  // attenuation slider.
  if (event.GetId() == kFineTuneId) {
    SetFineTuneFromSlider();
  } else {
    SetAttenuationFromSlider();
  }
  event.Skip();  // on to OnSliderScroll
}

void DlsEditorPanel::SetFineTuneFromSlider() {
  const int cents = CentsFromFinePosition(ControlAs<wxSlider>(kFineSlider)->GetValue());
  ControlAs<NumberTextCtrl>(kFineField)->ChangeValue(FineTuneText(cents));
  WriteWaveSetting(DlsDocument::WAVE_SETTING_FINE_TUNE, &cents);
}

void DlsEditorPanel::SetAttenuationFromSlider() {
  // The document gets the full gain while the field gets only its text form. This difference is
  // why StoreTypedWaveSetting compares texts before it stores a gain.
  const double gain =
      GainFromAttenuationPosition(ControlAs<wxSlider>(kAttenuationSlider)->GetValue());
  ControlAs<NumberTextCtrl>(kAttenuationField)->ChangeValue(GainText(gain));
  WriteWaveSetting(DlsDocument::WAVE_SETTING_GAIN, &gain);
}

void DlsEditorPanel::OnWaveSettingEntered(wxCommandEvent& event) {
  // Leads from the event's id to the text field to read. The fine tune and attenuation ids are
  // also those of their sliders, so the id alone does not name the field.
  static constexpr struct {
    int id;
    PaneSlot field;
  } kFields[] = {{kLoopStartId, kLoopStartField},
                 {kLoopEndId, kLoopEndField},
                 {kLoopLengthId, kLoopLengthField},
                 {kFineTuneId, kFineField},
                 {kAttenuationId, kAttenuationField}};
  const int id = event.GetId();
  for (const auto& entry : kFields) {
    if (entry.id != id) continue;
    double typed = 0;
    // ToCDouble expects a decimal point whatever the user's locale, and fails unless the whole
    // text is a number. On failure nothing is stored, and the refill replaces the bad text with
    // the document's value.
    if (!ControlAs<NumberTextCtrl>(entry.field)->GetValue().ToCDouble(&typed)) {
      FillWavePage(false, true, true);
      FillArticulationPage();
      ReloadAudition();
      MarkTeskUnsupported();
      return;
    }
    StoreTypedWaveSetting(id, typed);
  }
  // Refills even when the entry was refused or adjusted, so the field ends up showing what is
  // stored and not what was typed.
  FillWavePage(false, true, true);
  ReloadAudition();
  MarkTeskUnsupported();
}

void DlsEditorPanel::StoreTypedWaveSetting(int id, double typed) {
  // The frame count bounds a typed end or length, so those two are ignored when the wave cannot be
  // found. A typed start does not use it and is accepted without a wave.
  const WaveRecord* record = FindWave(CurrentWave());
  const int frames = record == nullptr ? 0 : WaveFrames(*record);
  std::optional<LoopPoints> loop;
  switch (id) {
    case kLoopStartId:
      // The stored loop is read before anything is written. A typed start may alter both values:
      // the start is written here and the length after the switch. A typed end or length changes
      // the length alone.
      loop = LoopWithTypedStart(StoredLoop(), typed);
      if (loop) WriteWaveSetting(DlsDocument::WAVE_SETTING_LOOP_START, &loop->start);
      break;
    case kLoopEndId:
      if (record != nullptr) loop = LoopWithTypedEnd(StoredLoop(), typed, frames);
      break;
    case kLoopLengthId:
      if (record != nullptr) loop = LoopWithTypedLength(StoredLoop(), typed, frames);
      break;
    case kFineTuneId: {
      int stored = 0;
      ReadWaveSetting(DlsDocument::WAVE_SETTING_FINE_TUNE, &stored);
      // The field is typed in semitones but stored in cents, a hundredth of a semitone each. An
      // entry that cannot be converted gives no value and leaves the setting alone.
      const std::optional<int> cents = CentsFromTypedSemitones(typed);
      // The field left as the fill wrote it changes nothing.
      if (cents && FineTuneText(*cents) != FineTuneText(stored)) {
        WriteWaveSetting(DlsDocument::WAVE_SETTING_FINE_TUNE, &*cents);
      }
      break;
    }
    case kAttenuationId: {
      double stored = 0;
      ReadWaveSetting(DlsDocument::WAVE_SETTING_GAIN, &stored);
      const std::optional<double> gain = GainFromTyped(typed);
      // Storing the field's rounded text again would move the gain.
      if (gain && GainText(*gain) != GainText(stored)) {
        WriteWaveSetting(DlsDocument::WAVE_SETTING_GAIN, &*gain);
      }
      break;
    }
    default:
      break;
  }
  // Shared by the three loop cases. The loop is still empty for a refused entry and for fine tune
  // or attenuation, so none of those touches the length.
  if (loop) WriteWaveSetting(DlsDocument::WAVE_SETTING_LOOP_LENGTH, &loop->length);
}
