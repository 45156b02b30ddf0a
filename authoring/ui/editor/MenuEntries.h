// The window ids of menu entries. The toolkit takes every id between
// wxID_LOWEST and wxID_HIGHEST for one of its stock items and gives an entry
// with such an id the stock item's key and icon: the tree's Copy (5031, the
// stock Cut) would show Ctrl+X. An entry of a command whose id falls there
// carries the id moved past that range, so that it shows only its row's
// label and key; the menu's owner forwards the entry's event with the
// command's id, to the handler that the keys and the toolbar reach too.
#ifndef MELVANE_UI_EDITOR_MENUENTRIES_H
#define MELVANE_UI_EDITOR_MENUENTRIES_H

class wxEvtHandler;

// The id of a command's menu entry.
int MenuEntryId(int command);
// The command of a menu entry's id; other ids stay as they are.
int CommandOfMenuEntry(int entry);
// Sends every menu event of a moved entry that reaches `owner` on to it
// again, with the command's id.
void ForwardMenuEntries(wxEvtHandler& owner);

#endif  // MELVANE_UI_EDITOR_MENUENTRIES_H
