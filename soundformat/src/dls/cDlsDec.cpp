#include "sonakit/cDlsDec.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/cInternal.h"
#include "dls/cDlsFixedChunks.h"
#include "dls/cDlsModel.h"
#include "riff/cFourCC.h"
#include "riff/cRiffReader.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kBeyondEnd = C_ERROR(cMODULE_DLSDEC, 0x81);

// Where each list of a collection stands.
constexpr cRiffPlacement kListPlacements[] = {
    {cID_DLS, cID_LINS},  {cID_DLS, cID_WVPL},  {cID_DLS, cID_INFO},  {cID_LINS, cID_INS},
    {cID_INS, cID_LRGN},  {cID_INS, cID_LART},  {cID_INS, cID_LAR2},  {cID_INS, cID_INFO},
    {cID_LRGN, cID_RGN},  {cID_LRGN, cID_RGN2}, {cID_RGN, cID_LART},  {cID_RGN, cID_LAR2},
    {cID_RGN, cID_INFO},  {cID_RGN2, cID_LART}, {cID_RGN2, cID_LAR2}, {cID_RGN2, cID_INFO},
    {cID_WVPL, cID_WAVE}, {cID_WAVE, cID_INFO},
};

// Where each chunk of a collection's structure stands. A "dlid" names a
// collection, an instrument or a wave: a region holds none.
constexpr cRiffPlacement kStructureChunks[] = {
    {cID_DLS, cID_COLH},  {cID_DLS, cID_VERS},  {cID_DLS, cID_DLID},  {cID_DLS, cID_PTBL},
    {cID_DLS, cID_CDL},   {cID_INS, cID_INSH},  {cID_INS, cID_DLID},  {cID_INS, cID_CDL},
    {cID_RGN, cID_RGNH},  {cID_RGN, cID_WSMP},  {cID_RGN, cID_WLNK},  {cID_RGN, cID_CDL},
    {cID_RGN2, cID_RGNH}, {cID_RGN2, cID_WSMP}, {cID_RGN2, cID_WLNK}, {cID_RGN2, cID_CDL},
    {cID_LART, cID_ART1}, {cID_LART, cID_ART2}, {cID_LART, cID_CDL},  {cID_LAR2, cID_ART1},
    {cID_LAR2, cID_ART2}, {cID_LAR2, cID_CDL},  {cID_WAVE, cID_FMT},  {cID_WAVE, cID_DATA},
    {cID_WAVE, cID_WSMP}, {cID_WAVE, cID_DLID}, {cID_WAVE, cID_FACT}, {cID_WAVE, cID_SMPL},
};

// Where each chunk of a collection stands: its structure's, and the INFO
// texts in INFO lists. A text of another id stands in any list that holds
// chunks.
constexpr auto kChunkPlacements = [] {
  constexpr size_t structure = std::size(kStructureChunks);
  std::array<cRiffPlacement, structure + std::size(cID_INFO_TEXTS)> placements{};
  for (size_t i = 0; i < structure; ++i) placements[i] = kStructureChunks[i];
  for (size_t i = 0; i < std::size(cID_INFO_TEXTS); ++i) {
    placements[structure + i] = {cID_INFO, cID_INFO_TEXTS[i]};
  }
  return placements;
}();

constexpr u32 kListsOnly[] = {cID_LINS, cID_LRGN, cID_WVPL};
constexpr u32 kChunksOnly[] = {cID_INFO};
// An instrument's header counts its regions; the collection's, its
// instruments.
constexpr cRiffCount kCounts[] = {{cID_INS, cID_INSH, cID_LRGN}, {cID_DLS, cID_COLH, cID_LINS}};
constexpr u32 kFormLists[] = {cID_LINS, cID_WVPL};
constexpr u32 kFormChunks[] = {cID_COLH, cID_PTBL};

// A collection image is refused where the writer would not give it back:
// a chunk or list reaching past its list or the image, a list too short for
// its type and an item standing where a collection never holds it fail a
// strict read. A lenient read keeps every whole item under its own owner;
// the pool keeps each wave's index, and a wave's samples keep what the
// wave holds. The reader is handed the pool table's offsets (see
// findPoolTable).
constexpr cRiffRules kDlsRules{
    .form = cID_DLS,
    .overrun = cRiffOverrun::IsDamage,
    .layout =
        {
            .lists = kListPlacements,
            .chunks = kChunkPlacements,
            .listsOnly = kListsOnly,
            .chunksOnly = kChunksOnly,
            .counts = kCounts,
            .pool = {cID_WVPL, cID_WAVE},
            .entries = {},  // the pool table's offsets, given by readCollection
            .entriesTheSizeHolds = {},
            .formLists = kFormLists,
            .formChunks = kFormChunks,
            .takesListBytes = {cID_WAVE, cID_DATA},
            .fixedSizes = cDls_FixedChunks,
            .countedSizes = cDls_CountedChunks,
        },
    .rootChunkId = 0,
    .rootChunkMinimum = 0,
    .notForm = C_ERROR(cMODULE_DLSDEC, 0x80),
    .truncated = kBeyondEnd,
    .beyondEnd = kBeyondEnd,
    .tooDeep = kBeyondEnd,
    .noMemory = C_ERROR(cMODULE_DLSDEC, cKIND_NO_MEMORY),
};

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
    chunkTemplate<5>(cID_WSMP, 20, {20, 60, 0, 0, 0}),
    chunkTemplate<0>(cID_WLNK, 12, {}),
    chunkTemplate<2>(cID_ART1, 8, {8, 0}),
    chunkTemplate<2>(cID_ART2, 8, {8, 0}),
    chunkTemplate<0>(cID_INSH, 12, {}),
    chunkTemplate<0>(cID_RGNH, 14, {}),
    chunkTemplate<3>(cID_PTBL, 12, {8, 1, 0}),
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
    chunkTemplate<0>(cID_VERS, 8, {}),
    chunkTemplate<0>(cID_COLH, 4, {}),
};

constexpr cDlsListTemplate kListTemplates[] = {
    {cID_LINS, {}}, {cID_WVPL, {}}, {cID_INS, {}},  {cID_LRGN, {}}, {cID_RGN, {}},
    {cID_RGN2, {}}, {cID_LART, {}}, {cID_LAR2, {}}, {cID_INFO, {}}, {cID_WAVE, {}},
};

static_assert(sizeof(cDlsChunkTemplate) == 272);
static_assert(sizeof(cDlsListTemplate) == 16);

u32 readLE(const u8* at) { return cBuffer_GetIntLE(&at); }

bool isIdAt(const u8* at, u32 id) { return cBuffer_GetIntBE(&at) == id; }

// True when a list of the type stands at `at`: its header and type within
// the image.
bool isListAt(const u8* image, u32 imageSize, uint64_t at, u32 type) {
  return at + 12 <= imageSize && isIdAt(image + at, cID_LIST) && isIdAt(image + at + 8, type);
}

// Calls visit(at) for each item of the form, walked at their declared sizes,
// and gives where the walk stopped: the image's end, or the first item whose
// size runs past it.
template <typename Visit>
u32 walkFormItems(const u8* image, u32 imageSize, Visit visit) {
  u32 at = 12;
  while (at <= imageSize && imageSize - at >= 8) {
    const uint64_t end = at + 8 + uint64_t{readLE(image + at + 4)};
    if (end > imageSize) return at;
    visit(at);
    at = static_cast<u32>(end + (end & 1u));
  }
  return imageSize;
}

// Where the form's first pool ("wvpl") stands: among its items, or, where
// their sizes do not lead to one, the first found by a scan; 0 for none.
u32 findPool(const u8* image, u32 imageSize) {
  u32 pool = 0;
  walkFormItems(image, imageSize, [&](u32 at) {
    if (pool == 0 && isListAt(image, imageSize, at, cID_WVPL)) pool = at;
  });
  for (u32 at = 12; pool == 0 && at + 12 <= imageSize; ++at) {
    if (isListAt(image, imageSize, at, cID_WVPL)) pool = at;
  }
  return pool;
}

// A chunk of the form read as the pool table: where it stands and its id,
// its cue offsets (a library block), the `count` it announces of the `held`
// read, how many waves its counted entries land on, and whether it is a
// "ptbl" whose size holds the cues it counts.
struct PoolTable {
  u32 at = 0;
  u32 id = 0;
  u32* offsets = nullptr;
  u32 count = 0;
  u32 held = 0;
  u32 wavesLandedOn = 0;
  bool whole = false;
};

// The form's pool: where it stands, and whether entries counted from the
// first byte after its type land on wave starts there.
struct Pool {
  const u8* image;
  u32 imageSize;
  u32 at;  // 0 for none

  bool holdsAWaveAt(u32 offset) const {
    return at != 0 && isListAt(image, imageSize, uint64_t{at} + 12 + offset, cID_WAVE);
  }
};

// The pool table's own header: its size and the cue count.
constexpr u32 kPoolTableHeader = 8;

// The size of a table's header before its cues: the one it gives where the
// chunk's size holds the cues it counts after it, else its own 8 bytes
// where the size holds them after those in a whole number of cues (a
// damaged header size would read every cue out of step), else the one it
// gives where it lies within the chunk, else 8. `fits` tells whether the
// size holds the cues counted.
u32 tableHeader(u32 size, u32 headerSize, u32 count, bool* fits) {
  const auto holdsTheCues = [&](u32 header) {
    return header >= kPoolTableHeader && header <= size && count <= (size - header) / 4;
  };
  *fits = true;
  if (holdsTheCues(headerSize)) return headerSize;
  if (holdsTheCues(kPoolTableHeader) && (size - kPoolTableHeader) % 4 == 0) {
    return kPoolTableHeader;
  }
  *fits = false;
  const bool within = headerSize >= kPoolTableHeader && headerSize <= size;
  return within ? headerSize : kPoolTableHeader;
}

// The number of different waves the first `count` offsets land on (none
// where memory runs out).
u32 countWavesLandedOn(const u32* offsets, u32 count, const Pool& pool) {
  auto* sorted = static_cast<u32*>(count != 0 ? cMem_Alloc(size_t{count} * 4) : nullptr);
  if (sorted == nullptr) return 0;
  std::copy(offsets, offsets + count, sorted);
  std::sort(sorted, sorted + count);
  u32 landed = 0;
  for (u32 i = 0; i < count; ++i) {
    if ((i == 0 || sorted[i] != sorted[i - 1]) && pool.holdsAWaveAt(sorted[i])) ++landed;
  }
  cMem_Free(sorted);
  return landed;
}

// The number of cues of the table whose first cue is at `cues`: the `held`
// its size holds, and past them, up to the `count` it announces, those that
// stand in the image and land on wave starts (a size short of its cues).
u32 countCuesRead(const u8* image, u32 imageSize, u32 cues, u32 held, u32 count, const Pool& pool) {
  u32 read = held;
  while (read < count && uint64_t{cues} + 4 * (uint64_t{read} + 1) <= imageSize &&
         pool.holdsAWaveAt(readLE(image + cues + 4 * read))) {
    ++read;
  }
  return read;
}

// The chunk at `at` read as a pool table; its offsets are NULL where it
// holds no cue (its size runs past the image or leaves no room for its
// header) or memory runs out.
PoolTable readPoolTable(const u8* image, u32 imageSize, u32 at, const Pool& pool) {
  const u8* chunk = image + at;
  PoolTable table{at, cBuffer_GetIntBE(&chunk)};
  if (imageSize - at < 16) return table;
  const u32 size = readLE(image + at + 4);
  const u32 count = readLE(image + at + 12);
  if (size > imageSize - at - 8 || size < kPoolTableHeader) return table;
  bool fits = false;
  const u32 header = tableHeader(size, readLE(image + at + 8), count, &fits);
  const u32 cues = at + 8 + header;
  const u32 read = countCuesRead(image, imageSize, cues, (size - header) / 4, count, pool);
  table.offsets = static_cast<u32*>(read != 0 ? cMem_Alloc(size_t{read} * 4) : nullptr);
  if (table.offsets == nullptr) return table;
  for (u32 i = 0; i < read; ++i) table.offsets[i] = readLE(image + cues + 4 * i);
  table.count = std::min(count, read);
  table.held = read;
  table.wavesLandedOn = countWavesLandedOn(table.offsets, table.count, pool);
  table.whole = table.id == cID_PTBL && fits;
  return table;
}

// True when `table`, found after `best`, is rather the pool table.
bool isBetter(const PoolTable& table, const PoolTable& best) {
  if (best.offsets == nullptr) return true;
  if (table.wavesLandedOn != best.wavesLandedOn) return table.wavesLandedOn > best.wavesLandedOn;
  return table.id == cID_PTBL || best.id != cID_PTBL;
}

// The chunk the collection's pool is read at: of the form's chunks (any
// "ptbl", and those of another id before its pool) and, past an item whose
// size runs past the image, the "ptbl" chunks a scan finds, the one whose
// entries land on the most waves. Of as many, a "ptbl" goes before another
// id, then the later chunk before the earlier (a writer that appends a new
// table leaves the old one before it). A chunk that is no "ptbl" whose size
// holds the cues it counts (its id, count or size damaged) is read as one
// only where most of its entries land on wave starts.
PoolTable findPoolTable(const u8* image, u32 imageSize) {
  PoolTable best;
  if (image == nullptr || imageSize < 12) return best;
  const Pool pool{image, imageSize, findPool(image, imageSize)};
  const auto consider = [&](u32 at) {
    PoolTable table = readPoolTable(image, imageSize, at, pool);
    const bool told = table.whole || 2 * uint64_t{table.wavesLandedOn} > table.count;
    if (table.offsets != nullptr && told && isBetter(table, best)) std::swap(table, best);
    cMem_Free(table.offsets);
  };
  const u32 stop = walkFormItems(image, imageSize, [&](u32 at) {
    if (isIdAt(image + at, cID_PTBL) || (at < pool.at && !isIdAt(image + at, cID_LIST))) {
      consider(at);
    }
  });
  for (u32 at = stop; imageSize >= 16 && at <= imageSize - 16; ++at) {
    if (isIdAt(image + at, cID_PTBL)) consider(at);
  }
  return best;
}

// True when the chunk holds the bytes the table's chunk holds in the image,
// as far as both go: the reader may have read it at another size.
bool holdsTheTable(const cDlsChunk* chunk, const u8* image, u32 imageSize, const PoolTable& table) {
  const u32 length = std::min(chunk->size, imageSize - table.at - 8);
  return (chunk->id == table.id || chunk->id == cID_PTBL) && length >= kPoolTableHeader &&
         std::equal(chunk->data, chunk->data + length, image + table.at + 8);
}

// Leaves the root the pool table it was read at as its one "ptbl": every
// other "ptbl" it holds (a table a writer left behind the one it appended)
// is passed over, and the table's damaged id is set back. Gives the number
// of chunks passed over or mended.
u32 keepThePoolTable(cDlsRoot* root, const u8* image, u32 imageSize, const PoolTable& table) {
  u32 kept = 0;
  while (kept < root->chunkCount && !holdsTheTable(root->chunks[kept], image, imageSize, table)) {
    ++kept;
  }
  if (kept == root->chunkCount) return 0;
  u32 changed = 0;
  for (u32 i = root->chunkCount; i-- > 0;) {
    if (i == kept || root->chunks[i]->id != cID_PTBL || !cDls_RemoveChunk(root, i)) continue;
    if (i < kept) --kept;
    ++root->itemsPassedOver;
    --root->chunksRead;
    ++changed;
  }
  if (root->chunks[kept]->id != cID_PTBL) {
    root->chunks[kept]->id = cID_PTBL;
    ++root->idsMended;
    ++changed;
  }
  return changed;
}

// Reads a collection under the rules, the pool read at the entries of its
// pool table (see findPoolTable and cRiffLayout::entries); without one, or
// without memory for its entries, the pool is read in order. A pool table
// left behind or whose id was damaged fails a strict read.
cDlsRoot* readCollection(const u8* image, u32 imageSize, u8 lenient, cProgressCallback callback,
                         cMemImageUse* referred) {
  const PoolTable table = findPoolTable(image, imageSize);
  cRiffRules rules = kDlsRules;
  rules.layout.entries = {table.offsets, table.count};
  rules.layout.entriesTheSizeHolds = {table.offsets, table.held};
  cDlsRoot* root = cRiff_Read(image, imageSize, lenient != 0, callback, rules, referred);
  const bool mended = root != nullptr && table.offsets != nullptr &&
                      keepThePoolTable(root, image, imageSize, table) != 0;
  cMem_Free(table.offsets);
  if (mended && lenient == 0) {
    cDls_Delete(root);
    cError_SetError(rules.notForm);
    return nullptr;
  }
  if (mended) cError_SetError(rules.beyondEnd);
  return root;
}

}  // namespace

SONAKIT_API cDlsRoot* cDlsDec(const u8* image, u32 imageSize, u8 lenient,
                              cProgressCallback callback) {
  return readCollection(image, imageSize, lenient, callback, nullptr);
}

cDlsRoot* cDlsDec_Referring(const u8* image, u32 imageSize, u8 lenient, cProgressCallback callback,
                            cMemImageUse& use) {
  return readCollection(image, imageSize, lenient, callback, use.Active() ? &use : nullptr);
}

SONAKIT_API cDlsRoot* cDlsDec_TakeImage(u8* image, u32 imageSize, u8 lenient,
                                        cProgressCallback callback) {
  cDlsRoot* root = nullptr;
  {
    cMemImageUse use(image, imageSize);
    use.KeepToItself();
    root = cDlsDec_Referring(image, imageSize, lenient, callback, use);
  }
  cMem_Free(image);
  return root;
}

SONAKIT_API cBool cDlsDec_Chunk(u32 /*parentType*/, cDlsChunk*** chunks, u32* chunkCount,
                                const u8** cursor, u32* remaining, u32* chunksRead) {
  return cRiff_ReadChunk(kDlsRules, chunks, chunkCount, cursor, remaining, chunksRead) ? 1 : 0;
}

SONAKIT_API cBool cDlsDec_List(cDlsList*** lists, u32* listCount, const u8** cursor, u32* remaining,
                               u32* chunksRead) {
  return cRiff_ReadList(kDlsRules, lists, listCount, cursor, remaining, chunksRead) ? 1 : 0;
}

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
