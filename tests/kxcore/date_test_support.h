// Test support for the date classes: a pinned clock, the C locale and a
// chosen POSIX time zone for the duration of a test.
#ifndef MELVANE_TESTS_KXCORE_DATE_TEST_SUPPORT_H
#define MELVANE_TESTS_KXCORE_DATE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "kxcore/kxDateTime.h"

namespace datetest {

// 2005-06-15 12:00:00.250 UTC, a Wednesday.
constexpr int64_t kPinnedNow = 1118836800250;

inline int64_t& ClockValue() {
  static int64_t now = kPinnedNow;
  return now;
}

inline int64_t ReadPinnedClock() { return ClockValue(); }

// The zones every zone-dependent test runs in: with and without daylight
// saving, both hemispheres, a half-hour offset.
inline const char* const kZones[] = {
    "UTC", "Europe/Paris", "America/New_York", "Australia/Sydney", "Asia/Kolkata", "Asia/Tokyo"};

// Selects the zone and the C locale, pins the clock, forgets the country.
class ZoneAndClock {
 public:
  explicit ZoneAndClock(const char* zone) {
    const char* old = std::getenv("TZ");
    m_hadZone = old != nullptr;
    if (m_hadZone) m_oldZone = old;
    setenv("TZ", zone, 1);
    tzset();
    std::setlocale(LC_ALL, "C");
    ClockValue() = kPinnedNow;
    kxDateTime::SetTimeSource(&ReadPinnedClock);
    kxDateTime::SetCountry(kxDateTime::Country_Unknown);
  }
  ~ZoneAndClock() {
    kxDateTime::SetTimeSource(nullptr);
    kxDateTime::SetCountry(kxDateTime::Country_Unknown);
    if (m_hadZone) {
      setenv("TZ", m_oldZone.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool m_hadZone = false;
  std::string m_oldZone;
};

// Base of the tests that run once per zone.
class ZoneTest : public ::testing::TestWithParam<const char*> {
 protected:
  ZoneAndClock m_zone{GetParam()};
};

inline std::string ZoneTestName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name;
  for (const char* p = info.param; *p; ++p)
    name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
  return name;
}

#define DATE_ZONE_SUITE(suite)                                                  \
  INSTANTIATE_TEST_SUITE_P(Zones, suite, ::testing::ValuesIn(datetest::kZones), \
                           datetest::ZoneTestName)

// Milliseconds of a UTC date and time, computed independently of kxDateTime.
inline int64_t UtcMs(int year, int month1, int day, int hour = 0, int minute = 0, int second = 0,
                     int ms = 0) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month1 - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<int64_t>(timegm(&tm)) * 1000 + ms;
}

// Milliseconds of a local date and time as the C library sees it.
inline int64_t LocalMs(int year, int month1, int day, int hour = 0, int minute = 0,
                       int second = 0) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month1 - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm)) * 1000;
}

}  // namespace datetest

#endif
