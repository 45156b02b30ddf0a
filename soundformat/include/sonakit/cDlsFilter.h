/* The load-time filter: brings a collection read from a file into the one
   form the rest of the library expects. Each step works on the instruments
   of the root's first "lins" and the regions of each one's first "lrgn", and
   fails when the root has no "lins". What a step changed before a later
   step fails stays changed, and the tree stays usable. No step stores an
   error code. */
#ifndef SONAKIT_CDLSFILTER_H
#define SONAKIT_CDLSFILTER_H

#include "cDlsTree.h"
#include "cTypes.h"

/* Colh, Insh, Art1, Lart, Rgn2, ArtBlock and Ptbl in this order, stopping
   at the first that fails. */
SONAKIT_API cBool cDlsFilter_Filter(cDlsRoot* root);

/* The header's instrument count becomes the number of "ins " lists. */
SONAKIT_API cBool cDlsFilter_Colh(cDlsRoot* root);
/* Every instrument's region count becomes its number of regions; fails for
   an instrument without "lrgn" or usable "insh". */
SONAKIT_API cBool cDlsFilter_Insh(cDlsRoot* root);
/* An "art1" chunk holding a level-2-only block becomes "art2". */
SONAKIT_API cBool cDlsFilter_Art1(cDlsRoot* root);
/* List kinds follow their chunks, lists without articulation go, and the
   "lar2" lists of one owner are merged into the first that holds an
   "art2". */
SONAKIT_API cBool cDlsFilter_Lart(cDlsRoot* root);
/* A "rgn2" region holding a "lart" becomes "rgn "; fails for an instrument
   without "lrgn". */
SONAKIT_API cBool cDlsFilter_Rgn2(cDlsRoot* root);
/* True when every instrument holds an "lrgn"; changes nothing. */
SONAKIT_API cBool cDlsFilter_ArtBlock(cDlsRoot* root);
/* Recomputes the pool table (cDlsPtbl_UpdatePtbl). */
SONAKIT_API cBool cDlsFilter_Ptbl(cDlsRoot* root);

#endif
