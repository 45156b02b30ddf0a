/* SP-MIDI maximum instantaneous polyphony (MIP) tables: built from the
   polyphony analysis, written into a song as its first event (F0 len 7F 7F
   0B 01 entries F7) and read back. A table is an array of 16-bit entries,
   the channel in the high byte and its MIP in the low byte, with an 8-bit
   entry count; it is freed with cMidiToSpm_DeleteMIPTable or cMem_Free. */
#ifndef SONAKIT_CMIDITOSPM_H
#define SONAKIT_CMIDITOSPM_H

#include "cMidi.h"
#include "cTypes.h"

/* Error kinds of this module (module cMODULE_MIDITOSPM). */
enum {
  cMIDITOSPM_KIND_BAD_SONG = 0x100, /* unusable song, or no counted note */
  cMIDITOSPM_KIND_FORMAT_2 = 0x101, /* format 2 songs are not handled */
  cMIDITOSPM_KIND_NO_TABLE = 0x102  /* the song holds no MIP message */
};

/* Orders and rules. */
enum { cMIDITOSPM_PRIORITY_ORDER = 1, cMIDITOSPM_GM1 = 1 };

SONAKIT_API cBool cMidiToSpm_BuildMIPTableCI(const cMidiSong* song, u16** table, u8* count,
                                             u8 gmLevel);
SONAKIT_API cBool cMidiToSpm_BuildMIPTableNN(const cMidiSong* song, u16** table, u8* count,
                                             u8 gmLevel);
SONAKIT_API cBool cMidiToSpm_BuildMIPTable(const cMidiSong* song, u16** channelTable,
                                           u8* channelCount, u16** priorityTable, u8* priorityCount,
                                           u8 gmLevel);
SONAKIT_API cMidiSong* cMidiToSpm_ApplyMIPTable(const cMidiSong* song, const u16* table, u8 count);
SONAKIT_API cMidiSong* cMidiToSpm_Convert(const cMidiSong* song, u8 order, u8 gmLevel);
SONAKIT_API cBool cMidiToSpm_Apply(cMidiSong** song, u8 order, u8 gmLevel);
SONAKIT_API cBool cMidiToSpm_GetMIPTable(const cMidiSong* song, u16** table, u8* count);
SONAKIT_API void cMidiToSpm_DeleteMIPTable(void* table);

#endif
