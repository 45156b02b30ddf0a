/* What a collection read leniently from a damaged or foreign file may hold
   that other readers refuse, taken out so that the collection is written as
   a file every reader loads. The program mends each collection it opens and
   tells the user what went. No operation stores an error code. */
#ifndef SONAKIT_CDLSMEND_H
#define SONAKIT_CDLSMEND_H

#include "cDlsTree.h"
#include "cTypes.h"

/* The wave index a region is left with when its wave is removed: past the
   end of any pool, so that the region counts as one without wave. */
#define cDLSMEND_NO_WAVE 0xFFFFFFFFu

/* Removes, at every depth, each chunk whose id and each list (with all it
   holds) whose type is no RIFF id: one to four letters or digits, the rest
   of the four characters spaces ("LIST", "fmt ", "ins "), but for the lists
   directly in a wave pool, which cDlsMend_RemoveUnplayableWaves removes
   with the links to them. Also removes a
   collection header "colh" too short to hold its count, which no count can
   be stored in. Gives the number of chunks and lists removed. */
SONAKIT_API u32 cDlsMend_RemoveUnreadableItems(cDlsRoot* root);

/* Removes from the first "wvpl" each entry that is no wave a reader can
   play: a chunk, a list other than "wave", or a wave without a "data" chunk
   or without a "fmt " chunk of at least 16 bytes. Links to the waves after a
   removed list move down with them; a region that played a removed list is
   left linking cDLSMEND_NO_WAVE. Gives the number of entries removed. */
SONAKIT_API u32 cDlsMend_RemoveUnplayableWaves(cDlsRoot* root);

#endif
