/*
 * Tests whether a DLS collection fits the limits of a player and converts the parts that do not.
 * The tests walk waves, instruments and regions through visitor templates that stop at the first
 * item that fails. The conversions use the same walks, edit the collection in place and return 1
 * whether or not anything changed. Articulation is held in two forms, level 1 and level 2, and
 * ArtLevel lets one set of helpers serve both.
 */
#include "sonakit/cDlsTesk.h"

#include <algorithm>
#include <iterator>

#include "dls/cDlsModel.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cDlsWsmp.h"
#include "sonakit/cWav.h"
#include "sonakit/cWavConv.h"

namespace {

// Templates the player handles; every other one of the table is dropped.
constexpr u32 kSupportedTemplates[] = {1,  2,  3,  4,  6,  8,  9,  10, 16, 18, 19,
                                       20, 24, 34, 35, 39, 40, 42, 48, 49, 50, 51};

// Templates whose source-bipolar flag follows the collection's level.
constexpr u32 kBipolarTemplates[] = {25, 28, 29, 30, 35, 36, 37, 44, 45, 46, 47, 48, 49, 50, 53};

constexpr u32 kModLfoToGain = 35;
constexpr u32 kModLfoToPitch = 48;
constexpr double kMaxModLfoGainDb = 6.0;

bool IsSupported(u32 id) {
  return std::find(std::begin(kSupportedTemplates), std::end(kSupportedTemplates), id) !=
         std::end(kSupportedTemplates);
}

// Lists of a given type directly below a list, in order.
template <typename Visit>
bool AllSublists(cDlsList* list, u32 type, Visit visit) {
  // A missing list counts as passed, so a collection without waves or instruments meets the tests
  // built on this walk.
  if (list == nullptr) return true;
  for (u32 i = 0; i < list->listCount; ++i) {
    if (list->lists[i] != nullptr && list->lists[i]->type == type && !visit(list->lists[i])) {
      return false;
    }
  }
  return true;
}

template <typename Visit>
bool AllWaves(cDlsRoot* root, Visit visit) {
  return AllSublists(cDls_GetCollectionPool(root), cID_WAVE, visit);
}

template <typename Visit>
bool AllInstruments(cDlsRoot* root, Visit visit) {
  return AllSublists(cDls_GetCollectionInstruments(root), cID_INS, visit);
}

template <typename Visit>
bool AllRegions(cDlsList* instrument, Visit visit) {
  cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
  if (regions == nullptr) return true;
  for (u32 i = 0; i < regions->listCount; ++i) {
    if (cDlsModel_IsRegion(regions->lists[i]) && !visit(regions->lists[i])) return false;
  }
  return true;
}

// Every instrument, then every region of every instrument: the owners of
// articulation lists, each visited with its instrument (NULL for an
// instrument).
template <typename Visit>
void EachArticulationOwner(cDlsRoot* root, Visit visit) {
  // The instruments come first in a pass of their own, so an instrument's own articulation is
  // already processed when its regions are visited with it.
  AllInstruments(root, [&](cDlsList* instrument) {
    visit(instrument, nullptr);
    return true;
  });
  AllInstruments(root, [&](cDlsList* instrument) {
    return AllRegions(instrument, [&](cDlsList* region) {
      visit(region, instrument);
      return true;
    });
  });
}

template <typename Visit>
void EachRegion(cDlsRoot* root, Visit visit) {
  AllInstruments(root, [&](cDlsList* instrument) {
    return AllRegions(instrument, [&](cDlsList* region) {
      visit(region);
      return true;
    });
  });
}

// The level-1 and level-2 forms of the block operations.
struct ArtLevel {
  // The list and chunk type are paired with the functions that work on them. Mixing the two levels
  // would look for blocks under the wrong chunk type.
  u32 listType;
  u32 chunkId;
  cBool (*getArt)(cDlsList*, s32*, u32);
  cBool (*setArt)(cDlsList*, s32, u32);
  cBool (*setDefaultArt)(cDlsList*, u32);
};
constexpr ArtLevel kLevel1 = {cID_LART, cID_ART1, cDlsArt_GetArt, cDlsArt_SetArt,
                              cDlsArt_SetDefaultArt};
constexpr ArtLevel kLevel2 = {cID_LAR2, cID_ART2, cDlsArt_GetArt2, cDlsArt_SetArt2,
                              cDlsArt_SetDefaultArt2};
constexpr ArtLevel kLevels[] = {kLevel1, kLevel2};

// Sample frames as the player counts them; false when the width gives none.
bool WaveFrames(cDlsList* wave, u32* frames) {
  const s32 bits = cDlsWav_GetBitsPerSample(wave);
  u8* data = nullptr;
  u32 size = 0;
  // Widths below 8 bits would make the divisor 0. A 16-bit wave of 1000 bytes gives 1000 / 2 = 500
  // frames; channels are not divided out, which is why IsTeskWave tests for mono first.
  if (bits < 8 || !cDlsWav_GetData(wave, &data, &size)) return false;
  *frames = size / ((u32)bits / 8);
  return true;
}

bool IsTeskWave(cDlsList* wave) {
  u32 frames = 0;
  return cDlsWav_GetChannels(wave) == 1 && WaveFrames(wave, &frames) &&
         frames <= cDLSTESK_MAX_FRAMES;
}

// Signed key range; -1 for both ends when the region has no readable range.
struct KeyRange {
  s32 low, high;
};

KeyRange RangeOf(cDlsList* region) {
  u32 low = 0, high = 0;
  cDlsRgn_GetRangeKey(region, &low, &high);
  // An unreadable range arrives as 0xFFFFFFFF in both ends and becomes -1 through the casts.
  return {(s32)low, (s32)high};
}

// Ranges are inclusive: 0-59 and 60-127 are apart, while 0-60 and 60-127 share key 60 and overlap.
// Two unreadable ranges, both -1 to -1, count as overlapping, but one of them against 0-127 does
// not.
bool Overlap(const KeyRange& j, const KeyRange& k) {
  const bool below = k.low < j.low && k.high < j.low;
  const bool above = j.high < k.low && j.high < k.high;
  return !below && !above;
}

// Compares each pair of regions by key range alone, so regions that share keys but differ in
// velocity still count as layers.
bool HasLayers(cDlsList* instrument) {
  cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
  if (regions == nullptr) return false;
  for (u32 j = 0; j < regions->listCount; ++j) {
    for (u32 k = j + 1; k < regions->listCount; ++k) {
      if (Overlap(RangeOf(regions->lists[j]), RangeOf(regions->lists[k]))) return true;
    }
  }
  return false;
}

bool HasReleaseLoop(cDlsChunk* wsmp) {
  u32 type = 0;
  return wsmp != nullptr && cDlsWsmp_GetLoopType(wsmp, &type) && type != 0;
}

bool SupportedBlocks(cDlsList* owner, const ArtLevel& level) {
  cDlsChunk* chunk = cDls_GetChunk(cDls_GetDlsList(owner, level.listType), level.chunkId);
  if (chunk == nullptr) return true;
  // The walk ends at the first index without a block. Blocks that match no known template are
  // accepted; only a recognised template outside kSupportedTemplates fails the owner.
  for (u32 n = 0; const u8* block = cDlsArt_GetConnectionBlock(chunk, n); ++n) {
    const cDlsArtInfo* info = cDlsArt_GetArtInfoByBlock(block);
    if (info != nullptr && !IsSupported(info->index)) return false;
  }
  return true;
}

bool SupportedArticulation(cDlsList* owner) {
  return SupportedBlocks(owner, kLevel1) && SupportedBlocks(owner, kLevel2);
}

void LimitValues(cDlsList* list, const ArtLevel& level) {
  s32 scale = 0;
  // Both templates limited here are in kSupportedTemplates, so they survive the removal in
  // ConvertOwnerArticulation. A gain of 9 dB is lowered to 6 dB and a negative pitch is raised to
  // 0; other values stay as they are.
  if (level.getArt(list, &scale, kModLfoToGain) && cDlsArt_RelativeGain(scale) > kMaxModLfoGainDb) {
    level.setArt(list, cDlsArt_InvRelativeGain(kMaxModLfoGainDb), kModLfoToGain);
  }
  if (level.getArt(list, &scale, kModLfoToPitch) && cDlsArt_RelativePitch(scale) < 0) {
    level.setArt(list, cDlsArt_InvRelativePitch(0), kModLfoToPitch);
  }
}

void ConvertOwnerArticulation(cDlsList* owner, cDlsList* instrument) {
  for (const ArtLevel& level : kLevels) {
    cDlsList* list = cDls_GetDlsList(owner, level.listType);
    if (list == nullptr) continue;
    for (u32 id = 1; id <= cDLSART_TEMPLATES; ++id) {
      if (!IsSupported(id)) level.setDefaultArt(list, id);
    }
    LimitValues(list, level);
  }
  // Runs last so that it sees the values left by the removal and the limits. The instrument is
  // NULL when the owner is itself an instrument.
  cDlsArt_RemoveDefaults(owner, instrument);
}

void RemoveLayers(cDlsList* instrument) {
  cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
  if (regions == nullptr) return;
  for (u32 j = 0; j < regions->listCount; ++j) {
    u32 k = j + 1;
    while (k < regions->listCount) {
      const bool layered = Overlap(RangeOf(regions->lists[j]), RangeOf(regions->lists[k]));
      // The earlier region of an overlapping pair is kept. After a removal the next region moves
      // into position k, so k must not advance or that region would be missed. When the removal
      // fails, k does advance, which keeps the loop from running forever. With 0-60, 40-80 and
      // 61-127, the second is removed and the third stays.
      if (layered && cDlsIns_RemoveRgnList(instrument, k)) continue;
      ++k;
    }
  }
}

// Deletes each bipolar template's block and appends it again with the same
// scale, so that it takes the table's current source and transform.
void RewriteBipolarBlocks(cDlsList* list, const ArtLevel& level) {
  for (u32 id : kBipolarTemplates) {
    s32 scale = 0;
    // A template the list does not use is skipped, so the rewrite adds no new ones. The scale has
    // to be read before the block is deleted.
    if (!level.getArt(list, &scale, id)) continue;
    // The block is appended only after a successful delete, so a failed delete does not leave the
    // template in the list twice.
    if (level.setDefaultArt(list, id)) level.setArt(list, scale, id);
  }
}

// A WAV tree holding the wave's format and samples.
cDlsRoot* WavOf(cDlsList* wave) {
  u8* data = nullptr;
  u32 size = 0;
  if (!cDlsWav_GetData(wave, &data, &size) || data == nullptr || size == 0) return nullptr;
  const s32 channels = cDlsWav_GetChannels(wave);
  const s32 rate = cDlsWav_GetSamplesPerSec(wave);
  const s32 align = cDlsWav_GetBlockAlign(wave);
  const s32 bits = cDlsWav_GetBitsPerSample(wave);
  // Rejects negative results before they are cast to unsigned fields. The 8-bit minimum also keeps
  // the division in ConvertOneWave from dividing by 0.
  if (channels < 1 || rate < 0 || align < 0 || bits < 8) return nullptr;
  // The byte rate is derived, not copied: 44100 frames per second at 4 bytes each give 176400.
  cWavFormat format = {1, (u16)channels, (u32)rate, (u32)rate * (u32)align, (u16)align, (u16)bits};
  cDlsRoot* wav = cWav_New();
  if (wav == nullptr) return nullptr;
  wav->type = cID_WAVE_FORM;
  if (!cWav_SetInfo(wav, &format) || !cWav_SetData(wav, data, size)) {
    cWav_Delete(wav);
    return nullptr;
  }
  return wav;
}

// Stores the WAV tree's samples and layout in the wave; the format record is
// changed only once the samples are in.
void StoreWav(cDlsList* wave, cDlsRoot* wav) {
  cWavFormat* format = cWav_GetInfo(wav);
  if (format == nullptr) return;
  if (cDlsWav_SetData(wave, cWav_GetData(wav), cWav_GetDataSize(wav))) {
    cDlsWav_SetChannels(wave, format->channels);
    cDlsWav_SetBlockAlign(wave, format->blockAlign);
    cDlsWav_SetAvgBytesPerSec(wave, format->avgBytesPerSec);
  }
  // The format record belongs to this function, so it is freed whether or not the samples were
  // stored.
  cMem_Free(format);
}

void ConvertOneWave(cDlsList* wave) {
  // A wave that already fits is left alone, which avoids copying its samples into a temporary WAV
  // tree.
  if (IsTeskWave(wave)) return;
  cDlsRoot* wav = WavOf(wave);
  if (wav == nullptr) return;
  bool changed = false;
  if (cDlsWav_GetChannels(wave) == 2) changed = cWavConv_StereoToMono(wav, cWAVCONV_AVERAGE);
  // The format is read after the mix to mono, so the channel test and the frame count below
  // describe the mixed data. A wave with more than two channels is not mixed and therefore not cut
  // either.
  cWavFormat* format = cWav_GetInfo(wav);
  if (format != nullptr) {
    const u32 frames = cWav_GetDataSize(wav) / (format->bitsPerSample / 8u);
    if (format->channels == 1 && frames > cDLSTESK_MAX_FRAMES) {
      // The cut runs from the first surplus frame to the last one: with 10 frames too many it
      // starts at cDLSTESK_MAX_FRAMES and ends at cDLSTESK_MAX_FRAMES + 9. It stands before the ||
      // so that it still runs when the mix has already set the flag.
      changed = cWav_Cut(wav, cDLSTESK_MAX_FRAMES, frames - 1) || changed;
    }
    cMem_Free(format);
  }
  // The collection's wave is written only after a successful mix or cut; until then the work is
  // done on the temporary tree.
  if (changed) StoreWav(wave, wav);
  cWav_Delete(wav);
}

}  // namespace

SONAKIT_API cBool cDlsTesk_IsTeskWaves(cDlsRoot* root) { return AllWaves(root, IsTeskWave); }

SONAKIT_API cBool cDlsTesk_IsTeskLayer(cDlsRoot* root) {
  return AllInstruments(root, [](cDlsList* instrument) { return !HasLayers(instrument); });
}

SONAKIT_API cBool cDlsTesk_IsTeskReleaseWave(cDlsRoot* root) {
  const bool waves = AllWaves(root, [](cDlsList* wave) {
    u32 type = 0;
    return !(cDlsWav_GetLoopType(wave, &type) && type != 0);
  });
  return waves && AllInstruments(root, [](cDlsList* instrument) {
           return AllRegions(instrument, [](cDlsList* region) {
             return !HasReleaseLoop(cDls_GetChunk(region, cID_WSMP));
           });
         });
}

SONAKIT_API cBool cDlsTesk_IsTeskInstruments(cDlsRoot* root) {
  return AllInstruments(root, [](cDlsList* instrument) {
    const cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
    // Counts every list below "lrgn", whatever its type, while AllRegions visits only those that
    // pass the region test.
    return regions == nullptr || regions->listCount <= cDLSTESK_MAX_REGIONS;
  });
}

SONAKIT_API cBool cDlsTesk_IsTesk(cDlsRoot* root) {
  const bool articulation = AllInstruments(root, [](cDlsList* instrument) {
    return SupportedArticulation(instrument) && AllRegions(instrument, SupportedArticulation);
  });
  // Layers and release loops are not part of this result; a caller that cares about them has to
  // ask cDlsTesk_IsTeskLayer and cDlsTesk_IsTeskReleaseWave as well.
  return articulation && cDlsTesk_IsTeskInstruments(root) && cDlsTesk_IsTeskWaves(root);
}

SONAKIT_API cBool cDlsTesk_ConvertArticulation(cDlsRoot* root) {
  EachArticulationOwner(root, ConvertOwnerArticulation);
  return 1;
}

SONAKIT_API cBool cDlsTesk_ConvertLayer(cDlsRoot* root) {
  AllInstruments(root, [](cDlsList* instrument) {
    RemoveLayers(instrument);
    return true;
  });
  return 1;
}

SONAKIT_API cBool cDlsTesk_ConvertRegionParam(cDlsRoot* root) {
  EachRegion(root, [](cDlsList* region) {
    // Both setters go through cDlsRgn_AddRgnhChunk, so a region without a header gains one here.
    cDlsRgn_SetKeyGroup(region, 0);
    cDlsRgn_SetUsOption(region, 0);
  });
  return 1;
}

SONAKIT_API cBool cDlsTesk_ConvertReleaseWave(cDlsRoot* root) {
  AllWaves(root, [](cDlsList* wave) {
    u32 type = 0;
    if (cDlsWav_GetLoopType(wave, &type) && type != 0) cDlsWav_SetLoopType(wave, 0);
    return true;
  });
  EachRegion(root, [](cDlsList* region) {
    cDlsChunk* wsmp = cDls_GetChunk(region, cID_WSMP);
    u32 type = 0;
    if (wsmp != nullptr && cDlsWsmp_GetLoopType(wsmp, &type) && type == 1) {
      cDlsWsmp_SetLoopType(wsmp, 0);
    }
  });
  return 1;
}

SONAKIT_API cBool cDlsTesk_ConvertWave(cDlsRoot* root) {
  AllWaves(root, [](cDlsList* wave) {
    ConvertOneWave(wave);
    return true;
  });
  return 1;
}

SONAKIT_API cBool cDlsTesk_ConvertBipolarFlag(cDlsRoot* root) {
  EachArticulationOwner(root, [](cDlsList* owner, cDlsList*) {
    // The level-2 list is rewritten only when the owner has no level-1 list; an owner with both
    // keeps its level-2 blocks unchanged.
    if (cDlsList* lart = cDls_GetDlsList(owner, cID_LART)) {
      RewriteBipolarBlocks(lart, kLevel1);
    } else if (cDlsList* lar2 = cDls_GetDlsList(owner, cID_LAR2)) {
      RewriteBipolarBlocks(lar2, kLevel2);
    }
  });
  return 1;
}
