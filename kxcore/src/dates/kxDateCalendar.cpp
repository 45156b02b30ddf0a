// Calendar knowledge of kxDateTime: the current year and month, the country
// guessed from the zone name, daylight-saving rules, navigation to chosen days
// and week numbers. All navigation works in the local zone.
#include <cstring>

#include "dates/kxDateInternal.h"
#include "kxcore/kxDateTime.h"
#include "port/kxTimeServices.h"

using namespace kxdate;

// Filled by the first guess in GetCountry and then reused; SetCountry with Country_Unknown empties
// it, so the next call guesses again.
kxDateTime::Country kxDateTime::ms_country = kxDateTime::Country_Unknown;

namespace {

bool IsValidWeekDay(int wday) { return wday >= kxDateTime::Sun && wday < kxDateTime::Inv_WeekDay; }

bool LocalNow(struct tm* now) {
  if (kxtime::LocalBreakdown(kxtime::NowSeconds(), now)) return true;
  KX_DATE_CHECK_FAILED("tm_T(\"localtime() failed\")");
  return false;
}

kxDateTime::WeekFlags ResolveWeekFlags(kxDateTime::WeekFlags flags) {
  if (flags != kxDateTime::Default_First) return flags;
  // The default hangs on GetCountry, so week results for the same date can change after
  // SetCountry.
  return kxDateTime::GetCountry() == kxDateTime::Country_USA ? kxDateTime::Sunday_First
                                                             : kxDateTime::Monday_First;
}

kxDateTime::Country ResolveCountry(kxDateTime::Country country) {
  return country == kxDateTime::Country_Default ? kxDateTime::GetCountry() : country;
}

struct ZoneCountry {
  const char* zone;
  kxDateTime::Country country;
};

// Summer names are listed beside the winter ones because the zone name in force at the moment is
// compared. A name not found here leaves the guess at Country_USA.
const ZoneCountry kZoneCountries[] = {
    {"WET", kxDateTime::Country_UK},     {"WEST", kxDateTime::Country_UK},
    {"CET", kxDateTime::Country_EEC},    {"CEST", kxDateTime::Country_EEC},
    {"MSK", kxDateTime::Country_Russia}, {"MSD", kxDateTime::Country_Russia},
};

// The day number of the last given week day of a month.
int64_t LastWeekDayNumber(kxDateTime::WeekDay wday, kxDateTime::Month month, int year) {
  const int64_t last = DayNumber(DaysInMonth(month, year), month, year);
  // The week day, counted from Sunday as 0, less the wanted one. A month ending on Tuesday (2)
  // lies two days past its last Sunday; for Friday (5), 2 - 5 = -3 becomes 4 days back.
  int64_t diff = (last + 2) % 7 - wday;
  if (diff < 0) diff += 7;
  return last - diff;
}

// 01:00 UTC of the last Sunday of a month: where the European rules switch.
kxDateTime EuropeanSwitch(kxDateTime::Month month, int year) {
  const int64_t jdn = LastWeekDayNumber(kxDateTime::Sun, month, year);
  return kxDateTime((jdn - kEpochDayNumber) * kMsPerDay + 3600000);
}

// Local midnight of the n-th (from the end for n below 1) Sunday of a month,
// plus two hours.
kxDateTime UsSwitch(int n, kxDateTime::Month month, int year, const char* failure) {
  kxDateTime dt;
  if (!dt.SetToWeekDay(kxDateTime::Sun, n, month, year)) KX_DATE_CHECK_FAILED(failure);
  return dt + kxTimeSpan::Hours(2);
}

}  // namespace

// ---- current date, country ----

int kxDateTime::GetCurrentYear(Calendar cal) {
  if (cal == Julian) {
    KX_DATE_CHECK_FAILED("_T(\"TODO\")");
    return Inv_Year;
  }
  if (cal != Gregorian) {
    KX_DATE_CHECK_FAILED("_T(\"unsupported calendar\")");
    return Inv_Year;
  }
  struct tm now;
  // The C library counts tm_year from 1900, so 125 stands for 2025.
  return LocalNow(&now) ? now.tm_year + 1900 : Inv_Year;
}

kxDateTime::Month kxDateTime::GetCurrentMonth(Calendar cal) {
  if (cal == Julian) {
    KX_DATE_CHECK_FAILED("_T(\"TODO\")");
    return Inv_Month;
  }
  if (cal != Gregorian) {
    KX_DATE_CHECK_FAILED("_T(\"unsupported calendar\")");
    return Inv_Month;
  }
  struct tm now;
  return LocalNow(&now) ? static_cast<Month>(now.tm_mon) : Inv_Month;
}

kxDateTime::Country kxDateTime::GetCountry() {
  if (ms_country != Country_Unknown) return ms_country;
  // This starting guess is stored below even if the local time or zone name can't be had, so later
  // calls don't try again.
  Country guess = Country_USA;
  struct tm now;
  std::string zone;
  if (LocalNow(&now) && FormatCTm("%Z", now, &zone)) {
    for (const ZoneCountry& entry : kZoneCountries) {
      if (zone == entry.zone) guess = entry.country;
    }
  }
  ms_country = guess;
  return guess;
}

void kxDateTime::SetCountry(Country country) { ms_country = country; }

bool kxDateTime::IsWestEuropeanCountry(Country country) {
  country = ResolveCountry(country);
  // A test on enum order: a country counts only if its value lies between the two markers.
  return country >= Country_WesternEurope_Start && country <= Country_WesternEurope_End;
}

// ---- daylight-saving rules ----

bool kxDateTime::IsDSTApplicable(int year, Country country) {
  if (year == Inv_Year) year = GetCurrentYear();
  // Must come before the comparison below, which Country_Default would miss. 1950 is off for every
  // country; 1951 is off for the UK and USA but on elsewhere.
  country = ResolveCountry(country);
  if (country == Country_UK || country == Country_USA) {
    return year == 1918 || year == 1919 || (year >= 1942 && year <= 1945) || year >= 1966;
  }
  return year > 1950;
}

// A year without daylight saving gives a default-constructed kxDateTime. The country is resolved
// once, so the year test and the rule chosen after it agree; a country with no rule here gets 30
// March.
kxDateTime kxDateTime::GetBeginDST(int year, Country country) {
  if (year == Inv_Year) year = GetCurrentYear();
  country = ResolveCountry(country);
  if (!IsDSTApplicable(year, country)) return kxDateTime();
  if (IsWestEuropeanCountry(country) || country == Country_Russia) {
    return EuropeanSwitch(Mar, year);
  }
  if (country != Country_USA) return kxDateTime(30, Mar, year);
  switch (year) {
    case 1918:
    case 1919:
    case 1943:
    case 1944:
    case 1945:
      return kxDateTime(1, Jan, year);
    case 1942:
      return kxDateTime(2, Feb, year);
    case 1974:
      return kxDateTime(6, Jan, year);
    case 1975:
      return kxDateTime(23, Feb, year);
    default:
      break;
  }
  return year < 1986 ? UsSwitch(-1, Apr, year, "_T(\"no first Sunday in April?\")")
                     : UsSwitch(1, Apr, year, "_T(\"no first Sunday in April?\")");
}

// Follows the same branches as GetBeginDST; a country test changed in only one of them would take
// the two ends of a period from different rules.
kxDateTime kxDateTime::GetEndDST(int year, Country country) {
  if (year == Inv_Year) year = GetCurrentYear();
  country = ResolveCountry(country);
  if (!IsDSTApplicable(year, country)) return kxDateTime();
  if (IsWestEuropeanCountry(country) || country == Country_Russia) {
    return EuropeanSwitch(Oct, year);
  }
  if (country != Country_USA) return kxDateTime(26, Oct, year);
  switch (year) {
    case 1918:
    case 1919:
    case 1943:
    case 1944:
      return kxDateTime(31, Dec, year);
    case 1945:
      return kxDateTime(30, Sep, year);
    default:
      break;
  }
  return UsSwitch(-1, Oct, year, "_T(\"no last Sunday in October?\")");
}

// ---- navigation ----

kxDateTime& kxDateTime::SetToWeekDayInSameWeek(WeekDay weekday, WeekFlags flags) {
  if (!IsValidWeekDay(weekday)) {
    KX_DATE_CHECK_FAILED("\"invalid weekday\"");
    return SetInvalid();
  }
  int current = GetWeekDay();
  int wanted = weekday;
  if (current == wanted) return *this;
  if (ResolveWeekFlags(flags) == Monday_First) {
    // Sunday ends a Monday-first week.
    if (current == Sun) current = 7;
    if (wanted == Sun) wanted = 7;
  }
  // From a Sunday to Monday this is 1 - 7 = -6 with Monday first, back to the start of the same
  // week, but 1 - 0 = 1 with Sunday first.
  return Add(kxDateSpan::Days(wanted - current));
}

kxDateTime kxDateTime::GetWeekDayInSameWeek(WeekDay weekday, WeekFlags flags) const {
  kxDateTime copy(*this);
  return copy.SetToWeekDayInSameWeek(weekday, flags);
}

// Stays put if the date already falls on that day. From Friday (5) to Monday (1) the difference of
// -4 becomes 3 days forward.
kxDateTime& kxDateTime::SetToNextWeekDay(WeekDay weekday) {
  if (!IsValidWeekDay(weekday)) {
    KX_DATE_CHECK_FAILED("\"invalid weekday\"");
    return SetInvalid();
  }
  int diff = weekday - GetWeekDay();
  if (diff == 0) return *this;
  if (diff < 0) diff += 7;
  return Add(kxDateSpan::Days(diff));
}

kxDateTime kxDateTime::GetNextWeekDay(WeekDay weekday) const {
  kxDateTime copy(*this);
  return copy.SetToNextWeekDay(weekday);
}

kxDateTime& kxDateTime::SetToPrevWeekDay(WeekDay weekday) {
  if (!IsValidWeekDay(weekday)) {
    KX_DATE_CHECK_FAILED("\"invalid weekday\"");
    return SetInvalid();
  }
  int diff = GetWeekDay() - weekday;
  if (diff == 0) return *this;
  if (diff < 0) diff += 7;
  return Subtract(kxDateSpan::Days(diff));
}

kxDateTime kxDateTime::GetPrevWeekDay(WeekDay weekday) const {
  kxDateTime copy(*this);
  return copy.SetToPrevWeekDay(weekday);
}

// Works in a separate dt and assigns it at the end, so a false result leaves the object unchanged.
// A year or month left out is taken from the current date, not from this object.
bool kxDateTime::SetToWeekDay(WeekDay weekday, int n, Month month, int year) {
  if (!IsValidWeekDay(weekday)) {
    KX_DATE_CHECK_FAILED("weekday != Inv_WeekDay_T(\"invalid weekday\")");
    return false;
  }
  if (year == Inv_Year) year = GetCurrentYear();
  if (month == Inv_Month) month = GetCurrentMonth();
  if (month < Jan || month > Dec) {
    KX_DATE_CHECK_FAILED("month < MONTHS_IN_YEAR_T(\"invalid month\")");
    return false;
  }
  kxDateTime dt;
  int32_t days;
  if (n > 0) {
    dt.Set(1, month, year);
    int diff = weekday - dt.GetWeekDay();
    if (diff < 0) diff += 7;
    // If the 1st is a Friday and the second Tuesday is wanted, 2 - 5 = -3 becomes 4, and 7 more
    // make 11: the 12th.
    days = WrapAdd32(diff, WrapMul32(7, n - 1));
  } else {
    dt.SetToLastMonthDay(month, year);
    int diff = dt.GetWeekDay() - weekday;
    if (diff < 0) diff += 7;
    // Here -1 means the last one. In a month ending on Tuesday, Sunday with n = -1 gives 0 - 2
    // days, and n = -2 gives -7 - 2 = -9.
    days = WrapAdd32(WrapMul32(WrapAdd32(n, 1), 7), -diff);
  }
  dt += kxDateSpan::Days(days);
  // A fifth Monday that the month lacks lands in the next month and is refused here, as is n = 0,
  // which points past the month's end.
  if (dt.GetMonth() != month) return false;
  *this = dt;
  return true;
}

kxDateTime kxDateTime::GetWeekDay(WeekDay weekday, int n, Month month, int year) const {
  kxDateTime copy(*this);
  return copy.SetToWeekDay(weekday, n, month, year) ? copy : kxDateTime();
}

bool kxDateTime::SetToLastWeekDay(WeekDay weekday, Month month, int year) {
  return SetToWeekDay(weekday, -1, month, year);
}

kxDateTime kxDateTime::GetLastWeekDay(WeekDay weekday, Month month, int year) const {
  kxDateTime copy(*this);
  return copy.SetToLastWeekDay(weekday, month, year) ? copy : kxDateTime();
}

bool kxDateTime::SetToTheWeek(uint16_t weekNumber, WeekDay weekday, WeekFlags flags) {
  KX_DATE_ASSERT(weekNumber > 0, "invalid week number: weeks are counted from 1");
  const int year = GetYear();
  // By the ISO 8601 rule 4 January lies in week 1, so the wanted day is found in that week and
  // then moved on by whole weeks.
  Set(4, Jan, year);
  SetToWeekDayInSameWeek(weekday, flags);
  Add(kxDateSpan::Weeks(weekNumber - 1));
  // On false the object has moved all the same: with Monday first, Monday of week 1 in 2025 is 30
  // December 2024.
  return GetYear() == year;
}

kxDateTime kxDateTime::GetWeek(uint16_t weekNumber, WeekDay weekday, WeekFlags flags) const {
  kxDateTime copy(*this);
  return copy.SetToTheWeek(weekNumber, weekday, flags) ? copy : kxDateTime();
}

kxDateTime& kxDateTime::SetToLastMonthDay(Month month, int year) {
  // Parts left out come from this object's own date, whereas SetToWeekDay takes them from today.
  if (year == Inv_Year) year = GetYear();
  if (month == Inv_Month) month = GetMonth();
  return Set(GetNumberOfDays(month, year), month, year);
}

kxDateTime kxDateTime::GetLastMonthDay(Month month, int year) const {
  kxDateTime copy(*this);
  return copy.SetToLastMonthDay(month, year);
}

kxDateTime& kxDateTime::SetToYearDay(uint16_t yday) {
  const int year = GetYear();
  if (yday < 1 || yday > GetNumberOfDays(year)) {
    KX_DATE_CHECK_FAILED("\"invalid year day\"");
    return SetInvalid();
  }
  const uint16_t* cumulated = kCumulatedDays[IsGregorianLeap(year)];
  // Each entry holds the days before its month. Day 60 is above March's 59 in a common year and
  // becomes 1 March; in a leap year that entry is 60, so the result is 29 February. Stopping at
  // Dec keeps month + 1 within the twelve months.
  int month = Jan;
  while (month < Dec && yday > cumulated[month + 1]) ++month;
  return Set(static_cast<uint16_t>(yday - cumulated[month]), static_cast<Month>(month), year);
}

kxDateTime kxDateTime::GetYearDay(uint16_t yday) const {
  kxDateTime copy(*this);
  return copy.SetToYearDay(yday);
}

// ---- week numbers ----

uint16_t kxDateTime::GetWeekOfYear(WeekFlags flags, const TimeZone& tz) const {
  flags = ResolveWeekFlags(flags);
  Tm tm = GetTm(tz);
  // Tested before the lookup, as a month out of range would index outside kCumulatedDays.
  if (tm.mon < Jan || tm.mon > Dec) {
    AssertFailed("invalid month");
    return 0;
  }
  const int dayOfYear = kCumulatedDays[IsGregorianLeap(tm.year)][tm.mon] + tm.mday;
  const int wday = tm.GetWeekDay();
  // The day of the year on which the date's week starts, which can fall before 1 January:
  // Wednesday 1 January with Monday first gives 1 - 2 = -1. It is never below -5, so the dividend
  // in the next line stays positive.
  const int x = flags == Monday_First ? dayOfYear - (wday + 6) % 7 : dayOfYear - wday;
  int week = (x + 7) / 7;
  const WeekDay firstDay = kxDateTime(1, Jan, GetYear()).GetWeekDay();
  if (firstDay == Wed || firstDay == Thu) ++week;
  return static_cast<uint16_t>(week);
}

uint16_t kxDateTime::GetWeekOfMonth(WeekFlags flags, const TimeZone& tz) const {
  const Tm tm = GetTm(tz);
  const kxDateTime firstOfMonth(1, tm.mon, tm.year);
  // With Monday first, 15 January 2025 is in week 3 and the 1st in week 1, so 3 - 1 + 1 = 3.
  int week = GetWeekOfYear(flags, Local) - firstOfMonth.GetWeekOfYear(flags, Local) + 1;
  if (week < 0) week += IsLeapYear(tm.year - 1) ? 53 : 52;
  return static_cast<uint16_t>(week);
}
