/* Standard MIDI Files in memory: the song record with one event array per
   track, editing of event arrays, builders that fill one event with a
   ready-made message, predicates and accessors on one message, and the
   writer that serialises a song into file bytes.

   Every message is stored complete with its own status byte:
   - channel message: status (kind | channel) and one or two data bytes;
   - meta event: 0xFF, type, length as a variable-length quantity, data;
   - system exclusive: 0xF0 or 0xF7, length as a variable-length quantity,
     the data exactly as the file holds it.
   A track holds at most 65535 events and a message at most 65535 bytes. */
#ifndef SONAKIT_CMIDI_H
#define SONAKIT_CMIDI_H

#include "cTypes.h"

/* Error kinds of this module (module cMODULE_MIDI). */
enum {
  cMIDI_KIND_BAD_ARGUMENT = 0x80, /* a value a message cannot hold */
  cMIDI_KIND_BAD_SONG = 0x100     /* a song that is not usable */
};

typedef struct cMidiHeader {
  u16 format;     /* 0, 1 or 2 */
  u16 trackCount; /* entries of the song's tracks and counts arrays */
  u16 division;   /* ticks per quarter note; bit 15 set means SMPTE timing */
} cMidiHeader;

typedef struct cMidiEvent {
  u32 delta;     /* ticks since the previous event of the same track */
  u16 byteCount; /* length of bytes */
  u8* bytes;     /* the complete message; library block owned by the event */
} cMidiEvent;

typedef struct cMidiSong {
  cMidiHeader* header; /* NULL in a song fresh from cMidi_New */
  cMidiEvent** tracks; /* per track: its events in file order, or NULL */
  u16* counts;         /* per track: its number of events */
  char* name;          /* zero-terminated; may be NULL */
} cMidiSong;

/* Records and their parts. */
SONAKIT_API cMidiSong* cMidi_New(void);
SONAKIT_API cMidiHeader* cMidi_NewHeader(void);
SONAKIT_API u16* cMidi_NewCount(u16 n);
SONAKIT_API cMidiEvent** cMidi_NewEvents(u16 n);
SONAKIT_API u8* cMidi_NewEventMessage(u16 n);
SONAKIT_API char* cMidi_NewName(const char* text);
SONAKIT_API void cMidi_DeleteCount(void* block);
SONAKIT_API void cMidi_DeleteName(void* block);
SONAKIT_API void cMidi_DeleteHeader(void* block);
SONAKIT_API void cMidi_DeleteEventMessage(void* block);
SONAKIT_API void cMidi_DeleteEvents(cMidiEvent** tracks, u16 trackCount, const u16* counts);
SONAKIT_API void cMidi_Delete(cMidiSong* song);
SONAKIT_API cMidiSong* cMidi_Copy(const cMidiSong* song);
SONAKIT_API s32 cMidi_GetFormat(const cMidiSong* song);

/* Event arrays, passed by address with their counts. */
SONAKIT_API cBool cMidi_AddEvent(cMidiEvent** events, u16* count);
SONAKIT_API cBool cMidi_AppendEvent(cMidiEvent** events, u16* count, u32 delta, u16 byteCount,
                                    const u8* bytes);
SONAKIT_API cMidiEvent* cMidi_InsertEvent(cMidiEvent** events, u16* count, u16 index);
SONAKIT_API cMidiEvent* cMidi_DeleteEvent(cMidiEvent** events, u16* count, u16 index);

SONAKIT_API cBool cMidi_IsSPMidiFile(const cMidiSong* song);

/* Accessors on one message. */
SONAKIT_API u8 cMidi_GetChannel(const u8* bytes, u16 byteCount);
SONAKIT_API u8 cMidi_GetPitch(const u8* bytes, u16 byteCount);
SONAKIT_API u8 cMidi_GetVelocity(const u8* bytes, u16 byteCount);
SONAKIT_API u8 cMidi_GetProgramChange(const u8* bytes, u16 byteCount);
SONAKIT_API u8 cMidi_GetBankMSB(const u8* bytes, u16 byteCount);
SONAKIT_API u8 cMidi_GetBankLSB(const u8* bytes, u16 byteCount);
SONAKIT_API u32 cMidi_GetTempo(const u8* bytes, u16 byteCount);
SONAKIT_API char* cMidi_GetTrkName(const u8* bytes, u16 byteCount);
SONAKIT_API void cMidi_GetMIPTable(const u8* bytes, u16 byteCount, u16** table, u8* entryCount);

/* Builders: store the delta, the byte count and a new message in the event. */
SONAKIT_API cBool cMidi_SetNoteOn(cMidiEvent* event, u32 delta, u8 channel, u8 key, u8 velocity);
SONAKIT_API cBool cMidi_SetNoteOff(cMidiEvent* event, u32 delta, u8 channel, u8 key, u8 velocity);
SONAKIT_API cBool cMidi_SetProgramChange(cMidiEvent* event, u32 delta, u8 channel, u8 program);
SONAKIT_API cBool cMidi_SetVolumeChange(cMidiEvent* event, u32 delta, u8 channel, u8 value);
SONAKIT_API cBool cMidi_SetBankMSB(cMidiEvent* event, u32 delta, u8 channel, u8 value);
SONAKIT_API cBool cMidi_SetBankLSB(cMidiEvent* event, u32 delta, u8 channel, u8 value);
SONAKIT_API cBool cMidi_SetChannelReserve(cMidiEvent* event, u32 delta, u8 channel, u8 value);
SONAKIT_API cBool cMidi_SetTempo(cMidiEvent* event, u32 delta, u16 beatsPerMinute);
SONAKIT_API cBool cMidi_SetSignature(cMidiEvent* event, u32 delta);
SONAKIT_API cBool cMidi_SetEndOfTrack(cMidiEvent* event, u32 delta);
SONAKIT_API cBool cMidi_SetCuePointStart(cMidiEvent* event, u32 delta);
SONAKIT_API cBool cMidi_SetCuePointStop(cMidiEvent* event, u32 delta);
SONAKIT_API cBool cMidi_SetMFiCuePointStart(cMidiEvent* event, u32 delta);
SONAKIT_API cBool cMidi_SetMFiCuePointStop(cMidiEvent* event, u32 delta);
SONAKIT_API cBool cMidi_SetTrackName(cMidiEvent* event, u32 delta, const char* text);
SONAKIT_API cBool cMidi_SetMarker(cMidiEvent* event, u32 delta, const char* text, u8 length);
SONAKIT_API cBool cMidi_SetGM1(cMidiEvent* event, u32 delta, u8 on);
SONAKIT_API cBool cMidi_SetGM2(cMidiEvent* event, u32 delta, u8 on);
SONAKIT_API cBool cMidi_SetMasterVolume(cMidiEvent* event, u32 delta, u16 volume);
SONAKIT_API cBool cMidi_SetKaraoke(cMidiEvent* event, u32 delta, u8 value);
SONAKIT_API cBool cMidi_SetMIPTable(cMidiEvent* event, u32 delta, const u16* table, u8 entryCount);

/* Predicates on one message. */
SONAKIT_API cBool cMidi_IsNoteOnEvent(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsNoteOffEvent(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsProgramChange(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsInstrumentEvent(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsPitchBend(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsVolumeEvent(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsExpression(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsBankSelectMSB(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsBankSelectLSB(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsModulation(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsChannelPan(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsDataEntryMSB(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsDataEntryLSB(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsRPNMSB(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsRPNLSB(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsChannelReserve(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsTempoEvent(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsSignature(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsEndOfTrackEvent(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsTrkNameEvent(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsMidiChannelPrefix(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsCuePointStart(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsCuePointStop(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsMFiCuePointStart(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsMFiCuePointStop(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsMasterVolume(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsMIPTableEvent(const u8* bytes, u16 byteCount);
SONAKIT_API cBool cMidi_IsMarker(const u8* bytes, u16 byteCount, const char* text, u8 length);
SONAKIT_API cBool cMidi_IsChannelMessage(const u8* bytes);

/* Writer: a new file image (freed with cMem_Free) and its size. */
SONAKIT_API cBool cMidi_GetFile(const cMidiSong* song, u8** image, u32* size);

#endif
