/*
 * Prepares a song for use with a DLS collection: it becomes format 1, with a fixed prefix event at
 * the front of each track whose patch the collection holds. cMidiToBtnk_Convert copies the tracks
 * without old prefixes and polyphony tables, reads the collection's inventory, splits the copy by
 * channel and only then inserts prefixes, since the split decides which events share a track. The
 * source stays untouched until cMidiToBtnk_Apply swaps the finished song in.
 */
#include "sonakit/cMidiToBtnk.h"

#include <cstring>

#include "base/cInternal.h"
#include "midi/cMidiMerge.h"
#include "sonakit/cDlsInst.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "sonakit/cMidiToMidi.h"

namespace {

constexpr u8 kDlsPrefix[] = {0xFF, 0x60, 0x01, 0x03};

cMidiSong* Fail(u32 kind, cMidiSong* partial) {
  cMidi_Delete(partial);
  cError_SetError(C_ERROR(cMODULE_MIDITOBTNK, kind));
  return nullptr;
}

bool IsDlsPrefix(const cMidiEvent& event) {
  // The length is compared first, so memcmp never reads past a shorter message.
  return event.byteCount == sizeof kDlsPrefix &&
         std::memcmp(event.bytes, kDlsPrefix, sizeof kDlsPrefix) == 0;
}

bool IsLeftOut(const cMidiEvent& event) {
  return IsDlsPrefix(event) || cMidi_IsMIPTableEvent(event.bytes, event.byteCount);
}

// Copies a track without prefixes and polyphony tables (their deltas go to
// the next event kept), with note-offs written as 8n, closed by an
// end-of-track event.
bool CopyCleanTrack(const cMidiSong* source, cMidiSong* song, cMidiMergeOutput& output, u16 track) {
  u32 carried = 0;
  for (u16 i = 0; i < source->counts[track]; ++i) {
    const cMidiEvent& event = source->tracks[track][i];
    if (IsLeftOut(event)) {
      // The time of a dropped event is kept: a table with delta 10 before a note with delta 5
      // gives the note delta 15.
      carried = cMidiMerge_AddDeltas(carried, event.delta);
      continue;
    }
    if (!output.Append(track, cMidiMerge_AddDeltas(carried, event.delta), event)) return false;
    carried = 0;
    // Looked up anew for each event, since Append may move the track's array when it grows.
    cMidiEvent& copy = song->tracks[track][song->counts[track] - 1];
    // Clears the bit that tells 9n from 8n and keeps the channel: 93 becomes 83, while 83 stays as
    // it is.
    if (cMidi_IsNoteOffEvent(copy.bytes, copy.byteCount)) copy.bytes[0] &= 0x8F;
  }
  const u16 count = song->counts[track];
  const cMidiEvent* last = count == 0 ? nullptr : &song->tracks[track][count - 1];
  if (last != nullptr && cMidi_IsEndOfTrackEvent(last->bytes, last->byteCount)) return true;
  return output.AppendEndOfTrack(track, 0);
}

// The first program, bank LSB and bank MSB of the track, whatever their
// channel; false when any of the three is missing.
bool FirstPatch(const cMidiEvent* events, u16 count, u8* program, u8* lsb, u8* msb) {
  bool haveProgram = false, haveLsb = false, haveMsb = false;
  for (u16 i = 0; i < count && !(haveProgram && haveLsb && haveMsb); ++i) {
    const cMidiEvent& event = events[i];
    if (!haveProgram && cMidi_IsProgramChange(event.bytes, event.byteCount)) {
      *program = cMidi_GetProgramChange(event.bytes, event.byteCount);
      haveProgram = true;
    } else if (!haveLsb && cMidi_IsBankSelectLSB(event.bytes, event.byteCount)) {
      *lsb = event.bytes[2];
      haveLsb = true;
    } else if (!haveMsb && cMidi_IsBankSelectMSB(event.bytes, event.byteCount)) {
      *msb = event.bytes[2];
      haveMsb = true;
    }
  }
  return haveProgram && haveLsb && haveMsb;
}

bool InsertPrefixes(cMidiSong* song, const cDlsInventory* inventory) {
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    u8 program = 0, lsb = 0, msb = 0;
    // After the split a track behind track 0 holds the messages of one channel, so the three
    // values found belong together.
    if (!FirstPatch(song->tracks[t], song->counts[t], &program, &lsb, &msb)) continue;
    if (!cDlsInst_GetInstStatus(inventory, program, lsb, msb)) continue;
    auto* bytes = static_cast<u8*>(cMem_Alloc(sizeof kDlsPrefix));
    if (bytes == nullptr) return false;
    std::memcpy(bytes, kDlsPrefix, sizeof kDlsPrefix);
    // The message is allocated before the event is inserted, so a failure leaves no event without
    // bytes. Once stored in the event, the bytes belong to the song.
    cMidiEvent* prefix = cMidi_InsertEvent(&song->tracks[t], &song->counts[t], 0);
    if (prefix == nullptr) {
      cMem_Free(bytes);
      return false;
    }
    *prefix = {0, sizeof kDlsPrefix, bytes};
  }
  return true;
}

}  // namespace

SONAKIT_API cMidiSong* cMidiToBtnk_Convert(const cMidiSong* song, cDlsRoot* collection) {
  if (!cMidiMerge_HasTracks(song)) return Fail(cMIDITOBTNK_KIND_BAD_SONG, nullptr);
  if (song->header->format == 2) return Fail(cMIDITOBTNK_KIND_FORMAT_2, nullptr);
  const u16 trackCount = song->header->trackCount;
  cMidiSong* prepared = cMidiMerge_NewSongLike(song, song->header->format, trackCount);
  if (prepared == nullptr) return Fail(cKIND_NO_MEMORY, nullptr);
  {
    // The block ends the output's life before the format conversion replaces the song and the
    // prefixes grow its tracks.
    cMidiMergeOutput output(prepared);
    for (u16 t = 0; t < trackCount; ++t) {
      if (!CopyCleanTrack(song, prepared, output, t)) return Fail(cKIND_NO_MEMORY, prepared);
    }
  }
  cDlsInventory* inventory = nullptr;
  if (collection != nullptr) {
    inventory = cDlsInst_GetInstruments(collection);
    if (inventory == nullptr) return Fail(cMIDITOBTNK_KIND_NO_INVENTORY, prepared);
  }
  // On success prepared points to a new song and the old one is gone; on failure it is unchanged
  // and still has to be deleted here.
  if (!cMidiToMidi_FormatApply(&prepared, 1)) {
    cDlsInst_Delete(inventory);
    return Fail(cMIDITOBTNK_KIND_BAD_SONG, prepared);
  }
  const bool inserted = inventory == nullptr || InsertPrefixes(prepared, inventory);
  cDlsInst_Delete(inventory);
  if (!inserted) return Fail(cKIND_NO_MEMORY, prepared);
  return prepared;
}

SONAKIT_API cBool cMidiToBtnk_Apply(cMidiSong** song, cDlsRoot* collection) {
  // Fail returns a null pointer, so the comparison yields 0 after the error is stored.
  if (song == nullptr) return Fail(cMIDITOBTNK_KIND_BAD_SONG, nullptr) != nullptr;
  cMidiSong* prepared = cMidiToBtnk_Convert(*song, collection);
  if (prepared == nullptr) return 0;
  cMidi_Delete(*song);
  *song = prepared;
  return 1;
}
