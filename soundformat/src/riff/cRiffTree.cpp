// The chunk tree records: making, finding, removing, ordering and copying
// chunks and lists, and the INFO texts of a list.
#include "riff/cRiffTree.h"

#include <cstring>

#include "base/cInternal.h"
#include "riff/cFourCC.h"
#include "sonakit/cDlsTree.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

void releaseChunk(cDlsChunk* chunk) {
  if (chunk == nullptr) return;
  cMem_Free(chunk->data);
  cMem_Free(chunk);
}

void releaseList(cDlsList* list) {
  if (list == nullptr) return;
  cDlsTree_ReleaseListContent(list);
  cMem_Free(list);
}

// Appends a new zeroed record made by `make`. When the record cannot be made
// the array may have grown by an empty slot, but the count stays.
template <typename T>
T* appendRecord(T*** array, u32* count, T* (*make)()) {
  if (*count == UINT32_MAX) return nullptr;
  auto** grown =
      static_cast<T**>(cMem_Realloc(*array, (static_cast<size_t>(*count) + 1) * sizeof(T*)));
  if (grown == nullptr) return nullptr;
  *array = grown;
  T* record = make();
  if (record == nullptr) return nullptr;
  grown[(*count)++] = record;
  return record;
}

// Takes element `index` out of an array, moving the following ones down.
template <typename T>
T* takeOut(T** array, u32* count, u32 index) {
  T* taken = array[index];
  std::memmove(array + index, array + index + 1,
               (static_cast<size_t>(*count) - index - 1) * sizeof(T*));
  --*count;
  return taken;
}

// Views an array and its count as a list, so that the tree's removal can
// release its last element.
cDlsList arrayView(cDlsChunk** chunks, u32 chunkCount, cDlsList** lists, u32 listCount) {
  cDlsList view{};
  view.chunks = chunks;
  view.chunkCount = chunkCount;
  view.lists = lists;
  view.listCount = listCount;
  return view;
}

}  // namespace

void cDlsTree_ReleaseListContent(cDlsList* list) {
  cDls_DeleteChunk(list->chunks, list->chunkCount);
  cDls_DeleteList(list->lists, list->listCount);
  list->chunks = nullptr;
  list->lists = nullptr;
  list->chunkCount = 0;
  list->listCount = 0;
}

SONAKIT_API cDlsRoot* cDls_New(void) {
  auto* root = static_cast<cDlsRoot*>(cMem_Calloc(1, sizeof(cDlsRoot)));
  if (root == nullptr) cError_SetError(C_ERROR(cMODULE_DLS, cKIND_NO_MEMORY));
  return root;
}

SONAKIT_API cDlsList* cDls_NewList(void) {
  return static_cast<cDlsList*>(cMem_Calloc(1, sizeof(cDlsList)));
}

SONAKIT_API cDlsChunk* cDls_NewChunk(void) {
  return static_cast<cDlsChunk*>(cMem_Calloc(1, sizeof(cDlsChunk)));
}

SONAKIT_API void cDls_Delete(cDlsRoot* root) {
  if (root == nullptr) return;
  cDlsTree_ReleaseListContent(root);
  cMem_Free(root->resized);
  for (u32 i = 0; i < root->strayCount; ++i) cMem_Free(root->strays[i].name);
  cMem_Free(root->strays);
  cMem_Free(root);
}

SONAKIT_API void cDls_DeleteList(cDlsList** lists, u32 count) {
  if (lists == nullptr) return;
  for (u32 i = 0; i < count; ++i) releaseList(lists[i]);
  cMem_Free(lists);
}

SONAKIT_API void cDls_DeleteChunk(cDlsChunk** chunks, u32 count) {
  if (chunks == nullptr) return;
  for (u32 i = 0; i < count; ++i) releaseChunk(chunks[i]);
  cMem_Free(chunks);
}

SONAKIT_API cDlsChunk* cDls_AddChunk(cDlsChunk*** chunks, u32* count) {
  return appendRecord(chunks, count, cDls_NewChunk);
}

SONAKIT_API cDlsList* cDls_AddList(cDlsList*** lists, u32* count) {
  return appendRecord(lists, count, cDls_NewList);
}

SONAKIT_API cDlsChunk* cDls_GetChunk(cDlsList* list, u32 id) {
  if (list == nullptr) return nullptr;
  for (u32 i = 0; i < list->chunkCount; ++i) {
    if (list->chunks[i]->id == id) return list->chunks[i];
  }
  return nullptr;
}

SONAKIT_API cDlsChunk* cDls_GetDlsChunk(cDlsList* list, u32 id) { return cDls_GetChunk(list, id); }

SONAKIT_API cDlsList* cDls_GetDlsList(cDlsList* list, u32 type) {
  if (list == nullptr) return nullptr;
  for (u32 i = 0; i < list->listCount; ++i) {
    if (list->lists[i]->type == type) return list->lists[i];
  }
  return nullptr;
}

SONAKIT_API cDlsList* cDls_GetList(cDlsList* list, u32 type) { return cDls_GetDlsList(list, type); }

SONAKIT_API cBool cDls_RemoveChunk(cDlsList* list, u32 index) {
  if (list == nullptr || index >= list->chunkCount) return 0;
  releaseChunk(takeOut(list->chunks, &list->chunkCount, index));
  return 1;
}

SONAKIT_API cBool cDls_RemoveDlsChunk(cDlsList* list, u32 index) {
  return cDls_RemoveChunk(list, index);
}

SONAKIT_API cBool cDls_RemoveDlsList(cDlsList* list, u32 index) {
  if (list == nullptr || index >= list->listCount) return 0;
  releaseList(takeOut(list->lists, &list->listCount, index));
  return 1;
}

SONAKIT_API cBool cDls_RemoveList(cDlsList* list, u32 index) {
  return cDls_RemoveDlsList(list, index);
}

SONAKIT_API cBool cDls_RemoveListByType(cDlsList* list, u32 type) {
  if (list == nullptr) return 0;
  for (u32 i = 0; i < list->listCount; ++i) {
    if (list->lists[i]->type == type) return cDls_RemoveDlsList(list, i);
  }
  return 1;
}

SONAKIT_API cBool cDls_MoveLastList(cDlsList* list, u32 position) {
  if (list == nullptr || position >= list->listCount) return 0;
  cDlsList* last = list->lists[list->listCount - 1];
  std::memmove(list->lists + position + 1, list->lists + position,
               (static_cast<size_t>(list->listCount) - 1 - position) * sizeof(cDlsList*));
  list->lists[position] = last;
  return 1;
}

SONAKIT_API cBool cDls_CopyChunk(const cDlsChunk* source, cDlsChunk* destination) {
  if (source == nullptr || destination == nullptr) return 0;
  u8* data = nullptr;
  if (source->size != 0) {
    data = static_cast<u8*>(cMem_Alloc(source->size));
    if (data == nullptr) return 0;
    std::memcpy(data, source->data, source->size);
  }
  destination->id = source->id;
  destination->sizeWithHeader = source->sizeWithHeader;
  destination->size = source->size;
  destination->data = data;
  destination->padded = source->padded;
  return 1;
}

SONAKIT_API cBool cDls_CopyList(const cDlsList* source, cDlsList* destination) {
  if (source == nullptr || destination == nullptr) return 0;
  destination->type = source->type;
  destination->size = source->size;
  for (u32 i = 0; i < source->chunkCount; ++i) {
    if (cDlsEdit_CopyChunk(source->chunks[i], &destination->chunks, &destination->chunkCount) ==
        nullptr) {
      return 0;
    }
  }
  for (u32 i = 0; i < source->listCount; ++i) {
    if (cDlsEdit_CopyList(source->lists[i], &destination->lists, &destination->listCount) ==
        nullptr) {
      return 0;
    }
  }
  return 1;
}

SONAKIT_API cBool cDls_IsInfoChunk(u32 id) {
  for (u32 infoId : cID_INFO_TEXTS) {
    if (infoId == id) return 1;
  }
  return 0;
}

SONAKIT_API const u8* cDls_GetInfo(cDlsList* infoList, u32 id, s32* length) {
  const cDlsChunk* chunk =
      infoList != nullptr && infoList->type == cID_INFO ? cDls_GetChunk(infoList, id) : nullptr;
  if (length != nullptr) *length = chunk != nullptr ? static_cast<s32>(chunk->size) : -1;
  return chunk != nullptr ? chunk->data : nullptr;
}

SONAKIT_API const u8* cDls_GetListInfo(cDlsList* list, u32 id, s32* length) {
  return cDls_GetInfo(cDls_GetDlsList(list, cID_INFO), id, length);
}

SONAKIT_API const u8* cDls_GetDlsInfo(cDlsList* list, u32 id, s32* length) {
  if (list == nullptr) return nullptr;
  return cDls_GetListInfo(list, id, length);
}

// Texts are stored with their terminating 0 byte, as RIFF INFO texts are.
SONAKIT_API cBool cDls_SetInfo(cDlsList* infoList, u32 id, const char* text) {
  if (infoList == nullptr || infoList->type != cID_INFO || !cDls_IsInfoChunk(id)) return 0;
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length >= UINT32_MAX - 8) return 0;
  auto* data = static_cast<u8*>(cMem_Alloc(length + 1));
  if (data == nullptr) return 0;
  if (length != 0) std::memcpy(data, text, length);
  data[length] = 0;
  cDlsChunk* chunk = cDls_GetChunk(infoList, id);
  if (chunk == nullptr) chunk = cDls_AddChunk(&infoList->chunks, &infoList->chunkCount);
  if (chunk == nullptr) {
    cMem_Free(data);
    return 0;
  }
  cMem_Free(chunk->data);
  chunk->id = id;
  chunk->size = static_cast<u32>(length + 1);
  chunk->sizeWithHeader = chunk->size + 8;
  chunk->data = data;
  chunk->padded = 0;
  return 1;
}

SONAKIT_API cBool cDls_SetDlsInfo(cDlsList* list, u32 id, const char* text) {
  if (list == nullptr || !cDls_IsInfoChunk(id)) return 0;
  cDlsList* info = cDls_GetDlsList(list, cID_INFO);
  if (info == nullptr) {
    info = cDls_AddList(&list->lists, &list->listCount);
    if (info == nullptr) return 0;
    info->type = cID_INFO;
  }
  return cDls_SetInfo(info, id, text);
}

SONAKIT_API cBool cDls_SetListInfo(cDlsList* list, u32 id, const char* text) {
  return cDls_SetDlsInfo(list, id, text);
}

bool cDlsTree_HasEveryChunkData(const cDlsList* list) {
  if (list == nullptr) return true;
  for (u32 i = 0; i < list->chunkCount; ++i) {
    if (list->chunks[i]->size != 0 && list->chunks[i]->data == nullptr) return false;
  }
  for (u32 i = 0; i < list->listCount; ++i) {
    if (!cDlsTree_HasEveryChunkData(list->lists[i])) return false;
  }
  return true;
}

// Both copies append to the caller's array; a copy that fails half-way is
// taken out again and released, so that no partial record is left behind.

SONAKIT_API cDlsChunk* cDlsEdit_CopyChunk(const cDlsChunk* source, cDlsChunk*** chunks,
                                          u32* count) {
  if (source == nullptr) return nullptr;
  cDlsChunk* copy = cDls_AddChunk(chunks, count);
  if (copy == nullptr || cDls_CopyChunk(source, copy)) return copy;
  cDlsList view = arrayView(*chunks, *count, nullptr, 0);
  cDls_RemoveChunk(&view, *count - 1);
  *count = view.chunkCount;
  return nullptr;
}

SONAKIT_API cDlsList* cDlsEdit_CopyList(const cDlsList* source, cDlsList*** lists, u32* count) {
  if (source == nullptr) return nullptr;
  cDlsList* copy = cDls_AddList(lists, count);
  if (copy == nullptr || cDls_CopyList(source, copy)) return copy;
  cDlsList view = arrayView(nullptr, 0, *lists, *count);
  cDls_RemoveDlsList(&view, *count - 1);
  *count = view.listCount;
  return nullptr;
}

uint64_t cDlsTree_BytesHeld(const cDlsList* list) {
  uint64_t held = 4;
  for (u32 i = 0; i < list->chunkCount; ++i) {
    held += 8 + uint64_t{list->chunks[i]->size} + list->chunks[i]->padded;
  }
  for (u32 i = 0; i < list->listCount; ++i) held += 8 + cDlsTree_BytesHeld(list->lists[i]);
  return held;
}
