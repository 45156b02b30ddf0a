// The main frame's command ids, menus, toolbar and accelerators, as tables in
// the order the frame builds them. The ids are the program's own numbers
// (some coincide with the toolkit's stock ids, none relies on it).
#ifndef MELVANE_UI_FRAME_MAINFRAMEIDS_H
#define MELVANE_UI_FRAME_MAINFRAMEIDS_H

#include <cstddef>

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

inline constexpr int kRecentFileCount = 9;
inline constexpr int kSeparator = -2;  // a separator in the tables below

struct MenuItemRow {
  int id;  // kSeparator for a separator
  const char* label;
  const char* help;
  bool enabled;
  const MenuItemRow* submenu = nullptr;  // the rows of the submenu this item opens
  size_t submenuSize = 0;
};

// The menus, each in order; the Effect submenu hangs under Edit item 16
// as that row's submenu.
extern const MenuItemRow kFileMenu[];
extern const size_t kFileMenuSize;
extern const MenuItemRow kEditMenu[];
extern const size_t kEditMenuSize;
extern const MenuItemRow kViewMenu[];
extern const size_t kViewMenuSize;
extern const MenuItemRow kToolMenu[];
extern const size_t kToolMenuSize;
extern const MenuItemRow kHelpMenu[];
extern const size_t kHelpMenuSize;

struct ToolRow {
  int id;  // kSeparator for a separator
  const char* bitmap;
  const char* tooltip;
};
extern const ToolRow kToolbar[];
extern const size_t kToolbarSize;

struct AcceleratorRow {
  int flags;  // wxACCEL_* bits
  int key;    // a WXK_* code or a character
  int id;
};
extern const AcceleratorRow kAccelerators[];
extern const size_t kAcceleratorCount;

#endif  // MELVANE_UI_FRAME_MAINFRAMEIDS_H
