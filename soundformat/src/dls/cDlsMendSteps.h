// Mending steps that only cDlsMend_Collection runs.
#ifndef SONAKIT_CDLSMENDSTEPS_H
#define SONAKIT_CDLSMENDSTEPS_H

#include "sonakit/cDlsTree.h"

// Gives the collection back the instrument list or pool that a damaged type
// hid: when the root holds no "lins" (no "wvpl"), the first list of the root
// of another type than a collection holds there that holds instruments
// (waves) takes that type. Run before cDlsMend_RemoveUnreadableItems. Gives
// the number of lists retyped.
u32 cDlsMendSteps_RetypeCollectionLists(cDlsRoot* root);

#endif
