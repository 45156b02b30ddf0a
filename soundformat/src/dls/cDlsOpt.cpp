#include "sonakit/cDlsOpt.h"

#include <algorithm>
#include <iterator>

#include "dls/cDlsModel.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "sonakit/cMidiAnalyse.h"
#include "sonakit/cMidiToMidi.h"

namespace {

// Fields of a "wsmp" chunk that say how a wave plays, by byte offset.
constexpr u32 kWsmpUnityNote = 4;
constexpr u32 kWsmpFineTune = 6;
constexpr u32 kWsmpAttenuation = 8;
constexpr u32 kWsmpLoopCount = 16;
constexpr u32 kWsmpLoopType = 24;
constexpr u32 kWsmpLoopStart = 28;
constexpr u32 kWsmpLoopLength = 32;
constexpr u32 kWsmpFixedSize = 20;
constexpr u32 kWsmpWithLoopSize = 36;

constexpr u32 kConnectionBlockSize = 12;

cDlsList* Instruments(cDlsRoot* root) { return cDls_GetDlsList(root, cID_LINS); }

cDlsList* Waves(cDlsRoot* root) { return cDls_GetDlsList(root, cID_WVPL); }

// Calls visit(instrument) for every instrument in order; false at the first
// false visit. A collection without "lins" has no instruments.
template <typename Visit>
bool EachInstrument(cDlsRoot* root, Visit visit) {
  cDlsList* instruments = Instruments(root);
  if (instruments == nullptr) return true;
  for (u32 i = 0; i < instruments->listCount; ++i) {
    if (!visit(instruments->lists[i])) return false;
  }
  return true;
}

// Calls visit(region) for every region of the instrument in order; false
// without "lrgn" or at the first false visit.
template <typename Visit>
bool EachRegion(cDlsList* instrument, Visit visit) {
  cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
  if (regions == nullptr) return false;
  for (u32 r = 0; r < regions->listCount; ++r) {
    if (cDlsModel_IsRegion(regions->lists[r]) && !visit(regions->lists[r])) return false;
  }
  return true;
}

// Every region of every instrument; false at an instrument without "lrgn"
// or at the first false visit.
template <typename Visit>
bool EachRegionOfCollection(cDlsRoot* root, Visit visit) {
  return EachInstrument(root, [&](cDlsList* instrument) { return EachRegion(instrument, visit); });
}

u32 RegionCount(cDlsList* instrument) {
  u32 count = 0;
  EachRegion(instrument, [&](cDlsList*) {
    ++count;
    return true;
  });
  return count;
}

// Equal when both are "wsmp" chunks of one size, at least the fixed part,
// with the same unity note, fine tune, attenuation and loop count, and, when
// they loop, the same first loop. Options and the loop record's own size
// field do not change how the wave plays.
bool SameWaveSample(const cDlsChunk& a, const cDlsChunk& b) {
  if (a.id != cID_WSMP || b.id != cID_WSMP || a.size != b.size) return false;
  if (!cDlsModel_HasBytes(&a, kWsmpFixedSize) || !cDlsModel_HasBytes(&b, kWsmpFixedSize)) {
    return false;
  }
  const auto same16 = [&](u32 offset) {
    return cLe_Get16(a.data, offset) == cLe_Get16(b.data, offset);
  };
  const auto same32 = [&](u32 offset) {
    return cLe_Get32(a.data, offset) == cLe_Get32(b.data, offset);
  };
  if (!same32(kWsmpLoopCount) || !same16(kWsmpUnityNote) || !same16(kWsmpFineTune) ||
      !same32(kWsmpAttenuation)) {
    return false;
  }
  if (cLe_Get32(a.data, kWsmpLoopCount) == 0) return true;
  return a.size >= kWsmpWithLoopSize && same32(kWsmpLoopType) && same32(kWsmpLoopStart) &&
         same32(kWsmpLoopLength);
}

// The two levels of articulation: the list, its chunk and how a region's
// list of that kind is removed.
struct ArtLevel {
  u32 listType;
  u32 chunkId;
  cBool (*removeFromRegion)(cDlsList* region);
};

constexpr ArtLevel kArtLevels[] = {{cID_LART, cID_ART1, cDlsRgn_RemoveLartList},
                                   {cID_LAR2, cID_ART2, cDlsRgn_RemoveLar2List}};

cDlsChunk* ArtChunk(cDlsList* owner, const ArtLevel& level) {
  return cDls_GetChunk(cDls_GetDlsList(owner, level.listType), level.chunkId);
}

// Leaves one chunk in the list: the first of the articulation kind that
// readers take, or the first chunk when there is none of that kind.
void KeepOneChunk(cDlsList* list, u32 articulationId) {
  u32 kept = 0;
  for (u32 c = 0; c < list->chunkCount; ++c) {
    if (list->chunks[c]->id == articulationId) {
      kept = c;
      break;
    }
  }
  for (u32 c = list->chunkCount; c-- > 0;) {
    if (c != kept) cDls_RemoveChunk(list, c);
  }
}

bool KeepOneChunkPerArtList(cDlsList* owner) {
  for (u32 l = 0; l < owner->listCount; ++l) {
    for (const ArtLevel& level : kArtLevels) {
      if (owner->lists[l]->type == level.listType) KeepOneChunk(owner->lists[l], level.chunkId);
    }
  }
  return true;
}

u32 CountBlock(cDlsChunk* chunk, const u8* block) {
  u32 count = 0;
  for (u32 n = 0; const u8* other = cDlsArt_GetConnectionBlock(chunk, n); ++n) {
    if (std::equal(block, block + kConnectionBlockSize, other)) ++count;
  }
  return count;
}

// Equal when the chunks have one size and hold the same connection blocks,
// in any order: each block adds its own connection.
bool SameBlocks(cDlsChunk* a, cDlsChunk* b) {
  if (a->size != b->size) return false;
  u32 n = 0;
  for (; const u8* block = cDlsArt_GetConnectionBlock(a, n); ++n) {
    if (CountBlock(a, block) != CountBlock(b, block)) return false;
  }
  return cDlsArt_GetConnectionBlock(b, n) == nullptr;
}

// A region's articulation replaces its instrument's as a whole, so the
// region's lists may go only when, at both levels, neither holds a chunk or
// both hold the same blocks.
bool RepeatsInstrumentArticulation(cDlsList* instrument, cDlsList* region) {
  bool regionHasOne = false;
  for (const ArtLevel& level : kArtLevels) {
    cDlsChunk* own = ArtChunk(region, level);
    cDlsChunk* inherited = ArtChunk(instrument, level);
    if ((own == nullptr) != (inherited == nullptr)) return false;
    if (own != nullptr && !SameBlocks(own, inherited)) return false;
    regionHasOne = regionHasOne || own != nullptr;
  }
  return regionHasOne;
}

bool HasArticulation(cDlsList* instrument) {
  return std::any_of(std::begin(kArtLevels), std::end(kArtLevels),
                     [&](const ArtLevel& level) { return ArtChunk(instrument, level) != nullptr; });
}

// True when the song holds a program change or a note-on, that is when its
// patch list cannot be empty.
bool PlaysAnything(const cMidiSong* song) {
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    for (u16 i = 0; i < song->counts[t]; ++i) {
      const cMidiEvent& event = song->tracks[t][i];
      if (cMidi_IsProgramChange(event.bytes, event.byteCount) ||
          cMidi_IsNoteOnEvent(event.bytes, event.byteCount)) {
        return true;
      }
    }
  }
  return false;
}

bool SamePatch(const cMidiPatch& a, const cMidiPatch& b) {
  return a.program == b.program && a.bankLsb == b.bankLsb && a.bankMsb == b.bankMsb;
}

// The song's patch list.
struct PatchList {
  cMidiPatch* patches = nullptr;
  u32 count = 0;

  bool Holds(const cMidiPatch& patch) const {
    return std::any_of(patches, patches + count,
                       [&](const cMidiPatch& listed) { return SamePatch(listed, patch); });
  }
};

// The distinct patches of the song that play an instrument: its own program
// and bank and, for an instrument at bank LSB 0, the same with the LSB that
// a channel without an LSB select reports (121): players take that default
// as 121 or as 0.
struct PlayingPatches {
  cMidiPatch patches[2] = {};
  u32 count = 0;
};

PlayingPatches PatchesPlaying(const PatchList& list, u8 program, u8 bankLsb, u8 bankMsb) {
  PlayingPatches playing;
  const cMidiPatch own = {program, bankLsb, bankMsb};
  const cMidiPatch defaultLsb = {program, cMIDIANALYSE_DEFAULT_BANK_LSB, bankMsb};
  if (list.Holds(own)) playing.patches[playing.count++] = own;
  if (bankLsb == 0 && list.Holds(defaultLsb)) playing.patches[playing.count++] = defaultLsb;
  return playing;
}

constexpr u8 kDrumChannel = 9;  // channel 10 as players count
constexpr s32 kLowestKey = 0;
constexpr s32 kHighestKey = 127;

// True when a note-on of the drum channel has a key from lowest to highest.
// A General MIDI player plays those notes with the collection's drum kit,
// whatever program and bank the channel selects.
bool DrumChannelPlays(const cMidiSong* song, s32 lowest, s32 highest) {
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    for (u16 i = 0; i < song->counts[t]; ++i) {
      const cMidiEvent& event = song->tracks[t][i];
      if (!cMidi_IsNoteOnEvent(event.bytes, event.byteCount)) continue;
      const s32 key = event.bytes[1];
      if ((event.bytes[0] & 0x0F) == kDrumChannel && key >= lowest && key <= highest) return true;
    }
  }
  return false;
}

// The song as the optimiser reads it: one track per channel, its patches and
// whether its drum channel plays.
struct SongUse {
  const cMidiSong* song;
  const PatchList& list;
  bool drumChannelPlays;
};

// What makes a player use an instrument: the song's patches that select it
// and, for a drum kit, the notes of the drum channel.
struct InstrumentPlayers {
  PlayingPatches patches;
  bool drumChannel = false;

  bool Any() const { return patches.count > 0 || drumChannel; }
};

// False when the instrument's bank and program cannot be read.
bool ReadPlayers(cDlsList* instrument, const SongUse& use, InstrumentPlayers* players) {
  u8 bankMsb = 0;
  u8 bankLsb = 0;
  u8 program = 0;
  u8 drum = 0;
  if (!cDlsIns_GetMidiLocale(instrument, &bankMsb, &bankLsb, &program, &drum)) return false;
  players->patches = PatchesPlaying(use.list, program, bankLsb, bankMsb);
  players->drumChannel = drum != 0 && use.drumChannelPlays;
  return true;
}

bool PlaysKeys(const SongUse& use, const InstrumentPlayers& players, s32 lowest, s32 highest) {
  const PlayingPatches& playing = players.patches;
  return std::any_of(playing.patches, playing.patches + playing.count,
                     [&](const cMidiPatch& p) {
                       return cMidiAnalyse_IsRangeUsed(use.song, p, lowest, highest) != 0;
                     }) ||
         (players.drumChannel && DrumChannelPlays(use.song, lowest, highest));
}

bool RegionPlayed(const SongUse& use, const InstrumentPlayers& players, cDlsList* region) {
  u32 low = 0;
  u32 high = 0;
  cDlsRgn_GetRangeKey(region, &low, &high);
  return PlaysKeys(use, players, (s32)low, (s32)high);
}

void RemoveUnplayedRegions(cDlsList* instrument, const SongUse& use,
                           const InstrumentPlayers& players) {
  cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
  if (regions == nullptr) return;
  for (u32 r = 0; r < regions->listCount;) {
    const u32 before = regions->listCount;
    cDlsList* region = regions->lists[r];
    if (cDlsModel_IsRegion(region) && !RegionPlayed(use, players, region)) {
      cDlsIns_RemoveRgnList(instrument, r);
    }
    if (regions->listCount == before) ++r;
  }
}

// True when the song plays notes with some instrument of the collection and
// yet no instrument would stay: no region of any of them lies where the song
// plays. An instrument whose bank and program cannot be read stays.
bool WouldLoseEverythingPlayed(cDlsRoot* root, const SongUse& use) {
  cDlsList* instruments = Instruments(root);
  bool played = false;
  for (u32 i = 0; i < instruments->listCount; ++i) {
    cDlsList* instrument = instruments->lists[i];
    InstrumentPlayers players;
    if (!ReadPlayers(instrument, use, &players)) return false;
    if (!players.Any() || !PlaysKeys(use, players, kLowestKey, kHighestKey)) continue;
    played = true;
    bool keepsRegion = false;
    EachRegion(instrument, [&](cDlsList* region) {
      keepsRegion = RegionPlayed(use, players, region);
      return !keepsRegion;
    });
    if (keepsRegion) return false;
  }
  return played;
}

// Removes the instruments and regions that the song never plays; an
// instrument whose bank and program cannot be read stays.
void RemoveUnplayed(cDlsRoot* root, const SongUse& use) {
  cDlsList* instruments = Instruments(root);
  for (u32 i = 0; i < instruments->listCount;) {
    cDlsList* instrument = instruments->lists[i];
    InstrumentPlayers players;
    if (!ReadPlayers(instrument, use, &players)) {
      ++i;
      continue;
    }
    if (players.Any()) RemoveUnplayedRegions(instrument, use, players);
    const u32 before = instruments->listCount;
    if (!players.Any() || RegionCount(instrument) == 0) cDls_RemoveIns(root, (s32)i);
    if (instruments->listCount == before) ++i;
  }
}

bool DeleteAllBelow(cDlsList* list, u32 id) {
  for (u32 c = 0; c < list->chunkCount;) {
    if (list->chunks[c]->id == id) {
      cDls_RemoveChunk(list, c);
    } else {
      ++c;
    }
  }
  for (u32 l = 0; l < list->listCount;) {
    if (list->lists[l]->type == id) {
      cDls_RemoveList(list, l);
    } else {
      DeleteAllBelow(list->lists[l], id);
      ++l;
    }
  }
  return true;
}

}  // namespace

SONAKIT_API cBool cDlsOpt_Optimize(cDlsRoot* root, const cMidiSong* song) {
  return cDlsOpt_DeleteUnlinkedWave(root) && cDlsOpt_DeleteUselessArtChunk(root) &&
         cDlsOpt_DeleteUselessWsmp(root) && cDlsOpt_DeleteUselessArtList(root) &&
         (song == nullptr || cDlsOpt_RemoveUselessInstrument(root, song));
}

SONAKIT_API cBool cDlsOpt_DeleteUnlinkedWave(cDlsRoot* root) {
  cDlsList* waves = Waves(root);
  if (waves == nullptr || Instruments(root) == nullptr) return false;
  const u32 waveCount = waves->listCount;
  u8* linked = (u8*)cMem_Calloc((size_t)waveCount + 1, 1);
  if (linked == nullptr) return false;
  const bool readable = EachRegionOfCollection(root, [&](cDlsList* region) {
    u32 link = 0;
    if (!cDlsRgn_GetWaveIndex(region, &link) || link >= waveCount) return false;
    linked[link] = 1;
    return true;
  });
  const bool removed = readable && cDlsModel_RemoveWaves(root, linked, waveCount);
  cMem_Free(linked);
  return removed;
}

SONAKIT_API cBool cDlsOpt_DeleteUselessArtChunk(cDlsRoot* root) {
  return EachInstrument(root, [](cDlsList* instrument) {
    KeepOneChunkPerArtList(instrument);
    return EachRegion(instrument, KeepOneChunkPerArtList);
  });
}

SONAKIT_API cBool cDlsOpt_DeleteUselessWsmp(cDlsRoot* root) {
  cDlsList* waves = Waves(root);
  if (waves == nullptr || waves->listCount == 0 || Instruments(root) == nullptr) return false;
  return EachRegionOfCollection(root, [&](cDlsList* region) {
    const cDlsChunk* own = cDls_GetChunk(region, cID_WSMP);
    if (own == nullptr) return true;
    u32 link = 0;
    if (!cDlsRgn_GetWaveIndex(region, &link)) return false;
    const cDlsChunk* wavesOwn =
        link < waves->listCount ? cDls_GetChunk(waves->lists[link], cID_WSMP) : nullptr;
    if (wavesOwn == nullptr || !SameWaveSample(*own, *wavesOwn)) return true;
    return cDlsRgn_RemoveWsmpChunk(region) != 0;
  });
}

SONAKIT_API cBool cDlsOpt_DeleteUselessArtList(cDlsRoot* root) {
  return EachInstrument(root, [](cDlsList* instrument) {
    if (!HasArticulation(instrument)) return true;
    return EachRegion(instrument, [&](cDlsList* region) {
      if (!RepeatsInstrumentArticulation(instrument, region)) return true;
      return std::all_of(std::begin(kArtLevels), std::end(kArtLevels), [&](const ArtLevel& level) {
        return level.removeFromRegion(region) != 0;
      });
    });
  });
}

SONAKIT_API cBool cDlsOpt_RemoveUselessInstrument(cDlsRoot* root, const cMidiSong* song) {
  if (Instruments(root) == nullptr || song == nullptr) return false;
  const u32 errorWord = cError_GetLastError();
  // One track per channel, so that the patch list and the key-range test both
  // follow each channel's own bank selects and program changes.
  cMidiSong* split = cMidiToMidi_FormatConvert(song, 1);
  PatchList list;
  if (split != nullptr) cMidiAnalyse_GetPatch(split, &list.patches, &list.count);
  // An empty list from a song that plays notes means the list failed.
  const bool listed = split != nullptr && (list.count > 0 || !PlaysAnything(split));
  bool removed = false;
  if (listed) {
    const SongUse use = {split, list, DrumChannelPlays(split, kLowestKey, kHighestKey)};
    removed = !WouldLoseEverythingPlayed(root, use);
    if (removed) RemoveUnplayed(root, use);
  }
  cMem_Free(list.patches);
  cMidi_Delete(split);
  cError_SetError(errorWord);
  return removed && cDlsOpt_DeleteUnlinkedWave(root);
}

SONAKIT_API cBool cDlsOpt_DeleteDefaultArt(cDlsRoot* root) {
  if (Instruments(root) == nullptr) return false;
  return EachInstrument(root, [](cDlsList* instrument) {
    return cDlsArt_RemoveDefaultArt(instrument) &&
           EachRegion(instrument, [instrument](cDlsList* region) {
             return cDlsArt_RemoveDefaults(region, instrument);
           });
  });
}

SONAKIT_API cBool cDlsOpt_DeleteAllItem(cDlsList* list, u32 id) {
  return list != nullptr && DeleteAllBelow(list, id);
}

SONAKIT_API cBool cDlsOpt_IsUsedWave(cDlsRoot* root, u32 wave) {
  bool used = false;
  cDlsModel_EachRegion(root, [&](cDlsList* region) {
    u32 link = 0;
    if (cDlsRgn_GetWaveIndex(region, &link) && link == wave) used = true;
  });
  return used;
}

SONAKIT_API cBool cDlsOpt_RemoveUnusedWave(cDlsRoot* root) {
  cDlsList* waves = Waves(root);
  if (waves == nullptr) return true;
  const u32 waveCount = waves->listCount;
  u8* linked = (u8*)cMem_Calloc((size_t)waveCount + 1, 1);
  if (linked == nullptr) return false;
  cDlsModel_EachRegion(root, [&](cDlsList* region) {
    u32 link = 0;
    if (cDlsRgn_GetWaveIndex(region, &link) && link < waveCount) linked[link] = 1;
  });
  const bool removed = cDlsModel_RemoveWaves(root, linked, waveCount);
  cMem_Free(linked);
  return removed;
}

SONAKIT_API cBool cDlsOpt_IsPatchAssignementCorrect(cDlsRoot* root) {
  cDlsList* instruments = Instruments(root);
  if (instruments == nullptr) return true;
  const s32 count = (s32)std::min<u32>(instruments->listCount, INT32_MAX);
  for (s32 i = 0; i < count; ++i) {
    u8 msb = 0, lsb = 0, program = 0;
    if (!cDls_GetMidiLocale(root, i, &msb, &lsb, &program, nullptr)) continue;
    for (s32 j = i + 1; j < count; ++j) {
      u8 otherMsb = 0, otherLsb = 0, otherProgram = 0;
      if (cDls_GetMidiLocale(root, j, &otherMsb, &otherLsb, &otherProgram, nullptr) &&
          otherMsb == msb && otherLsb == lsb && otherProgram == program) {
        return false;
      }
    }
  }
  return true;
}
