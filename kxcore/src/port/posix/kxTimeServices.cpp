// POSIX stand-ins for the C run time's time services.
#include "port/kxTimeServices.h"

#include <atomic>
#include <chrono>

#include "kxcore/kxDateTime.h"

namespace {

// Null selects the system clock.
std::atomic<kxDateTime::TimeSource> g_timeSource{nullptr};

int64_t SystemMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

void kxDateTime::SetTimeSource(TimeSource source) { g_timeSource.store(source); }

namespace kxtime {

int64_t NowMilliseconds() {
  // Loaded once, so the pointer tested is the one called even if SetTimeSource runs in between.
  kxDateTime::TimeSource source = g_timeSource.load();
  return source ? source() : SystemMilliseconds();
}

int64_t NowSeconds() {
  int64_t ms = NowMilliseconds();
  // Rounds down for times before 1970 too: -1 ms gives -1 and -1001 ms gives -2, where plain
  // division would give 0 and -1.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

int32_t StandardOffsetWest() {
  // Sets timezone, which counts seconds west of UTC without daylight saving: UTC+1 gives -3600.
  tzset();
  return static_cast<int32_t>(timezone);
}

bool LocalBreakdown(int64_t seconds, struct tm* out) {
  time_t t = static_cast<time_t>(seconds);
  return localtime_r(&t, out) != nullptr;
}

bool UtcBreakdown(int64_t seconds, struct tm* out) {
  time_t t = static_cast<time_t>(seconds);
  return gmtime_r(&t, out) != nullptr;
}

// mktime also normalises the fields of tm in place.
int64_t MakeLocalTime(struct tm* tm) { return static_cast<int64_t>(mktime(tm)); }

}  // namespace kxtime
