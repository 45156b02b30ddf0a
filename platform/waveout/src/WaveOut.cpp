// The device: a queue of blocks that a thread of the device hands to the
// sink one after the other, and the completion callbacks.
#include <atomic>
#include <cstdlib>
#include <deque>
#include <new>
#include <thread>
#include <vector>

#include "Sinks.h"
#include "melpriority/ThreadPriority.h"

namespace melwave {

// A block moves from queued to playing, or from queued to returning on a reset, and then to its
// callback. The lock guards these places, the counters and switches, and the flags of the headers
// themselves. The sink and the callbacks run with the lock released, so other threads can queue
// blocks or reset meanwhile.
struct Device {
  Device(std::unique_ptr<Sink> output, DoneCallback doneCallback, void* doneInstance,
         uint32_t frameBytes)
      : sink(std::move(output)),
        callback(doneCallback),
        instance(doneInstance),
        blockAlign(frameBytes) {}

  void Run();
  void PlayOne(std::unique_lock<std::mutex>& guard);
  void ReturnBlocks(std::unique_lock<std::mutex>& guard);

  const std::unique_ptr<Sink> sink;
  const DoneCallback callback;
  void* const instance;
  const uint32_t blockAlign;

  std::mutex lock;
  std::condition_variable wake;  // work for the thread
  std::condition_variable idle;  // the thread finished something
  std::deque<Header*> queued;
  std::vector<Header*> returning;  // reset blocks whose callbacks are due
  Header* playing = nullptr;
  // Reset waits for this to reach zero, because a block whose callback is still running is in none
  // of the other places.
  int delivering = 0;  // callbacks running outside the lock
  bool paused = false;
  bool closing = false;
  std::thread thread;
};

namespace {

struct Observer {
  PlayObserver function;
  void* context;
};
std::mutex observerLock;
Observer observer{nullptr, nullptr};

// The lock is held while the observer runs, so once WaveOut_SetPlayObserver returns, the previous
// observer is no longer running. An observer must not call that function itself: it would wait for
// its own lock.
void NotifyObserver(const Header* header) {
  std::lock_guard<std::mutex> guard(observerLock);
  if (observer.function != nullptr) {
    observer.function(observer.context, header->data, header->length);
  }
}

// The derived fields must agree with the basic ones: 16-bit stereo at 44100 needs a blockAlign of
// 2 x 16 / 8 = 4 and 176400 bytes per second.
bool ValidFormat(const Format& format) {
  return format.formatTag == kFormatPcm && (format.channels == 1 || format.channels == 2) &&
         (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
         format.blockAlign == format.channels * format.bitsPerSample / 8 &&
         format.samplesPerSecond >= kMinSamplesPerSecond &&
         format.samplesPerSecond <= kMaxSamplesPerSecond &&
         format.averageBytesPerSecond == format.samplesPerSecond * format.blockAlign;
}

std::unique_ptr<Sink> OpenSink(const Format& format) {
  const char* setting = std::getenv(kDeviceVariable);
  const std::string choice = setting == nullptr ? "" : setting;
  static const std::string kRecord = "record:";
  if (choice.empty()) {
    std::unique_ptr<Sink> alsa = OpenAlsaSink(format);
    return alsa ? std::move(alsa) : std::make_unique<PacedSink>(format);
  }
  // An explicit choice has no fallback: if ALSA does not open, the null sink becomes kNoDevice.
  if (choice == "alsa") return OpenAlsaSink(format);
  if (choice == "silent") return std::make_unique<PacedSink>(format);
  if (choice.compare(0, kRecord.size(), kRecord) == 0 && choice.size() > kRecord.size()) {
    return OpenRecordSink(format, choice.substr(kRecord.size()));
  }
  return nullptr;
}

}  // namespace

// The thread stands in for a sound card, which a busy machine does not slow
// down; every sink blocks for the time its block plays.
void Device::Run() {
  melpriority::RaiseCallingThread();
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    wake.wait(guard,
              [this] { return closing || !returning.empty() || (!paused && !queued.empty()); });
    // Returned blocks go first, even while paused or closing, so that their callbacks run before
    // the thread ends.
    if (!returning.empty()) {
      ReturnBlocks(guard);
    } else if (closing) {
      return;
    } else {
      PlayOne(guard);
    }
  }
}

// Entered and left with the lock held. Only the device's thread changes playing, so it can read it
// while the lock is released.
void Device::PlayOne(std::unique_lock<std::mutex>& guard) {
  playing = queued.front();
  queued.pop_front();
  guard.unlock();
  NotifyObserver(playing);
  sink->Play(playing->data, playing->length);
  guard.lock();
  Header* done = playing;
  playing = nullptr;
  // The flags change before the callback runs, so the callback may write the same block again at
  // once, as a repeating Playback block does.
  done->flags = (done->flags & ~kHeaderQueued) | kHeaderDone;
  // Raised under the same lock that cleared playing; otherwise Reset could see an idle device
  // while this callback is still due.
  ++delivering;
  guard.unlock();
  callback(instance, done);
  guard.lock();
  --delivering;
  idle.notify_all();
}

void Device::ReturnBlocks(std::unique_lock<std::mutex>& guard) {
  std::vector<Header*> blocks;
  // Taking the whole list at once lets the callbacks run unlocked while a further reset fills
  // returning anew.
  blocks.swap(returning);
  for (Header* header : blocks) header->flags = (header->flags & ~kHeaderQueued) | kHeaderDone;
  ++delivering;
  guard.unlock();
  for (Header* header : blocks) callback(instance, header);
  guard.lock();
  --delivering;
  idle.notify_all();
}

MELWAVE_API Result WaveOut_Open(Device** device, const Format* format, DoneCallback callback,
                                void* instance) {
  if (device == nullptr || format == nullptr || callback == nullptr) return kBadArgument;
  *device = nullptr;
  if (!ValidFormat(*format)) return kBadFormat;
  try {
    std::unique_ptr<Sink> sink = OpenSink(*format);
    if (!sink) return kNoDevice;
    auto opened = std::make_unique<Device>(std::move(sink), callback, instance, format->blockAlign);
    // The thread starts only once the Device is complete. If it cannot start, the unique_ptr frees
    // the device and its sink.
    opened->thread = std::thread(&Device::Run, opened.get());
    *device = opened.release();
    return kOk;
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  } catch (const std::system_error&) {
    return kNoMemory;  // no thread
  }
}

MELWAVE_API Result WaveOut_Close(Device* device) {
  if (device == nullptr) return kBadArgument;
  {
    std::lock_guard<std::mutex> guard(device->lock);
    if (!device->queued.empty() || device->playing != nullptr) return kStillPlaying;
    device->closing = true;
    device->wake.notify_all();
  }
  device->thread.join();
  // The sink belongs to the device's thread, so it is finished only after that thread has been
  // joined.
  const bool kept = device->sink->Finish();
  delete device;
  return kept ? kOk : kWriteFailed;
}

MELWAVE_API Result WaveOut_Prepare(Device* device, Header* header) {
  if (device == nullptr || header == nullptr || header->data == nullptr) return kBadArgument;
  std::lock_guard<std::mutex> guard(device->lock);
  if ((header->flags & kHeaderQueued) != 0) return kStillPlaying;
  // Plain assignment also clears a done flag left from earlier use.
  header->flags = kHeaderPrepared;
  return kOk;
}

MELWAVE_API Result WaveOut_Unprepare(Device* device, Header* header) {
  if (device == nullptr || header == nullptr) return kBadArgument;
  std::lock_guard<std::mutex> guard(device->lock);
  if ((header->flags & kHeaderQueued) != 0) return kStillPlaying;
  header->flags &= ~kHeaderPrepared;
  return kOk;
}

MELWAVE_API Result WaveOut_Write(Device* device, Header* header) {
  if (device == nullptr || header == nullptr) return kBadArgument;
  std::lock_guard<std::mutex> guard(device->lock);
  if ((header->flags & kHeaderPrepared) == 0) return kNotPrepared;
  if ((header->flags & kHeaderQueued) != 0) return kStillPlaying;
  // With 4-byte frames a length of 4410 is refused, since 2 bytes are left over; a length of 0
  // passes.
  if (header->length % device->blockAlign != 0) return kBadArgument;
  try {
    device->queued.push_back(header);
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  // Marked as queued only after the push succeeded, so a block refused for lack of memory keeps
  // its old flags and can be written again.
  header->flags = (header->flags & ~kHeaderDone) | kHeaderQueued;
  device->wake.notify_all();
  return kOk;
}

MELWAVE_API Result WaveOut_Pause(Device* device) {
  if (device == nullptr) return kBadArgument;
  std::lock_guard<std::mutex> guard(device->lock);
  // No wake is needed: pausing only takes work away, and the thread sees it before it picks the
  // next block.
  device->paused = true;
  return kOk;
}

MELWAVE_API Result WaveOut_Resume(Device* device) {
  if (device == nullptr) return kBadArgument;
  std::lock_guard<std::mutex> guard(device->lock);
  device->paused = false;
  device->wake.notify_all();
  return kOk;
}

// Moves the queued blocks to returning, cuts the current one short and waits for the device's
// thread to run the callbacks. Called from a callback, it would wait for delivering to drop while
// holding it up itself. Blocks that a callback writes during the wait are not taken back, so a
// caller that requeues must stop that first, as Playback does with ending_.
MELWAVE_API Result WaveOut_Reset(Device* device) {
  if (device == nullptr) return kBadArgument;
  std::unique_lock<std::mutex> guard(device->lock);
  try {
    device->returning.insert(device->returning.end(), device->queued.begin(), device->queued.end());
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  // Cleared only after the copy succeeded, so running out of memory leaves the queue as it was.
  device->queued.clear();
  if (device->playing != nullptr) device->sink->Interrupt();
  device->wake.notify_all();
  device->idle.wait(guard, [device] {
    return device->returning.empty() && device->playing == nullptr && device->delivering == 0;
  });
  return kOk;
}

MELWAVE_API uint32_t WaveOut_HeaderFlags(Device* device, const Header* header) {
  if (device == nullptr || header == nullptr) return 0;
  std::lock_guard<std::mutex> guard(device->lock);
  return header->flags;
}

MELWAVE_API const char* WaveOut_DeviceName(const Device* device) {
  return device == nullptr ? "" : device->sink->Name();
}

MELWAVE_API void WaveOut_SetPlayObserver(PlayObserver function, void* context) {
  std::lock_guard<std::mutex> guard(observerLock);
  observer = {function, context};
}

}  // namespace melwave
