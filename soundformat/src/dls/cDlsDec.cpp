#include "sonakit/cDlsDec.h"

#include <array>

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
// readCollection).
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

// The cue offsets of a pool table as they stand in the image: the `count`
// it announces, of the `held` its chunk's size holds.
struct PoolTable {
  const u8* cues = nullptr;
  u32 count = 0;
  u32 held = 0;
};

u32 readLE(const u8* at) { return cBuffer_GetIntLE(&at); }

// The pool table's own header: its size and the cue count.
constexpr u32 kPoolTableHeader = 8;

// The table of the pool table chunk at `at`, when its header is sane: the
// chunk ends within the `available` bytes and holds the cues it announces
// after a header of at least 8 bytes. A header size that leaves no room for
// them is damaged: the cues follow the table's own header where the chunk's
// size holds a whole number of cues after it, as many as it announces (as
// the mending of counted chunks reads it).
bool readPoolTable(const u8* at, u32 available, PoolTable* table) {
  if (available < 16) return false;
  const u32 size = readLE(at + 4);
  const u32 headerSize = readLE(at + 8);
  const u32 count = readLE(at + 12);
  if (size > available - 8) return false;
  const auto holdsTheCues = [&](u32 header) {
    return header >= kPoolTableHeader && header <= size && count <= (size - header) / 4;
  };
  const bool ownHeaderFits = holdsTheCues(kPoolTableHeader) && (size - kPoolTableHeader) % 4 == 0;
  const u32 header = holdsTheCues(headerSize) ? headerSize : ownHeaderFits ? kPoolTableHeader : 0;
  if (header == 0) return false;
  *table = {at + 8 + header, count, (size - header) / 4};
  return true;
}

bool isPoolTableAt(const u8* at) { return cBuffer_GetIntBE(&at) == cID_PTBL; }

// The first pool table whose header is sane anywhere after the form header.
PoolTable scanForPoolTable(const u8* image, u32 imageSize) {
  PoolTable table;
  for (u32 at = 12; imageSize >= 16 && at <= imageSize - 16; ++at) {
    if (isPoolTableAt(image + at) && readPoolTable(image + at, imageSize - at, &table)) break;
  }
  return table;
}

// The pool table among the top-level items of the form, walked by their
// declared sizes; when those do not stand whole in the image, the first
// sane one found by a scan.
PoolTable findPoolTable(const u8* image, u32 imageSize) {
  PoolTable table;
  if (image == nullptr || imageSize < 12) return table;
  u32 at = 12;
  while (imageSize - at >= 8) {
    if (isPoolTableAt(image + at)) {
      readPoolTable(image + at, imageSize - at, &table);
      return table;
    }
    const uint64_t end = at + 8 + uint64_t{readLE(image + at + 4)};
    if (end > imageSize) return scanForPoolTable(image, imageSize);
    at = static_cast<u32>(end + (end & 1u));
    if (at > imageSize) break;
  }
  return table;
}

// Reads a collection under the rules, the pool read at the entries of its
// pool table (see cRiffLayout::entries). Without memory for them the pool
// is read in order.
cDlsRoot* readCollection(const u8* image, u32 imageSize, u8 lenient, cProgressCallback callback,
                         cMemImageUse* referred) {
  const PoolTable table = findPoolTable(image, imageSize);
  auto* offsets = static_cast<u32*>(table.held != 0 ? cMem_Alloc(table.held * 4u) : nullptr);
  cRiffRules rules = kDlsRules;
  if (offsets != nullptr) {
    for (u32 i = 0; i < table.held; ++i) offsets[i] = readLE(table.cues + 4 * i);
    rules.layout.entries = {offsets, table.count};
    rules.layout.entriesTheSizeHolds = {offsets, table.held};
  }
  cDlsRoot* root = cRiff_Read(image, imageSize, lenient != 0, callback, rules, referred);
  cMem_Free(offsets);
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
