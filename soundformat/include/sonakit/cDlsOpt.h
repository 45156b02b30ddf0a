/* Makes a collection smaller without changing how it sounds and, given the
   song it will be played with, removes what that song never plays. Every
   operation takes the root of a collection tree (or, for DeleteAllItem, any
   list), works in place and gives a bool; none stores an error code. A false
   result can leave the collection partly optimised.

   A region names its wave by the table index of its "wlnk", taken as the
   wave's position in "wvpl". */
#ifndef SONAKIT_CDLSOPT_H
#define SONAKIT_CDLSOPT_H

#include "cDlsTree.h"
#include "cMidi.h"
#include "cTypes.h"

/* DeleteUnlinkedWave, DeleteUselessArtChunk, DeleteUselessWsmp,
   DeleteUselessArtList and, with a song, RemoveUselessInstrument, in this
   order; the first false ends the run with false. */
SONAKIT_API cBool cDlsOpt_Optimize(cDlsRoot* root, const cMidiSong* song);

/* Removes the waves no region links and renumbers the links. False, with
   nothing changed, without "wvpl" or "lins", for an instrument without
   "lrgn" or for a region whose link is unreadable or past the last wave. */
SONAKIT_API cBool cDlsOpt_DeleteUnlinkedWave(cDlsRoot* root);

/* Keeps one chunk in every "lart" and "lar2" list of instruments and
   regions: the first articulation chunk of the list's kind ("art1", "art2"),
   or the first chunk when the list holds none. */
SONAKIT_API cBool cDlsOpt_DeleteUselessArtChunk(cDlsRoot* root);

/* Removes the region "wsmp" chunks that say the same as their wave's. */
SONAKIT_API cBool cDlsOpt_DeleteUselessWsmp(cDlsRoot* root);

/* Removes a region's articulation lists when its articulation as a whole
   repeats its instrument's: for each level, either neither holds a chunk or
   both hold the same connection blocks. */
SONAKIT_API cBool cDlsOpt_DeleteUselessArtList(cDlsRoot* root);

/* Removes the instruments and regions the song does not play, then the
   waves left unlinked. Each note plays the instrument that cDlsChoice
   chooses for its channel's bank select and program, as the media player
   chooses it: a region stays when a note that plays its instrument falls in
   its key range. Every channel starts at bank 0/0, program 0, and bank
   selects take effect at the channel's next program change. An instrument
   whose bank and program cannot be read stays. A song whose notes fall in
   no region loses the whole collection: nothing of it would sound. False,
   with nothing removed, when the song cannot be read. */
SONAKIT_API cBool cDlsOpt_RemoveUselessInstrument(cDlsRoot* root, const cMidiSong* song);

/* Removes the blocks at their template's default from every instrument and
   region (cDlsArt_RemoveDefaultArt). */
SONAKIT_API cBool cDlsOpt_DeleteDefaultArt(cDlsRoot* root);

/* Removes every chunk with that id and every list of that type anywhere
   below the list. */
SONAKIT_API cBool cDlsOpt_DeleteAllItem(cDlsList* list, u32 id);

/* True when some region links the wave. */
SONAKIT_API cBool cDlsOpt_IsUsedWave(cDlsRoot* root, u32 wave);

/* Removes every wave no region links, renumbering the links; true. */
SONAKIT_API cBool cDlsOpt_RemoveUnusedWave(cDlsRoot* root);

/* True when no two instruments share program, bank MSB and bank LSB (the
   drum flag aside); true without instruments. */
SONAKIT_API cBool cDlsOpt_IsPatchAssignementCorrect(cDlsRoot* root);

#endif
