// The wave page: the current wave in the wave view with its loop markers,
// the information and selection lines, playback of the wave through the
// document (the synthesizer, or the sound player for long waves), the notes
// of the on-screen keyboard, and the eight wave commands of the view's
// pop-up menu, which the main frame's Effect menu also calls.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

#include "controls/KeyboardButton.h"
#include "controls/KeyboardEvent.h"
#include "controls/NumberTextCtrl.h"
#include "controls/WaveButton.h"
#include "controls/WaveEvent.h"
#include "document/DlsDocument.h"
#include "editor/CommandTable.h"
#include "editor/DlsEditorPanel.h"
#include "editor/model/TeskLimits.h"
#include "hub/FrameServices.h"
#include "hub/ListenerHub.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"
#include "synth/SynthesizerLibrary.h"

namespace {

// The wave audition's note and the time the synthesizer needs to start
// after a hand-over.
constexpr int kAuditionKey = 60;
constexpr int kAuditionVelocity = 127;
constexpr int kSynthesizerStartMs = 100;

const wxString kNoKey = "---";

}  // namespace

// Converts the count over all channels to frames: 2000 samples in 2 channels are 1000 frames. A
// record without channels returns its count unchanged, which avoids dividing by zero.
int DlsEditorPanel::WaveFrames(const WaveRecord& wave) {
  return wave.channels > 0 ? wave.sampleCount / wave.channels : wave.sampleCount;
}

// The pointer leads into the tree's wave vector and holds only until that vector changes. Null
// covers a missing collection, a negative index and one past the end, so callers can pass an
// unchecked index.
const WaveRecord* DlsEditorPanel::FindWave(int wave) const {
  if (!HasCollection() || wave < 0) return nullptr;
  const std::vector<WaveRecord>& waves = m_document->GetTree()->waves;
  return wave < static_cast<int>(waves.size()) ? &waves[wave] : nullptr;
}

// A selected wave setting carries wave 0 in its selection, not the wave it belongs to, so the
// index is taken from the region instead. The result is either an index FindWave accepts or -1.
int DlsEditorPanel::CurrentWave() {
  int wave = m_selection.wave;
  if (m_selection.code == VM_SELECT_WAVE_SETTING) {
    wave = CurrentRegionNode() != nullptr
               ? RegionParam(m_selection.region, DlsDocument::REGION_WAVE)
               : -1;
  }
  return FindWave(wave) != nullptr ? wave : -1;
}

// Reads from the wave itself when a wave is selected and from the region's wave sample otherwise.
// The selector decides what out must point to, and the result is the document's own answer on
// whether it had the value.
bool DlsEditorPanel::ReadWaveSetting(int selector, void* out) {
  if (m_selection.code == VM_SELECT_WAVE) {
    return m_document->GetWaveParam(m_selection.collection, m_selection.wave, selector, out);
  }
  return m_document->GetWaveSampleParam(m_selection.collection, m_selection.instrument,
                                        m_selection.region, selector, out);
}

// Goes the same way as ReadWaveSetting, so a value written is read back from the same place. The
// value must have the selector's type: a bool for WAVE_SETTING_LOOPED, an int for the loop start
// and length. Without an existing wave or region the write is dropped silently.
void DlsEditorPanel::WriteWaveSetting(int selector, const void* value) {
  if (m_selection.code == VM_SELECT_WAVE) {
    if (FindWave(m_selection.wave) != nullptr) {
      m_document->SetWaveParam(m_selection.collection, m_selection.wave, selector, value);
    }
  } else if (CurrentRegionNode() != nullptr) {
    m_document->SetWaveSampleParam(m_selection.collection, m_selection.instrument,
                                   m_selection.region, selector, value);
  }
}

// The answer is the return value of the read; what lands in the variable does not matter.
bool DlsEditorPanel::IsLooped() {
  int unused = 0;
  return ReadWaveSetting(DlsDocument::WAVE_SETTING_LOOPED, &unused);
}

LoopPoints DlsEditorPanel::StoredLoop() {
  LoopPoints loop{0, 0};
  ReadWaveSetting(DlsDocument::WAVE_SETTING_LOOP_START, &loop.start);
  ReadWaveSetting(DlsDocument::WAVE_SETTING_LOOP_LENGTH, &loop.length);
  return loop;
}

WaveSelection DlsEditorPanel::WaveViewSelection() const {
  const auto* view = ControlAs<WaveButton>(kWaveView);
  return {view->GetSelectionStart(), view->GetSelectionEnd()};
}

// ---- The page ----

void DlsEditorPanel::FillWavePage(bool reload, bool keepView, bool keepSelection) {
  // Without a current wave the page is blanked and only the keyboard's root key is still looked
  // up. Otherwise the controls, loop markers and audition are brought in line with the document.
  // keepView and keepSelection matter only when the samples are handed to the view again.
  if (!HasCollection()) return;
  auto* view = ControlAs<WaveButton>(kWaveView);
  auto* info = m_controls[kWaveInfoText];
  const int wave = CurrentWave();
  const WaveRecord* record = FindWave(wave);
  if (record == nullptr) {
    view->SetWave(nullptr, 0, 16, true, 1, -1, -1, -1, -1, false, false);
    for (const PaneSlot slot :
         {kLoopStartField, kLoopLengthField, kLoopEndField, kAttenuationField}) {
      ControlAs<NumberTextCtrl>(slot)->ChangeValue(wxString());
    }
    info->SetLabel(wxString());
    ControlAs<wxChoice>(kRootChoice)->SetSelection(wxNOT_FOUND);
    int root = -1;
    if (CurrentRegionNode() != nullptr) {
      // A region's own wave setting takes precedence over that of the wave it plays. Without a
      // region the root stays -1.
      if (RegionHasOwnWaveSetting(m_selection.region)) {
        m_document->GetWaveSampleParam(m_selection.collection, m_selection.instrument,
                                       m_selection.region, DlsDocument::WAVE_SETTING_UNITY_NOTE,
                                       &root);
      } else {
        m_document->GetWaveParam(m_selection.collection,
                                 RegionParam(m_selection.region, DlsDocument::REGION_WAVE),
                                 DlsDocument::WAVE_SETTING_UNITY_NOTE, &root);
      }
    }
    ControlAs<KeyboardButton>(kKeyboard)->SetRootKey(root);
    UpdateSelectionText();
    return;
  }

  const wxString name =
      ToWx(m_document->GetInfo(DLS_WAVE, DlsDocument::kInfoName, 0, -1, -1, wave));
  info->SetLabel(WaveInfoText(
      name, {record->channels, record->sampleRate, record->bitsPerSample, record->sampleCount}));
  const bool tooLong = IsTeskDisplayOn() && IsTeskWaveTooLong(record->sampleCount);
  info->SetForegroundColour(tooLong ? *wxRED : *wxBLACK);
  FillWaveSettingControls();

  const bool looped = IsLooped();
  // Without a loop both markers get -1; the stored numbers are read only when there is a loop.
  const LoopPoints loop = looped ? StoredLoop() : LoopPoints{-1, 0};
  const int loopEnd = looped ? loop.End() : -1;
  const bool readable = record->channels > 0 && record->bitsPerSample >= 8 && record->data;
  // An unreadable record always takes this branch, even without reload, and gives the view a
  // length of 0 bytes. For a readable one, a call without reload just moves the markers and leaves
  // the view's samples alone.
  if (reload || !readable) {
    // The byte count uses whole bytes per sample: 16 bits and 2000 samples give 2 * 2000 = 4000
    // bytes.
    const int bits = record->bitsPerSample;
    // The record counts the samples of every channel.
    const int bytes = readable ? bits / 8 * record->sampleCount : 0;
    view->SetWave(record->data, bytes, readable ? bits : 16, bits > 8,
                  readable ? record->channels : 1, loop.start, loopEnd, loop.start, loopEnd,
                  keepView, keepSelection);
  } else {
    view->SetWaveStart(loop.start);
    view->SetWaveEnd(loopEnd);
    view->SetLoopStart(loop.start);
    view->SetLoopEnd(loopEnd);
  }
  // A looped audition was started with the old loop's bounds, so it is started again to pick up
  // the new ones. OnWaveEvent relies on this.
  if (m_playing && ControlAs<wxCheckBox>(kLoopModeCheck)->GetValue()) {
    wxCommandEvent restart(wxEVT_BUTTON, kPlayId);
    OnPlay(restart);
  }
  UpdateSelectionText();
}

void DlsEditorPanel::UpdateSelectionText() {
  m_controls[kSelectionText]->SetLabel(SelectionText(WaveViewSelection()));
  PlaceSelectionText();
  // Only the selection is filled in. Commands that depend on something else, such as the bit
  // depth, give no answer for this context and keep their state in the menu.
  CommandContext context;
  context.waveSelection = ControlAs<WaveButton>(kWaveView)->HasSelection();
  EnableWaveMenu(context);
  m_context.services.UpdateSaveLabels();
}

void DlsEditorPanel::PlaceSelectionText() {
  wxWindow* line = m_controls[kSelectionText];
  // The line is fitted to its new text first, because its left edge is worked out from its width.
  // With a view 600 wide, a margin of 5 and a line of 120, the line starts at 595 - 120 = 475.
  line->SetSize(line->GetBestSize());
  const int right = m_controls[kWaveView]->GetSize().x - m_scale.X(5);
  line->Move(right - line->GetSize().x, line->GetPosition().y);
}

void DlsEditorPanel::UpdateBitsMenuItem() {
  const WaveRecord* record = FindWave(CurrentWave());
  CommandContext context;
  // -1 stands for no wave, so a negative depth in a record is raised to 0 to keep the two apart.
  context.waveBits = record != nullptr ? std::max<int>(record->bitsPerSample, 0) : -1;
  EnableWaveMenu(context);
}

void DlsEditorPanel::EnableWaveMenu(const CommandContext& context) {
  for (const int id : EffectCommandIds()) {
    const CommandRow* row = FindCommand(id);
    if (row == nullptr || row->enabled == nullptr) continue;
    // An empty optional means the context does not decide this command, so its menu item is left
    // as it is.
    if (const std::optional<bool> enabled = row->enabled(context)) {
      m_waveMenu->Enable(row->paneId, *enabled);
    }
  }
}

void DlsEditorPanel::OnWaveEvent(WaveEvent& event) {
  const auto* view = ControlAs<WaveButton>(kWaveView);
  const int sample = event.GetSample();
  switch (event.GetMarker()) {
    case WaveViewModel::kLoopStart: {
      // The document stores start and length, so moving the start alone would shift the end as
      // well. The length is recomputed from the view's end, both ends included: an end of 499 and
      // a new start of 100 give 400.
      const int length = view->GetLoopEnd() - sample + 1;
      WriteWaveSetting(DlsDocument::WAVE_SETTING_LOOP_START, &sample);
      WriteWaveSetting(DlsDocument::WAVE_SETTING_LOOP_LENGTH, &length);
      break;
    }
    case WaveViewModel::kLoopEnd: {
      // The start stays, so only the length changes: a start of 100 and an end dragged to 299 give
      // 200.
      const int length = sample - view->GetLoopStart() + 1;
      WriteWaveSetting(DlsDocument::WAVE_SETTING_LOOP_LENGTH, &length);
      break;
    }
    case WaveViewModel::kSelectionStart:
    case WaveViewModel::kSelectionEnd:
      // The selection belongs to the view alone; nothing is written to the document and the page
      // needs no refill.
      UpdateSelectionText();
      return;
    default:
      return;
  }
  // A running looped audition restarts with the new loop from the fill.
  FillWavePage(false, true, true);
  if (!(m_playing && ControlAs<wxCheckBox>(kLoopModeCheck)->GetValue())) ReloadAudition();
}

// ---- Playback ----

void DlsEditorPanel::OnPlay(wxCommandEvent& /*event*/) {
  // Takes the wave and its loop from the selected wave, or from the current region when the
  // selection has no wave index. Start and length begin at 0, which later means the whole wave, in
  // case the document has no loop to give.
  int wave = m_selection.wave;
  int start = 0;
  int length = 0;
  if (m_selection.wave == -1) {
    if (CurrentRegionNode() == nullptr) {
      SetFocus();
      return;
    }
    wave = RegionParam(m_selection.region, DlsDocument::REGION_WAVE);
    m_document->GetWaveSampleParam(m_selection.collection, m_selection.instrument,
                                   m_selection.region, DlsDocument::WAVE_SETTING_LOOP_START,
                                   &start);
    m_document->GetWaveSampleParam(m_selection.collection, m_selection.instrument,
                                   m_selection.region, DlsDocument::WAVE_SETTING_LOOP_LENGTH,
                                   &length);
  } else {
    m_document->GetWaveParam(m_selection.collection, wave, DlsDocument::WAVE_SETTING_LOOP_START,
                             &start);
    m_document->GetWaveParam(m_selection.collection, wave, DlsDocument::WAVE_SETTING_LOOP_LENGTH,
                             &length);
  }
  if (const WaveRecord* record = FindWave(wave)) {
    const bool looped = ControlAs<wxCheckBox>(kLoopModeCheck)->GetValue();
    // The loop bounds what sounds only while it is played looped; without
    // Loop Mode the whole wave sounds once.
    if (!looped) start = length = 0;
    // A length of 0 stands for no loop. With Loop Mode ticked, a loop of start 200 and length 300
    // plays 300 from 200; with it unticked both were zeroed above and the full count is used.
    const int count = length != 0 ? length : record->sampleCount;
    // The note of the running audition is released before its wave is replaced.
    if (m_playing) StopKey(kAuditionKey, true);
    m_playing = true;
    m_document->PlayWave(wave, looped, ControlAs<wxCheckBox>(kForwardModeCheck)->GetValue(), start,
                         count);
    // Longer waves play through the sound player alone, as the document
    // decides.
    if (!IsTeskWaveTooLong(record->sampleCount)) {
      // The note must come after the hand-over has had time to finish. The wait blocks this
      // thread, so the window does not respond during it.
      wxMilliSleep(kSynthesizerStartMs);
      PlayKey(kAuditionKey, kAuditionVelocity, true);
    }
  }
  SetFocus();
}

void DlsEditorPanel::OnStop(wxCommandEvent& /*event*/) { StopAudition(); }

// Releases the note first, then tells the document to stop by passing wave -1. The flag is cleared
// last because ReloadAudition still has to see a running audition. Calling this with nothing
// playing is harmless.
void DlsEditorPanel::StopAudition() {
  if (m_playing) {
    StopKey(kAuditionKey, true);
    m_document->PlayWave(-1, false, false, 0, 0);
    ReloadAudition();  // still playing: nothing while Loop Mode is ticked
  }
  m_playing = false;
  // Focus moves only if the Stop button holds it; when a key or an option ends the audition, the
  // user's focus stays where it is.
  if (FindFocus() == m_controls[kStopButton]) SetFocus();
}

// PlayWave receives the options once, at the start, so a change ends the audition instead of
// altering it while it runs.
void DlsEditorPanel::OnPlayerOptionChanged(wxCommandEvent& /*event*/) { StopAudition(); }

// ---- The on-screen keyboard ----

void DlsEditorPanel::SendMidi(const uint32_t* words, unsigned count) {
  // Without a synthesizer the words are dropped, so callers need not check for one.
  if (m_synthesizer == nullptr) return;
  // The holder repacks the words in place.
  std::vector<uint32_t> copy(words, words + count);
  m_synthesizer->SendMidi(copy.data(), count);
}

// With waveOnly the note goes out on the melodic channel with bank and program 0, for the wave
// handed over by OnPlay. Otherwise it plays the selected instrument and moves the selection to the
// region that covers the key.
void DlsEditorPanel::PlayKey(int key, int velocity, bool waveOnly) {
  // A keyboard note ends a running audition. The audition's own note passes waveOnly, since OnPlay
  // has already set m_playing and the note would otherwise stop what it belongs to.
  if (m_playing && !waveOnly) StopAudition();
  if (waveOnly || m_selection.instrument < 0 || !HasCollection()) {
    if (waveOnly) {
      const auto words = PatchAndNoteWords(kMelodicChannel, 0, 0, 0, key, velocity);
      SendMidi(words.data(), static_cast<unsigned>(words.size()));
    }
    return;
  }
  const std::vector<InstrumentNode>& instruments = m_document->GetTree()->instruments;
  if (m_selection.instrument >= static_cast<int>(instruments.size())) return;
  const int regions = static_cast<int>(instruments[m_selection.instrument].regions.size());
  // The selected region wins if it covers the key; otherwise the last one that does is taken. With
  // regions 0-60, 48-72 and 60-90, key 60 plays the first if that is selected, and the third if
  // none of them is. A key outside all regions stays silent.
  int played = -1;
  for (int region = 0; region < regions; ++region) {
    if (RegionParam(region, DlsDocument::REGION_KEY_LOW) > key ||
        RegionParam(region, DlsDocument::REGION_KEY_HIGH) < key) {
      continue;
    }
    played = region;
    if (region == m_selection.region) break;
  }
  if (played == -1) return;
  if (played != m_selection.region) SelectRegionByIndex(played);
  int msb = 0;
  int lsb = 0;
  int program = 0;
  bool drum = false;
  m_document->GetMidiLocale(m_selection.collection, m_selection.instrument, &msb, &lsb, &program,
                            &drum);
  const auto words = PatchAndNoteWords(m_midiChannel, msb, lsb, program, key, velocity);
  SendMidi(words.data(), static_cast<unsigned>(words.size()));
  m_controls[kKeyText]->SetLabel(wxString::Format("%d", key));
}

// onChannel0 has to match the waveOnly given to PlayKey: a note-off on another channel leaves the
// note sounding. Only keyboard notes touch the key text, as the audition never wrote to it.
void DlsEditorPanel::StopKey(int key, bool onChannel0) {
  const uint32_t word = NoteOffWord(onChannel0 ? kMelodicChannel : m_midiChannel, key);
  SendMidi(&word, 1);
  if (!onChannel0) m_controls[kKeyText]->SetLabel(kNoKey);
}

void DlsEditorPanel::OnKeyboardEvent(KeyboardEvent& event) {
  switch (event.GetAction()) {
    case KeyboardEvent::kNoteOn:
      PlayKey(event.GetNote(), ControlAs<wxChoice>(kVelocityChoice)->GetSelection(), false);
      break;
    case KeyboardEvent::kNoteOff:
      StopKey(event.GetNote(), false);
      break;
    case KeyboardEvent::kHover:
      m_controls[kKeyText]->SetLabel(
          event.GetNote() == -1 ? kNoKey : wxString::Format("%d", event.GetNote()));
      break;
    default:
      break;
  }
}

// ---- Wave commands ----

void DlsEditorPanel::OnSetLoop(wxCommandEvent& /*event*/) {
  const WaveRecord* record = FindWave(CurrentWave());
  if (record == nullptr) return;
  // A selection that yields no loop removes the existing one: LOOPED is written as false, and
  // start and length are left out.
  const std::optional<LoopPoints> loop =
      LoopFromSelection(WaveViewSelection(), WaveFrames(*record));
  const bool looped = loop.has_value();
  WriteWaveSetting(DlsDocument::WAVE_SETTING_LOOPED, &looped);
  if (loop) {
    WriteWaveSetting(DlsDocument::WAVE_SETTING_LOOP_START, &loop->start);
    WriteWaveSetting(DlsDocument::WAVE_SETTING_LOOP_LENGTH, &loop->length);
  }
  FillWavePage(true, true, true);
  ReloadAudition();
}

void DlsEditorPanel::OnCut(wxCommandEvent& /*event*/) {
  const int wave = CurrentWave();
  const WaveRecord* record = FindWave(wave);
  const WaveSelection selection = WaveViewSelection();
  if (record == nullptr || !selection.IsSet()) return;
  const int frames = WaveFrames(*record);
  // The check comes before anything is changed, so a refused cut leaves the wave as it was.
  if (!CanCut(selection, frames)) {
    CurrentPrompts().MessageBox(_("Could not cut all the samples"), _("Wave Cut Warning"),
                                wxOK | wxCENTRE);
    return;
  }
  const FrameSpan cut = EditedFrames(selection, frames);
  // CutWave alters the wave, so the record pointer is not used after this; the frame count and
  // span were taken beforehand.
  CutWave(m_document, m_selection.collection, wave, cut.first, cut.last);
  // The selection is dropped because the frames it marked are gone.
  FillWavePage(true, true, false);
  ReloadAudition();
  kxMessage changed = MakeViewMessage(VM_WAVE_CHANGED, {m_selection.collection, wave});
  m_context.hub.Broadcast(&changed, this);
}

// The common path of the five effects, which differ only in the function passed in. Unlike OnCut
// it does not insist on a selection; EditedFrames supplies the span either way. The samples
// change, so the view is reloaded, while its position and selection are kept for a further effect.
void DlsEditorPanel::ApplyWaveEffect(bool (*effect)(DlsDocument*, int, int, int, int)) {
  const int wave = CurrentWave();
  const WaveRecord* record = FindWave(wave);
  if (record == nullptr) return;
  const FrameSpan span = EditedFrames(WaveViewSelection(), WaveFrames(*record));
  effect(m_document, m_selection.collection, wave, span.first, span.last);
  ReloadAudition();
  FillWavePage(true, true, true);
}

void DlsEditorPanel::OnNormalize(wxCommandEvent& /*event*/) { ApplyWaveEffect(NormalizeWave); }

void DlsEditorPanel::OnReverse(wxCommandEvent& /*event*/) { ApplyWaveEffect(ReverseWave); }

void DlsEditorPanel::OnFadeIn(wxCommandEvent& /*event*/) { ApplyWaveEffect(FadeInWave); }

void DlsEditorPanel::OnFadeOut(wxCommandEvent& /*event*/) { ApplyWaveEffect(FadeOutWave); }

void DlsEditorPanel::OnMute(wxCommandEvent& /*event*/) { ApplyWaveEffect(MuteWave); }

void DlsEditorPanel::On16To8Bits(wxCommandEvent& /*event*/) {
  const int wave = CurrentWave();
  if (wave == -1) return;
  ConvertWaveBits(m_document, m_selection.collection, wave);
  ReloadAudition();
  FillWavePage(true, true, true);
  // Has to follow the conversion, because the menu item's state is taken from the record's current
  // bit depth.
  UpdateBitsMenuItem();
  kxMessage changed = MakeViewMessage(VM_EDIT_STATE_CHANGED);
  m_context.hub.Broadcast(&changed, this);
}
