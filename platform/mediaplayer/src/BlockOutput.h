// The player's sound output: blocks of 16-bit stereo samples queued on
// the wave output device. Each block carries the song position at its end,
// which counts as played once the device hands the block back.
// The player's thread writes blocks and closes; Interrupt may come from any
// thread; the device's thread reports the blocks done.
#ifndef MELPLAYER_BLOCK_OUTPUT_H
#define MELPLAYER_BLOCK_OUTPUT_H

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "melwave/WaveOut.h"

namespace melplayer {

class BlockOutput {
 public:
  // 186 ms of sound queued at 44.1 kHz, as desktop players keep, so that a
  // busy machine may hold the player back that long before the sound breaks;
  // Interrupt and Close drop the queue, so a stop does not wait for it.
  static constexpr int kBlockCount = 8;
  static constexpr int kBlockFrames = 1024;  // 23 ms: how finely the position played moves

  // Null when the device does not open. `played` receives the position at
  // the end of every block played.
  static std::unique_ptr<BlockOutput> Open(uint32_t sampleRate, std::atomic<uint64_t>& played);
  ~BlockOutput() { Close(); }
  BlockOutput(const BlockOutput&) = delete;
  BlockOutput& operator=(const BlockOutput&) = delete;

  // A free block's samples (kBlockFrames x 2), or null once interrupted.
  int16_t* NextFree();
  // Queues the block NextFree gave, holding `frames` frames, which end at
  // the song position `endFrame`.
  void Queue(int frames, uint64_t endFrame);
  // True once every queued block has played; false when interrupted.
  bool AwaitAllPlayed();
  // Ends the waits at once; blocks still queued no longer count as played.
  void Interrupt();
  // Returns every queued block and closes the device.
  void Close();

 private:
  struct Block {
    melwave::Header header{};
    std::vector<int16_t> samples;
    uint64_t endFrame = 0;
  };

  explicit BlockOutput(std::atomic<uint64_t>& played) : played_(played) {}
  static void OnDone(void* instance, melwave::Header* header);

  std::atomic<uint64_t>& played_;
  melwave::Device* device_ = nullptr;
  std::array<Block, kBlockCount> blocks_;
  std::mutex lock_;  // guards the fields below
  std::condition_variable changed_;
  int freeCount_ = kBlockCount;
  int nextIndex_ = 0;
  bool interrupted_ = false;
};

}  // namespace melplayer

#endif
