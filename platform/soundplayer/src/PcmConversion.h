// Bringing samples into the format the device plays: the sample rate into the
// device's range, and a lead-in into the format of the sound it leads to.
#ifndef MELSOUND_PCM_CONVERSION_H
#define MELSOUND_PCM_CONVERSION_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "WavImage.h"

namespace melsound {

// The longest sound the player converts or copies, in bytes.
inline constexpr size_t kMaxSoundBytes = size_t{1} << 30;

// The most a conversion may grow a sound, in bytes: a wider sample, a second
// channel and twice the rate. A sound that would grow more (one whose rate
// lies far below the device's) is refused, not converted at great cost.
inline constexpr uint64_t kMaxGrowth = 8;

// True when the two formats have the same channels, rate and sample width.
bool SameFormat(const melwave::Format& a, const melwave::Format& b);

// A PCM format with the derived fields filled in.
melwave::Format PcmFormat(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);

// The format the device plays `source` in: the same, with the sample rate
// brought into the range the device opens with.
melwave::Format DeviceFormat(const melwave::Format& source);

// True when `source` may be converted into `target`'s format: the result
// is at most kMaxGrowth times as long and no longer than kMaxSoundBytes.
bool IsAffordable(const PcmView& source, const melwave::Format& target);

// `source` in `target`'s format: sample width, channels (mono goes to both
// channels, stereo is averaged to mono) and sample rate (linear
// interpolation). An exact copy when the formats agree. False, with `out`
// untouched, when the conversion is not affordable or `stop` (when given)
// became true before it was done; `stop` is looked at every few milliseconds.
bool ConvertPcm(const PcmView& source, const melwave::Format& target, std::vector<uint8_t>& out,
                const std::atomic<bool>* stop = nullptr);

}  // namespace melsound

#endif
