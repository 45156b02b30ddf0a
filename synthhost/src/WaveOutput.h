// The render thread's sound output: a ring of ten blocks of 16-bit stereo
// samples queued on the wave output device, and a semaphore that counts the
// blocks the device has handed back.
#ifndef KELTONE_WAVE_OUTPUT_H
#define KELTONE_WAVE_OUTPUT_H

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "melwave/WaveOut.h"
#include "posix/Signals.h"

namespace keltone {

class WaveOutput {
 public:
  static constexpr int kBlockCount = 10;

  WaveOutput(int sampleRate, int blockFrames);
  ~WaveOutput();
  WaveOutput(const WaveOutput&) = delete;
  WaveOutput& operator=(const WaveOutput&) = delete;

  // False when the device or the semaphore could not be opened.
  bool Valid() const { return device_ != nullptr && semaphore_.Valid(); }
  // Queues one block; calls with another size than a block's are ignored.
  void Write(const int16_t* samples, unsigned bytes);
  // Waits for a free block (true) or for the stop event (false).
  bool WaitForBuffer(const StopEvent& stop);
  // Paused -> playing, and playing -> paused with every queued block returned.
  void Restart();
  void Reset();

  // The device's completion callback.
  static void OnWaveOutDone(void* instance, melwave::Header* header);

 private:
  static constexpr int kNotOpen = -1;
  static constexpr int kPlaying = 0;
  static constexpr int kPaused = 2;

  struct Block {
    melwave::Header header{};
    std::vector<uint8_t> buffer;
  };

  void GiveBack();

  const unsigned blockSize_;
  melwave::Device* device_ = nullptr;
  std::mutex lock_;  // guards nextIndex_ and freeCount_
  BlockSemaphore semaphore_;
  std::array<Block, kBlockCount> blocks_;
  int nextIndex_ = 0;
  int freeCount_ = kBlockCount;
  int state_ = kNotOpen;
};

}  // namespace keltone

#endif
