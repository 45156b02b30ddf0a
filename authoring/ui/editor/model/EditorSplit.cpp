/*
 * Works out the pane side's minimum width by clamping what the splitter has left to the range from
 * zero to the pane's width.
 */
#include "editor/model/EditorSplit.h"

#include <algorithm>

// With a sash of 5, a tree minimum of 200 and a pane of 700, a splitter of 1000 leaves 795 and
// gives 700, while one of 600 gives 395. A negative pane width is raised to 0 because std::clamp
// needs its upper bound not below its lower one.
int PaneSideMinimum(int splitterWidth, int sashWidth, int treeMinimum, int paneWidth) {
  return std::clamp(splitterWidth - sashWidth - treeMinimum, 0, std::max(paneWidth, 0));
}
