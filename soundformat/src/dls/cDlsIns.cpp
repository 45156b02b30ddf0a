/*
 * Reads and edits an instrument: its "insh" header, INFO texts, articulation lists and regions.
 * Functions that add or remove lists, or handle texts, first check that the list is an "ins".
 * Those that read or set header fields ask instead for an "insh" of at least 12 bytes and never
 * create one, so a new instrument needs cDlsIns_AddInshChunk, or a first region, before them.
 * Adding or removing a region rewrites the stored region count, while cDlsIns_SetRegionCount
 * stores whatever it is given.
 */
#include "sonakit/cDlsIns.h"

#include "dls/cDlsModel.h"

namespace {

constexpr u32 kInshSize = 12;
// Byte offsets of the header's three little-endian 32-bit words, which together fill its 12 bytes.
constexpr u32 kRegionCount = 0;
constexpr u32 kBankWord = 4;
constexpr u32 kProgramWord = 8;
constexpr u32 kDrumFlag = 0x80000000u;
constexpr u32 kRegionHeaderSize = 12;

bool IsInstrument(const cDlsList* instrument) { return cDlsModel_IsType(instrument, cID_INS); }

// The first "insh" when it holds the whole 12-byte header, else NULL.
cDlsChunk* UsableHeader(cDlsList* instrument) {
  cDlsChunk* insh = instrument != nullptr ? cDls_GetChunk(instrument, cID_INSH) : nullptr;
  return cDlsModel_HasBytes(insh, kInshSize) ? insh : nullptr;
}

// A list of the type already there is given back, so a repeated call adds no second one.
cDlsList* AddList(cDlsList* instrument, u32 type) {
  return IsInstrument(instrument) ? cDlsModel_GetOrAppendList(instrument, type) : nullptr;
}

bool RemoveList(cDlsList* instrument, u32 type) {
  return IsInstrument(instrument) && cDls_RemoveListByType(instrument, type);
}

// Sets the header's region count to the number of sublists of "lrgn".
bool UpdateRegionCount(cDlsList* instrument, const cDlsList* regions) {
  // A missing header is added so that the count has a place. One already there but shorter than 12
  // bytes fails, as the write needs the whole header.
  cDlsChunk* insh = cDlsIns_AddInshChunk(instrument);
  if (!cDlsModel_HasBytes(insh, kInshSize)) return false;
  // Sublists count whatever their type, where cDlsFilter_Insh counts only "rgn" and "rgn2".
  cLe_Put32(insh->data, kRegionCount, regions->listCount);
  return true;
}

cDlsList* AddRegion(cDlsList* instrument, u32 type) {
  if (!IsInstrument(instrument)) return nullptr;
  cDlsList* regions = cDlsModel_GetOrAppendList(instrument, cID_LRGN);
  if (regions == nullptr) return nullptr;
  cDlsList* region = cDls_AddList(&regions->lists, &regions->listCount);
  if (region == nullptr) return nullptr;
  region->type = type;
  // The count is written last, once the new region stands in the list and is counted: adding to
  // two regions stores 3.
  if (cDlsModel_AppendChunk(region, cID_RGNH, nullptr, kRegionHeaderSize) == nullptr ||
      cDlsModel_AppendChunk(region, cID_WLNK, nullptr, kRegionHeaderSize) == nullptr ||
      !UpdateRegionCount(instrument, regions)) {
    return nullptr;
  }
  return region;
}

cDlsList* InsertRegion(cDlsList* instrument, u32 type, u32 position) {
  cDlsList* region = AddRegion(instrument, type);
  if (region == nullptr) return nullptr;
  // The region is appended, then moved, so the position changes only the order and the count
  // AddRegion wrote still holds.
  return cDls_MoveLastList(cDls_GetDlsList(instrument, cID_LRGN), position) ? region : nullptr;
}

}  // namespace

SONAKIT_API cDlsChunk* cDlsIns_AddInshChunk(cDlsList* instrument) {
  return IsInstrument(instrument)
             ? cDlsModel_GetOrAppendChunk(instrument, cID_INSH, nullptr, kInshSize)
             : nullptr;
}

SONAKIT_API const u8* cDlsIns_GetInfo(cDlsList* instrument, u32 id, s32* length) {
  if (IsInstrument(instrument)) return cDls_GetListInfo(instrument, id, length);
  // The length is set on this path too, so that a caller testing it does not read an unset value.
  if (length != nullptr) *length = -1;
  return nullptr;
}

SONAKIT_API cBool cDlsIns_SetInfo(cDlsList* instrument, u32 id, const char* text) {
  return IsInstrument(instrument) && cDls_SetDlsInfo(instrument, id, text);
}

SONAKIT_API cBool cDlsIns_GetMidiLocale(cDlsList* instrument, u8* bankMsb, u8* bankLsb, u8* program,
                                        u8* drum) {
  const cDlsChunk* insh = UsableHeader(instrument);
  if (insh == nullptr) return false;
  // The drum flag is bit 31, the MSB bits 8 to 14 and the LSB bits 0 to 6: 0x80007903 gives drum
  // 1, MSB 121 and LSB 3. An output the caller does not want may be NULL.
  const u32 bank = cLe_Get32(insh->data, kBankWord);
  if (bankMsb != nullptr) *bankMsb = (u8)((bank >> 8) & 0x7F);
  if (bankLsb != nullptr) *bankLsb = (u8)(bank & 0x7F);
  if (drum != nullptr) *drum = (bank & kDrumFlag) != 0;
  if (program != nullptr) *program = (u8)(cLe_Get32(insh->data, kProgramWord) & 0x7F);
  return true;
}

SONAKIT_API cBool cDlsIns_SetMidiLocale(cDlsList* instrument, u8 bankMsb, u8 bankLsb, u8 program,
                                        u8 drum) {
  cDlsChunk* insh = UsableHeader(instrument);
  if (insh == nullptr) return false;
  // Values are cut to 7 bits, not refused: an MSB of 200 is stored as 72. Only the low bit of
  // `drum` counts, so 2 leaves the flag clear. The word is rebuilt whole, so its other bits become
  // 0.
  const u32 bank =
      ((u32)(bankMsb & 0x7F) << 8) | (u32)(bankLsb & 0x7F) | ((drum & 1) ? kDrumFlag : 0);
  cLe_Put32(insh->data, kBankWord, bank);
  cLe_Put32(insh->data, kProgramWord, (u32)(program & 0x7F));
  return true;
}

SONAKIT_API cBool cDlsIns_GetRegionCount(cDlsList* instrument, u32* count) {
  // Gives the count the header stores, which can differ from the regions in "lrgn" until
  // cDlsFilter_Insh or a region edit here sets it.
  const cDlsChunk* insh = UsableHeader(instrument);
  if (insh == nullptr || count == nullptr) return false;
  *count = cLe_Get32(insh->data, kRegionCount);
  return true;
}

SONAKIT_API cBool cDlsIns_SetRegionCount(cDlsList* instrument, u32 count) {
  cDlsChunk* insh = UsableHeader(instrument);
  if (insh == nullptr) return false;
  cLe_Put32(insh->data, kRegionCount, count);
  return true;
}

SONAKIT_API cDlsList* cDlsIns_AddLartList(cDlsList* instrument) {
  return AddList(instrument, cID_LART);
}

SONAKIT_API cDlsList* cDlsIns_AddLar2List(cDlsList* instrument) {
  return AddList(instrument, cID_LAR2);
}

SONAKIT_API cBool cDlsIns_RemoveLartList(cDlsList* instrument) {
  return RemoveList(instrument, cID_LART);
}

SONAKIT_API cBool cDlsIns_RemoveLar2List(cDlsList* instrument) {
  return RemoveList(instrument, cID_LAR2);
}

SONAKIT_API cDlsList* cDlsIns_AddRgnList(cDlsList* instrument) {
  return AddRegion(instrument, cID_RGN);
}

SONAKIT_API cDlsList* cDlsIns_AddRgn2List(cDlsList* instrument) {
  return AddRegion(instrument, cID_RGN2);
}

SONAKIT_API cDlsList* cDlsIns_InsertRgnList(cDlsList* instrument, u32 position) {
  return InsertRegion(instrument, cID_RGN, position);
}

SONAKIT_API cDlsList* cDlsIns_InsertRgn2List(cDlsList* instrument, u32 position) {
  return InsertRegion(instrument, cID_RGN2, position);
}

SONAKIT_API cBool cDlsIns_RemoveRgnList(cDlsList* instrument, u32 regionIndex) {
  if (!IsInstrument(instrument)) return false;
  cDlsList* regions = cDls_GetDlsList(instrument, cID_LRGN);
  if (regions == nullptr || !cDls_RemoveDlsList(regions, regionIndex)) return false;
  // Reached only when the removal succeeded: taking one of three regions stores 2. An instrument
  // without an "insh" gets one here.
  return UpdateRegionCount(instrument, regions);
}
