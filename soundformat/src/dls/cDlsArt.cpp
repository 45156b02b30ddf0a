/*
 * Edits the connection blocks held in "art1" and "art2" chunks and converts between their 32-bit
 * scales and readable values. A template is looked up by id, and its source, control and
 * destination then select the block in the chunk. The list operations are written once and take an
 * ArtLevel, so both levels share the same path. Growing goes through Rebuild and shrinking through
 * DeleteBlock; both replace the chunk's data, so block pointers taken earlier must not be used
 * afterwards. Defaults are kept as text in the template table and pass through the same
 * conversions as a caller's value.
 */
#include "sonakit/cDlsArt.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "dls/cDlsModel.h"

namespace {

// One template row; the control-bipolar, control-invert and control-transform
// fields are 0 in every row.
#define ART_ROW(id, group, name, level2, source, bipolar, invert, transform, control, destination, \
                unit, defaultText, minText, maxText)                                               \
  {                                                                                                \
    id, group, name, level2, source, bipolar, invert, transform, control, 0, 0, 0, destination,    \
        unit, defaultText, minText, maxText                                                        \
  }

// clang-format off
cDlsArtInfo gTemplates[cDLSART_TEMPLATES] = {
    ART_ROW(1, "Modulator LFO", "Mod LFO Frequency", 0, 0, 0, 0, 0, 0, 260, 1, "5", "0.1", "20"),
    ART_ROW(2, "Modulator LFO", "Mod LFO Start Delay", 0, 0, 0, 0, 0, 0, 261, 2, "0.010", "0.010", "10.001"),
    ART_ROW(3, "Vibrato LFO", "Vib LFO Frequency", 1, 0, 0, 0, 0, 0, 276, 1, "5", "0.1", "20"),
    ART_ROW(4, "Vibrato LFO", "Vib LFO Start Delay", 1, 0, 0, 0, 0, 0, 277, 2, "0.010", "0.010", "10.001"),
    ART_ROW(5, "Volume EG", "Vol EG Delay Time", 1, 0, 0, 0, 0, 0, 523, 2, "0", "0", "40"),
    ART_ROW(6, "Volume EG", "Vol EG Attack Time", 0, 0, 0, 0, 0, 0, 518, 2, "0", "0", "40"),
    ART_ROW(7, "Volume EG", "Vol EG Hold Time", 1, 0, 0, 0, 0, 0, 524, 2, "0", "0", "40"),
    ART_ROW(8, "Volume EG", "Vol EG Decay Time", 0, 0, 0, 0, 0, 0, 519, 2, "0", "0", "40"),
    ART_ROW(9, "Volume EG", "Vol EG Sustain Level", 0, 0, 0, 0, 0, 0, 522, 3, "100", "0", "100"),
    ART_ROW(10, "Volume EG", "Vol EG Release Time", 0, 0, 0, 0, 0, 0, 521, 2, "0", "0", "40"),
    ART_ROW(11, "Volume EG", "Vol EG Shutdown Time", 1, 0, 0, 0, 0, 0, 525, 2, "0.015", "0", "40"),
    ART_ROW(12, "Volume EG", "Vol EG Velocity to Attack", 0, 2, 0, 0, 0, 0, 518, 4, "0", "0", "6000"),
    ART_ROW(13, "Volume EG", "Vol EG Key to Decay", 0, 3, 0, 0, 0, 0, 519, 4, "0", "0", "6000"),
    ART_ROW(14, "Volume EG", "Vol EG Key to Hold", 1, 3, 0, 0, 0, 0, 524, 4, "0", "0", "6000"),
    ART_ROW(15, "Modulator EG", "Mod EG Delay Time", 1, 0, 0, 0, 0, 0, 783, 2, "0", "0", "40"),
    ART_ROW(16, "Modulator EG", "Mod EG Attack Time", 0, 0, 0, 0, 0, 0, 778, 2, "0", "0", "40"),
    ART_ROW(17, "Modulator EG", "Mod EG Hold Time", 1, 0, 0, 0, 0, 0, 784, 2, "0", "0", "40"),
    ART_ROW(18, "Modulator EG", "Mod EG Decay Time", 0, 0, 0, 0, 0, 0, 779, 2, "0", "0", "40"),
    ART_ROW(19, "Modulator EG", "Mod EG Sustain Level", 0, 0, 0, 0, 0, 0, 782, 3, "100", "0", "100"),
    ART_ROW(20, "Modulator EG", "Mod EG Release Time", 0, 0, 0, 0, 0, 0, 781, 2, "0", "0", "40"),
    ART_ROW(21, "Modulator EG", "Mod EG Velocity to Attack", 0, 2, 0, 0, 0, 0, 778, 4, "0", "0", "6000"),
    ART_ROW(22, "Modulator EG", "Mod EG Key to Decay", 0, 3, 0, 0, 0, 0, 779, 4, "0", "0", "6000"),
    ART_ROW(23, "Modulator EG", "Mod EG Key to Hold", 1, 3, 0, 0, 0, 0, 784, 4, "0", "0", "6000"),
    ART_ROW(24, "Key Number Generator", "MIDI Note to Key", 1, 3, 0, 0, 0, 0, 5, 5, "12800", "12800", "12800"),
    ART_ROW(25, "Key Number Generator", "RPN2 to Key", 1, 258, 1, 0, 0, 0, 5, 5, "6400", "0", "6400"),
    ART_ROW(26, "Filter", "Initial Fc", 1, 0, 0, 0, 0, 0, 1280, 1, "5535", "5535", "11921"),
    ART_ROW(27, "Filter", "Initial Q", 1, 0, 0, 0, 0, 0, 1281, 6, "0", "1", "22.5"),
    ART_ROW(28, "Filter", "Mod LFO to Fc", 1, 1, 1, 0, 0, 0, 1280, 5, "0", "-12800", "12800"),
    ART_ROW(29, "Filter", "Mod LFO CC1 to Fc", 1, 1, 1, 0, 0, 129, 1280, 5, "0", "-12800", "12800"),
    ART_ROW(30, "Filter", "Mod LFO Channel Pressure to Fc", 1, 1, 1, 0, 0, 8, 1280, 5, "0", "-12800", "12800"),
    ART_ROW(31, "Filter", "Mod EG to Fc", 1, 5, 0, 0, 0, 0, 1280, 5, "0", "-12800", "12800"),
    ART_ROW(32, "Filter", "Velocity to Fc", 1, 2, 0, 0, 0, 0, 1280, 5, "0", "-12800", "12800"),
    ART_ROW(33, "Filter", "Key Number to Fc", 1, 3, 0, 0, 0, 0, 1280, 5, "0", "-12800", "12800"),
    ART_ROW(34, "Gain", "Vol EG to Gain", 0, 4, 0, 0, 0, 0, 1, 6, "96", "96", "96"),
    ART_ROW(35, "Gain", "Mod LFO to Gain (v2.1)", 0, 1, 1, 0, 0, 0, 1, 6, "0", "-12", "12"),
    ART_ROW(36, "Gain", "Mod LFO CC1 to Gain. (v2.1)", 0, 1, 1, 0, 0, 129, 1, 6, "0", "-12", "12"),
    ART_ROW(37, "Gain", "Mod LFO Channel Pressure to Gain", 1, 1, 1, 0, 0, 8, 1, 6, "0", "-12", "12"),
    ART_ROW(38, "Gain", "Velocity to Gain", 0, 2, 0, 1, 1024, 0, 1, 6, "-96", "1", "-96"),
    ART_ROW(39, "Gain", "MIDI CC7 to Gain", 0, 135, 0, 1, 1024, 0, 1, 6, "-96", "-96", "-96"),
    ART_ROW(40, "Gain", "MIDI CC11 to Gain", 0, 139, 0, 1, 1024, 0, 1, 6, "-96", "-96", "-96"),
    ART_ROW(41, "Pitch", "Tuning", 0, 0, 0, 0, 0, 0, 3, 5, "0", "-1200", "1200"),
    ART_ROW(42, "Pitch", "Pitch Wheel RPN0 to Pitch", 0, 6, 1, 0, 0, 256, 3, 5, "12800", "12800", "12800"),
    ART_ROW(43, "Pitch", "Key Number to Pitch", 0, 3, 0, 0, 0, 0, 3, 5, "12800", "0", "12800"),
    ART_ROW(44, "Pitch", "RPN1 to Pitch", 0, 257, 1, 0, 0, 0, 3, 5, "100", "0", "100"),
    ART_ROW(45, "Pitch", "Vib LFO to Pitch", 1, 9, 1, 0, 0, 0, 3, 5, "0", "-1200", "1200"),
    ART_ROW(46, "Pitch", "Vib LFO CC1 to Pitch", 1, 9, 1, 0, 0, 129, 3, 5, "0", "-1200", "1200"),
    ART_ROW(47, "Pitch", "Vib LFO Channel Pressure to Pitch", 1, 9, 1, 0, 0, 8, 3, 5, "0", "-1200", "1200"),
    ART_ROW(48, "Pitch", "Mod LFO to Pitch", 0, 1, 0, 0, 0, 0, 3, 5, "0", "-1200", "1200"),
    ART_ROW(49, "Pitch", "Mod LFO CC1 to Pitch", 0, 1, 1, 0, 0, 129, 3, 5, "0", "-1200", "1200"),
    ART_ROW(50, "Pitch", "Mod LFO Channel Pressure to Pitch", 1, 1, 1, 0, 0, 8, 3, 5, "0", "-1200", "1200"),
    ART_ROW(51, "Pitch", "Mod EG to Pitch", 0, 5, 0, 0, 0, 0, 3, 5, "0", "-1200", "1200"),
    ART_ROW(52, "Output", "Default Pan", 0, 0, 0, 0, 0, 0, 4, 7, "0", "-50", "50"),
    ART_ROW(53, "Output", "MIDI CC10 to Pan", 0, 138, 1, 0, 0, 0, 4, 7, "50.8", "-50.8", "50.8"),
    ART_ROW(54, "Output", "CC91 to Reverb Send", 1, 219, 0, 0, 0, 0, 129, 7, "100", "0", "100"),
    ART_ROW(55, "Output", "Default Reverb Send", 1, 0, 0, 0, 0, 0, 129, 7, "0", "0", "100"),
    ART_ROW(56, "Output", "CC93 to Chorus Send", 1, 221, 0, 0, 0, 0, 128, 7, "100", "0", "100"),
    ART_ROW(57, "Output", "Default Chorus Send", 1, 0, 0, 0, 0, 0, 128, 7, "0", "0", "100"),
};
// clang-format on

#undef ART_ROW

// Templates whose source-bipolar flag follows the collection's level.
constexpr u32 kLevelBipolarTemplates[] = {25, 28, 29, 30, 35, 36, 37, 44,
                                          45, 46, 47, 48, 49, 50, 53};

// Two 32-bit fields: the header's own size at offset 0 and the block count at offset 4.
constexpr u32 kHeaderSize = 8;
// Four 16-bit fields followed by the 32-bit scale at offset 8.
constexpr u32 kBlockSize = 12;

// Connection block fields.
enum : u32 { kSource = 0, kControl = 2, kDestination = 4, kTransform = 6, kScale = 8 };

bool IsArtChunk(const cDlsChunk* chunk) {
  return cDlsArt_IsArt1Chunk(chunk) || cDlsArt_IsArt2Chunk(chunk);
}

// The blocks both the claimed count and the chunk's real size hold.
u32 BlockCount(const cDlsChunk* chunk) {
  // A null chunk, one of another kind or one too short for the header counts as empty, so callers
  // can loop over the result without further checks.
  if (!IsArtChunk(chunk) || !cDlsModel_HasBytes(chunk, kHeaderSize)) return 0;
  const u32 claimed = cLe_Get32(chunk->data, 4);
  // Whole blocks only; leftover bytes are ignored. A 32-byte chunk that claims 5 blocks has (32 -
  // 8) / 12 = 2 present, so 2 is returned.
  const u32 present = (chunk->size - kHeaderSize) / kBlockSize;
  return claimed < present ? claimed : present;
}

// Does no range check: n must be below the number of blocks the data really holds. The pointer
// leads into the chunk's own data and lasts until that data is replaced.
u8* BlockAt(const cDlsChunk* chunk, u32 n) { return chunk->data + kHeaderSize + kBlockSize * n; }

// The transform and the scale take no part, so a block whose transform differs from the template's
// still belongs to it.
bool BlockMatches(const u8* block, const cDlsArtInfo& info) {
  return cLe_Get16(block, kSource) == info.source && cLe_Get16(block, kControl) == info.control &&
         cLe_Get16(block, kDestination) == info.destination;
}

// Index of the first block belonging to the template, or false.
bool FindBlock(const cDlsChunk* chunk, const cDlsArtInfo& info, u32* index) {
  const u32 count = BlockCount(chunk);
  // When several blocks match, the lowest index wins, and that is the one the get, set and reset
  // operations act on.
  for (u32 n = 0; n < count; ++n) {
    if (BlockMatches(BlockAt(chunk, n), info)) {
      *index = n;
      return true;
    }
  }
  return false;
}

// The product is taken in 64 bits because the chunk size is a 32-bit field. The largest count that
// passes is 357913940, which needs 4294967288 bytes.
bool FitsChunk(uint64_t blocks) { return kHeaderSize + kBlockSize * blocks <= UINT32_MAX; }

// Replaces the chunk's data by a new block of `blocks` connection blocks that
// starts with the first `keptBlocks` of the old ones; the caller fills the
// rest. The old data is released only once the new block exists.
bool Rebuild(cDlsChunk* chunk, u32 blocks, u32 keptBlocks) {
  // Must be read before the resize, which alters the very size being tested.
  const bool hadHeader = cDlsModel_HasBytes(chunk, kHeaderSize);
  if (!cDlsModel_Resize(chunk, kHeaderSize + kBlockSize * blocks,
                        hadHeader ? kHeaderSize + kBlockSize * keptBlocks : 0)) {
    return false;
  }
  // An existing header keeps its first field as it was; only a chunk that had no complete header
  // gets one written.
  if (!hadHeader) cLe_Put32(chunk->data, 0, kHeaderSize);
  // Written on each rebuild, so a header that claimed more blocks than were present is brought in
  // line with the data.
  cLe_Put32(chunk->data, 4, blocks);
  return true;
}

bool AppendBlock(cDlsChunk* chunk, const cDlsArtInfo& info, s32 scale) {
  // BlockCount has to run before Rebuild: it gives both the number of blocks to keep and the index
  // of the new one.
  const u32 count = BlockCount(chunk);
  if (!FitsChunk((uint64_t)count + 1) || !Rebuild(chunk, count + 1, count)) return false;
  // Taken after Rebuild, since the chunk's data has moved by then.
  u8* block = BlockAt(chunk, count);
  cLe_Put16(block, kSource, info.source);
  cLe_Put16(block, kControl, info.control);
  cLe_Put16(block, kDestination, info.destination);
  // Built from the template's present flags, so the stored bipolar bit depends on which of the two
  // art type setters ran last before this call.
  cLe_Put16(block, kTransform, cDlsArt_GetusTransform(&info));
  cLe_Put32(block, kScale, (u32)scale);
  return true;
}

// Requires index < BlockCount(chunk), and so at least one block; with none, count - 1 would wrap.
// The remaining blocks keep their order.
bool DeleteBlock(cDlsChunk* chunk, u32 index) {
  const u32 count = BlockCount(chunk);
  u8* data = (u8*)cMem_Alloc(kHeaderSize + kBlockSize * (count - 1));
  // Failing here leaves the chunk as it was, because nothing has been changed yet.
  if (data == nullptr) return false;
  // With 3 blocks and index 1, before is 8 + 12 = 20 and after is 12, so the new size is 32. Bytes
  // behind the last counted block are not carried over.
  const u32 before = kHeaderSize + kBlockSize * index;
  const u32 after = kBlockSize * (count - 1 - index);
  std::memcpy(data, chunk->data, before);
  std::memcpy(data + before, chunk->data + before + kBlockSize, after);
  cLe_Put32(data, 4, count - 1);
  // Freed only after both copies have read from it. Pointers into the old data, including the
  // block just deleted, are dead from here on.
  cMem_Free(chunk->data);
  chunk->data = data;
  chunk->size = before + after;
  // The extra 8 bytes are the chunk's id and size fields, which stand before the data in RIFF.
  chunk->sizeWithHeader = chunk->size + 8;
  return true;
}

// Deletes every block for which `remove` holds, walking the blocks in order.
template <typename Predicate>
bool DeleteBlocksWhere(cDlsChunk* chunk, Predicate remove) {
  u32 n = 0;
  // The count is read again on each pass because a deletion shrinks it. After a deletion n stays
  // put, since the following block has moved into its place; advancing would skip that block.
  while (n < BlockCount(chunk)) {
    if (!remove(BlockAt(chunk, n))) {
      ++n;
    } else if (!DeleteBlock(chunk, n)) {
      // Blocks deleted before the failure stay deleted.
      return false;
    }
  }
  return true;
}

// The level-1 and level-2 forms of the list operations.
struct ArtLevel {
  u32 listType;
  u32 chunkId;
};
constexpr ArtLevel kLevel1 = {cID_LART, cID_ART1};
constexpr ArtLevel kLevel2 = {cID_LAR2, cID_ART2};

// A list of the other level's type yields null, just like a list without the chunk, so readers
// treat both as holding no blocks.
cDlsChunk* LevelChunk(cDlsList* list, const ArtLevel& level) {
  return cDlsModel_IsType(list, level.listType) ? cDls_GetChunk(list, level.chunkId) : nullptr;
}

// Does not look for a chunk already in the list; SetArt does that before calling.
cDlsChunk* CreateChunk(cDlsList* list, const ArtLevel& level) {
  if (!cDlsModel_IsType(list, level.listType)) return nullptr;
  u8 header[kHeaderSize] = {};
  // The count at offset 4 stays 0 from the initialiser, so the new chunk is valid and empty.
  cLe_Put32(header, 0, kHeaderSize);
  return cDlsModel_AppendChunk(list, level.chunkId, header, kHeaderSize);
}

bool GetArt(cDlsList* list, const ArtLevel& level, s32* scale, u32 id) {
  const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(id);
  const cDlsChunk* chunk = LevelChunk(list, level);
  u32 index = 0;
  const bool found = info != nullptr && chunk != nullptr && FindBlock(chunk, *info, &index);
  // The scale is written even when no block is found: it then gets the template's default, or 0
  // for an unknown id. The return value tells a stored scale from a default one. A caller that
  // needs only that answer may pass null for scale.
  if (scale != nullptr) {
    *scale = found ? (s32)cLe_Get32(BlockAt(chunk, index), kScale) : cDlsArt_GetDefaultScale(id);
  }
  return found;
}

bool SetArt(cDlsList* list, const ArtLevel& level, s32 scale, u32 id) {
  const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(id);
  // Checked before a chunk is created, so that an unknown id leaves no empty chunk behind.
  if (info == nullptr || !cDlsModel_IsType(list, level.listType)) return false;
  cDlsChunk* chunk = LevelChunk(list, level);
  if (chunk == nullptr) chunk = CreateChunk(list, level);
  if (chunk == nullptr) return false;
  u32 index = 0;
  // The block is added even if the scale equals the default; such blocks go away only through the
  // removal functions.
  if (!FindBlock(chunk, *info, &index)) return AppendBlock(chunk, *info, scale);
  // Overwrites in place: the block's transform and position stay, and pointers to it remain
  // usable.
  cLe_Put32(BlockAt(chunk, index), kScale, (u32)scale);
  return true;
}

bool SetDefaultArt(cDlsList* list, const ArtLevel& level, u32 id) {
  const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(id);
  if (info == nullptr || !cDlsModel_IsType(list, level.listType)) return false;
  cDlsChunk* chunk = LevelChunk(list, level);
  u32 index = 0;
  // Without a block GetArt already reports the default, so there is nothing to delete and the call
  // succeeds.
  if (chunk == nullptr || !FindBlock(chunk, *info, &index)) return true;
  return DeleteBlock(chunk, index);
}

bool IsAtDefault(const u8* block) {
  const cDlsArtInfo* info = cDlsArt_GetArtInfoByBlock(block);
  // A block that fits no template has no known default and is kept. The scales are compared
  // exactly: a percent default of "100" is met only by 100 x 655360 = 65536000.
  return info != nullptr && (s32)cLe_Get32(block, kScale) == cDlsArt_GetDefaultScale(info->index);
}

// Deletes the level's blocks that stand at their defaults and drops the list
// once it holds no block, unless it is to be kept even when empty.
bool RemoveDefaults(cDlsList* owner, const ArtLevel& level, bool keepEmpty) {
  cDlsList* list = cDls_GetDlsList(owner, level.listType);
  // A level that is absent has nothing to remove, which counts as success.
  if (list == nullptr) return true;
  cDlsChunk* chunk = cDls_GetChunk(list, level.chunkId);
  // A list that exists without its articulation chunk is treated as a failure, unlike a missing
  // list.
  if (chunk == nullptr || !DeleteBlocksWhere(chunk, IsAtDefault)) return false;
  // Evaluated left to right, so the list is removed only when it may be dropped and no whole block
  // is left.
  return keepEmpty || BlockCount(chunk) != 0 || cDls_RemoveListByType(owner, level.listType);
}

// Changes the table shared by all callers. Blocks written earlier keep their transform; blocks
// appended later get the new flag.
void SetLevelBipolar(u8 flag) {
  // Relies on the rows standing in id order from 1 without gaps: id 25 is row 24. Moving a row
  // would set the flag on the wrong template.
  for (u32 id : kLevelBipolarTemplates) gTemplates[id - 1].sourceBipolar = flag;
}

// Conversions compute in extended precision.
using Ext = long double;

s32 Saturate(Ext x) {
  // Converting NaN or an out-of-range value to an integer is undefined in C++, so these cases are
  // caught before the cast. NaN arises from the logarithm of a negative number and becomes 0.
  if (std::isnan(x)) return 0;
  if (x >= (Ext)INT32_MAX) return INT32_MAX;
  if (x <= (Ext)INT32_MIN) return INT32_MIN;
  return (s32)x;
}

// Away from zero to the next whole number.
Ext RoundAway(Ext x) { return x >= 0 ? std::ceil(x) : std::floor(x); }

// The rounding is symmetric about zero: 1.2 becomes 2 and -1.2 becomes -2.
s32 ScaleOf(Ext x) { return Saturate(RoundAway(x)); }

// Scales are fixed point with 16 fraction bits, so one cent is 65536 steps.
constexpr Ext kPitchUnit = 65536;
constexpr Ext kTimeUnit = 78643200;   // 1200 x 65536
constexpr Ext kPercentUnit = 655360;  // 10 x 65536

double ParseDecimal(const char* text) {
  double value = 0;
  // from_chars ignores the locale, so the point in "0.015" is read the same everywhere. It leaves
  // value untouched when nothing can be parsed, which makes the result 0.
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

}  // namespace

SONAKIT_API cBool cDlsArt_IsArtList(const cDlsList* list) {
  return cDlsModel_IsType(list, cID_LART);
}

SONAKIT_API cBool cDlsArt_IsArt2List(const cDlsList* list) {
  return cDlsModel_IsType(list, cID_LAR2);
}

SONAKIT_API cBool cDlsArt_IsArt1Chunk(const cDlsChunk* chunk) {
  // BlockCount relies on null being answered here, as it tests the kind before it touches the
  // chunk.
  return chunk != nullptr && chunk->id == cID_ART1;
}

SONAKIT_API cBool cDlsArt_IsArt2Chunk(const cDlsChunk* chunk) {
  return chunk != nullptr && chunk->id == cID_ART2;
}

// Returns the table entry itself and not a copy, so writing through the pointer changes the
// template for every later lookup. Ids outside 1 to 57 give null.
SONAKIT_API cDlsArtInfo* cDlsArt_GetArtInfoByID(u32 id) {
  for (cDlsArtInfo& info : gTemplates) {
    if (info.index == id) return &info;
  }
  return nullptr;
}

SONAKIT_API cDlsArtInfo* cDlsArt_GetArtInfoByName(const char* name) {
  if (name == nullptr) return nullptr;
  for (cDlsArtInfo& info : gTemplates) {
    // The whole name must match, including case and punctuation such as the full stop in "Mod LFO
    // CC1 to Gain. (v2.1)".
    if (std::strcmp(info.name, name) == 0) return &info;
  }
  return nullptr;
}

// No two rows share the same three values, so the order of the search does not affect the result.
// A new row has to keep this true, or FindBlock could no longer tell the two templates apart.
SONAKIT_API cDlsArtInfo* cDlsArt_GetArtInfo(u16 source, u16 control, u16 destination) {
  for (cDlsArtInfo& info : gTemplates) {
    if (info.source == source && info.control == control && info.destination == destination) {
      return &info;
    }
  }
  return nullptr;
}

SONAKIT_API cDlsArtInfo* cDlsArt_GetArtInfoByBlock(const u8* block) {
  if (block == nullptr) return nullptr;
  // Reads the first six bytes of the block, which must be present.
  return cDlsArt_GetArtInfo(cLe_Get16(block, kSource), cLe_Get16(block, kControl),
                            cLe_Get16(block, kDestination));
}

SONAKIT_API u16 cDlsArt_GetusTransform(const cDlsArtInfo* info) {
  if (info == nullptr) return 0;
  // The transform numbers and the flag bits share one 16-bit word. Template 38 has source
  // transform 1024 (0x400) and the source invert flag, which gives 0x8400.
  u16 transform = info->sourceTransform | info->controlTransform;
  if (info->sourceInvert) transform |= 0x8000;
  if (info->sourceBipolar) transform |= 0x4000;
  if (info->controlInvert) transform |= 0x200;
  if (info->controlBipolar) transform |= 0x100;
  return transform;
}

// A block that fits no template is not optional, so cDlsArt_RemoveOptionalBLock leaves it in
// place.
SONAKIT_API cBool cDlsArt_IsOptionalBlock(const u8* block) {
  const cDlsArtInfo* info = cDlsArt_GetArtInfoByBlock(block);
  return info != nullptr && info->level2Only != 0;
}

// The checked counterpart of BlockAt for callers: an index past the blocks really present gives
// null, whatever the header claims.
SONAKIT_API u8* cDlsArt_GetConnectionBlock(cDlsChunk* chunk, u32 n) {
  return n < BlockCount(chunk) ? BlockAt(chunk, n) : nullptr;
}

SONAKIT_API cBool cDlsArt_GetArt(cDlsList* list, s32* scale, u32 id) {
  return GetArt(list, kLevel1, scale, id);
}

// There is no fallback between the levels: a level-1 list passed here reports the default,
// whatever it stores.
SONAKIT_API cBool cDlsArt_GetArt2(cDlsList* list, s32* scale, u32 id) {
  return GetArt(list, kLevel2, scale, id);
}

SONAKIT_API cBool cDlsArt_SetArt(cDlsList* list, s32 scale, u32 id) {
  return SetArt(list, kLevel1, scale, id);
}

SONAKIT_API cBool cDlsArt_SetArt2(cDlsList* list, s32 scale, u32 id) {
  return SetArt(list, kLevel2, scale, id);
}

SONAKIT_API cBool cDlsArt_SetDefaultArt(cDlsList* list, u32 id) {
  return SetDefaultArt(list, kLevel1, id);
}

SONAKIT_API cBool cDlsArt_SetDefaultArt2(cDlsList* list, u32 id) {
  return SetDefaultArt(list, kLevel2, id);
}

SONAKIT_API cDlsChunk* cDlsArt_CreateArt1Chunk(cDlsList* list) {
  return CreateChunk(list, kLevel1);
}

SONAKIT_API cDlsChunk* cDlsArt_CreateArt2Chunk(cDlsList* list) {
  return CreateChunk(list, kLevel2);
}

SONAKIT_API cBool cDlsArt_DeleteConnection(cDlsChunk* chunk, const u8* block) {
  if (!IsArtChunk(chunk)) return false;
  const u32 count = BlockCount(chunk);
  // With no blocks the answer is true whatever the pointer is.
  if (count == 0) return true;
  // The addresses are compared as integers, because ordering pointers into unrelated memory is
  // unspecified and block may point anywhere.
  const uintptr_t first = (uintptr_t)BlockAt(chunk, 0);
  const uintptr_t at = (uintptr_t)block;
  // The lower bound comes first so that the subtraction cannot wrap. An offset of 24 is accepted
  // as block 2, while 30 lies inside a block and is refused.
  if (at < first || at - first >= (uintptr_t)kBlockSize * count || (at - first) % kBlockSize) {
    return false;
  }
  return DeleteBlock(chunk, (u32)((at - first) / kBlockSize));
}

bool cDlsArt_RemoveDefaults(cDlsList* owner, cDlsList* instrument) {
  // A region without lists of its own plays its instrument's articulation,
  // not the defaults, so it keeps them while the instrument has one.
  const bool keepEmpty =
      instrument != nullptr && (cDls_GetDlsList(instrument, cID_LART) != nullptr ||
                                cDls_GetDlsList(instrument, cID_LAR2) != nullptr);
  // Level 1 is finished first, and a failure there leaves level 2 untouched.
  return owner != nullptr && RemoveDefaults(owner, kLevel1, keepEmpty) &&
         RemoveDefaults(owner, kLevel2, keepEmpty);
}

SONAKIT_API cBool cDlsArt_RemoveDefaultArt(cDlsList* owner) {
  // With no instrument to inherit from, lists that end up empty are dropped.
  return cDlsArt_RemoveDefaults(owner, nullptr);
}

SONAKIT_API cBool cDlsArt_RemoveOptionalBLock(cDlsChunk* chunk) {
  // Only blocks are deleted; the chunk stays in its list even when none remain.
  return IsArtChunk(chunk) && DeleteBlocksWhere(chunk, cDlsArt_IsOptionalBlock);
}

SONAKIT_API cBool cDlsArt_CopyBlock(cDlsChunk* destination, const cDlsChunk* source) {
  if (!IsArtChunk(destination) || !IsArtChunk(source)) return false;
  // Both counts are taken before the rebuild, which would change the source's count too when
  // source and destination are the same chunk.
  const u32 kept = BlockCount(destination);
  const u32 added = BlockCount(source);
  // Adding in 64 bits keeps the sum of two large counts from wrapping before it is tested.
  if (!FitsChunk((uint64_t)kept + added)) return false;
  // The source's blocks are copied before the destination is rebuilt, since
  // both may be the same chunk.
  u8* copy = (u8*)cMem_Alloc((size_t)kBlockSize * added);
  if (copy == nullptr) return false;
  if (added != 0) std::memcpy(copy, BlockAt(source, 0), (size_t)kBlockSize * added);
  // The copied blocks go behind the existing ones without merging, so where both chunks hold the
  // same connection, lookups still find the destination's own block.
  const bool rebuilt = Rebuild(destination, kept + added, kept);
  if (rebuilt && added != 0)
    std::memcpy(BlockAt(destination, kept), copy, (size_t)kBlockSize * added);
  // Reached whether or not the rebuild worked, so the temporary copy is released on both paths.
  cMem_Free(copy);
  return rebuilt;
}

namespace {

// How each unit kind converts between a value and its scale.
struct UnitConversion {
  u16 unitKind;
  // The two functions must be inverses apart from rounding and saturation, since callers set
  // through one and read through the other.
  s32 (*toScale)(double value);
  double (*toValue)(s32 scale);
};

// A unit kind absent from this table converts to 0 in both directions. Percent and pan percent
// share one pair of functions.
constexpr UnitConversion kUnitConversions[] = {
    {cDLSART_UNIT_HZ, cDlsArt_InvAbsolutePitch, cDlsArt_AbsolutePitch},
    {cDLSART_UNIT_SECONDS, cDlsArt_InvAbsoluteTime, cDlsArt_AbsoluteTime},
    {cDLSART_UNIT_PERCENT, cDlsArt_InvPercent, cDlsArt_Percent},
    {cDLSART_UNIT_PAN_PERCENT, cDlsArt_InvPercent, cDlsArt_Percent},
    {cDLSART_UNIT_TIME_CENTS, cDlsArt_InvRelativeTimeCents, cDlsArt_RelativeTimeCents},
    {cDLSART_UNIT_CENTS, cDlsArt_InvRelativePitch, cDlsArt_RelativePitch},
    {cDLSART_UNIT_DB, cDlsArt_InvRelativeGain, cDlsArt_RelativeGain},
};

// The conversion of the articulation's unit; NULL for an unknown articulation
// or a unit without one.
const UnitConversion* ConversionOf(u32 id) {
  const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(id);
  if (info == nullptr) return nullptr;
  for (const UnitConversion& conversion : kUnitConversions) {
    if (conversion.unitKind == info->unitKind) return &conversion;
  }
  return nullptr;
}

}  // namespace

SONAKIT_API s32 cDlsArt_GetScale(double value, u32 id) {
  const UnitConversion* conversion = ConversionOf(id);
  return conversion != nullptr ? conversion->toScale(value) : 0;
}

SONAKIT_API double cDlsArt_GetValue(s32 scale, u32 id) {
  const UnitConversion* conversion = ConversionOf(id);
  return conversion != nullptr ? conversion->toValue(scale) : 0;
}

// The default is parsed and converted on each call and not cached, so an edit to the template's
// text takes effect at once.
SONAKIT_API s32 cDlsArt_GetDefaultScale(u32 id) {
  const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(id);
  return info != nullptr ? cDlsArt_GetScale(ParseDecimal(info->defaultText), id) : 0;
}

// The limits are only reported: cDlsArt_SetArt and cDlsArt_SetArt2 store a scale without comparing
// it with them.
SONAKIT_API s32 cDlsArt_GetMinScale(u32 id) {
  const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(id);
  return info != nullptr ? cDlsArt_GetScale(ParseDecimal(info->minText), id) : 0;
}

SONAKIT_API s32 cDlsArt_GetMaxScale(u32 id) {
  const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(id);
  return info != nullptr ? cDlsArt_GetScale(ParseDecimal(info->maxText), id) : 0;
}

SONAKIT_API double cDlsArt_AbsolutePitch(s32 scale) {
  // 440 Hz sits at 6900 cents, and each 1200 cents double the frequency: 452198400 (6900 x 65536)
  // gives 440 and 530841600 (8100 x 65536) gives 880.
  return (double)(440 * std::exp2(((Ext)scale / kPitchUnit - 6900) / 1200));
}

SONAKIT_API s32 cDlsArt_InvAbsolutePitch(double hz) {
  // For 0 Hz the logarithm is minus infinity, which saturates to INT32_MIN.
  return ScaleOf((1200 * std::log2((Ext)hz / 440) + 6900) * kPitchUnit);
}

SONAKIT_API double cDlsArt_AbsoluteTime(s32 scale) {
  // The lowest scale is reserved for zero seconds, which no power of two can express; the formula
  // would give a tiny positive time instead.
  if (scale == INT32_MIN) return 0;
  return (double)std::exp2((Ext)scale / kTimeUnit);
}

SONAKIT_API s32 cDlsArt_InvAbsoluteTime(double seconds) {
  if (seconds == 0) return INT32_MIN;
  // One second is scale 0, two seconds are 78643200 and half a second is -78643200.
  return ScaleOf(std::log2((Ext)seconds) * kTimeUnit);
}

SONAKIT_API double cDlsArt_Percent(s32 scale) { return (double)((Ext)scale / kPercentUnit); }

SONAKIT_API s32 cDlsArt_InvPercent(double percent) { return ScaleOf((Ext)percent * kPercentUnit); }

// Uses the percent scale as it is, so 65536000 reads as 100 and not as 1.
SONAKIT_API double cDlsArt_Units01(s32 scale) { return cDlsArt_Percent(scale); }

SONAKIT_API s32 cDlsArt_InvUnits01(double percent) { return cDlsArt_InvPercent(percent); }

SONAKIT_API double cDlsArt_RelativePitch(s32 scale) { return (double)((Ext)scale / kPitchUnit); }

// 100 cents become 6553600. Beyond roughly 32768 cents either way the result saturates.
SONAKIT_API s32 cDlsArt_InvRelativePitch(double cents) { return ScaleOf((Ext)cents * kPitchUnit); }

SONAKIT_API double cDlsArt_RelativeTimeCents(s32 scale) { return cDlsArt_RelativePitch(scale); }

SONAKIT_API s32 cDlsArt_InvRelativeTimeCents(double timeCents) {
  return cDlsArt_InvRelativePitch(timeCents);
}

// The scale's whole part in tenths of a dB; the shift rounds towards minus
// infinity, so -1 gives -0.1.
SONAKIT_API double cDlsArt_RelativeGain(s32 scale) { return (double)((Ext)(scale >> 16) / 10); }

// Tenths of a dB, rounded away from zero, moved to the whole part; done as a
// multiplication so that negative values are never shifted.
SONAKIT_API s32 cDlsArt_InvRelativeGain(double db) {
  // -12 dB becomes -120 tenths and then -7864320, which reads back as -12. A value of 0.05 dB
  // rounds up to one tenth, 65536.
  return Saturate(RoundAway((Ext)db * 10) * kPitchUnit);
}

// Call it before adding blocks, because the flag is read when a block is appended. Template 42 is
// not in the switched list and stays bipolar in either mode.
SONAKIT_API void cDlsArt_SetBasicArtType(void) { SetLevelBipolar(0); }

// Until one of the two setters runs the table stands as written, which differs from this mode only
// in template 48, whose flag is 0 there.
SONAKIT_API void cDlsArt_SetOptionalArtType(void) { SetLevelBipolar(1); }
