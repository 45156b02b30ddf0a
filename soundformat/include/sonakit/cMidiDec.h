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

/* Faults that cMidiDec reads past and stricter readers refuse. */
enum {
  cMIDIDEC_FAULT_NONE = 0,
  /* a channel message holds a data byte of 0x80 or more, which cMidiDec
     takes as data and stricter readers as a status */
  cMIDIDEC_FAULT_DATA_BYTE = 1,
  /* the event's delta time takes more than four bytes: cMidiDec keeps its
     low 32 bits, stricter readers refuse it */
  cMIDIDEC_FAULT_LONG_DELTA = 2,
  /* the length of a system-exclusive or meta event takes more than four
     bytes */
  cMIDIDEC_FAULT_LONG_LENGTH = 3,
  /* running status in a track before any status byte of its own (meta
     events give none): cMidiDec carries the status over from a track
     before, stricter readers refuse the track */
  cMIDIDEC_FAULT_CARRIED_STATUS = 4
};

/* The most bytes a variable-length quantity of a Standard MIDI File takes. */
enum { cMIDIDEC_LONGEST_QUANTITY = 4 };

/* The first event of a song that holds a fault: the first in file order,
   and within an event its delta before its message. */
typedef struct cMidiDecFault {
  u8 kind;           /* cMIDIDEC_FAULT_NONE when the song has no fault */
  u16 track;         /* counted from 0 */
  u16 index;         /* within its track, counted from 0 */
  u8 status;         /* the event's status byte, running status expanded */
  u8 dataByte;       /* FAULT_DATA_BYTE: the first data byte of 0x80 or more */
  u32 quantityBytes; /* FAULT_LONG_DELTA, FAULT_LONG_LENGTH: the bytes it takes */
} cMidiDecFault;

/* cMidiDec, noting in `fault` (which may be NULL) the song's first fault
   in the same reading. When the image is refused, the record names the
   event the reader stopped at if its delta or length takes more than four
   bytes (FAULT_LONG_DELTA or FAULT_LONG_LENGTH: a strict reader refuses
   the event for that alone), and is cleared otherwise. */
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
  u32 deltaBytes; /* the bytes the delta takes in the image */
  u8 lead[2];
  u16 leadCount; /* 1 or 2 */
  const u8* rest;
  u32 restCount;
  cBool carriedStatus; /* running status repeats a status of a track before */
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
