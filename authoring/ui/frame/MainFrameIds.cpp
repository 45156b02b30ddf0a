#include "frame/MainFrameIds.h"

#include <wx/accel.h>
#include <wx/defs.h>

#define MELVANE_COUNT(table) (sizeof(table) / sizeof((table)[0]))

const MenuItemRow kFileMenu[] = {
    {ID_NEW_DLS, "&New DLS\tCtrl+N", "&New DLS file", true},
    {ID_OPEN_DLS, "&Open DLS\tCtrl+O", "&Open DLS file", true},
    {ID_IMPORT_DLS, "&Import DLS", "&Import DLS", false},
    {ID_CLOSE_DLS, "&Close DLS\t", "&Close the DLS file", false},
    {kSeparator, nullptr, nullptr, true},
    {ID_SAVE_DLS, "&Save DLS\tCtrl+S", "&Save DLS file", false},
    {ID_SAVE_DLS_AS, "S&ave mDLS as...\tCtrl+Shift+S", "S&ave mDLS file as", false},
    {kSeparator, nullptr, nullptr, true},
    {ID_TESK_CONVERT, "Convert DLS to Tesk 4.4 compatible", "Convert DLS to Tesk 4.4 compatible",
     true},
    {kSeparator, nullptr, nullptr, true},
    {ID_EXIT, "E&xit\tAlt+X", "E&xit", true},
};
const size_t kFileMenuSize = MELVANE_COUNT(kFileMenu);

namespace {

const MenuItemRow kEffectMenu[] = {
    {ID_SET_LOOP, "Set loop", "Set loop", true},
    {ID_CUT, "Cut", "Cut", true},
    {kSeparator, nullptr, nullptr, true},
    {ID_NORMALIZE, "Normalize", "Normalize", true},
    {ID_REVERSE, "Reverse", "reverse", true},
    {ID_FADE_IN, "Fade in", "Fade in", true},
    {ID_FADE_OUT, "Fade out", "Fade out", true},
    {ID_MUTE, "Mute", "Mute", true},
    {kSeparator, nullptr, nullptr, true},
    {ID_16_TO_8_BITS, "16 to 8 bits", "16 to 8 bits", true},
};

}  // namespace

const MenuItemRow kEditMenu[] = {
    {ID_INSERT_INSTRUMENT, "Insert &Instrument", "Insert Instrument", true},
    {ID_INSERT_REGION, "Insert &Region", "Insert Region", true},
    {ID_INSERT_ARTICULATION, "Insert &Articulation", "Insert Articulation", true},
    {ID_INSERT_WAVE_SETTING, "Insert Wave &Setting", "Insert Wave Setting", true},
    {ID_INSERT_WAVE, "Insert &Wave", "Insert Wave", true},
    {kSeparator, nullptr, nullptr, true},
    {ID_REMOVE_SELECTED, "&Remove Selected Item", "Remove Selected Item", true},
    {kSeparator, nullptr, nullptr, true},
    {ID_TYPE_BASIC, "Change DLS to type Basic", "Change DLS to type 1", true},
    {ID_TYPE_OPTIONAL, "Change DLS to type Optional", "Change DLS to type 2", true},
    {kSeparator, nullptr, nullptr, true},
    {ID_EFFECT_MENU, "Effect", "", true, kEffectMenu, MELVANE_COUNT(kEffectMenu)},
    {kSeparator, nullptr, nullptr, true},
    {ID_COPY_ITEM, "&Copy Selected Item\tCtrl+C", "Copy Selected Item", true},
    {ID_PASTE_ITEM, "&Paste Item\tCtrl+V", "Paste Item", true},
};
const size_t kEditMenuSize = MELVANE_COUNT(kEditMenu);

// Which of the two is enabled depends on the view shown at start.
const MenuItemRow kViewMenu[] = {
    {ID_SHOW_XMF_CONVERTOR, "&XMF Convertor\tF1", "Show XMF Convertor", true},
    {ID_SHOW_DLS_EDITOR, "&DLS Editor\tF2", "Show DLS Editor", true},
};
const size_t kViewMenuSize = MELVANE_COUNT(kViewMenu);

const MenuItemRow kToolMenu[] = {
    {ID_EXTRACT_XMF, "&Extract XMF Content", "&Extract XMF Content", true},
    {kSeparator, nullptr, nullptr, true},
    {ID_PREFERENCES, "&Preference...", "&Preference...", true},
};
const size_t kToolMenuSize = MELVANE_COUNT(kToolMenu);

const MenuItemRow kHelpMenu[] = {
    {ID_ABOUT, "&About...", "Show About dialog", true},
    {ID_HELP, "&Help\tCtrl+F1", "Show Help dialog", true},
};
const size_t kHelpMenuSize = MELVANE_COUNT(kHelpMenu);

// Two separators in a row, as the toolbar shows its groups.
const ToolRow kToolbar[] = {
    {ID_SHOW_XMF_CONVERTOR, "APP_BAR_DLS", "XMF Convertor"},
    {kSeparator, nullptr, nullptr},
    {kSeparator, nullptr, nullptr},
    {ID_NEW_DLS, "APP_BAR_NEW", "New"},
    {ID_OPEN_DLS, "APP_BAR_OPEN", "Open"},
    {ID_SAVE_DLS, "APP_BAR_SAVE", "Save"},
    {kSeparator, nullptr, nullptr},
    {kSeparator, nullptr, nullptr},
    {ID_INSERT_INSTRUMENT, "APP_BAR_INSTR", "Insert Instrument"},
    {ID_INSERT_REGION, "APP_BAR_REGION", "Insert Region"},
    {ID_INSERT_ARTICULATION, "APP_BAR_ART", "Insert Articulation"},
    {ID_INSERT_WAVE_SETTING, "APP_BAR_WAVEP", "Insert Wave Setting"},
    {ID_INSERT_WAVE, "APP_BAR_WAVE", "Insert Wave"},
    {ID_REMOVE_SELECTED, "APP_BAR_REMOVE", "Remove Selected Item"},
    {kSeparator, nullptr, nullptr},
    {kSeparator, nullptr, nullptr},
};
const size_t kToolbarSize = MELVANE_COUNT(kToolbar);

const AcceleratorRow kAccelerators[] = {
    {wxACCEL_CTRL, 'O', ID_OPEN_DLS},
    {wxACCEL_CTRL, 'S', ID_SAVE_DLS},
    {wxACCEL_CTRL | wxACCEL_ALT, 'S', ID_SAVE_DLS_AS},
    {wxACCEL_CTRL, 'P', ID_UNUSED_CTRL_P},
    {wxACCEL_CTRL, 'C', ID_COPY_ITEM},
    {wxACCEL_CTRL, 'V', ID_PASTE_ITEM},
    {wxACCEL_NORMAL, WXK_DELETE, ID_DELETE_KEY},
    {wxACCEL_NORMAL, WXK_F1, ID_SHOW_XMF_CONVERTOR},
    {wxACCEL_NORMAL, WXK_F2, ID_SHOW_DLS_EDITOR},
    {wxACCEL_NORMAL, WXK_F5, ID_UNUSED_F5},
    {wxACCEL_CTRL, WXK_F1, ID_HELP},
};
const size_t kAcceleratorCount = MELVANE_COUNT(kAccelerators);
