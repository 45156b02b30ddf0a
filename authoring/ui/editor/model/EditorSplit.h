// How the DLS editor's splitter shares its width between the collection
// tree and the editor pane: the pane gets its whole width where the window
// has room for it beside the tree's minimum; in a narrower window the tree
// keeps its minimum and the pane scrolls in what is left. No window needed.
#ifndef MELVANE_UI_EDITOR_MODEL_EDITORSPLIT_H
#define MELVANE_UI_EDITOR_MODEL_EDITORSPLIT_H

// The narrowest the pane's side may become: its whole width, or all the
// splitter leaves beside the tree's minimum and the sash.
int PaneSideMinimum(int splitterWidth, int sashWidth, int treeMinimum, int paneWidth);

#endif  // MELVANE_UI_EDITOR_MODEL_EDITORSPLIT_H
