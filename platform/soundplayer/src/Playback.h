// One sound on one open wave output device: a lead-in played once, then the
// main part played once or repeated until the playback is destroyed. Both
// parts are cut into short blocks so that stopping never waits for more than
// one block; a repeating block is queued again as soon as the device is done
// with it, on the device's thread.
#ifndef MELSOUND_PLAYBACK_H
#define MELSOUND_PLAYBACK_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "melwave/WaveOut.h"

namespace melsound {

class Playback {
 public:
  // Opens a device in `format` (both parts are in it) and queues the parts;
  // null when no device opens.
  static std::unique_ptr<Playback> Start(const melwave::Format& format, std::vector<uint8_t> leadIn,
                                         std::vector<uint8_t> main, bool loop);
  // Takes every block back from the device and closes it.
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

 private:
  // The header comes first so that the device's header pointer is the block's.
  struct Block {
    melwave::Header header;
    bool repeats;
  };

  Playback(std::vector<uint8_t> leadIn, std::vector<uint8_t> main);
  void CutIntoBlocks(const std::vector<uint8_t>& samples, uint32_t blockBytes, bool repeats);
  bool QueueAll();
  void Requeue(Block& block);
  static void OnDone(void* instance, melwave::Header* header);

  const std::vector<uint8_t> leadIn_;
  const std::vector<uint8_t> main_;
  std::vector<Block> blocks_;  // fixed once queued: the device holds pointers into it
  melwave::Device* device_ = nullptr;
  std::mutex lock_;
  bool ending_ = false;  // guarded by lock_: no block is queued again
};

}  // namespace melsound

#endif
