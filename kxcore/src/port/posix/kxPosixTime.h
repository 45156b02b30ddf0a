// Conversion of monotonic-clock deadlines for the POSIX calls that wait, and
// the mutex and condition variable pairs that such waits sleep on.
#ifndef KXCORE_SRC_PORT_POSIX_KXPOSIXTIME_H
#define KXCORE_SRC_PORT_POSIX_KXPOSIXTIME_H

#include <pthread.h>
#include <time.h>

#include <cstdint>

namespace kxplat {

// The deadline (monotonic microseconds, not kNoDeadline) as a timespec.
inline timespec ToTimespec(int64_t deadline) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadline / 1000000);
  ts.tv_nsec = static_cast<long>(deadline % 1000000) * 1000;
  return ts;
}

// Initialises a mutex and a condition variable whose timed waits run on the
// monotonic clock; false, with neither left initialised, when that fails.
inline bool InitMonotonicWait(pthread_mutex_t* mutex, pthread_cond_t* condition) {
  pthread_condattr_t attributes;
  if (pthread_condattr_init(&attributes) != 0) return false;
  bool made = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 &&
              pthread_cond_init(condition, &attributes) == 0;
  pthread_condattr_destroy(&attributes);
  if (made && pthread_mutex_init(mutex, nullptr) != 0) {
    pthread_cond_destroy(condition);
    made = false;
  }
  return made;
}

inline void DestroyMonotonicWait(pthread_mutex_t* mutex, pthread_cond_t* condition) {
  pthread_cond_destroy(condition);
  pthread_mutex_destroy(mutex);
}

}  // namespace kxplat

#endif  // KXCORE_SRC_PORT_POSIX_KXPOSIXTIME_H
