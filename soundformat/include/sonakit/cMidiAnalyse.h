/* Read-only questions about a song: the programs it plays with their bank
   selects, whether a patch plays a note in a key range, and where its cue
   points are. Every track starts from bank LSB 121 and MSB 0, and notes
   played before a track's first program change play program 0. Bank selects
   take effect at the next program change of their track, as in MIDI. */
#ifndef SONAKIT_CMIDIANALYSE_H
#define SONAKIT_CMIDIANALYSE_H

#include "cMidi.h"
#include "cTypes.h"

enum { cMIDIANALYSE_DEFAULT_BANK_LSB = 121, cMIDIANALYSE_DEFAULT_BANK_MSB = 0 };

typedef struct cMidiPatch {
  u16 program;
  u16 bankLsb; /* value of controller 0x20 */
  u16 bankMsb; /* value of controller 0x00 */
} cMidiPatch;

/* One patch per program change of the song (per channel after conversion to
   format 1, in track order, duplicates kept), and one program 0 patch for a
   channel whose notes start before any program change. The array is freed
   with cMem_Free; NULL and count 0 when there is none or on failure. */
SONAKIT_API void cMidiAnalyse_GetPatch(const cMidiSong* song, cMidiPatch** patches, u32* count);
/* True when a note-on of the patch has a key from lowest to highest. A song
   that is not format 1 is read as converted to format 1. */
SONAKIT_API cBool cMidiAnalyse_IsRangeUsed(const cMidiSong* song, cMidiPatch patch, s32 lowest,
                                           s32 highest);

/* Cue points: the first match in the last track that has one; NULL when no
   track has one. The result points into the song. */
SONAKIT_API const cMidiEvent* cMidiAnalyse_CueStart(const cMidiSong* song);
SONAKIT_API const cMidiEvent* cMidiAnalyse_CueStop(const cMidiSong* song);
SONAKIT_API const cMidiEvent* cMidiAnalyse_MFiCueStart(const cMidiSong* song);
SONAKIT_API const cMidiEvent* cMidiAnalyse_MFiCueStop(const cMidiSong* song);

#endif
