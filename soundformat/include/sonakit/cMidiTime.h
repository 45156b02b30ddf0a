/* Times in milliseconds of a song's events, following its tempo changes
   (120 beats per minute until the first), and the event reached at a given
   time. Each event's time is the time since the previous event of its
   track; times and durations too long for 32 bits are held at 0xFFFFFFFF. */
#ifndef SONAKIT_CMIDITIME_H
#define SONAKIT_CMIDITIME_H

#include "cMidi.h"
#include "cTypes.h"

/* Error kinds of this module (module cMODULE_MIDITIME). */
enum {
  cMIDITIME_KIND_NO_SONG = 0x100,      /* no song or no tracks */
  cMIDITIME_KIND_FORMAT_2 = 0x101,     /* format 2 songs are not timed */
  cMIDITIME_KIND_BAD_DIVISION = 0x102, /* division 0 or SMPTE */
  cMIDITIME_KIND_BEYOND_TRACK = 0x103, /* time after the track's end */
  cMIDITIME_KIND_NO_TIMING = 0x104     /* no timing record, or no such track */
};

typedef struct cMidiTimeInfo {
  u16 trackCount;
  u32** times;    /* per track, per event: milliseconds since the previous event */
  u16* counts;    /* per track: its number of events */
  u32* durations; /* per track: the sum of its times */
  u32 longest;    /* the longest duration */
} cMidiTimeInfo;

SONAKIT_API cMidiTimeInfo* cMidiTime_New(void);
SONAKIT_API void cMidiTime_Delete(cMidiTimeInfo* timing);
SONAKIT_API cMidiTimeInfo* cMidiTime_GetTime(const cMidiSong* song);
SONAKIT_API cBool cMidiTime_GetEventAtTime(const cMidiTimeInfo* timing, u32 time, u16 track,
                                           u16* index);

#endif
