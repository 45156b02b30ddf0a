#include "sonakit/cDlsEdit.h"

#include "base/cInternal.h"
#include "dls/cDlsModel.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsRgn.h"

namespace {

// Appends copies of the first `count` sublists of `source` to `destination`.
bool appendCopies(const cDlsList* source, u32 count, cDlsList* destination) {
  for (u32 i = 0; i < count; ++i) {
    if (cDlsEdit_CopyList(source->lists[i], &destination->lists, &destination->listCount) ==
        nullptr) {
      return false;
    }
  }
  return true;
}

// Adds `shift` to the wave index of every region of the instruments from
// `first` on.
bool shiftWaveIndexes(cDlsList* instruments, u32 first, u32 shift) {
  for (u32 i = first; i < instruments->listCount; ++i) {
    cDlsList* regions = cDls_GetDlsList(instruments->lists[i], cID_LRGN);
    if (regions == nullptr) return false;
    for (u32 r = 0; r < regions->listCount; ++r) {
      u32 wave = 0;
      if (!cDlsRgn_GetWaveIndex(regions->lists[r], &wave) ||
          !cDlsRgn_SetWaveIndex(regions->lists[r], wave + shift)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

SONAKIT_API cBool cDlsEdit_CopyAllInstrument(cDlsRoot* destination, cDlsRoot* source) {
  if (destination == nullptr || source == nullptr) return 0;
  cDlsList* instruments = cDlsModel_GetOrAppendList(destination, cID_LINS);
  const cDlsList* sourceInstruments = cDls_GetCollectionInstruments(source);
  if (instruments == nullptr || sourceInstruments == nullptr) return 0;
  // Counts are taken first, so that a collection merged into itself copies
  // each of its lists once.
  const u32 firstCopied = instruments->listCount;
  if (!appendCopies(sourceInstruments, sourceInstruments->listCount, instruments) ||
      !cDls_SetInsCount(destination, instruments->listCount)) {
    return 0;
  }
  cDlsList* pool = cDlsModel_GetOrAppendList(destination, cID_WVPL);
  const cDlsList* sourcePool = cDls_GetCollectionPool(source);
  if (pool == nullptr || sourcePool == nullptr) return 0;
  const u32 formerWaves = pool->listCount;
  return appendCopies(sourcePool, sourcePool->listCount, pool) &&
         shiftWaveIndexes(instruments, firstCopied, formerWaves);
}
