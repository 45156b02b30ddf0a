#include "sonakit/cDlsMend.h"

#include <cstdint>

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

// The fields of a "fmt " chunk of at least kFmtSize bytes.
constexpr u32 kFmtTag = 0;
constexpr u32 kFmtChannels = 2;
constexpr u32 kFmtRate = 4;
constexpr u32 kFmtAverageBytes = 8;
constexpr u32 kFmtBlockAlign = 12;
constexpr u32 kFmtBits = 14;
constexpr u16 kPcm = 1;
// Readers keep the rate in a signed 32-bit number.
constexpr u32 kHighestRate = 0x7FFFFFFF;

bool hasUsableSampleSize(u16 bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// A format that is no PCM is left to the check for compressed waves.
bool hasUsableFormat(const cDlsChunk* format) {
  const u8* data = format->data;
  if (cLe_Get16(data, kFmtTag) != kPcm) return true;
  const u32 rate = cLe_Get32(data, kFmtRate);
  return cLe_Get16(data, kFmtChannels) != 0 && hasUsableSampleSize(cLe_Get16(data, kFmtBits)) &&
         rate != 0 && rate <= kHighestRate;
}

bool isPlayableWave(cDlsList* entry) {
  const cDlsChunk* format = cDls_GetChunk(entry, cID_FMT);
  return entry->type == cID_WAVE && cDls_GetChunk(entry, cID_DATA) != nullptr &&
         cDlsModel_HasBytes(format, kFmtSize) && hasUsableFormat(format);
}

// Removes the chunks held directly in the pool (a wave whose LIST header
// was damaged reads as one): written before the waves, they would move every
// wave away from the offset the pool table gives it.
u32 removeChunks(cDlsList* pool) {
  u32 removed = 0;
  while (pool->chunkCount != 0 && cDls_RemoveChunk(pool, pool->chunkCount - 1)) ++removed;
  return removed;
}

// A chunk that holds a count of items after a header whose size it gives
// first: the header is at least `fixedSize` bytes, the count at
// `countOffset`, each item `itemSize` bytes.
struct CountedChunk {
  u32 id;
  u32 fixedSize;
  u32 countOffset;
  u32 itemSize;
};

constexpr CountedChunk kCountedChunks[] = {
    {cID_ART1, 8, 4, 12},
    {cID_ART2, 8, 4, 12},
    {cID_WSMP, 20, 16, 16},
};

const CountedChunk* countedChunk(u32 id) {
  for (const CountedChunk& counted : kCountedChunks) {
    if (counted.id == id) return &counted;
  }
  return nullptr;
}

bool isTooShortForItsFields(const cDlsChunk* chunk) {
  const CountedChunk* counted = countedChunk(chunk->id);
  return counted != nullptr && !cDlsModel_HasBytes(chunk, counted->fixedSize);
}

// Sets the header size, the count and the chunk's size of a counted chunk
// that holds its fixed fields so that they agree; true when it changed one.
bool fitToItsCount(cDlsChunk* chunk, const CountedChunk& counted) {
  u8* data = chunk->data;
  bool changed = false;
  u32 header = cLe_Get32(data, 0);
  if (header < counted.fixedSize || header > chunk->size) {
    header = counted.fixedSize;
    cLe_Put32(data, 0, header);
    changed = true;
  }
  const u32 room = (chunk->size - header) / counted.itemSize;
  u32 count = cLe_Get32(data, counted.countOffset);
  if (count > room) {
    count = room;
    cLe_Put32(data, counted.countOffset, count);
    changed = true;
  }
  const u32 size = header + count * counted.itemSize;
  if (size != chunk->size) {
    chunk->size = size;
    chunk->sizeWithHeader = size + 8;
    chunk->padded = 0;
    changed = true;
  }
  return changed;
}

u32 fitCountedChunks(cDlsList* list) {
  u32 changed = 0;
  for (u32 i = 0; i < list->chunkCount; ++i) {
    cDlsChunk* chunk = list->chunks[i];
    const CountedChunk* counted = countedChunk(chunk->id);
    if (counted != nullptr && cDlsModel_HasBytes(chunk, counted->fixedSize) &&
        fitToItsCount(chunk, *counted)) {
      ++changed;
    }
  }
  for (u32 i = 0; i < list->listCount; ++i) changed += fitCountedChunks(list->lists[i]);
  return changed;
}

u32 removeShortCountedChunks(cDlsList* list) {
  u32 removed = 0;
  for (u32 i = list->chunkCount; i-- > 0;) {
    if (isTooShortForItsFields(list->chunks[i]) && cDls_RemoveChunk(list, i)) ++removed;
  }
  for (u32 i = 0; i < list->listCount; ++i) removed += removeShortCountedChunks(list->lists[i]);
  return removed;
}

// Removes what an instrument list holds besides instruments.
u32 removeAllButInstruments(cDlsList* instruments) {
  u32 removed = 0;
  while (instruments->chunkCount != 0 &&
         cDls_RemoveChunk(instruments, instruments->chunkCount - 1)) {
    ++removed;
  }
  for (u32 i = instruments->listCount; i-- > 0;) {
    if (instruments->lists[i]->type != cID_INS && cDls_RemoveDlsList(instruments, i)) ++removed;
  }
  return removed;
}

// Sets the fields a PCM format derives from its channels, bits and rate;
// true when one of them changed.
bool fitFormat(cDlsChunk* format) {
  u8* data = format->data;
  const u32 align =
      static_cast<u32>(cLe_Get16(data, kFmtChannels)) * (cLe_Get16(data, kFmtBits) / 8);
  const uint64_t average = static_cast<uint64_t>(cLe_Get32(data, kFmtRate)) * align;
  if (align > 0xFFFF || average > 0xFFFFFFFFu) return false;
  if (cLe_Get16(data, kFmtBlockAlign) == align &&
      cLe_Get32(data, kFmtAverageBytes) == static_cast<u32>(average)) {
    return false;
  }
  cLe_Put16(data, kFmtBlockAlign, static_cast<u16>(align));
  cLe_Put32(data, kFmtAverageBytes, static_cast<u32>(average));
  return true;
}

u32 removeEmptyInfoLists(cDlsList* list) {
  u32 removed = 0;
  for (u32 i = list->listCount; i-- > 0;) {
    cDlsList* sublist = list->lists[i];
    removed += removeEmptyInfoLists(sublist);
    if (sublist->type == cID_INFO && sublist->chunkCount == 0 && sublist->listCount == 0 &&
        cDls_RemoveDlsList(list, i)) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace

SONAKIT_API u32 cDlsMend_RemoveEmptyInfoLists(cDlsRoot* root) {
  return root != nullptr ? removeEmptyInfoLists(root) : 0;
}

SONAKIT_API u32 cDlsMend_RemoveStrayItems(cDlsRoot* root) {
  if (root == nullptr) return 0;
  u32 removed = removeShortCountedChunks(root);
  for (u32 i = 0; i < root->listCount; ++i) {
    if (root->lists[i]->type == cID_LINS) removed += removeAllButInstruments(root->lists[i]);
  }
  return removed;
}

SONAKIT_API u32 cDlsMend_FitCountedChunks(cDlsRoot* root) {
  return root != nullptr ? fitCountedChunks(root) : 0;
}

SONAKIT_API u32 cDlsMend_AddMissingRegionLists(cDlsRoot* root) {
  if (root == nullptr) return 0;
  u32 added = 0;
  for (u32 i = 0; i < root->listCount; ++i) {
    cDlsList* instruments = root->lists[i];
    for (u32 n = 0; instruments->type == cID_LINS && n < instruments->listCount; ++n) {
      cDlsList* instrument = instruments->lists[n];
      if (instrument->type == cID_INS && cDls_GetDlsList(instrument, cID_LRGN) == nullptr &&
          cDlsModel_GetOrAppendList(instrument, cID_LRGN) != nullptr) {
        ++added;
      }
    }
  }
  return added;
}

SONAKIT_API u32 cDlsMend_FitWaveFormats(cDlsRoot* root) {
  cDlsList* pool = root != nullptr ? cDls_GetDlsList(root, cID_WVPL) : nullptr;
  u32 changed = 0;
  for (u32 w = 0; pool != nullptr && w < pool->listCount; ++w) {
    cDlsList* wave = pool->lists[w];
    cDlsChunk* format = cDls_GetChunk(wave, cID_FMT);
    if (wave->type == cID_WAVE && cDlsModel_HasBytes(format, kFmtSize) &&
        cLe_Get16(format->data, kFmtTag) == kPcm && hasUsableFormat(format) && fitFormat(format)) {
      ++changed;
    }
  }
  return changed;
}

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
