#include "Limiter.h"

#include <algorithm>
#include <cstdlib>

#include "synthengine/EngineInterfaces.h"

namespace melplayer {
namespace {

constexpr double kReleaseFrames = 4410;  // from no gain back to full gain in 100 ms

// The gain that brings a frame's louder side to the limit.
double GainNeeded(int32_t left, int32_t right) {
  const int64_t peak = std::max(std::llabs(left), std::llabs(right));
  return peak > Limiter::kLimit ? static_cast<double>(Limiter::kLimit) / peak : 1.0;
}

int16_t Sample(int32_t mix, double gain) {
  return EngineMixToSample(gain == 1.0 ? mix : static_cast<int32_t>(mix * gain));
}

}  // namespace

void Limiter::Reset() {
  delay_.fill(Frame{});
  oldest_ = 0;
  lastGain_ = outputGain_ = 1;
}

// The frames waiting fall in a straight line from the gain given out last to
// `gain`, the new frame's; none of them rises.
void Limiter::Lower(double gain) {
  for (int i = 0; i < kLookaheadFrames; ++i) {
    Frame& frame = delay_[static_cast<size_t>((oldest_ + i) % kLookaheadFrames)];
    const double line = outputGain_ + (gain - outputGain_) * (i + 1) / (kLookaheadFrames + 1);
    frame.gain = std::min(frame.gain, line);
  }
}

void Limiter::Process(const int32_t* mix, int16_t* samples, int frames) {
  for (int i = 0; i < frames; ++i) {
    const int32_t left = mix[2 * i], right = mix[2 * i + 1];
    double gain = std::min(1.0, lastGain_ + 1 / kReleaseFrames);
    const double needed = GainNeeded(left, right);
    if (needed < gain) {
      Lower(needed);
      gain = needed;
    }
    Frame& slot = delay_[static_cast<size_t>(oldest_)];
    samples[2 * i] = Sample(slot.left, slot.gain);
    samples[2 * i + 1] = Sample(slot.right, slot.gain);
    outputGain_ = slot.gain;
    slot = Frame{left, right, gain};
    oldest_ = (oldest_ + 1) % kLookaheadFrames;
    lastGain_ = gain;
  }
}

}  // namespace melplayer
