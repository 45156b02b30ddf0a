/*
 * Builds and reads the pool table of a DLS collection, the chunk that maps a cue index to the byte
 * offset of a list in the wave pool. cDlsPtbl_UpdatePtbl rebuilds the whole table from the pool's
 * lists, while the other calls read or patch a value of an existing chunk. Numbers are
 * little-endian, with the cue count at byte 4 and the offsets from byte 8. Each offset is the sum
 * of the sizes of the lists before it, so the table goes stale when a list is added, removed or
 * resized.
 */
#include "sonakit/cDlsPtbl.h"

#include "base/cInternal.h"
#include "riff/cFourCC.h"
#include "riff/cRiffWriter.h"
#include "sonakit/cBuffer.h"
#include "sonakit/cDls.h"
#include "sonakit/cMem.h"

namespace {

// Header of the table: structure size, cue count.
constexpr u32 kHeaderSize = 8;

bool isTable(const cDlsChunk* ptbl) {
  return ptbl != nullptr && ptbl->id == cID_PTBL && ptbl->size >= kHeaderSize &&
         ptbl->data != nullptr;
}

u32 readLE(const u8* at) {
  const u8* cursor = at;
  return cBuffer_GetIntLE(&cursor);
}

void writeLE(u8* at, u32 value) {
  u8* cursor = at;
  cBuffer_SetIntLE(&cursor, value);
}

// The byte position of entry `index`, when the table holds it.
bool entryPosition(const cDlsChunk* ptbl, u32 index, u32* position) {
  if (!isTable(ptbl) || index >= readLE(ptbl->data + 4)) return false;
  // The 64-bit sum cannot wrap for a huge index. Entry 3 starts at 8 + 4 * 3 = 20 and needs a
  // chunk of at least 24 bytes, whatever the cue count claims.
  const uint64_t at = kHeaderSize + 4 * static_cast<uint64_t>(index);
  if (at + 4 > ptbl->size) return false;
  *position = static_cast<u32>(at);
  return true;
}

cDlsChunk* findOrAppendTable(cDlsRoot* root) {
  cDlsChunk* ptbl = cDls_GetChunk(root, cID_PTBL);
  if (ptbl != nullptr) return ptbl;
  // The data is allocated before the chunk joins the root, so a failed allocation leaves no chunk
  // without data behind.
  auto* data = static_cast<u8*>(cMem_Calloc(kHeaderSize, 1));
  if (data == nullptr) return nullptr;
  ptbl = cDls_AddChunk(&root->chunks, &root->chunkCount);
  if (ptbl == nullptr) {
    cMem_Free(data);
    return nullptr;
  }
  writeLE(data, kHeaderSize);
  ptbl->id = cID_PTBL;
  ptbl->size = kHeaderSize;
  ptbl->sizeWithHeader = kHeaderSize + 8;
  ptbl->data = data;
  return ptbl;
}

// Gives the table `size` data bytes, keeping the old block when no new one
// can be had.
bool resizeTable(cDlsChunk* ptbl, u32 size) {
  if (ptbl->size == size && ptbl->data != nullptr) return true;
  auto* data = static_cast<u8*>(cMem_Alloc(size));
  if (data == nullptr) return false;
  cMem_Free(ptbl->data);
  ptbl->data = data;
  ptbl->size = size;
  ptbl->sizeWithHeader = size + 8;
  ptbl->padded = 0;
  return true;
}

}  // namespace

SONAKIT_API cBool cDlsPtbl_UpdatePtbl(cDlsRoot* root) {
  if (root == nullptr) return 0;
  cDlsChunk* ptbl = findOrAppendTable(root);
  if (ptbl == nullptr) return 0;
  const cDlsList* pool = cDls_GetCollectionPool(root);
  if (pool == nullptr) return 0;

  const u32 cues = pool->listCount;
  const uint64_t tableSize = kHeaderSize + 4 * static_cast<uint64_t>(cues);
  if (tableSize > cRIFF_LARGEST_IMAGE || !resizeTable(ptbl, static_cast<u32>(tableSize))) return 0;
  writeLE(ptbl->data, kHeaderSize);
  writeLE(ptbl->data + 4, cues);
  uint64_t offset = 0;
  for (u32 i = 0; i < cues; ++i) {
    if (offset > cRIFF_LARGEST_IMAGE) return 0;
    // Lists of 100, 60 and 40 bytes get the offsets 0, 100 and 160.
    writeLE(ptbl->data + kHeaderSize + 4 * i, static_cast<u32>(offset));
    offset += cRiff_ListBytes(pool->lists[i]);
  }
  return 1;
}

SONAKIT_API cBool cDlsPtbl_GetCue(const cDlsChunk* ptbl, u32* cueCount) {
  if (!isTable(ptbl) || cueCount == nullptr) return 0;
  *cueCount = readLE(ptbl->data + 4);
  return 1;
}

SONAKIT_API cBool cDlsPtbl_GetOffset(const cDlsChunk* ptbl, u32 index, u32* offset) {
  u32 position = 0;
  if (offset == nullptr || !entryPosition(ptbl, index, &position)) return 0;
  *offset = readLE(ptbl->data + position);
  return 1;
}

// Patches an entry the table already holds; an index at or past the cue count fails and the table
// does not grow.
SONAKIT_API cBool cDlsPtbl_SetOffset(cDlsChunk* ptbl, u32 index, u32 offset) {
  u32 position = 0;
  if (!entryPosition(ptbl, index, &position)) return 0;
  writeLE(ptbl->data + position, offset);
  return 1;
}

// Uses the same measure as cDlsPtbl_UpdatePtbl, so a list's offset plus this size is the offset of
// the next list.
SONAKIT_API cBool cDlsPtbl_GetBufferSize(const cDlsList* list, u32* size) {
  if (list == nullptr || size == nullptr) return 0;
  const uint64_t length = cRiff_ListBytes(list);
  if (length > cRIFF_LARGEST_IMAGE) return 0;
  *size = static_cast<u32>(length);
  return 1;
}
