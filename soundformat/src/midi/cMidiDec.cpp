#include "sonakit/cMidiDec.h"

#include <algorithm>
#include <cstring>

#include "base/cInternal.h"
#include "riff/cFourCC.h"
#include "sonakit/cBuffer.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "sonakit/cMidi.h"

namespace {

constexpr u32 kChunkHeaderBytes = 8;
constexpr u32 kHeaderChunkLength = 6;
constexpr u32 kMaxEvents = 0xFFFF;
constexpr uint64_t kMaxMessageBytes = 0xFFFF;
constexpr u8 kMetaStatus = 0xFF;

cBool fail(u32 kind) {
  cError_SetError(C_ERROR(cMODULE_MIDIDEC, kind));
  return 0;
}

cBool failBadData() { return fail(cMIDIDEC_KIND_BAD_DATA); }

// Where reading stands in the image and in the current track chunk. An
// event never reaches past its chunk.
struct TrackCursor {
  const u8* at;
  u32 remaining;       // bytes left in the image
  u32 trackRemaining;  // bytes left in the track chunk

  // Moves past n bytes; false when the image or the chunk has fewer left.
  bool Skip(u32 n) {
    if (n > trackRemaining || n > remaining) return false;
    at += n;
    remaining -= n;
    trackRemaining -= n;
    return true;
  }

  bool Byte(u8* value) {
    if (!Skip(1)) return false;
    *value = at[-1];
    return true;
  }

  // Reads a variable-length quantity and the number of bytes it takes.
  bool VarLen(u32* value, u32* size) {
    u32 n = 0;
    u32 read = 0;
    for (;;) {
      if (n == remaining) return false;
      const u8 byte = at[n++];
      read = (read << 7) | (byte & 0x7Fu);
      if ((byte & 0x80u) == 0) break;
    }
    if (n > trackRemaining) return false;
    at += n;
    remaining -= n;
    trackRemaining -= n;
    *value = read;
    *size = n;
    return true;
  }
};

// One message as the image holds it: the bytes the model puts before it
// (the status, which running status leaves out of the image, and a meta
// event's type), then the rest, which lies in the image.
struct MessageParts {
  u8 prefix[2];
  u32 prefixCount;
  const u8* rest;
  u32 restCount;
  u32 lengthBytes;     // of a length-prefixed message, the bytes its length takes
  bool carriedStatus;  // running status repeats a status of a track before
};

bool channelParts(TrackCursor* cursor, u8 status, MessageParts* parts) {
  const u32 dataBytes = status >= 0xC0 && status <= 0xDF ? 1 : 2;
  parts->prefix[0] = status;
  parts->prefixCount = 1;
  parts->rest = cursor->at;
  parts->restCount = dataBytes;
  return cursor->Skip(dataBytes);
}

// The length quantity, as the file holds it, and the data it counts. The
// bytes the length takes are known also when its value is refused.
bool lengthPrefixedParts(TrackCursor* cursor, MessageParts* parts) {
  parts->rest = cursor->at;
  u32 length = 0;
  if (!cursor->VarLen(&length, &parts->lengthBytes)) return false;
  const uint64_t restCount = uint64_t{parts->lengthBytes} + length;
  if (parts->prefixCount + restCount > kMaxMessageBytes) return false;
  parts->restCount = static_cast<u32>(restCount);
  return length == 0 || cursor->Skip(length);
}

bool sysExParts(TrackCursor* cursor, u8 status, MessageParts* parts) {
  parts->prefix[0] = status;
  parts->prefixCount = 1;
  return lengthPrefixedParts(cursor, parts);
}

bool metaParts(TrackCursor* cursor, u8 status, MessageParts* parts) {
  parts->prefix[0] = status;
  parts->prefixCount = 2;
  return cursor->Byte(&parts->prefix[1]) && lengthPrefixedParts(cursor, parts);
}

// Gives the event its message: packed with the song's other messages when
// a pack is given, a heap block of its own otherwise.
cBool storeMessage(cMidiEvent* event, const MessageParts& parts, cMemPack* pack) {
  const u32 byteCount = parts.prefixCount + parts.restCount;
  void* block = pack != nullptr ? pack->Alloc(byteCount) : cMem_Alloc(byteCount);
  if (block == nullptr) return fail(cKIND_NO_MEMORY);
  auto* bytes = static_cast<u8*>(block);
  bytes[0] = parts.prefix[0];
  if (parts.prefixCount == 2) bytes[1] = parts.prefix[1];
  u8* rest = bytes + parts.prefixCount;
  // Most messages are channel messages: their one or two bytes are copied
  // without a call.
  if (parts.restCount <= 2) {
    for (u32 k = 0; k < parts.restCount; ++k) rest[k] = parts.rest[k];
  } else {
    std::memcpy(rest, parts.rest, parts.restCount);
  }
  event->byteCount = static_cast<u16>(byteCount);
  event->bytes = bytes;
  return 1;
}

// One reading step of the exported kind: the message after a status byte,
// read from the caller's cursor and counts, which move past it.
using PartsReader = bool (*)(TrackCursor*, u8, MessageParts*);

cBool readMessageStep(PartsReader readParts, cMidiEvent* event, const u8** at, u32* remaining,
                      u8 status, u32* trackRemaining) {
  TrackCursor cursor{*at, *remaining, *trackRemaining};
  MessageParts parts{};
  if (!readParts(&cursor, status, &parts)) return failBadData();
  if (!storeMessage(event, parts, nullptr)) return 0;
  *at = cursor.at;
  *remaining = cursor.remaining;
  *trackRemaining = cursor.trackRemaining;
  cBuffer_ReportProgress(*remaining);
  return 1;
}

// The events of the track being read, gathered in room that serves every
// track of one reading, then handed over in an array of their own number,
// so that reading needs no count of the events beforehand.
struct TrackEvents {
  cMidiEvent* room = nullptr;
  u32 capacity = 0;
  u32 count = 0;

  TrackEvents() = default;
  TrackEvents(const TrackEvents&) = delete;
  TrackEvents& operator=(const TrackEvents&) = delete;
  ~TrackEvents() { cMem_Free(room); }

  // Room for `n` events; false (out of memory) when it cannot be had.
  bool start(u32 n) {
    if (n <= capacity) return true;
    cMem_Free(room);
    room = static_cast<cMidiEvent*>(cMem_Alloc(n * sizeof(cMidiEvent)));
    capacity = room != nullptr ? n : 0;
    return room != nullptr || fail(cKIND_NO_MEMORY);
  }

  // A new zeroed record at the end; NULL (bad data) when there is no room.
  cMidiEvent* add() {
    if (count >= capacity) {
      failBadData();
      return nullptr;
    }
    room[count] = cMidiEvent{};
    return &room[count++];
  }

  // Hands the events gathered over, NULL for none, and gathers anew; false
  // when memory runs out, after freeing their messages.
  bool handOver(cMidiEvent** events, u16* eventCount) {
    const u32 gathered = count;
    count = 0;
    *events = nullptr;
    *eventCount = 0;
    if (gathered == 0) return true;
    auto* own = static_cast<cMidiEvent*>(cMem_Alloc(gathered * sizeof(cMidiEvent)));
    if (own == nullptr) {
      cMemFreeRun messages;
      for (u32 i = 0; i < gathered; ++i) messages.Free(room[i].bytes);
      return false;
    }
    std::memcpy(own, room, gathered * sizeof(cMidiEvent));
    *events = own;
    *eventCount = static_cast<u16>(gathered);
    return true;
  }
};

u8 messageType(u8 status) {
  if (status == kMetaStatus) return cMIDIDEC_META;
  if (status >= 0x80 && status <= 0xEF) return cMIDIDEC_CHANNEL;
  if (status == 0xF0 || status == 0xF7) return cMIDIDEC_SYSEX;
  return cMIDIDEC_OTHER;
}

// Running status shared by all tracks of one reading.
struct StatusState {
  u8 previousKind = 0;
  u8 previousStatus = 0;
  u8 savedKind = 0;
  u8 lastStatus = 0;
  bool statusInTrack = false;  // the track being read has given a status of its own
};

// Reads one event's delta, and the bytes it takes, and finds its message;
// false on bad data, with what was found of the event before it.
bool readEvent(TrackCursor* cursor, StatusState* state, u32* delta, u32* deltaBytes,
               MessageParts* parts) {
  if (!cursor->VarLen(delta, deltaBytes)) return false;
  if (state->previousStatus != kMetaStatus) state->savedKind = state->previousKind;
  if (cursor->remaining == 0) return false;
  u8 kind = messageType(*cursor->at);
  u8 status = 0;
  if (kind == cMIDIDEC_OTHER) {
    kind = state->savedKind;
    status = state->lastStatus;
    parts->carriedStatus = !state->statusInTrack;
  } else {
    if (!cursor->Byte(&status)) return false;
    if (status != kMetaStatus) {
      state->lastStatus = status;
      state->statusInTrack = true;
    }
  }
  state->previousKind = kind;
  state->previousStatus = status;
  switch (kind) {
    case cMIDIDEC_CHANNEL:
      return channelParts(cursor, status, parts);
    case cMIDIDEC_SYSEX:
      return sysExParts(cursor, status, parts);
    case cMIDIDEC_META:
      return metaParts(cursor, status, parts);
    default:
      return false;
  }
}

// The most events the rest of a track chunk can hold: each takes at least
// two bytes (a delta and a data byte under running status).
u32 mostEvents(const TrackCursor& cursor) {
  const u32 bytes =
      cursor.trackRemaining < cursor.remaining ? cursor.trackRemaining : cursor.remaining;
  return bytes / 2 < kMaxEvents ? bytes / 2 : kMaxEvents;
}

// Reads a track chunk's header; the cursor over its events, which ends
// where the chunk says it ends. False with the error word set.
bool openTrack(const u8** at, u32* remaining, TrackCursor* cursor) {
  if (!cBuffer_CanReadBuffer(remaining, kChunkHeaderBytes)) return failBadData();
  if (cBuffer_GetIntBE(at) != cID_MTRK) return failBadData();
  const u32 trackLength = cBuffer_GetIntBE(at);
  *cursor = TrackCursor{*at, *remaining, trackLength};
  return true;
}

// Reads the events of a track chunk in order and hands each to
// `take(index, delta, deltaBytes, parts)`, until the chunk has fewer than two bytes
// left. False with the error word set when an event cannot be read (what
// was found of it goes to `stop(index, deltaBytes, parts)`), when the track
// holds more events than a count can, or when `take` fails.
template <typename Take, typename Stop>
bool walkTrack(TrackCursor* cursor, StatusState* state, Take&& take, Stop&& stop) {
  state->statusInTrack = false;
  bool read = true;
  for (u32 index = 0; read && cursor->trackRemaining >= 2; ++index) {
    u32 delta = 0;
    u32 deltaBytes = 0;
    MessageParts parts{};
    if (index >= kMaxEvents) {
      read = failBadData();
    } else if (!readEvent(cursor, state, &delta, &deltaBytes, &parts)) {
      stop(index, deltaBytes, parts);
      read = failBadData();
    } else {
      read = take(index, delta, deltaBytes, parts);
    }
    cBuffer_ReportProgress(cursor->remaining);
  }
  return read;
}

// The first data byte of a channel message with the status bit set, when
// the message holds one.
bool faultyDataByte(const MessageParts& parts, u8* byte) {
  if (messageType(parts.prefix[0]) != cMIDIDEC_CHANNEL) return false;
  for (u32 i = 0; i < parts.restCount; ++i) {
    if ((parts.rest[i] & 0x80u) != 0) {
      *byte = parts.rest[i];
      return true;
    }
  }
  return false;
}

// The event's fault in the order of its bytes: delta, status, length, data;
// kind NONE for none. Running status before a track's own first status
// takes the status of a track before, as only this reader lets it. Of an event
// that could not be read whole only a delta or length longer than four
// bytes counts: its data may lie beyond the image.
cMidiDecFault faultOf(u16 track, u32 index, u32 deltaBytes, const MessageParts& parts,
                      bool wholeEvent) {
  cMidiDecFault fault{cMIDIDEC_FAULT_NONE, track, static_cast<u16>(index), parts.prefix[0], 0, 0};
  if (deltaBytes > cMIDIDEC_LONGEST_QUANTITY) {
    fault.kind = cMIDIDEC_FAULT_LONG_DELTA;
    fault.quantityBytes = deltaBytes;
  } else if (wholeEvent && parts.carriedStatus) {
    fault.kind = cMIDIDEC_FAULT_CARRIED_STATUS;
  } else if (parts.lengthBytes > cMIDIDEC_LONGEST_QUANTITY) {
    fault.kind = cMIDIDEC_FAULT_LONG_LENGTH;
    fault.quantityBytes = parts.lengthBytes;
  } else if (wholeEvent && faultyDataByte(parts, &fault.dataByte)) {
    fault.kind = cMIDIDEC_FAULT_DATA_BYTE;
  }
  return fault;
}

// The faults a reading notes: the song's first, and that of the event the
// reader stopped at when it refused the image.
struct FaultNotes {
  cMidiDecFault first;
  cMidiDecFault stop;
};

// Notes the event's fault as the song's first when none was noted before.
void noteFault(FaultNotes* notes, u16 track, u32 index, u32 deltaBytes, const MessageParts& parts) {
  if (notes == nullptr || notes->first.kind != cMIDIDEC_FAULT_NONE) return;
  const cMidiDecFault found = faultOf(track, index, deltaBytes, parts, true);
  if (found.kind != cMIDIDEC_FAULT_NONE) notes->first = found;
}

// Notes the fault of the event the reader stopped at, if it has one.
void noteStop(FaultNotes* notes, u16 track, u32 index, u32 deltaBytes, const MessageParts& parts) {
  if (notes == nullptr) return;
  const cMidiDecFault found = faultOf(track, index, deltaBytes, parts, false);
  if (found.kind != cMIDIDEC_FAULT_NONE) notes->stop = found;
}

// Where a reading stands: running status, the pack of the song's messages
// and the fault notes the caller asked for, if any.
struct Reading {
  StatusState state;
  cMemPack messages;
  FaultNotes* notes;
};

// Reads track chunk `t` into the events, their messages from the pack;
// false with the error word set.
bool readTrack(TrackEvents* track, const u8** at, u32* remaining, u16 t, Reading* reading) {
  TrackCursor cursor{};
  if (!openTrack(at, remaining, &cursor)) return false;
  if (!track->start(mostEvents(cursor))) return false;
  const bool read = walkTrack(
      &cursor, &reading->state,
      [&](u32 index, u32 delta, u32 deltaBytes, const MessageParts& parts) {
        cMidiEvent* event = track->add();
        if (event == nullptr) return false;
        event->delta = delta;
        noteFault(reading->notes, t, index, deltaBytes, parts);
        return storeMessage(event, parts, &reading->messages) != 0;
      },
      [&](u32 index, u32 deltaBytes, const MessageParts& parts) {
        noteStop(reading->notes, t, index, deltaBytes, parts);
      });
  *at = cursor.at;
  *remaining = cursor.remaining;
  return read;
}

// Walks one track chunk as readTrack reads it, handing each event to the
// visitor.
bool visitTrack(u16 track, const u8** at, u32* remaining, StatusState* state, cMidiDecVisitor visit,
                void* context) {
  TrackCursor cursor{};
  if (!openTrack(at, remaining, &cursor)) return false;
  const bool read = walkTrack(
      &cursor, state,
      [&](u32 index, u32 delta, u32 deltaBytes, const MessageParts& parts) {
        if (visit == nullptr) return true;
        const cMidiDecEvent event = {track,
                                     static_cast<u16>(index),
                                     delta,
                                     deltaBytes,
                                     {parts.prefix[0], parts.prefix[1]},
                                     static_cast<u16>(parts.prefixCount),
                                     parts.rest,
                                     parts.restCount,
                                     parts.carriedStatus ? cBool{1} : cBool{0}};
        visit(context, &event);
        return true;
      },
      [](u32, u32, const MessageParts&) {});
  *at = cursor.at;
  *remaining = cursor.remaining;
  return read;
}

cMidiEvent** decodeTracks(const u8** cursor, u32* remaining, u16 trackCount, u16* counts,
                          FaultNotes* notes) {
  cMidiEvent** tracks = cMidi_NewEvents(trackCount);
  if (tracks == nullptr) {
    fail(cKIND_NO_MEMORY);
    return nullptr;
  }
  Reading reading{{}, {}, notes};
  TrackEvents track;
  for (u16 t = 0; t < trackCount; ++t) {
    const bool read = readTrack(&track, cursor, remaining, t, &reading);
    const bool handed = track.handOver(&tracks[t], &counts[t]);
    if (read && !handed) fail(cKIND_NO_MEMORY);
    if (!read || !handed) {
      cMidi_DeleteEvents(tracks, static_cast<u16>(t + 1), counts);
      return nullptr;
    }
  }
  return tracks;
}

cMidiSong* decodeSong(const u8* image, u32 size, const char* name, FaultNotes* notes) {
  cMidiSong* song = cMidi_New();
  if (song == nullptr || (song->name = cMidi_NewName(name)) == nullptr) {
    fail(cKIND_NO_MEMORY);
    cMidi_Delete(song);
    return nullptr;
  }
  const u8* cursor = image;
  u32 remaining = size;
  song->header = cMidiDec_DecodeHeader(&cursor, &remaining);
  if (song->header != nullptr) {
    song->counts = cMidi_NewCount(song->header->trackCount);
    if (song->counts == nullptr) fail(cKIND_NO_MEMORY);
  }
  if (song->counts != nullptr) {
    song->tracks = decodeTracks(&cursor, &remaining, song->header->trackCount, song->counts, notes);
  }
  if (song->tracks == nullptr) {
    cMidi_Delete(song);
    return nullptr;
  }
  cError_SetError(C_ERROR(cMODULE_MIDIDEC, cKIND_SUCCESS));
  return song;
}

}  // namespace

SONAKIT_API u8 cMidiDec_GetMessageType(u8 status) { return messageType(status); }

SONAKIT_API cBool cMidiDec_ProcessMidiEvent(cMidiEvent* event, const u8** cursor, u32* remaining,
                                            u8 status, u32* trackRemaining) {
  return readMessageStep(channelParts, event, cursor, remaining, status, trackRemaining);
}

SONAKIT_API cBool cMidiDec_ProcessSysExEvent(cMidiEvent* event, const u8** cursor, u32* remaining,
                                             u8 status, u32* trackRemaining) {
  return readMessageStep(sysExParts, event, cursor, remaining, status, trackRemaining);
}

SONAKIT_API cBool cMidiDec_ProcessMetaEvent(cMidiEvent* event, const u8** cursor, u32* remaining,
                                            u8 status, u32* trackRemaining) {
  return readMessageStep(metaParts, event, cursor, remaining, status, trackRemaining);
}

SONAKIT_API cMidiHeader* cMidiDec_DecodeHeader(const u8** cursor, u32* remaining) {
  cMidiHeader* header = cMidi_NewHeader();
  if (header == nullptr) {
    fail(cKIND_NO_MEMORY);
    return nullptr;
  }
  u32 kind = cMIDIDEC_KIND_BAD_DATA;
  if (cBuffer_CanReadBuffer(remaining, kChunkHeaderBytes)) {
    const u32 id = cBuffer_GetIntBE(cursor);
    const u32 length = cBuffer_GetIntBE(cursor);
    if (id == cID_RIFF) {
      kind = cMIDIDEC_KIND_RIFF;
    } else if (id == cID_MTHD && length == kHeaderChunkLength &&
               cBuffer_CanReadBuffer(remaining, kHeaderChunkLength)) {
      header->format = cBuffer_GetShortBE(cursor);
      header->trackCount = cBuffer_GetShortBE(cursor);
      header->division = cBuffer_GetShortBE(cursor);
      if (header->division != 0) return header;
    }
  }
  fail(kind);
  cMidi_DeleteHeader(header);
  return nullptr;
}

SONAKIT_API cMidiEvent** cMidiDec_DecodeTracks(const u8** cursor, u32* remaining, u16 trackCount,
                                               u16* counts) {
  return decodeTracks(cursor, remaining, trackCount, counts, nullptr);
}

SONAKIT_API cMidiSong* cMidiDec(const u8* image, u32 size, const char* name) {
  return decodeSong(image, size, name, nullptr);
}

SONAKIT_API cMidiSong* cMidiDec_NotingFault(const u8* image, u32 size, const char* name,
                                            cMidiDecFault* fault) {
  FaultNotes notes{};
  cMidiSong* song = decodeSong(image, size, name, &notes);
  if (fault != nullptr) *fault = song != nullptr ? notes.first : notes.stop;
  return song;
}

SONAKIT_API cBool cMidiDec_Walk(const u8* image, u32 size, cMidiDecVisitor visit, void* context) {
  const u8* cursor = image;
  u32 remaining = size;
  cMidiHeader* header = cMidiDec_DecodeHeader(&cursor, &remaining);
  if (header == nullptr) return 0;
  StatusState state;
  bool read = true;
  for (u16 t = 0; read && t < header->trackCount; ++t) {
    read = visitTrack(t, &cursor, &remaining, &state, visit, context);
  }
  cMidi_DeleteHeader(header);
  if (read) cError_SetError(C_ERROR(cMODULE_MIDIDEC, cKIND_SUCCESS));
  return read ? 1 : 0;
}
