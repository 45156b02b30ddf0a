// The editor pane driven by view messages, as the tree and the document send
// them, over a document opened on the fixture collection: which layout and
// which controls are enabled, what the rows show, what the user's moves
// store, the Tesk 4.4 colours, and a layout in which no two controls
// overlap.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DocumentFixture.h"
#include "Screenshot.h"
#include "WindowTestKit.h"
#include "controls/DeferredChoice.h"
#include "controls/EnvelopeButton.h"
#include "controls/LongChoice.h"
#include "controls/NumberTextCtrl.h"
#include "controls/RegionButton.h"
#include "controls/SpinStepCtrl.h"
#include "controls/geometry/EnvelopeGraph.h"
#include "document/DlsDocument.h"
#include "editor/DlsEditorPanel.h"
#include "frame/AuthoringApp.h"
#include "hub/FrameServices.h"
#include "hub/ViewMessages.h"

namespace {

// Takes the place of the frame for the application core. Changing teskDisplay by itself tells no
// one: a test sets it and then sends VM_TESK_DISPLAY_CHANGED or makes a selection, and the pane
// reads the switch while handling that message.
class SwitchableServices final : public FrameServices {
 public:
  bool IsTeskDisplayOn() const override { return teskDisplay; }
  void UpdateSaveLabels() override {}
  void SwitchToEditor() override {}
  bool teskDisplay = false;
};

// Builds the core, a frame and a pane afresh for each test and drives them through two routes.
// Send and its Select helpers broadcast view messages as the rest of the application does, while
// Emit, Scroll and Type feed toolkit events to single controls. Stored and Store go past the pane
// to the document, so a test can compare what is shown with what is kept.
class EditorPanelTest : public testing::Test {
 protected:
  // The order matters: the core supplies the context that the pane is built with and the document
  // that is opened. The pane exists before the document opens, and the closing VM_SELECT_NONE
  // gives each test the same starting state. If the open fails, the fatal assertion skips the test
  // body, but gtest still calls TearDown.
  void SetUp() override {
    wxGetApp().CreateCore();
    wxGetApp().SetFrameServices(&m_services);
    m_frame = new wxFrame(nullptr, wxID_ANY, "Editor pane", wxDefaultPosition, wxSize(1260, 1000));
    m_pane = new DlsEditorPanel(m_frame, wxGetApp().Context());
    m_pane->Reset();
    const std::string path = m_folder.File("fixture.dls");
    dls_fixtures::WriteFile(path, dls_fixtures::FixtureCollectionImage());
    ASSERT_TRUE(Document().Open(wxString::FromUTF8(path)));
    Send(VM_SELECT_NONE, {});
  }
  // The frame goes first and takes its child, the pane, with it while the core that the pane was
  // built on still exists. A plain delete destroys it at once, whereas Destroy would put a
  // top-level window off until idle time, after the core is gone. The services pointer is cleared
  // because m_services dies with the fixture.
  void TearDown() override {
    delete m_frame;
    wxGetApp().SetFrameServices(nullptr);
    wxGetApp().DestroyCore();
  }

  DlsDocument& Document() { return *wxGetApp().GetDocument(); }
  // What the indexes mean depends on the message. Instrument and region messages start with
  // collection, instrument and region, so {0, 1, 1} is region 1 of instrument 1; VM_SELECT_WAVE
  // has the wave in second place, and the instrument and region it was reached from may follow.
  void Send(uint32 what, std::initializer_list<int32> indexes) {
    kxMessage message = MakeViewMessage(what, indexes);
    wxGetApp().Broadcast(&message, nullptr);
  }
  // Levels below the selected one are filled with -1, which stands for nothing selected there.
  void SelectInstrument(int ins) { Send(VM_SELECT_INSTRUMENT, {0, ins, -1, -1, -1}); }
  void SelectRegion(int ins, int rgn) { Send(VM_SELECT_REGION, {0, ins, rgn, -1, -1}); }

  // wxWidgets reports a control as enabled only if its parents are enabled too, so a true result
  // also vouches for the group or page around it.
  bool Enabled(PaneSlot slot) { return m_pane->Control(slot)->IsEnabled(); }
  wxString Title() { return m_pane->Control(kArticulationTitle)->GetLabel(); }
  // A region of -1 addresses the instrument's own articulation. The value starts at 0 and the
  // call's result is not looked at, so a parameter that the document does not fill in reads as 0.
  double Stored(int ins, int rgn, int artId) {
    double value = 0;
    Document().GetArticulationParam(0, ins, rgn, artId, &value);
    return value;
  }
  // Writes without touching any control of the pane. Tests that use it send a message or make a
  // selection before they look at the rows.
  void Store(int ins, int rgn, int artId, double value) {
    Document().SetArticulationParam(0, ins, rgn, artId, &value);
  }
  // Processes an event as the control that sends it would.
  void Emit(wxWindow* control, wxEvent& event) {
    // An event built by hand has no source, so it is set here for handlers that ask which control
    // sent it. ProcessEvent runs the handlers before it returns, which lets a test check the
    // outcome on its next line.
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
  }
  // SetValue moves the slider without sending an event, so the scroll event a user's drag would
  // cause is made separately, with the same position.
  void Scroll(int artId, int position) {
    SpinStepCtrl* slider = m_pane->RowSlider(artId);
    slider->SetValue(position);
    wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, slider->GetId(), position);
    Emit(slider, scroll);
  }
  // ChangeValue replaces the text without a text event, unlike SetValue, so the pane hears of the
  // new text through the Enter event alone.
  void Type(int artId, const wxString& text) {
    NumberTextCtrl* field = m_pane->RowField(artId);
    field->ChangeValue(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetString(text);
    Emit(field, enter);
  }

  TempFolder m_folder;
  SwitchableServices m_services;
  wxFrame* m_frame = nullptr;
  // Owned by m_frame as its child window; it must not be deleted separately.
  DlsEditorPanel* m_pane = nullptr;
};

// ---- The number choices ----

// A number choice before anything is selected: the entries and the
// selection the pane gives it, and whether it waits for its first use to
// hand them to the toolkit (the root choice is enabled while it is filled).
struct NumberChoiceCase {
  // Also becomes the last part of the test's name, so gtest needs it to be unique and made of
  // letters, digits and underscores.
  const char* name;
  PaneSlot slot;
  const char* lead;  // the entry before the numbers, "" for none
  int first;
  int last;
  // A position in the list, not a number from it. The two agree in these rows: without a lead, 0
  // is at position 0, and in the key group list "none" takes position 0, so that 1 is at position
  // 1.
  int selection;
  bool waits;
};

// gtest finds this by argument lookup and prints the name in messages about a failed case, instead
// of the bytes of the struct.
void PrintTo(const NumberChoiceCase& choice, std::ostream* out) { *out << choice.name; }

const NumberChoiceCase kNumberChoices[] = {
    {"BankMsb", kMsbChoice, "", 0, 127, wxNOT_FOUND, true},
    {"BankLsb", kLsbChoice, "", 0, 127, wxNOT_FOUND, true},
    {"Program", kPatchChoice, "", 0, 127, wxNOT_FOUND, true},
    {"KeyLow", kKeyLowChoice, "", 0, 127, wxNOT_FOUND, true},
    {"KeyHigh", kKeyHighChoice, "", 0, 127, wxNOT_FOUND, true},
    {"VelocityLow", kVelocityLowChoice, "", 0, 127, wxNOT_FOUND, true},
    {"VelocityHigh", kVelocityHighChoice, "", 0, 127, wxNOT_FOUND, true},
    {"KeyGroup", kKeyGroupChoice, "none", 1, 15, wxNOT_FOUND, true},
    {"PlayedVelocity", kVelocityChoice, "", 0, 127, 127, true},
    {"RootKey", kRootChoice, "", 0, 127, wxNOT_FOUND, false},
};

class NumberChoices : public EditorPanelTest, public testing::WithParamInterface<NumberChoiceCase> {
 protected:
  // Everything a caller can read from a choice, taken as one value so that the states before and
  // after the entries are handed over compare in a single step.
  struct Reading {
    wxArrayString entries;
    int selection;
    wxString selected;
    bool operator==(const Reading& other) const = default;
  };
  static Reading Read(const wxChoice& choice) {
    return {choice.GetStrings(), choice.GetSelection(), choice.GetStringSelection()};
  }
  // Builds the list from the case alone, independently of the pane. KeyGroup gives "none" and then
  // 1 to 15, 16 entries; the other cases give 0 to 127, 128 entries.
  static wxArrayString Expected(const NumberChoiceCase& choice) {
    wxArrayString entries;
    if (choice.lead[0] != '\0') entries.Add(choice.lead);
    for (int i = choice.first; i <= choice.last; ++i) entries.Add(wxString::Format("%d", i));
    return entries;
  }
};

// Reads the choice while it may still be holding its entries back, makes it hand them over by
// enabling it, and reads it again. Callers must not be able to tell the two states apart by
// entries, selection or selected text.
TEST_P(NumberChoices, ReadTheSameBeforeAndAfterTheyTakeTheirEntries) {
  const NumberChoiceCase& expected = GetParam();
  auto* choice = m_pane->ControlAs<DeferredChoice>(expected.slot);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->IsDeferred(), expected.waits);
  const Reading first = Read(*choice);
  EXPECT_EQ(first.entries, Expected(expected));
  EXPECT_EQ(first.selection, expected.selection);
  // With nothing selected the position is wxNOT_FOUND, which is -1 and must not be used as an
  // index, so the expected text is empty instead.
  EXPECT_EQ(first.selected,
            expected.selection == wxNOT_FOUND ? wxString() : first.entries[expected.selection]);
  // "15" is at position 15 in each list: the ranges from 0 put it there directly, and in the key
  // group list "none" fills the place of the missing 0.
  EXPECT_EQ(choice->FindString("15"), first.entries.Index("15"));
  // Enabling is what ends the wait. The root choice has its entries already, so for it this step
  // must change nothing that is read.
  choice->Enable();
  EXPECT_FALSE(choice->IsDeferred());
  // The qualified call goes round any override in DeferredChoice and counts what the toolkit's own
  // control holds, which shows that the entries really arrived there.
  EXPECT_EQ(choice->wxChoice::GetCount(), first.entries.size());
  EXPECT_EQ(Read(*choice), first);
}

INSTANTIATE_TEST_SUITE_P(Pane, NumberChoices, testing::ValuesIn(kNumberChoices),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Selection ----

TEST_F(EditorPanelTest, NoSelectionShowsTheParameterLayoutWithEverythingDisabled) {
  EXPECT_TRUE(m_pane->IsParamMode());
  EXPECT_EQ(m_pane->SelectionCode(), VM_SELECT_NONE);
  EXPECT_TRUE(m_pane->Control(kNotebook)->IsShown());
  EXPECT_FALSE(m_pane->Control(kWaveView)->IsShown());
  EXPECT_FALSE(Enabled(kNotebook));
  EXPECT_EQ(Title(), "Articulation");
  // One or more controls from each group, since the groups are enabled separately as soon as
  // something is selected. The slot is printed because the loop would otherwise not tell which one
  // failed.
  for (const PaneSlot slot : {kMsbChoice, kDrumCheck, kRegionWaveChoice, kKeyGroupChoice,
                              kRegionMap, kKeyboard, kVelocityChoice}) {
    EXPECT_FALSE(Enabled(slot)) << slot;
  }
  EXPECT_EQ(m_pane->Control(kKeyboardBox)->GetLabel(), "Keyboard");
}

TEST_F(EditorPanelTest, AnInstrumentWithItsOwnArticulationIsEditedAtInstrumentLevel) {
  SelectInstrument(1);
  EXPECT_EQ(Title(), "Instrument Articulation");
  EXPECT_TRUE(Enabled(kArticulationTitle));
  EXPECT_TRUE(Enabled(kMsbChoice));
  EXPECT_TRUE(Enabled(kDrumCheck));
  // The region controls stay disabled because an instrument is selected without a region.
  EXPECT_FALSE(Enabled(kRegionWaveChoice));
  EXPECT_TRUE(Enabled(kKeyboard));
  EXPECT_EQ(m_pane->Control(kKeyboardBox)->GetLabel(), "Instrument : Instrument 1");
  EXPECT_EQ(m_pane->ControlAs<RegionButton>(kRegionMap)->Model().Lanes().Count(), 3);
  // The fixture gives instrument 1 a pan of 25 %.
  EXPECT_EQ(m_pane->RowField(52)->GetValue(), "R25.0");
  // Pan has its centre at position 500 and moves 0.1 % a step, so 25 % to the right is 500 + 250 =
  // 750. The slider test below reads the other side: 499 is "L0.1".
  EXPECT_EQ(m_pane->RowSlider(52)->GetValue(), 750);
  EXPECT_TRUE(m_pane->RowSlider(52)->IsEnabled());
}

// The fixture opens as a basic collection. Its optional rows must be disabled even though the
// instrument has an articulation of its own to edit.
TEST_F(EditorPanelTest, ABasicCollectionDisablesTheOptionalRowsAndTheFilter) {
  SelectInstrument(1);
  for (const int artId : {3, 4, 5, 7, 11, 26, 45, 55}) {
    EXPECT_FALSE(m_pane->RowSlider(artId)->IsEnabled()) << artId;
    EXPECT_FALSE(m_pane->RowLabel(artId)->IsEnabled()) << artId;
  }
  // A row that is not optional stays enabled, so the disabled ones above are not simply the result
  // of a whole page being off.
  EXPECT_TRUE(m_pane->RowSlider(6)->IsEnabled());
  EXPECT_FALSE(Enabled(kEnableFilterCheck));
  EXPECT_FALSE(m_pane->ControlAs<wxCheckBox>(kEnableFilterCheck)->GetValue());
  EXPECT_FALSE(m_pane->ControlAs<EnvelopeButton>(kVolumeEnvelope)->Graph().DelayHoldEnabled());
}

// No message is sent after SetType: the pane has to learn of the new type from the document's own
// change and enable the rows for the selection it already has.
TEST_F(EditorPanelTest, ChangingToOptionalEnablesTheOptionalRows) {
  SelectInstrument(1);
  ASSERT_TRUE(Document().SetType(0, DLS_OPTIONAL));
  EXPECT_TRUE(m_pane->RowSlider(5)->IsEnabled());
  EXPECT_TRUE(m_pane->RowSlider(3)->IsEnabled());
  EXPECT_TRUE(Enabled(kEnableFilterCheck));
  EXPECT_TRUE(m_pane->ControlAs<EnvelopeButton>(kVolumeEnvelope)->Graph().DelayHoldEnabled());
}

// Walks down the fallback: a region's own articulation is used if there is one, then the
// instrument's, then the defaults. The title must name the level that supplied the values, because
// that is where an edit would go; defaults belong to no item, so their rows are disabled.
TEST_F(EditorPanelTest, TheArticulationTitleNamesTheLevelTheRowsEdit) {
  SelectRegion(1, 1);  // a region with its own articulation
  EXPECT_EQ(Title(), "Region Articulation");
  EXPECT_EQ(m_pane->RowField(16)->GetValue(), "0.500");
  SelectRegion(1, 0);  // falls back to the instrument's
  EXPECT_EQ(Title(), "Instrument Articulation");
  EXPECT_EQ(m_pane->RowField(52)->GetValue(), "R25.0");
  SelectInstrument(0);  // nothing of its own
  EXPECT_EQ(Title(), "Default Articulation");
  EXPECT_FALSE(Enabled(kArticulationTitle));
  EXPECT_FALSE(m_pane->RowSlider(6)->IsEnabled());
  // The title is the same as with no selection at all, but a selected collection leaves the
  // notebook enabled, so the title alone does not tell the two states apart.
  Send(VM_SELECT_COLLECTION, {0, -1, -1, -1, -1});
  EXPECT_EQ(Title(), "Articulation");
  EXPECT_TRUE(Enabled(kNotebook));
}

// The key lists start at 0, so positions 41 and 80 are also the key numbers. Position 0 in the key
// group list is "none".
TEST_F(EditorPanelTest, ARegionShowsItsRangesAndSelectsItselfOnTheMap) {
  SelectRegion(1, 1);
  EXPECT_EQ(m_pane->ControlAs<wxChoice>(kKeyLowChoice)->GetSelection(), 41);
  EXPECT_EQ(m_pane->ControlAs<wxChoice>(kKeyHighChoice)->GetSelection(), 80);
  EXPECT_EQ(m_pane->ControlAs<LongChoice>(kRegionWaveChoice)->GetSelection(), 1);
  EXPECT_EQ(m_pane->ControlAs<wxChoice>(kKeyGroupChoice)->GetSelection(), 0);
  EXPECT_TRUE(Enabled(kRegionWaveChoice));
  EXPECT_TRUE(Enabled(kWaveModeButton));
}

// Leaving a region for its instrument, or the instrument for the
// collection, leaves nothing of the old values in the groups that no longer
// have an item; every label of a disabled group is disabled with it.
TEST_F(EditorPanelTest, GroupsWithoutTheirItemShowNoValues) {
  SelectRegion(1, 1);
  // Makes sure there was a value to clear. Without it the checks below would also pass for a pane
  // that had never filled the region's controls.
  ASSERT_NE(m_pane->ControlAs<wxChoice>(kKeyLowChoice)->GetSelection(), wxNOT_FOUND);
  SelectInstrument(1);
  for (const PaneSlot slot : {kRegionWaveChoice, kKeyLowChoice, kKeyHighChoice, kVelocityLowChoice,
                              kVelocityHighChoice, kKeyGroupChoice}) {
    // The wave choice is a LongChoice and the others are number choices; the item container
    // interface lets one loop read them all.
    EXPECT_EQ(m_pane->ControlAs<wxItemContainer>(slot)->GetSelection(), wxNOT_FOUND) << slot;
  }
  EXPECT_FALSE(m_pane->ControlAs<wxCheckBox>(kSelfNoExclusiveCheck)->GetValue());
  for (const PaneSlot label :
       {kWaveLabel, kMinKeyLabel, kMaxKeyLabel, kMinVelLabel, kMaxVelLabel, kKeyGroupLabel}) {
    EXPECT_FALSE(Enabled(label)) << label;
  }
  // The instrument is still selected here, so its program must stay on show; it is cleared only by
  // the step up to the collection.
  EXPECT_NE(m_pane->ControlAs<wxChoice>(kPatchChoice)->GetSelection(), wxNOT_FOUND);
  Send(VM_SELECT_COLLECTION, {0, -1, -1, -1, -1});
  for (const PaneSlot slot : {kMsbChoice, kLsbChoice, kPatchChoice}) {
    EXPECT_EQ(m_pane->ControlAs<wxChoice>(slot)->GetSelection(), wxNOT_FOUND) << slot;
  }
}

// The indexes are collection, instrument and region, followed by a 7 that must make no difference:
// the region's wave setting is opened just as it would be without it.
TEST_F(EditorPanelTest, AWaveSettingShowsTheWaveLayoutAndIgnoresItsFourthIndex) {
  Send(VM_SELECT_WAVE_SETTING, {0, 1, 1, 7});
  EXPECT_FALSE(m_pane->IsParamMode());
  EXPECT_TRUE(m_pane->Control(kWaveView)->IsShown());
  EXPECT_TRUE(m_pane->Control(kWaveSettingGroup)->IsShown());
  EXPECT_FALSE(m_pane->Control(kNotebook)->IsShown());
  for (const PaneSlot slot : {kRootChoice, kAttenuationSlider, kLoopEnableCheck, kParamModeButton,
                              kPlayButton, kLoopModeCheck}) {
    EXPECT_TRUE(Enabled(slot)) << slot;
  }
  EXPECT_FALSE(Enabled(kForwardModeCheck));
}

// The same wave is sent twice, first with its index alone and then with an instrument and region
// after it. The way back to the parameters and the keyboard both depend on that region, while
// playing and the root key need just the wave.
TEST_F(EditorPanelTest, AWaveFromTheTreeHasNoRegionToReturnTo) {
  Send(VM_SELECT_WAVE, {0, 2});
  EXPECT_FALSE(m_pane->IsParamMode());
  EXPECT_FALSE(Enabled(kParamModeButton));
  EXPECT_TRUE(Enabled(kPlayButton));
  EXPECT_TRUE(Enabled(kRootChoice));
  EXPECT_FALSE(Enabled(kKeyboard));

  Send(VM_SELECT_WAVE, {0, 2, 1, 1});  // as the Wave Mode button sends it
  EXPECT_TRUE(Enabled(kParamModeButton));
  EXPECT_TRUE(Enabled(kKeyboard));
}

TEST_F(EditorPanelTest, AStructuralChangeRebuildsTheRegionMap) {
  SelectInstrument(1);
  auto* map = m_pane->ControlAs<RegionButton>(kRegionMap);
  // Emptying the map first means that a count of 3 can only come from a rebuild. The message
  // announces an insertion, but the document has not changed, so the rebuilt map has the old
  // number of lanes and not one more.
  map->RemoveAllRegions();
  Send(VM_REGION_INSERTED, {0, 1, 0});
  EXPECT_EQ(map->Model().Lanes().Count(), 3);
}

// ---- What the user changes, and what the pane leaves alone ----

TEST_F(EditorPanelTest, SelectingAndLeavingFieldsWritesNothing) {
  // Opening the file must leave the document unmodified; otherwise the final check could say
  // nothing about the selections.
  ASSERT_FALSE(Document().IsModified());
  SelectInstrument(1);
  SelectRegion(1, 1);
  Send(VM_SELECT_WAVE_SETTING, {0, 1, 1});
  Send(VM_SELECT_WAVE, {0, 0});
  SelectInstrument(1);
  // Leaving a field and pressing Enter both make the pane consider storing the text. The text is
  // rounded for display, so writing it back unchanged could alter the stored value and mark the
  // document as modified.
  for (const int artId : {6, 9, 52, 41}) {
    wxFocusEvent leave(wxEVT_KILL_FOCUS, m_pane->RowField(artId)->GetId());
    Emit(m_pane->RowField(artId), leave);
    Type(artId, m_pane->RowField(artId)->GetValue());  // Enter on an unchanged field
  }
  EXPECT_FALSE(Document().IsModified());
}

// The slider counts thousandths: position 3800 is stored as 3.8 and shown as "3.800". The graph
// works in fractions, and 3.8 comes out as half of its attack span.
TEST_F(EditorPanelTest, ASliderMoveStoresTheValueAndMovesTheGraph) {
  SelectInstrument(1);
  Scroll(6, 3800);
  EXPECT_NEAR(Stored(1, -1, 6), 3.8, 1e-3);
  EXPECT_EQ(m_pane->RowField(6)->GetValue(), "3.800");
  EXPECT_DOUBLE_EQ(m_pane->ControlAs<EnvelopeButton>(kVolumeEnvelope)->Graph().Values().attack,
                   0.5);
  EXPECT_TRUE(Document().IsModified());

  // One step left of the centre at 500, the smallest move that must change the letter from R to L.
  Scroll(52, 499);
  EXPECT_EQ(m_pane->RowField(52)->GetValue(), "L0.1");
}

// The reverse route of a slider move: text to document, slider and graph. 1.9 becomes position
// 1900, give or take one for rounding, and a quarter of the decay span, half of what 3.8 gives for
// the attack.
TEST_F(EditorPanelTest, ATypedValueMovesTheSliderAndTheGraph) {
  SelectInstrument(1);
  Type(8, "1.9");
  EXPECT_NEAR(Stored(1, -1, 8), 1.9, 1e-3);
  EXPECT_NEAR(m_pane->RowSlider(8)->GetValue(), 1900, 1);
  EXPECT_NEAR(m_pane->ControlAs<EnvelopeButton>(kVolumeEnvelope)->Graph().Values().decay, 0.25,
              1e-3);
  EXPECT_EQ(m_pane->RowField(8)->GetValue(), "1.900");
}

TEST_F(EditorPanelTest, AValueOutsideTheRangeOrNoNumberStoresNothing) {
  SelectInstrument(1);
  const double before = Stored(1, -1, 8);
  const wxString shown = m_pane->RowField(8)->GetValue();
  // Type has already put the rejected text in the field, so finding the old text there again shows
  // that the pane restored it. The value is barely past 40, which also catches a check made after
  // rounding.
  Type(8, "40.0001");
  EXPECT_EQ(Stored(1, -1, 8), before);
  EXPECT_EQ(m_pane->RowField(8)->GetValue(), shown);
  Type(8, "soon");
  EXPECT_EQ(m_pane->RowField(8)->GetValue(), shown);
  // This row is shown in semitones but stored in hundredths of one, so the accepted 12 is stored
  // as 1200. The range includes its end: 12 is taken and 12.5 is refused.
  Type(41, "12.5");  // semitones; the range ends at 12
  EXPECT_EQ(Stored(1, -1, 41), 0);
  Type(41, "12");
  EXPECT_NEAR(Stored(1, -1, 41), 1200, 1e-6);
  EXPECT_EQ(m_pane->RowField(41)->GetValue(), "12.00");
}

// Plays a whole drag as press, move and release on the envelope button. The pitch and volume
// envelopes use the same kind of control, so the volume release is read before and after to show
// that the drag reached the right row.
TEST_F(EditorPanelTest, AReleaseDragOnThePitchEnvelopeMovesOnlyItsRow) {
  SelectInstrument(1);
  m_frame->Show();  // the drag captures the mouse
  m_pane->ControlAs<wxNotebook>(kNotebook)->ChangeSelection(1);
  SaveScreenshot(m_frame, "editor_pane_pitch_envelope");
  const double volumeRelease = Stored(1, -1, 10);
  auto* envelope = m_pane->ControlAs<EnvelopeButton>(kPitchEnvelope);
  const EnvelopeGraph& graph = envelope->Graph();
  // Copied before the drag starts, because the handle moves with the release value.
  const PixelPoint handle = graph.HandleAt(EnvelopeGraph::kReleaseHandle);
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(wxPoint(handle.x, handle.y));
  down.SetLeftDown(true);
  Emit(envelope, down);
  wxMouseEvent drag(wxEVT_MOTION);
  // 50 pixels beyond the graph's right edge, so the handle has to stop at the edge. There the
  // release is at its shortest, which is why a move to the right ends at 0.
  drag.SetPosition(wxPoint(graph.Right() + 50, handle.y));
  // A motion event built by hand carries no button state; without this it would be a plain move
  // and not a drag.
  drag.SetLeftDown(true);
  Emit(envelope, drag);
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.SetPosition(wxPoint(graph.Right() + 50, handle.y));
  Emit(envelope, up);

  EXPECT_EQ(m_pane->RowSlider(20)->GetValue(), 0);  // release dragged to its end: 0 s
  EXPECT_NEAR(Stored(1, -1, 20), 0, 1e-3);
  EXPECT_EQ(m_pane->RowField(20)->GetValue(), "0.000");
  EXPECT_EQ(Stored(1, -1, 10), volumeRelease);
}

TEST_F(EditorPanelTest, TheFilterSwitchEnablesTheFilterRows) {
  // The filter check is disabled in a basic collection, so the type has to change before the
  // switch can be used.
  ASSERT_TRUE(Document().SetType(0, DLS_OPTIONAL));
  SelectInstrument(1);
  auto* filter = m_pane->ControlAs<wxCheckBox>(kEnableFilterCheck);
  // A real click changes the box before its event is sent. SetValue sends none, so the test does
  // both steps in that order.
  filter->SetValue(true);
  wxCommandEvent click(wxEVT_CHECKBOX, kEnableFilterId);
  click.SetInt(1);
  Emit(filter, click);
  EXPECT_TRUE(filter->GetValue());
  EXPECT_EQ(Stored(1, -1, DlsDocument::kFilterSwitch), 1);
  EXPECT_TRUE(m_pane->RowSlider(26)->IsEnabled());
  EXPECT_TRUE(m_pane->RowSlider(30)->IsEnabled());
}

// ---- Tesk 4.4 display ----

TEST_F(EditorPanelTest, TeskColoursFollowTheSwitchAndTheStoredValues) {
  SelectInstrument(1);
  Store(1, -1, 48, -1);  // Mod LFO to Pitch below 0
  Store(1, -1, 36, 6);   // MW to Gain at its bound
  m_services.teskDisplay = true;
  Send(VM_TESK_DISPLAY_CHANGED, {});
  // The list's type is spelled out because the label and the field are different classes and the
  // compiler could not deduce a common pointer type.
  for (wxWindow* part : std::initializer_list<wxWindow*>{m_pane->RowLabel(48), m_pane->RowField(48),
                                                         m_pane->RowUnit(48)}) {
    EXPECT_EQ(part->GetForegroundColour(), *wxRED);
  }
  // The bound itself is still allowed: 6 is not marked, while the value below 0 in the row above
  // is.
  EXPECT_NE(m_pane->RowLabel(36)->GetForegroundColour(), *wxRED);
  EXPECT_EQ(m_pane->RowLabel(52)->GetForegroundColour(), *wxRED);  // pan 25 %, not centred

  // Brings the value back above 0. The reset message makes the pane read the row again, and the
  // red must go from the label and the unit alike.
  Store(1, -1, 48, 1);
  Send(VM_ARTICULATION_RESET, {});
  EXPECT_NE(m_pane->RowLabel(48)->GetForegroundColour(), *wxRED);
  EXPECT_NE(m_pane->RowUnit(48)->GetForegroundColour(), *wxRED);

  // The pan is still off centre, so its colour can only have gone because the display was switched
  // off.
  m_services.teskDisplay = false;
  Send(VM_TESK_DISPLAY_CHANGED, {});
  EXPECT_NE(m_pane->RowLabel(52)->GetForegroundColour(), *wxRED);
  EXPECT_NE(m_pane->RowField(52)->GetForegroundColour(), *wxRED);
}

TEST_F(EditorPanelTest, TeskColoursMarkKeyGroupsAndSelfNoExclusive) {
  const int keyGroup = 3;
  const int options = 1;
  Document().SetRegionParam(0, 1, 1, DlsDocument::REGION_KEY_GROUP, &keyGroup);
  Document().SetRegionParam(0, 1, 1, DlsDocument::REGION_OPTIONS, &options);
  // No display message is needed here, since the selection that follows makes the pane colour the
  // region's controls with the switch already on.
  m_services.teskDisplay = true;
  SelectRegion(1, 1);
  EXPECT_EQ(m_pane->Control(kKeyGroupLabel)->GetForegroundColour(), *wxRED);
  EXPECT_EQ(m_pane->Control(kSelfNoExclusiveCheck)->GetForegroundColour(), *wxRED);
  // Region 0 has neither setting, so the red left by region 1 has to be taken back.
  SelectRegion(1, 0);
  EXPECT_NE(m_pane->Control(kKeyGroupLabel)->GetForegroundColour(), *wxRED);
  EXPECT_NE(m_pane->Control(kSelfNoExclusiveCheck)->GetForegroundColour(), *wxRED);
}

// ---- Articulation pages built when first shown ----

// What one row of a page shows, control by control.
struct RowLook {
  int position;
  wxString text;
  int step;
  wxString label, unit, labelTip, sliderTip;
  std::array<bool, 4> enabled;  // label, slider, field, unit
  std::array<bool, 4> shown;
  std::array<bool, 3> red;  // label, field, unit
  // Relative to the page, so rows of two panes compare equal wherever the panes themselves lie.
  std::array<wxRect, 4> rects;
  bool operator==(const RowLook& other) const = default;
};

void PrintTo(const RowLook& look, std::ostream* out) {
  *out << "position " << look.position << ", text '" << look.text << "', step " << look.step
       << ", '" << look.label << "' / '" << look.unit << "', enabled";
  for (const bool on : look.enabled) *out << " " << on;
  *out << ", shown";
  for (const bool on : look.shown) *out << " " << on;
  *out << ", red";
  for (const bool on : look.red) *out << " " << on;
  *out << ", at";
  for (const wxRect& rect : look.rects) {
    *out << " " << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
  }
}

// Asking for a row's controls builds its page if that has not happened yet, so any check that a
// page is still unbuilt must come before the first call.
RowLook LookOf(DlsEditorPanel& pane, int artId) {
  wxStaticText* label = pane.RowLabel(artId);
  SpinStepCtrl* slider = pane.RowSlider(artId);
  NumberTextCtrl* field = pane.RowField(artId);
  wxStaticText* unit = pane.RowUnit(artId);
  auto red = [](wxWindow* window) { return window->GetForegroundColour() == *wxRED; };
  return {slider->GetValue(),
          field->GetValue(),
          slider->GetStep(),
          label->GetLabel(),
          unit->GetLabel(),
          label->GetToolTipText(),
          slider->GetToolTipText(),
          {label->IsEnabled(), slider->IsEnabled(), field->IsEnabled(), unit->IsEnabled()},
          {label->IsShown(), slider->IsShown(), field->IsShown(), unit->IsShown()},
          {red(label), red(field), red(unit)},
          {label->GetRect(), slider->GetRect(), field->GetRect(), unit->GetRect()}};
}

struct LatePageCase {
  const char* name;
  ArticulationPage page;
  PaneSlot slot;
  bool waitsAtStart;                 // the first page is built with the pane
  std::optional<PaneSlot> envelope;  // the graph that follows the page's rows
};

void PrintTo(const LatePageCase& page, std::ostream* out) { *out << page.name; }

const LatePageCase kLatePages[] = {
    {"VolumeEg", kVolumeEgPage, kVolumeEgPageSlot, false, kVolumeEnvelope},
    {"PitchEg", kPitchEgPage, kPitchEgPageSlot, true, kPitchEnvelope},
    {"ModulationLfo", kModulationLfoPage, kModulationLfoPageSlot, true, std::nullopt},
    {"VibratoLfo", kVibratoLfoPage, kVibratoLfoPageSlot, true, std::nullopt},
    {"Filter", kFilterPage, kFilterPageSlot, true, std::nullopt},
    {"Advanced", kAdvancedPage, kAdvancedPageSlot, true, std::nullopt},
    {"Output", kOutputPage, kOutputPageSlot, true, std::nullopt},
};

// The fixture's pane builds a page when first asked; a second pane over the
// same document has every page built before anything reaches it. Both hear
// the same selections, so the page must show the same in both.
class LateArticulationPages : public EditorPanelTest,
                              public testing::WithParamInterface<LatePageCase> {
 protected:
  // Looks through the page's children instead of calling RowSlider, which would build the very
  // rows whose absence is being checked.
  static bool HasRows(wxWindow* page) {
    for (wxWindow* child : page->GetChildren()) {
      if (dynamic_cast<SpinStepCtrl*>(child) != nullptr) return true;
    }
    return false;
  }
};

TEST_P(LateArticulationPages, ShowWhatThePageShowsWhenBuiltAtOnce) {
  const LatePageCase& page = GetParam();
  EXPECT_EQ(HasRows(m_pane->Control(page.slot)), !page.waitsAtStart);
  auto* atOnce = new DlsEditorPanel(m_frame, wxGetApp().Context());
  // Asking for one label builds the page it is on, so going through all rows leaves no page
  // waiting in this pane.
  for (const ArticulationRow& row : ArticulationRows()) atOnce->RowLabel(row.artId);
  atOnce->Reset();
  // The second pane did not exist when SetUp sent this message; sending it again starts both from
  // the same state.
  Send(VM_SELECT_NONE, {});

  // Region 1 of instrument 1 has its own articulation: values off their
  // defaults on every page, one past its slider's end (Pitch EG attack),
  // and some the handset player cannot play (red with the display on).
  for (const auto& [artId, value] : std::initializer_list<std::pair<int, double>>{{6, 3.8},
                                                                                  {13, 1200},
                                                                                  {16, 55.0},
                                                                                  {51, -700},
                                                                                  {48, -1},
                                                                                  {36, 6},
                                                                                  {3, 7.5},
                                                                                  {47, 150},
                                                                                  {26, 9000},
                                                                                  {33, 2400},
                                                                                  {44, 50},
                                                                                  {39, -12},
                                                                                  {52, -250},
                                                                                  {57, 30}}) {
    Store(1, 1, artId, value);
  }
  // Switched on before the selections, with no message of its own, so a page built later must pick
  // up the colours from the switch as well as the values.
  m_services.teskDisplay = true;
  SelectInstrument(1);
  // Passing through an instrument without an articulation disables the rows in the pane that has
  // them. A page built afterwards must show the region's state and nothing of these steps in
  // between.
  SelectInstrument(0);  // disables the rows and shows the defaults
  SelectRegion(1, 1);
  ASSERT_EQ(Title(), "Region Articulation");
  // Checked again because selecting must not build a page; the comparison below would otherwise
  // prove nothing about late building. It has to come before LookOf, which builds it.
  EXPECT_EQ(HasRows(m_pane->Control(page.slot)), !page.waitsAtStart);

  int rows = 0;
  for (const ArticulationRow& row : ArticulationRows()) {
    if (row.page != page.page) continue;
    ++rows;
    EXPECT_EQ(LookOf(*m_pane, row.artId), LookOf(*atOnce, row.artId)) << "art id " << row.artId;
  }
  // Guards against a page that matches no row, for which the loop would pass without comparing
  // anything.
  EXPECT_GT(rows, 0);
  if (page.envelope) {
    auto values = [slot = *page.envelope](DlsEditorPanel& pane) {
      const EnvelopeValues& v = pane.ControlAs<EnvelopeButton>(slot)->Graph().Values();
      return std::array<double, 6>{v.delay, v.attack, v.hold, v.decay, v.sustain, v.release};
    };
    // Exact equality is fair here, since both graphs are worked out from the same stored values.
    EXPECT_EQ(values(*m_pane), values(*atOnce));
  }
}

INSTANTIATE_TEST_SUITE_P(Pane, LateArticulationPages, testing::ValuesIn(kLatePages),
                         [](const auto& info) { return std::string(info.param.name); });

// Showing a page builds its rows first, whichever way it is selected.
TEST_F(EditorPanelTest, SelectingAPageBuildsItsRowsFirst) {
  SelectRegion(1, 1);
  auto* notebook = m_pane->ControlAs<wxNotebook>(kNotebook);
  wxWindow* output = m_pane->Control(kOutputPageSlot);
  wxWindow* lfo = m_pane->Control(kModulationLfoPageSlot);
  ASSERT_TRUE(output->GetChildren().empty());
  ASSERT_TRUE(lfo->GetChildren().empty());
  notebook->ChangeSelection(kOutputPage);  // no page events
  // Each row has four controls, label, slider, field and unit: 7 rows make 28 children here, and 9
  // rows make 36 on the page below.
  EXPECT_EQ(output->GetChildren().size(), 7u * 4);
  notebook->SetSelection(kModulationLfoPage);  // with the page events, as a picked tab
  EXPECT_EQ(lfo->GetChildren().size(), 9u * 4);
  // The region was selected before this page had any rows, so the value must have been filled in
  // when they were built.
  EXPECT_EQ(m_pane->RowField(52)->GetValue(), ValueText(ArticulationKind::Pan, Stored(1, 1, 52)));
}

// ---- Layout ----

// Shown siblings that overlap, by name; group boxes frame their siblings by
// design and are left out.
void CollectOverlaps(wxWindow* parent, std::vector<std::string>& overlaps) {
  std::vector<wxWindow*> shown;
  for (wxWindow* child : parent->GetChildren()) {
    if (!child->IsShown() || child->IsTopLevel()) continue;
    CollectOverlaps(child, overlaps);
    if (dynamic_cast<wxStaticBox*>(child) == nullptr) shown.push_back(child);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    // Starting after the first index takes each pair once and never a window with itself: four
    // siblings give six pairs.
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const wxRect a = shown[i]->GetRect();
      const wxRect b = shown[j]->GetRect();
      if (a.Intersects(b) && !a.Intersect(b).IsEmpty()) {
        overlaps.push_back(std::string(shown[i]->GetName().utf8_str()) + " '" +
                           std::string(shown[i]->GetLabel().utf8_str()) + "' / " +
                           std::string(shown[j]->GetName().utf8_str()) + " '" +
                           std::string(shown[j]->GetLabel().utf8_str()) + "'");
      }
    }
  }
}

// Shown controls smaller than the toolkit needs them, or reaching out of
// their parent (the pane's own groups only across: the pane may be shorter
// than its layout).
void CollectClipped(wxWindow* parent, bool isPane, std::vector<std::string>& clipped) {
  const wxSize room = parent->GetClientSize();
  for (wxWindow* child : parent->GetChildren()) {
    if (!child->IsShown() || child->IsTopLevel()) continue;
    CollectClipped(child, false, clipped);
    const wxRect rect = child->GetRect();
    // The notebook places its pages itself, below its tabs.
    const bool page = dynamic_cast<wxNotebook*>(parent) != nullptr;
    // GetRight and GetBottom give the last pixel inside the rectangle, hence the >=. In a room 100
    // wide, a control at 90 with width 10 ends at 99 and fits; with width 11 it ends at 100 and is
    // outside.
    const bool outside = !page && (rect.GetRight() >= room.x ||
                                   (!isPane && rect.GetBottom() >= room.y) || rect.x < 0);
    const wxSize best = child->GetBestSize();
    // Restricts the size check to standard controls whose best size says what they need to be
    // readable. Empty labels have nothing that could be cut.
    const bool natural = dynamic_cast<wxTextCtrl*>(child) || dynamic_cast<wxChoice*>(child) ||
                         dynamic_cast<wxSlider*>(child) || dynamic_cast<wxCheckBox*>(child) ||
                         dynamic_cast<wxRadioButton*>(child) ||
                         (dynamic_cast<wxStaticText*>(child) && !child->GetLabel().empty());
    // Height counts for all of these. Width counts only for labels, check boxes and radio buttons,
    // whose text would be cut; fields, choices and sliders remain usable when the layout makes
    // them narrower than their best size.
    const bool cut =
        natural && (rect.height < best.y ||
                    (dynamic_cast<wxTextCtrl*>(child) == nullptr &&
                     dynamic_cast<wxChoice*>(child) == nullptr &&
                     dynamic_cast<wxSlider*>(child) == nullptr && rect.width < best.x));
    if (outside || cut) {
      clipped.push_back(std::string(child->GetName().utf8_str()) + " '" +
                        std::string(child->GetLabel().utf8_str()) + "'" +
                        (outside ? " outside " : " cut ") +
                        std::string(wxString::Format("%d,%d %dx%d in %dx%d", rect.x, rect.y,
                                                     rect.width, rect.height, room.x, room.y)
                                        .utf8_str()));
    }
  }
}

class EditorPanelLayoutTest : public EditorPanelTest, public testing::WithParamInterface<bool> {};

// Tries the pane at its minimum size, where controls are most crowded, and at a roomy one. In the
// parameter layout each notebook page is shown in turn, as hidden controls are not examined.
TEST_P(EditorPanelLayoutTest, NoControlOverlapsASiblingOrIsCut) {
  const bool parameters = GetParam();
  if (parameters) {
    SelectRegion(1, 1);
  } else {
    Send(VM_SELECT_WAVE_SETTING, {0, 1, 1});
  }
  m_frame->Show();  // notebook pages get their size when shown
  const wxSize smallest = m_pane->GetMinSize();
  for (const wxSize size : {smallest, wxSize(1240, 960)}) {
    m_pane->SetSize(size);
    // Sent by hand so that the layout runs now; the toolkit may deliver its own size event later,
    // or none if the size has not changed.
    wxSizeEvent resized(size, m_pane->GetId());
    m_pane->GetEventHandler()->ProcessEvent(resized);
    for (int page = 0; page < kArticulationPageCount; ++page) {
      m_pane->ControlAs<wxNotebook>(kNotebook)->ChangeSelection(page);
      Settle(0.05);  // lets the toolkit allocate what was shown or resized
      std::vector<std::string> overlaps;
      std::vector<std::string> clipped;
      CollectOverlaps(m_pane, overlaps);
      CollectClipped(m_pane, true, clipped);
      EXPECT_TRUE(overlaps.empty()) << size.x << "x" << size.y << ", page " << page << ": "
                                    << testing::PrintToString(overlaps);
      EXPECT_TRUE(clipped.empty()) << size.x << "x" << size.y << ", page " << page << ": "
                                   << testing::PrintToString(clipped);
      // The wave layout hides the notebook, so the other pages would only repeat the same check.
      if (!parameters) break;
    }
  }
  // Goes back to the first page and to a pane that fills the frame, so that the picture does not
  // depend on where the loops ended.
  m_pane->ControlAs<wxNotebook>(kNotebook)->ChangeSelection(0);
  m_pane->SetSize(m_frame->GetClientSize());
  wxSizeEvent resized(m_pane->GetSize(), m_pane->GetId());
  m_pane->GetEventHandler()->ProcessEvent(resized);
  m_frame->Refresh();
  Settle(0.05);
  // An empty result means that no picture was saved, which fails the test.
  EXPECT_FALSE(
      SaveScreenshot(m_frame, parameters ? "editor_pane_parameters" : "editor_pane_wave").empty());
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, EditorPanelLayoutTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Parameters" : "Wave";
                         });

// Up to a client height of 580 design units the wave view is 300 high; above that it takes up each
// extra pixel. The two rules meet without a jump: 580 - 280 = 300, and at a scale of 1 a height of
// 581 gives 301.
TEST_F(EditorPanelTest, TheWaveViewGrowsWithThePaneAboveItsThreshold) {
  Send(VM_SELECT_WAVE, {0, 0});
  const PaneScale& scale = m_pane->Scale();
  auto waveHeightFor = [this](int clientHeight) {
    // The layout goes by the client area but SetSize takes the outer size, so the border is added
    // to land exactly on the threshold or one pixel past it.
    const wxSize border = m_pane->GetSize() - m_pane->GetClientSize();
    m_pane->SetSize(wxSize(1200, clientHeight + border.y));
    wxSizeEvent resized(m_pane->GetSize(), m_pane->GetId());
    m_pane->GetEventHandler()->ProcessEvent(resized);
    return m_pane->Control(kWaveView)->GetSize().y;
  };
  EXPECT_EQ(waveHeightFor(scale.Y(580)), scale.Y(300));
  EXPECT_EQ(waveHeightFor(scale.Y(580) + 1), scale.Y(580) + 1 - scale.Y(280));
  const wxRect view = m_pane->Control(kWaveView)->GetRect();
  // Both are placed directly in the pane, so their positions compare: the keyboard group must move
  // down as the view grows.
  EXPECT_GT(m_pane->Control(kKeyboardGroup)->GetPosition().y, view.GetBottom());
}

TEST_F(EditorPanelTest, SwitchingToTheSameLayoutMovesNothing) {
  SelectInstrument(1);
  const wxPoint keyboard = m_pane->Control(kKeyboardGroup)->GetPosition();
  // An instrument selection has already put the pane in this layout, so asking for it again must
  // not shift the groups a second time.
  m_pane->SetParamMode(true);
  EXPECT_EQ(m_pane->Control(kKeyboardGroup)->GetPosition(), keyboard);
  EXPECT_GT(keyboard.y, m_pane->Control(kRegionGroup)->GetRect().GetBottom());
}

}  // namespace
