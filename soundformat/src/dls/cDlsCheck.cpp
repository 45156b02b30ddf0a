/*
 * Tests whether a DLS collection is complete and consistent, without changing it. The mandatory
 * chunks come first, then the regions' wave indices, then the sample loops, and
 * cDlsCheck_CheckIntegrity runs these three in that order. The format check on the waves stands
 * apart and has to be called separately. Each check looks up the pool and instruments itself, so
 * it can also be used alone.
 */
#include "sonakit/cDlsCheck.h"

#include "dls/cDlsModel.h"
#include "sonakit/cDlsPtbl.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cDlsWsmp.h"

namespace {

bool holdsChunks(cDlsList* list, u32 first, u32 second) {
  return cDls_GetChunk(list, first) != nullptr && cDls_GetChunk(list, second) != nullptr;
}

// Calls `check` with every region of every instrument; false when an
// instrument has no "lrgn" or a check fails.
template <typename Check>
bool everyRegion(cDlsList* instruments, Check check) {
  for (u32 i = 0; i < instruments->listCount; ++i) {
    // An instrument with an empty region list passes; only a missing list fails.
    cDlsList* regions = cDls_GetDlsList(instruments->lists[i], cID_LRGN);
    if (regions == nullptr) return false;
    for (u32 r = 0; r < regions->listCount; ++r) {
      if (!check(regions->lists[r])) return false;
    }
  }
  return true;
}

// Shuts out zero, which would divide by zero in loopFitsWave, and keeps the product of bits and
// channels within range.
bool isPositive16(s32 value) { return value > 0 && value <= 0xFFFF; }

// True when the loop of the "wsmp" ends within the wave's sample frames. The
// sum and the frame count are taken in 64 bits, and a frame holds one sample
// of every channel.
bool loopFitsWave(const cDlsChunk* wsmp, cDlsList* wave) {
  const s32 bits = cDlsWav_GetBitsPerSample(wave);
  // Tested ahead of the loop count, so an unusable sample size fails even a "wsmp" without loops.
  if (!isPositive16(bits)) return false;
  u32 loops = 0;
  if (!cDlsWsmp_GetLoopCount(wsmp, &loops)) return false;
  if (loops == 0) return true;
  u32 start = 0;
  u32 length = 0;
  const cDlsChunk* data = cDls_GetChunk(wave, cID_DATA);
  const s32 channels = cDlsWav_GetChannels(wave);
  if (!cDlsWsmp_GetLoopStart(wsmp, &start) || !cDlsWsmp_GetLoopLength(wsmp, &length) ||
      data == nullptr || !isPositive16(channels)) {
    return false;
  }
  // 1000 bytes of 16-bit stereo give 8000 / 32 = 250 frames; a loop from 200 with length 50 fits,
  // and length 51 does not.
  const uint64_t frames = uint64_t{data->size} * 8 / (uint64_t(bits) * uint64_t(channels));
  return uint64_t{start} + length <= frames;
}

}  // namespace

SONAKIT_API cBool cDlsCheck_Mandatory(cDlsRoot* root) {
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  const cDlsList* pool = cDls_GetCollectionPool(root);
  if (!holdsChunks(root, cID_COLH, cID_PTBL) || instruments == nullptr || pool == nullptr) return 0;
  for (u32 i = 0; i < instruments->listCount; ++i) {
    if (cDls_GetChunk(instruments->lists[i], cID_INSH) == nullptr) return 0;
  }
  for (u32 w = 0; w < pool->listCount; ++w) {
    if (!holdsChunks(pool->lists[w], cID_FMT, cID_DATA)) return 0;
  }
  return everyRegion(instruments,
                     [](cDlsList* region) { return holdsChunks(region, cID_RGNH, cID_WLNK); });
}

SONAKIT_API cBool cDlsCheck_TableIndex(cDlsRoot* root) {
  const cDlsList* pool = cDls_GetCollectionPool(root);
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  u32 cues = 0;
  if (pool == nullptr || instruments == nullptr ||
      !cDlsPtbl_GetCue(cDls_GetChunk(root, cID_PTBL), &cues)) {
    return 0;
  }
  return everyRegion(instruments, [&](cDlsList* region) {
    u32 wave = 0;
    // The index must lie within both the cue table and the pool, as either may be the shorter.
    return cDlsRgn_GetWaveIndex(region, &wave) && wave < cues && wave < pool->listCount;
  });
}

SONAKIT_API cBool cDlsCheck_Wsmp(cDlsRoot* root) {
  const cDlsList* pool = cDls_GetCollectionPool(root);
  if (pool == nullptr) return 0;
  for (u32 w = 0; w < pool->listCount; ++w) {
    cDlsList* wave = pool->lists[w];
    const cDlsChunk* wsmp = cDls_GetChunk(wave, cID_WSMP);
    // A wave without a "wsmp" has no loop to test and passes.
    if (wsmp != nullptr && !loopFitsWave(wsmp, wave)) return 0;
  }
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  if (instruments == nullptr) return 0;
  return everyRegion(instruments, [&](cDlsList* region) {
    const cDlsChunk* wsmp = cDls_GetChunk(region, cID_WSMP);
    if (wsmp == nullptr) return true;
    u32 wave = 0;
    // The index is tested again before it is used on the pool, because this check may run without
    // cDlsCheck_TableIndex.
    return cDlsRgn_GetWaveIndex(region, &wave) && wave < pool->listCount &&
           loopFitsWave(wsmp, pool->lists[wave]);
  });
}

SONAKIT_API cBool cDlsCheck_Wave(cDlsRoot* root) {
  const cDlsList* pool = cDls_GetCollectionPool(root);
  // Without a pool there is no wave to object to, so this passes where the other checks fail.
  if (pool == nullptr) return 1;
  for (u32 w = 0; w < pool->listCount; ++w) {
    // Format tag 1 is uncompressed PCM.
    if (cDlsWav_GetFmtInfo(pool->lists[w], cDLSWAV_FMT_FORMAT_TAG) != 1) return 0;
  }
  return 1;
}

SONAKIT_API cBool cDlsCheck_CheckIntegrity(cDlsRoot* root) {
  // Stops at the first check that fails.
  return cDlsCheck_Mandatory(root) && cDlsCheck_TableIndex(root) && cDlsCheck_Wsmp(root);
}
