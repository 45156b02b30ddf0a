#include "sonakit/cMidiToSpm.h"

#include <cstring>

#include "base/cInternal.h"
#include "midi/cMidiChecked.h"
#include "midi/cMidiMerge.h"
#include "midi/cMidiNotes.h"
#include "midi/cMidiToSpmInternal.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "sonakit/cMidiPoly.h"

namespace {

constexpr int kChannels = cMIDIPOLY_CHANNELS;
constexpr u32 kMaxEvents = 0xFFFF;

cBool Fail(u32 kind) {
  cError_SetError(C_ERROR(cMODULE_MIDITOSPM, kind));
  return 0;
}

cMidiSong* FailSong(u32 kind, cMidiSong* partial) {
  cMidi_Delete(partial);
  Fail(kind);
  return nullptr;
}

// The analysis under the level's rules of a song whose arrays can be
// walked; its failures restated under this module.
cMidiPolyInfo* AnalyseWalkable(const cMidiSong* song, u8 gmLevel) {
  cMidiPolyInfo* info = cMidiChecked_GetPoly(song, gmLevel == cMIDITOSPM_GM1);
  if (info != nullptr) return info;
  const u32 code = cError_GetLastError();
  if (code == C_ERROR(cMODULE_MIDIPOLY, cMIDIPOLY_KIND_FORMAT_2)) {
    Fail(cMIDITOSPM_KIND_FORMAT_2);
  } else if (code == C_ERROR(cMODULE_MIDI, cKIND_NO_MEMORY)) {
    Fail(cKIND_NO_MEMORY);
  } else {
    Fail(cMIDITOSPM_KIND_BAD_SONG);
  }
  return nullptr;
}

// The analysis of any song.
cMidiPolyInfo* Analyse(const cMidiSong* song, u8 gmLevel) {
  if (!cMidiMerge_IsWalkable(song)) {
    Fail(cMIDITOSPM_KIND_BAD_SONG);
    return nullptr;
  }
  return AnalyseWalkable(song, gmLevel);
}

using Analyser = cMidiPolyInfo* (*)(const cMidiSong*, u8);

struct Table {
  u16* entries = nullptr;
  u8 count = 0;
};

// Entries of the channels in order whose MIP is not 0; false when memory
// runs out.
bool MakeTable(const u8* channels, int length, const u8 mip[kChannels], Table* table) {
  table->entries = static_cast<u16*>(cMem_Calloc(kChannels, sizeof(u16)));
  if (table->entries == nullptr) return Fail(cKIND_NO_MEMORY);
  table->count = 0;
  for (int k = 0; k < length && channels[k] != cMIDIPOLY_END_OF_LIST; ++k) {
    const u8 channel = channels[k];
    if (mip[channel] == 0) continue;
    table->entries[table->count++] = static_cast<u16>((channel << 8) | mip[channel]);
  }
  return true;
}

bool ChannelOrderTable(const cMidiPolyInfo* info, Table* table) {
  u8 channels[kChannels];
  for (u8 c = 0; c < kChannels; ++c) channels[c] = c;
  return MakeTable(channels, kChannels, info->mipChannelOrder, table);
}

bool PriorityOrderTable(const cMidiPolyInfo* info, Table* table) {
  return MakeTable(info->priority, kChannels, info->mipPriorityOrder, table);
}

// Hands a table with entries over; one without entries is a failure.
cBool HandOver(Table* table, u16** entries, u8* count) {
  if (table->count == 0) {
    cMem_Free(table->entries);
    return Fail(cMIDITOSPM_KIND_BAD_SONG);
  }
  *entries = table->entries;
  *count = table->count;
  cError_SetError(C_ERROR(cMODULE_MIDITOSPM, cKIND_SUCCESS));
  return 1;
}

cBool BuildOne(const cMidiSong* song, u16** entries, u8* count, u8 gmLevel,
               bool (*make)(const cMidiPolyInfo*, Table*)) {
  cMidiPolyInfo* info = Analyse(song, gmLevel);
  if (info == nullptr) return 0;
  Table table;
  const bool made = make(info, &table);
  cMidiPoly_Delete(info);
  if (!made) return 0;
  return HandOver(&table, entries, count);
}

bool IsUsable(const cMidiSong* song) { return cMidiMerge_HasTracks(song); }

// Records a track of the written song can hold: every event of its source
// track, and the table event on track 0.
u32 TrackRoom(const cMidiSong* source, u16 track) {
  const u32 wanted = source->counts[track] + (track == 0 ? 1u : 0u);
  return wanted < kMaxEvents ? wanted : kMaxEvents;
}

// False when track 0 would hold more events than a count can: a full track
// without a table to replace.
bool TrackZeroFits(const cMidiSong* source) {
  if (source->counts[0] < kMaxEvents) return true;
  for (u16 i = 0; i < source->counts[0]; ++i) {
    const cMidiEvent& event = source->tracks[0][i];
    if (cMidi_IsMIPTableEvent(event.bytes, event.byteCount)) return true;
  }
  return false;
}

// Gives every track of the written song its room at once, so that copying
// a track appends without growing its array.
bool ReserveTracks(const cMidiSong* source, cMidiSong* song) {
  for (u16 t = 0; t < source->header->trackCount; ++t) {
    const u32 room = TrackRoom(source, t);
    if (room == 0) continue;
    song->tracks[t] = static_cast<cMidiEvent*>(cMem_Alloc(room * sizeof(cMidiEvent)));
    if (song->tracks[t] == nullptr) return false;
  }
  return true;
}

u8* CopyMessage(const cMidiEvent& event) {
  auto* copy = static_cast<u8*>(cMem_Alloc(event.byteCount));
  if (copy != nullptr && event.byteCount > 0) std::memcpy(copy, event.bytes, event.byteCount);
  return copy;
}

// Walks a track's events but its polyphony tables, whose deltas go to the
// next event kept: `keep(event, delta)` gets each other event with its
// delta, `drop(event)` each table. Stops when `keep` fails.
template <typename Keep, typename Drop>
bool WalkWithoutTables(const cMidiEvent* events, u16 count, Keep&& keep, Drop&& drop) {
  u32 carried = 0;
  for (u16 i = 0; i < count; ++i) {
    const cMidiEvent& event = events[i];
    if (cMidi_IsMIPTableEvent(event.bytes, event.byteCount)) {
      carried = cMidiMerge_AddDeltas(carried, event.delta);
      drop(event);
      continue;
    }
    if (!keep(event, cMidiMerge_AddDeltas(carried, event.delta))) return false;
    carried = 0;
  }
  return true;
}

// A kept event as the written song holds it: note-offs written as 8n.
cMidiEvent Written(u32 delta, u16 byteCount, u8* bytes) {
  if (cMidiNotes_IsOff(bytes, byteCount)) bytes[0] &= 0x8F;
  return {delta, byteCount, bytes};
}

// Copies a track without polyphony tables, with note-offs written as 8n.
bool CopyWithoutTables(const cMidiSong* source, cMidiSong* song, u16 track) {
  cMidiEvent* written = song->tracks[track];
  u16& count = song->counts[track];
  const bool copied = WalkWithoutTables(
      source->tracks[track], source->counts[track],
      [&](const cMidiEvent& event, u32 delta) {
        u8* bytes = CopyMessage(event);
        if (bytes == nullptr) return false;
        written[count++] = Written(delta, event.byteCount, bytes);
        return true;
      },
      [](const cMidiEvent&) {});
  if (!copied) return false;
  if (count == 0) {
    cMem_Free(song->tracks[track]);
    song->tracks[track] = nullptr;
  }
  return true;
}

// Refuses what no table can be written into: a song that cannot be walked,
// a missing table, format 2.
cBool CheckWritable(const cMidiSong* song, const u16* table, u8 count) {
  if (!IsUsable(song) || (table == nullptr && count > 0)) return Fail(cMIDITOSPM_KIND_BAD_SONG);
  if (song->header->format == 2) return Fail(cMIDITOSPM_KIND_FORMAT_2);
  return 1;
}

// The song with the table as its first event and without its old tables.
cMidiSong* WriteTable(const cMidiSong* song, const u16* table, u8 count) {
  if (!CheckWritable(song, table, count)) return nullptr;
  const u16 trackCount = song->header->trackCount;
  cMidiSong* written = cMidiMerge_NewSongLike(song, song->header->format, trackCount);
  if (written == nullptr || !TrackZeroFits(song) || !ReserveTracks(song, written) ||
      !cMidi_SetMIPTable(&written->tracks[0][0], 0, table, count)) {
    return FailSong(cKIND_NO_MEMORY, written);
  }
  written->counts[0] = 1;
  for (u16 t = 0; t < trackCount; ++t) {
    if (!CopyWithoutTables(song, written, t)) return FailSong(cKIND_NO_MEMORY, written);
  }
  return written;
}

// Moves a track's events but its old tables down its own array, or into
// `target` after the events it holds; frees the tables' messages. The
// track's count becomes the events kept.
void KeepWithoutTables(cMidiSong* song, u16 track, cMidiEvent* target, u16 targetCount) {
  cMidiEvent* events = song->tracks[track];
  cMidiEvent* written = target != nullptr ? target : events;
  u16 count = target != nullptr ? targetCount : 0;
  WalkWithoutTables(
      events, song->counts[track],
      [&](const cMidiEvent& event, u32 delta) {
        written[count++] = Written(delta, event.byteCount, event.bytes);
        return true;
      },
      [](const cMidiEvent& event) { cMem_Free(event.bytes); });
  if (target != nullptr) cMem_Free(events);
  song->tracks[track] = written;
  song->counts[track] = count;
  if (count == 0) {
    cMem_Free(written);
    song->tracks[track] = nullptr;
  }
}

// What WriteTable writes, written over the song itself: its events keep
// their messages and move down their arrays, but for track 0, which takes
// the table in front in a new array. Everything that can fail comes first,
// so that a failure leaves the song as it was. The song is one the analysis
// took, which has refused what CheckWritable refuses, and the table has
// entries.
cBool RewriteWithTable(cMidiSong* song, const u16* table, u8 count) {
  if (!TrackZeroFits(song)) return Fail(cKIND_NO_MEMORY);
  auto* first = static_cast<cMidiEvent*>(cMem_Alloc(TrackRoom(song, 0) * sizeof(cMidiEvent)));
  if (first == nullptr || !cMidi_SetMIPTable(&first[0], 0, table, count)) {
    cMem_Free(first);
    return Fail(cKIND_NO_MEMORY);
  }
  KeepWithoutTables(song, 0, first, 1);
  for (u16 t = 1; t < song->header->trackCount; ++t) KeepWithoutTables(song, t, nullptr, 0);
  return 1;
}

// Both tables from one analysis; maxPolyphony, when given, receives the
// analysis' maximum polyphony of each channel.
cBool BuildBoth(const cMidiSong* song, u16** channelTable, u8* channelCount, u16** priorityTable,
                u8* priorityCount, u8 gmLevel, u8* maxPolyphony, Analyser analyse) {
  cMidiPolyInfo* info = analyse(song, gmLevel);
  if (info == nullptr) return 0;
  Table byChannel, byPriority;
  const bool made = ChannelOrderTable(info, &byChannel) && PriorityOrderTable(info, &byPriority);
  if (maxPolyphony != nullptr) std::memcpy(maxPolyphony, info->maxPolyphony, kChannels);
  cMidiPoly_Delete(info);
  if (!made || byChannel.count == 0 || byPriority.count == 0) {
    cMem_Free(byChannel.entries);
    cMem_Free(byPriority.entries);
    return made ? Fail(cMIDITOSPM_KIND_BAD_SONG) : 0;
  }
  *channelTable = byChannel.entries;
  *channelCount = byChannel.count;
  *priorityTable = byPriority.entries;
  *priorityCount = byPriority.count;
  cError_SetError(C_ERROR(cMODULE_MIDITOSPM, cKIND_SUCCESS));
  return 1;
}

// Both tables of one analysis, and the one of the order the caller asks
// for.
struct OrderedTable {
  u16* byChannel = nullptr;
  u16* byPriority = nullptr;
  u8 channelCount = 0;
  u8 priorityCount = 0;
  bool priority = false;

  ~OrderedTable() {
    cMem_Free(byChannel);
    cMem_Free(byPriority);
  }
  const u16* entries() const { return priority ? byPriority : byChannel; }
  u8 count() const { return priority ? priorityCount : channelCount; }
};

// False with the error word set when the song has no table.
bool BuildOrdered(const cMidiSong* song, u8 order, u8 gmLevel, u8* maxPolyphony,
                  OrderedTable* table, Analyser analyse) {
  table->priority = order == cMIDITOSPM_PRIORITY_ORDER;
  return BuildBoth(song, &table->byChannel, &table->channelCount, &table->byPriority,
                   &table->priorityCount, gmLevel, maxPolyphony, analyse) != 0;
}

cMidiSong* Convert(const cMidiSong* song, u8 order, u8 gmLevel) {
  if (song == nullptr) return FailSong(cMIDITOSPM_KIND_BAD_SONG, nullptr);
  OrderedTable table;
  if (!BuildOrdered(song, order, gmLevel, nullptr, &table, Analyse)) return nullptr;
  return WriteTable(song, table.entries(), table.count());
}

}  // namespace

SONAKIT_API cBool cMidiToSpm_BuildMIPTableCI(const cMidiSong* song, u16** table, u8* count,
                                             u8 gmLevel) {
  return BuildOne(song, table, count, gmLevel, ChannelOrderTable);
}

SONAKIT_API cBool cMidiToSpm_BuildMIPTableNN(const cMidiSong* song, u16** table, u8* count,
                                             u8 gmLevel) {
  return BuildOne(song, table, count, gmLevel, PriorityOrderTable);
}

SONAKIT_API cBool cMidiToSpm_BuildMIPTable(const cMidiSong* song, u16** channelTable,
                                           u8* channelCount, u16** priorityTable, u8* priorityCount,
                                           u8 gmLevel) {
  return BuildBoth(song, channelTable, channelCount, priorityTable, priorityCount, gmLevel, nullptr,
                   Analyse);
}

SONAKIT_API cMidiSong* cMidiToSpm_ApplyMIPTable(const cMidiSong* song, const u16* table, u8 count) {
  return WriteTable(song, table, count);
}

SONAKIT_API cMidiSong* cMidiToSpm_Convert(const cMidiSong* song, u8 order, u8 gmLevel) {
  return Convert(song, order, gmLevel);
}

SONAKIT_API cBool cMidiToSpm_Apply(cMidiSong** song, u8 order, u8 gmLevel) {
  return cMidiToSpm_ApplyKeepingPolyphony(song, order, gmLevel, nullptr);
}

cBool cMidiToSpm_ApplyKeepingPolyphony(cMidiSong** song, u8 order, u8 gmLevel,
                                       u8 maxPolyphony[cMIDIPOLY_CHANNELS]) {
  // The song's arrays are checked once, for the analysis and the rewrite.
  if (song == nullptr || !IsUsable(*song)) return Fail(cMIDITOSPM_KIND_BAD_SONG);
  OrderedTable table;
  if (!BuildOrdered(*song, order, gmLevel, maxPolyphony, &table, AnalyseWalkable)) return 0;
  return RewriteWithTable(*song, table.entries(), table.count());
}

cBool cMidiChecked_GetMIPTable(const cMidiSong* song, u16** table, u8* count) {
  if (song->header->trackCount == 0) return Fail(cMIDITOSPM_KIND_BAD_SONG);
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    for (u16 i = 0; i < song->counts[t]; ++i) {
      const cMidiEvent& event = song->tracks[t][i];
      if (!cMidi_IsMIPTableEvent(event.bytes, event.byteCount)) continue;
      cMidi_GetMIPTable(event.bytes, event.byteCount, table, count);
      return 1;
    }
  }
  return Fail(cMIDITOSPM_KIND_NO_TABLE);
}

SONAKIT_API cBool cMidiToSpm_GetMIPTable(const cMidiSong* song, u16** table, u8* count) {
  if (!cMidiMerge_IsWalkable(song)) return Fail(cMIDITOSPM_KIND_BAD_SONG);
  return cMidiChecked_GetMIPTable(song, table, count);
}

SONAKIT_API void cMidiToSpm_DeleteMIPTable(void* table) { cMem_Free(table); }
