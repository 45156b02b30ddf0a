// Bringing samples into the format the device plays: the sample rate into the
// device's range, and a lead-in into the format of the sound it leads to.
#ifndef MELSOUND_PCM_CONVERSION_H
#define MELSOUND_PCM_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "WavImage.h"

namespace melsound {

// The longest sound the player converts or copies, in bytes.
inline constexpr size_t kMaxSoundBytes = size_t{1} << 30;

// A PCM format with the derived fields filled in.
melwave::Format PcmFormat(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);

// The format the device plays `source` in: the same, with the sample rate
// brought into the range the device opens with.
melwave::Format DeviceFormat(const melwave::Format& source);

// `source` in `target`'s format: sample width, channels (mono goes to both
// channels, stereo is averaged to mono) and sample rate (linear
// interpolation). An exact copy when the formats agree. False, with `out`
// untouched, when the result would be longer than kMaxSoundBytes.
bool ConvertPcm(const PcmView& source, const melwave::Format& target, std::vector<uint8_t>& out);

}  // namespace melsound

#endif
