/*
 * Holds the pane's layout as one constant table that a reader walks from front to back. Rows stand
 * in PaneSlot order, so a row's index equals its slot, and each parent precedes its children,
 * letting one pass create everything. Adding or moving a control therefore means changing the enum
 * and the table together. Ids may repeat: a slider and its number field share one, as do the two
 * loop type radios, so an id alone does not identify a control. The slider maxima 320 and 2400
 * repeat kAttenuationSliderMax and kFineSliderMax and must change with them.
 */
#include "editor/model/EditorPaneTable.h"

namespace {

using Kind = PaneControlKind;

// clang-format off
const std::vector<PaneControl> kControls = {
    // slot, parent, kind, id, label, x, y, width, height, flags, maximum, ticks
    {kWaveSettingGroup, kPaneItself, Kind::Group, -1, "", 5, 0, 680, 120, kNoFlags, 0, 0},
    {kParamModeButton, kWaveSettingGroup, Kind::Button, kModeButtonId, "Param Mode", 0, 13, 0, 0, kNoFlags, 0, 0},
    {kPlayerBox, kWaveSettingGroup, Kind::GroupBox, kRootId, "Player", 0, 50, 170, 45, kNoFlags, 0, 0},
    {kPlayButton, kWaveSettingGroup, Kind::PictureButton, kPlayId, "APP_PLAY", 10, 70, 18, 18, kNoFlags, 0, 0},
    {kStopButton, kWaveSettingGroup, Kind::PictureButton, kStopId, "APP_STOP", 30, 70, 18, 18, kNoFlags, 0, 0},
    {kLoopModeCheck, kWaveSettingGroup, Kind::Check, kPlayerOptionId, "Loop Mode", 70, 62, 0, 0, kNoFlags, 0, 0},
    {kForwardModeCheck, kWaveSettingGroup, Kind::Check, kPlayerOptionId, "Forward Mode", 70, 78, 0, 0, kNoFlags, 0, 0},
    {kRootBox, kWaveSettingGroup, Kind::GroupBox, kRootId, "Root", 90, 0, 80, 45, kNoFlags, 0, 0},
    {kRootChoice, kWaveSettingGroup, Kind::Choice, kRootId, "", 100, 16, 60, 20, kNoFlags, 0, 0},
    {kAttenuationBox, kWaveSettingGroup, Kind::GroupBox, -1, "Attenuation", 180, 0, 265, 45, kNoFlags, 0, 0},
    {kAttenuationSlider, kWaveSettingGroup, Kind::Slider, kAttenuationId, "", 195, 16, 150, 20, kNoFlags, 320, 32},
    {kAttenuationField, kWaveSettingGroup, Kind::NumberField, kAttenuationId, "", 347, 19, 45, 20, kCentredText, 0, 0},
    {kAttenuationUnit, kWaveSettingGroup, Kind::Label, -1, "dB", 397, 22, 0, 0, kNoFlags, 0, 0},
    {kFineBox, kWaveSettingGroup, Kind::GroupBox, -1, "Fine", 180, 50, 265, 45, kNoFlags, 0, 0},
    {kFineSlider, kWaveSettingGroup, Kind::Slider, kFineTuneId, "", 195, 66, 150, 20, kNoFlags, 2400, 240},
    {kFineField, kWaveSettingGroup, Kind::NumberField, kFineTuneId, "", 347, 69, 45, 20, kCentredText, 0, 0},
    {kFineUnit, kWaveSettingGroup, Kind::Label, -1, "S/Tones", 397, 72, 0, 0, kNoFlags, 0, 0},
    {kLoopBox, kWaveSettingGroup, Kind::GroupBox, -1, "Loop", 450, 0, 230, 95, kNoFlags, 0, 0},
    {kLoopEnableCheck, kWaveSettingGroup, Kind::Check, kLoopEnableId, "Loop enable", 455, 16, 100, 15, kNoFlags, 0, 0},
    {kForwardRadio, kWaveSettingGroup, Kind::Radio, kLoopTypeId, "Forward", 555, 16, 60, 15, kFirstOfGroup, 0, 0},
    {kReleaseRadio, kWaveSettingGroup, Kind::Radio, kLoopTypeId, "", 615, 16, 15, 15, kNoFlags, 0, 0},
    {kReleaseLabel, kWaveSettingGroup, Kind::Label, -1, "Release", 631, 17, 0, 0, kFollowsPrevious, 0, 0},
    {kStartLabel, kWaveSettingGroup, Kind::Label, -1, "Start", 470, 50, 0, 0, kNoFlags, 0, 0},
    {kEndLabel, kWaveSettingGroup, Kind::Label, -1, "End", 535, 50, 0, 0, kNoFlags, 0, 0},
    {kLengthLabel, kWaveSettingGroup, Kind::Label, -1, "Length", 600, 50, 0, 0, kNoFlags, 0, 0},
    {kLoopStartField, kWaveSettingGroup, Kind::NumberField, kLoopStartId, "", 470, 65, 60, 20, kNoFlags, 0, 0},
    {kLoopEndField, kWaveSettingGroup, Kind::NumberField, kLoopEndId, "", 535, 65, 60, 20, kNoFlags, 0, 0},
    {kLoopLengthField, kWaveSettingGroup, Kind::NumberField, kLoopLengthId, "", 600, 65, 60, 20, kNoFlags, 0, 0},
    {kWaveInfoText, kWaveSettingGroup, Kind::Label, -1, "", 5, 105, 0, 0, kNoFlags, 0, 0},
    {kSelectionText, kWaveSettingGroup, Kind::Label, -1, "", 600, 105, 0, 0, kNoFlags, 0, 0},

    {kWaveView, kPaneItself, Kind::WaveView, kWaveViewId, "", 5, 125, 0, 0, kNoFlags, 0, 0},

    {kArticulationTitle, kPaneItself, Kind::Label, -1, "Region Articulation :", 5, 0, 0, 0, kNoFlags, 0, 0},
    {kNotebook, kPaneItself, Kind::Notebook, kNotebookId, "", 5, 20, 680, 285, kNoFlags, 0, 0},
    {kVolumeEgPageSlot, kNotebook, Kind::Page, -1, "Volume EG", 0, 0, 0, 0, kSelectedPage, 0, 0},
    {kPitchEgPageSlot, kNotebook, Kind::Page, -1, "Pitch EG", 0, 0, 0, 0, kNoFlags, 0, 0},
    {kModulationLfoPageSlot, kNotebook, Kind::Page, -1, "Modulation LFO", 0, 0, 0, 0, kSelectedPage, 0, 0},
    {kVibratoLfoPageSlot, kNotebook, Kind::Page, -1, "Vibrato LFO", 0, 0, 0, 0, kNoFlags, 0, 0},
    {kFilterPageSlot, kNotebook, Kind::Page, -1, "Filter", 0, 0, 0, 0, kNoFlags, 0, 0},
    {kAdvancedPageSlot, kNotebook, Kind::Page, -1, "Advanced", 0, 0, 0, 0, kNoFlags, 0, 0},
    {kOutputPageSlot, kNotebook, Kind::Page, -1, "Output", 0, 0, 0, 0, kNoFlags, 0, 0},
    {kVolumeEnvelope, kVolumeEgPageSlot, Kind::Envelope, kVolumeEnvelopeId, "", 363, 10, 300, 140, kNoFlags, 0, 0},
    {kPitchEnvelope, kPitchEgPageSlot, Kind::Envelope, kPitchEnvelopeId, "", 363, 10, 300, 140, kNoFlags, 0, 0},
    {kEnableFilterCheck, kFilterPageSlot, Kind::Check, kEnableFilterId, "Enable Filter", 10, 10, 0, 0, kNoFlags, 0, 0},

    {kInstrumentGroup, kPaneItself, Kind::Group, -1, "", 5, 310, 680, 50, kNoFlags, 0, 0},
    {kInstrumentBox, kInstrumentGroup, Kind::GroupBox, -1, "Instrument", 0, 0, 680, 50, kNoFlags, 0, 0},
    {kMsbLabel, kInstrumentGroup, Kind::Label, -1, "MSB", 15, 23, 0, 0, kNoFlags, 0, 0},
    {kLsbLabel, kInstrumentGroup, Kind::Label, -1, "LSB", 155, 23, 0, 0, kNoFlags, 0, 0},
    {kPatchLabel, kInstrumentGroup, Kind::Label, -1, "Patch", 295, 23, 0, 0, kNoFlags, 0, 0},
    {kMsbChoice, kInstrumentGroup, Kind::Choice, kBankMsbId, "", 75, 20, 60, 15, kNoFlags, 0, 0},
    {kLsbChoice, kInstrumentGroup, Kind::Choice, kBankLsbId, "", 215, 20, 60, 15, kNoFlags, 0, 0},
    {kPatchChoice, kInstrumentGroup, Kind::Choice, kProgramId, "", 355, 20, 60, 15, kNoFlags, 0, 0},
    {kDrumCheck, kInstrumentGroup, Kind::Check, kDrumId, "  Drum", 435, 23, 50, 15, kNoFlags, 0, 0},

    {kRegionGroup, kPaneItself, Kind::Group, -1, "", 5, 365, 680, 80, kNoFlags, 0, 0},
    {kRegionBox, kRegionGroup, Kind::GroupBox, -1, "Region", 0, 0, 680, 80, kNoFlags, 0, 0},
    {kWaveLabel, kRegionGroup, Kind::Label, -1, "Wave", 15, 23, 50, 15, kNoFlags, 0, 0},
    {kRegionWaveChoice, kRegionGroup, Kind::LongChoice, kRegionWaveId, "", 75, 20, 200, 15, kNoFlags, 0, 0},
    {kMinKeyLabel, kRegionGroup, Kind::Label, -1, "Min Key", 15, 53, 0, 0, kNoFlags, 0, 0},
    {kMaxKeyLabel, kRegionGroup, Kind::Label, -1, "Max Key", 155, 53, 0, 0, kNoFlags, 0, 0},
    {kMinVelLabel, kRegionGroup, Kind::Label, -1, "Min Vel", 295, 53, 0, 0, kNoFlags, 0, 0},
    {kMaxVelLabel, kRegionGroup, Kind::Label, -1, "Max Vel", 435, 53, 0, 0, kNoFlags, 0, 0},
    {kKeyLowChoice, kRegionGroup, Kind::Choice, kKeyLowId, "", 75, 50, 60, 15, kNoFlags, 0, 0},
    {kKeyHighChoice, kRegionGroup, Kind::Choice, kKeyHighId, "", 215, 50, 60, 15, kNoFlags, 0, 0},
    {kVelocityLowChoice, kRegionGroup, Kind::Choice, kVelocityLowId, "", 355, 50, 60, 15, kNoFlags, 0, 0},
    {kVelocityHighChoice, kRegionGroup, Kind::Choice, kVelocityHighId, "", 495, 50, 60, 15, kNoFlags, 0, 0},
    {kKeyGroupLabel, kRegionGroup, Kind::Label, -1, "Key Group", 295, 23, 0, 0, kNoFlags, 0, 0},
    {kKeyGroupChoice, kRegionGroup, Kind::Choice, kKeyGroupId, "", 355, 20, 60, 15, kNoFlags, 0, 0},
    {kSelfNoExclusiveCheck, kRegionGroup, Kind::Check, kSelfNoExclusiveId, "  SelfNoExclusive", 435, 23, 100, 15, kNoFlags, 0, 0},
    {kWaveModeButton, kRegionGroup, Kind::Button, kModeButtonId, "Wave Mode", 580, 20, 0, 0, kNoFlags, 0, 0},

    {kKeyboardGroup, kPaneItself, Kind::Group, -1, "", 5, 370, 690, 140, kNoFlags, 0, 0},
    {kKeyboardBox, kKeyboardGroup, Kind::GroupBox, -1, "Keyboard", 0, 0, 680, 140, kNoFlags, 0, 0},
    {kRegionMap, kKeyboardGroup, Kind::RegionMap, kRegionMapId, "", 3, 20, 650, 45, kNoFlags, 0, 0},
    {kKeyboard, kKeyboardGroup, Kind::Keyboard, kKeyboardId, "", 10, 65, 650, 40, kNoFlags, 0, 0},
    {kVelocityLabel, kKeyboardGroup, Kind::Label, -1, "Velocity", 10, 115, 50, 15, kNoFlags, 0, 0},
    {kVelocityChoice, kKeyboardGroup, Kind::Choice, kVelocityId, "", 60, 112, 60, 15, kNoFlags, 0, 0},
    {kKeyLabel, kKeyboardGroup, Kind::Label, -1, "Key :", 135, 115, 0, 0, kNoFlags, 0, 0},
    {kKeyText, kKeyboardGroup, Kind::Label, -1, "---", 163, 115, 0, 0, kNoFlags, 0, 0},
};
// clang-format on

}  // namespace

// Returns the table itself, not a copy, so references to its rows stay valid while the program
// runs. It can be indexed by slot: element 8 is kRootChoice, whose parent, kWaveSettingGroup, is
// element 0. kPaneItself is -1 and has no row, so a walk up the parents must stop there before
// indexing. The vector is filled during static initialisation, so it must not be read from another
// source file's static initialiser, which might run earlier.
const std::vector<PaneControl>& EditorPaneControls() { return kControls; }
