#include "Sinks.h"

namespace melwave {

void PacedSink::Play(const void*, uint32_t length) {
  const auto frames = static_cast<int64_t>(length / format_.blockAlign);
  const auto duration = std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(frames * 1'000'000'000 / format_.samplesPerSecond));
  std::unique_lock<std::mutex> guard(lock_);
  // Waking late for a block is caught up with the next ones; after a pause
  // longer than a block the clock starts again from now.
  const Clock::time_point now = Clock::now();
  if (deadline_ + duration < now) deadline_ = now;
  deadline_ += duration;
  const uint64_t interruptions = interruptions_;
  if (wake_.wait_until(guard, deadline_, [&] { return interruptions_ != interruptions; })) {
    deadline_ = Clock::now();
  }
}

void PacedSink::Interrupt() {
  std::lock_guard<std::mutex> guard(lock_);
  ++interruptions_;
  wake_.notify_all();
}

}  // namespace melwave
