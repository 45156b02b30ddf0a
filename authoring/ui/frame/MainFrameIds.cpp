#include "frame/MainFrameIds.h"

#include "editor/CommandTable.h"

const std::vector<int> kFileMenu = {
    ID_NEW_DLS,     ID_OPEN_DLS, ID_IMPORT_DLS,   ID_CLOSE_DLS, kSeparator, ID_SAVE_DLS,
    ID_SAVE_DLS_AS, kSeparator,  ID_TESK_CONVERT, kSeparator,   ID_EXIT,
};

const std::vector<int> kEditMenu = {
    ID_INSERT_INSTRUMENT,
    ID_INSERT_REGION,
    ID_INSERT_ARTICULATION,
    ID_INSERT_WAVE_SETTING,
    ID_INSERT_WAVE,
    kSeparator,
    ID_REMOVE_SELECTED,
    kSeparator,
    ID_TYPE_BASIC,
    ID_TYPE_OPTIONAL,
    kSeparator,
    ID_EFFECT_MENU,
    kSeparator,
    ID_COPY_ITEM,
    ID_PASTE_ITEM,
};

const std::vector<int> kViewMenu = {ID_SHOW_XMF_CONVERTOR, ID_SHOW_DLS_EDITOR};

const std::vector<int> kToolMenu = {ID_EXTRACT_XMF, kSeparator, ID_PREFERENCES};

const std::vector<int> kHelpMenu = {ID_ABOUT, ID_HELP};

const std::vector<int> kToolbar = {
    ID_SHOW_XMF_CONVERTOR,
    kSeparator,
    kSeparator,
    ID_NEW_DLS,
    ID_OPEN_DLS,
    ID_SAVE_DLS,
    kSeparator,
    kSeparator,
    ID_INSERT_INSTRUMENT,
    ID_INSERT_REGION,
    ID_INSERT_ARTICULATION,
    ID_INSERT_WAVE_SETTING,
    ID_INSERT_WAVE,
    ID_REMOVE_SELECTED,
    kSeparator,
    kSeparator,
};

const std::vector<int>* SubmenuOf(int id) {
  return id == ID_EFFECT_MENU ? &EffectCommandIds() : nullptr;
}
