// kxDateTime: the value, its breakdown and rebuild, time zones, day numbers,
// MS-DOS dates, comparisons and arithmetic.
#include "kxcore/kxDateTime.h"

#include <cmath>
#include <cstdio>

#include "dates/kxDateInternal.h"
#include "logging/kxLogInternal.h"
#include "port/kxTimeServices.h"

namespace kxdate {

// Row 0 is a common year and row 1 a leap year, so a leap test can serve directly as the row
// index. Months are zero-based.
const uint16_t kDaysInMonth[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                      {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
// Days of the year that lie before the first of each month. March in a leap year gives 60, so 1
// March is day 60 + 1 = 61.
const uint16_t kCumulatedDays[2][12] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                        {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// Takes a zero-based month. The earliest date let through without a report is 24 November -4713,
// whose number works out as -1.
int64_t DayNumber(int64_t day, int month, int64_t year) {
  const bool onOrAfterStart =
      year > -4713 || (year == -4713 && (month > 10 || (month == 10 && day >= 24)));
  if (!onOrAfterStart) AssertFailed("date out of range - can't convert to JDN");
  return DayNumberUnchecked(day, month, year);
}

int64_t DayNumberUnchecked(int64_t day, int month, int64_t year) {
  // Months are counted from March so that the leap day ends the year.
  const bool janOrFeb = month < 2;
  const int64_t y = year + 4800 - (janOrFeb ? 1 : 0);
  const int64_t m = janOrFeb ? month + 10 : month - 2;
  // 146097 is the days in 400 years, 1461 the days in 4, and (m * 153 + 2) / 5 the days before
  // month m counted from March. For 1 January 1970, y is 6769 and m is 10: 2447124 + 25202 + 306 +
  // 1 - 32046 = 2440587.
  return (y / 100) * 146097 / 4 + (y % 100) * 1461 / 4 + (m * 153 + 2) / 5 + day - 32046;
}

// Inverse of DayNumberUnchecked, except that the month comes back as 1 to 12. Day number 2440587
// gives century 67, y 6769, dayOfYear 307 and m 10, which ends as day 1, month 1, year 1970.
void DateFromDayNumber(int64_t jdn, int64_t* day, int64_t* month, int64_t* year) {
  const int64_t a = jdn * 4 + 128183;
  const int64_t century = a / 146097;
  const int64_t b = ((a % 146097) / 4) * 4 + 3;
  int64_t y = century * 100 + b / 1461;
  const int64_t dayOfYear = (b % 1461) / 4 + 1;
  const int64_t c = dayOfYear * 5 - 3;
  int64_t m = c / 153;
  *day = (c % 153) / 5 + 1;
  // The count still starts in March here, so m values 10 and 11 are January and February of the
  // following calendar year.
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    y += 1;
  }
  *month = m;
  *year = y - 4800;
}

// Compares offsets only. A fixed zone whose offset equals local standard time therefore counts as
// local, and GetTm then applies local daylight saving to it.
bool IsLocalZone(const kxDateTime::TimeZone& tz) {
  return tz.GetOffset() == -kxtime::StandardOffsetWest();
}

// strftime returns 0 both when the text does not fit the buffer and when the result is empty, so
// either case gives false and an empty string.
bool FormatCTm(const char* format, const struct tm& tm, std::string* out) {
  char buffer[4096];
  const size_t length = strftime(buffer, sizeof buffer, format, &tm);
  out->assign(buffer, length);
  return length > 0;
}

void AssertFailed(const char* message) { KX_ASSERT_FAILED(message); }

void CheckFailed(const char* file, int line, const char* text) {
  _dlogger::_check_fail(file, line, text);
}

// Uses the C conventions: mon from 0, year counted from 1900, and a negative isdst to let the
// library decide. The time of day starts at midnight, and callers fill it in afterwards.
struct tm MakeCTm(int mday, int mon, int year, int isdst) {
  struct tm tm = {};
  tm.tm_mday = mday;
  tm.tm_mon = mon;
  tm.tm_year = year;
  tm.tm_isdst = isdst;
  return tm;
}

}  // namespace kxdate

using namespace kxdate;

namespace {

constexpr int32_t kTicksLimit = 2147483647;  // first second the C library range lacks

// Rounds towards minus infinity, where the built-in division rounds towards zero. Times before
// 1970 need this: FloorDiv(-1, 7) is -1 and FloorMod(-1, 7) is 6, so remainders stay in 0 to b - 1
// for positive b.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

bool IsValidMonth(int month) { return month >= 0 && month < kxDateTime::MONTHS_IN_YEAR; }

// Seconds of the C library range, or -1; reports nothing.
int32_t TicksOf(int64_t milliseconds) {
  // The sign is tested on the milliseconds, because -1 to -999 would divide to second 0 and look
  // like a valid time.
  if (milliseconds < 0 || milliseconds / 1000 >= kTicksLimit) return -1;
  return static_cast<int32_t>(milliseconds / 1000);
}

// Seconds go up to 61, as struct tm allows for leap seconds.
bool IsTimeOfDayValid(uint16_t hour, uint16_t minute, uint16_t second, uint16_t millisec) {
  return hour < 24 && second < 62 && minute < 60 && millisec < 1000;
}

void ReportIfInvalid(const kxDateTime& dt) { KX_DATE_ASSERT(dt.IsValid(), "invalid kxDateTime"); }

}  // namespace

const int64_t kxDateTime::TIME_T_FACTOR = 1000;
const kxDateTime kxDefaultDateTime;

// ---- TimeZone and Tm ----

kxDateTime::TimeZone::TimeZone(TZ tz) {
  if (tz == Local) {
    // The platform value counts seconds west of UTC, while m_offset counts them east, hence the
    // minus sign. Daylight saving is not part of it.
    m_offset = -kxtime::StandardOffsetWest();
  } else if (tz >= GMT_12 && tz <= GMT12) {
    // Relies on the enumerators from GMT_12 to GMT12 being consecutive, one per hour. The
    // half-hour zone below cannot follow that rule and has its own branch.
    m_offset = (static_cast<int32_t>(tz) - GMT0) * 3600;
  } else if (tz == GMT9_30) {
    m_offset = 34200;
  } else {
    KX_DATE_CHECK_FAILED("_T(\"unknown time zone\")");
  }
}

kxDateTime::Tm::Tm(const struct tm& tm, const TimeZone& zone)
    : msec(0),
      sec(static_cast<uint16_t>(tm.tm_sec)),
      min(static_cast<uint16_t>(tm.tm_min)),
      hour(static_cast<uint16_t>(tm.tm_hour)),
      mday(static_cast<uint16_t>(tm.tm_mday)),
      mon(static_cast<Month>(tm.tm_mon)),
      year(tm.tm_year + 1900),
      tz(zone),
      wday(static_cast<uint16_t>(tm.tm_wday)),
      yday(static_cast<uint16_t>(tm.tm_yday)) {}

bool kxDateTime::Tm::IsValid() const {
  // The month is checked before DaysInMonth is asked about it, so keep this order.
  return year != Inv_Year && IsValidMonth(mon) && mday <= DaysInMonth(mon, year) && hour < 24 &&
         min < 60 && sec < 62 && msec < 1000;
}

// The weekday is worked out on first request and then kept in wday. Changing the date fields
// afterwards does not refresh it.
kxDateTime::WeekDay kxDateTime::Tm::GetWeekDay() {
  if (wday == Inv_WeekDay) ComputeWeekDay();
  return static_cast<WeekDay>(wday);
}

void kxDateTime::Tm::ComputeWeekDay() {
  if (!IsValidMonth(mon)) {
    AssertFailed("invalid month");
    return;
  }
  // The + 2 makes Sunday 0. For 1 January 1970, (2440587 + 2) mod 7 is 4, a Thursday.
  wday = static_cast<uint16_t>(FloorMod(DayNumber(mday, mon, year) + 2, 7));
}

// Leaves mday alone, so the result may be a date such as 31 February. The caller must shorten the
// day, as Add(const kxDateSpan&) does. December comes out of January minus one month: -1 floors to
// year -1, month 11.
void kxDateTime::Tm::AddMonths(int n) {
  const int64_t months = static_cast<int64_t>(mon) + n;
  year = WrapAdd32(year, static_cast<int32_t>(FloorDiv(months, MONTHS_IN_YEAR)));
  mon = static_cast<Month>(FloorMod(months, MONTHS_IN_YEAR));
}

// Rewrites only mday, mon and year; wday and yday keep their old values. Set(const Tm&) reads
// neither, so a rebuild from this Tm is unaffected.
void kxDateTime::Tm::AddDays(int n) {
  if (!IsValidMonth(mon)) {
    AssertFailed("invalid month");
    return;
  }
  // Stepping month by month and moving the day number are the same walk; the
  // day number does it in one go.
  int64_t d, m, y;
  DateFromDayNumber(DayNumberUnchecked(mday, mon, year) + n, &d, &m, &y);
  mday = static_cast<uint16_t>(d);
  // DateFromDayNumber counts months from 1, Month from 0.
  mon = static_cast<Month>(m - 1);
  year = static_cast<int32_t>(y);
}

// ---- static calendar operations ----

bool kxDateTime::IsLeapYear(int year, Calendar cal) {
  if (year == Inv_Year) year = GetCurrentYear();
  if (cal == Gregorian) return IsGregorianLeap(year);
  if (cal == Julian) return year % 4 == 0;
  KX_DATE_CHECK_FAILED("_T(\"unknown calendar\")");
  return false;
}

// Years 1 to 99 give 0, while 0 to -99 give -1, so the two sides of year 0 stay apart. 1999 gives
// 19 and -100 gives -2.
int kxDateTime::GetCentury(int year) { return year > 0 ? year / 100 : year / 100 - 1; }

// Year 0 becomes -1 and -1 becomes -2, since BC counting has no year 0.
int kxDateTime::ConvertYearToBC(int year) { return year > 0 ? year : year - 1; }

uint16_t kxDateTime::GetNumberOfDays(int year, Calendar cal) {
  if (year == Inv_Year) year = GetCurrentYear();
  if (cal != Gregorian && cal != Julian) {
    KX_DATE_CHECK_FAILED("_T(\"unsupported calendar\")");
    return 0;
  }
  return IsLeapYear(year, cal) ? 366 : 365;
}

uint16_t kxDateTime::GetNumberOfDays(Month month, int year, Calendar cal) {
  // Must come before the table lookup, which month indexes directly.
  if (!IsValidMonth(month)) {
    KX_DATE_CHECK_FAILED("month < MONTHS_IN_YEAR_T(\"invalid month\")");
    return 0;
  }
  if (cal != Gregorian && cal != Julian) {
    KX_DATE_CHECK_FAILED("_T(\"unsupported calendar\")");
    return 0;
  }
  if (year == Inv_Year) year = GetCurrentYear();
  return kDaysInMonth[IsLeapYear(year, cal)][month];
}

time_t kxDateTime::GetTimeNow() { return static_cast<time_t>(kxtime::NowSeconds()); }

struct tm* kxDateTime::GetTmNow() {
  // One buffer per thread: the returned pointer stays usable after the call, but the next call on
  // the same thread overwrites what it points to.
  thread_local struct tm now;
  return kxtime::LocalBreakdown(kxtime::NowSeconds(), &now) ? &now : nullptr;
}

// Goes through struct tm, which has no millisecond field, so the result is a whole second. UNow
// keeps the milliseconds.
kxDateTime kxDateTime::Now() {
  struct tm now;
  if (!kxtime::LocalBreakdown(kxtime::NowSeconds(), &now)) {
    KX_DATE_CHECK_FAILED("tm_T(\"localtime() failed\")");
    return kxDateTime();
  }
  return kxDateTime(now);
}

kxDateTime kxDateTime::UNow() { return kxDateTime(kxtime::NowMilliseconds()); }

namespace {

// Today's date at a local time of day, in the daylight-saving state that time
// of day has.
kxDateTime TodayAt(int hour, int minute, int second) {
  struct tm tm;
  if (!kxtime::LocalBreakdown(kxtime::NowSeconds(), &tm)) {
    KX_DATE_CHECK_FAILED("tm_T(\"localtime() failed\")");
    return kxDateTime();
  }
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // tm still carries the daylight-saving flag of the present moment. If the clocks went forward
  // this morning, midnight with that flag would land at 23:00 yesterday. The probe is normalised
  // to learn the flag that holds at the requested time, and tm is then converted with it.
  struct tm probe = tm;
  kxtime::MakeLocalTime(&probe);
  if (probe.tm_isdst != tm.tm_isdst) tm.tm_isdst = probe.tm_isdst;
  return kxDateTime(tm);
}

}  // namespace

kxDateTime kxDateTime::Today() { return TodayAt(0, 0, 0); }

// ---- construction and setting ----

kxDateTime& kxDateTime::Set(int32_t seconds) {
  // Widened before multiplying, because 32 bits cannot hold the milliseconds of most second
  // counts.
  m_time = static_cast<int64_t>(seconds) * TIME_T_FACTOR;
  return *this;
}

kxDateTime& kxDateTime::Set(double jdn) {
  // 2440587.5 is the Julian date of 1970-01-01 00:00 UTC, so 2440588.5 gives 86400000 ms.
  const double ms = (jdn - 2440587.5) * 86400000.0;
  // Day numbers whose milliseconds no 64-bit count holds give the invalid value.
  if (!(std::fabs(ms) < 9.2e18)) return SetInvalid();
  m_time = static_cast<int64_t>(ms);
  return *this;
}

kxDateTime& kxDateTime::Set(const struct tm& tm) {
  constexpr int64_t kMaxSeconds = INT64_MAX / 1000;
  // The conversion may normalise its argument, so it works on a copy and the caller's fields stay
  // intact for the second attempt below.
  struct tm copy = tm;
  int64_t t = kxtime::MakeLocalTime(&copy);
  // -1 is the failure result, although it is also the second before the epoch. The bounds keep the
  // multiplication by 1000 from overflowing.
  if (t != -1 && t > -kMaxSeconds && t < kMaxSeconds) {
    m_time = t * TIME_T_FACTOR;
    return *this;
  }
  if (t == -1 && tm.tm_year == 70 && tm.tm_mon == 0 && tm.tm_mday == 1) {
    // Local times of the first day of 1970 east of UTC lie before the epoch.
    const int32_t west = kxtime::StandardOffsetWest();
    copy = tm;
    // Moves the time forward by the zone offset so the conversion has a non-negative result, then
    // takes the offset off again. At UTC+1 west is -3600: local midnight converts to 0, and 0 -
    // 3600 gives the true -3600 seconds.
    copy.tm_sec -= west;
    t = kxtime::MakeLocalTime(&copy);
    if (t != -1) {
      m_time = (t + west) * TIME_T_FACTOR;
      return *this;
    }
  }
  KX_DATE_CHECK_FAILED("_T(\"mktime() failed\")");
  return SetInvalid();
}

// The fields are taken as local time; tm.tz is not consulted.
kxDateTime& kxDateTime::Set(const Tm& tm) {
  KX_DATE_ASSERT(tm.IsValid(), "invalid broken down date/time");
  return Set(tm.mday, tm.mon, tm.year, tm.hour, tm.min, tm.sec, tm.msec);
}

kxDateTime& kxDateTime::Set(uint16_t hour, uint16_t minute, uint16_t second, uint16_t millisec) {
  if (!IsTimeOfDayValid(hour, minute, second, millisec)) {
    KX_DATE_CHECK_FAILED("\"Invalid time in kxDateTime::Set()\"");
    return SetInvalid();
  }
  *this = TodayAt(hour, minute, second);
  // Skipped for an invalid result, since SetMillisecond would report it and then alter the invalid
  // value.
  if (IsValid()) SetMillisecond(millisec);
  return *this;
}

kxDateTime& kxDateTime::Set(uint16_t day, Month month, int year, uint16_t hour, uint16_t minute,
                            uint16_t second, uint16_t millisec) {
  if (!IsTimeOfDayValid(hour, minute, second, millisec)) {
    KX_DATE_CHECK_FAILED("\"Invalid time in kxDateTime::Set()\"");
    return SetInvalid();
  }
  if (year == Inv_Year) year = GetCurrentYear();
  if (month == Inv_Month) month = GetCurrentMonth();
  // GetNumberOfDays returns 0 for an invalid month, so every day is refused in that case as well.
  if (day == 0 || day > GetNumberOfDays(month, year)) {
    KX_DATE_CHECK_FAILED("\"Invalid date in kxDateTime::Set()\"");
    return SetInvalid();
  }
  // The C library decides daylight saving wherever its breakdown is used, which
  // is the standard range; everywhere else the fields are local standard time.
  if (year >= 1970 && year <= 2038) {
    struct tm tm = MakeCTm(day, month, year - 1900, -1);
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    kxDateTime probe(tm);
    // The first and last year are only partly in range: 2038 leaves it on 19 January. Dates beyond
    // the edge fall through to the day-number path, and GetTm splits at the same limits, so
    // writing and reading agree.
    if (probe.IsInStdRange()) {
      *this = probe;
      return SetMillisecond(millisec);
    }
  }
  // Adding the seconds west of UTC turns local standard time into UTC. At UTC+1, local midnight
  // becomes -3600 seconds from the UTC start of that day.
  SetFromDayNumber(
      DayNumber(day, month, year),
      kxTimeSpan(hour, minute, second + kxtime::StandardOffsetWest(), millisec).GetValue());
  return *this;
}

// Despite its name, localMilliseconds must already include the zone correction, as Set supplies
// it, because m_time counts from the epoch in UTC.
void kxDateTime::SetFromDayNumber(int64_t jdn, int64_t localMilliseconds) {
  m_time = WrapAdd(WrapMul(jdn - kEpochDayNumber, kMsPerDay), localMilliseconds);
}

kxDateTime& kxDateTime::SetToCurrent() { return *this = Now(); }

// Rebuilds midnight from the date fields rather than subtracting the elapsed hours, which would
// miss by an hour on a day when the clocks change.
kxDateTime& kxDateTime::ResetTime() {
  Tm tm = GetTm();
  if (tm.hour || tm.min || tm.sec || tm.msec) {
    tm.hour = tm.min = tm.sec = tm.msec = 0;
    Set(tm);
  }
  return *this;
}

namespace {

// Shared by the field setters: break down, change one field, rebuild through Set. The whole date
// is checked again, so SetMonth to February on the 31st yields an invalid value. When several
// fields change, order matters, or use the full Set instead.
template <typename Edit>
kxDateTime& EditLocalField(kxDateTime& dt, Edit edit) {
  ReportIfInvalid(dt);
  kxDateTime::Tm tm = dt.GetTm();
  edit(tm);
  return dt.Set(tm);
}

}  // namespace

kxDateTime& kxDateTime::SetYear(int year) {
  return EditLocalField(*this, [=](Tm& tm) { tm.year = year; });
}
kxDateTime& kxDateTime::SetMonth(Month month) {
  return EditLocalField(*this, [=](Tm& tm) { tm.mon = month; });
}
kxDateTime& kxDateTime::SetDay(uint16_t day) {
  return EditLocalField(*this, [=](Tm& tm) { tm.mday = day; });
}
kxDateTime& kxDateTime::SetHour(uint16_t hour) {
  return EditLocalField(*this, [=](Tm& tm) { tm.hour = hour; });
}
kxDateTime& kxDateTime::SetMinute(uint16_t minute) {
  return EditLocalField(*this, [=](Tm& tm) { tm.min = minute; });
}
kxDateTime& kxDateTime::SetSecond(uint16_t second) {
  return EditLocalField(*this, [=](Tm& tm) { tm.sec = second; });
}

kxDateTime& kxDateTime::SetMillisecond(uint16_t millisecond) {
  ReportIfInvalid(*this);
  // Floor division keeps the second for times before 1970. Setting 200 on -1500 gives -2000 + 200
  // = -1800; truncation would give -800, in the next second.
  m_time = FloorDiv(m_time, kMsPerSecond) * kMsPerSecond + millisecond;
  return *this;
}

// ---- reading ----

int64_t kxDateTime::GetValue() const {
  ReportIfInvalid(*this);
  return m_time;
}

// Returns -1 for times outside the C library range, so callers must test for it before using the
// number.
int32_t kxDateTime::GetTicks() const {
  ReportIfInvalid(*this);
  return TicksOf(m_time);
}

// Must keep the same limits as TicksOf, since Set and GetTm choose their paths by these two tests.
bool kxDateTime::IsInStdRange() const { return m_time >= 0 && m_time / 1000 < kTicksLimit; }

namespace {

// Breakdown outside the C library's range: the zone's offset without daylight
// saving (for the local zone, local standard time).
kxDateTime::Tm ComputedBreakdown(int64_t time, const kxDateTime::TimeZone& tz) {
  const int64_t wall = WrapAdd(time, static_cast<int64_t>(tz.GetOffset()) * kMsPerSecond);
  // Always 0 to 86399999, even before 1970. One millisecond before the epoch in UTC gives 86399999
  // and day -1, which is 31 December 1969, 23:59:59.999.
  const int64_t dayPart = FloorMod(wall, kMsPerDay);
  const int64_t jdn = (wall - dayPart) / kMsPerDay + kEpochDayNumber;
  KX_DATE_ASSERT(jdn >= -1, "JDN out of range");
  int64_t day, month, year;
  DateFromDayNumber(jdn, &day, &month, &year);
  KX_DATE_ASSERT(month >= 1 && month <= 12, "invalid month");
  KX_DATE_ASSERT(day >= 1 && day <= 31, "invalid day");
  kxDateTime::Tm result;
  result.year = static_cast<int32_t>(year);
  result.mon = static_cast<kxDateTime::Month>(month - 1);
  result.mday = static_cast<uint16_t>(day);
  result.msec = static_cast<uint16_t>(dayPart % 1000);
  result.sec = static_cast<uint16_t>(dayPart / 1000 % 60);
  result.min = static_cast<uint16_t>(dayPart / 60000 % 60);
  result.hour = static_cast<uint16_t>(dayPart / 3600000);
  if (IsValidMonth(result.mon)) {
    // Zero-based like tm_yday, so 1 January is 0. GetDayOfYear counts from 1.
    result.yday =
        static_cast<uint16_t>(kCumulatedDays[IsGregorianLeap(year)][result.mon] + result.mday - 1);
  }
  return result;
}

}  // namespace

kxDateTime::Tm kxDateTime::GetTm(const TimeZone& tz) const {
  ReportIfInvalid(*this);
  const int32_t ticks = TicksOf(m_time);
  if (ticks == -1) return ComputedBreakdown(m_time, tz);
  struct tm ctm;
  // Only the local zone gets daylight saving from the C library. For other zones the offset is
  // added first and the sum is broken down as UTC: second 0 at UTC+1 becomes 3600, read as 01:00.
  if (IsLocalZone(tz)) {
    if (!kxtime::LocalBreakdown(ticks, &ctm)) {
      KX_DATE_CHECK_FAILED("tm_T(\"localtime() failed\")");
      return Tm();
    }
  } else {
    const int64_t shifted = static_cast<int64_t>(ticks) + tz.GetOffset();
    // West of UTC in the first hours after the epoch.
    if (shifted < 0) return ComputedBreakdown(m_time, tz);
    if (!kxtime::UtcBreakdown(shifted, &ctm)) {
      KX_DATE_CHECK_FAILED("tm_T(\"gmtime() failed\")");
      return Tm();
    }
  }
  Tm result(ctm, tz);
  // m_time cannot be negative here, because TicksOf returned something other than -1, so the
  // remainder is 0 to 999.
  result.msec = static_cast<uint16_t>(m_time % 1000);
  return result;
}

kxDateTime::WeekDay kxDateTime::GetWeekDay(const TimeZone& tz) const {
  return GetTm(tz).GetWeekDay();
}

uint16_t kxDateTime::GetDayOfYear(const TimeZone& tz) const {
  const Tm tm = GetTm(tz);
  if (!IsValidMonth(tm.mon)) {
    AssertFailed("invalid month");
    return 0;
  }
  return static_cast<uint16_t>(kCumulatedDays[IsGregorianLeap(tm.year)][tm.mon] + tm.mday);
}

// ---- MS-DOS packed dates ----

kxDateTime& kxDateTime::SetFromDOS(unsigned long dos) {
  // Bits 0-4 hold seconds in steps of two, 5-10 minutes, 11-15 the hour, 16-20 the day, 21-24 the
  // month from 1 and 25-31 the year from 1980. 0x00210000 is 1 January 1980, midnight.
  const int month = static_cast<int>((dos >> 21) & 0x0f);
  // A month the packed form cannot hold is refused, not handed to mktime.
  if (month < 1 || month > 12) return SetInvalid();
  struct tm tm = MakeCTm(static_cast<int>((dos >> 16) & 0x1f), month - 1,
                         80 + static_cast<int>((dos >> 25) & 0x7f), -1);
  tm.tm_hour = static_cast<int>((dos >> 11) & 0x1f);
  tm.tm_min = static_cast<int>((dos >> 5) & 0x3f);
  tm.tm_sec = 2 * static_cast<int>(dos & 0x1f);
  const int64_t t = kxtime::MakeLocalTime(&tm);
  if (t == -1) return SetInvalid();
  m_time = t * TIME_T_FACTOR;
  return *this;
}

unsigned long kxDateTime::GetAsDOS() const {
  struct tm tm;
  const int32_t ticks = GetTicks();
  // Times the C library cannot break down, and years the packed form cannot
  // hold, give 0.
  if (ticks == -1 || !kxtime::LocalBreakdown(ticks, &tm) || tm.tm_year < 80) return 0;
  // Odd seconds lose one: 59 is stored as 29 and reads back as 58.
  return static_cast<unsigned long>(tm.tm_sec / 2) | static_cast<unsigned long>(tm.tm_min) << 5 |
         static_cast<unsigned long>(tm.tm_hour) << 11 |
         static_cast<unsigned long>(tm.tm_mday) << 16 |
         static_cast<unsigned long>(tm.tm_mon + 1) << 21 |
         static_cast<unsigned long>((tm.tm_year - 80) % 128) << 25;
}

// ---- day numbers ----

double kxDateTime::GetJulianDayNumber() const {
  const Tm tm = GetTm(TimeZone());
  if (!IsValidMonth(tm.mon)) return 0.0;
  const double seconds = tm.hour * 3600.0 + tm.min * 60.0 + tm.sec;
  // The day number is a whole number belonging to noon, so midnight UTC is at + 0.5: 1 January
  // 1970 gives 2440587.5, the origin used by Set(double). Milliseconds are not counted.
  return static_cast<double>(DayNumber(tm.mday, tm.mon, tm.year)) + 0.5 + seconds * (1.0 / 86400.0);
}

// ---- zones and daylight saving ----

kxDateTime& kxDateTime::MakeTimezone(const TimeZone& tz, bool withoutDST) {
  int64_t shift = static_cast<int64_t>(kxtime::StandardOffsetWest()) + tz.GetOffset();
  // Has to run before m_time changes, because IsDST judges the current value. Daylight saving is
  // taken as one hour.
  if (!withoutDST && IsDST(Country_Default) == 1) shift -= 3600;
  ReportIfInvalid(*this);
  m_time = WrapAdd(m_time, -shift * kMsPerSecond);
  return *this;
}

kxDateTime kxDateTime::ToTimezone(const TimeZone& tz, bool withoutDST) const {
  kxDateTime copy(*this);
  return copy.MakeTimezone(tz, withoutDST);
}

// Returns 1 or 0, or -1 where daylight saving does not apply to the year. Within the C library
// range the platform decides; outside it the begin and end dates for the year do, both ends
// included.
int kxDateTime::IsDST(Country country) const {
  if (country != Country_Default) {
    KX_DATE_CHECK_FAILED("country == Country_Default_T(\"country support not implemented\")");
    return 0;
  }
  const int32_t ticks = GetTicks();
  if (ticks != -1) {
    struct tm tm;
    if (!kxtime::LocalBreakdown(ticks, &tm)) {
      KX_DATE_CHECK_FAILED("tm_T(\"localtime() failed\")");
      return 0;
    }
    return tm.tm_isdst;
  }
  const int year = GetYear();
  if (!IsDSTApplicable(year, country)) return -1;
  return IsBetween(GetBeginDST(year, country), GetEndDST(year, country)) ? 1 : 0;
}

// ---- comparisons ----

namespace {

void ReportIfEitherInvalid(const kxDateTime& a, const kxDateTime& b) {
  ReportIfInvalid(a);
  ReportIfInvalid(b);
}

}  // namespace

bool kxDateTime::IsEqualTo(const kxDateTime& dt) const {
  ReportIfEitherInvalid(*this, dt);
  return m_time == dt.m_time;
}

bool kxDateTime::IsEarlierThan(const kxDateTime& dt) const {
  ReportIfEitherInvalid(*this, dt);
  return m_time < dt.m_time;
}

bool kxDateTime::IsLaterThan(const kxDateTime& dt) const {
  ReportIfEitherInvalid(*this, dt);
  return m_time > dt.m_time;
}

bool kxDateTime::IsStrictlyBetween(const kxDateTime& t1, const kxDateTime& t2) const {
  return IsLaterThan(t1) && IsEarlierThan(t2);
}

// Includes both ends. The bounds are not swapped: with t1 later than t2, only a value equal to one
// of them matches.
bool kxDateTime::IsBetween(const kxDateTime& t1, const kxDateTime& t2) const {
  return IsEqualTo(t1) || IsEqualTo(t2) || IsStrictlyBetween(t1, t2);
}

bool kxDateTime::IsSameDate(const kxDateTime& dt) const {
  const Tm a = GetTm();
  const Tm b = dt.GetTm();
  return a.year == b.year && a.mon == b.mon && a.mday == b.mday;
}

bool kxDateTime::IsSameTime(const kxDateTime& dt) const {
  const Tm a = GetTm();
  const Tm b = dt.GetTm();
  return a.hour == b.hour && a.min == b.min && a.sec == b.sec && a.msec == b.msec;
}

// The tolerance is inclusive: with a span of 5 seconds, 10:00:05 still equals 10:00:00.
bool kxDateTime::IsEqualUpTo(const kxDateTime& dt, const kxTimeSpan& ts) const {
  return IsBetween(dt - ts, dt + ts);
}

// ---- arithmetic ----

void kxDateTime::AddMillisecondsWrapping(int64_t milliseconds) {
  ReportIfInvalid(*this);
  m_time = WrapAdd(m_time, milliseconds);
}

// The copy is not const, so the call picks the overload that changes it in place instead of
// calling this one again.
kxDateTime kxDateTime::Add(const kxTimeSpan& diff) const {
  kxDateTime copy(*this);
  return copy.Add(diff);
}

// Adds elapsed time. A 24-hour span across a clock change shows a different local hour, whereas a
// kxDateSpan keeps the local hour by rebuilding from fields.
kxDateTime& kxDateTime::Add(const kxTimeSpan& diff) {
  AddMillisecondsWrapping(diff.GetValue());
  return *this;
}

kxDateTime kxDateTime::Subtract(const kxTimeSpan& diff) const {
  kxDateTime copy(*this);
  return copy.Subtract(diff);
}

kxDateTime& kxDateTime::Subtract(const kxTimeSpan& diff) {
  AddMillisecondsWrapping(diff.Negate().GetValue());
  return *this;
}

kxTimeSpan kxDateTime::Subtract(const kxDateTime& dt) const {
  ReportIfEitherInvalid(*this, dt);
  return kxTimeSpan(WrapAdd(m_time, WrapMul(dt.m_time, -1)));
}

kxDateTime kxDateTime::Add(const kxDateSpan& diff) const {
  kxDateTime copy(*this);
  return copy.Add(diff);
}

kxDateTime& kxDateTime::Add(const kxDateSpan& diff) {
  Tm tm = GetTm();
  // Years and months come first, then the day is cut to the length of the month reached, and days
  // are added last. 31 January 2023 plus one month and one day is cut to 28 February and ends on 1
  // March.
  tm.year = WrapAdd32(tm.year, diff.GetYears());
  tm.AddMonths(diff.GetMonths());
  if (IsValidMonth(tm.mon)) {
    const uint16_t monthLength = DaysInMonth(tm.mon, tm.year);
    if (tm.mday > monthLength) tm.mday = monthLength;
  }
  tm.AddDays(diff.GetTotalDays());
  return Set(tm);
}

kxDateTime kxDateTime::Subtract(const kxDateSpan& diff) const {
  kxDateTime copy(*this);
  return copy.Subtract(diff);
}

// Not an exact undo of Add, because of the cut to the month's length: 31 March less one month is
// 28 February 2023, and adding the month back gives 28 March.
kxDateTime& kxDateTime::Subtract(const kxDateSpan& diff) { return Add(diff.Negate()); }
