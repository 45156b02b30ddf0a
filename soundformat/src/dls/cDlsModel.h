// Internal helpers of the DLS model modules (waves, wave samples, regions,
// instruments, articulations): little-endian fields inside chunk data and the
// "first chunk / first sublist of an id" idiom they all share.
#ifndef SONAKIT_CDLSMODEL_H
#define SONAKIT_CDLSMODEL_H

#include <cstring>

#include "base/cInternal.h"
#include "riff/cFourCC.h"
#include "sonakit/cBuffer.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsMend.h"
#include "sonakit/cDlsTree.h"
#include "sonakit/cMem.h"

// Little-endian fields at a byte offset. Callers check the chunk's size first.
inline u16 cLe_Get16(const u8* data, u32 offset) {
  return (u16)(data[offset] | (data[offset + 1] << 8));
}

inline u32 cLe_Get32(const u8* data, u32 offset) {
  return (u32)data[offset] | ((u32)data[offset + 1] << 8) | ((u32)data[offset + 2] << 16) |
         ((u32)data[offset + 3] << 24);
}

inline void cLe_Put16(u8* data, u32 offset, u16 value) {
  data[offset] = (u8)value;
  data[offset + 1] = (u8)(value >> 8);
}

inline void cLe_Put32(u8* data, u32 offset, u32 value) {
  for (u32 i = 0; i < 4; ++i) data[offset + i] = (u8)(value >> (8 * i));
}

// True when the chunk exists, has data and holds at least `minimum` bytes.
inline bool cDlsModel_HasBytes(const cDlsChunk* chunk, u32 minimum) {
  return chunk != nullptr && chunk->data != nullptr && chunk->size >= minimum;
}

// True when the list exists and is of the given type.
inline bool cDlsModel_IsType(const cDlsList* list, u32 type) {
  return list != nullptr && list->type == type;
}

// Appends a chunk holding a copy of `size` bytes (zeroes when `bytes` is NULL).
// The copy is made before the chunk is appended, so a refused allocation
// leaves the list as it was. NULL on failure.
inline cDlsChunk* cDlsModel_AppendChunk(cDlsList* list, u32 id, const u8* bytes, u32 size) {
  u8* copy = nullptr;
  if (size != 0) {
    copy = (u8*)cMem_Calloc(size, 1);
    if (copy == nullptr) return nullptr;
    if (bytes != nullptr) std::memcpy(copy, bytes, size);
  }
  cDlsChunk* chunk = cDls_AddChunk(&list->chunks, &list->chunkCount);
  if (chunk == nullptr) {
    cMem_Free(copy);
    return nullptr;
  }
  chunk->id = id;
  chunk->size = size;
  chunk->sizeWithHeader = size + 8;
  chunk->data = copy;
  return chunk;
}

// The first chunk of that id, or a new one holding `size` bytes of `bytes`.
inline cDlsChunk* cDlsModel_GetOrAppendChunk(cDlsList* list, u32 id, const u8* bytes, u32 size) {
  cDlsChunk* chunk = cDls_GetChunk(list, id);
  return chunk != nullptr ? chunk : cDlsModel_AppendChunk(list, id, bytes, size);
}

// The first sublist of that type, or a new empty one appended.
inline cDlsList* cDlsModel_GetOrAppendList(cDlsList* list, u32 type) {
  cDlsList* sublist = cDls_GetDlsList(list, type);
  if (sublist != nullptr) return sublist;
  sublist = cDls_AddList(&list->lists, &list->listCount);
  if (sublist != nullptr) sublist->type = type;
  return sublist;
}

// Removes the first chunk of that id; true when there is none.
inline bool cDlsModel_RemoveFirstChunk(cDlsList* list, u32 id) {
  for (u32 i = 0; i < list->chunkCount; ++i) {
    if (list->chunks[i] != nullptr && list->chunks[i]->id == id) {
      return cDls_RemoveChunk(list, i) != 0;
    }
  }
  return true;
}

// Gives the chunk new data of `size` bytes: the first `keep` bytes of the old
// data followed by zeroes. The old data is released only once the new block
// exists; false (chunk unchanged) when it cannot be allocated.
inline bool cDlsModel_Resize(cDlsChunk* chunk, u32 size, u32 keep) {
  u8* data = (u8*)cMem_Calloc(size, 1);
  if (data == nullptr) return false;
  if (keep > size) keep = size;
  if (keep > chunk->size) keep = chunk->size;
  if (keep != 0) std::memcpy(data, chunk->data, keep);
  cMem_Free(chunk->data);
  chunk->data = data;
  chunk->size = size;
  chunk->sizeWithHeader = size + 8;
  return true;
}

// True when the list is a region ("rgn " or "rgn2").
inline bool cDlsModel_IsRegion(const cDlsList* list) {
  return list != nullptr && (list->type == cID_RGN || list->type == cID_RGN2);
}

// Calls visit(region) for every region of the instruments of the first
// "lins", in the first "lrgn" of each; instruments without one are passed
// over.
template <typename Visit>
void cDlsModel_EachRegion(cDlsRoot* root, Visit visit) {
  const cDlsList* instruments = cDls_GetCollectionInstruments(root);
  for (u32 i = 0; instruments != nullptr && i < instruments->listCount; ++i) {
    const cDlsList* regions = cDls_GetDlsList(instruments->lists[i], cID_LRGN);
    for (u32 r = 0; regions != nullptr && r < regions->listCount; ++r) {
      if (cDlsModel_IsRegion(regions->lists[r])) visit(regions->lists[r]);
    }
  }
}

// Removes the entries of the first "wvpl" whose mark is 0 (one mark per
// entry, `count` of them) and moves every readable link down by the number of
// removed entries below it; a link to a removed entry becomes
// cDLSMEND_NO_WAVE, and one that already was stays so. False, with nothing
// changed, when memory runs out.
bool cDlsModel_RemoveWaves(cDlsRoot* root, const u8* keep, u32 count);

// Wave-sample helpers shared by waves and regions (implemented with cDlsWsmp).
// The first "wsmp" of the list, or a new one holding the built-in defaults.
cDlsChunk* cDlsWsmp_GetOrAppend(cDlsList* owner);
// Cuts the first "wsmp" of the list to its fixed part with no loop.
bool cDlsWsmp_ResetLoops(cDlsList* owner);

// The tuning in a wave's or region's "wsmp" (NULL when it has none); without a
// usable chunk every field is the built-in default.
struct cDlsWsmpTuning {
  u16 unityNote;
  s16 fineTune;
  s32 attenuation;
};
cDlsWsmpTuning cDlsWsmp_Tuning(const cDlsChunk* wsmp);
// A loop field read by `get` from a wave's or region's "wsmp" (NULL when it
// has none) into *out when out is not NULL: 0 and false when there is no loop.
cBool cDlsWsmp_LoopFieldOrZero(const cDlsChunk* wsmp, cBool (*get)(const cDlsChunk*, u32*),
                               u32* out);

// Removes the articulation blocks at their defaults from an instrument
// (instrument NULL) or from a region of the given instrument, as
// cDlsArt_RemoveDefaultArt does; a region's list left without blocks stays
// while its instrument has an articulation list of its own.
bool cDlsArt_RemoveDefaults(cDlsList* owner, cDlsList* instrument);

// Reads an image as cDlsDec does; the chunks refer into it through `use`
// when the use is active, else get copies.
cDlsRoot* cDlsDec_Referring(const u8* image, u32 imageSize, u8 lenient, cProgressCallback callback,
                            cMemImageUse& use);

#endif
