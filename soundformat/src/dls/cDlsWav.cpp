/*
 * Reads and edits the format, sample data, wsmp tuning and loop, and info text of one wave list
 * held in memory. Calls check the list type first and then look up the chunk they need. Format and
 * loop getters report a missing chunk as a failure, while the tuning getters fall back to
 * defaults. The format, data, tuning and loop setters append their chunk when it is absent. The
 * byte layout of the wsmp chunk is left to the cDlsWsmp functions.
 */
#include "sonakit/cDlsWav.h"

#include "dls/cDlsModel.h"
#include "sonakit/cDlsWsmp.h"

namespace {

constexpr u32 kFmtSize = 16;
constexpr u16 kPcm = 1;

// Width is 2 or 4; the code that reads and writes fields treats a width other than 2 as 32 bits.
struct FmtField {
  u32 offset;
  u32 width;
};

// Offsets and widths of the "fmt " fields, by field index.
constexpr FmtField kFmtFields[] = {{0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 2}, {14, 2}};
// Bounds the caller's index in cDlsWav_GetFmtInfo. The cDLSWAV_FMT_ constants index the table
// directly, so its order must follow them.
constexpr u16 kFmtFieldCount = sizeof(kFmtFields) / sizeof(kFmtFields[0]);

bool IsWave(const cDlsList* wave) { return cDlsModel_IsType(wave, cID_WAVE); }

cDlsChunk* FindChunk(cDlsList* wave, u32 id) {
  return IsWave(wave) ? cDls_GetChunk(wave, id) : nullptr;
}

u32 ReadField(const u8* data, const FmtField& field) {
  return field.width == 2 ? cLe_Get16(data, field.offset) : cLe_Get32(data, field.offset);
}

// Writes one field and leaves the others as they are. The index is not checked here, so callers
// must pass a cDLSWAV_FMT_ constant.
bool SetFmtField(cDlsList* wave, u16 index, u32 value) {
  if (!IsWave(wave)) return false;
  u8 pcmOnly[kFmtSize] = {};
  cLe_Put16(pcmOnly, 0, kPcm);
  cDlsChunk* fmt = cDlsModel_GetOrAppendChunk(wave, cID_FMT, pcmOnly, kFmtSize);
  // A chunk that was already there may be shorter than 16 bytes; refusing it keeps the write below
  // inside its data.
  if (!cDlsModel_HasBytes(fmt, kFmtSize)) return false;
  const FmtField& field = kFmtFields[index];
  if (field.width == 2) {
    cLe_Put16(fmt->data, field.offset, (u16)value);
  } else {
    cLe_Put32(fmt->data, field.offset, value);
  }
  return true;
}

cDlsChunk* WaveWsmp(cDlsList* wave) { return FindChunk(wave, cID_WSMP); }

cDlsChunk* WaveWsmpForWriting(cDlsList* wave) {
  return IsWave(wave) ? cDlsWsmp_GetOrAppend(wave) : nullptr;
}

}  // namespace

SONAKIT_API s32 cDlsWav_GetFmtInfo(cDlsList* wave, u16 fieldIndex) {
  const cDlsChunk* fmt = FindChunk(wave, cID_FMT);
  if (fieldIndex >= kFmtFieldCount || !cDlsModel_HasBytes(fmt, kFmtSize)) return -1;
  const u16 tag = cLe_Get16(fmt->data, 0);
  // The remaining fields are reported for PCM alone. With a tag of 17, asking for the tag returns
  // 17 and asking for the channels returns -1.
  if (tag != kPcm) return fieldIndex == cDLSWAV_FMT_FORMAT_TAG ? tag : -1;
  return (s32)ReadField(fmt->data, kFmtFields[fieldIndex]);
}

SONAKIT_API s32 cDlsWav_GetChannels(cDlsList* wave) {
  return cDlsWav_GetFmtInfo(wave, cDLSWAV_FMT_CHANNELS);
}

SONAKIT_API s32 cDlsWav_GetSamplesPerSec(cDlsList* wave) {
  return cDlsWav_GetFmtInfo(wave, cDLSWAV_FMT_SAMPLES_PER_SEC);
}

SONAKIT_API s32 cDlsWav_GetAvgBytesPerSec(cDlsList* wave) {
  return cDlsWav_GetFmtInfo(wave, cDLSWAV_FMT_AVG_BYTES_PER_SEC);
}

SONAKIT_API s32 cDlsWav_GetBlockAlign(cDlsList* wave) {
  return cDlsWav_GetFmtInfo(wave, cDLSWAV_FMT_BLOCK_ALIGN);
}

SONAKIT_API s32 cDlsWav_GetBitsPerSample(cDlsList* wave) {
  return cDlsWav_GetFmtInfo(wave, cDLSWAV_FMT_BITS_PER_SAMPLE);
}

// Dependent fields are not recomputed by these setters. For 16-bit stereo at 44100 Hz the caller
// must also set block align to 4 and average bytes per second to 176400.
SONAKIT_API cBool cDlsWav_SetChannels(cDlsList* wave, u16 channels) {
  return SetFmtField(wave, cDLSWAV_FMT_CHANNELS, channels);
}

SONAKIT_API cBool cDlsWav_SetSamplesPerSec(cDlsList* wave, u32 samplesPerSec) {
  return SetFmtField(wave, cDLSWAV_FMT_SAMPLES_PER_SEC, samplesPerSec);
}

SONAKIT_API cBool cDlsWav_SetAvgBytesPerSec(cDlsList* wave, u32 avgBytesPerSec) {
  return SetFmtField(wave, cDLSWAV_FMT_AVG_BYTES_PER_SEC, avgBytesPerSec);
}

SONAKIT_API cBool cDlsWav_SetBlockAlign(cDlsList* wave, u16 blockAlign) {
  return SetFmtField(wave, cDLSWAV_FMT_BLOCK_ALIGN, blockAlign);
}

SONAKIT_API cBool cDlsWav_SetBitsPerSample(cDlsList* wave, u16 bitsPerSample) {
  return SetFmtField(wave, cDLSWAV_FMT_BITS_PER_SAMPLE, bitsPerSample);
}

// A newly appended chunk describes mono 8-bit PCM, with the rates and block align still 0 for the
// caller to fill in. The setters' own template holds just the PCM tag.
SONAKIT_API cDlsChunk* cDlsWav_AddFmtChunk(cDlsList* wave) {
  if (!IsWave(wave)) return nullptr;
  u8 defaults[kFmtSize] = {};
  cLe_Put16(defaults, 0, kPcm);
  cLe_Put16(defaults, 2, 1);
  cLe_Put16(defaults, 14, 8);
  return cDlsModel_GetOrAppendChunk(wave, cID_FMT, defaults, kFmtSize);
}

// Hands out the chunk's own buffer, not a copy, so the pointer is dead once cDlsWav_SetData
// replaces the data.
SONAKIT_API cBool cDlsWav_GetData(cDlsList* wave, u8** data, u32* size) {
  cDlsChunk* chunk = FindChunk(wave, cID_DATA);
  if (chunk == nullptr || data == nullptr || size == nullptr) return false;
  *data = chunk->data;
  *size = chunk->size;
  return true;
}

SONAKIT_API cBool cDlsWav_SetData(cDlsList* wave, const u8* data, u32 size) {
  if (!IsWave(wave) || (data == nullptr && size != 0)) return false;
  // The copy is made before the chunk is touched: a failed allocation leaves the wave unchanged,
  // and data may point into the very buffer that is freed below.
  u8* copy = nullptr;
  if (size != 0) {
    copy = (u8*)cMem_Alloc(size);
    if (copy == nullptr) return false;
    std::memcpy(copy, data, size);
  }
  cDlsChunk* chunk = cDlsWav_AddDataChunk(wave);
  if (chunk == nullptr) {
    cMem_Free(copy);
    return false;
  }
  cMem_Free(chunk->data);
  chunk->data = copy;
  chunk->size = size;
  // Counts the 8 bytes of chunk id and length: 100 bytes of data give 108.
  chunk->sizeWithHeader = size + 8;
  return true;
}

SONAKIT_API cDlsChunk* cDlsWav_AddDataChunk(cDlsList* wave) {
  return IsWave(wave) ? cDlsModel_GetOrAppendChunk(wave, cID_DATA, nullptr, 0) : nullptr;
}

// Returns true even for a list that is not a wave or has no usable wsmp chunk; the default note is
// stored then.
SONAKIT_API cBool cDlsWav_GetOrigin(cDlsList* wave, u32* unityNote) {
  if (unityNote != nullptr) *unityNote = cDlsWsmp_Tuning(WaveWsmp(wave)).unityNote;
  return true;
}

SONAKIT_API cBool cDlsWav_GetFineTune(cDlsList* wave, u32* fineTune) {
  // The u16 cast stops sign extension into the 32-bit result: a fine tune of -50 is stored as
  // 65486.
  if (fineTune != nullptr) *fineTune = (u16)cDlsWsmp_Tuning(WaveWsmp(wave)).fineTune;
  return true;
}

SONAKIT_API cBool cDlsWav_GetGain(cDlsList* wave, s32* attenuation) {
  if (attenuation != nullptr) *attenuation = cDlsWsmp_Tuning(WaveWsmp(wave)).attenuation;
  return true;
}

// Unlike the tuning getters, the loop getters return false when there is no loop, and store 0.
SONAKIT_API cBool cDlsWav_GetLoopType(cDlsList* wave, u32* type) {
  return cDlsWsmp_LoopFieldOrZero(WaveWsmp(wave), cDlsWsmp_GetLoopType, type);
}

SONAKIT_API cBool cDlsWav_GetLoopStart(cDlsList* wave, u32* start) {
  return cDlsWsmp_LoopFieldOrZero(WaveWsmp(wave), cDlsWsmp_GetLoopStart, start);
}

SONAKIT_API cBool cDlsWav_GetLoopLenght(cDlsList* wave, u32* length) {
  return cDlsWsmp_LoopFieldOrZero(WaveWsmp(wave), cDlsWsmp_GetLoopLength, length);
}

// Appends a wsmp chunk with default tuning if the wave has none. A list of another type yields a
// null chunk, which the cDlsWsmp setters refuse.
SONAKIT_API cBool cDlsWav_SetOrigin(cDlsList* wave, s16 unityNote) {
  return cDlsWsmp_SetOrigin(WaveWsmpForWriting(wave), (u16)unityNote);
}

SONAKIT_API cBool cDlsWav_SetFineTune(cDlsList* wave, s16 fineTune) {
  return cDlsWsmp_SetFineTune(WaveWsmpForWriting(wave), fineTune);
}

SONAKIT_API cBool cDlsWav_SetGain(cDlsList* wave, s32 attenuation) {
  return cDlsWsmp_SetGain(WaveWsmpForWriting(wave), attenuation);
}

SONAKIT_API cBool cDlsWav_SetLoopType(cDlsList* wave, u32 type) {
  return cDlsWsmp_SetLoopType(WaveWsmpForWriting(wave), type);
}

SONAKIT_API cBool cDlsWav_SetLoopStart(cDlsList* wave, u32 start) {
  return cDlsWsmp_SetLoopStart(WaveWsmpForWriting(wave), start);
}

SONAKIT_API cBool cDlsWav_SetLoopLenght(cDlsList* wave, u32 length) {
  return cDlsWsmp_SetLoopLength(WaveWsmpForWriting(wave), length);
}

// Drops the loops of an existing wsmp chunk but does not append one.
SONAKIT_API cBool cDlsWav_SetDefaultLoop(cDlsList* wave) {
  return IsWave(wave) && cDlsWsmp_ResetLoops(wave);
}

SONAKIT_API cDlsChunk* cDlsWav_AddWsmpChunk(cDlsList* wave) { return WaveWsmpForWriting(wave); }

SONAKIT_API cBool cDlsWav_RemoveWsmpChunk(cDlsList* wave) {
  return IsWave(wave) && cDlsModel_RemoveFirstChunk(wave, cID_WSMP);
}

SONAKIT_API const u8* cDlsWav_GetInfo(cDlsList* wave, u32 id, s32* length) {
  if (IsWave(wave)) return cDls_GetListInfo(wave, id, length);
  if (length != nullptr) *length = -1;
  return nullptr;
}

SONAKIT_API cBool cDlsWav_SetInfo(cDlsList* wave, u32 id, const char* text) {
  return IsWave(wave) && cDls_SetDlsInfo(wave, id, text);
}
