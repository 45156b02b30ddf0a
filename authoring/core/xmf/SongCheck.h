// Finds damage in a Standard MIDI File that the library's reader takes but
// stricter readers and players refuse, so that such a song never goes into a
// file the program writes.
#ifndef MELVANE_CORE_XMF_SONGCHECK_H
#define MELVANE_CORE_XMF_SONGCHECK_H

#include <sonakit/cMidi.h>
#include <sonakit/cTypes.h>

#include <optional>

#include "files/LibraryDelete.h"

// A channel message holding a data byte of 0x80 or more: a strict reader
// takes that byte for a status byte and reads the rest of the track
// differently, or not at all.
struct SongFault {
  u32 track;  // counted from 1
  u32 event;  // counted from 1 within its track
  u8 dataByte;
};

// A song as the library's reader reads it, with its first fault noted in
// the same reading: none when it has none or cannot be decoded at all (its
// readers then refuse it with their own message).
struct CheckedSong {
  LibraryPtr<cMidiSong> song;  // null when the reader refuses the image
  std::optional<SongFault> fault;
};

CheckedSong ReadCheckedSong(const u8* image, u32 size);

#endif  // MELVANE_CORE_XMF_SONGCHECK_H
