#include "sonakit/cDlsMend.h"

#include "dls/cDlsModel.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kColhSize = 4;
constexpr u32 kFmtSize = 16;

bool isLetterOrDigit(u8 c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Character `i` of a FourCC, the first in the most significant byte.
u8 characterAt(u32 id, u32 i) { return static_cast<u8>(id >> (24 - 8 * i)); }

// One to four letters or digits, then spaces: what RIFF readers take as an
// id (libinstpatch refuses a whole file for one other id).
bool isRiffId(u32 id) {
  u32 letters = 0;
  while (letters < 4 && isLetterOrDigit(characterAt(id, letters))) ++letters;
  if (letters == 0) return false;
  for (u32 i = letters; i < 4; ++i) {
    if (characterAt(id, i) != ' ') return false;
  }
  return true;
}

// An entry of the wave pool keeps its place here, whatever its type: the
// waves after it would move away from the links of their regions.
// cDlsMend_RemoveUnplayableWaves removes it with its links.
bool keepsItsPlace(const cDlsList* parent) { return parent->type == cID_WVPL; }

u32 removeItemsWithoutRiffId(cDlsList* list) {
  u32 removed = 0;
  for (u32 i = list->chunkCount; i-- > 0;) {
    if (!isRiffId(list->chunks[i]->id) && cDls_RemoveChunk(list, i)) ++removed;
  }
  for (u32 i = list->listCount; i-- > 0;) {
    if (isRiffId(list->lists[i]->type)) {
      removed += removeItemsWithoutRiffId(list->lists[i]);
    } else if (!keepsItsPlace(list) && cDls_RemoveDlsList(list, i)) {
      ++removed;
    }
  }
  return removed;
}

u32 removeShortHeaders(cDlsRoot* root) {
  u32 removed = 0;
  for (u32 i = root->chunkCount; i-- > 0;) {
    const cDlsChunk* chunk = root->chunks[i];
    if (chunk->id == cID_COLH && !cDlsModel_HasBytes(chunk, kColhSize) &&
        cDls_RemoveChunk(root, i)) {
      ++removed;
    }
  }
  return removed;
}

bool isPlayableWave(cDlsList* entry) {
  return entry->type == cID_WAVE && cDls_GetChunk(entry, cID_DATA) != nullptr &&
         cDlsModel_HasBytes(cDls_GetChunk(entry, cID_FMT), kFmtSize);
}

// Removes the chunks held directly in the pool (a wave whose LIST header
// was damaged reads as one): written before the waves, they would move every
// wave away from the offset the pool table gives it.
u32 removeChunks(cDlsList* pool) {
  u32 removed = 0;
  while (pool->chunkCount != 0 && cDls_RemoveChunk(pool, pool->chunkCount - 1)) ++removed;
  return removed;
}

}  // namespace

SONAKIT_API u32 cDlsMend_RemoveUnreadableItems(cDlsRoot* root) {
  if (root == nullptr) return 0;
  return removeItemsWithoutRiffId(root) + removeShortHeaders(root);
}

SONAKIT_API u32 cDlsMend_RemoveUnplayableWaves(cDlsRoot* root) {
  cDlsList* pool = cDls_GetDlsList(root, cID_WVPL);
  if (pool == nullptr) return 0;
  const u32 chunks = removeChunks(pool);
  const u32 count = pool->listCount;
  u8* keep = static_cast<u8*>(cMem_Calloc(static_cast<size_t>(count) + 1, 1));
  if (keep == nullptr) return chunks;
  u32 unplayable = 0;
  for (u32 w = 0; w < count; ++w) {
    keep[w] = isPlayableWave(pool->lists[w]) ? 1 : 0;
    unplayable += 1 - keep[w];
  }
  const bool removed = unplayable != 0 && cDlsModel_RemoveWaves(root, keep, count);
  cMem_Free(keep);
  return chunks + (removed ? unplayable : 0);
}
