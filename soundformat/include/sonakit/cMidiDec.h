/* Reader of Standard MIDI Files: builds a cMidiSong from file bytes, with
   running status expanded so that every event keeps its own status byte.
   The steps are exported so that each can be called alone. */
#ifndef SONAKIT_CMIDIDEC_H
#define SONAKIT_CMIDIDEC_H

#include "cMidi.h"
#include "cTypes.h"

/* Error kinds of this module (module cMODULE_MIDIDEC). */
enum {
  cMIDIDEC_KIND_BAD_DATA = 0x100,
  cMIDIDEC_KIND_RIFF = 0x101 /* a MIDI file wrapped in a RIFF container */
};

/* Kinds of message, as cMidiDec_GetMessageType answers. */
enum { cMIDIDEC_CHANNEL = 1, cMIDIDEC_SYSEX = 2, cMIDIDEC_META = 3, cMIDIDEC_OTHER = 4 };

SONAKIT_API cMidiSong* cMidiDec(const u8* image, u32 size, const char* name);
SONAKIT_API cMidiHeader* cMidiDec_DecodeHeader(const u8** cursor, u32* remaining);
SONAKIT_API cMidiEvent** cMidiDec_DecodeTracks(const u8** cursor, u32* remaining, u16 trackCount,
                                               u16* counts);
SONAKIT_API u8 cMidiDec_GetMessageType(u8 status);
SONAKIT_API cBool cMidiDec_ProcessMidiEvent(cMidiEvent* event, const u8** cursor, u32* remaining,
                                            u8 status, u32* trackRemaining);
SONAKIT_API cBool cMidiDec_ProcessSysExEvent(cMidiEvent* event, const u8** cursor, u32* remaining,
                                             u8 status, u32* trackRemaining);
SONAKIT_API cBool cMidiDec_ProcessMetaEvent(cMidiEvent* event, const u8** cursor, u32* remaining,
                                            u8 status, u32* trackRemaining);

#endif
