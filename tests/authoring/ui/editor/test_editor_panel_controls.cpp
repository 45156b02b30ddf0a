// The editor pane's instrument, region and wave-setting controls: what each
// change stores, what it announces, the warnings, and how the region map and
// the keyboard follow.
#include <gtest/gtest.h>
#include <sonakit/cDlsIns.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cDlsWav.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "DocumentFixture.h"
#include "EditorPaneHarness.h"
#include "Screenshot.h"
#include "WindowTestKit.h"
#include "controls/KeyboardButton.h"
#include "controls/LongChoice.h"
#include "controls/RegionButton.h"
#include "controls/RegionEvent.h"
#include "hub/TextCrossing.h"

namespace {

using pane_harness::Heard;

// Instrument 0: 17 melodic regions; instrument 1: 17 regions of a drum;
// instrument 2: 16 regions of a drum. Every region has its own 7 keys.
std::vector<uint8_t> ManyRegionsImage() {
  auto collection = dls_fixtures::NewCollection();
  dls_fixtures::AddWave(collection.get(), dls_fixtures::Bytes16(dls_fixtures::Sine(10, 100)));
  std::vector<dls_fixtures::RegionSpec> regions;
  for (int i = 0; i < 17; ++i) regions.push_back({7 * i, 7 * i + 6, 0});
  dls_fixtures::AddInstrument(collection.get(), regions, 5, false);
  dls_fixtures::AddInstrument(collection.get(), regions, 6, true);
  regions.pop_back();
  dls_fixtures::AddInstrument(collection.get(), regions, 7, true);
  return dls_fixtures::ImageOf(collection.get());
}

class InstrumentControls : public pane_harness::EditorPaneHarness {
 protected:
  struct Locale {
    int msb = -1, lsb = -1, program = -1;
    bool drum = false;
  };
  Locale Stored(int ins) {
    Locale locale;
    Document().GetMidiLocale(0, ins, &locale.msb, &locale.lsb, &locale.program, &locale.drum);
    return locale;
  }
  void SelectInstrument(int ins) { Send(VM_SELECT_INSTRUMENT, {0, ins, -1, -1, -1}); }
};

TEST_F(InstrumentControls, ALocaleChangeIsStoredAndAnnounced) {
  Open(ManyRegionsImage());
  SelectInstrument(2);
  TakeHeard();
  EXPECT_EQ(pane_->MidiChannel(), 9u);
  Choose(kPatchChoice, 42);
  EXPECT_EQ(Stored(2).program, 42);
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{VM_INSTRUMENT_CHANGED, {0, 2}}}));
  Tick(kDrumCheck, false);
  EXPECT_FALSE(Stored(2).drum) << "16 regions may be melodic";
  EXPECT_EQ(pane_->MidiChannel(), 0u);
  EXPECT_TRUE(prompts_.Questions().empty());
}

TEST_F(InstrumentControls, ADrumOfMoreThan16RegionsStaysADrum) {
  Open(ManyRegionsImage());
  SelectInstrument(1);
  TakeHeard();
  Tick(kDrumCheck, false);
  ASSERT_EQ(prompts_.Questions().size(), 1u);
  EXPECT_EQ(prompts_.Questions()[0].caption, "Instrument Warning");
  EXPECT_EQ(prompts_.Questions()[0].message,
            "A melodic instrument can only have 16 regions. Remove regions if you want to convert "
            "this drum instrument into a melodic instrument. ");
  EXPECT_TRUE(Get<wxCheckBox>(kDrumCheck)->GetValue());
  EXPECT_TRUE(Stored(1).drum);
  EXPECT_EQ(pane_->MidiChannel(), 9u);
  EXPECT_TRUE(TakeHeard().empty());
}

// A melodic instrument of 17 regions read from a file: every change but
// ticking Drum is refused, and the controls show what the document holds.
TEST_F(InstrumentControls, ARefusedChangeShowsTheStoredLocaleAgain) {
  Open(ManyRegionsImage());
  SelectInstrument(0);
  Choose(kPatchChoice, 9);
  ASSERT_EQ(prompts_.Questions().size(), 1u);
  EXPECT_FALSE(Get<wxCheckBox>(kDrumCheck)->GetValue()) << "Drum never shows what is not stored";
  EXPECT_EQ(Get<wxChoice>(kPatchChoice)->GetSelection(), 5);
  EXPECT_EQ(Stored(0).program, 5);
  EXPECT_FALSE(Stored(0).drum);
  EXPECT_EQ(pane_->MidiChannel(), 0u);
  Choose(kMsbChoice, 3);
  EXPECT_EQ(Stored(0).msb, 0) << "still refused: the refusal stored no drum flag";
  EXPECT_EQ(Get<wxChoice>(kMsbChoice)->GetSelection(), 0);
  Tick(kDrumCheck, true);
  EXPECT_TRUE(Stored(0).drum);
  EXPECT_EQ(Stored(0).program, 5);
  EXPECT_EQ(pane_->MidiChannel(), 9u);
}

class RegionControls : public pane_harness::EditorPaneHarness {
 protected:
  void SetUp() override {
    EditorPaneHarness::SetUp();
    Open(dls_fixtures::FixtureCollectionImage());
  }
  RegionButton* Map() { return Get<RegionButton>(kRegionMap); }
  KeyboardButton* Keys() { return Get<KeyboardButton>(kKeyboard); }
  const RegionNode* Node(int ins, int rgn) {
    return &Document().GetTree()->instruments[static_cast<size_t>(ins)].regions[static_cast<size_t>(
        rgn)];
  }
};

TEST_F(RegionControls, TheKeyboardAndMapFollowTheSelectedRegion) {
  SelectRegion(0, 1);
  EXPECT_EQ(Keys()->GetKeyLow(), 41);
  EXPECT_EQ(Keys()->GetKeyHigh(), 80);
  EXPECT_EQ(Map()->Model().Selected(), Map()->GetRegionId(const_cast<RegionNode*>(Node(0, 1))));
  SelectRegion(1, 1);
  EXPECT_EQ(Keys()->GetRootKey(), 62) << "the region's own wave setting";
  const int unity = 66;
  Document().SetWaveParam(0, 2, DlsDocument::WAVE_SETTING_UNITY_NOTE, &unity);
  SelectRegion(1, 2);
  EXPECT_EQ(Keys()->GetKeyLow(), 81);
  EXPECT_EQ(Keys()->GetRootKey(), 66) << "its wave's";
}

TEST_F(RegionControls, AKeyRangeThatWouldTurnMovesItsOtherEnd) {
  SelectRegion(0, 1);
  TakeHeard();
  Choose(kKeyLowChoice, 90);
  EXPECT_EQ(RegionValue(0, 1, DlsDocument::REGION_KEY_LOW), 90);
  EXPECT_EQ(RegionValue(0, 1, DlsDocument::REGION_KEY_HIGH), 90);
  EXPECT_EQ(Get<wxChoice>(kKeyHighChoice)->GetSelection(), 90);
  const RegionLanes& lanes = Map()->Model().Lanes();
  const int id = Map()->GetRegionId(const_cast<RegionNode*>(Node(0, 1)));
  EXPECT_EQ(lanes.Find(id)->keyLow, 90);
  EXPECT_EQ(lanes.Find(id)->keyHigh, 90);
  EXPECT_EQ(Keys()->GetKeyLow(), 90);
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{VM_REGION_CHANGED, {0, 0, 1}}}));

  Choose(kKeyHighChoice, 0);
  EXPECT_EQ(RegionValue(0, 1, DlsDocument::REGION_KEY_LOW), 0);
  EXPECT_EQ(Get<wxChoice>(kKeyLowChoice)->GetSelection(), 0);
  EXPECT_EQ(Keys()->GetKeyHigh(), 0);
  TakeHeard();

  Choose(kVelocityLowChoice, 20);
  Choose(kVelocityHighChoice, 10);
  EXPECT_EQ(RegionValue(0, 1, DlsDocument::REGION_VELOCITY_LOW), 10);
  EXPECT_EQ(RegionValue(0, 1, DlsDocument::REGION_VELOCITY_HIGH), 10);
  EXPECT_EQ(Get<wxChoice>(kVelocityLowChoice)->GetSelection(), 10);
  Choose(kVelocityLowChoice, 127);
  EXPECT_EQ(RegionValue(0, 1, DlsDocument::REGION_VELOCITY_HIGH), 127);
  EXPECT_TRUE(TakeHeard().empty()) << "velocities announce nothing";
}

TEST_F(RegionControls, KeyGroupAndOptionAreStored) {
  SelectRegion(0, 0);
  Choose(kKeyGroupChoice, 3);
  EXPECT_EQ(RegionValue(0, 0, DlsDocument::REGION_KEY_GROUP), 3);
  Tick(kSelfNoExclusiveCheck, true);
  EXPECT_EQ(RegionValue(0, 0, DlsDocument::REGION_OPTIONS), 1);
  Tick(kSelfNoExclusiveCheck, false);
  EXPECT_EQ(RegionValue(0, 0, DlsDocument::REGION_OPTIONS), 0);
}

TEST_F(RegionControls, LeavingAnOwnWaveSettingNeedsTheUsersYes) {
  SelectRegion(1, 1);
  TakeHeard();
  Choose(kRegionWaveChoice, 1);
  EXPECT_TRUE(prompts_.Questions().empty()) << "the same wave: no question";
  prompts_.Answer(wxNO);
  Choose(kRegionWaveChoice, 2);
  ASSERT_EQ(prompts_.Questions().size(), 1u);
  EXPECT_EQ(prompts_.Questions()[0].caption, "Warning Message");
  EXPECT_EQ(prompts_.Questions()[0].message,
            "If you change the region wave, you will lose the wav setting information.\n Do you "
            "want to continue ?");
  EXPECT_EQ(Get<LongChoice>(kRegionWaveChoice)->GetSelection(), 1);
  EXPECT_EQ(RegionValue(1, 1, DlsDocument::REGION_WAVE), 1);
  EXPECT_TRUE(TakeHeard().empty());
  prompts_.Answer(wxYES);
  Choose(kRegionWaveChoice, 2);
  EXPECT_EQ(RegionValue(1, 1, DlsDocument::REGION_WAVE), 2);
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{VM_REGION_WAVE_CHANGED, {0, 1, 1}}}));
  SelectRegion(0, 0);
  Choose(kRegionWaveChoice, 2);
  EXPECT_EQ(prompts_.Questions().size(), 2u) << "no wave setting of its own: no question";
  EXPECT_EQ(RegionValue(0, 0, DlsDocument::REGION_WAVE), 2);
}

TEST_F(RegionControls, PickingAWaveFromTheWaveChoicesListRelinksTheRegionAndShowsTheWave) {
  ShowFrame();
  SelectRegion(0, 0);
  auto* waves = Get<LongChoice>(kRegionWaveChoice);
  const auto name = [this](int wave) {
    return ToWx(Document().GetInfo(DLS_WAVE, DlsDocument::kInfoName, 0, -1, -1, wave));
  };
  ASSERT_EQ(waves->GetCount(), Document().GetTree()->waves.size());
  const int linked = RegionValue(0, 0, DlsDocument::REGION_WAVE);
  ASSERT_LT(linked + 1, static_cast<int>(waves->GetCount()));
  EXPECT_EQ(waves->GetValue(), name(linked));

  wxUIActionSimulator user;
  user.MouseMove(waves->GetScreenRect().GetPosition() + wxPoint(10, waves->GetSize().y / 2));
  user.MouseClick();
  ASSERT_TRUE(WaitFor([waves] { return waves->IsPopupShown(); }));
  user.Char(WXK_DOWN);
  user.Char(WXK_RETURN);
  EXPECT_TRUE(WaitFor([waves] { return !waves->IsPopupShown(); }));
  WaitFor([&] { return RegionValue(0, 0, DlsDocument::REGION_WAVE) == linked + 1; });

  EXPECT_EQ(RegionValue(0, 0, DlsDocument::REGION_WAVE), linked + 1);
  EXPECT_EQ(waves->GetSelection(), linked + 1);
  EXPECT_EQ(waves->GetValue(), name(linked + 1));
  SaveScreenshot(waves->GetParent(), "editor_pane_region_wave_picked");
}

TEST_F(RegionControls, TheRegionMapSelectsAndResizesRegions) {
  SelectRegion(0, 0);
  TakeHeard();
  const int id = Map()->GetRegionId(const_cast<RegionNode*>(Node(0, 2)));
  RegionEvent clicked(kRegionMapId, RegionEvent::kSelect, id, 81, 127);
  Deliver(clicked);
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{VM_SELECT_REGION, {0, 0, 2}}}));
  EXPECT_EQ(Get<wxChoice>(kKeyLowChoice)->GetSelection(), 81) << "the pane selected it";
  RegionEvent dragged(kRegionMapId, RegionEvent::kRangeChanged, id, 70, 120);
  Deliver(dragged);
  EXPECT_EQ(RegionValue(0, 2, DlsDocument::REGION_KEY_LOW), 70);
  EXPECT_EQ(RegionValue(0, 2, DlsDocument::REGION_KEY_HIGH), 120);
  EXPECT_EQ(Keys()->GetKeyHigh(), 120);
  EXPECT_EQ(Get<wxChoice>(kKeyLowChoice)->GetSelection(), 70);
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{VM_REGION_CHANGED, {0, 0, 2}}}));
}

TEST_F(RegionControls, TheModeButtonsGoToTheRegionsWaveAndBack) {
  SelectRegion(1, 1);
  TakeHeard();
  Press(kWaveModeButton);
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{VM_SELECT_WAVE_SETTING, {0, 1, 1, 1}}}));
  EXPECT_FALSE(pane_->IsParamMode());
  Press(kParamModeButton);
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{VM_SELECT_REGION, {0, 1, 1, -1, -1}}}));
  EXPECT_TRUE(pane_->IsParamMode());
  SelectRegion(1, 2);
  TakeHeard();
  Press(kWaveModeButton);
  EXPECT_EQ(TakeHeard(), (std::vector<Heard>{{VM_SELECT_WAVE, {0, 2, 1, 2}}}));
  EXPECT_EQ(pane_->SelectionCode(), VM_SELECT_WAVE);
  EXPECT_TRUE(Get<wxWindow>(kParamModeButton)->IsEnabled()) << "the region is kept";
}

// ---- Wave settings ----

class WaveSettingControls : public RegionControls {
 protected:
  void SetUp() override {
    RegionControls::SetUp();
    Send(VM_SELECT_WAVE_SETTING, {0, 1, 1});  // its own: root 62, loop 10 for 50
  }
  template <class T>
  T Setting(int selector) {
    T value{};
    Document().GetWaveSampleParam(0, 1, 1, selector, &value);
    return value;
  }
  wxString Text(PaneSlot slot) { return Get<wxTextCtrl>(slot)->GetValue(); }
};

TEST_F(WaveSettingControls, ShowTheRegionsOwnSetting) {
  EXPECT_EQ(Get<wxChoice>(kRootChoice)->GetSelection(), 62);
  EXPECT_TRUE(Get<wxCheckBox>(kLoopEnableCheck)->GetValue());
  EXPECT_EQ(Text(kLoopStartField), "10");
  EXPECT_EQ(Text(kLoopLengthField), "50");
  EXPECT_EQ(Text(kLoopEndField), "59");
  EXPECT_EQ(Text(kFineField), "0.00");
  EXPECT_EQ(Get<wxSlider>(kFineSlider)->GetValue(), 1200);
  EXPECT_TRUE(Get<wxRadioButton>(kForwardRadio)->GetValue());
  EXPECT_TRUE(Get<wxWindow>(kLoopStartField)->IsEnabled());
  EXPECT_EQ(View()->GetLoopStart(), 10);
  EXPECT_EQ(View()->GetLoopEnd(), 59);
  EXPECT_EQ(Get<wxStaticText>(kWaveInfoText)->GetLabel(),
            "Wave 1 : 44100 Hz - 16 Bits - 100 Samples - Mono - 200 Bytes (0.20 Kb)");
}

TEST_F(WaveSettingControls, TheAttenuationSliderStoresHalfDecibelsBelowMinus16) {
  Slide(kAttenuationSlider, 159);
  EXPECT_NEAR(Setting<double>(DlsDocument::WAVE_SETTING_GAIN), -16.5, 0.01);
  EXPECT_EQ(Text(kAttenuationField), "-16.5");
  Slide(kAttenuationSlider, 160);
  EXPECT_NEAR(Setting<double>(DlsDocument::WAVE_SETTING_GAIN), -16.0, 0.01);
  Slide(kAttenuationSlider, 0);
  EXPECT_EQ(Text(kAttenuationField), "-96.0");
  for (const int position : {0, 159, 160, 287, 289, 320}) {
    Slide(kAttenuationSlider, position);
    Send(VM_SELECT_WAVE_SETTING, {0, 1, 1});
    EXPECT_EQ(Get<wxSlider>(kAttenuationSlider)->GetValue(), position) << "filled again";
  }
}

TEST_F(WaveSettingControls, TypedFineTunesAreRoundedToCents) {
  Type(kFineField, "0.29");
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_FINE_TUNE), 29);
  EXPECT_EQ(Text(kFineField), "0.29");
  EXPECT_EQ(Get<wxSlider>(kFineSlider)->GetValue(), 1229);
  Type(kFineField, "-12.5");
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_FINE_TUNE), 29) << "outside: nothing";
  EXPECT_EQ(Text(kFineField), "0.29");
  Type(kFineField, "abc");
  EXPECT_EQ(Text(kFineField), "0.29");
  Slide(kFineSlider, 0);
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_FINE_TUNE), -1200);
  EXPECT_EQ(Text(kFineField), "-12.00");
  Choose(kRootChoice, 70);
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_UNITY_NOTE), 70);
  EXPECT_EQ(Get<KeyboardButton>(kKeyboard)->GetRootKey(), 70);
}

TEST_F(WaveSettingControls, AGainLeftAsShownIsNotStoredAgain) {
  const double gain = -3.04;
  Document().SetWaveSampleParam(0, 1, 1, DlsDocument::WAVE_SETTING_GAIN, &gain);
  Send(VM_SELECT_WAVE_SETTING, {0, 1, 1});
  const double stored = Setting<double>(DlsDocument::WAVE_SETTING_GAIN);
  ASSERT_EQ(Text(kAttenuationField), "-3.1") << "the collection keeps tenths, away from zero";
  for (int focusLost = 0; focusLost < 3; ++focusLost) Type(kAttenuationField, "-3.1");
  EXPECT_EQ(Setting<double>(DlsDocument::WAVE_SETTING_GAIN), stored);
  Type(kAttenuationField, "-20.2");
  EXPECT_NEAR(Setting<double>(DlsDocument::WAVE_SETTING_GAIN), -20.2, 0.001);
  EXPECT_EQ(Text(kAttenuationField), "-20.2");
  Type(kAttenuationField, "1");
  EXPECT_NEAR(Setting<double>(DlsDocument::WAVE_SETTING_GAIN), -20.2, 0.001);
}

TEST_F(WaveSettingControls, TypedLoopPointsKeepTheLoopWithinTheWave) {
  Type(kLoopStartField, "5");
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_LOOP_START), 5);
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_LOOP_LENGTH), 55);
  EXPECT_EQ(Text(kLoopEndField), "59");
  Type(kLoopStartField, "59");
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_LOOP_START), 5) << "at the end: nothing";
  Type(kLoopEndField, "99");
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_LOOP_LENGTH), 95);
  Type(kLoopEndField, "100");
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_LOOP_LENGTH), 95) << "past the wave";
  Type(kLoopLengthField, "1");
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_LOOP_LENGTH), 95);
  Type(kLoopLengthField, "2");
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_LOOP_LENGTH), 2);
  EXPECT_EQ(Text(kLoopEndField), "6");
  EXPECT_EQ(View()->GetLoopEnd(), 6);
}

TEST_F(WaveSettingControls, TheLoopCanBeSwitchedOffAndItsTypeChanged) {
  PickRadio(kReleaseRadio);
  EXPECT_EQ(Setting<int>(DlsDocument::WAVE_SETTING_LOOP_TYPE), 1);
  Tick(kLoopEnableCheck, false);
  int unused = 0;
  EXPECT_FALSE(Document().GetWaveSampleParam(0, 1, 1, DlsDocument::WAVE_SETTING_LOOPED, &unused));
  EXPECT_EQ(Text(kLoopStartField), "");
  EXPECT_FALSE(Get<wxWindow>(kLoopStartField)->IsEnabled());
  EXPECT_FALSE(Get<wxWindow>(kReleaseRadio)->IsEnabled());
  EXPECT_EQ(View()->GetLoopStart(), -1);
  Tick(kLoopEnableCheck, true);
  EXPECT_EQ(Text(kLoopStartField), "0");
  EXPECT_EQ(Text(kLoopLengthField), "100") << "a new loop over the whole wave";
  EXPECT_TRUE(Get<wxRadioButton>(kForwardRadio)->GetValue());
}

}  // namespace
