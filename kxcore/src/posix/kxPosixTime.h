// Conversion of monotonic-clock deadlines for the POSIX calls that wait.
#ifndef KXCORE_SRC_POSIX_KXPOSIXTIME_H
#define KXCORE_SRC_POSIX_KXPOSIXTIME_H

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

}  // namespace kxplat

#endif  // KXCORE_SRC_POSIX_KXPOSIXTIME_H
