#include "sonakit/cWavDec.h"

#include <cstring>

#include "cInternal.h"
#include "cWavInternal.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kRiffId = C_FOURCC('R', 'I', 'F', 'F');
constexpr u32 kListId = C_FOURCC('L', 'I', 'S', 'T');
constexpr u32 kWaveId = C_FOURCC('W', 'A', 'V', 'E');
constexpr u32 kNotAWave = 0x800;
constexpr u32 kTruncatedHeader = 0x801;
// Lists nested deeper than this are refused so that a hostile image cannot
// build a tree too deep to walk, copy or delete.
constexpr u32 kDeepestList = 64;

bool fail(u32 kind) {
  cError_SetError(C_ERROR(cMODULE_WAVDEC, kind));
  return false;
}

struct Reader {
  const u8* cursor;
  u32 remaining;  // bytes of the image not yet consumed
  cDlsRoot* root;
};

// Consumes n bytes from the remaining count (reporting progress); the cursor
// is moved by the caller's reads.
bool take(Reader& r, u32 n) { return n == 0 || cBuffer_CanReadBuffer(&r.remaining, n); }

bool nextIsList(const Reader& r) {
  const u8* peek = r.cursor;
  return cBuffer_GetIntBE(&peek) == kListId;
}

bool readChunk(Reader& r, cDlsList* parent) {
  if (!take(r, 8)) return fail(kTruncatedHeader);
  const u32 id = cBuffer_GetIntBE(&r.cursor);
  u32 size = cBuffer_GetIntLE(&r.cursor);
  if (size > r.remaining) size = r.remaining;
  // The file's format chunk too short for its fields is malformed in both
  // modes.
  if (parent == r.root && id == kWavFmtId && size < kWavFormatBytes) return fail(kNotAWave);

  u8* data = nullptr;
  if (size > 0) {
    data = static_cast<u8*>(cMem_Alloc(size));
    if (data == nullptr) return fail(cKIND_NO_MEMORY);
  }
  cDlsChunk* chunk = cDls_AddChunk(&parent->chunks, &parent->chunkCount);
  if (chunk == nullptr) {
    cMem_Free(data);
    return fail(cKIND_NO_MEMORY);
  }
  chunk->id = id;
  chunk->size = size;
  chunk->sizeWithHeader = size + 8;
  chunk->data = data;
  if (size > 0) {
    take(r, size);
    std::memcpy(data, r.cursor, size);
    cBuffer_SkipByteN(&r.cursor, size);
  }
  if ((size & 1u) && r.remaining > 0 && *r.cursor == 0) {
    take(r, 1);
    cBuffer_SkipByteN(&r.cursor, 1);
    chunk->padded = 1;
  }
  ++r.root->chunksRead;
  return true;
}

bool readList(Reader& r, cDlsList* parent, u32 depth);

// Reads a chunk or, when the next code is "LIST", a list.
bool readItem(Reader& r, cDlsList* parent, u32 depth) {
  return nextIsList(r) ? readList(r, parent, depth + 1) : readChunk(r, parent);
}

// A list whose size reaches past the image is not entered: reading goes on at
// the same level after its header. A failed read inside a list ends that list
// only.
bool readList(Reader& r, cDlsList* parent, u32 depth) {
  if (!take(r, 8)) return fail(kTruncatedHeader);
  cBuffer_SkipByteN(&r.cursor, 4);
  const u32 declared = cBuffer_GetIntLE(&r.cursor);
  if (declared > r.remaining) return true;
  if (depth > kDeepestList) return fail(kNotAWave);
  if (!take(r, 4)) return fail(kTruncatedHeader);
  const u32 type = cBuffer_GetIntBE(&r.cursor);
  // declared <= remaining + 4 here, so the body lies within the image.
  const u32 bodyBytes = declared >= 4 ? declared - 4 : 0;
  const u32 remainingAtEnd = r.remaining - bodyBytes;

  cDlsList* list = cDls_AddList(&parent->lists, &parent->listCount);
  if (list == nullptr) return fail(cKIND_NO_MEMORY);
  list->type = type;
  list->size = declared + 8;
  while (r.remaining > remainingAtEnd && r.remaining - remainingAtEnd > 3) {
    if (!readItem(r, list, depth)) break;
  }
  return true;
}

// The RIFF header: "RIFF", its size and the form type.
bool readHeader(Reader& r, u32 imageSize, bool lenient) {
  if (!take(r, 8) || cBuffer_GetIntBE(&r.cursor) != kRiffId) return false;
  const u32 riffSize = cBuffer_GetIntLE(&r.cursor);
  if (!lenient && riffSize != imageSize - 8) return false;
  r.root->size = riffSize - 4;
  if (!take(r, 4)) return false;
  r.root->type = cBuffer_GetIntBE(&r.cursor);
  return lenient || r.root->type == kWaveId;
}

}  // namespace

SONAKIT_API cDlsRoot* cWavDec(const u8* image, u32 size, u8 lenient, cProgressCallback progress) {
  cBuffer_SetCallBack(progress);
  cDlsRoot* root = cDls_New();
  if (root == nullptr) {
    fail(cKIND_NO_MEMORY);
    return nullptr;
  }
  Reader r{image, image != nullptr ? size : 0, root};
  if (!readHeader(r, size, lenient != 0)) {
    fail(kNotAWave);
    cDls_Delete(root);
    return nullptr;
  }
  bool readAll = true;
  while (readAll && r.remaining >= 4) readAll = readItem(r, root, 0);
  if (!readAll && lenient == 0) {
    fail(kNotAWave);
    cDls_Delete(root);
    return nullptr;
  }
  return root;
}
