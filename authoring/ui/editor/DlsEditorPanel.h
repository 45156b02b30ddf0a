// The right-hand pane of the DLS editor: it edits what the collection tree
// selects. Two layouts: the parameter layout (articulation notebook,
// instrument and region groups, keyboard group) and the wave layout
// (wave-setting group above the wave view, keyboard group). The pane learns
// the selection only from view messages, changes the collection only
// through the document, announces its own changes, and hands the edited
// instrument to the synthesizer after every committed change. GUI thread
// only.
//
// The controls and their window ids are EditorPaneTable's and
// ArticulationRows'; the design coordinates there are scaled once, at
// construction, to the toolkit's metrics (PaneScale). The articulation rows
// of a notebook page are made when the page is first shown
// (ArticulationPages).
#ifndef MELVANE_UI_EDITOR_DLSEDITORPANEL_H
#define MELVANE_UI_EDITOR_DLSEDITORPANEL_H

#include <kxcore/kxMessage.h>
#include <wx/window.h>

#include <array>
#include <initializer_list>

#include "editor/ArticulationPages.h"
#include "editor/PaneScale.h"
#include "editor/model/ArticulationRows.h"
#include "editor/model/EditorPaneMappings.h"
#include "editor/model/EditorPaneTable.h"
#include "hub/ViewContext.h"
#include "hub/ViewSelection.h"

struct CommandContext;
class DlsDocument;
class EnvelopeEvent;
class KeyboardEvent;
class NumberTextCtrl;
class RegionEvent;
struct RegionNode;
class SpinStepCtrl;
class WaveEvent;
struct WaveRecord;
class wxMenu;
class wxScrollEvent;
class wxItemContainer;
class wxStaticText;

class DlsEditorPanel : public wxWindow {
 public:
  DlsEditorPanel(wxWindow* parent, const ViewContext& context, wxWindowID id = wxID_ANY,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  ~DlsEditorPanel() override;

  // Loads the synthesizer when the pane is shown without one.
  bool Show(bool show = true) override;
  bool HasWaveSelection() const;
  // The layout on resizing; the main frame also sends a size event after
  // switching views.
  void DoLayout(wxSizeEvent& event);
  // MIDI input from the main frame; the pane plays nothing from it.
  void OnMidiIn(int /*word*/) {}

  // Wave commands of the wave view's pop-up menu and the Effect menu.
  void OnSetLoop(wxCommandEvent& event);
  void OnCut(wxCommandEvent& event);
  void OnNormalize(wxCommandEvent& event);
  void OnReverse(wxCommandEvent& event);
  void OnFadeIn(wxCommandEvent& event);
  void OnFadeOut(wxCommandEvent& event);
  void OnMute(wxCommandEvent& event);
  void On16To8Bits(wxCommandEvent& event);

  // Shows a selection: collection, instrument, region, articulation, wave.
  void Select(int coll, int ins, int rgn, int art, int wave);
  // Empties and refills every list and control.
  void Reset();
  // true: the parameter layout; false: the wave layout. A layout that
  // replaces the other is shown from its top.
  void SetParamMode(bool on);
  void OnViewMessage(kxMessage* message);

  // For tests and the frame: state and controls.
  bool IsParamMode() const { return m_paramMode; }
  int SelectionCode() const { return m_selection.code; }
  bool IsPlaying() const { return m_playing; }
  unsigned MidiChannel() const { return m_midiChannel; }
  wxMenu* WaveMenu() const { return m_waveMenu; }
  const PaneScale& Scale() const { return m_scale; }
  wxWindow* Control(PaneSlot slot) const { return m_controls[slot]; }
  template <class T>
  T* ControlAs(PaneSlot slot) const {
    return dynamic_cast<T*>(m_controls[slot]);
  }
  // A row's controls; a notebook page not shown yet builds its rows first.
  wxStaticText* RowLabel(int artId) { return m_rows.Label(artId); }
  SpinStepCtrl* RowSlider(int artId) { return m_rows.Slider(artId); }
  NumberTextCtrl* RowField(int artId) { return m_rows.Field(artId); }
  wxStaticText* RowUnit(int artId) { return m_rows.Unit(artId); }

 private:
  static void ViewCallback(void* object, kxMessage* message);

  // ---- Creation and layout (DlsEditorPanelLayout.cpp) ----
  void CreateControls();
  wxWindow* CreateControl(const PaneControl& control, wxWindow* parent);
  void CreateWaveViewMenu();
  PaneScale MeasureScale() const;
  void PlaceControls();
  void PlaceControl(const PaneControl& control, wxWindow* previous);
  // The region map and the keyboard spread their keys over one span.
  void PlaceKeyStrip();
  // The smallest client size that shows either layout whole.
  wxSize LayoutExtent() const;
  // The wave view's height for a client height.
  int WaveViewHeight(int clientHeight) const;
  // Scrolls the window the pane scrolls in, where it has one, to its top.
  void ScrollToTop();

  // ---- Selection and groups (DlsEditorPanel.cpp) ----
  bool HasCollection() const;
  // Selects a position of a choice; none when the choice has no such entry.
  static void SelectPosition(wxItemContainer* choice, int position);
  // Makes the choice in `slot` list `lead`, when it is not empty, then the
  // numbers first..last, and select `selection`. The choice takes its
  // entries when first needed (DeferredChoice).
  void FillNumbers(PaneSlot slot, int first, int last, const wxString& lead = wxString(),
                   int selection = wxNOT_FOUND);
  void EnableInstrumentGroup(bool on);
  void EnableRegionGroup(bool on);
  void EnableKeyboardGroup(bool on);
  void EnableWaveSettingGroup(bool on);
  void EnableSlots(std::initializer_list<PaneSlot> slots, bool on);
  void FillBankChoices();
  void FillVelocityChoice();
  void FillRootChoice();
  // Hands the synthesizer the edited instrument cut to the current region's
  // key range.
  void ReloadAudition();
  void OnSelectionMessage(const kxMessage& message);
  void OnStructureChanged();

  // ---- Instrument and region fills (DlsEditorPanelRegion.cpp) ----
  void FillRegionChoices();
  void FillRegionWaveChoice();
  void FillInstrumentPage(int coll, int ins);
  void FillRegionPage();
  // The wave's name as the Wave choice and the region map show it.
  wxString WaveLabel(int wave) const;
  void RelabelRegion(int coll, int ins, int rgn);
  void ReselectRegionWave();

  // ---- Articulation rows (DlsEditorPanelArticulation.cpp) ----
  // The region whose articulation the rows edit: the current region when it
  // has one of its own, else -1 (the instrument's).
  int ArticulationRegion() const;
  void FillArticulationPage();
  void ShowRowValue(const ArticulationRow& row, double value);
  double StoredArticulation(int artId, int region);
  void UpdateEnvelopeFromSlider(int artId, int position);
  void LoadEnvelope(int firstArtId, PaneSlot envelope);
  void OnSliderScroll(wxScrollEvent& event);
  void OnArticulationScroll(int artId);
  void OnValueEntered(wxCommandEvent& event);
  void OnArticulationEntered(int artId);
  void OnEnvelopeEvent(EnvelopeEvent& event);
  void OnModEnvelopeEvent(EnvelopeEvent& event);
  void OnEnvelopeSegment(int firstArtId, int segment, double value);
  void OnEnableFilter(wxCommandEvent& event);
  void EnableArticulationRows(bool enable);
  void EnableFilterRows(bool on);
  void UpdateArticulationTitle();
  void SetArticulationTitle(const wxString& title, bool notebookEnabled, bool rowsEnabled);

  // ---- Tesk 4.4 display (DlsEditorPanelTesk.cpp) ----
  bool IsTeskDisplayOn() const;
  void MarkTeskUnsupported();
  void MarkReleaseLabel();
  void MarkKeyGroupLabel();
  void MarkSelfNoExclusive();
  void OnTeskDisplayChanged();

  // ---- Instrument, region and wave-setting controls
  //      (DlsEditorPanelInstrument.cpp) ----
  void OnMidiLocaleChanged(wxCommandEvent& event);
  void OnKeyLowChanged(wxCommandEvent& event);
  void OnKeyHighChanged(wxCommandEvent& event);
  void OnVelocityLowChanged(wxCommandEvent& event);
  void OnVelocityHighChanged(wxCommandEvent& event);
  void OnKeyGroupChanged(wxCommandEvent& event);
  void OnSelfNoExclusive(wxCommandEvent& event);
  void OnRegionWaveChanged(wxCommandEvent& event);
  void OnRegionEvent(RegionEvent& event);
  void OnModeButton(wxCommandEvent& event);
  void OnRootKeyChanged(wxCommandEvent& event);
  void OnLoopTypeChanged(wxCommandEvent& event);
  void OnLoopEnable(wxCommandEvent& event);
  // Scrolls of the fine and attenuation sliders; OnSliderScroll follows.
  void OnWaveSettingScroll(wxScrollEvent& event);
  void SetFineTuneFromSlider();
  void SetAttenuationFromSlider();
  // Enter (or leaving the field) in Start, End, Length, fine or attenuation.
  void OnWaveSettingEntered(wxCommandEvent& event);
  void StoreTypedWaveSetting(int id, double typed);
  void SetKeyRange(NoteRange keys);
  void SetVelocityRange(NoteRange velocities);
  // Hand a view message to every view, this one included.
  void Announce(kxMessage message);
  void Announce(uint32 what, std::initializer_list<int32> indexes);
  // Broadcasts the selection of region `region` of the current instrument.
  void SelectRegionByIndex(int region);
  // The selection that shows `region` in the wave layout: its own wave
  // setting when it has one, else its wave.
  ViewSelection RegionWaveSelection(int region, int wave) const;
  // The wave-setting group as the current wave setting holds it.
  void FillWaveSettingControls();
  // Region `region` of the current instrument in the document's mirror, null
  // for none.
  const RegionNode* RegionNodeAt(int region) const;
  const RegionNode* CurrentRegionNode() const;
  bool RegionHasOwnWaveSetting(int region) const;
  int RegionParam(int region, int selector);

  // ---- Wave page, playback and effects (DlsEditorPanelWave.cpp) ----
  void FillWavePage(bool reload, bool keepView, bool keepSelection);
  void UpdateSelectionText();
  // The selection line's right edge stays 5 pixels left of the wave view's.
  void PlaceSelectionText();
  void UpdateBitsMenuItem();
  // Applies the Effect commands' rules that `context` answers to the pop-up.
  void EnableWaveMenu(const CommandContext& context);
  void OnWaveEvent(WaveEvent& event);
  void OnPlay(wxCommandEvent& event);
  void OnStop(wxCommandEvent& event);
  void OnPlayerOptionChanged(wxCommandEvent& event);
  void OnKeyboardEvent(KeyboardEvent& event);
  void PlayKey(int key, int velocity, bool waveOnly);
  void StopKey(int key, bool onChannel0);
  void SendMidi(const uint32_t* words, unsigned count);
  // The wave the wave page shows and edits, -1 for none.
  int CurrentWave();
  // The wave record of `wave`, null for none.
  const WaveRecord* FindWave(int wave) const;
  static int WaveFrames(const WaveRecord& wave);
  // The wave setting the page edits: the wave's own while a wave is
  // selected, else the region's.
  bool ReadWaveSetting(int selector, void* out);
  void WriteWaveSetting(int selector, const void* value);
  bool IsLooped();
  LoopPoints StoredLoop();
  WaveSelection WaveViewSelection() const;
  // Applies one of the document's range edits to the selection.
  void ApplyWaveEffect(bool (*effect)(DlsDocument*, int, int, int, int));
  void StopAudition();

  ViewContext m_context;
  SynthesizerLibrary* m_synthesizer;  // not owned
  DlsDocument* m_document;            // not owned
  bool m_paramMode = false;
  ViewSelection m_selection;   // the code last announced and what the pane edits
  unsigned m_midiChannel = 0;  // 9 for a drum instrument
  bool m_playing = false;      // a wave audition started by Play runs

  PaneScale m_scale;
  std::array<wxWindow*, kPaneSlotCount> m_controls{};
  ArticulationPages m_rows;      // the notebook's rows, each page built when first shown
  wxMenu* m_waveMenu = nullptr;  // owned by the wave view

  wxDECLARE_EVENT_TABLE();
};

#endif  // MELVANE_UI_EDITOR_DLSEDITORPANEL_H
