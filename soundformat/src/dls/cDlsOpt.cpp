#include "sonakit/cDlsOpt.h"

#include <algorithm>
#include <iterator>

#include "dls/cDlsModel.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsChoice.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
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

cDlsList* Instruments(cDlsRoot* root) { return cDls_GetCollectionInstruments(root); }

cDlsList* Waves(cDlsRoot* root) { return cDls_GetCollectionPool(root); }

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

constexpr u32 kKeys = 128;
constexpr u32 kChannels = 16;

// The collection's instruments as the choice rule sees them: the locale of
// every instrument whose bank and program can be read, where it stands in
// "lins", and the keys the song plays with it.
class InstrumentUse {
 public:
  InstrumentUse() = default;
  InstrumentUse(const InstrumentUse&) = delete;
  InstrumentUse& operator=(const InstrumentUse&) = delete;
  ~InstrumentUse() {
    cMem_Free(locales_);
    cMem_Free(positions_);
    cMem_Free(played_);
  }

  // False when memory runs out.
  bool Read(cDlsList* instruments) {
    const size_t most = (size_t)instruments->listCount + 1;
    locales_ = (cDlsLocale*)cMem_Calloc(most, sizeof(cDlsLocale));
    positions_ = (u32*)cMem_Calloc(most, sizeof(u32));
    played_ = (u8*)cMem_Calloc(most, kKeys);
    if (locales_ == nullptr || positions_ == nullptr || played_ == nullptr) return false;
    for (u32 i = 0; i < instruments->listCount; ++i) {
      cDlsLocale& locale = locales_[count_];
      if (cDlsIns_GetMidiLocale(instruments->lists[i], &locale.bankMsb, &locale.bankLsb,
                                &locale.program, &locale.drums)) {
        positions_[count_++] = i;
      }
    }
    return true;
  }

  // The chosen instrument's index here, -1 for none.
  s32 Choose(u8 channel, const cDlsSelection& selected) const {
    return cDlsChoice_Choose(locales_, count_, channel, &selected);
  }

  void Play(s32 chosen, u8 key) {
    if (chosen >= 0) played_[(size_t)chosen * kKeys + (key & 0x7Fu)] = 1;
  }

  // The index here of the instrument at a position of "lins", -1 for one
  // whose bank and program cannot be read.
  s32 IndexOf(u32 position) const {
    const u32* found = std::find(positions_, positions_ + count_, position);
    return found == positions_ + count_ ? -1 : (s32)(found - positions_);
  }

  bool PlaysKeys(s32 index, u32 low, u32 high) const {
    const u8* keys = played_ + (size_t)index * kKeys;
    for (u32 key = low; key <= std::min(high, kKeys - 1); ++key) {
      if (keys[key]) return true;
    }
    return false;
  }

 private:
  cDlsLocale* locales_ = nullptr;
  u32* positions_ = nullptr;
  u8* played_ = nullptr;
  u32 count_ = 0;
};

constexpr s32 kNotChosenYet = -2;

// What a channel has selected and what it plays. Bank selects take effect
// at the channel's next program change, as players take them.
struct ChannelState {
  cDlsSelection pending = {};
  cDlsSelection selected = {};
  s32 chosen = kNotChosenYet;
};

// Follows the song's channels through every track and notes the keys each
// instrument plays. A song in one track per channel is walked in time.
void NoteWhatIsPlayed(const cMidiSong* song, InstrumentUse* use) {
  ChannelState channels[kChannels];
  for (u16 t = 0; t < song->header->trackCount; ++t) {
    for (u16 i = 0; i < song->counts[t]; ++i) {
      const cMidiEvent& event = song->tracks[t][i];
      if (event.byteCount < 2) continue;
      const u8 number = event.bytes[0] & 0x0F;
      ChannelState& channel = channels[number];
      if (cMidi_IsBankSelectMSB(event.bytes, event.byteCount)) {
        channel.pending.bankMsb = event.bytes[2];
      } else if (cMidi_IsBankSelectLSB(event.bytes, event.byteCount)) {
        channel.pending.bankLsb = event.bytes[2];
      } else if (cMidi_IsProgramChange(event.bytes, event.byteCount)) {
        channel.selected = channel.pending;
        channel.selected.program = cMidi_GetProgramChange(event.bytes, event.byteCount);
        channel.chosen = kNotChosenYet;
      } else if (cMidi_IsNoteOnEvent(event.bytes, event.byteCount)) {
        if (channel.chosen == kNotChosenYet) channel.chosen = use->Choose(number, channel.selected);
        use->Play(channel.chosen, event.bytes[1]);
      }
    }
  }
}

bool RegionPlayed(const InstrumentUse& use, s32 index, cDlsList* region) {
  u32 low = 0;
  u32 high = 0;
  cDlsRgn_GetRangeKey(region, &low, &high);
  return use.PlaysKeys(index, low, high);
}

void RemoveUnplayedRegions(cDlsList* instrument, const InstrumentUse& use, s32 index) {
  cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
  if (regions == nullptr) return;
  for (u32 r = 0; r < regions->listCount;) {
    const u32 before = regions->listCount;
    cDlsList* region = regions->lists[r];
    if (cDlsModel_IsRegion(region) && !RegionPlayed(use, index, region)) {
      cDlsIns_RemoveRgnList(instrument, r);
    }
    if (regions->listCount == before) ++r;
  }
}

// Removes the regions that no played note falls in and the instruments
// left without regions; an instrument whose bank and program cannot be read
// stays.
void RemoveUnplayed(cDlsRoot* root, const InstrumentUse& use) {
  cDlsList* instruments = Instruments(root);
  u32 position = 0;
  for (u32 i = 0; i < instruments->listCount; ++position) {
    cDlsList* instrument = instruments->lists[i];
    const s32 index = use.IndexOf(position);
    if (index < 0) {
      ++i;
      continue;
    }
    RemoveUnplayedRegions(instrument, use, index);
    const u32 before = instruments->listCount;
    if (RegionCount(instrument) == 0) cDls_RemoveIns(root, (s32)i);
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
  cDlsList* instruments = Instruments(root);
  if (instruments == nullptr || song == nullptr) return false;
  const u32 errorWord = cError_GetLastError();
  // One track per channel, so that each channel's bank selects and program
  // changes are followed in time.
  cMidiSong* split = cMidiToMidi_FormatConvert(song, 1);
  InstrumentUse use;
  const bool read = split != nullptr && use.Read(instruments);
  if (read) {
    NoteWhatIsPlayed(split, &use);
    RemoveUnplayed(root, use);
  }
  cMidi_Delete(split);
  cError_SetError(errorWord);
  return read && cDlsOpt_DeleteUnlinkedWave(root);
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
