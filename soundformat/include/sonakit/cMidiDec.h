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

/* The first channel message of a song that holds a data byte of 0x80 or
   more, which cMidiDec takes as data and stricter readers as a status. */
typedef struct cMidiDecFault {
  u8 found;  /* 0 when the song has no such message */
  u16 track; /* counted from 0 */
  u16 index; /* within its track, counted from 0 */
  u8 dataByte;
} cMidiDecFault;

/* cMidiDec, noting in `fault` (which may be NULL) the song's first fault
   in the same reading; the record is cleared when the image is refused. */
SONAKIT_API cMidiSong* cMidiDec_NotingFault(const u8* image, u32 size, const char* name,
                                            cMidiDecFault* fault);

/* An event as cMidiDec_Walk meets it. Its message is the `lead` bytes that
   the reader puts first (the status, which running status leaves out of the
   file, and a meta event's type) followed by the `rest`, which lies in the
   image: together, the bytes cMidiDec stores for the event. */
typedef struct cMidiDecEvent {
  u16 track; /* counted from 0 */
  u16 index; /* within its track, counted from 0 */
  u32 delta;
  u8 lead[2];
  u16 leadCount; /* 1 or 2 */
  const u8* rest;
  u32 restCount;
} cMidiDecEvent;

typedef void (*cMidiDecVisitor)(void* context, const cMidiDecEvent* event);

/* Reads the image as cMidiDec does, without keeping anything, and hands
   each event to `visit` (which may be NULL) in file order. 1 when cMidiDec
   reads the whole image; 0, with cMidiDec's error word, when it refuses it
   (the events before the fault have been visited). */
SONAKIT_API cBool cMidiDec_Walk(const u8* image, u32 size, cMidiDecVisitor visit, void* context);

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
