// Finds damage in a Standard MIDI File that the library's reader takes but
// stricter readers and players refuse, so that such a song never goes into a
// file the program writes, and what a song lacks that players make up for.
#ifndef MELVANE_CORE_XMF_SONGCHECK_H
#define MELVANE_CORE_XMF_SONGCHECK_H

#include <sonakit/cMidi.h>
#include <sonakit/cTypes.h>

#include <optional>

#include "files/LibraryDelete.h"

// What a strict reader refuses. A channel message holding a data byte of
// 0x80 or more: a strict reader takes that byte for a status byte and reads
// the rest of the track differently, or not at all. A delta time, or the
// length of a system-exclusive or meta event, longer than four bytes: the
// library keeps its low 32 bits, players skip the song's notes or wait for
// weeks. Running status in a track before the track gives a status byte of
// its own: the library takes the status of the track before, a strict
// reader refuses the track.
struct SongFault {
  enum class Kind { DataByte, LongDelta, LongLength, CarriedStatus };
  Kind kind;
  u32 track;  // counted from 1
  u32 event;  // counted from 1 within its track
  u8 status;  // the event's status byte: 0xFF for a meta event
  u8 dataByte;
  u32 quantityBytes;  // the bytes the long delta or length takes
};

// A song as the library's reader reads it, with its first fault noted in
// the same reading: none when it has none. A song the reader refuses has
// the fault of the event it stopped at when that is a delta or length
// longer than four bytes, and none otherwise (its readers then refuse it
// with their own message).
struct CheckedSong {
  LibraryPtr<cMidiSong> song;  // null when the reader refuses the image
  std::optional<SongFault> fault;
  // The first track (counted from 1) whose last event is not End of Track;
  // players end such a track at its last event.
  std::optional<u32> trackWithoutEnd;
};

CheckedSong ReadCheckedSong(const u8* image, u32 size);

#endif  // MELVANE_CORE_XMF_SONGCHECK_H
