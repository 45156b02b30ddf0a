#include "sonakit/cMidiPoly.h"

#include <cstring>

#include "base/cInternal.h"
#include "midi/cMidiChecked.h"
#include "midi/cMidiMerge.h"
#include "midi/cMidiNotes.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

constexpr int kChannels = cMIDIPOLY_CHANNELS;
constexpr u8 kDrumChannel = 9;
constexpr u8 kLowestDrumKey = 35;
constexpr u8 kHighestDrumKey = 81;
constexpr u32 kSlotBytes = 3;
constexpr int kMaxLevel = 255;

// A counted note in play order, with the event it came from.
struct Note {
  bool on;
  u8 channel;
  u8 key;
  u8 level;
  u16 track;
  u16 index;
};

cMidiPolyInfo* Fail(u32 code, cMidiPolyInfo* partial) {
  cMidiPoly_Delete(partial);
  cError_SetError(code);
  return nullptr;
}

bool IsDrumKey(u8 key) { return key >= kLowestDrumKey && key <= kHighestDrumKey; }

// A note-on or note-off that the rules count; its channel and key.
bool IsCountedNote(const cMidiEvent& event, bool gm1, Note* note) {
  // Only 8n and 9n messages can be notes.
  if (event.bytes == nullptr || event.byteCount == 0 || (event.bytes[0] & 0xE0) != 0x80) {
    return false;
  }
  const bool on = cMidiNotes_IsOn(event.bytes, event.byteCount);
  if (!on && !cMidiNotes_IsOff(event.bytes, event.byteCount)) return false;
  const u8 channel = event.bytes[0] & 0x0F;
  const u8 key = event.byteCount >= 2 ? event.bytes[1] : 0;
  if (gm1 && channel == kDrumChannel && !IsDrumKey(key)) return false;
  *note = {on, channel, key, 0, 0, 0};
  return true;
}

u8 Saturated(int value) { return static_cast<u8>(value > kMaxLevel ? kMaxLevel : value); }

bool MakeRecord(const cMidiSong* song, cMidiPolyInfo** out) {
  cMidiPolyInfo* info = cMidiPoly_New();
  *out = info;
  if (info == nullptr) return false;
  const u16 trackCount = song->header->trackCount;
  info->trackCount = trackCount;
  info->counts = static_cast<u16*>(cMem_Calloc(trackCount, sizeof(u16)));
  info->levels = static_cast<u8**>(cMem_Calloc(trackCount, sizeof(u8*)));
  if (info->counts == nullptr || info->levels == nullptr) return false;
  for (u16 t = 0; t < trackCount; ++t) {
    if (song->counts[t] == 0) continue;
    info->levels[t] = static_cast<u8*>(cMem_Calloc(song->counts[t], 1));
    if (info->levels[t] == nullptr) return false;
    info->counts[t] = song->counts[t];
  }
  return true;
}

u32 EventCount(const cMidiSong* song) {
  u32 count = 0;
  for (u16 t = 0; t < song->header->trackCount; ++t) count += song->counts[t];
  return count;
}

// The counted notes in play order and their number; counts the note-ons of
// each channel and marks the channels that have one. Each track starts at its
// first note-on: a note-off before it ends nothing the track started.
bool CollectNotes(const cMidiSong* song, bool gm1, Note* notes, u32* count, cMidiPolyInfo* info,
                  bool marked[kChannels]) {
  cMidiMerge merge;
  auto* started = static_cast<bool*>(cMem_Calloc(song->header->trackCount, sizeof(bool)));
  if (started == nullptr || !merge.Start(song, false)) {
    cMem_Free(started);
    return false;
  }
  u32 n = 0;
  cMidiMergeItem item;
  while (merge.Next(&item)) {
    const cMidiEvent& event = *item.event;
    started[item.track] = started[item.track] || cMidiNotes_IsOn(event.bytes, event.byteCount);
    Note note;
    if (!started[item.track] || !IsCountedNote(event, gm1, &note)) continue;
    note.track = item.track;
    note.index = item.index;
    notes[n++] = note;
    if (!note.on) continue;
    ++info->noteOnCounts[note.channel];
    marked[note.channel] = true;
  }
  cMem_Free(started);
  *count = n;
  return true;
}

// Channels from most to fewest note-ons by the exchange procedure (which
// does not keep channel order among equal counts); only marked channels
// enter the list, the rest of which is 0xFF.
void OrderByPriority(cMidiPolyInfo* info, const bool marked[kChannels]) {
  struct Pair {
    u32 count;
    u8 channel;
  } pairs[kChannels];
  for (u8 c = 0; c < kChannels; ++c) pairs[c] = {info->noteOnCounts[c], c};
  for (int p = 0; p < kChannels; ++p) {
    for (int j = 0; j < kChannels; ++j) {
      if (pairs[j].count < pairs[p].count) {
        const Pair swap = pairs[p];
        pairs[p] = pairs[j];
        pairs[j] = swap;
      }
    }
  }
  int listed = 0;
  for (const Pair& pair : pairs) {
    if (marked[pair.channel]) info->priority[listed++] = pair.channel;
  }
  while (listed < kChannels) info->priority[listed++] = cMIDIPOLY_END_OF_LIST;
}

// The first free slot of the sounding-notes table takes the note; a full
// table drops it.
void SetLevel(u8* table, u8 channel, u8 key, u8 level) {
  for (u32 slot = 0; slot < cMIDIPOLY_SLOTS; ++slot) {
    u8* bytes = table + slot * kSlotBytes;
    if (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0) {
      bytes[0] = channel;
      bytes[1] = key;
      bytes[2] = level;
      return;
    }
  }
}

// The level of the first slot holding the channel and key, which is freed;
// cMIDIPOLY_NO_LEVEL when none does.
u8 TakeLevel(u8* table, u8 channel, u8 key) {
  for (u32 slot = 0; slot < cMIDIPOLY_SLOTS; ++slot) {
    u8* bytes = table + slot * kSlotBytes;
    if (bytes[0] == channel && bytes[1] == key) {
      const u8 level = bytes[2];
      std::memset(bytes, 0, kSlotBytes);
      return level;
    }
  }
  return cMIDIPOLY_NO_LEVEL;
}

// The MIP values of one order of the channels with a counted note-on. Each
// place in the list keeps the active notes of the channels from the start of
// the list up to it, and the highest of them seen at a note-on; a note
// starting or ending on a channel changes the sums from its place on. A
// peak is never below its sum (sums only fall between note-ons), so a
// note-on raises only the peaks whose sums it raised.
class MipList {
 public:
  MipList(const u8* channels, int length) : channels_(channels), length_(length) {
    for (int k = 0; k < length; ++k) place_[channels[k]] = k;
  }

  void NoteOn(u8 channel) {
    for (int k = place_[channel]; k < kChannels; ++k) {
      ++sum_[k];
      peak_[k] = peak_[k] > sum_[k] ? peak_[k] : sum_[k];
    }
  }

  void NoteOff(u8 channel) {
    for (int k = place_[channel]; k < kChannels; ++k) --sum_[k];
  }

  void Store(u8 mip[kChannels]) const {
    for (int k = 0; k < length_; ++k) mip[channels_[k]] = Saturated(peak_[k]);
  }

 private:
  const u8* channels_;
  int length_;
  int place_[kChannels] = {};
  int sum_[kChannels] = {};
  int peak_[kChannels] = {};
};

// Plays the notes through: levels of every note and the MIP values.
void Play(Note* notes, u32 count, cMidiPolyInfo* info, const bool marked[kChannels]) {
  u8 channelList[kChannels];
  int listLength = 0;
  for (u8 c = 0; c < kChannels; ++c) {
    if (marked[c]) channelList[listLength++] = c;
  }
  MipList byChannel(channelList, listLength);
  MipList byPriority(info->priority, listLength);
  u8 sounding[cMIDIPOLY_SLOTS * kSlotBytes] = {};
  int active[kChannels] = {};
  for (u32 n = 0; n < count; ++n) {
    Note& note = notes[n];
    if (!note.on) {
      if (active[note.channel] > 0) {
        --active[note.channel];
        byChannel.NoteOff(note.channel);
        byPriority.NoteOff(note.channel);
      }
      note.level = TakeLevel(sounding, note.channel, note.key);
      continue;
    }
    ++active[note.channel];
    note.level = Saturated(active[note.channel]);
    SetLevel(sounding, note.channel, note.key, note.level);
    byChannel.NoteOn(note.channel);
    byPriority.NoteOn(note.channel);
  }
  byChannel.Store(info->mipChannelOrder);
  byPriority.Store(info->mipPriorityOrder);
}

void Summarise(const Note* notes, u32 count, cMidiPolyInfo* info) {
  bool struck[kHighestDrumKey + 1] = {};
  for (u32 n = 0; n < count; ++n) {
    const Note& note = notes[n];
    info->levels[note.track][note.index] = note.level;
    if (!note.on) continue;
    if (note.level > info->maxPolyphony[note.channel])
      info->maxPolyphony[note.channel] = note.level;
    if (note.channel == kDrumChannel && IsDrumKey(note.key)) struck[note.key] = true;
  }
  for (bool key : struck) info->drumKeyCount = static_cast<u8>(info->drumKeyCount + (key ? 1 : 0));
}

// The analysis of a song whose arrays can be walked.
cMidiPolyInfo* AnalyseWalkable(const cMidiSong* song, bool gm1) {
  if (song->header->trackCount == 0) {
    return Fail(C_ERROR(cMODULE_MIDIPOLY, cMIDIPOLY_KIND_BAD_SONG), nullptr);
  }
  if (song->header->format == 2) {
    return Fail(C_ERROR(cMODULE_MIDIPOLY, cMIDIPOLY_KIND_FORMAT_2), nullptr);
  }
  const u32 noMemory = C_ERROR(cMODULE_MIDI, cKIND_NO_MEMORY);
  cMidiPolyInfo* info = nullptr;
  if (!MakeRecord(song, &info)) return Fail(noMemory, info);
  // Room for every event: the notes are counted while they are collected.
  const u32 events = EventCount(song);
  if (events == 0) return info;
  auto* notes = static_cast<Note*>(cMem_Alloc(events * sizeof(Note)));
  bool marked[kChannels] = {};
  u32 count = 0;
  if (notes == nullptr || !CollectNotes(song, gm1, notes, &count, info, marked)) {
    cMem_Free(notes);
    return Fail(noMemory, info);
  }
  if (count == 0) {
    cMem_Free(notes);
    return info;
  }
  OrderByPriority(info, marked);
  Play(notes, count, info, marked);
  Summarise(notes, count, info);
  cMem_Free(notes);
  return info;
}

cMidiPolyInfo* Analyse(const cMidiSong* song, bool gm1) {
  if (!cMidiMerge_IsWalkable(song)) {
    return Fail(C_ERROR(cMODULE_MIDIPOLY, cMIDIPOLY_KIND_BAD_SONG), nullptr);
  }
  return AnalyseWalkable(song, gm1);
}

}  // namespace

cMidiPolyInfo* cMidiChecked_GetPoly(const cMidiSong* song, bool gm1) {
  return AnalyseWalkable(song, gm1);
}

SONAKIT_API cMidiPolyInfo* cMidiPoly_New(void) {
  auto* info = static_cast<cMidiPolyInfo*>(cMem_Calloc(1, sizeof(cMidiPolyInfo)));
  if (info == nullptr) cError_SetError(C_ERROR(cMODULE_MIDI, cKIND_NO_MEMORY));
  return info;
}

SONAKIT_API void cMidiPoly_Delete(cMidiPolyInfo* info) {
  if (info == nullptr) return;
  if (info->levels != nullptr) {
    for (u16 t = 0; t < info->trackCount; ++t) cMem_Free(info->levels[t]);
  }
  cMem_Free(info->levels);
  cMem_Free(info->counts);
  cMem_Free(info);
}

SONAKIT_API cMidiPolyInfo* cMidiPoly_GetPolyGM1(const cMidiSong* song) {
  return Analyse(song, true);
}

SONAKIT_API cMidiPolyInfo* cMidiPoly_GetPolyGM2(const cMidiSong* song) {
  return Analyse(song, false);
}

SONAKIT_API void cMidiPoly_SetLevel(u8* table, u8 channel, u8 key, u8 level) {
  SetLevel(table, channel, key, level);
}

SONAKIT_API u8 cMidiPoly_GetLevel(u8* table, u8 channel, u8 key) {
  return TakeLevel(table, channel, key);
}
