#include "riff/cRiffReader.h"

#include <cstring>

#include "base/cInternal.h"
#include "riff/cFourCC.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

// Lists nested deeper than this fail, so that a hostile image cannot build a
// tree too deep to walk, copy or delete.
constexpr u32 kDeepestList = 64;

// Where the reader stands in the image, under which rules.
struct Cursor {
  const u8** at;
  u32* remaining;
  u32* chunksRead;
  const cRiffRules& rules;
  bool strict;
  cMemImageUse* image;  // the image the chunks refer into, or NULL to copy

  // True when a damaged list fails the read.
  bool strictLists() const { return strict && rules.listFault == cRiffListFault::FailsStrictRead; }

  // Consumes n bytes of the remaining count, reporting progress; the reads
  // move the cursor.
  bool take(u32 n) { return n == 0 || cBuffer_CanReadBuffer(remaining, n); }

  bool fail(u32 code) const {
    cError_SetError(code);
    return false;
  }
};

// A record array being filled. It keeps spare capacity so that a long list
// grows in amortised constant time; the spare slots are released with it.
template <typename T>
struct Slots {
  T*** items;
  u32* count;
  u32 capacity;
};

template <typename T>
T* appendRecord(Slots<T>& slots, T* (*make)()) {
  if (*slots.count == slots.capacity) {
    const u32 grown = slots.capacity < 8 ? 8 : slots.capacity + slots.capacity / 2;
    if (grown <= slots.capacity) return nullptr;
    auto** array =
        static_cast<T**>(cMem_Realloc(*slots.items, static_cast<size_t>(grown) * sizeof(T*)));
    if (array == nullptr) return nullptr;
    *slots.items = array;
    slots.capacity = grown;
  }
  T* record = make();
  if (record != nullptr) (*slots.items)[(*slots.count)++] = record;
  return record;
}

bool nextIsList(const Cursor& cursor) {
  const u8* peek = *cursor.at;
  return *cursor.remaining >= 4 && cBuffer_GetIntBE(&peek) == cID_LIST;
}

// The size a chunk keeps: what it declares, unless that reaches past the
// image. False when the chunk fails there.
bool chunkSize(Cursor& cursor, u32 declared, u32* size) {
  *size = declared;
  if (declared <= *cursor.remaining) return true;
  if (cursor.rules.oversizedChunk == cRiffOversizedChunk::Fail) {
    return cursor.fail(cursor.rules.beyondEnd);
  }
  *size = *cursor.remaining;
  return true;
}

bool readChunk(Slots<cDlsChunk>& chunks, Cursor& cursor, bool underRoot) {
  const cRiffRules& rules = cursor.rules;
  if (!cursor.take(8)) return cursor.fail(rules.truncated);
  const u32 id = cBuffer_GetIntBE(cursor.at);
  u32 size = 0;
  if (!chunkSize(cursor, cBuffer_GetIntLE(cursor.at), &size)) return false;
  if (underRoot && id == rules.rootChunkId && size < rules.rootChunkMinimum) {
    return cursor.fail(rules.notForm);
  }

  // The data and the record exist before any byte of the data is consumed.
  u8* data = nullptr;
  if (size != 0 && cursor.image == nullptr) {
    data = static_cast<u8*>(cMem_Alloc(size));
    if (data == nullptr) return cursor.fail(rules.noMemory);
  }
  cDlsChunk* chunk = appendRecord(chunks, cDls_NewChunk);
  if (chunk == nullptr) {
    cMem_Free(data);
    return cursor.fail(rules.noMemory);
  }
  chunk->id = id;
  chunk->size = size;
  chunk->sizeWithHeader = size + 8;
  if (size != 0) {
    cursor.take(size);
    if (cursor.image != nullptr) {
      data = cursor.image->Refer(*cursor.at);
    } else {
      std::memcpy(data, *cursor.at, size);
    }
    cBuffer_SkipByteN(cursor.at, size);
  }
  chunk->data = data;
  if ((size & 1u) != 0 && *cursor.remaining >= 1 && **cursor.at == 0) {
    cursor.take(1);
    cBuffer_SkipByteN(cursor.at, 1);
    chunk->padded = 1;
  }
  ++*cursor.chunksRead;
  return true;
}

bool readList(Slots<cDlsList>& lists, Cursor& cursor, u32 depth);

// Reads the items of `list` while at least 4 of the `owed` bytes are left;
// `depth` is the list's own. False when an item fails; the list keeps what
// was read before. An item that reaches past the list's declared end ends
// the list there: the bytes owed never wrap around.
bool readItems(cDlsList* list, Cursor& cursor, u32 owed, u32 depth) {
  Slots<cDlsChunk> chunks{&list->chunks, &list->chunkCount, list->chunkCount};
  Slots<cDlsList> lists{&list->lists, &list->listCount, list->listCount};
  while (owed >= 4 && *cursor.remaining >= 4) {
    const u32 before = *cursor.remaining;
    const bool read = nextIsList(cursor) ? readList(lists, cursor, depth + 1)
                                         : readChunk(chunks, cursor, depth == 0);
    if (!read) return false;
    const u32 consumed = before - *cursor.remaining;
    owed = consumed >= owed ? 0 : owed - consumed;
  }
  return true;
}

bool readList(Slots<cDlsList>& lists, Cursor& cursor, u32 depth) {
  const cRiffRules& rules = cursor.rules;
  const bool tooDeep = depth > kDeepestList;
  if (tooDeep && rules.deepList == cRiffDeepList::FailsUnread) return cursor.fail(rules.tooDeep);
  if (!cursor.take(8)) return cursor.fail(rules.truncated);
  cBuffer_SkipByteN(cursor.at, 4);
  const u32 declared = cBuffer_GetIntLE(cursor.at);
  if (declared > *cursor.remaining) {
    // Passed over: reading goes on at the list type.
    return cursor.strictLists() ? cursor.fail(rules.beyondEnd) : true;
  }
  if (tooDeep) return cursor.fail(rules.tooDeep);
  // A list too small to hold its type is malformed; otherwise it is kept as
  // an empty list and reading goes on after its type.
  if (declared < 4 && cursor.strictLists()) return cursor.fail(rules.beyondEnd);
  if (!cursor.take(4)) return cursor.fail(rules.truncated);
  const u32 type = cBuffer_GetIntBE(cursor.at);

  cDlsList* list = appendRecord(lists, cDls_NewList);
  if (list == nullptr) return cursor.fail(rules.noMemory);
  list->type = type;
  list->size = declared + 8;
  const u32 owed = declared >= 4 ? declared - 4 : 0;
  return readItems(list, cursor, owed, depth) || !cursor.strictLists();
}

// Reads the 12-byte RIFF header into the root; false when the image is not
// a form this mode accepts.
bool readHeader(cDlsRoot* root, u32 imageSize, Cursor& cursor) {
  if (!cursor.take(8) || cBuffer_GetIntBE(cursor.at) != cID_RIFF) return false;
  const u32 riffSize = cBuffer_GetIntLE(cursor.at);
  if (cursor.strict && riffSize != imageSize - 8) return false;
  root->size = riffSize - 4;
  if (!cursor.take(4)) return false;
  root->type = cBuffer_GetIntBE(cursor.at);
  return !cursor.strict || root->type == cursor.rules.form;
}

}  // namespace

cDlsRoot* cRiff_Read(const u8* image, u32 imageSize, bool lenient, cProgressCallback callback,
                     const cRiffRules& rules, cMemImageUse* referred) {
  cBuffer_SetCallBack(callback);
  cDlsRoot* root = cDls_New();
  if (root == nullptr) {
    cError_SetError(rules.noMemory);
    return nullptr;
  }
  const u8* at = image;
  u32 remaining = image != nullptr ? imageSize : 0;
  Cursor cursor{&at, &remaining, &root->chunksRead, rules, !lenient, referred};
  if (readHeader(root, imageSize, cursor) && (readItems(root, cursor, UINT32_MAX, 0) || lenient)) {
    return root;
  }
  cDls_Delete(root);
  cError_SetError(rules.notForm);
  return nullptr;
}

bool cRiff_ReadChunk(const cRiffRules& rules, cDlsChunk*** chunks, u32* chunkCount,
                     const u8** cursor, u32* remaining, u32* chunksRead) {
  Slots<cDlsChunk> slots{chunks, chunkCount, *chunkCount};
  Cursor at{cursor, remaining, chunksRead, rules, false, nullptr};
  return readChunk(slots, at, false);
}

bool cRiff_ReadList(const cRiffRules& rules, cDlsList*** lists, u32* listCount, const u8** cursor,
                    u32* remaining, u32* chunksRead) {
  Slots<cDlsList> slots{lists, listCount, *listCount};
  Cursor at{cursor, remaining, chunksRead, rules, false, nullptr};
  return readList(slots, at, 1);
}
