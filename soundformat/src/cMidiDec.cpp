/*
 * Decodes a Standard MIDI File image into a cMidiSong. cMidiDec reads the header, allocates the
 * event counts and then reads the tracks in order, all moving one cursor and one count of bytes
 * left. Each track is walked twice: countEvents steps over the events with an EventSkipper, then
 * readTrack reads them into an array allocated once for that number, so both walks must accept and
 * reject the same input. One StatusState runs through all tracks. Failures set the error word, and
 * cMidiDec then deletes the partly built song.
 */
#include "sonakit/cMidiDec.h"

#include <algorithm>
#include <cstring>

#include "cInternal.h"
#include "sonakit/cBuffer.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "sonakit/cMidi.h"

namespace {

constexpr u32 kMThd = C_FOURCC('M', 'T', 'h', 'd');
constexpr u32 kMTrk = C_FOURCC('M', 'T', 'r', 'k');
constexpr u32 kRIFF = C_FOURCC('R', 'I', 'F', 'F');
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

// Consumes n bytes of both the image and the current track chunk; false
// when either has fewer left. An event never reaches past its chunk.
bool takeTrackBytes(u32* remaining, u32* trackRemaining, u32 n) {
  // The chunk is tested first because cBuffer_CanReadBuffer takes the bytes off `remaining` when
  // it succeeds; a refused request leaves both counts alone.
  if (n > *trackRemaining || !cBuffer_CanReadBuffer(remaining, n)) return false;
  *trackRemaining -= n;
  return true;
}

// Reads one variable-length quantity of the current track chunk.
bool readTrackVarLen(const u8** cursor, u32* remaining, u32* trackRemaining, u32* value,
                     u32* size) {
  if (!cBuffer_CanReadVarLen(remaining, *cursor)) return false;
  *value = cBuffer_GetVarLen(cursor, size);
  if (*size > *trackRemaining) return false;
  *trackRemaining -= *size;
  return true;
}

// Gives the event a zeroed message of 'prefix' bytes, then the length
// quantity as the file holds it and 'length' data bytes read from the track.
cBool readLengthPrefixedMessage(cMidiEvent* event, const u8** cursor, u32* remaining,
                                u32* trackRemaining, const u8* prefix, u32 prefixCount) {
  // Kept so that the length bytes can be copied exactly as the file holds them, not encoded anew.
  const u8* lengthStart = *cursor;
  u32 length = 0;
  u32 lengthBytes = 0;
  if (!readTrackVarLen(cursor, remaining, trackRemaining, &length, &lengthBytes)) {
    return failBadData();
  }
  // Summed in 64 bits so that a huge length cannot wrap back under the limit, which is the most
  // the u16 byteCount can hold. A meta event FF 03 05 with five characters gives 2 + 1 + 5 = 8.
  const uint64_t byteCount = uint64_t{prefixCount} + lengthBytes + length;
  if (byteCount > kMaxMessageBytes) return failBadData();
  event->byteCount = static_cast<u16>(byteCount);
  // From here the event holds the block, even when reading the data fails below; the event is
  // already counted in its track and is deleted with it.
  event->bytes = static_cast<u8*>(cMem_Alloc(byteCount));
  if (event->bytes == nullptr) return fail(cKIND_NO_MEMORY);
  u8* out = event->bytes;
  cBuffer_SetByteN(&out, prefix, prefixCount);
  cBuffer_SetByteN(&out, lengthStart, lengthBytes);
  // A message without data may end the image, where there is no byte left to take.
  if (length == 0) return 1;
  if (!takeTrackBytes(remaining, trackRemaining, length)) return failBadData();
  cBuffer_SetByteN(&out, *cursor, length);
  cBuffer_SkipByteN(cursor, length);
  return 1;
}

// Event array of one track while it is read, allocated once for the number
// of events the track's reading will append (see countEvents).
struct TrackEvents {
  cMidiEvent* events = nullptr;
  u32 count = 0;
  u32 capacity = 0;

  // Room for `n` events; false (out of memory) when it cannot be had.
  bool reserve(u32 n) {
    capacity = n;
    if (capacity == 0) return true;
    events = static_cast<cMidiEvent*>(cMem_Alloc(capacity * sizeof(cMidiEvent)));
    return events != nullptr || fail(cKIND_NO_MEMORY);
  }

  // A new zeroed record at the end; NULL (bad data) when the track holds
  // more events than a count can.
  cMidiEvent* add() {
    // The array never grows: countEvents gives at most 65535, so a track with more events fails at
    // this point.
    if (count >= capacity) {
      failBadData();
      return nullptr;
    }
    // A zeroed record has no bytes block yet, so an event that fails early can still be deleted.
    events[count] = cMidiEvent{};
    return &events[count++];
  }

  // Hands the array over; NULL for a track without events.
  cMidiEvent* release() {
    // Must be called whatever the outcome of reading, as there is no destructor to free the array.
    if (count != 0) return events;
    cMem_Free(events);
    return nullptr;
  }
};

// F1 to F6 and F8 to FE count as cMIDIDEC_OTHER together with the data bytes below 80, so
// readEvent takes them for the start of an event under running status.
u8 messageType(u8 status) {
  if (status == kMetaStatus) return cMIDIDEC_META;
  if (status >= 0x80 && status <= 0xEF) return cMIDIDEC_CHANNEL;
  if (status == 0xF0 || status == 0xF7) return cMIDIDEC_SYSEX;
  return cMIDIDEC_OTHER;
}

cBool readChannelMessage(cMidiEvent* event, const u8** cursor, u32* remaining, u8 status,
                         u32* trackRemaining) {
  // Statuses C0 to DF carry one data byte, the other channel messages two: C5 gives 2 bytes in
  // all, 93 gives 3.
  const u32 dataBytes = status >= 0xC0 && status <= 0xDF ? 1 : 2;
  event->byteCount = static_cast<u16>(dataBytes + 1);
  event->bytes = static_cast<u8*>(cMem_Alloc(dataBytes + 1));
  if (event->bytes == nullptr) return fail(cKIND_NO_MEMORY);
  event->bytes[0] = status;
  if (!takeTrackBytes(remaining, trackRemaining, dataBytes)) return failBadData();
  std::memcpy(event->bytes + 1, *cursor, dataBytes);
  cBuffer_SkipByteN(cursor, dataBytes);
  return 1;
}

cBool readSysExMessage(cMidiEvent* event, const u8** cursor, u32* remaining, u8 status,
                       u32* trackRemaining) {
  return readLengthPrefixedMessage(event, cursor, remaining, trackRemaining, &status, 1);
}

cBool readMetaMessage(cMidiEvent* event, const u8** cursor, u32* remaining, u8 status,
                      u32* trackRemaining) {
  if (!takeTrackBytes(remaining, trackRemaining, 1)) return failBadData();
  // The type byte follows the status, and both precede the length in the stored message.
  const u8 prefix[2] = {status, cBuffer_GetByte(cursor)};
  return readLengthPrefixedMessage(event, cursor, remaining, trackRemaining, prefix, 2);
}

// Running status shared by all tracks of one reading.
struct StatusState {
  // Kind and status of the event just read, meta events included.
  u8 previousKind = 0;
  u8 previousStatus = 0;
  // Kind of the latest event that was not meta and, below, the latest status byte other than FF:
  // what an event without a status byte uses.
  u8 savedKind = 0;
  u8 lastStatus = 0;
};

bool readEvent(cMidiEvent* event, const u8** cursor, u32* remaining, u32* trackRemaining,
               StatusState* state) {
  u32 deltaBytes = 0;
  if (!readTrackVarLen(cursor, remaining, trackRemaining, &event->delta, &deltaBytes)) {
    return false;
  }
  // Runs before the new event's kind is known, so that a meta event does not disturb running
  // status. After 90 3C 40 and FF 01 00, an event whose first byte after the delta is 3E still
  // gets the channel kind and status 90.
  if (state->previousStatus != kMetaStatus) state->savedKind = state->previousKind;
  if (*remaining == 0) return false;
  u8 kind = messageType(**cursor);
  u8 status = 0;
  // No status byte: the byte stays unread as the first one after the status in the message.
  if (kind == cMIDIDEC_OTHER) {
    kind = state->savedKind;
    status = state->lastStatus;
  } else {
    if (!takeTrackBytes(remaining, trackRemaining, 1)) return false;
    status = cBuffer_GetByte(cursor);
    if (status != kMetaStatus) state->lastStatus = status;
  }
  cBool read = 0;
  switch (kind) {
    case cMIDIDEC_CHANNEL:
      read = readChannelMessage(event, cursor, remaining, status, trackRemaining);
      break;
    case cMIDIDEC_SYSEX:
      read = readSysExMessage(event, cursor, remaining, status, trackRemaining);
      break;
    case cMIDIDEC_META:
      read = readMetaMessage(event, cursor, remaining, status, trackRemaining);
      break;
    default:
      break;
  }
  state->previousKind = kind;
  state->previousStatus = status;
  return read != 0;
}

// The walk of one event without keeping it, for counting a track's events
// before they are read. It makes the checks that reading makes, on a copy
// of the reading state, and reports no progress.
class EventSkipper {
 public:
  // The state is copied, so counting leaves the reader's running status untouched.
  EventSkipper(const u8* at, u32 remaining, u32 trackRemaining, const StatusState& state)
      : at_(at), remaining_(remaining), trackRemaining_(trackRemaining), state_(state) {}

  // Same bound as the loop in readTrack; an event needs at least a delta byte and one more.
  bool TrackHasMore() const { return trackRemaining_ >= 2; }

  bool Skip() {
    u32 delta = 0;
    if (!VarLen(&delta)) return false;
    if (state_.previousStatus != kMetaStatus) state_.savedKind = state_.previousKind;
    if (remaining_ == 0) return false;
    u8 kind = messageType(*at_);
    u8 status = 0;
    if (kind == cMIDIDEC_OTHER) {
      kind = state_.savedKind;
      status = state_.lastStatus;
    } else {
      status = *at_;
      if (!Bytes(1)) return false;
      if (status != kMetaStatus) state_.lastStatus = status;
    }
    state_.previousKind = kind;
    state_.previousStatus = status;
    switch (kind) {
      case cMIDIDEC_CHANNEL:
        return Bytes(status >= 0xC0 && status <= 0xDF ? 1 : 2);
      case cMIDIDEC_SYSEX:
        return LengthPrefixed(1);
      case cMIDIDEC_META:
        return Bytes(1) && LengthPrefixed(2);
      default:
        return false;
    }
  }

 private:
  // As takeTrackBytes.
  bool Bytes(u32 n) {
    // Refuses even n = 0 at the end of the image, which is why LengthPrefixed does not call it for
    // an empty message.
    if (n > trackRemaining_ || remaining_ == 0 || remaining_ < n) return false;
    at_ += n;
    remaining_ -= n;
    trackRemaining_ -= n;
    return true;
  }

  // As readTrackVarLen.
  bool VarLen(u32* value) {
    u32 size = 0;
    *value = 0;
    // Tests for the end of the image before each byte. The bytes 81 48 give (1 << 7) | 0x48 = 200.
    for (;;) {
      if (size == remaining_) return false;
      const u8 byte = at_[size++];
      *value = (*value << 7) | (byte & 0x7Fu);
      if ((byte & 0x80u) == 0) break;
    }
    if (size > trackRemaining_) return false;
    at_ += size;
    remaining_ -= size;
    trackRemaining_ -= size;
    lastVarLenSize_ = size;
    return true;
  }

  // As readLengthPrefixedMessage.
  bool LengthPrefixed(u32 prefixCount) {
    u32 length = 0;
    if (!VarLen(&length)) return false;
    // lastVarLenSize_ is the size of the length quantity, left by the VarLen call just above.
    if (uint64_t{prefixCount} + lastVarLenSize_ + length > kMaxMessageBytes) return false;
    return length == 0 || Bytes(length);
  }

  const u8* at_;
  u32 remaining_;
  u32 trackRemaining_;
  u32 lastVarLenSize_ = 0;
  StatusState state_;
};

// The number of events that reading a track chunk of the given length
// appends: each event the chunk holds, or those up to and including the one
// at which reading fails; at most one more than a track can hold.
u32 countEvents(const u8* cursor, u32 remaining, u32 trackLength, const StatusState& state) {
  EventSkipper skipper(cursor, remaining, trackLength, state);
  u32 count = 0;
  while (skipper.TrackHasMore() && count < kMaxEvents) {
    // Counted before it is skipped, since reading also appends an event before it finds it broken.
    ++count;
    if (!skipper.Skip()) break;
  }
  return count;
}

// Reads one track chunk into the events; false with the error word set.
bool readTrack(TrackEvents* track, const u8** cursor, u32* remaining, StatusState* state) {
  if (!cBuffer_CanReadBuffer(remaining, kChunkHeaderBytes)) return failBadData();
  if (cBuffer_GetIntBE(cursor) != kMTrk) return failBadData();
  u32 trackRemaining = cBuffer_GetIntBE(cursor);
  // Counts from the current position and status, so it must run before any event of this track is
  // read.
  if (!track->reserve(countEvents(*cursor, *remaining, trackRemaining, *state))) return false;
  while (trackRemaining >= 2) {
    cMidiEvent* event = track->add();
    if (event == nullptr) return false;
    if (!readEvent(event, cursor, remaining, &trackRemaining, state)) return failBadData();
  }
  return true;
}

}  // namespace

SONAKIT_API u8 cMidiDec_GetMessageType(u8 status) { return messageType(status); }

// The status byte must already be taken; the cursor stands at the first data byte.
SONAKIT_API cBool cMidiDec_ProcessMidiEvent(cMidiEvent* event, const u8** cursor, u32* remaining,
                                            u8 status, u32* trackRemaining) {
  return readChannelMessage(event, cursor, remaining, status, trackRemaining);
}

SONAKIT_API cBool cMidiDec_ProcessSysExEvent(cMidiEvent* event, const u8** cursor, u32* remaining,
                                             u8 status, u32* trackRemaining) {
  return readSysExMessage(event, cursor, remaining, status, trackRemaining);
}

SONAKIT_API cBool cMidiDec_ProcessMetaEvent(cMidiEvent* event, const u8** cursor, u32* remaining,
                                            u8 status, u32* trackRemaining) {
  return readMetaMessage(event, cursor, remaining, status, trackRemaining);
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
    if (id == kRIFF) {
      // An image that starts as RIFF gets its own error kind, so callers can tell it from damaged
      // data.
      kind = cMIDIDEC_KIND_RIFF;
    } else if (id == kMThd && length == kHeaderChunkLength &&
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
  cMidiEvent** tracks = cMidi_NewEvents(trackCount);
  if (tracks == nullptr) {
    fail(cKIND_NO_MEMORY);
    return nullptr;
  }
  // Lives outside the loop, so running status carries over from one track to the next.
  StatusState state;
  for (u16 t = 0; t < trackCount; ++t) {
    TrackEvents track;
    const bool read = readTrack(&track, cursor, remaining, &state);
    // Count and array are stored before the result is looked at, because the cleanup below covers
    // the failed track too, hence t + 1.
    counts[t] = static_cast<u16>(track.count);
    tracks[t] = track.release();
    if (!read) {
      cMidi_DeleteEvents(tracks, static_cast<u16>(t + 1), counts);
      return nullptr;
    }
  }
  return tracks;
}

SONAKIT_API cMidiSong* cMidiDec(const u8* image, u32 size, const char* name) {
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
    song->tracks =
        cMidiDec_DecodeTracks(&cursor, &remaining, song->header->trackCount, song->counts);
  }
  // One test covers the header, the counts and the tracks: a failed step leaves `tracks` null and
  // has already set the error word.
  if (song->tracks == nullptr) {
    cMidi_Delete(song);
    return nullptr;
  }
  // Replaces any code left by an earlier call.
  cError_SetError(C_ERROR(cMODULE_MIDIDEC, cKIND_SUCCESS));
  return song;
}
