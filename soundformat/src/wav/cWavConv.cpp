/*
 * Converts a wave inside its chunk tree: stereo to mono, between 8 and 16 bits, between unsigned
 * and signed bytes, and to another rate by linear interpolation. Apart from the signedness change,
 * a conversion reads and checks the format, rewrites the data chunk and stores the new format
 * last, so a refused call leaves the wave as it was. The mono and 8-bit results overwrite their
 * input in place, while widening and rate conversion fill a new block that then replaces the old
 * one. A wave without a data chunk still gets its new format.
 */
#include "sonakit/cWavConv.h"

#include <cmath>

#include "base/cInternal.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "wav/cWavInternal.h"

namespace {

constexpr u32 kNoFormat = 0x800;
constexpr u32 kUnhandledFormat = 0x802;
constexpr u64 kLargestData = 0xFFFFFFFFu;

cBool fail(u32 kind) {
  cError_SetError(C_ERROR(cMODULE_WAVCONV, kind));
  return 0;
}

cBool succeed() {
  cError_SetError(C_ERROR(cMODULE_WAVCONV, cKIND_SUCCESS));
  return 1;
}

// Reads the format of a wave to convert; a wave without frames or rate is
// refused, since every conversion sizes its output from them.
bool readConvertible(cDlsRoot* root, cWavFormat* format) {
  if (!cWav_ReadFormat(root, format)) return fail(kNoFormat);
  if (!cWav_HasUsableFrames(*format)) return fail(cKIND_BAD_DATA);
  return true;
}

bool isPcm(const cWavFormat& format, u32 bits) {
  return format.formatTag == kWavPcmTag && format.bitsPerSample == bits;
}

// Sets the sample width and rate of a format and the fields derived from them.
void setLayout(cWavFormat* format, u32 channels, u32 bits, u32 rate) {
  format->channels = static_cast<u16>(channels);
  format->bitsPerSample = static_cast<u16>(bits);
  format->samplesPerSec = rate;
  // Mono made from 16-bit stereo at 44100 Hz goes from a blockAlign of 4 to 2 and from 176400 to
  // 88200 bytes per second. The format tag is left alone.
  format->blockAlign = static_cast<u16>(channels * (bits / 8));
  format->avgBytesPerSec = format->blockAlign * rate;
}

template <typename Pcm>
void mixToMono(u8* data, u32 frames, u32 mode) {
  // Works in place: output i is stored only after inputs 2i and 2i + 1 are read, and the inputs
  // still to come lie further on.
  for (u32 i = 0; i < frames; ++i) {
    const s32 left = Pcm::Load(data, 2 * size_t{i});
    const s32 right = Pcm::Load(data, 2 * size_t{i} + 1);
    s32 mono = mode == cWAVCONV_LEFT ? left : right;
    // A sum of -3 shows the difference between the widths: the shift gives -2, the division -1.
    if (mode == cWAVCONV_AVERAGE) {
      // 8-bit samples are averaged as stored (unsigned, rounded down),
      // 16-bit ones as signed values truncated toward zero.
      mono = Pcm::kBytes == 1 ? (left + right) >> 1 : (left + right) / 2;
    }
    Pcm::Store(data, i, mono);
  }
}

template <typename Pcm>
void interpolate(const u8* in, u32 inCount, u8* out, u32 outCount, double step) {
  // The last 8-bit output sample is left to the fill below.
  const u32 interpolated = Pcm::kBytes == 1 && outCount > 0 ? outCount - 1 : outCount;
  u32 produced = 0;
  double position = 0.0;
  for (; produced < interpolated; ++produced, position += step) {
    // k is the input sample at or before position and f the way to the next one, so position 1.25
    // takes 0.75 of sample 1 and 0.25 of sample 2.
    const u64 k = static_cast<u64>(position);
    // Sample k + 1 must exist. With 4 inputs, 8 outputs and a step of 0.5, outputs 0 to 5 are
    // interpolated, position 3.0 ends the loop, and outputs 6 and 7 are filled.
    if (k + 1 >= inCount) break;
    const double f = position - static_cast<double>(k);
    const double value = (1.0 - f) * Pcm::Load(in, k) + f * Pcm::Load(in, k + 1);
    // Stored 8-bit values are unsigned, so their truncation rounds down.
    Pcm::Store(out, produced,
               static_cast<s32>(Pcm::kBytes == 1 ? std::floor(value) : std::trunc(value)));
  }
  // Outputs past the last pair of input samples repeat the last input sample.
  const s32 last = inCount > 0 ? Pcm::Load(in, inCount - 1) : 0;
  for (; produced < outCount; ++produced) Pcm::Store(out, produced, last);
}

}  // namespace

SONAKIT_API cBool cWavConv_StereoToMono(cDlsRoot* root, u32 mode) {
  cWavFormat format;
  if (!cWav_ReadFormat(root, &format) || (format.channels != 1 && format.channels != 2) ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16) || mode > cWAVCONV_AVERAGE) {
    return 0;
  }
  if (format.samplesPerSec == 0) return fail(cKIND_BAD_DATA);
  // Mono is already the goal, so neither data nor format is touched, whatever the mode.
  if (format.channels == 1) return 1;
  cDlsChunk* data = cDls_GetChunk(root, cID_DATA);
  if (data != nullptr) {
    // A trailing partial frame is dropped.
    const u32 frames = data->size / cWav_FrameSize(format);
    if (format.bitsPerSample == 8) {
      mixToMono<cWavPcm8>(data->data, frames, mode);
    } else {
      mixToMono<cWavPcm16>(data->data, frames, mode);
    }
    // The mono samples now stand packed at the front, so 400 bytes of stereo shrink to 200.
    cWav_ShrinkChunkData(data, frames * (format.bitsPerSample / 8u));
  }
  setLayout(&format, 1, format.bitsPerSample, format.samplesPerSec);
  cWav_StoreFormat(root, format);
  return 1;
}

SONAKIT_API cBool cWavConv_16To8Bits(cDlsRoot* root) {
  cWavFormat format;
  if (!readConvertible(root, &format)) return 0;
  if (!isPcm(format, 16)) return fail(kUnhandledFormat);
  cDlsChunk* data = cDls_GetChunk(root, cID_DATA);
  if (data != nullptr) {
    // An odd last byte is no whole sample and is dropped. The sample 0x1234 is stored as 34 12,
    // and its high byte 0x12 becomes 0x92, which is 18 above the 8-bit centre of 128.
    const u32 samples = data->size / 2;
    u8* bytes = data->data;
    // The high byte of each sample, moved from signed to unsigned; written in
    // place ahead of the samples still to read.
    for (u32 i = 0; i < samples; ++i) bytes[i] = static_cast<u8>(bytes[2 * i + 1] ^ 0x80u);
    cWav_ShrinkChunkData(data, samples);
  }
  setLayout(&format, format.channels, 8, format.samplesPerSec);
  cWav_StoreFormat(root, format);
  return succeed();
}

SONAKIT_API cBool cWavConv_8To16Bits(cDlsRoot* root) {
  cWavFormat format;
  if (!readConvertible(root, &format)) return 0;
  if (!isPcm(format, 8)) return fail(kUnhandledFormat);
  cDlsChunk* data = cDls_GetChunk(root, cID_DATA);
  if (data != nullptr) {
    // The doubled size must still fit the chunk's 32-bit size field.
    if (2 * u64{data->size} > kLargestData) return fail(cKIND_NO_MEMORY);
    auto* wide = static_cast<u8*>(cMem_Alloc(2 * size_t{data->size}));
    if (wide == nullptr) return fail(cKIND_NO_MEMORY);
    // Stored 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    for (u32 i = 0; i < data->size; ++i) {
      cWavPcm16::Store(wide, i, cWavPcm8::Load(data->data, i) * 256);
    }
    cWav_ReplaceChunkData(data, wide, 2 * data->size);
  }
  setLayout(&format, format.channels, 16, format.samplesPerSec);
  cWav_StoreFormat(root, format);
  return succeed();
}

SONAKIT_API cBool cWavConv_8bitsUnsignedToSigned(cDlsRoot* root) {
  if (root == nullptr) return fail(kNoFormat);
  cDlsChunk* data = cDls_GetChunk(root, cID_DATA);
  if (data != nullptr) {
    // Modulo 256 this flips the top bit: 0 becomes 128 and 200 becomes 72. A second call therefore
    // undoes the first. The format is neither read nor changed, so the wave does not record which
    // form its bytes have.
    for (u32 i = 0; i < data->size; ++i) data->data[i] = static_cast<u8>(data->data[i] - 128);
  }
  return 1;
}

SONAKIT_API cBool cWavConv_LineareRateConverter(cDlsRoot* root, u32 newRate) {
  cWavFormat format;
  if (!readConvertible(root, &format)) return 0;
  if (format.formatTag != kWavPcmTag || format.channels != 1 ||
      (format.bitsPerSample != 8 && format.bitsPerSample != 16)) {
    return fail(kUnhandledFormat);
  }
  if (newRate == 0) return fail(cKIND_BAD_ARGUMENT);
  if (newRate == format.samplesPerSec) return succeed();

  const u32 sampleBytes = format.bitsPerSample / 8u;
  cDlsChunk* data = cDls_GetChunk(root, cID_DATA);
  if (data != nullptr) {
    const double ratio = static_cast<double>(newRate) / format.samplesPerSec;
    const double scaled = static_cast<double>(data->size) * ratio;
    // Tested before the cast below, because converting a double too large for u32 is undefined.
    if (scaled >= static_cast<double>(kLargestData)) return fail(cKIND_NO_MEMORY);
    // Rounds down to whole samples: 10 bytes of 16-bit data taken from 8000 to 11025 Hz scale to
    // 13.78, which becomes 13 and then 12 bytes.
    const u32 outSize = static_cast<u32>(scaled) / sampleBytes * sampleBytes;
    auto* out = static_cast<u8*>(cMem_Alloc(outSize));
    if (out == nullptr) return fail(cKIND_NO_MEMORY);
    // Input samples to advance for one output sample, the inverse of ratio: going from 44100 to
    // 22050 Hz gives 2.0.
    const double step = static_cast<double>(format.samplesPerSec) / newRate;
    const u32 inCount = data->size / sampleBytes;
    if (sampleBytes == 1) {
      interpolate<cWavPcm8>(data->data, inCount, out, outSize, step);
    } else {
      interpolate<cWavPcm16>(data->data, inCount, out, outSize / 2, step);
    }
    cWav_ReplaceChunkData(data, out, outSize);
  }
  setLayout(&format, 1, format.bitsPerSample, newRate);
  cWav_StoreFormat(root, format);
  return succeed();
}
