#include "riff/cRiffReader.h"

#include <cstring>

#include "base/cInternal.h"
#include "riff/cFourCC.h"
#include "riff/cRiffTree.h"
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
  // Set where a list is found to hold a list of its own type: the size of
  // the list being read is damaged, and it ends before that list.
  bool sizeDamaged = false;

  // True when a damaged list fails the read.
  bool strictLists() const { return strict && rules.listFault == cRiffListFault::FailsStrictRead; }

  // True when every item must end within its list.
  bool bounded() const { return rules.overrun == cRiffOverrun::IsDamage; }

  // Consumes n bytes of the remaining count, reporting progress; the reads
  // move the cursor.
  bool take(u32 n) { return n == 0 || cBuffer_CanReadBuffer(remaining, n); }

  bool fail(u32 code) const {
    cError_SetError(code);
    return false;
  }

  // Moves past n bytes the image holds.
  void skip(u32 n) {
    if (n == 0) return;
    take(n);
    cBuffer_SkipByteN(at, n);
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

u32 chunksIn(const cDlsList* list) {
  u32 count = list->chunkCount;
  for (u32 i = 0; i < list->listCount; ++i) count += chunksIn(list->lists[i]);
  return count;
}

// Releases what the list holds, which no longer counts as read.
void emptyList(cDlsList* list, Cursor& cursor) {
  *cursor.chunksRead -= chunksIn(list);
  cDlsTree_ReleaseListContent(list);
}

// What stands at the cursor as an item header, read without moving.
struct ItemHeader {
  bool whole = false;  // the image holds the 8 header bytes
  bool isList = false;
  u32 type = 0;        // a list's type, 0 when the image does not hold it
  uint64_t bytes = 0;  // the header and the declared data (a list's type included)
};

ItemHeader peekHeader(const Cursor& cursor) {
  ItemHeader header;
  if (*cursor.remaining < 8) return header;
  const u8* at = *cursor.at;
  header.whole = true;
  header.isList = cBuffer_GetIntBE(&at) == cID_LIST;
  header.bytes = 8 + uint64_t{cBuffer_GetIntLE(&at)};
  if (header.isList && *cursor.remaining >= 12) header.type = cBuffer_GetIntBE(&at);
  return header;
}

// The list types reading may go on at after damage in `list`: those it
// already holds, those the rules let stand in it and the damaged list's
// own (0 for none).
struct ResyncTypes {
  static constexpr u32 kMost = 8;
  u32 types[kMost] = {};
  u32 count = 0;

  void add(u32 type) {
    if (type == 0 || count == kMost) return;
    for (u32 i = 0; i < count; ++i) {
      if (types[i] == type) return;
    }
    types[count++] = type;
  }
  bool has(u32 type) const {
    for (u32 i = 0; i < count; ++i) {
      if (types[i] == type) return true;
    }
    return false;
  }
};

// The count of bytes from the cursor to the next list of one of the types
// that ends within the `owed` bytes; the first byte is the damaged item's
// and is not looked at. `owed` when there is none.
u32 nextListAt(const Cursor& cursor, u32 owed, const ResyncTypes& types) {
  const u8* at = *cursor.at;
  const u32 available = owed < *cursor.remaining ? owed : *cursor.remaining;
  for (u32 offset = 1; available >= 12 && offset <= available - 12; ++offset) {
    const u8* peek = at + offset;
    if (cBuffer_GetIntBE(&peek) != cID_LIST) continue;
    const uint64_t bytes = 8 + uint64_t{cBuffer_GetIntLE(&peek)};
    if (types.has(cBuffer_GetIntBE(&peek)) && bytes >= 12 && bytes <= owed - offset) return offset;
  }
  return owed;
}

// A lenient read of an item of `list` that runs past the list's end, or of
// a chunk that runs past the image's: a list is kept empty in its place;
// then the cursor moves to where reading goes on. Gives the bytes moved
// over.
u32 passOverrunningItem(cDlsList* list, Slots<cDlsList>& lists, Cursor& cursor,
                        const ItemHeader& header, u32 owed) {
  cError_SetError(cursor.rules.beyondEnd);
  ResyncTypes types;
  for (u32 i = 0; i < list->listCount; ++i) types.add(list->lists[i]->type);
  for (const cRiffPlacement& placement : cursor.rules.placements) {
    if (placement.parent == list->type) types.add(placement.child);
  }
  if (header.isList) {
    types.add(header.type);
    cDlsList* placeholder = header.type != 0 ? appendRecord(lists, cDls_NewList) : nullptr;
    if (placeholder != nullptr) placeholder->type = header.type;
  }
  const u32 next = nextListAt(cursor, owed, types);
  const u32 moved = next < *cursor.remaining ? next : *cursor.remaining;
  cursor.skip(moved);
  return moved;
}

bool isUnnested(const cRiffRules& rules, u32 type) {
  for (u32 unnested : rules.unnestedTypes) {
    if (unnested == type) return true;
  }
  return false;
}

bool readList(Slots<cDlsList>& lists, Cursor& cursor, u32 depth);

// The items of `list` under rules that take an item running past its list's
// end as damage (see cRiffOverrun::IsDamage); as readItems otherwise.
bool readBoundedItems(cDlsList* list, Cursor& cursor, u32 owed, u32 depth) {
  const cRiffRules& rules = cursor.rules;
  Slots<cDlsChunk> chunks{&list->chunks, &list->chunkCount, list->chunkCount};
  Slots<cDlsList> lists{&list->lists, &list->listCount, list->listCount};
  while (owed >= 4 && *cursor.remaining >= 4) {
    const ItemHeader header = peekHeader(cursor);
    const bool cut = !header.isList && header.bytes > *cursor.remaining;
    // The list being read claims its next sibling: its size is damaged.
    if (header.isList && depth != 0 && header.type == list->type && isUnnested(rules, list->type)) {
      if (cursor.strict) return cursor.fail(rules.beyondEnd);
      cError_SetError(rules.beyondEnd);
      cursor.sizeDamaged = true;
      return true;
    }
    if (!header.whole) {
      // The end of the image: what stands before it is whole.
      if (cursor.strict) return cursor.fail(rules.truncated);
      cError_SetError(rules.truncated);
      cursor.skip(*cursor.remaining);
      return true;
    }
    // Past the list's end, or a chunk past the image's end: cut short, or
    // its size is damaged.
    if (header.bytes > owed || cut) {
      if (cursor.strict) return cursor.fail(rules.beyondEnd);
      owed -= passOverrunningItem(list, lists, cursor, header, owed);
      continue;
    }
    const u32 before = *cursor.remaining;
    const bool read =
        header.isList ? readList(lists, cursor, depth + 1) : readChunk(chunks, cursor, depth == 0);
    if (!read) return false;
    const u32 consumed = before - *cursor.remaining;
    owed = consumed >= owed ? 0 : owed - consumed;
  }
  return true;
}

// The rest of a list whose header was read, under rules that bound every
// item by its list: one cut short by the end of the image keeps the items
// that are whole, and one whose size is damaged is kept empty.
bool readBoundedList(Slots<cDlsList>& lists, Cursor& cursor, u32 depth, u32 declared) {
  const cRiffRules& rules = cursor.rules;
  if (depth > kDeepestList) return cursor.fail(rules.tooDeep);
  if (declared < 4 && cursor.strict) return cursor.fail(rules.beyondEnd);
  if (!cursor.take(4)) return cursor.fail(rules.truncated);
  if (declared > uint64_t{*cursor.remaining} + 4) {
    if (cursor.strict) return cursor.fail(rules.beyondEnd);
    cError_SetError(rules.beyondEnd);
  }
  cDlsList* list = appendRecord(lists, cDls_NewList);
  if (list == nullptr) return cursor.fail(rules.noMemory);
  list->type = cBuffer_GetIntBE(cursor.at);
  list->size = declared + 8;
  const u32 owed = declared >= 4 ? declared - 4 : 0;
  const bool read = readBoundedItems(list, cursor, owed, depth);
  if (cursor.sizeDamaged) {
    cursor.sizeDamaged = false;
    emptyList(list, cursor);
  }
  return read || !cursor.strict;
}

bool readList(Slots<cDlsList>& lists, Cursor& cursor, u32 depth) {
  const cRiffRules& rules = cursor.rules;
  const bool tooDeep = depth > kDeepestList;
  if (tooDeep && rules.deepList == cRiffDeepList::FailsUnread) return cursor.fail(rules.tooDeep);
  if (!cursor.take(8)) return cursor.fail(rules.truncated);
  cBuffer_SkipByteN(cursor.at, 4);
  const u32 declared = cBuffer_GetIntLE(cursor.at);
  if (cursor.bounded()) return readBoundedList(lists, cursor, depth, declared);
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
  const auto readRoot = [&] {
    return cursor.bounded() ? readBoundedItems(root, cursor, UINT32_MAX, 0)
                            : readItems(root, cursor, UINT32_MAX, 0);
  };
  if (readHeader(root, imageSize, cursor) && (readRoot() || lenient)) return root;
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
