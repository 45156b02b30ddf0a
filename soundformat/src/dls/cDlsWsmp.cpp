/*
 * Reads and edits wsmp chunks, which hold a 20-byte fixed part with the tuning, followed by
 * 16-byte loop records. Field access goes through one size check, so a chunk too short for its own
 * loop count is refused as a whole. Loop getters and setters work on the first record, and a
 * setter creates that record when the count is 0. The helpers for owning lists add default tuning,
 * fallback values and a reset that can repair a chunk the size check refuses.
 */
#include "sonakit/cDlsWsmp.h"

#include "dls/cDlsModel.h"

namespace {

constexpr u32 kFixedSize = 20;
constexpr u32 kLoopRecordSize = 16;

// Field offsets of the fixed part and of loop record 0.
enum : u32 {
  // Offsets count from the start of the chunk data. Record 0 begins right after the fixed part, so
  // its fields lie at 20 to 35.
  kUnityNote = 4,
  kFineTune = 6,
  kAttenuation = 8,
  kOptions = 12,
  kLoopCount = 16,
  kLoopRecord = 20,
  kLoopType = 24,
  kLoopStart = 28,
  kLoopLength = 32
};

// Tells whether the fixed part and all the loop records it announces lie within the chunk; spare
// bytes after them are accepted. Two loops need 20 + 2 * 16 = 52 bytes.
bool IsUsable(const cDlsChunk* chunk) {
  if (!cDlsWsmp_IsWsmp(chunk) || !cDlsModel_HasBytes(chunk, kFixedSize)) return false;
  // Computed in 64 bits because a count of 0x10000000 times 16 would wrap to 0 in 32 bits and let
  // a 20-byte chunk pass.
  const uint64_t needed =
      kFixedSize + (uint64_t)kLoopRecordSize * cLe_Get32(chunk->data, kLoopCount);
  return chunk->size >= needed;
}

bool HasLoop(const cDlsChunk* chunk) {
  return IsUsable(chunk) && cLe_Get32(chunk->data, kLoopCount) != 0;
}

// T decides the sign of the result: the stored bits 0xFFCE read as s16 give -50. The output is
// left untouched on failure.
template <typename T>
bool Get16(const cDlsChunk* chunk, u32 offset, T* out) {
  if (out == nullptr || !IsUsable(chunk)) return false;
  *out = (T)cLe_Get16(chunk->data, offset);
  return true;
}

template <typename T>
bool Get32(const cDlsChunk* chunk, u32 offset, T* out) {
  if (out == nullptr || !IsUsable(chunk)) return false;
  *out = (T)cLe_Get32(chunk->data, offset);
  return true;
}

bool Set16(cDlsChunk* chunk, u32 offset, u16 value) {
  if (!IsUsable(chunk)) return false;
  cLe_Put16(chunk->data, offset, value);
  return true;
}

bool Set32(cDlsChunk* chunk, u32 offset, u32 value) {
  if (!IsUsable(chunk)) return false;
  cLe_Put32(chunk->data, offset, value);
  return true;
}

bool GetLoopField(const cDlsChunk* chunk, u32 offset, u32* out) {
  if (out == nullptr || !HasLoop(chunk)) return false;
  *out = cLe_Get32(chunk->data, offset);
  return true;
}

// Gives a usable chunk without loops its first loop record {16, 0, 0, 0}.
bool EnsureFirstLoop(cDlsChunk* chunk) {
  // The count is read unchecked, so the caller must have passed the chunk through IsUsable.
  if (cLe_Get32(chunk->data, kLoopCount) != 0) return true;
  const u32 needed = kFixedSize + kLoopRecordSize;
  // A chunk with count 0 may still have room for a record. A plain 20-byte chunk grows to 36,
  // while one of 36 or more keeps its size.
  if (chunk->size < needed && !cDlsModel_Resize(chunk, needed, chunk->size)) return false;
  cLe_Put32(chunk->data, kLoopRecord, kLoopRecordSize);
  cLe_Put32(chunk->data, kLoopType, 0);
  cLe_Put32(chunk->data, kLoopStart, 0);
  cLe_Put32(chunk->data, kLoopLength, 0);
  // Written last, so a failed resize leaves the count at 0 and the chunk usable.
  cLe_Put32(chunk->data, kLoopCount, 1);
  return true;
}

// Setting one field of a chunk without loops creates the record with the other fields at 0. The
// size check must come first, since EnsureFirstLoop reads the data.
bool SetLoopField(cDlsChunk* chunk, u32 offset, u32 value) {
  if (!IsUsable(chunk) || !EnsureFirstLoop(chunk)) return false;
  cLe_Put32(chunk->data, offset, value);
  return true;
}

}  // namespace

// The zeroed template leaves the loop count at 0, so the 20 bytes form a complete chunk.
cDlsChunk* cDlsWsmp_GetOrAppend(cDlsList* owner) {
  u8 defaults[kFixedSize] = {};
  cLe_Put32(defaults, 0, kFixedSize);
  cLe_Put16(defaults, kUnityNote, cDLSWSMP_DEFAULT_UNITY_NOTE);
  cLe_Put16(defaults, kFineTune, cDLSWSMP_DEFAULT_FINE_TUNE);
  cLe_Put32(defaults, kAttenuation, cDLSWSMP_DEFAULT_ATTENUATION);
  cLe_Put32(defaults, kOptions, cDLSWSMP_DEFAULT_OPTIONS);
  return cDlsModel_GetOrAppendChunk(owner, cID_WSMP, defaults, kFixedSize);
}

bool cDlsWsmp_ResetLoops(cDlsList* owner) {
  cDlsChunk* chunk = cDls_GetChunk(owner, cID_WSMP);
  // Checks the fixed part alone, not the loop count, so a damaged chunk can be reset. A 36-byte
  // chunk claiming 5 loops would need 100 bytes; cut to 20 with count 0 it is usable again.
  if (!cDlsModel_HasBytes(chunk, kFixedSize)) return false;
  if (chunk->size > kFixedSize && !cDlsModel_Resize(chunk, kFixedSize, kFixedSize)) return false;
  cLe_Put32(chunk->data, kLoopCount, 0);
  return true;
}

// Falls back as a unit: an unusable or null chunk gives all three defaults, not a mix of stored
// and default values.
cDlsWsmpTuning cDlsWsmp_Tuning(const cDlsChunk* wsmp) {
  if (!IsUsable(wsmp)) {
    return {cDLSWSMP_DEFAULT_UNITY_NOTE, cDLSWSMP_DEFAULT_FINE_TUNE, cDLSWSMP_DEFAULT_ATTENUATION};
  }
  return {cLe_Get16(wsmp->data, kUnityNote), (s16)cLe_Get16(wsmp->data, kFineTune),
          (s32)cLe_Get32(wsmp->data, kAttenuation)};
}

cBool cDlsWsmp_LoopFieldOrZero(const cDlsChunk* wsmp, cBool (*get)(const cDlsChunk*, u32*),
                               u32* out) {
  // The getters write nothing on failure, so this 0 survives and becomes the result. Using a local
  // also lets out be null while the return value still tells whether a loop exists.
  u32 value = 0;
  const cBool found = get(wsmp, &value);
  if (out != nullptr) *out = value;
  return found;
}

SONAKIT_API cBool cDlsWsmp_IsWsmp(const cDlsChunk* chunk) {
  return chunk != nullptr && chunk->id == cID_WSMP;
}

SONAKIT_API cBool cDlsWsmp_GetOrigin(const cDlsChunk* chunk, u16* unityNote) {
  return Get16(chunk, kUnityNote, unityNote);
}

// The chunk setters do not append anything; a null chunk, another chunk type or a chunk too short
// for its loops returns false.
SONAKIT_API cBool cDlsWsmp_SetOrigin(cDlsChunk* chunk, u16 unityNote) {
  return Set16(chunk, kUnityNote, unityNote);
}

SONAKIT_API cBool cDlsWsmp_GetFineTune(const cDlsChunk* chunk, s16* fineTune) {
  return Get16(chunk, kFineTune, fineTune);
}

SONAKIT_API cBool cDlsWsmp_SetFineTune(cDlsChunk* chunk, s16 fineTune) {
  return Set16(chunk, kFineTune, (u16)fineTune);
}

SONAKIT_API cBool cDlsWsmp_GetGain(const cDlsChunk* chunk, s32* attenuation) {
  return Get32(chunk, kAttenuation, attenuation);
}

SONAKIT_API cBool cDlsWsmp_SetGain(cDlsChunk* chunk, s32 attenuation) {
  return Set32(chunk, kAttenuation, (u32)attenuation);
}

SONAKIT_API cBool cDlsWsmp_GetOption(const cDlsChunk* chunk, u32* options) {
  return Get32(chunk, kOptions, options);
}

SONAKIT_API cBool cDlsWsmp_SetOption(cDlsChunk* chunk, u32 options) {
  return Set32(chunk, kOptions, options);
}

SONAKIT_API cBool cDlsWsmp_GetLoopCount(const cDlsChunk* chunk, u32* count) {
  return Get32(chunk, kLoopCount, count);
}

SONAKIT_API cBool cDlsWsmp_SetLoopCount(cDlsChunk* chunk, u32 count) {
  return Set32(chunk, kLoopCount, count);
}

SONAKIT_API cBool cDlsWsmp_GetLoopType(const cDlsChunk* chunk, u32* type) {
  return GetLoopField(chunk, kLoopType, type);
}

SONAKIT_API cBool cDlsWsmp_GetLoopStart(const cDlsChunk* chunk, u32* start) {
  return GetLoopField(chunk, kLoopStart, start);
}

SONAKIT_API cBool cDlsWsmp_GetLoopLength(const cDlsChunk* chunk, u32* length) {
  return GetLoopField(chunk, kLoopLength, length);
}

SONAKIT_API cBool cDlsWsmp_SetLoopType(cDlsChunk* chunk, u32 type) {
  return SetLoopField(chunk, kLoopType, type);
}

SONAKIT_API cBool cDlsWsmp_SetLoopStart(cDlsChunk* chunk, u32 start) {
  return SetLoopField(chunk, kLoopStart, start);
}

SONAKIT_API cBool cDlsWsmp_SetLoopLength(cDlsChunk* chunk, u32 length) {
  return SetLoopField(chunk, kLoopLength, length);
}
