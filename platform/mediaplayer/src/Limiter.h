// The last stage of the player's mix: the engine's 32-bit mix values become
// 16-bit samples that never reach full scale. Frames pass through a short
// delay; a frame that would reach full scale is turned down, the gain falling
// smoothly across the frames before it and rising slowly after it. A mix that
// stays below full scale comes out exactly as the plain conversion gives it,
// delayed by kLookaheadFrames.
#ifndef MELPLAYER_LIMITER_H
#define MELPLAYER_LIMITER_H

#include <array>
#include <cstdint>

namespace melplayer {

class Limiter {
 public:
  static constexpr int kLookaheadFrames = 128;  // 2.9 ms at 44.1 kHz
  // The largest mix value that converts to a sample below full scale.
  static constexpr int32_t kLimit = 0xFFFDF;

  // Empties the delay with the gain at 1.
  void Reset();
  // Takes `frames` interleaved stereo mix frames and writes as many samples,
  // the frames taken kLookaheadFrames earlier.
  void Process(const int32_t* mix, int16_t* samples, int frames);

 private:
  struct Frame {
    int32_t left = 0, right = 0;
    double gain = 1;
  };

  void Lower(double gain);

  std::array<Frame, kLookaheadFrames> delay_{};
  int oldest_ = 0;
  double lastGain_ = 1;    // of the newest frame taken
  double outputGain_ = 1;  // of the frame given out last
};

}  // namespace melplayer

#endif
