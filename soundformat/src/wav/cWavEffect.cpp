/*
 * Changes the loudness, order or content of the samples of an 8- or 16-bit PCM wave in place,
 * leaving its format and chunk size alone. An effect starts with readSamples, which checks the
 * format and gives a view into the data chunk. Volume and normalising are expressed as a map from
 * old to new sample value and run by mapSamples, while the fades weight a sample by its position.
 * Both widths are handled as values centred on 0, so the same arithmetic serves them.
 */
#include "sonakit/cWavEffect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/cInternal.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "wav/cWavInternal.h"

namespace {

constexpr u32 kNoFormat = 2;
constexpr u32 kUnhandledFormat = 3;
// From this many 16-bit samples on, a per-value map is computed once for all
// 65536 values and then looked up.
constexpr u32 kMapTableThreshold = 65536;

cBool fail(u32 kind) {
  cError_SetError(C_ERROR(cMODULE_WAVEFFECT, kind));
  return 0;
}

cBool succeed() {
  cError_SetError(C_ERROR(cMODULE_WAVEFFECT, cKIND_SUCCESS));
  return 1;
}

// The data chunk of an 8- or 16-bit PCM wave, and its sample count; a wave
// without data has no samples.
struct Samples {
  // Borrowed from the chunk, which goes on owning it.
  u8* data = nullptr;
  u32 bytes = 0;
  // Counts the samples of all channels together and leaves out a trailing partial sample, which
  // bytes still includes.
  u32 count = 0;
  u32 bits = 0;
};

bool readSamples(cDlsRoot* root, Samples* samples) {
  cWavFormat format;
  if (!cWav_ReadFormat(root, &format)) return fail(kNoFormat);
  if (format.formatTag != kWavPcmTag || (format.bitsPerSample != 8 && format.bitsPerSample != 16)) {
    return fail(kUnhandledFormat);
  }
  samples->bits = format.bitsPerSample;
  const cDlsChunk* chunk = cDls_GetChunk(root, cID_DATA);
  if (chunk != nullptr) {
    samples->data = chunk->data;
    samples->bytes = chunk->size;
    samples->count = chunk->size / (samples->bits / 8);
  }
  return true;
}

// Replaces every sample value v by map(v).
template <typename Pcm, typename Map>
bool mapDirectly(u8* data, u32 count, Map map) {
  for (u32 i = 0; i < count; ++i) Pcm::Store(data, i, map(Pcm::Load(data, i)));
  return true;
}

template <typename Pcm, typename Map>
bool mapThroughTable(u8* data, u32 count, Map map) {
  // 256 entries for 8-bit samples and 65536 for 16-bit ones. Entry 0 belongs to kMin, so an 8-bit
  // value of 0 is found at index 128.
  constexpr u32 kValues = 1u << (8 * Pcm::kBytes);
  auto* table = static_cast<s16*>(cMem_Alloc(kValues * sizeof(s16)));
  if (table == nullptr) return fail(cKIND_NO_MEMORY);
  // The map must stay within the sample range, as its result is narrowed here without a check. The
  // s32 counter can pass kMax, which ends the loop.
  for (s32 v = Pcm::kMin; v <= Pcm::kMax; ++v) table[v - Pcm::kMin] = static_cast<s16>(map(v));
  for (u32 i = 0; i < count; ++i) Pcm::Store(data, i, table[Pcm::Load(data, i) - Pcm::kMin]);
  cMem_Free(table);
  return true;
}

template <typename Map>
bool mapSamples(const Samples& samples, Map map) {
  // The table and the direct way give the same samples, provided that map depends on the value
  // alone. Only the table can fail, and it does so before a sample is changed.
  if (samples.bits == 8) return mapThroughTable<cWavPcm8>(samples.data, samples.count, map);
  if (samples.count < kMapTableThreshold) {
    return mapDirectly<cWavPcm16>(samples.data, samples.count, map);
  }
  return mapThroughTable<cWavPcm16>(samples.data, samples.count, map);
}

template <typename Pcm>
s32 peakOf(const u8* data, u32 count) {
  s32 peak = 0;
  // The absolute value of -32768 is 32768, which needs the wider s32.
  for (u32 i = 0; i < count; ++i) peak = std::max(peak, std::abs(Pcm::Load(data, i)));
  return peak;
}

// Multiplies sample i by weight(i) / divisor.
template <typename Pcm, typename Weight>
void scaleEach(u8* data, u32 count, double divisor, Weight weight) {
  for (u32 i = 0; i < count; ++i) {
    // The weight must not exceed divisor, which keeps the result within the sample range; the cast
    // truncates toward zero.
    const double scaled = static_cast<double>(Pcm::Load(data, i)) * weight(i) / divisor;
    Pcm::Store(data, i, static_cast<s32>(scaled));
  }
}

// Fades over the whole wave: weight(i) runs over 0 .. count - 1. A wave of
// one sample becomes silence.
template <typename Weight>
void fade(const Samples& samples, Weight weight) {
  const u32 n = samples.count;
  if (n == 0) return;
  // Five samples give a divisor of 4 and fade in by 0, 1/4, 2/4, 3/4 and 1. A single sample would
  // make it 0, hence the 1.
  const double divisor = n > 1 ? n - 1 : 1;
  auto along = [&](u32 i) { return n > 1 ? weight(i, n) : 0.0; };
  if (samples.bits == 8) {
    scaleEach<cWavPcm8>(samples.data, n, divisor, along);
  } else {
    scaleEach<cWavPcm16>(samples.data, n, divisor, along);
  }
}

void reverse16(u8* data, u32 count) {
  // j is one past the partner of i. Of 5 samples, 0 and 4 are swapped, then 1 and 3, and the
  // middle one stays.
  for (u32 i = 0, j = count; i + 1 < j; ++i, --j) {
    u16 first;
    u16 last;
    // Copying bytes needs no 16-bit alignment of data and keeps the byte order within a sample.
    std::memcpy(&first, data + 2 * size_t{i}, 2);
    std::memcpy(&last, data + 2 * size_t{j - 1}, 2);
    std::memcpy(data + 2 * size_t{i}, &last, 2);
    std::memcpy(data + 2 * size_t{j - 1}, &first, 2);
  }
}

}  // namespace

SONAKIT_API cBool cWavEffect_Volume(cDlsRoot* root, double factor) {
  Samples samples;
  if (!readSamples(root, &samples)) return 0;
  if (factor == 1.0) return succeed();
  const s32 low = samples.bits == 8 ? cWavPcm8::kMin : cWavPcm16::kMin;
  const s32 high = samples.bits == 8 ? cWavPcm8::kMax : cWavPcm16::kMax;
  // A factor of 1.5 takes 30000 to 45000, limited to 32767, and -3 to -4.
  auto scale = [&](s32 v) { return cWav_TruncateInRange(factor * v, low, high); };
  return mapSamples(samples, scale) ? succeed() : 0;
}

SONAKIT_API cBool cWavEffect_Normalize(cDlsRoot* root) {
  Samples samples;
  if (!readSamples(root, &samples)) return 0;
  const bool narrow = samples.bits == 8;
  const s32 peak = narrow ? peakOf<cWavPcm8>(samples.data, samples.count)
                          : peakOf<cWavPcm16>(samples.data, samples.count);
  // A silent or empty wave has nothing to raise, and its peak would be a divisor of 0 below.
  if (peak == 0) return succeed();
  // With a peak of 16384, -8192 becomes -16383. The largest product, 32768 x 32767, still fits in
  // an s32.
  const s32 full = narrow ? cWavPcm8::kMax : cWavPcm16::kMax;
  // v * full / peak, exact in integers and truncated toward zero; |v| <= peak,
  // so the result stays within the sample range.
  auto gain = [&](s32 v) { return v * full / peak; };
  return mapSamples(samples, gain) ? succeed() : 0;
}

SONAKIT_API cBool cWavEffect_Reverse(cDlsRoot* root) {
  Samples samples;
  if (!readSamples(root, &samples)) return 0;
  if (samples.bits == 8) {
    std::reverse(samples.data, samples.data + samples.count);
  } else {
    reverse16(samples.data, samples.count);
  }
  return succeed();
}

SONAKIT_API cBool cWavEffect_FadeIn(cDlsRoot* root) {
  Samples samples;
  if (!readSamples(root, &samples)) return 0;
  fade(samples, [](u32 i, u32) { return static_cast<double>(i); });
  return succeed();
}

SONAKIT_API cBool cWavEffect_FadeOut(cDlsRoot* root) {
  Samples samples;
  if (!readSamples(root, &samples)) return 0;
  // Counts down to 0, so the first sample is unchanged and the last is silent.
  fade(samples, [](u32 i, u32 n) { return static_cast<double>(n - 1 - i); });
  return succeed();
}

SONAKIT_API cBool cWavEffect_Mute(cDlsRoot* root) {
  Samples samples;
  if (!readSamples(root, &samples)) return 0;
  // Unsigned 8-bit samples are centred on 128. The fill covers bytes rather than count, so a
  // trailing partial sample is cleared too.
  const u8 silence = samples.bits == 8 ? 128 : 0;
  if (samples.bytes > 0) std::memset(samples.data, silence, samples.bytes);
  return succeed();
}
