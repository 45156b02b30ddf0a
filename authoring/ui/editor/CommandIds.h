// The main frame's command ids: the program's own numbers, shared by the
// command rows of the editor and the frame's menus, toolbar and keys. Some
// coincide with the toolkit's stock ids; none relies on it, and their menu
// entries carry other ids (editor/MenuEntries.h).
#ifndef MELVANE_UI_EDITOR_COMMANDIDS_H
#define MELVANE_UI_EDITOR_COMMANDIDS_H

enum MainFrameCommand {
  ID_SHOW_DLS_EDITOR = 0,
  ID_SHOW_XMF_CONVERTOR = 1,
  ID_EXTRACT_XMF = 2,
  ID_NRV_TO_DLS = 3,
  ID_IMPORT_DLS = 4,
  ID_INSERT_INSTRUMENT = 5,
  ID_INSERT_REGION = 6,
  ID_INSERT_ARTICULATION = 7,
  ID_INSERT_WAVE_SETTING = 8,
  ID_INSERT_WAVE = 9,
  ID_REMOVE_SELECTED = 10,
  ID_DELETE_KEY = 11,
  ID_TYPE_BASIC = 12,
  ID_TYPE_OPTIONAL = 13,
  ID_TESK_BOX = 14,
  ID_TESK_CONVERT = 15,
  ID_EFFECT_MENU = 16,
  ID_SET_LOOP = 17,
  ID_CUT = 18,
  ID_NORMALIZE = 19,
  ID_REVERSE = 20,
  ID_FADE_IN = 21,
  ID_FADE_OUT = 22,
  ID_MUTE = 23,
  ID_16_TO_8_BITS = 24,
  ID_UNUSED_26 = 26,
  ID_UNUSED_CTRL_P = 27,
  ID_UNUSED_F5 = 28,
  ID_PREFERENCES = 29,
  ID_OPEN_DLS = 5000,
  ID_CLOSE_DLS = 5001,
  ID_NEW_DLS = 5002,
  ID_SAVE_DLS = 5003,
  ID_SAVE_DLS_AS = 5004,
  ID_EXIT = 5006,
  ID_HELP = 5009,
  ID_ABOUT = 5013,
  ID_COPY_ITEM = 5031,
  ID_PASTE_ITEM = 5032,
  ID_RECENT_FIRST = 5050,
  ID_RECENT_LAST = 5058,
};

inline constexpr int kSeparator = -2;  // a separator in a list of command ids
inline constexpr int kNoId = -3;       // a command that has no entry in that place

#endif  // MELVANE_UI_EDITOR_COMMANDIDS_H
