// The main frame's menus and toolbar as ordered lists of command ids, in the
// order the frame builds them. Each command's label, help text, key and tool
// are in its row (editor/CommandTable.h for the editor's commands, the
// frame's own rows in FrameCommands.cpp).
#ifndef MELVANE_UI_FRAME_MAINFRAMEIDS_H
#define MELVANE_UI_FRAME_MAINFRAMEIDS_H

#include <vector>

#include "editor/CommandIds.h"

inline constexpr int kRecentFileCount = 9;

// Command ids and kSeparator.
extern const std::vector<int> kFileMenu;
extern const std::vector<int> kEditMenu;
extern const std::vector<int> kViewMenu;  // which of the two is enabled depends on the view shown
extern const std::vector<int> kToolMenu;
extern const std::vector<int> kHelpMenu;
// Two separators in a row, as the toolbar shows its groups.
extern const std::vector<int> kToolbar;

// The submenu an item opens (the Effect submenu under Edit item 16); null for none.
const std::vector<int>* SubmenuOf(int id);

#endif  // MELVANE_UI_FRAME_MAINFRAMEIDS_H
