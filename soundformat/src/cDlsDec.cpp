/*
 * Reads a DLS image, a RIFF form of nested lists and chunks, into a tree of records, and supplies
 * default contents for known chunk and list types. cDlsDec checks the header, then readItems reads
 * the root's items; readList handles a nested list and calls readItems again for its contents. The
 * Cursor points at one position, count of bytes left and chunk total, so progress made deep in the
 * tree is seen by the levels above. Strict reading gives up at a malformed item, while lenient
 * reading keeps what it got.
 */
#include "sonakit/cDlsDec.h"

#include <array>
#include <cstring>

#include "cInternal.h"
#include "sonakit/cDls.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kRiff = C_FOURCC('R', 'I', 'F', 'F');
constexpr u32 kList = C_FOURCC('L', 'I', 'S', 'T');
constexpr u32 kDlsForm = C_FOURCC('D', 'L', 'S', ' ');

// Lists nested deeper than this are treated as a failing item.
constexpr u32 kMaxListDepth = 64;

constexpr u32 kNoMemory = C_ERROR(cMODULE_DLSDEC, cKIND_NO_MEMORY);
constexpr u32 kNotDls = C_ERROR(cMODULE_DLSDEC, 0x80);
constexpr u32 kBeyondEnd = C_ERROR(cMODULE_DLSDEC, 0x81);

bool fail(u32 code) {
  cError_SetError(code);
  return false;
}

// Where the reader stands in the image.
struct Cursor {
  const u8** at;
  u32* remaining;
  u32* chunksRead;
  bool strict;
};

// A record array being filled. It keeps spare capacity so that a long list
// grows in amortised constant time; the spare slots are released with it.
template <typename T>
struct Slots {
  T*** items;
  u32* count;
  u32 capacity;
};

// Returns null with the count unchanged when the array cannot grow or the record cannot be made,
// so an empty slot is never counted.
template <typename T>
T* appendRecord(Slots<T>& slots, T* (*make)()) {
  if (*slots.count == slots.capacity) {
    // Capacities run 8, 12, 18, 27. Near the top of u32 the sum wraps to a smaller number, which
    // the next check turns into a failure.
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

// Peeks through a copy of the pointer, so the cursor does not move; the length test comes first to
// keep the read inside the image.
bool nextIsList(const Cursor& cursor) {
  const u8* peek = *cursor.at;
  return *cursor.remaining >= 4 && cBuffer_GetIntBE(&peek) == kList;
}

bool readChunk(Slots<cDlsChunk>& chunks, Cursor& cursor) {
  // cBuffer_CanReadBuffer also takes the bytes off `remaining`; readItems relies on this to
  // measure what an item consumed.
  if (!cBuffer_CanReadBuffer(cursor.remaining, 8)) return fail(kBeyondEnd);
  const u32 id = cBuffer_GetIntBE(cursor.at);
  const u32 size = cBuffer_GetIntLE(cursor.at);
  // The 8 header bytes are already taken, so for a size that passes, size + 8 cannot wrap.
  if (size > *cursor.remaining) return fail(kBeyondEnd);

  u8* data = nullptr;
  if (size != 0) {
    cBuffer_CanReadBuffer(cursor.remaining, size);
    data = cBuffer_GetByteN(cursor.at, size);
    if (data == nullptr) return fail(kNoMemory);
  }
  cDlsChunk* chunk = appendRecord(chunks, cDls_NewChunk);
  if (chunk == nullptr) {
    cMem_Free(data);
    return fail(kNoMemory);
  }
  chunk->id = id;
  chunk->size = size;
  chunk->sizeWithHeader = size + 8;
  chunk->data = data;
  // Odd-sized data may be followed by a pad byte. It is taken only when it is zero, since another
  // value may start the next id. A 5-byte chunk thus consumes 14 bytes with padding and 13
  // without; sizeWithHeader is 13 in both cases.
  if ((size & 1u) != 0 && *cursor.remaining >= 1 && **cursor.at == 0) {
    cBuffer_CanReadBuffer(cursor.remaining, 1);
    cBuffer_SkipByteN(cursor.at, 1);
    chunk->padded = 1;
  }
  ++*cursor.chunksRead;
  return true;
}

bool readList(Slots<cDlsList>& lists, Cursor& cursor, u32 depth);

// Reads the items of `list` while at least 4 of the `owed` bytes are left.
// Returns false when an item fails; the list keeps what was read before.
bool readItems(cDlsList* list, Cursor& cursor, u32 owed, u32 depth) {
  Slots<cDlsChunk> chunks{&list->chunks, &list->chunkCount, list->chunkCount};
  Slots<cDlsList> lists{&list->lists, &list->listCount, list->listCount};
  while (owed >= 4 && *cursor.remaining >= 4) {
    const u32 before = *cursor.remaining;
    const bool read =
        nextIsList(cursor) ? readList(lists, cursor, depth + 1) : readChunk(chunks, cursor);
    if (!read) return false;
    const u32 consumed = before - *cursor.remaining;
    owed = consumed >= owed ? 0 : owed - consumed;
  }
  return true;
}

// An item that reaches past its list's declared end ends the list there: the
// bytes owed never wrap around.
bool readList(Slots<cDlsList>& lists, Cursor& cursor, u32 depth) {
  // The root has depth 0 and its lists depth 1, so 64 nested levels are read and the 65th fails.
  if (depth > kMaxListDepth) return fail(kBeyondEnd);
  if (!cBuffer_CanReadBuffer(cursor.remaining, 8)) return fail(kBeyondEnd);
  cBuffer_SkipByteN(cursor.at, 4);
  const u32 declared = cBuffer_GetIntLE(cursor.at);
  if (declared > *cursor.remaining) {
    // Lenient reading passes over the header and goes on at the list type.
    return cursor.strict ? fail(kBeyondEnd) : true;
  }
  // A list too small to hold its type is malformed; lenient reading keeps it
  // as an empty list and goes on after its type.
  if (declared < 4 && cursor.strict) return fail(kBeyondEnd);
  if (!cBuffer_CanReadBuffer(cursor.remaining, 4)) return fail(kBeyondEnd);
  const u32 type = cBuffer_GetIntBE(cursor.at);

  cDlsList* list = appendRecord(lists, cDls_NewList);
  if (list == nullptr) return fail(kNoMemory);
  list->type = type;
  // The type counts towards the declared size: 20 declared gives a size of 28 and 16 bytes owed
  // for items.
  list->size = declared + 8;
  const u32 owed = declared >= 4 ? declared - 4 : 0;
  // In lenient reading a failing item ends this list but not its parent, which goes on where the
  // cursor stopped.
  return readItems(list, cursor, owed, depth) || !cursor.strict;
}

// Stores the words least significant byte first, as the file holds them: 20 becomes 14 00 00 00 in
// hex. Bytes without a word stay zero.
template <size_t N>
constexpr cDlsChunkTemplate chunkTemplate(u32 id, u32 size, const std::array<u32, N>& words,
                                          u32 isText = 0) {
  cDlsChunkTemplate row{id, 0, size, {}, isText};
  for (size_t i = 0; i < N; ++i) {
    for (size_t b = 0; b < 4; ++b)
      row.defaultData[4 * i + b] = static_cast<u8>(words[i] >> (8 * b));
  }
  return row;
}

constexpr cDlsChunkTemplate textTemplate(const char* id) {
  return chunkTemplate<0>(C_FOURCC(id[0], id[1], id[2], id[3]), 1, {}, 1);
}

// "wsmp": structure size 20, unity note 60, fine tune 0, attenuation 0,
// options 0, no loops.
constexpr cDlsChunkTemplate kChunkTemplates[] = {
    chunkTemplate<5>(C_FOURCC('w', 's', 'm', 'p'), 20, {20, 60, 0, 0, 0}),
    chunkTemplate<0>(C_FOURCC('w', 'l', 'n', 'k'), 12, {}),
    chunkTemplate<2>(C_FOURCC('a', 'r', 't', '1'), 8, {8, 0}),
    chunkTemplate<2>(C_FOURCC('a', 'r', 't', '2'), 8, {8, 0}),
    chunkTemplate<0>(C_FOURCC('i', 'n', 's', 'h'), 12, {}),
    chunkTemplate<0>(C_FOURCC('r', 'g', 'n', 'h'), 14, {}),
    chunkTemplate<3>(C_FOURCC('p', 't', 'b', 'l'), 12, {8, 1, 0}),
    textTemplate("IARL"),
    textTemplate("IART"),
    textTemplate("ICMS"),
    textTemplate("ICMT"),
    textTemplate("ICOP"),
    textTemplate("ICRD"),
    textTemplate("IENG"),
    textTemplate("IGNR"),
    textTemplate("IKEY"),
    textTemplate("IMED"),
    textTemplate("INAM"),
    textTemplate("IPRD"),
    textTemplate("ISBJ"),
    textTemplate("ISFT"),
    textTemplate("ISRC"),
    textTemplate("ISRF"),
    textTemplate("ITCH"),
    chunkTemplate<0>(C_FOURCC('v', 'e', 'r', 's'), 8, {}),
    chunkTemplate<0>(C_FOURCC('c', 'o', 'l', 'h'), 4, {}),
};

constexpr cDlsListTemplate kListTemplates[] = {
    {C_FOURCC('l', 'i', 'n', 's'), {}}, {C_FOURCC('w', 'v', 'p', 'l'), {}},
    {C_FOURCC('i', 'n', 's', ' '), {}}, {C_FOURCC('l', 'r', 'g', 'n'), {}},
    {C_FOURCC('r', 'g', 'n', ' '), {}}, {C_FOURCC('r', 'g', 'n', '2'), {}},
    {C_FOURCC('l', 'a', 'r', 't'), {}}, {C_FOURCC('l', 'a', 'r', '2'), {}},
    {C_FOURCC('I', 'N', 'F', 'O'), {}}, {C_FOURCC('w', 'a', 'v', 'e'), {}},
};

static_assert(sizeof(cDlsChunkTemplate) == 272);
static_assert(sizeof(cDlsListTemplate) == 16);

// Reads the 12-byte RIFF header into the root; false when the image is not
// a form this mode accepts.
bool readHeader(cDlsRoot* root, u32 imageSize, Cursor& cursor) {
  if (!cBuffer_CanReadBuffer(cursor.remaining, 8)) return false;
  if (cBuffer_GetIntBE(cursor.at) != kRiff) return false;
  const u32 riffSize = cBuffer_GetIntLE(cursor.at);
  // The RIFF size leaves out its own 8-byte header, so a 100-byte image must state 92; the root's
  // size, without the form type, is then 88.
  if (cursor.strict && riffSize != imageSize - 8) return false;
  root->size = riffSize - 4;
  if (!cBuffer_CanReadBuffer(cursor.remaining, 4)) return false;
  root->type = cBuffer_GetIntBE(cursor.at);
  return !cursor.strict || root->type == kDlsForm;
}

}  // namespace

SONAKIT_API cDlsRoot* cDlsDec(const u8* image, u32 imageSize, u8 lenient,
                              cProgressCallback callback) {
  cBuffer_SetCallBack(callback);
  cDlsRoot* root = cDls_New();
  if (root == nullptr) {
    cError_SetError(kNoMemory);
    return nullptr;
  }
  const u8* at = image;
  u32 remaining = image != nullptr ? imageSize : 0;
  Cursor cursor{&at, &remaining, &root->chunksRead, lenient == 0};
  // UINT32_MAX as the bytes owed makes the root read to the end of the image, whatever size the
  // header states. Lenient reading forgives failing items but still needs an accepted header.
  if (readHeader(root, imageSize, cursor) && (readItems(root, cursor, UINT32_MAX, 0) || lenient)) {
    return root;
  }
  cDls_Delete(root);
  // Replaces the more specific code set deeper down.
  cError_SetError(kNotDls);
  return nullptr;
}

SONAKIT_API cBool cDlsDec_Chunk(u32 /*parentType*/, cDlsChunk*** chunks, u32* chunkCount,
                                const u8** cursor, u32* remaining, u32* chunksRead) {
  Slots<cDlsChunk> slots{chunks, chunkCount, *chunkCount};
  Cursor at{cursor, remaining, chunksRead, false};
  return readChunk(slots, at) ? 1 : 0;
}

// Reads leniently and at depth 1, as if the list stood directly under the root. A result of 1 can
// also mean that the header of an oversized list was passed over and nothing was appended.
SONAKIT_API cBool cDlsDec_List(cDlsList*** lists, u32* listCount, const u8** cursor, u32* remaining,
                               u32* chunksRead) {
  Slots<cDlsList> slots{lists, listCount, *listCount};
  Cursor at{cursor, remaining, chunksRead, false};
  return readList(slots, at, 1) ? 1 : 0;
}

// The row belongs to a static table and must not be freed; an unknown id gives null.
SONAKIT_API const cDlsChunkTemplate* cDls_GetDefaultChunk(u32 id) {
  for (const auto& row : kChunkTemplates) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

SONAKIT_API const cDlsListTemplate* cDls_GetDefaultList(u32 type) {
  for (const auto& row : kListTemplates) {
    if (row.type == type) return &row;
  }
  return nullptr;
}
