/* Polyphony analysis of a song for SP-MIDI: the song is played through in
   time order and, per channel, the notes sounding at once are counted, with
   the maximum instantaneous polyphony (MIP) of each channel together with
   the channels before it in two orders: channel order and priority order
   (most note-ons first). Under the GM1 rules a channel 9 note is counted
   only with a key from 35 to 81; under the GM2 rules every note counts.
   Channels are counted from 0. */
#ifndef SONAKIT_CMIDIPOLY_H
#define SONAKIT_CMIDIPOLY_H

#include "cMidi.h"
#include "cTypes.h"

/* Error kinds of this module (module cMODULE_MIDIPOLY); out of memory is
   reported under the MIDI model's module. */
enum {
  cMIDIPOLY_KIND_BAD_SONG = 0x100, /* no header, tracks or counts, or no track */
  cMIDIPOLY_KIND_FORMAT_2 = 0x101  /* format 2 songs are not analysed */
};

enum {
  cMIDIPOLY_CHANNELS = 16,
  cMIDIPOLY_SLOTS = 2048,   /* slots of a sounding-notes table */
  cMIDIPOLY_NO_LEVEL = 128, /* level of a note-off that finds no sounding note */
  cMIDIPOLY_END_OF_LIST = 0xFF
};

typedef struct cMidiPolyInfo {
  u16 trackCount;
  u8** levels;     /* per track, per event: active notes of its channel after a
                      note-on, the note-on's level for its note-off, else 0 */
  u16* counts;     /* per track: its number of events */
  u8 drumKeyCount; /* keys 35 to 81 struck on channel 9 */
  u8 maxPolyphony[cMIDIPOLY_CHANNELS];
  u8 mipChannelOrder[cMIDIPOLY_CHANNELS];
  u8 mipPriorityOrder[cMIDIPOLY_CHANNELS];
  u32 noteOnCounts[cMIDIPOLY_CHANNELS];
  u8 priority[cMIDIPOLY_CHANNELS]; /* channels with note-ons, most first; then 0xFF */
} cMidiPolyInfo;

SONAKIT_API cMidiPolyInfo* cMidiPoly_New(void);
SONAKIT_API void cMidiPoly_Delete(cMidiPolyInfo* info);
SONAKIT_API cMidiPolyInfo* cMidiPoly_GetPolyGM1(const cMidiSong* song);
SONAKIT_API cMidiPolyInfo* cMidiPoly_GetPolyGM2(const cMidiSong* song);

/* A sounding-notes table: cMIDIPOLY_SLOTS slots of three bytes {channel,
   key, level}; a slot of three zero bytes is free. */
SONAKIT_API void cMidiPoly_SetLevel(u8* table, u8 channel, u8 key, u8 level);
SONAKIT_API u8 cMidiPoly_GetLevel(u8* table, u8 channel, u8 key);

#endif
