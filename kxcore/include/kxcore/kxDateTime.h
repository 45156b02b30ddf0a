// Points in time, their broken-down form, time zones, exact and calendar spans,
// calendar knowledge and holidays. None of these classes throws: failed checks
// are logged and the operation goes on with the documented result.
#ifndef KXCORE_KXDATETIME_H
#define KXCORE_KXDATETIME_H

#include <cstdint>
#include <ctime>

#include "kxcore/kxDefs.h"

// Keeps an instant as a single 64-bit count and turns it into calendar fields, spans, Julian days
// and text on request. Field getters break the count down into a Tm for a zone, the local one
// unless told otherwise. Two kinds of span move an instant: one is a plain number of milliseconds,
// the other keeps years, months, weeks and days apart until it meets a date. The country, the time
// source and the holiday authorities are process-wide state, so set them before running code whose
// results depend on them. An invalid instant is an ordinary value that can be passed on, so
// callers test IsValid.
class kxString;
class kxArrayBase;

// An exact interval in milliseconds. Arithmetic wraps on overflow.
class KX_EXPORT kxTimeSpan {
 public:
  kxTimeSpan() = default;
  // Needs at least two arguments, which keeps it apart from the one-argument form: kxTimeSpan(5,
  // 0) is five hours, while kxTimeSpan(5) is five milliseconds.
  kxTimeSpan(long hours, long minutes, long seconds = 0, long milliseconds = 0);
  // Explicit, so that a bare number is not silently taken as a span; the named factories such as
  // Seconds state the unit at the call.
  explicit kxTimeSpan(const int64_t& milliseconds) : m_diff(milliseconds) {}

  static kxTimeSpan Seconds(long n);
  static kxTimeSpan Second() { return Seconds(1); }
  static kxTimeSpan Minutes(long n);
  static kxTimeSpan Minute() { return Minutes(1); }
  static kxTimeSpan Hours(long n);
  static kxTimeSpan Hour() { return Hours(1); }
  static kxTimeSpan Days(long n);
  static kxTimeSpan Day() { return Days(1); }
  static kxTimeSpan Weeks(long n);
  static kxTimeSpan Week() { return Weeks(1); }

  int64_t GetValue() const { return m_diff; }
  int64_t GetMilliseconds() const { return m_diff; }
  // Integer division drops the fraction towards zero: 1999 ms gives 1 and -1999 ms gives -1.
  int64_t GetSeconds() const { return m_diff / 1000; }
  int GetMinutes() const;
  // Hours, days and weeks are each derived from the next smaller unit, so they are totals and not
  // remainders: 1500 minutes give 25 hours and 1 day. All of them depend on GetMinutes fitting an
  // int, which covers roughly 4083 years either way.
  int GetHours() const { return GetMinutes() / 60; }
  int GetDays() const { return GetHours() / 24; }
  int GetWeeks() const { return GetDays() / 7; }

  kxTimeSpan Add(const kxTimeSpan& other) const;
  // Overload resolution picks this form for a non-const object, so span.Add(x) changes span even
  // when the result is ignored. A const object gets the form above, which returns a new value.
  // Subtract and Multiply come in the same pairs; use the free operators when the operand must
  // stay unchanged.
  kxTimeSpan& Add(const kxTimeSpan& other);
  kxTimeSpan& operator+=(const kxTimeSpan& other) { return Add(other); }
  kxTimeSpan Subtract(const kxTimeSpan& other) const;
  kxTimeSpan& Subtract(const kxTimeSpan& other);
  kxTimeSpan& operator-=(const kxTimeSpan& other) { return Subtract(other); }
  kxTimeSpan Multiply(int n) const;
  kxTimeSpan& Multiply(int n);
  kxTimeSpan& operator*=(int n) { return Multiply(n); }

  // Negates in place and returns this span.
  kxTimeSpan& Neg();
  // Not const, so a const span cannot be negated this way; Negate is the form that works on one.
  kxTimeSpan& operator-() { return Neg(); }
  kxTimeSpan Negate() const;
  kxTimeSpan Abs() const;

  bool IsNull() const { return m_diff == 0; }
  // True when the span is not zero: the opposite of IsNull.
  bool operator!() const { return m_diff != 0; }
  bool IsPositive() const { return m_diff > 0; }
  bool IsNegative() const { return m_diff < 0; }
  bool IsEqualTo(const kxTimeSpan& other) const { return m_diff == other.m_diff; }
  // Compare lengths; equal lengths count as shorter.
  bool IsLongerThan(const kxTimeSpan& other) const;
  bool IsShorterThan(const kxTimeSpan& other) const;

  // %E weeks, %D days, %H hours, %M minutes, %S seconds, %l milliseconds, %%.
  kxString Format(const char* format) const;

 private:
  // Signed: a negative value is a span running backwards, and zero is what IsNull reports.
  int64_t m_diff = 0;
};

// A calendar interval; its length depends on the date it is applied to.
class KX_EXPORT kxDateSpan {
 public:
  kxDateSpan() = default;
  // Stores the four units as given, without carrying: 14 months stay 14 months and do not become a
  // year and two months.
  kxDateSpan(int years, int months, int weeks, int days)
      : m_years(years), m_months(months), m_weeks(weeks), m_days(days) {}

  // Each factory fills just one unit and leaves the others zero. The constructor's order is years,
  // months, weeks, days, so keep n in the matching position.
  static kxDateSpan Days(int n) { return kxDateSpan(0, 0, 0, n); }
  static kxDateSpan Day() { return Days(1); }
  static kxDateSpan Weeks(int n) { return kxDateSpan(0, 0, n, 0); }
  static kxDateSpan Week() { return Weeks(1); }
  static kxDateSpan Months(int n) { return kxDateSpan(0, n, 0, 0); }
  static kxDateSpan Month() { return Months(1); }
  static kxDateSpan Years(int n) { return kxDateSpan(n, 0, 0, 0); }
  static kxDateSpan Year() { return Years(1); }

  // The setters replace one unit, leave the other three alone and return the object for chaining:
  // Months(1).SetDays(3) is one month and three days.
  kxDateSpan& SetYears(int n) {
    m_years = n;
    return *this;
  }
  kxDateSpan& SetMonths(int n) {
    m_months = n;
    return *this;
  }
  kxDateSpan& SetWeeks(int n) {
    m_weeks = n;
    return *this;
  }
  kxDateSpan& SetDays(int n) {
    m_days = n;
    return *this;
  }

  int GetYears() const { return m_years; }
  int GetMonths() const { return m_months; }
  int GetWeeks() const { return m_weeks; }
  int GetDays() const { return m_days; }
  // A week counts as seven days, so a span of 1 week and 2 days gives 9. Equality of spans rests
  // on this total, next to the years and months.
  int GetTotalDays() const;

  kxDateSpan Add(const kxDateSpan& other) const;
  // As with kxTimeSpan, a non-const object selects this modifying form and a const one the copying
  // form.
  kxDateSpan& Add(const kxDateSpan& other);
  kxDateSpan& operator+=(const kxDateSpan& other) { return Add(other); }
  kxDateSpan Subtract(const kxDateSpan& other) const;
  kxDateSpan& Subtract(const kxDateSpan& other);
  kxDateSpan& operator-=(const kxDateSpan& other) { return Subtract(other); }
  kxDateSpan Multiply(int n) const;
  kxDateSpan& Multiply(int n);
  kxDateSpan& operator*=(int n) { return Multiply(n); }

  kxDateSpan& Neg();
  kxDateSpan& operator-() { return Neg(); }
  kxDateSpan Negate() const;

 private:
  // The units stay separate because a month or a year has no fixed number of days; only a date can
  // settle their length.
  int m_years = 0;
  int m_months = 0;
  int m_weeks = 0;
  int m_days = 0;
};

// A point in time: milliseconds since 1970-01-01 00:00:00.000 UTC, -1 invalid.
class KX_EXPORT kxDateTime {
 public:
  // Counts from zero like tm_mon of the C library: Jan is 0 and Dec is 11. Inv_Month is 12, one
  // past the end, which lets it serve as the stop value of a loop.
  enum Month : int { Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dec, Inv_Month };
  // Sunday is 0, as in tm_wday, and Inv_WeekDay is 7.
  enum WeekDay : int { Sun, Mon, Tue, Wed, Thu, Fri, Sat, Inv_WeekDay };
  enum Calendar : int { Gregorian, Julian };
  enum Country : int {
    Country_Unknown,
    Country_Default,  // the country currently in effect
    // Start and End share their values with the first and last country of the group (2 and 5), so
    // the group can be tested as a range. A further Western European country has to be inserted
    // between them, with End moved if it comes last.
    Country_WesternEurope_Start,
    Country_EEC = Country_WesternEurope_Start,
    Country_WesternEurope_A,
    Country_WesternEurope_B,
    Country_UK,
    Country_WesternEurope_End = Country_UK,
    Country_Russia,
    Country_USA
  };
  // The local zone, the whole-hour zones UTC-12 h to UTC+12 h and UTC+9:30.
  enum TZ : int {
    // The values are positions, not offsets. From GMT_12 (1) to GMT12 (25) the hours east of UTC
    // are the value minus 13: GMT_5 is 8, hence -5. Inserting an entry would break that
    // progression.
    Local,
    GMT_12,
    GMT_11,
    GMT_10,
    GMT_9,
    GMT_8,
    GMT_7,
    GMT_6,
    GMT_5,
    GMT_4,
    GMT_3,
    GMT_2,
    GMT_1,
    GMT0,
    GMT1,
    GMT2,
    GMT3,
    GMT4,
    GMT5,
    GMT6,
    GMT7,
    GMT8,
    GMT9,
    GMT10,
    GMT11,
    GMT12,
    // Stands after the whole-hour zones because its half hour does not fit their progression; its
    // offset is 34200 seconds.
    GMT9_30,
    UTC = GMT0
  };
  enum WeekFlags : int { Default_First, Monday_First, Sunday_First };
  enum NameFlags : int { Name_Full = 1, Name_Abbr = 2 };

  // Marks a year that was not given, which is why it is the default argument of many functions; it
  // is never a usable year.
  static constexpr int Inv_Year = -32768;
  static constexpr int MONTHS_IN_YEAR = 12;
  static const int64_t TIME_T_FACTOR;

  // Source of the current time in milliseconds since the epoch (UTC); null
  // restores the system clock. Lets tests and replays pin "now".
  using TimeSource = int64_t (*)();
  // Takes a plain function pointer, so a lambda with captures cannot be passed. The setting is
  // static and affects the whole process; a test that pins the time should restore null
  // afterwards.
  static void SetTimeSource(TimeSource source);

  // A zone as an offset in seconds east of UTC.
  class KX_EXPORT TimeZone {
   public:
    TimeZone() = default;
    // Deliberately usable as an implicit conversion: it lets callers write GetHour(UTC) where a
    // TimeZone is expected.
    TimeZone(TZ tz);
    // Takes offsets from 0 to 65535 seconds only. Zones west of UTC have negative offsets and are
    // reached through the TZ constructor.
    TimeZone(uint16_t offsetSeconds) : m_offset(offsetSeconds) {}
    int32_t GetOffset() const { return m_offset; }

   private:
    int32_t m_offset = 0;
  };

  // Broken-down date and time.
  struct KX_EXPORT Tm {
    uint16_t msec = 0;
    uint16_t sec = 0;
    uint16_t min = 0;
    uint16_t hour = 0;
    // Real days start at 1, so the default 0, like the invalid month and year, marks a structure
    // that has not been filled in.
    uint16_t mday = 0;
    Month mon = Inv_Month;
    int32_t year = Inv_Year;
    TimeZone tz;
    // Inv_WeekDay means not computed yet. GetWeekDay fills the field on demand, which is why that
    // getter is not const.
    uint16_t wday = Inv_WeekDay;
    uint16_t yday = 0;

    Tm() = default;
    // The struct keyword names the C library's type; it has no zone that this class could use, so
    // the caller supplies one.
    Tm(const struct tm& tm, const TimeZone& zone);

    bool IsValid() const;
    // The week day, computed first when it is not known yet.
    WeekDay GetWeekDay();
    void ComputeWeekDay();
    void AddMonths(int n);
    void AddDays(int n);
  };

  // Calendar arithmetic.
  static bool IsLeapYear(int year = Inv_Year, Calendar cal = Gregorian);
  static int GetCentury(int year);
  static int ConvertYearToBC(int year);
  static uint16_t GetNumberOfDays(int year, Calendar cal = Gregorian);
  // The type of the first argument selects the overload: GetNumberOfDays(Feb) asks about a month,
  // but GetNumberOfDays(2) asks about the year 2.
  static uint16_t GetNumberOfDays(Month month, int year = Inv_Year, Calendar cal = Gregorian);
  static time_t GetTimeNow();
  // The local breakdown of now in a structure that belongs to the calling
  // thread; the next call on the same thread overwrites it.
  static struct tm* GetTmNow();
  static kxDateTime Now();
  static kxDateTime UNow();
  static kxDateTime Today();

  // Calendar names and knowledge.
  static kxString GetMonthName(Month month, NameFlags flags = Name_Full);
  static kxString GetWeekDayName(WeekDay wday, NameFlags flags = Name_Full);
  static void GetAmPmStrings(kxString* am, kxString* pm);
  static int GetCurrentYear(Calendar cal = Gregorian);
  static Month GetCurrentMonth(Calendar cal = Gregorian);
  static Country GetCountry();
  static void SetCountry(Country country);
  static bool IsWestEuropeanCountry(Country country = Country_Default);
  static bool IsDSTApplicable(int year = Inv_Year, Country country = Country_Default);
  static kxDateTime GetBeginDST(int year = Inv_Year, Country country = Country_Default);
  static kxDateTime GetEndDST(int year = Inv_Year, Country country = Country_Default);

  // Construction; the one-argument forms take seconds of the C library's
  // 32-bit time, milliseconds, or a Julian day number.
  kxDateTime() = default;
  // The argument's type decides its unit. The value 1000 means 00:16:40 after the epoch as
  // int32_t, one second after it as int64_t, and Julian day 1000 as double. Cast explicitly when
  // the type is not obvious, above all for a time_t, whose width depends on the platform.
  explicit kxDateTime(int32_t seconds) { Set(seconds); }
  // Stores the count unchecked, so passing -1 yields an invalid instant.
  explicit kxDateTime(int64_t milliseconds) : m_time(milliseconds) {}
  explicit kxDateTime(double jdn) { Set(jdn); }
  explicit kxDateTime(const struct tm& tm) { Set(tm); }
  explicit kxDateTime(const Tm& tm) { Set(tm); }
  kxDateTime(uint16_t hour, uint16_t minute, uint16_t second = 0, uint16_t millisec = 0) {
    Set(hour, minute, second, millisec);
  }
  // Told apart from the time-only form by the Month argument: (5, Mar) is the fifth of March,
  // while (5, 2) is two minutes past five.
  kxDateTime(uint16_t day, Month month, int year = Inv_Year, uint16_t hour = 0, uint16_t minute = 0,
             uint16_t second = 0, uint16_t millisec = 0) {
    Set(day, month, year, hour, minute, second, millisec);
  }

  kxDateTime& Set(int32_t seconds);
  kxDateTime& Set(double jdn);
  kxDateTime& Set(const struct tm& tm);
  kxDateTime& Set(const Tm& tm);
  kxDateTime& Set(uint16_t hour, uint16_t minute, uint16_t second = 0, uint16_t millisec = 0);
  kxDateTime& Set(uint16_t day, Month month, int year = Inv_Year, uint16_t hour = 0,
                  uint16_t minute = 0, uint16_t second = 0, uint16_t millisec = 0);
  // Number assignment is in seconds; no assignment takes milliseconds or a Julian day. For those,
  // construct a kxDateTime of the right argument type and assign that.
  kxDateTime& operator=(int32_t seconds) { return Set(seconds); }
  kxDateTime& operator=(const struct tm& tm) { return Set(tm); }
  kxDateTime& operator=(const Tm& tm) { return Set(tm); }

  kxDateTime& SetToCurrent();
  kxDateTime& ResetTime();
  kxDateTime& SetYear(int year);
  kxDateTime& SetMonth(Month month);
  kxDateTime& SetDay(uint16_t day);
  kxDateTime& SetHour(uint16_t hour);
  kxDateTime& SetMinute(uint16_t minute);
  kxDateTime& SetSecond(uint16_t second);
  kxDateTime& SetMillisecond(uint16_t millisecond);

  int64_t GetValue() const;
  // Seconds since the epoch, or -1 outside 1970-01-01 to 2038-01-19 03:14:07 UTC.
  int32_t GetTicks() const;
  // Only -1 is invalid. Other negative counts are instants before 1970.
  bool IsValid() const { return m_time != -1; }
  bool IsInStdRange() const;

  Tm GetTm(const TimeZone& tz = Local) const;
  // Each of these getters performs a full breakdown and keeps one field. Code that needs several
  // fields should call GetTm once and read them from the result.
  int GetYear(const TimeZone& tz = Local) const { return GetTm(tz).year; }
  Month GetMonth(const TimeZone& tz = Local) const { return GetTm(tz).mon; }
  uint16_t GetDay(const TimeZone& tz = Local) const { return GetTm(tz).mday; }
  uint16_t GetHour(const TimeZone& tz = Local) const { return GetTm(tz).hour; }
  uint16_t GetMinute(const TimeZone& tz = Local) const { return GetTm(tz).min; }
  uint16_t GetSecond(const TimeZone& tz = Local) const { return GetTm(tz).sec; }
  uint16_t GetMillisecond(const TimeZone& tz = Local) const { return GetTm(tz).msec; }
  WeekDay GetWeekDay(const TimeZone& tz = Local) const;
  uint16_t GetDayOfYear(const TimeZone& tz = Local) const;
  uint16_t GetWeekOfYear(WeekFlags flags = Monday_First, const TimeZone& tz = Local) const;
  uint16_t GetWeekOfMonth(WeekFlags flags = Monday_First, const TimeZone& tz = Local) const;

  // MS-DOS packed date and time, in local time.
  kxDateTime& SetFromDOS(unsigned long dos);
  // The DOS format stores seconds in steps of two and years from 1980 to 2107, so odd seconds and
  // milliseconds do not survive a round trip.
  unsigned long GetAsDOS() const;

  double GetJulianDayNumber() const;
  double GetJDN() const { return GetJulianDayNumber(); }
  // Moves the start of the day from noon to midnight and shortens the number: 2440587.5, the
  // midnight that began 1970, becomes 40587.
  double GetModifiedJulianDayNumber() const { return GetJulianDayNumber() - 2400000.5; }
  double GetMJD() const { return GetModifiedJulianDayNumber(); }
  double GetRataDie() const { return GetJulianDayNumber() - 1721119.5 - 306; }

  kxDateTime& MakeTimezone(const TimeZone& tz, bool withoutDST = false);
  kxDateTime ToTimezone(const TimeZone& tz, bool withoutDST = false) const;
  kxDateTime& MakeGMT(bool withoutDST = false) { return MakeTimezone(UTC, withoutDST); }
  kxDateTime ToGMT(bool withoutDST = false) const { return ToTimezone(UTC, withoutDST); }
  // 1 when daylight saving is in effect, 0 when not, -1 when unknown.
  int IsDST(Country country = Country_Default) const;

  bool IsEqualTo(const kxDateTime& dt) const;
  bool IsEarlierThan(const kxDateTime& dt) const;
  bool IsLaterThan(const kxDateTime& dt) const;
  bool IsStrictlyBetween(const kxDateTime& t1, const kxDateTime& t2) const;
  bool IsBetween(const kxDateTime& t1, const kxDateTime& t2) const;
  bool IsSameDate(const kxDateTime& dt) const;
  bool IsSameTime(const kxDateTime& dt) const;
  bool IsEqualUpTo(const kxDateTime& dt, const kxTimeSpan& ts) const;

  kxDateTime Add(const kxTimeSpan& diff) const;
  kxDateTime& Add(const kxTimeSpan& diff);
  kxDateTime& operator+=(const kxTimeSpan& diff) { return Add(diff); }
  kxDateTime Subtract(const kxTimeSpan& diff) const;
  kxDateTime& Subtract(const kxTimeSpan& diff);
  kxDateTime& operator-=(const kxTimeSpan& diff) { return Subtract(diff); }
  // Given another instant instead of a span, Subtract is const and returns the distance, leaving
  // both instants unchanged.
  kxTimeSpan Subtract(const kxDateTime& dt) const;
  kxDateTime Add(const kxDateSpan& diff) const;
  // Differs from adding a kxTimeSpan: one month added here follows the calendar, while Days(30) of
  // kxTimeSpan is a fixed number of milliseconds.
  kxDateTime& Add(const kxDateSpan& diff);
  kxDateTime& operator+=(const kxDateSpan& diff) { return Add(diff); }
  kxDateTime Subtract(const kxDateSpan& diff) const;
  kxDateTime& Subtract(const kxDateSpan& diff);
  kxDateTime& operator-=(const kxDateSpan& diff) { return Subtract(diff); }

  // Navigation in the local zone.
  kxDateTime& SetToWeekDayInSameWeek(WeekDay weekday, WeekFlags flags = Monday_First);
  kxDateTime GetWeekDayInSameWeek(WeekDay weekday, WeekFlags flags = Monday_First) const;
  kxDateTime& SetToNextWeekDay(WeekDay weekday);
  kxDateTime GetNextWeekDay(WeekDay weekday) const;
  kxDateTime& SetToPrevWeekDay(WeekDay weekday);
  kxDateTime GetPrevWeekDay(WeekDay weekday) const;
  // Returns bool, unlike the neighbouring setters that return the object, so the call cannot be
  // chained and its result should be checked.
  bool SetToWeekDay(WeekDay weekday, int n = 1, Month month = Inv_Month, int year = Inv_Year);
  // Shares its name with the getter that takes a zone: GetWeekDay(Mon) comes here, GetWeekDay()
  // and GetWeekDay(UTC) go there.
  kxDateTime GetWeekDay(WeekDay weekday, int n = 1, Month month = Inv_Month,
                        int year = Inv_Year) const;
  bool SetToLastWeekDay(WeekDay weekday, Month month = Inv_Month, int year = Inv_Year);
  kxDateTime GetLastWeekDay(WeekDay weekday, Month month = Inv_Month, int year = Inv_Year) const;
  bool SetToTheWeek(uint16_t weekNumber, WeekDay weekday = Mon, WeekFlags flags = Monday_First);
  kxDateTime GetWeek(uint16_t weekNumber, WeekDay weekday = Mon,
                     WeekFlags flags = Monday_First) const;
  kxDateTime& SetToLastMonthDay(Month month = Inv_Month, int year = Inv_Year);
  kxDateTime GetLastMonthDay(Month month = Inv_Month, int year = Inv_Year) const;
  kxDateTime& SetToYearDay(uint16_t yday);
  kxDateTime GetYearDay(uint16_t yday) const;

  // Not a holiday for any registered authority; the country is not used.
  bool IsWorkDay(Country country = Country_Default) const;

  // Text forms.
  kxString Format(const char* format = "%c", const TimeZone& tz = Local) const;
  kxString FormatDate() const;
  kxString FormatTime() const;
  kxString FormatISODate() const;
  kxString FormatISOTime() const;
  const char* ParseFormat(const char* date, const char* format, const kxDateTime& defaultValue);
  // The same with the invalid value as default.
  const char* ParseFormat(const char* date, const char* format = "%c");
  const char* ParseRfc822Date(const char* date);
  const char* ParseDate(const char* date);
  const char* ParseTime(const char* time);
  const char* ParseDateTime(const char* datetime);

  static Country ms_country;

 private:
  // Returns the object so that a setter can end with a single return statement when it rejects its
  // input.
  kxDateTime& SetInvalid() {
    m_time = -1;
    return *this;
  }
  void SetFromDayNumber(int64_t jdn, int64_t localMilliseconds);
  void AddMillisecondsWrapping(int64_t milliseconds);

  // The marker takes the place of one real instant, the last millisecond of 1969, which therefore
  // cannot be represented.
  int64_t m_time = -1;
};

KX_EXPORT extern const kxDateTime kxDefaultDateTime;

// The free operators take const operands and return new values, so they are the choice when the
// original must be kept.
KX_EXPORT kxDateTime operator+(const kxDateTime& dt, const kxTimeSpan& ts);
KX_EXPORT kxDateTime operator-(const kxDateTime& dt, const kxTimeSpan& ts);
KX_EXPORT kxDateTime operator+(const kxDateTime& dt, const kxDateSpan& ds);
KX_EXPORT kxDateTime operator-(const kxDateTime& dt, const kxDateSpan& ds);
KX_EXPORT kxTimeSpan operator-(const kxDateTime& a, const kxDateTime& b);
KX_EXPORT bool operator<(const kxDateTime& a, const kxDateTime& b);
KX_EXPORT bool operator<=(const kxDateTime& a, const kxDateTime& b);
KX_EXPORT bool operator>(const kxDateTime& a, const kxDateTime& b);
KX_EXPORT bool operator>=(const kxDateTime& a, const kxDateTime& b);
KX_EXPORT bool operator==(const kxDateTime& a, const kxDateTime& b);
KX_EXPORT bool operator!=(const kxDateTime& a, const kxDateTime& b);

KX_EXPORT kxTimeSpan operator+(const kxTimeSpan& a, const kxTimeSpan& b);
KX_EXPORT kxTimeSpan operator-(const kxTimeSpan& a, const kxTimeSpan& b);
KX_EXPORT kxTimeSpan operator*(const kxTimeSpan& ts, int n);
// Lets the factor stand on either side, as in 3 * span.
KX_EXPORT kxTimeSpan operator*(int n, const kxTimeSpan& ts);
KX_EXPORT bool operator<(const kxTimeSpan& a, const kxTimeSpan& b);
KX_EXPORT bool operator<=(const kxTimeSpan& a, const kxTimeSpan& b);
KX_EXPORT bool operator>(const kxTimeSpan& a, const kxTimeSpan& b);
KX_EXPORT bool operator>=(const kxTimeSpan& a, const kxTimeSpan& b);
KX_EXPORT bool operator==(const kxTimeSpan& a, const kxTimeSpan& b);
KX_EXPORT bool operator!=(const kxTimeSpan& a, const kxTimeSpan& b);

KX_EXPORT kxDateSpan operator+(const kxDateSpan& a, const kxDateSpan& b);
KX_EXPORT kxDateSpan operator-(const kxDateSpan& a, const kxDateSpan& b);
KX_EXPORT kxDateSpan operator*(const kxDateSpan& ds, int n);
KX_EXPORT kxDateSpan operator*(int n, const kxDateSpan& ds);
// Equal years, equal months and equal total days: a week equals seven days.
KX_EXPORT bool operator==(const kxDateSpan& a, const kxDateSpan& b);
KX_EXPORT bool operator!=(const kxDateSpan& a, const kxDateSpan& b);

// Steps for loops over all months or week days: December steps to Inv_Month,
// January steps back to Inv_Month, and the same for Saturday and Sunday.
KX_EXPORT void kxNextMonth(kxDateTime::Month& month);
// Going back from Jan gives 12, not -1, so a downward loop also ends on a comparison with
// Inv_Month.
KX_EXPORT void kxPrevMonth(kxDateTime::Month& month);
KX_EXPORT void kxNextWDay(kxDateTime::WeekDay& wday);
KX_EXPORT void kxPrevWDay(kxDateTime::WeekDay& wday);

// An object that says which dates are holidays. The registry owns the
// authorities added to it.
class KX_EXPORT kxDateTimeHolidayAuthority {
 public:
  // Has to be written out, because declaring the copy constructor suppresses the implicit default
  // constructor that derived classes need.
  kxDateTimeHolidayAuthority() = default;
  kxDateTimeHolidayAuthority(const kxDateTimeHolidayAuthority&) = default;
  kxDateTimeHolidayAuthority& operator=(const kxDateTimeHolidayAuthority&) = default;
  // Virtual because the registry holds authorities by base pointer, and deleting a derived object
  // through one requires it.
  virtual ~kxDateTimeHolidayAuthority();

  // Ownership passes to the registry: give it an object made with new, and do not delete it or add
  // it a second time.
  static void AddAuthority(kxDateTimeHolidayAuthority* auth);
  static void ClearAllAuthorities();
  static bool IsHoliday(const kxDateTime& dt);
  // Fills holidays with heap-allocated kxDateTime values that the caller
  // deletes, sorted ascending; returns their number.
  static uint32_t GetHolidaysInRange(const kxDateTime& start, const kxDateTime& end,
                                     kxArrayBase& holidays);

  // Shared by the whole process. Change it through the static functions, so that ownership of the
  // entries stays consistent.
  static kxArrayBase ms_authorities;

 protected:
  // The two hooks must describe the same set of dates, since callers may ask about a single day or
  // a whole range.
  virtual bool DoIsHoliday(const kxDateTime& dt) const = 0;
  virtual uint32_t DoGetHolidaysInRange(const kxDateTime& start, const kxDateTime& end,
                                        kxArrayBase& holidays) const = 0;
};

// Every Saturday and Sunday is a holiday.
class KX_EXPORT kxDateTimeWorkDays : public kxDateTimeHolidayAuthority {
 protected:
  // Stays protected, as callers go through the static functions of the base class.
  bool DoIsHoliday(const kxDateTime& dt) const override;
  uint32_t DoGetHolidaysInRange(const kxDateTime& start, const kxDateTime& end,
                                kxArrayBase& holidays) const override;
};

#endif
