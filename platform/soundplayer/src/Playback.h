// One sound on one open wave output device: a lead-in played once, then the
// main part played once or repeated until the playback is destroyed. The
// parts are brought into the device's format on a thread of the playback, so
// that the caller never waits for a conversion. Both parts are cut into short
// blocks so that stopping never waits for more than one block; a repeating
// block is queued again as soon as the device is done with it, on the
// device's thread.
#ifndef MELSOUND_PLAYBACK_H
#define MELSOUND_PLAYBACK_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "PcmConversion.h"
#include "melwave/WaveOut.h"

namespace melsound {

// Samples that the playback owns, in the format they came in.
struct PcmSamples {
  melwave::Format format;
  std::vector<uint8_t> bytes;
};

class Playback {
 public:
  // Opens a device in `format`, then converts the parts into it and queues
  // them on the playback's thread; null when no device opens. Each part must
  // be affordable to convert (IsAffordable).
  static std::unique_ptr<Playback> Start(const melwave::Format& format, PcmSamples leadIn,
                                         PcmSamples main, bool loop);
  // Ends the conversion, takes every block back from the device and closes it.
  ~Playback();
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;

 private:
  // The header comes first so that the device's header pointer is the block's.
  struct Block {
    melwave::Header header;
    bool repeats;
  };

  Playback(PcmSamples leadIn, PcmSamples main);
  void Prepare(const melwave::Format& format, bool loop);
  bool IntoFormat(PcmSamples& part, const melwave::Format& format) const;
  void CutIntoBlocks(const std::vector<uint8_t>& samples, uint32_t blockBytes, bool repeats);
  void QueueAll();
  void Requeue(Block& block);
  static void OnDone(void* instance, melwave::Header* header);

  PcmSamples leadIn_;          // changed only by Prepare
  PcmSamples main_;            // changed only by Prepare
  std::vector<Block> blocks_;  // fixed once queued: the device holds pointers into it
  melwave::Device* device_ = nullptr;
  std::atomic<bool> cancelled_{false};  // Prepare gives up
  std::thread preparer_;
  std::mutex lock_;
  bool ending_ = false;  // guarded by lock_: no block is queued again
};

}  // namespace melsound

#endif
