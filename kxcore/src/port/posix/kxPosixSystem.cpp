// Clock, process and thread identity on POSIX systems.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "port/kxKernelPlatform.h"

namespace kxplat {

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

bool ReadMonotonic(timespec* now) { return clock_gettime(CLOCK_MONOTONIC, now) == 0; }

}  // namespace

int64_t MonotonicMicros() {
  timespec now{};
  ReadMonotonic(&now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int64_t DeadlineAfter(int64_t timeoutMicros) {
  const int64_t now = MonotonicMicros();
  if (timeoutMicros <= 0) return now;
  if (timeoutMicros >= kNoDeadline - now) return kNoDeadline;
  return now + timeoutMicros;
}

bool CounterFrequency(int64_t* ticksPerSecond) {
  timespec resolution{};
  if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) return false;
  *ticksPerSecond = kNanosPerSecond;
  return true;
}

bool ReadCounter(int64_t* ticks) {
  timespec now{};
  if (!ReadMonotonic(&now)) return false;
  *ticks = static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
  return true;
}

int32_t ProcessId() { return static_cast<int32_t>(getpid()); }

namespace {
// The calling thread's id, read once; no thread has the id 0.
thread_local int32_t t_threadId __attribute__((tls_model("initial-exec"))) = 0;
}  // namespace

int32_t ThreadId() {
  if (t_threadId == 0) t_threadId = static_cast<int32_t>(syscall(SYS_gettid));
  return t_threadId;
}

int32_t LastError() { return errno; }

}  // namespace kxplat
