/*
 * Reads and edits one region of a DLS instrument: its "rgnh" header, its "wlnk" wave link, its
 * "wsmp" tuning and loop data, and its articulation and info lists. The calls check that the list
 * is a region before they touch its chunks. Getters look a chunk up and fall back to a fixed
 * result when it is missing, so reading leaves the region unchanged. Setters first fetch or append
 * the chunk they need, so writing one field can add a whole chunk to the region.
 */
#include "sonakit/cDlsRgn.h"

#include "dls/cDlsModel.h"
#include "sonakit/cDlsWsmp.h"

namespace {

constexpr u32 kRgnhSize = 12;
constexpr u32 kWlnkSize = 12;
constexpr u32 kWlnkTableIndex = 8;

// Offsets of the "rgnh" fields.
enum : u32 {
  // Each field is a little-endian 16-bit value; the six fill the 12 bytes of kRgnhSize exactly.
  kKeyLow = 0,
  kKeyHigh = 2,
  kVelocityLow = 4,
  kVelocityHigh = 6,
  kOptions = 8,
  kKeyGroup = 10
};

// A list that is not a region gives the same NULL as a region without the chunk, so callers handle
// both cases in one test.
cDlsChunk* FindChunk(cDlsList* region, u32 id) {
  return cDlsModel_IsRegion(region) ? cDls_GetChunk(region, id) : nullptr;
}

// Reads `count` consecutive u16 header fields from `offset`; -1 in each
// output and false without a usable header.
bool GetHeaderFields(cDlsList* region, u32 offset, u32* const* outputs, u32 count) {
  const cDlsChunk* rgnh = FindChunk(region, cID_RGNH);
  const bool usable = cDlsModel_HasBytes(rgnh, kRgnhSize);
  // Each output may be NULL on its own, so a caller can ask for just one end of a range. A
  // velocity query starts at offset 4 and reads bytes 4 and 6.
  for (u32 i = 0; i < count; ++i) {
    if (outputs[i] != nullptr) {
      *outputs[i] = usable ? cLe_Get16(rgnh->data, offset + 2 * i) : 0xFFFFFFFFu;
    }
  }
  return usable;
}

// Appends a missing header, then tests its length again, which also covers a failed append and an
// existing chunk that is too short. The values are stored as given: nothing here checks that a low
// end is below its high end.
bool SetHeaderFields(cDlsList* region, u32 offset, const u16* values, u32 count) {
  cDlsChunk* rgnh = cDlsRgn_AddRgnhChunk(region);
  if (!cDlsModel_HasBytes(rgnh, kRgnhSize)) return false;
  for (u32 i = 0; i < count; ++i) cLe_Put16(rgnh->data, offset + 2 * i, values[i]);
  return true;
}

cDlsChunk* RegionWsmp(cDlsList* region) { return FindChunk(region, cID_WSMP); }

// For setters only, because it appends a missing "wsmp" chunk; getters use RegionWsmp, which
// returns NULL instead.
cDlsChunk* RegionWsmpForWriting(cDlsList* region) {
  return cDlsModel_IsRegion(region) ? cDlsWsmp_GetOrAppend(region) : nullptr;
}

cDlsList* AddList(cDlsList* region, u32 type) {
  return cDlsModel_IsRegion(region) ? cDlsModel_GetOrAppendList(region, type) : nullptr;
}

bool RemoveList(cDlsList* region, u32 type) {
  return cDlsModel_IsRegion(region) && cDls_RemoveListByType(region, type);
}

}  // namespace

SONAKIT_API cBool cDlsRgn_GetRangeKey(cDlsList* region, u32* low, u32* high) {
  u32* const outputs[] = {low, high};
  return GetHeaderFields(region, kKeyLow, outputs, 2);
}

SONAKIT_API cBool cDlsRgn_GetRangeVelocity(cDlsList* region, u32* low, u32* high) {
  u32* const outputs[] = {low, high};
  return GetHeaderFields(region, kVelocityLow, outputs, 2);
}

SONAKIT_API cBool cDlsRgn_GetUsOption(cDlsList* region, u32* options) {
  return GetHeaderFields(region, kOptions, &options, 1);
}

SONAKIT_API cBool cDlsRgn_GetKeyGroup(cDlsList* region, u32* keyGroup) {
  return GetHeaderFields(region, kKeyGroup, &keyGroup, 1);
}

SONAKIT_API cBool cDlsRgn_SetRangeKey(cDlsList* region, u16 low, u16 high) {
  const u16 values[] = {low, high};
  return SetHeaderFields(region, kKeyLow, values, 2);
}

SONAKIT_API cBool cDlsRgn_SetRangeVelocity(cDlsList* region, u16 low, u16 high) {
  const u16 values[] = {low, high};
  return SetHeaderFields(region, kVelocityLow, values, 2);
}

SONAKIT_API cBool cDlsRgn_SetUsOption(cDlsList* region, u16 options) {
  return SetHeaderFields(region, kOptions, &options, 1);
}

SONAKIT_API cBool cDlsRgn_SetKeyGroup(cDlsList* region, u16 keyGroup) {
  return SetHeaderFields(region, kKeyGroup, &keyGroup, 1);
}

SONAKIT_API cDlsChunk* cDlsRgn_AddRgnhChunk(cDlsList* region) {
  return cDlsModel_IsRegion(region)
             ? cDlsModel_GetOrAppendChunk(region, cID_RGNH, nullptr, kRgnhSize)
             : nullptr;
}

SONAKIT_API cBool cDlsRgn_GetWaveIndex(cDlsList* region, u32* index) {
  const cDlsChunk* wlnk = FindChunk(region, cID_WLNK);
  const bool usable = cDlsModel_HasBytes(wlnk, kWlnkSize);
  // 0 is also a valid index, so only the return value tells a link to entry 0 from a missing or
  // short chunk.
  if (index != nullptr) *index = usable ? cLe_Get32(wlnk->data, kWlnkTableIndex) : 0;
  return usable;
}

SONAKIT_API cBool cDlsRgn_SetWaveIndex(cDlsList* region, u32 index) {
  cDlsChunk* wlnk = cDlsRgn_AddWlnkChunk(region);
  if (!cDlsModel_HasBytes(wlnk, kWlnkSize)) return false;
  // Only bytes 8 to 11 change; the fields in front of the index keep their values.
  cLe_Put32(wlnk->data, kWlnkTableIndex, index);
  return true;
}

SONAKIT_API cDlsChunk* cDlsRgn_AddWlnkChunk(cDlsList* region) {
  return cDlsModel_IsRegion(region)
             ? cDlsModel_GetOrAppendChunk(region, cID_WLNK, nullptr, kWlnkSize)
             : nullptr;
}

SONAKIT_API cBool cDlsRgn_GetOrigin(cDlsList* region, s32* unityNote) {
  // The cast restores the sign that cDlsRgn_SetOrigin drops with its u16 cast: -1 is stored as
  // 0xFFFF and reads back as -1. The call returns true even for a region without a "wsmp" chunk,
  // so its result does not show whether the note was stored.
  if (unityNote != nullptr) *unityNote = (s16)cDlsWsmp_Tuning(RegionWsmp(region)).unityNote;
  return true;
}

SONAKIT_API cBool cDlsRgn_GetFineTune(cDlsList* region, s32* fineTune) {
  if (fineTune != nullptr) *fineTune = cDlsWsmp_Tuning(RegionWsmp(region)).fineTune;
  return true;
}

SONAKIT_API cBool cDlsRgn_GetGain(cDlsList* region, s32* attenuation) {
  if (attenuation != nullptr) *attenuation = cDlsWsmp_Tuning(RegionWsmp(region)).attenuation;
  return true;
}

// The three loop getters share one helper; the function passed to it selects the field that is
// read.
SONAKIT_API cBool cDlsRgn_GetLoopType(cDlsList* region, u32* type) {
  return cDlsWsmp_LoopFieldOrZero(RegionWsmp(region), cDlsWsmp_GetLoopType, type);
}

SONAKIT_API cBool cDlsRgn_GetLoopStart(cDlsList* region, u32* start) {
  return cDlsWsmp_LoopFieldOrZero(RegionWsmp(region), cDlsWsmp_GetLoopStart, start);
}

SONAKIT_API cBool cDlsRgn_GetLoopLenght(cDlsList* region, u32* length) {
  return cDlsWsmp_LoopFieldOrZero(RegionWsmp(region), cDlsWsmp_GetLoopLength, length);
}

SONAKIT_API cBool cDlsRgn_SetOrigin(cDlsList* region, s16 unityNote) {
  return cDlsWsmp_SetOrigin(RegionWsmpForWriting(region), (u16)unityNote);
}

SONAKIT_API cBool cDlsRgn_SetFineTune(cDlsList* region, s16 fineTune) {
  return cDlsWsmp_SetFineTune(RegionWsmpForWriting(region), fineTune);
}

SONAKIT_API cBool cDlsRgn_SetGain(cDlsList* region, s32 attenuation) {
  return cDlsWsmp_SetGain(RegionWsmpForWriting(region), attenuation);
}

SONAKIT_API cBool cDlsRgn_SetLoopType(cDlsList* region, u32 type) {
  return cDlsWsmp_SetLoopType(RegionWsmpForWriting(region), type);
}

SONAKIT_API cBool cDlsRgn_SetLoopStart(cDlsList* region, u32 start) {
  return cDlsWsmp_SetLoopStart(RegionWsmpForWriting(region), start);
}

SONAKIT_API cBool cDlsRgn_SetLoopLenght(cDlsList* region, u32 length) {
  return cDlsWsmp_SetLoopLength(RegionWsmpForWriting(region), length);
}

// Takes the region list itself rather than its chunk, unlike the loop setters above, and so does
// not go through RegionWsmpForWriting.
SONAKIT_API cBool cDlsRgn_SetDefaultLoop(cDlsList* region) {
  return cDlsModel_IsRegion(region) && cDlsWsmp_ResetLoops(region);
}

SONAKIT_API cDlsChunk* cDlsRgn_AddWsmpChunk(cDlsList* region) {
  return RegionWsmpForWriting(region);
}

// A later tuning or loop setter appends a new chunk, so the removal lasts only until the next
// write.
SONAKIT_API cBool cDlsRgn_RemoveWsmpChunk(cDlsList* region) {
  return cDlsModel_IsRegion(region) && cDlsModel_RemoveFirstChunk(region, cID_WSMP);
}

// Returns the list the region already has, if there is one, so repeated calls do not stack up
// duplicates.
SONAKIT_API cDlsList* cDlsRgn_AddLartList(cDlsList* region) { return AddList(region, cID_LART); }

SONAKIT_API cDlsList* cDlsRgn_AddLar2List(cDlsList* region) { return AddList(region, cID_LAR2); }

SONAKIT_API cBool cDlsRgn_RemoveLartList(cDlsList* region) { return RemoveList(region, cID_LART); }

SONAKIT_API cBool cDlsRgn_RemoveLar2List(cDlsList* region) { return RemoveList(region, cID_LAR2); }

SONAKIT_API const u8* cDlsRgn_GetInfo(cDlsList* region, u32 id, s32* length) {
  if (cDlsModel_IsRegion(region)) return cDls_GetListInfo(region, id, length);
  // Sets the length to -1 along with the NULL result, so a caller that looks only at the length
  // still sees the failure.
  if (length != nullptr) *length = -1;
  return nullptr;
}

SONAKIT_API cBool cDlsRgn_SetInfo(cDlsList* region, u32 id, const char* text) {
  return cDlsModel_IsRegion(region) && cDls_SetDlsInfo(region, id, text);
}
