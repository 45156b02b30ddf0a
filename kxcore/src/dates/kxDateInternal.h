// Tables, day-number arithmetic and failure reports shared by the date sources.
#ifndef KXCORE_SRC_DATES_KXDATEINTERNAL_H
#define KXCORE_SRC_DATES_KXDATEINTERNAL_H

#include <cstdint>
#include <string>

#include "kxcore/kxDateTime.h"

namespace kxdate {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kEpochDayNumber = 2440587;  // truncated day number of 1970-01-01

extern const uint16_t kDaysInMonth[2][12];
extern const uint16_t kCumulatedDays[2][12];

inline bool IsGregorianLeap(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days of a month of the Gregorian calendar; the caller checks the month.
inline uint16_t DaysInMonth(kxDateTime::Month month, int64_t year) {
  return kDaysInMonth[IsGregorianLeap(year)][month];
}

// Truncated Julian day number of a Gregorian date (month 0-11); the checked
// form reports dates before 24 November -4713.
int64_t DayNumber(int64_t day, int month, int64_t year);
int64_t DayNumberUnchecked(int64_t day, int month, int64_t year);

// The Gregorian date of a truncated day number; month 1-12.
void DateFromDayNumber(int64_t jdn, int64_t* day, int64_t* month, int64_t* year);

// Sums and products that wrap in two's complement instead of overflowing.
inline int64_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t WrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
inline int32_t WrapAdd32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapMul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// True when the zone is the local one: its offset is minus the C library's
// standard offset west of UTC.
bool IsLocalZone(const kxDateTime::TimeZone& tz);

// A zero struct tm with the given fields.
struct tm MakeCTm(int mday, int mon, int year, int isdst);

// strftime into a std::string; false when it produced nothing.
bool FormatCTm(const char* format, const struct tm& tm, std::string* out);

// Names in the C library's current locale; empty for an invalid month or day.
std::string MonthNameText(kxDateTime::Month month, kxDateTime::NameFlags flags);
std::string WeekDayNameText(kxDateTime::WeekDay wday, kxDateTime::NameFlags flags);
// The locale's morning or afternoon indicator; empty when it has none.
std::string AmPmText(bool afternoon);

// The text of kxTimeSpan::Format.
std::string FormatSpanText(const kxTimeSpan& span, const char* format);

// "ASSERT FAILED: <message>" at debug level.
void AssertFailed(const char* message);
// "DCHECK FAILED: <text>" through the debug logger.
void CheckFailed(const char* file, int line, const char* text);

}  // namespace kxdate

#define KX_DATE_ASSERT(cond, message)           \
  do {                                          \
    if (!(cond)) kxdate::AssertFailed(message); \
  } while (0)
#define KX_DATE_CHECK_FAILED(text) kxdate::CheckFailed(__FILE__, __LINE__, text)

#endif
