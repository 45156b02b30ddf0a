// Steps for a song whose arrays were already found walkable
// (cMidiMerge_IsWalkable), so that a chain of steps over one song, such as
// the XMF builder's, checks every event once: each does what its exported
// counterpart does after that check. The cheap checks of the header and
// counts stay. Nothing here is exported.
#ifndef SONAKIT_CMIDICHECKED_H
#define SONAKIT_CMIDICHECKED_H

#include "sonakit/cMidi.h"
#include "sonakit/cMidiPoly.h"

// cMidiPoly_GetPolyGM1 (gm1) or cMidiPoly_GetPolyGM2.
cMidiPolyInfo* cMidiChecked_GetPoly(const cMidiSong* song, bool gm1);

// cMidi_GetFile.
cBool cMidiChecked_GetFile(const cMidiSong* song, u8** image, u32* size);

// cMidiToSpm_GetMIPTable.
cBool cMidiChecked_GetMIPTable(const cMidiSong* song, u16** table, u8* count);

#endif
