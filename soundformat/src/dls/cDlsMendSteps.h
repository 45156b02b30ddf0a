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

// Leaves each instrument of the collection, then each region of the region
// list it keeps, one list of each type it holds once ("lrgn", "lart",
// "lar2", "INFO"; a region's are its articulations and texts): its own.
// A list alike byte for byte to one another instrument or region holds
// alone of its type is a copy of that one put in, and goes where one of
// them is not; then a region list that holds as many regions as the
// instrument's header counts stays; else the first. Run after
// cDlsMendSteps_RetypeCollectionLists and before any step that takes an
// instrument's first region list. Gives the number of lists removed.
u32 cDlsMendSteps_KeepOneOfEachSingleList(cDlsRoot* root);

// Takes from each region of the collection that holds two copies of a
// chunk a region holds once ("rgnh", "wlnk", "wsmp") whose bytes differ
// every copy of that chunk, and its wave links: nothing tells which copy is
// the region's, and no region plays a wave a guess gave it.
// cDlsMend_RemoveRegionsWithoutWave then removes it as damaged. Run before
// cDlsMend_RemoveLaterCopies, which would keep the first copy.
void cDlsMendSteps_UnlinkRegionsOfTwoReadings(cDlsRoot* root);

// Takes the wave link from each region of the collection that links past
// the pool table's entries, where the reader gave an entry of the table no
// wave (an empty list in its place), or read the pool at its table (see
// cDlsRoot): the waves no entry took follow the entries in pool order, and
// nothing tells which of them stand past the table, but for the one entry
// just past them, where it is the one linked past them, the one wave is
// left and the entry before it kept its own. A pool read at fewer entries
// than its table counts (too short to hold them) keeps its count.
// cDlsMend_RemoveRegionsWithoutWave then removes the region as one that
// lost its wave. Run before cDlsMend_RemoveUnplayableWaves, which removes
// the empty lists.
void cDlsMendSteps_UnlinkPastTheEntries(cDlsRoot* root);

// Leaves each articulation list ("lart", "lar2") of the collection's
// instruments and regions one articulation ("art1" or "art2"): copies alike
// after the first go; where one differs, nothing tells which is the
// owner's and the list goes, the owner playing without articulation as a
// collection that gives none. Gives the number of chunks and lists removed.
u32 cDlsMendSteps_KeepOneArticulation(cDlsRoot* root);

// Removes the regions a region list of the collection's instruments holds
// past its header's count that are copies, byte for byte, of regions
// another instrument holds in a list that holds no more than its header
// counts (a region list copied into another instrument's), where they are
// exactly as many as those past the count: nothing else tells which
// region is extra, and then none goes. Run after cDlsMend_RemoveLaterCopies
// and before cDlsMend_FitFewerRegionCounts, which would count them. Gives
// the number of regions removed.
u32 cDlsMendSteps_RemoveRegionsCopiedFromAnother(cDlsRoot* root);

// Brings the loops of every "wsmp" of a PCM wave of the collection's pool,
// and of every region that plays one, inside the wave's sample frames: a
// loop that starts past the last frame goes, one that ends past it ends
// there; loops inside them and their count stay as they are. Run after
// cDlsMend_KeepWholeFrames. Gives the number of "wsmp" chunks changed.
u32 cDlsMendSteps_FitLoops(cDlsRoot* root);

#endif
