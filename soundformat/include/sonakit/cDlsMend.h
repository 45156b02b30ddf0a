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
   or without a "fmt " chunk of at least 16 bytes, or a PCM wave whose
   format has no channels, a sample size other than 8, 16, 24 or 32 bits,
   or a rate of 0 or past 2^31 - 1 Hz. Links to the waves after a
   removed list move down with them; a region that played a removed list is
   left linking cDLSMEND_NO_WAVE. Gives the number of entries removed. */
SONAKIT_API u32 cDlsMend_RemoveUnplayableWaves(cDlsRoot* root);

/* Removes from every "lins" each item that is no instrument: a chunk, or a
   list other than "ins " (an articulation list left there, say). Also
   removes, at every depth, each "art1", "art2" and "wsmp" chunk too short
   for its fixed fields. Gives the number of chunks and lists removed. */
SONAKIT_API u32 cDlsMend_RemoveStrayItems(cDlsRoot* root);

/* Makes every "art1", "art2" and "wsmp" chunk agree with its own count: a
   header size below the fixed fields or past the chunk becomes the fixed
   fields' size, a count of more items than the chunk holds becomes the
   number it holds, and the chunk's size becomes the header's plus its
   counted items (bytes after them go). Gives the number of chunks changed. */
SONAKIT_API u32 cDlsMend_FitCountedChunks(cDlsRoot* root);

/* Gives each instrument of every "lins" that has no region list an empty
   one. Gives the number of lists added. */
SONAKIT_API u32 cDlsMend_AddMissingRegionLists(cDlsRoot* root);

/* Sets, in the "fmt " of every PCM wave of the first "wvpl" whose channels,
   bits and rate are usable, the fields derived from them: the block
   alignment (channels times bytes per sample) and the average bytes per
   second (rate times block alignment). Gives the number of formats changed.
   A PCM wave whose channels, bits or rate are unusable is one that
   cDlsMend_RemoveUnplayableWaves removes. */
SONAKIT_API u32 cDlsMend_FitWaveFormats(cDlsRoot* root);

/* Removes, at every depth, each "INFO" list that holds nothing (one whose
   only text was unreadable, say): spessasynth never finishes reading an
   instrument with one. Gives the number of lists removed. */
SONAKIT_API u32 cDlsMend_RemoveEmptyInfoLists(cDlsRoot* root);

#endif
