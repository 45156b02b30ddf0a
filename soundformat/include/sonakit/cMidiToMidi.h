/* Conversions of a song between the SMF formats 0, 1 and 2, and rescaling
   of its deltas to another division.
   - Format 0: all tracks merged by absolute tick into one track (a format 2
     song has its tracks appended one after the other).
   - Format 1: track 0 for everything but channel messages, then one track
     per used channel in ascending channel order.
   - Format 2: the format 0 track shared out in order over the number of
     tracks set with cMidiToMidi_SetNTracks.
   Every converted track ends with one FF 2F 00 at delta 0; an end-of-track
   event ends its source track. */
#ifndef SONAKIT_CMIDITOMIDI_H
#define SONAKIT_CMIDITOMIDI_H

#include "cMidi.h"
#include "cTypes.h"

/* Error kinds of this module (module cMODULE_MIDITOMIDI). */
enum {
  cMIDITOMIDI_KIND_NO_SONG = 0x100,     /* no song, or a delta beyond 32 bits */
  cMIDITOMIDI_KIND_BAD_FORMAT = 0x101,  /* target format not 0, 1 or 2 */
  cMIDITOMIDI_KIND_BAD_DIVISION = 0x102 /* division 0 or with bit 15 set */
};

SONAKIT_API cMidiSong* cMidiToMidi_FormatConvert(const cMidiSong* song, u8 format);
SONAKIT_API cBool cMidiToMidi_FormatApply(cMidiSong** song, u8 format);
SONAKIT_API cMidiSong* cMidiToMidi_DivisionConvert(const cMidiSong* song, u16 division);
SONAKIT_API cBool cMidiToMidi_DivisionApply(cMidiSong* song, u16 division);
/* Target track count of conversions to format 2: 0 is taken as 1 and a
   value above 16 as 16. Returns the value passed. */
SONAKIT_API u8 cMidiToMidi_SetNTracks(u8 trackCount);

#endif
