// Every control of the editor pane outside the articulation rows, in the
// order the pane creates them: its slot, parent, kind, window id, label and
// design rectangle (pixels of the layout the pane was drawn for; the pane
// scales them to the toolkit's metrics). No window needed.
#ifndef MELVANE_UI_EDITOR_MODEL_EDITORPANETABLE_H
#define MELVANE_UI_EDITOR_MODEL_EDITORPANETABLE_H

#include <vector>

enum PaneSlot : int {
  kPaneItself = -1,  // the parent of the groups
  // Wave-setting group.
  kWaveSettingGroup = 0,
  kParamModeButton,
  kPlayerBox,
  kPlayButton,
  kStopButton,
  kLoopModeCheck,
  kForwardModeCheck,
  kRootBox,
  kRootChoice,
  kAttenuationBox,
  kAttenuationSlider,
  kAttenuationField,
  kAttenuationUnit,
  kFineBox,
  kFineSlider,
  kFineField,
  kFineUnit,
  kLoopBox,
  kLoopEnableCheck,
  kForwardRadio,
  kReleaseRadio,
  kReleaseLabel,
  kStartLabel,
  kEndLabel,
  kLengthLabel,
  kLoopStartField,
  kLoopEndField,
  kLoopLengthField,
  kWaveInfoText,
  kSelectionText,
  // Wave view.
  kWaveView,
  // Articulation notebook.
  kArticulationTitle,
  kNotebook,
  kVolumeEgPageSlot,
  kPitchEgPageSlot,
  kModulationLfoPageSlot,
  kVibratoLfoPageSlot,
  kFilterPageSlot,
  kAdvancedPageSlot,
  kOutputPageSlot,
  kVolumeEnvelope,
  kPitchEnvelope,
  kEnableFilterCheck,
  // Instrument group.
  kInstrumentGroup,
  kInstrumentBox,
  kMsbLabel,
  kLsbLabel,
  kPatchLabel,
  kMsbChoice,
  kLsbChoice,
  kPatchChoice,
  kDrumCheck,
  // Region group.
  kRegionGroup,
  kRegionBox,
  kWaveLabel,
  kRegionWaveChoice,
  kMinKeyLabel,
  kMaxKeyLabel,
  kMinVelLabel,
  kMaxVelLabel,
  kKeyLowChoice,
  kKeyHighChoice,
  kVelocityLowChoice,
  kVelocityHighChoice,
  kKeyGroupLabel,
  kKeyGroupChoice,
  kSelfNoExclusiveCheck,
  kWaveModeButton,
  // Keyboard group.
  kKeyboardGroup,
  kKeyboardBox,
  kRegionMap,
  kKeyboard,
  kVelocityLabel,
  kVelocityChoice,
  kKeyLabel,
  kKeyText,
  kPaneSlotCount,
};

enum class PaneControlKind {
  Group,     // a borderless panel holding a group's controls
  GroupBox,  // a static box framing controls that are its siblings
  Label,
  Button,
  PictureButton,  // `label` names the picture; "<label>_DESABLED" when disabled
  Check,
  Radio,
  Choice,      // a choice of numbers (controls/DeferredChoice.h)
  LongChoice,  // a choice of thousands of entries (controls/LongChoice.h)
  Slider,
  NumberField,
  WaveView,
  Notebook,
  Page,  // a notebook page; `label` is its tab
  Envelope,
  RegionMap,
  Keyboard,
};

enum PaneControlFlags : int {
  kNoFlags = 0,
  kFirstOfGroup = 1,     // starts a group of radio buttons
  kSelectedPage = 2,     // a page added as the selected one
  kFollowsPrevious = 4,  // stands right after the control before it
  kCentredText = 8,      // a number field with centred text
};

struct PaneControl {
  PaneSlot slot;
  PaneSlot parent;
  PaneControlKind kind;
  int id;             // -1: none of its own
  const char* label;  // untranslated; empty for none
  int x, y;
  int width, height;  // 0: the control's own size
  int flags;
  int maximum;        // sliders: range 0..maximum
  int tickFrequency;  // sliders: ticks every so many positions, 0 none
};

// The controls in creation order (slot order).
const std::vector<PaneControl>& EditorPaneControls();

// Window ids the pane's event table routes by.
enum EditorPaneId : int {
  kKeyLowId = 1,
  kKeyHighId = 3,
  kVelocityLowId = 4,
  kVelocityHighId = 5,
  kKeyGroupId = 6,
  kSelfNoExclusiveId = 7,
  kBankMsbId = 8,
  kBankLsbId = 9,
  kProgramId = 10,
  kDrumId = 11,
  kPlayId = 12,
  kStopId = 13,
  kPlayerOptionId = 14,
  kLoopEnableId = 15,
  kLoopTypeId = 16,
  kLoopStartId = 17,
  kLoopEndId = 18,
  kLoopLengthId = 19,
  kRegionWaveId = 20,
  kRootId = 22,
  kFineTuneId = 23,
  kAttenuationId = 24,
  kNotebookId = 27,
  kVolumeEnvelopeId = 28,
  kPitchEnvelopeId = 29,
  kEnableFilterId = 88,
  kRegionMapId = 90,
  kKeyboardId = 91,
  kWaveViewId = 92,
  kModeButtonId = 93,
  kVelocityId = 94,
  kSetLoopId = 97,
  kCutId = 98,
  kNormalizeId = 99,
  kReverseId = 100,
  kFadeInId = 101,
  kFadeOutId = 102,
  kMuteId = 103,
  kSixteenToEightBitsId = 104,
};

#endif  // MELVANE_UI_EDITOR_MODEL_EDITORPANETABLE_H
