// Helpers shared by the wave modules (cWav, cWavConv, cWavEffect); nothing here is exported.
#ifndef SONAKIT_CWAVINTERNAL_H
#define SONAKIT_CWAVINTERNAL_H

#include <cstdint>

#include "riff/cFourCC.h"
#include "sonakit/cDlsTree.h"
#include "sonakit/cWav.h"

// Sizes and offsets are summed in 64 bits so that they cannot wrap around.
using u64 = std::uint64_t;

constexpr u32 kWavPcmTag = 1;
constexpr u32 kWavFormatBytes = 16;

// Reads the format of the root's first "fmt " chunk into *format; false when
// the root is NULL or has no "fmt " chunk holding 16 bytes.
bool cWav_ReadFormat(cDlsRoot* root, cWavFormat* format);

// Bytes of one frame: channels x whole bytes per sample (0 for a wave that
// has no channels or samples narrower than 8 bits).
inline u32 cWav_FrameSize(const cWavFormat& format) {
  return u32{format.channels} * (format.bitsPerSample / 8u);
}

// A wave whose frames have a size and whose rate is not 0; others can be
// neither timed nor converted.
inline bool cWav_HasUsableFrames(const cWavFormat& format) {
  return cWav_FrameSize(format) != 0 && format.samplesPerSec != 0;
}

// Replaces a chunk's data by a library block of the given size (taking it
// over) and frees the old data.
void cWav_ReplaceChunkData(cDlsChunk* chunk, u8* block, u32 size);

// Shortens a chunk's data in place to the given size.
void cWav_ShrinkChunkData(cDlsChunk* chunk, u32 size);

// Stores *format into the first "fmt " chunk, which cWav_ReadFormat has found
// to hold 16 bytes; bytes after the first 16 stay as they are.
void cWav_StoreFormat(cDlsRoot* root, const cWavFormat& format);

// Little-endian 16-bit samples.
inline s16 cWav_LoadSample16(const u8* p) { return static_cast<s16>(p[0] | (p[1] << 8)); }
inline void cWav_StoreSample16(u8* p, s32 value) {
  p[0] = static_cast<u8>(value);
  p[1] = static_cast<u8>(static_cast<u32>(value) >> 8);
}

// Sample access centred on silence: 8-bit samples are stored unsigned around
// 128, 16-bit samples signed around 0; load gives and store takes the signed
// value around 0.
struct cWavPcm8 {
  static constexpr u32 kBytes = 1;
  static constexpr s32 kMin = -128;
  static constexpr s32 kMax = 127;
  static s32 Load(const u8* data, size_t i) { return s32{data[i]} - 128; }
  static void Store(u8* data, size_t i, s32 value) { data[i] = static_cast<u8>(value + 128); }
};

struct cWavPcm16 {
  static constexpr u32 kBytes = 2;
  static constexpr s32 kMin = -32768;
  static constexpr s32 kMax = 32767;
  static s32 Load(const u8* data, size_t i) { return cWav_LoadSample16(data + 2 * i); }
  static void Store(u8* data, size_t i, s32 value) { cWav_StoreSample16(data + 2 * i, value); }
};

// Truncates toward zero and limits to [low, high]; a NaN gives low.
inline s32 cWav_TruncateInRange(double value, s32 low, s32 high) {
  if (!(value > low)) return low;
  if (!(value < high)) return high;
  return static_cast<s32>(value);
}

#endif
