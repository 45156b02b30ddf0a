// Where a device's blocks go: the sound card, nowhere in real time, or a
// WAV file. A sink is used by the device's thread only, except Interrupt.
#ifndef MELWAVE_SINKS_H
#define MELWAVE_SINKS_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "melwave/WaveOut.h"

namespace melwave {

class Sink {
 public:
  virtual ~Sink() = default;
  virtual const char* Name() const = 0;
  // Plays one block; returns when the device may start the next one.
  virtual void Play(const void* data, uint32_t length) = 0;
  // Called from another thread: a Play in progress returns soon.
  virtual void Interrupt() {}
  // Called once when the device closes, after the last Play; false when what
  // the sink was to keep (a recording) could not be kept.
  virtual bool Finish() { return true; }
};

// Consumes blocks at the pace of the format's sample rate: a block is done
// when its duration has passed after the end of the one before.
class PacedSink : public Sink {
 public:
  explicit PacedSink(const Format& format) : format_(format) {}
  const char* Name() const override { return "silent"; }
  void Play(const void* data, uint32_t length) override;
  void Interrupt() override;

 private:
  using Clock = std::chrono::steady_clock;
  const Format format_;
  std::mutex lock_;
  std::condition_variable wake_;
  uint64_t interruptions_ = 0;  // a Play ends early when this changes
  Clock::time_point deadline_{};
};

// Paced like the silent device; writes every block to a WAV file.
std::unique_ptr<Sink> OpenRecordSink(const Format& format, const std::string& path);

// The default ALSA playback device, or null when none opens.
std::unique_ptr<Sink> OpenAlsaSink(const Format& format);

}  // namespace melwave

#endif
