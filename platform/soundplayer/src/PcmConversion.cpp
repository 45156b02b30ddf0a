#include "PcmConversion.h"

#include <algorithm>
#include <cmath>

namespace melsound {
namespace {

// One sample as a signed 16-bit value; 8-bit samples are unsigned.
int32_t ReadSample(const uint8_t* at, uint16_t bitsPerSample) {
  if (bitsPerSample == 8) return (at[0] - 128) * 256;
  return static_cast<int16_t>(at[0] | at[1] << 8);
}

void WriteSample(uint8_t* at, uint16_t bitsPerSample, int32_t value) {
  if (bitsPerSample == 8) {
    at[0] = static_cast<uint8_t>((value >> 8) + 128);
  } else {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
  }
}

// Channel `channel` of the target's frame, taken from the source frame at `at`.
int32_t ReadChannel(const uint8_t* at, const melwave::Format& source, uint16_t targetChannels,
                    uint16_t channel) {
  const uint16_t width = source.bitsPerSample / 8;
  if (source.channels == targetChannels) {
    return ReadSample(at + channel * width, source.bitsPerSample);
  }
  if (source.channels == 1) return ReadSample(at, source.bitsPerSample);
  return (ReadSample(at, source.bitsPerSample) + ReadSample(at + width, source.bitsPerSample)) / 2;
}

// Frames converted between two looks at the stop flag: well under a
// millisecond of work.
constexpr uint64_t kFramesPerSlice = 16384;

uint64_t ConvertedFrames(const PcmView& source, const melwave::Format& target) {
  const uint64_t sourceFrames = source.length / source.format.blockAlign;
  if (SameFormat(source.format, target)) return sourceFrames;
  return sourceFrames * target.samplesPerSecond / source.format.samplesPerSecond;
}

// Target frames [first, first + count) of `source`, written into `out`, which
// holds the whole converted sound.
void ConvertFrames(const PcmView& source, const melwave::Format& target, uint64_t first,
                   uint64_t count, uint8_t* out) {
  const uint64_t sourceFrames = source.length / source.format.blockAlign;
  const uint16_t targetWidth = target.bitsPerSample / 8;
  const double step = static_cast<double>(source.format.samplesPerSecond) / target.samplesPerSecond;
  for (uint64_t frame = first; frame < first + count; ++frame) {
    const double position = static_cast<double>(frame) * step;
    const uint64_t before = std::min(static_cast<uint64_t>(position), sourceFrames - 1);
    const uint64_t after = std::min(before + 1, sourceFrames - 1);
    const double fraction = position - static_cast<double>(before);
    const uint8_t* a = source.data + before * source.format.blockAlign;
    const uint8_t* b = source.data + after * source.format.blockAlign;
    uint8_t* to = out + frame * target.blockAlign;
    for (uint16_t channel = 0; channel < target.channels; ++channel) {
      const int32_t from = ReadChannel(a, source.format, target.channels, channel);
      const int32_t next = ReadChannel(b, source.format, target.channels, channel);
      const auto value = static_cast<int32_t>(std::lround(from + (next - from) * fraction));
      WriteSample(to + channel * targetWidth, target.bitsPerSample, value);
    }
  }
}

}  // namespace

bool SameFormat(const melwave::Format& a, const melwave::Format& b) {
  return a.channels == b.channels && a.samplesPerSecond == b.samplesPerSecond &&
         a.bitsPerSample == b.bitsPerSample;
}

melwave::Format PcmFormat(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample) {
  const auto blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
  return {melwave::kFormatPcm,           channels,   samplesPerSecond,
          samplesPerSecond * blockAlign, blockAlign, bitsPerSample};
}

melwave::Format DeviceFormat(const melwave::Format& source) {
  const uint32_t rate = std::clamp(source.samplesPerSecond, melwave::kMinSamplesPerSecond,
                                   melwave::kMaxSamplesPerSecond);
  return PcmFormat(source.channels, rate, source.bitsPerSample);
}

bool IsAffordable(const PcmView& source, const melwave::Format& target) {
  const uint64_t bytes = ConvertedFrames(source, target) * target.blockAlign;
  return bytes <= kMaxSoundBytes && bytes <= kMaxGrowth * source.length;
}

bool ConvertPcm(const PcmView& source, const melwave::Format& target, std::vector<uint8_t>& out,
                const std::atomic<bool>* stop) {
  if (!IsAffordable(source, target)) return false;
  if (SameFormat(source.format, target)) {
    out.assign(source.data, source.data + source.length);
    return true;
  }
  const uint64_t frames = ConvertedFrames(source, target);
  std::vector<uint8_t> converted(frames * target.blockAlign);
  for (uint64_t first = 0; first < frames; first += kFramesPerSlice) {
    if (stop != nullptr && stop->load()) return false;
    ConvertFrames(source, target, first, std::min(kFramesPerSlice, frames - first),
                  converted.data());
  }
  out = std::move(converted);
  return true;
}

}  // namespace melsound
