// The C library's time services as the date classes use them: the clock, the
// local zone's standard offset, and reentrant breakdowns. Every function here is
// safe to call from several threads at once.
#ifndef KXCORE_SRC_PORT_KXTIMESERVICES_H
#define KXCORE_SRC_PORT_KXTIMESERVICES_H

#include <cstdint>
#include <ctime>

namespace kxtime {

// Milliseconds since 1970-01-01 00:00:00 UTC from the clock in effect (the
// system clock unless kxDateTime::SetTimeSource installed another one).
int64_t NowMilliseconds();

// Seconds since the epoch from the same clock, rounded toward minus infinity.
int64_t NowSeconds();

// The local zone's standard offset in seconds west of UTC, as the C library
// states it after re-reading the zone settings.
int32_t StandardOffsetWest();

// Local and UTC breakdowns of a count of seconds; false when the C library
// cannot represent it. The result goes into the caller's structure.
bool LocalBreakdown(int64_t seconds, struct tm* out);
bool UtcBreakdown(int64_t seconds, struct tm* out);

// Seconds since the epoch of a local broken-down time; the structure is
// normalised in place as the C library does. Returns -1 on failure, which is
// also the legitimate answer for 1969-12-31 23:59:59 UTC.
int64_t MakeLocalTime(struct tm* tm);

}  // namespace kxtime

#endif
