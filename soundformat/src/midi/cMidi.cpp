/*
 * Builds, edits, copies, inspects and writes MIDI songs held in memory. A song owns its header,
 * name, an array of event counts and a parallel array of tracks, and an event owns its message
 * buffer. Builders fill an event with a newly allocated message, while predicates and accessors
 * work on raw message bytes and a count. Messages are stored with their status byte, so the writer
 * copies them as they are behind their delta. Writing checks the song, sizes the whole file,
 * allocates it and fills it in one pass.
 */
#include "sonakit/cMidi.h"

#include <cstring>

#include "base/cInternal.h"
#include "midi/cMidiChecked.h"
#include "midi/cMidiMerge.h"
#include "midi/cMidiNotes.h"
#include "riff/cFourCC.h"
#include "sonakit/cBuffer.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

// Limits of the 16-bit counts of the model.
constexpr u32 kMaxEvents = 0xFFFF;
constexpr u32 kMaxMessageBytes = 0xFFFF;
// Serves both as the largest file size a u32 can report and as the limit handed to cBuffer_Resize.
constexpr u32 kUnlimited = 0xFFFFFFFF;

// Three 16-bit fields: format, track count and division.
constexpr u32 kHeaderChunkLength = 6;
// A four-byte id and a four-byte length.
constexpr u32 kChunkHeaderBytes = 8;
constexpr u32 kMicrosecondsPerMinute = 60000000;
// The largest 14-bit value, 16383, which fills two 7-bit data bytes.
constexpr u16 kMaxMasterVolume = 0x3FFF;
// Up to 127 the length fits a single variable-length byte, as cMidi_SetMarker assumes.
constexpr u8 kMaxMarkerLength = 127;

// Returns 0 so that callers can set the error word and fail in one statement.
cBool fail(u32 kind) {
  cError_SetError(C_ERROR(cMODULE_MIDI, kind));
  return 0;
}

cBool failNoMemory() { return fail(cKIND_NO_MEMORY); }

// Size of the variable-length quantity that starts at bytes when all of it
// lies within the available bytes; 0 otherwise.
u32 completeVarLenSize(const u8* bytes, u32 available) {
  for (u32 i = 0; i < available; ++i) {
    // A clear top bit marks the last byte of the quantity: 81 48 ends at its second byte and gives
    // 2, while a lone 81 runs out and gives 0.
    if ((bytes[i] & 0x80) == 0) return i + 1;
  }
  return 0;
}

// Matches on any of the 16 channels. minimumCount must be at least 2, because bytes[1] is read
// once the count check passes.
bool isController(const u8* bytes, u16 byteCount, u16 minimumCount, u8 controller) {
  return bytes != nullptr && byteCount >= minimumCount && (bytes[0] & 0xF0) == 0xB0 &&
         bytes[1] == controller;
}

// A channel message of the kind (status high nibble) with at least the
// given number of bytes; minimumCount is at least 1.
bool hasStatusKind(const u8* bytes, u16 byteCount, u16 minimumCount, u8 kind) {
  return bytes != nullptr && byteCount >= minimumCount && (bytes[0] & 0xF0) == kind;
}

bool startsWith(const u8* bytes, u16 byteCount, const u8* prefix, u16 prefixCount) {
  return bytes != nullptr && byteCount >= prefixCount &&
         std::memcmp(bytes, prefix, prefixCount) == 0;
}

// Stores the delta and byte count in the event and gives it a new message
// buffer of that size; NULL (with the error word set) when none can be had.
u8* startMessage(cMidiEvent* event, u32 delta, u16 byteCount) {
  // The former bytes pointer is overwritten without being freed, so an event that is being reused
  // must have released its message beforehand.
  event->delta = delta;
  event->byteCount = byteCount;
  event->bytes = static_cast<u8*>(cMem_Alloc(byteCount));
  if (event->bytes == nullptr) failNoMemory();
  return event->bytes;
}

cBool setMessage(cMidiEvent* event, u32 delta, const u8* message, u16 byteCount) {
  u8* bytes = startMessage(event, delta, byteCount);
  if (bytes == nullptr) return 0;
  std::memcpy(bytes, message, byteCount);
  return 1;
}

// The channel is added to the kind, so it must be 0 to 15: 0x90 + 3 gives 0x93, but 16 would give
// 0xA0, a different kind of message.
cBool setChannelMessage(cMidiEvent* event, u32 delta, u8 kind, u8 channel, u8 first, u8 second) {
  const u8 message[3] = {static_cast<u8>(kind + channel), first, second};
  return setMessage(event, delta, message, 3);
}

cBool setController(cMidiEvent* event, u32 delta, u8 channel, u8 controller, u8 value) {
  return setChannelMessage(event, delta, 0xB0, channel, controller, value);
}

cBool setGeneralMidi(cMidiEvent* event, u32 delta, u8 mode) {
  // The second byte is the length of what follows it, closing 0xF7 included: five bytes here.
  // Other system exclusive builders count the same way.
  const u8 message[] = {0xF0, 0x05, 0x7E, 0x7F, 0x09, mode, 0xF7};
  return setMessage(event, delta, message, sizeof message);
}

// Releases the first count messages and then the array itself. A smaller count than the array's is
// allowed, which copyTrack uses to undo a partial copy.
void freeTrack(cMidiEvent* events, u16 count) {
  if (events == nullptr) return;
  cMemFreeRun messages;
  for (u16 i = 0; i < count; ++i) messages.Free(events[i].bytes);
  cMem_Free(events);
}

// With n equal to 0 the source is not read, so it may be null.
u8* copyBytes(const u8* source, u32 n) {
  auto* copy = static_cast<u8*>(cMem_Alloc(n));
  if (copy != nullptr && n > 0) std::memcpy(copy, source, n);
  return copy;
}

// A copy of one track's events with copies of their messages, packed with
// the song's other messages; NULL for a track without events and on failure
// (ok tells which).
cMidiEvent* copyTrack(const cMidiEvent* events, u16 count, cMemPack* messages, bool* ok) {
  *ok = true;
  if (events == nullptr || count == 0) return nullptr;
  auto* copy = static_cast<cMidiEvent*>(cMem_Calloc(count, sizeof(cMidiEvent)));
  if (copy == nullptr) {
    *ok = false;
    return nullptr;
  }
  for (u16 i = 0; i < count; ++i) {
    copy[i].delta = events[i].delta;
    // An event without a buffer is copied with a byte count of 0, whatever count the source held,
    // because the new array starts zeroed.
    if (events[i].bytes == nullptr) continue;
    copy[i].bytes = static_cast<u8*>(messages->Alloc(events[i].byteCount));
    if (copy[i].bytes == nullptr) {
      // Only the i events before this one have received messages.
      freeTrack(copy, i);
      *ok = false;
      return nullptr;
    }
    if (events[i].byteCount > 0) std::memcpy(copy[i].bytes, events[i].bytes, events[i].byteCount);
    copy[i].byteCount = events[i].byteCount;
  }
  return copy;
}

bool copyTracks(const cMidiSong* source, cMidiSong* copy) {
  const u16 trackCount = source->header->trackCount;
  copy->counts = cMidi_NewCount(trackCount);
  copy->tracks = cMidi_NewEvents(trackCount);
  if (copy->counts == nullptr || copy->tracks == nullptr) return false;
  // Shared by the tracks of this copy, so messages from different tracks are packed together.
  cMemPack messages;
  for (u16 t = 0; t < trackCount; ++t) {
    bool ok = true;
    copy->tracks[t] = copyTrack(source->tracks[t], source->counts[t], &messages, &ok);
    if (!ok) return false;
    // Keeps the two arrays in agreement: a track without an event array gets the count 0. After a
    // failure, the tracks not reached are still null with count 0, so cMidi_Delete can release the
    // partial copy.
    copy->counts[t] = copy->tracks[t] == nullptr ? 0 : source->counts[t];
  }
  return true;
}

// Bytes a variable-length quantity takes: seven bits in each.
u32 varLenSize(u32 value) {
  // 127 takes one byte, 128 takes two and 16384 takes three.
  u32 size = 1;
  while ((value >>= 7) != 0) ++size;
  return size;
}

// Bytes of one track chunk's data: each event's delta quantity and message.
uint64_t trackDataSize(const cMidiEvent* events, u16 count) {
  // Summed in 64 bits so that a song too large for a 32-bit file size is detected rather than
  // wrapped.
  uint64_t size = 0;
  for (u16 i = 0; i < count; ++i) size += varLenSize(events[i].delta) + events[i].byteCount;
  return size;
}

// Must count exactly what cMidiChecked_GetFile and writeTrack put out, since the buffer is
// allocated from it. One track holding just an end-of-track event at delta 0 takes 14 + 8 + 4 = 26
// bytes.
uint64_t fileSize(const cMidiSong* song) {
  uint64_t size = kChunkHeaderBytes + kHeaderChunkLength;
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    size += kChunkHeaderBytes + trackDataSize(song->tracks[t], song->counts[t]);
  }
  return size;
}

// Most significant group first, each but the last with its top bit set.
u8* putVarLen(u8* out, u32 value) {
  // The value 200 needs two bytes: the first pass writes (200 >> 7) | 0x80 = 0x81, and the last
  // byte is 200 & 0x7F = 0x48. Below 128 the loop does not run.
  for (u32 shift = 7 * (varLenSize(value) - 1); shift != 0; shift -= 7) {
    *out++ = static_cast<u8>(((value >> shift) & 0x7Fu) | 0x80u);
  }
  *out++ = static_cast<u8>(value & 0x7Fu);
  return out;
}

// Writes one track chunk at the cursor and leaves the cursor behind it. No end-of-track event is
// added, so the events must already contain one.
void writeTrack(u8** cursor, const cMidiEvent* events, u16 count) {
  cBuffer_SetIntBE(cursor, cID_MTRK);
  // Remembers where the length belongs; the 0 written next holds its place until the events are
  // out.
  u8* lengthField = *cursor;
  cBuffer_SetIntBE(cursor, 0);
  const u8* dataStart = *cursor;
  u8* out = *cursor;
  for (u16 i = 0; i < count; ++i) {
    out = putVarLen(out, events[i].delta);
    const u16 byteCount = events[i].byteCount;
    const u8* bytes = events[i].bytes;
    // Most messages are of one to three bytes: copied without a call.
    if (byteCount <= 3) {
      // An event with count 0 may have a null pointer, as the loop then reads nothing.
      for (u16 k = 0; k < byteCount; ++k) out[k] = bytes[k];
    } else {
      std::memcpy(out, bytes, byteCount);
    }
    out += byteCount;
  }
  *cursor = out;
  // Patches the length through a separate pointer, so the caller's cursor stays at the end of the
  // track.
  cBuffer_SetIntBE(&lengthField, static_cast<u32>(*cursor - dataStart));
}

}  // namespace

// Records and their parts.

SONAKIT_API cMidiSong* cMidi_New(void) {
  // Zeroed memory means every part is null, so cMidi_Delete can take a song at any stage of being
  // built.
  auto* song = static_cast<cMidiSong*>(cMem_Calloc(1, sizeof(cMidiSong)));
  if (song == nullptr) failNoMemory();
  return song;
}

SONAKIT_API cMidiHeader* cMidi_NewHeader(void) {
  auto* header = static_cast<cMidiHeader*>(cMem_Calloc(1, sizeof(cMidiHeader)));
  if (header == nullptr) failNoMemory();
  return header;
}

SONAKIT_API u16* cMidi_NewCount(u16 n) {
  auto* counts = static_cast<u16*>(cMem_Calloc(n, sizeof(u16)));
  if (counts == nullptr) failNoMemory();
  return counts;
}

// The array starts with null pointers, which stand for tracks without events.
SONAKIT_API cMidiEvent** cMidi_NewEvents(u16 n) {
  auto* tracks = static_cast<cMidiEvent**>(cMem_Calloc(n, sizeof(cMidiEvent*)));
  if (tracks == nullptr) failNoMemory();
  return tracks;
}

SONAKIT_API u8* cMidi_NewEventMessage(u16 n) {
  auto* bytes = static_cast<u8*>(cMem_Calloc(n, 1));
  if (bytes == nullptr) failNoMemory();
  return bytes;
}

// A null text gives an allocated empty string, so a null result means that memory ran out.
SONAKIT_API char* cMidi_NewName(const char* text) {
  const size_t length = text == nullptr ? 0 : std::strlen(text);
  auto* name = static_cast<char*>(cMem_Alloc(length + 1));
  if (name == nullptr) {
    failNoMemory();
    return nullptr;
  }
  if (length > 0) std::memcpy(name, text, length);
  name[length] = '\0';
  return name;
}

SONAKIT_API void cMidi_DeleteCount(void* block) { cMem_Free(block); }

SONAKIT_API void cMidi_DeleteName(void* block) { cMidi_DeleteCount(block); }

SONAKIT_API void cMidi_DeleteHeader(void* block) { cMem_Free(block); }

SONAKIT_API void cMidi_DeleteEventMessage(void* block) { cMidi_DeleteHeader(block); }

SONAKIT_API void cMidi_DeleteEvents(cMidiEvent** tracks, u16 trackCount, const u16* counts) {
  if (tracks == nullptr) return;
  for (u16 t = 0; t < trackCount; ++t) {
    // Without counts the number of messages is unknown, so just the event array is released.
    freeTrack(tracks[t], counts == nullptr ? 0 : counts[t]);
  }
  cMem_Free(tracks);
}

SONAKIT_API void cMidi_Delete(cMidiSong* song) {
  if (song == nullptr) return;
  // Read before the header is freed. The tracks go first below, because releasing their messages
  // needs the counts as well.
  const u16 trackCount = song->header == nullptr ? 0 : song->header->trackCount;
  cMidi_DeleteEvents(song->tracks, trackCount, song->counts);
  cMidi_DeleteHeader(song->header);
  cMidi_DeleteCount(song->counts);
  cMidi_DeleteName(song->name);
  cMem_Free(song);
}

// Makes a deep copy that shares no buffers with the source. Tracks are copied when the header,
// tracks and counts are all present; otherwise the copy has none.
SONAKIT_API cMidiSong* cMidi_Copy(const cMidiSong* song) {
  if (song == nullptr) return nullptr;
  cMidiSong* copy = cMidi_New();
  if (copy == nullptr) return nullptr;
  bool ok = song->name == nullptr || (copy->name = cMidi_NewName(song->name)) != nullptr;
  if (ok && song->header != nullptr) {
    copy->header = cMidi_NewHeader();
    ok = copy->header != nullptr;
    // The header must be filled before the tracks are copied: if that fails, cMidi_Delete takes
    // the number of tracks to release from the copy's header.
    if (ok) *copy->header = *song->header;
    if (ok && song->tracks != nullptr && song->counts != nullptr) ok = copyTracks(song, copy);
  }
  if (!ok) {
    failNoMemory();
    cMidi_Delete(copy);
    return nullptr;
  }
  return copy;
}

SONAKIT_API s32 cMidi_GetFormat(const cMidiSong* song) {
  if (song == nullptr || song->header == nullptr) return -1;
  return song->header->format;
}

// Event arrays.

SONAKIT_API cBool cMidi_AddEvent(cMidiEvent** events, u16* count) {
  // The 16-bit count would wrap to 0 after 65535, so a full track is reported in the same way as a
  // lack of memory.
  if (*count >= kMaxEvents) return failNoMemory();
  const size_t grownCount = static_cast<size_t>(*count) + 1;
  // The array may move, so pointers to events obtained earlier must not be used after this call.
  auto* grown = static_cast<cMidiEvent*>(cMem_Realloc(*events, grownCount * sizeof(cMidiEvent)));
  if (grown == nullptr) return failNoMemory();
  // The added slot holds leftover memory until it is cleared; a stray bytes pointer in it would
  // later be freed.
  grown[*count] = cMidiEvent{};
  *events = grown;
  ++*count;
  return 1;
}

SONAKIT_API cBool cMidi_AppendEvent(cMidiEvent** events, u16* count, u32 delta, u16 byteCount,
                                    const u8* bytes) {
  // Copying the message before growing the array means a failure at either step leaves the event
  // count unchanged.
  u8* copy = copyBytes(bytes, byteCount);
  if (copy == nullptr) return failNoMemory();
  // cMidi_AddEvent has already set the error word, so just the copy has to be released.
  if (!cMidi_AddEvent(events, count)) {
    cMem_Free(copy);
    return 0;
  }
  cMidiEvent& added = (*events)[*count - 1];
  added.delta = delta;
  added.byteCount = byteCount;
  added.bytes = copy;
  return 1;
}

// Opens an empty event at index for a builder to fill; index equal to the count appends. An index
// beyond that returns null without setting the error word.
SONAKIT_API cMidiEvent* cMidi_InsertEvent(cMidiEvent** events, u16* count, u16 index) {
  if (index > *count) return nullptr;
  if (!cMidi_AddEvent(events, count)) return nullptr;
  cMidiEvent* array = *events;
  // The count already includes the new slot. Inserting at 1 among 3 events moves 4 - 1 - 1 = 2
  // events up.
  std::memmove(&array[index + 1], &array[index], (*count - 1u - index) * sizeof(cMidiEvent));
  // After the move this slot still holds the old event's message pointer. Clearing it keeps two
  // events from owning, and later freeing, the same buffer.
  array[index] = cMidiEvent{};
  return &array[index];
}

// Returns the start of the new, shorter array, not an event. The removed delta is not added to the
// next event: with deltas 10, 20, 30, removing index 1 moves the last event from tick 60 to tick
// 40.
SONAKIT_API cMidiEvent* cMidi_DeleteEvent(cMidiEvent** events, u16* count, u16 index) {
  if (index >= *count) return nullptr;
  const u16 kept = *count - 1;
  // Works on a new array, so when memory runs out the old one and its count are still intact.
  auto* fresh = static_cast<cMidiEvent*>(cMem_Alloc(kept * sizeof(cMidiEvent)));
  if (fresh == nullptr) {
    failNoMemory();
    return nullptr;
  }
  cMidiEvent* old = *events;
  std::memcpy(fresh, old, index * sizeof(cMidiEvent));
  // Skips the removed event: with 4 events and index 1, one event is copied before it and two
  // after it.
  std::memcpy(fresh + index, old + index + 1, (kept - index) * sizeof(cMidiEvent));
  cMem_Free(old[index].bytes);
  cMem_Free(old);
  *events = fresh;
  *count = kept;
  return fresh;
}

// Looks through the tracks for a MIP table message and stops at the first. A result of 0 can also
// mean an incomplete song or one without tracks, in which case the error word is set.
SONAKIT_API cBool cMidi_IsSPMidiFile(const cMidiSong* song) {
  if (song == nullptr || song->header == nullptr || song->tracks == nullptr ||
      song->counts == nullptr || song->header->trackCount == 0) {
    return fail(cMIDI_KIND_BAD_SONG);
  }
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    const cMidiEvent* events = song->tracks[t];
    if (events == nullptr) continue;
    for (u16 i = 0; i < song->counts[t]; ++i) {
      if (cMidi_IsMIPTableEvent(events[i].bytes, events[i].byteCount)) return 1;
    }
  }
  return 0;
}

// Accessors.

SONAKIT_API u8 cMidi_GetChannel(const u8* bytes, u16 byteCount) {
  // 255 cannot be mistaken for a channel, which is 0 to 15. The message kind is not checked, so a
  // meta event's low nibble would be returned as well.
  if (bytes == nullptr || byteCount == 0) return 255;
  return bytes[0] & 0x0F;
}

// Checks the length but not the kind: the end-of-track message FF 2F 00 would give 47. Callers
// should test for a note first.
SONAKIT_API u8 cMidi_GetPitch(const u8* bytes, u16 byteCount) {
  return bytes != nullptr && byteCount == 3 ? bytes[1] : 255;
}

SONAKIT_API u8 cMidi_GetVelocity(const u8* bytes, u16 byteCount) {
  return bytes != nullptr && byteCount == 3 ? bytes[2] : 255;
}

// 0 is also a valid program, so a wrong length can be told apart only by calling
// cMidi_IsProgramChange first.
SONAKIT_API u8 cMidi_GetProgramChange(const u8* bytes, u16 byteCount) {
  return bytes != nullptr && byteCount == 2 ? bytes[1] : 0;
}

SONAKIT_API u8 cMidi_GetBankMSB(const u8* bytes, u16 byteCount) {
  return bytes != nullptr && byteCount == 3 ? bytes[2] : 0;
}

// Both bank messages carry their value in the third byte; the controller number that separates
// them is not looked at.
SONAKIT_API u8 cMidi_GetBankLSB(const u8* bytes, u16 byteCount) {
  return cMidi_GetBankMSB(bytes, byteCount);
}

SONAKIT_API u32 cMidi_GetTempo(const u8* bytes, u16 byteCount) {
  if (bytes == nullptr || byteCount < 6) return 0;
  // Skips the three prefix bytes without checking them. The value 500000 gives 120 beats per
  // minute, and fractions are dropped: 700000 gives 85.
  const u8* cursor = bytes + 3;
  const u32 microsecondsPerBeat = cBuffer_Get3BytesIntBE(&cursor);
  return microsecondsPerBeat == 0 ? 0 : kMicrosecondsPerMinute / microsecondsPerBeat;
}

SONAKIT_API char* cMidi_GetTrkName(const u8* bytes, u16 byteCount) {
  if (!cMidi_IsTrkNameEvent(bytes, byteCount)) return nullptr;
  // Confirms that the length quantity ends inside the message before cBuffer_GetVarLen reads it.
  const u32 lengthBytes = completeVarLenSize(bytes + 2, byteCount - 2u);
  if (lengthBytes == 0) return nullptr;
  const u8* cursor = bytes + 2;
  u32 consumed = 0;
  const u32 length = cBuffer_GetVarLen(&cursor, &consumed);
  // The stated length must fit in what is left. FF 03 05 followed by two characters leaves 5 - 2 -
  // 1 = 2 bytes, fewer than 5, and is refused. Extra bytes after the name are ignored.
  if (length > byteCount - 2u - lengthBytes) return nullptr;
  auto* name = static_cast<char*>(cMem_Alloc(length + 1));
  if (name == nullptr) return nullptr;
  std::memcpy(name, cursor, length);
  name[length] = '\0';
  return name;
}

// On success the caller receives a newly allocated table to free. In every other case the outputs
// stay null and 0, and the error word is not set here.
SONAKIT_API void cMidi_GetMIPTable(const u8* bytes, u16 byteCount, u16** table, u8* entryCount) {
  *table = nullptr;
  *entryCount = 0;
  if (bytes == nullptr || byteCount == 0 || bytes[0] != 0xF0) return;
  const u32 lengthBytes = completeVarLenSize(bytes + 1, byteCount - 1u);
  if (lengthBytes == 0) return;
  const u8* cursor = bytes + 1;
  u32 consumed = 0;
  const u32 length = cBuffer_GetVarLen(&cursor, &consumed);
  static const u8 kMipPrefix[] = {0x7F, 0x7F, 0x0B, 0x01};
  // The stated length must match the rest of the message exactly. The test for more than 5 comes
  // before the comparison, so the four prefix bytes are known to be there.
  if (length != byteCount - 1u - lengthBytes || length <= 5 ||
      std::memcmp(cursor, kMipPrefix, sizeof kMipPrefix) != 0) {
    return;
  }
  // The length covers the prefix, the entries and the closing 0xF7. Three entries give 11, and (11
  // - 4) / 2 = 3 because the division drops the odd last byte.
  const u8 count = static_cast<u8>((length - 4) / 2);
  auto* entries = static_cast<u16*>(cMem_Calloc(count, sizeof(u16)));
  if (entries == nullptr) return;
  cBuffer_SkipByteN(&cursor, sizeof kMipPrefix);
  for (u8 k = 0; k < count; ++k) entries[k] = cBuffer_GetShortBE(&cursor);
  *table = entries;
  *entryCount = count;
}

// Builders.

SONAKIT_API cBool cMidi_SetNoteOn(cMidiEvent* event, u32 delta, u8 channel, u8 key, u8 velocity) {
  return setChannelMessage(event, delta, 0x90, channel, key, velocity);
}

SONAKIT_API cBool cMidi_SetNoteOff(cMidiEvent* event, u32 delta, u8 channel, u8 key, u8 velocity) {
  return setChannelMessage(event, delta, 0x80, channel, key, velocity);
}

// This message has a single data byte, so it cannot go through setChannelMessage, which writes
// three bytes.
SONAKIT_API cBool cMidi_SetProgramChange(cMidiEvent* event, u32 delta, u8 channel, u8 program) {
  const u8 message[2] = {static_cast<u8>(0xC0 + channel), program};
  return setMessage(event, delta, message, 2);
}

SONAKIT_API cBool cMidi_SetVolumeChange(cMidiEvent* event, u32 delta, u8 channel, u8 value) {
  return setController(event, delta, channel, 0x07, value);
}

SONAKIT_API cBool cMidi_SetBankMSB(cMidiEvent* event, u32 delta, u8 channel, u8 value) {
  return setController(event, delta, channel, 0x00, value);
}

SONAKIT_API cBool cMidi_SetBankLSB(cMidiEvent* event, u32 delta, u8 channel, u8 value) {
  return setController(event, delta, channel, 0x20, value);
}

SONAKIT_API cBool cMidi_SetChannelReserve(cMidiEvent* event, u32 delta, u8 channel, u8 value) {
  return setController(event, delta, channel, 0x37, value);
}

// A tempo below 4 beats per minute needs more than the 24 bits the message
// holds, so it is refused rather than stored truncated.
SONAKIT_API cBool cMidi_SetTempo(cMidiEvent* event, u32 delta, u16 beatsPerMinute) {
  // 120 gives 500000 and 4 gives 15000000, which still fits in 24 bits; 3 gives 20000000 and is
  // refused. A tempo of 0 is caught before the division.
  const u32 microsecondsPerBeat = beatsPerMinute == 0 ? 0 : kMicrosecondsPerMinute / beatsPerMinute;
  if (microsecondsPerBeat == 0 || microsecondsPerBeat > 0xFFFFFF) {
    return fail(cMIDI_KIND_BAD_ARGUMENT);
  }
  u8* cursor = startMessage(event, delta, 6);
  if (cursor == nullptr) return 0;
  cBuffer_SetByte(&cursor, 0xFF);
  cBuffer_SetByte(&cursor, 0x51);
  cBuffer_SetByte(&cursor, 0x03);
  cBuffer_Set3BytesIntBE(&cursor, microsecondsPerBeat);
  return 1;
}

SONAKIT_API cBool cMidi_SetSignature(cMidiEvent* event, u32 delta) {
  // Fixed at 4/4: the second 0x04 is the numerator, and 0x02 is the denominator as a power of two.
  static const u8 kMessage[] = {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
  return setMessage(event, delta, kMessage, sizeof kMessage);
}

SONAKIT_API cBool cMidi_SetEndOfTrack(cMidiEvent* event, u32 delta) {
  static const u8 kMessage[] = {0xFF, 0x2F, 0x00};
  return setMessage(event, delta, kMessage, sizeof kMessage);
}

SONAKIT_API cBool cMidi_SetCuePointStart(cMidiEvent* event, u32 delta) {
  static const u8 kMessage[] = {0xFF, 0x07, 0x05, 'S', 'T', 'A', 'R', 'T'};
  return setMessage(event, delta, kMessage, sizeof kMessage);
}

SONAKIT_API cBool cMidi_SetCuePointStop(cMidiEvent* event, u32 delta) {
  static const u8 kMessage[] = {0xFF, 0x07, 0x04, 'S', 'T', 'O', 'P'};
  return setMessage(event, delta, kMessage, sizeof kMessage);
}

// cMidi_IsMFiCuePointStart accepts exactly these six bytes, so the two tables must be changed
// together.
SONAKIT_API cBool cMidi_SetMFiCuePointStart(cMidiEvent* event, u32 delta) {
  static const u8 kMessage[] = {0xFF, 0x06, 0x03, 0x51, 0x30, 0x30};
  return setMessage(event, delta, kMessage, sizeof kMessage);
}

SONAKIT_API cBool cMidi_SetMFiCuePointStop(cMidiEvent* event, u32 delta) {
  static const u8 kMessage[] = {0xFF, 0x06, 0x03, 0x51, 0x30, 0x46};
  return setMessage(event, delta, kMessage, sizeof kMessage);
}

// A name whose message would not fit the 16-bit byte count is refused
// rather than stored with a count that disagrees with its bytes.
SONAKIT_API cBool cMidi_SetTrackName(cMidiEvent* event, u32 delta, const char* text) {
  const size_t length = std::strlen(text);
  // Comes before the cast to u32 below, which could otherwise cut a huge length down to one that
  // seems to fit.
  if (length > kMaxMessageBytes) return fail(cMIDI_KIND_BAD_ARGUMENT);
  const u32 lengthBytes = cBuffer_GetByteCountVarLen(static_cast<u32>(length));
  const size_t byteCount = 2 + lengthBytes + length;
  // The status, type and length bytes count too. The longest name is 65530 characters: 2 + 3 +
  // 65530 = 65535.
  if (byteCount > kMaxMessageBytes) return fail(cMIDI_KIND_BAD_ARGUMENT);
  u8* cursor = startMessage(event, delta, static_cast<u16>(byteCount));
  if (cursor == nullptr) return 0;
  cBuffer_SetByte(&cursor, 0xFF);
  cBuffer_SetByte(&cursor, 0x03);
  u32 written = 0;
  cBuffer_SetVarLen(&cursor, static_cast<u32>(length), &written);
  cBuffer_SetByteN(&cursor, text, static_cast<u32>(length));
  return 1;
}

// Text need not end in a zero byte, and it is not read when length is 0. A length above 127
// returns 0 without setting the error word.
SONAKIT_API cBool cMidi_SetMarker(cMidiEvent* event, u32 delta, const char* text, u8 length) {
  if (length > kMaxMarkerLength) return 0;
  u8* cursor = startMessage(event, delta, static_cast<u16>(3 + length));
  if (cursor == nullptr) return 0;
  cBuffer_SetByte(&cursor, 0xFF);
  cBuffer_SetByte(&cursor, 0x06);
  cBuffer_SetByte(&cursor, length);
  if (length > 0) cBuffer_SetByteN(&cursor, text, length);
  return 1;
}

SONAKIT_API cBool cMidi_SetGM1(cMidiEvent* event, u32 delta, u8 on) {
  return setGeneralMidi(event, delta, on != 0 ? 0x01 : 0x02);
}

// Switching off sends the same mode byte, 0x02, as cMidi_SetGM1 does.
SONAKIT_API cBool cMidi_SetGM2(cMidiEvent* event, u32 delta, u8 on) {
  return setGeneralMidi(event, delta, on != 0 ? 0x03 : 0x02);
}

SONAKIT_API cBool cMidi_SetMasterVolume(cMidiEvent* event, u32 delta, u16 volume) {
  static const u8 kPrefix[] = {0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01};
  u8* cursor = startMessage(event, delta, sizeof kPrefix + 3);
  if (cursor == nullptr) return 0;
  cBuffer_SetByteN(&cursor, kPrefix, sizeof kPrefix);
  // Volumes above 16383 are clamped rather than refused, since two 7-bit bytes cannot hold more.
  cBuffer_SetShort14bit(&cursor, volume > kMaxMasterVolume ? kMaxMasterVolume : volume);
  cBuffer_SetByte(&cursor, 0xF7);
  return 1;
}

SONAKIT_API cBool cMidi_SetKaraoke(cMidiEvent* event, u32 delta, u8 value) {
  const u8 message[] = {0xF0, 0x06, 0x7F, 0x7F, 0x0C, 0x01, value, 0xF7};
  return setMessage(event, delta, message, sizeof message);
}

SONAKIT_API cBool cMidi_SetMIPTable(cMidiEvent* event, u32 delta, const u16* table, u8 entryCount) {
  static const u8 kPrefix[] = {0x7F, 0x7F, 0x0B, 0x01};
  // Four prefix bytes, two bytes per entry and the closing 0xF7: 3 entries give 11, or 13 bytes in
  // all. With 255 entries the length is 515 and needs two length bytes, which is why it is written
  // as a variable-length quantity.
  const u32 length = 2u * entryCount + 5;
  const u32 byteCount = 1 + cBuffer_GetByteCountVarLen(length) + length;
  u8* cursor = startMessage(event, delta, static_cast<u16>(byteCount));
  if (cursor == nullptr) return 0;
  cBuffer_SetByte(&cursor, 0xF0);
  u32 written = 0;
  cBuffer_SetVarLen(&cursor, length, &written);
  cBuffer_SetByteN(&cursor, kPrefix, sizeof kPrefix);
  for (u8 k = 0; k < entryCount; ++k) cBuffer_SetShortBE(&cursor, table[k]);
  cBuffer_SetByte(&cursor, 0xF7);
  return 1;
}

// Predicates. Each reads only bytes within the message's byte count.

SONAKIT_API cBool cMidi_IsNoteOnEvent(const u8* bytes, u16 byteCount) {
  return cMidiNotes_IsOn(bytes, byteCount) ? 1 : 0;
}

SONAKIT_API cBool cMidi_IsNoteOffEvent(const u8* bytes, u16 byteCount) {
  return cMidiNotes_IsOff(bytes, byteCount) ? 1 : 0;
}

SONAKIT_API cBool cMidi_IsProgramChange(const u8* bytes, u16 byteCount) {
  return hasStatusKind(bytes, byteCount, 2, 0xC0);
}

// Accepts the status byte alone, while cMidi_IsProgramChange also requires the program number to
// be present.
SONAKIT_API cBool cMidi_IsInstrumentEvent(const u8* bytes, u16 byteCount) {
  return hasStatusKind(bytes, byteCount, 1, 0xC0);
}

SONAKIT_API cBool cMidi_IsPitchBend(const u8* bytes, u16 byteCount) {
  return hasStatusKind(bytes, byteCount, 3, 0xE0);
}

// Two bytes are enough to match here and in cMidi_IsExpression, so the value byte may be absent;
// check the count before reading bytes[2].
SONAKIT_API cBool cMidi_IsVolumeEvent(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 2, 0x07);
}

SONAKIT_API cBool cMidi_IsExpression(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 2, 0x0B);
}

// Requires three bytes, so cMidi_GetBankMSB can read the value of an exact three-byte message.
SONAKIT_API cBool cMidi_IsBankSelectMSB(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 3, 0x00);
}

SONAKIT_API cBool cMidi_IsBankSelectLSB(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 3, 0x20);
}

SONAKIT_API cBool cMidi_IsModulation(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 3, 0x01);
}

SONAKIT_API cBool cMidi_IsChannelPan(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 3, 0x0A);
}

SONAKIT_API cBool cMidi_IsDataEntryMSB(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 3, 0x06);
}

SONAKIT_API cBool cMidi_IsDataEntryLSB(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 3, 0x26);
}

SONAKIT_API cBool cMidi_IsRPNMSB(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 3, 0x65);
}

SONAKIT_API cBool cMidi_IsRPNLSB(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 3, 0x64);
}

SONAKIT_API cBool cMidi_IsChannelReserve(const u8* bytes, u16 byteCount) {
  return isController(bytes, byteCount, 3, 0x37);
}

// Compares the prefix alone. A message cut off after it still matches, and cMidi_GetTempo then
// returns 0.
SONAKIT_API cBool cMidi_IsTempoEvent(const u8* bytes, u16 byteCount) {
  static const u8 kPrefix[] = {0xFF, 0x51, 0x03};
  return startsWith(bytes, byteCount, kPrefix, sizeof kPrefix);
}

SONAKIT_API cBool cMidi_IsSignature(const u8* bytes, u16 byteCount) {
  static const u8 kPrefix[] = {0xFF, 0x58, 0x04};
  return startsWith(bytes, byteCount, kPrefix, sizeof kPrefix);
}

SONAKIT_API cBool cMidi_IsEndOfTrackEvent(const u8* bytes, u16 byteCount) {
  static const u8 kPrefix[] = {0xFF, 0x2F, 0x00};
  return startsWith(bytes, byteCount, kPrefix, sizeof kPrefix);
}

SONAKIT_API cBool cMidi_IsTrkNameEvent(const u8* bytes, u16 byteCount) {
  static const u8 kPrefix[] = {0xFF, 0x03};
  return startsWith(bytes, byteCount, kPrefix, sizeof kPrefix);
}

SONAKIT_API cBool cMidi_IsMidiChannelPrefix(const u8* bytes, u16 byteCount) {
  static const u8 kPrefix[] = {0xFF, 0x20, 0x01};
  // The exact count ensures that the channel byte after the prefix is there.
  return byteCount == 4 && startsWith(bytes, byteCount, kPrefix, sizeof kPrefix);
}

SONAKIT_API cBool cMidi_IsCuePointStart(const u8* bytes, u16 byteCount) {
  static const u8 kPrefix[] = {0xFF, 0x07, 0x05, 'S', 'T', 'A', 'R', 'T'};
  return startsWith(bytes, byteCount, kPrefix, sizeof kPrefix);
}

SONAKIT_API cBool cMidi_IsCuePointStop(const u8* bytes, u16 byteCount) {
  static const u8 kPrefix[] = {0xFF, 0x07, 0x04, 'S', 'T', 'O', 'P'};
  return startsWith(bytes, byteCount, kPrefix, sizeof kPrefix);
}

SONAKIT_API cBool cMidi_IsMFiCuePointStart(const u8* bytes, u16 byteCount) {
  static const u8 kMessage[] = {0xFF, 0x06, 0x03, 0x51, 0x30, 0x30};
  // The whole message must match, whereas the plain cue point tests accept trailing bytes.
  return byteCount == sizeof kMessage && startsWith(bytes, byteCount, kMessage, sizeof kMessage);
}

SONAKIT_API cBool cMidi_IsMFiCuePointStop(const u8* bytes, u16 byteCount) {
  static const u8 kMessage[] = {0xFF, 0x06, 0x03, 0x51, 0x30, 0x46};
  return byteCount == sizeof kMessage && startsWith(bytes, byteCount, kMessage, sizeof kMessage);
}

SONAKIT_API cBool cMidi_IsMasterVolume(const u8* bytes, u16 byteCount) {
  static const u8 kPrefix[] = {0xF0, 0x07, 0x7F, 0x7F, 0x04, 0x01};
  return startsWith(bytes, byteCount, kPrefix, sizeof kPrefix);
}

SONAKIT_API cBool cMidi_IsMIPTableEvent(const u8* bytes, u16 byteCount) {
  static const u8 kPrefix[] = {0x7F, 0x7F, 0x0B, 0x01};
  if (bytes == nullptr || byteCount == 0 || bytes[0] != 0xF0) return 0;
  const u32 lengthBytes = completeVarLenSize(bytes + 1, byteCount - 1u);
  if (lengthBytes == 0) return 0;
  const u8* cursor = bytes + 1;
  u32 consumed = 0;
  const u32 length = cBuffer_GetVarLen(&cursor, &consumed);
  const u32 after = byteCount - 1u - lengthBytes;
  // Looser than cMidi_GetMIPTable: the stated length need not equal the bytes present. A table
  // without entries has length 5 and matches here, but cMidi_GetMIPTable returns nothing for it.
  return length > 4 && after >= sizeof kPrefix && std::memcmp(cursor, kPrefix, sizeof kPrefix) == 0;
}

// The length is part of the compared prefix, so a longer marker that merely begins with text does
// not match. The count check keeps the text comparison inside the message.
SONAKIT_API cBool cMidi_IsMarker(const u8* bytes, u16 byteCount, const char* text, u8 length) {
  if (text == nullptr || length == 0) return 0;
  const u8 prefix[] = {0xFF, 0x06, length};
  return byteCount >= sizeof prefix + length &&
         startsWith(bytes, byteCount, prefix, sizeof prefix) &&
         std::memcmp(bytes + sizeof prefix, text, length) == 0;
}

// Takes no byte count, so the caller must make sure there is at least one byte. System exclusive
// and meta messages start at 0xF0 or above.
SONAKIT_API cBool cMidi_IsChannelMessage(const u8* bytes) { return bytes[0] < 0xF0; }

// Writer. The whole image is sized first and allocated once.

cBool cMidiChecked_GetFile(const cMidiSong* song, u8** image, u32* size) {
  const uint64_t total = fileSize(song);
  // A larger total would be cut by the cast to u32 below and give a buffer too small for the
  // tracks.
  if (total > kUnlimited) return failNoMemory();
  u8* buffer = nullptr;
  u32 bufferSize = 0;
  u8* cursor = cBuffer_Resize(&buffer, &bufferSize, static_cast<u32>(total), kUnlimited);
  if (cursor == nullptr) return failNoMemory();
  const cMidiHeader& header = *song->header;
  cBuffer_SetIntBE(&cursor, cID_MTHD);
  cBuffer_SetIntBE(&cursor, kHeaderChunkLength);
  cBuffer_SetShortBE(&cursor, header.format);
  cBuffer_SetShortBE(&cursor, header.trackCount);
  cBuffer_SetShortBE(&cursor, header.division);
  for (u16 t = 0; t < header.trackCount; ++t) {
    writeTrack(&cursor, song->tracks[t], song->counts[t]);
  }
  *image = buffer;
  *size = bufferSize;
  return 1;
}

SONAKIT_API cBool cMidi_GetFile(const cMidiSong* song, u8** image, u32* size) {
  // The check must come before sizing, which already walks the header, tracks and counts.
  if (!cMidiMerge_IsWalkable(song)) return fail(cMIDI_KIND_BAD_SONG);
  return cMidiChecked_GetFile(song, image, size);
}
