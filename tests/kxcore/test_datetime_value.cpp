// kxDateTime: the value, its breakdown and rebuild, zones, day numbers and
// MS-DOS dates.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "date_test_support.h"
#include "kxcore/kxDateTime.h"

using datetest::LocalMs;
using datetest::UtcMs;
using DT = kxDateTime;

namespace {

// Breakdowns read through this zone of offset 0 don't depend on the zone the process runs in, so
// fixed expected fields hold everywhere.
const DT::TimeZone kUtc(DT::UTC);

// Months count from zero, as in the Month enum, while days count from one. Plain int fields keep
// the tables short, but mean casts where a constructor takes uint16_t.
struct Fields {
  int year;
  DT::Month mon;
  int mday, hour, min, sec, msec;
};

// Non-fatal checks let one run show all the fields that differ. The weekday isn't compared here,
// so callers that care about it ask GetWeekDay themselves.
void ExpectFields(const DT::Tm& tm, const Fields& want) {
  EXPECT_EQ(tm.year, want.year);
  EXPECT_EQ(tm.mon, want.mon);
  EXPECT_EQ(tm.mday, want.mday);
  EXPECT_EQ(tm.hour, want.hour);
  EXPECT_EQ(tm.min, want.min);
  EXPECT_EQ(tm.sec, want.sec);
  EXPECT_EQ(tm.msec, want.msec);
}

TEST(DateTimeValue, DefaultIsInvalidAndZeroIsTheEpoch) {
  EXPECT_FALSE(DT().IsValid());
  EXPECT_FALSE(kxDefaultDateTime.IsValid());
  // The argument's type picks the unit: int64_t counts milliseconds, int32_t counts seconds, and a
  // double is a Julian day number. The braces pin the millisecond form.
  const DT epoch(int64_t{0});
  ASSERT_TRUE(epoch.IsValid());
  DT::Tm tm = epoch.GetTm(kUtc);
  ExpectFields(tm, {1970, DT::Jan, 1, 0, 0, 0, 0});
  EXPECT_EQ(tm.GetWeekDay(), DT::Thu);
  EXPECT_EQ(DT::TIME_T_FACTOR, 1000);
}

// GetTicks gives whole seconds, or -1 outside the range. 999 ms still falls in second 0. The last
// value inside is 2147483646999 ms, because second 2147483647 itself already counts as outside.
TEST(DateTimeValue, TicksCoverOnlyTheCLibraryRange) {
  struct Case {
    int64_t ms;
    int32_t ticks;
  } cases[] = {
      {-2, -1},
      {0, 0},
      {999, 0},
      {1000, 1},
      {2147483646999, 2147483646},
      {2147483647000, -1},
      {4102444800000, -1},  // 2100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    const DT dt(c.ms);
    EXPECT_EQ(dt.GetTicks(), c.ticks);
    // No row has -1 as a genuine second count, so -1 can stand for "outside" and the same column
    // checks IsInStdRange too.
    EXPECT_EQ(dt.IsInStdRange(), c.ticks != -1);
  }
}

TEST(DateTimeValue, SecondsAndMillisecondsConstructors) {
  // The product needs 64 bits: 1118836800 seconds times 1000 is far beyond int32_t, so widening
  // has to come before the multiplication.
  EXPECT_EQ(DT(int32_t{1118836800}).GetValue(), 1118836800000);
  EXPECT_EQ(DT(int32_t{-5}).GetValue(), -5000);
  EXPECT_EQ(DT(int64_t{1234}).GetValue(), 1234);
  DT dt;
  // Assignment follows the same unit rule as construction, so an int32_t is taken as seconds and
  // 60 becomes 60000 ms.
  dt = int32_t{60};
  EXPECT_EQ(dt.GetValue(), 60000);
}

// The calendars part at centuries: 1900 is a leap year by the Julian rule of four but not by the
// Gregorian one, which needs divisibility by 400. Negative years follow the same divisibility, so
// -4 is leap and -1 is not.
TEST(DateTimeCalendar, LeapYearsCenturiesAndMonthLengths) {
  struct Case {
    int year;
    DT::Calendar cal;
    bool leap;
    uint16_t days;
  } cases[] = {
      {2000, DT::Gregorian, true, 366},  {1900, DT::Gregorian, false, 365},
      {1900, DT::Julian, true, 366},     {2004, DT::Gregorian, true, 366},
      {2005, DT::Gregorian, false, 365}, {-4, DT::Gregorian, true, 366},
      {-1, DT::Julian, false, 365},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(DT::IsLeapYear(c.year, c.cal), c.leap);
    EXPECT_EQ(DT::GetNumberOfDays(c.year, c.cal), c.days);
  }
  // A calendar value outside the enum yields false and 0 days instead of falling back to one of
  // the known calendars.
  EXPECT_FALSE(DT::IsLeapYear(2000, static_cast<DT::Calendar>(7)));
  EXPECT_EQ(DT::GetNumberOfDays(2000, static_cast<DT::Calendar>(7)), 0);

  // The month overload takes the month first, then the year, and defaults to the Gregorian
  // calendar. A month outside January to December has length 0, which callers can use as a sign of
  // bad input.
  EXPECT_EQ(DT::GetNumberOfDays(DT::Feb, 1900), 28);
  EXPECT_EQ(DT::GetNumberOfDays(DT::Feb, 1900, DT::Julian), 29);
  EXPECT_EQ(DT::GetNumberOfDays(DT::Feb, 2000), 29);
  EXPECT_EQ(DT::GetNumberOfDays(DT::Dec, 2005), 31);
  EXPECT_EQ(DT::GetNumberOfDays(DT::Inv_Month, 2005), 0);
  EXPECT_EQ(DT::GetNumberOfDays(static_cast<DT::Month>(-1), 2005), 0);

  // Division truncates toward zero and years up to 0 then lose one more, so there is no century 0:
  // -50 gives 0 - 1 = -1 and -150 gives -1 - 1 = -2.
  const int centuries[][2] = {{2000, 20}, {2001, 20}, {0, -1}, {-50, -1}, {-150, -2}};
  for (const auto& c : centuries) EXPECT_EQ(DT::GetCentury(c[0]), c[1]) << c[0];
  // Years count with a year 0, while BC counting has none. Positive years pass unchanged and the
  // rest move down by one, so 0 becomes -1 and -10 becomes -11.
  EXPECT_EQ(DT::ConvertYearToBC(2005), 2005);
  EXPECT_EQ(DT::ConvertYearToBC(0), -1);
  EXPECT_EQ(DT::ConvertYearToBC(-10), -11);
}

// A default breakdown is invalid until its date fields are filled in. The upper day limit depends
// on both year and month: 29 February passes in 2004, the 30th does not.
TEST(DateTimeBrokenDown, ValidityAndWeekDay) {
  DT::Tm tm;
  EXPECT_FALSE(tm.IsValid());
  tm.year = 2004;
  tm.mon = DT::Feb;
  tm.mday = 29;
  EXPECT_TRUE(tm.IsValid());
  tm.mday = 30;
  EXPECT_FALSE(tm.IsValid());
  tm.mday = 0;  // passes here; the setters refuse it
  EXPECT_TRUE(tm.IsValid());
  tm.mon = static_cast<DT::Month>(13);
  EXPECT_FALSE(tm.IsValid());

  struct Case {
    int year;
    DT::Month mon;
    uint16_t mday;
    DT::WeekDay wday;
  } cases[] = {{1600, DT::Jan, 1, DT::Sat},
               {1970, DT::Jan, 1, DT::Thu},
               {2005, DT::Jun, 15, DT::Wed},
               {2100, DT::Dec, 31, DT::Fri},
               {-4713, DT::Nov, 24, DT::Mon}};
  // The fields are assigned directly, so GetWeekDay has to work the day out from them. The dates
  // reach well outside the C library's range; 24 November -4713 is the Gregorian date of Julian
  // day 0, a Monday.
  for (const Case& c : cases) {
    DT::Tm t;
    t.year = c.year;
    t.mon = c.mon;
    t.mday = c.mday;
    EXPECT_EQ(t.GetWeekDay(), c.wday) << c.year;
  }
}

// The steps build on one another, so a wrong result early on shifts the later ones. Month steps
// carry into the year, and day steps carry into months of their real length.
TEST(DateTimeBrokenDown, AddMonthsAndDaysWalkTheCalendar) {
  DT::Tm tm;
  tm.year = 2004;
  tm.mon = DT::Jan;
  tm.mday = 31;
  // Thirteen months back from January 2004 is one whole year plus one month, which lands on
  // December 2002. The 14 months that follow cross two year ends, to February 2004.
  tm.AddMonths(-13);
  EXPECT_EQ(tm.year, 2002);
  EXPECT_EQ(tm.mon, DT::Dec);
  tm.AddMonths(14);
  EXPECT_EQ(tm.year, 2004);
  EXPECT_EQ(tm.mon, DT::Feb);
  EXPECT_EQ(tm.mday, 31);  // the day is not adjusted
  // The day is still 31 from the month steps, so it is put back to a real February date before
  // days are added. In leap year 2004, 28 + 2 passes the 29th and gives 1 March.
  tm.mday = 28;
  tm.AddDays(2);
  EXPECT_EQ(tm.mon, DT::Mar);
  EXPECT_EQ(tm.mday, 1);
  // Back from 1 March 2004: 29 days reach 1 February, 31 more reach 1 January, and the last one
  // gives 31 December 2003.
  tm.AddDays(-61);
  EXPECT_EQ(tm.year, 2003);
  EXPECT_EQ(tm.mon, DT::Dec);
  EXPECT_EQ(tm.mday, 31);
  // 366 days cover leap year 2004 and 365 cover 2005, so the date returns to 31 December two years
  // on.
  tm.AddDays(366 + 365);
  EXPECT_EQ(tm.year, 2005);
  EXPECT_EQ(tm.mon, DT::Dec);
  EXPECT_EQ(tm.mday, 31);
}

// Julian days begin at noon, so midnight at the epoch has the fraction .5. The modified number
// subtracts 2400000.5, which moves the start of a day to midnight and leaves 40587.
TEST(DateTimeDayNumbers, JulianAndModifiedDayNumbers) {
  const DT epoch(int64_t{0});
  EXPECT_DOUBLE_EQ(epoch.GetJulianDayNumber(), 2440587.5);
  EXPECT_DOUBLE_EQ(epoch.GetJDN(), 2440587.5);
  EXPECT_DOUBLE_EQ(epoch.GetModifiedJulianDayNumber(), 40587.0);
  EXPECT_DOUBLE_EQ(epoch.GetMJD(), 40587.0);
  EXPECT_DOUBLE_EQ(epoch.GetRataDie(), 2440587.5 - 1721119.5 - 306);
  EXPECT_EQ(DT(2440587.5).GetValue(), 0);
  // Half a day past the epoch's day number is noon on 1 January 1970, or 43200000 ms.
  EXPECT_EQ(DT(2440588.0).GetValue(), 43200000);
  EXPECT_DOUBLE_EQ(DT(UtcMs(2000, 1, 1, 12)).GetJDN(), 2451545.0);
  // Milliseconds don't enter the day number: 06:00:00.999 gives exactly a quarter day past
  // midnight. The extra 999 ms would be about 0.00001 day, well beyond what EXPECT_DOUBLE_EQ
  // tolerates.
  EXPECT_DOUBLE_EQ(DT(UtcMs(1970, 1, 1, 6, 0, 0, 999)).GetJDN(), 2440587.75);
  // Day numbers beyond what 64-bit milliseconds hold give the invalid value.
  EXPECT_FALSE(DT(1e300).IsValid());
  // NaN compares false with both ends of a range, so a check that merely looks for values too low
  // or too high would let it through.
  EXPECT_FALSE(DT(std::nan("")).IsValid());
}

// The value has to be floored to its second, also below zero. -1500 ms lies in the second that
// starts at -2000, so 200 gives -1800. Truncating toward zero would pick the second starting at
// -1000 and yield -800.
TEST(DateTimeSetting, MillisecondStaysWithinItsSecond) {
  DT dt(int64_t{-1500});
  dt.SetMillisecond(200);
  EXPECT_EQ(dt.GetValue(), -1800);
  DT::Tm tm = dt.GetTm(kUtc);
  ExpectFields(tm, {1969, DT::Dec, 31, 23, 59, 58, 200});
  DT later(int64_t{1500});
  later.SetMillisecond(7);
  EXPECT_EQ(later.GetValue(), 1007);
}

// Offsets are in seconds and positive to the east, so GMT9_30 is 9 * 3600 + 1800 = 34200 and GMT_5
// is -18000.
TEST(DateTimeZones, ZoneOffsetsFromNames) {
  struct Case {
    DT::TZ tz;
    int32_t offset;
  } cases[] = {{DT::GMT0, 0},        {DT::UTC, 0},        {DT::GMT_12, -43200}, {DT::GMT12, 43200},
               {DT::GMT9_30, 34200}, {DT::GMT_5, -18000}, {DT::GMT1, 3600}};
  for (const Case& c : cases) EXPECT_EQ(DT::TimeZone(c.tz).GetOffset(), c.offset) << c.tz;
  // A plain uint16_t is taken as an offset in seconds and stays unsigned, so 65535 must not turn
  // into -1 on the way.
  EXPECT_EQ(DT::TimeZone(uint16_t{65535}).GetOffset(), 65535);
  EXPECT_EQ(DT::TimeZone().GetOffset(), 0);
}

// The expected values are computed before any worker starts, so a shared buffer inside the
// breakdown would show as one thread reading another's date.
TEST(DateTimeThreads, BreakdownsOfSeveralThreadsDoNotMix) {
  datetest::ZoneAndClock zone("Europe/Paris");
  const int64_t stamps[] = {0, 1118836800250, 946684799999, 2147483646000};
  std::vector<DT::Tm> expected;
  for (int64_t s : stamps) expected.push_back(DT(s).GetTm());
  std::vector<std::thread> threads;
  // Each worker writes to its own element, so no lock is needed, and the counts are read after all
  // the joins. Counting here keeps gtest checks out of the workers.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Starting each worker at a different index makes threads ask for different stamps at the
        // same time; with equal stamps, mixed-up results would go unnoticed.
        const size_t k = static_cast<size_t>((i + t) % 4);
        const DT::Tm tm = DT(stamps[k]).GetTm();
        struct tm* now = DT::GetTmNow();
        // The clock is pinned in 2005, and struct tm counts years from 1900, hence 105.
        if (tm.year != expected[k].year || tm.hour != expected[k].hour ||
            tm.mday != expected[k].mday || now == nullptr || now->tm_year != 105) {
          ++mismatches[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

// The second thread's pointer is compared but not dereferenced, since its storage may end with the
// thread. The caller's own fields are read after that thread has finished and must still hold the
// pinned date, with month 5 for June.
TEST(DateTimeThreads, GetTmNowBelongsToTheCallingThread) {
  datetest::ZoneAndClock zone("UTC");
  struct tm* mine = DT::GetTmNow();
  struct tm* theirs = nullptr;
  std::thread([&] { theirs = DT::GetTmNow(); }).join();
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(mine->tm_year, 105);
  EXPECT_EQ(mine->tm_mon, 5);
  EXPECT_EQ(mine->tm_mday, 15);
  EXPECT_EQ(mine->tm_hour, 12);
}

// ---- zone-dependent behaviour ----

class DateTimeInZone : public datetest::ZoneTest {};

// UNow keeps the pinned clock's milliseconds, while Now and SetToCurrent drop them to the whole
// second, which is where the 250 comes from.
TEST_P(DateTimeInZone, ClockDrivesNowTodayAndTheCurrentDate) {
  EXPECT_EQ(DT::UNow().GetValue(), datetest::kPinnedNow);
  EXPECT_EQ(DT::Now().GetValue(), datetest::kPinnedNow - 250);
  EXPECT_EQ(DT::GetTimeNow(), datetest::kPinnedNow / 1000);
  struct tm local;
  const time_t now = static_cast<time_t>(datetest::kPinnedNow / 1000);
  // The expected date is taken from local time, as the day can already differ from the UTC one.
  // Today is then the local midnight of that day.
  localtime_r(&now, &local);
  EXPECT_EQ(DT::GetCurrentYear(), local.tm_year + 1900);
  EXPECT_EQ(DT::GetCurrentMonth(), local.tm_mon);
  EXPECT_EQ(DT::Today().GetValue(), LocalMs(2005, local.tm_mon + 1, local.tm_mday));
  DT current;
  current.SetToCurrent();
  EXPECT_EQ(current.GetValue(), datetest::kPinnedNow - 250);

  // A constructor given just a time of day takes its date from today in local time. Hour 24,
  // minute 60 and millisecond 1000 are refused and give the invalid value instead of carrying
  // over.
  const DT teaTime(16, 30, 5, 123);
  EXPECT_EQ(teaTime.GetValue(), LocalMs(2005, local.tm_mon + 1, local.tm_mday, 16, 30, 5) + 123);
  EXPECT_FALSE(DT(24, 0).IsValid());
  EXPECT_FALSE(DT(10, 60).IsValid());
  EXPECT_FALSE(DT(10, 0, 0, 1000).IsValid());
  // The current year and month are available in the Gregorian calendar; asking for the Julian one
  // returns the invalid markers.
  EXPECT_EQ(DT::GetCurrentYear(DT::Julian), DT::Inv_Year);
  EXPECT_EQ(DT::GetCurrentMonth(DT::Julian), DT::Inv_Month);
}

// Dates that don't exist give the invalid value; they aren't moved to the nearest real day. Day 0
// is refused here although Tm::IsValid lets it pass.
TEST_P(DateTimeInZone, SettingFromFieldsAndRefusingBadDates) {
  EXPECT_FALSE(DT(29, DT::Feb, 1900).IsValid());
  EXPECT_TRUE(DT(29, DT::Feb, 2000).IsValid());
  EXPECT_FALSE(DT(0, DT::Jan, 2005).IsValid());
  EXPECT_FALSE(DT(31, DT::Apr, 2005).IsValid());
  EXPECT_FALSE(DT(1, static_cast<DT::Month>(13), 2005).IsValid());
  EXPECT_FALSE(DT(1, static_cast<DT::Month>(-3), 2005).IsValid());
  EXPECT_FALSE(DT(1, DT::Jan, 2005, 25).IsValid());
  // Inv_Year and Inv_Month mean the current ones.
  const DT::Tm now = DT::Now().GetTm();
  const DT::Tm tm = DT(3, DT::Inv_Month, DT::Inv_Year).GetTm();
  EXPECT_EQ(tm.year, now.year);
  EXPECT_EQ(tm.mon, now.mon);
  EXPECT_EQ(tm.mday, 3);

  // The year 1600 is far below the C library's range. Local midnight must still break down to
  // midnight, and both ways of asking for the weekday must agree.
  const DT old(1, DT::Jan, 1600);
  DT::Tm back = old.GetTm();
  ExpectFields(back, {1600, DT::Jan, 1, 0, 0, 0, 0});
  EXPECT_EQ(back.GetWeekDay(), DT::Sat);
  EXPECT_EQ(old.GetWeekDay(), DT::Sat);
}

TEST_P(DateTimeInZone, BreakdownThenRebuildGivesTheSameValue) {
  // Local wall times across 1900-2100: leap days, both sides of the C
  // library's range, the ends of years.
  const Fields walls[] = {
      {1900, DT::Jan, 1, 0, 0, 0, 0},      {1900, DT::Feb, 28, 23, 59, 59, 999},
      {1904, DT::Feb, 29, 12, 0, 0, 1},    {1969, DT::Dec, 31, 23, 59, 59, 998},
      {1970, DT::Jan, 1, 0, 0, 0, 0},      {1970, DT::Jan, 1, 5, 30, 0, 0},
      {1999, DT::Dec, 31, 23, 59, 59, 0},  {2000, DT::Feb, 29, 6, 7, 8, 9},
      {2005, DT::Jun, 15, 14, 30, 5, 500}, {2037, DT::Dec, 31, 23, 59, 59, 999},
      {2038, DT::Jan, 10, 12, 0, 0, 0},    {2038, DT::Jan, 19, 14, 14, 7, 0},
      {2038, DT::Jul, 1, 12, 0, 0, 0},     {2050, DT::Jul, 14, 10, 11, 12, 13},
      {2096, DT::Feb, 29, 0, 0, 0, 0},     {2100, DT::Dec, 31, 23, 59, 59, 999},
  };
  // 2147483647 seconds is 03:14:07 UTC on 19 January 2038, so the 2038 rows sit on both sides of
  // that limit. A wall time must survive even where the conversion changes method.
  for (const Fields& w : walls) {
    SCOPED_TRACE(testing::Message() << w.year << "-" << w.mon + 1 << "-" << w.mday);
    const DT dt(static_cast<uint16_t>(w.mday), w.mon, w.year, static_cast<uint16_t>(w.hour),
                static_cast<uint16_t>(w.min), static_cast<uint16_t>(w.sec),
                static_cast<uint16_t>(w.msec));
    ASSERT_TRUE(dt.IsValid());
    const DT::Tm tm = dt.GetTm();
    ExpectFields(tm, w);
    // Rebuilding from the breakdown must reach the same millisecond, so both constructors have to
    // apply the same zone offset to equal fields.
    EXPECT_EQ(DT(tm).GetValue(), dt.GetValue());
  }
}

TEST_P(DateTimeInZone, InstantsAroundDaylightSavingSwitchesRoundTrip) {
  // Switches of several zones as UTC instants. Around a switch forward both
  // the last second before and the switch itself are unambiguous; around a
  // switch back the wall clock repeats an hour, so the instants just outside
  // that hour are taken.
  struct Switch {
    int64_t at;
    bool forward;
  } switches[] = {
      {UtcMs(2005, 3, 27, 1), true},   {UtcMs(2005, 10, 30, 1), false},  // Europe
      {UtcMs(2005, 4, 3, 7), true},    {UtcMs(2005, 10, 30, 6), false},  // New York
      {UtcMs(2007, 3, 11, 7), true},   {UtcMs(2007, 11, 4, 6), false},
      {UtcMs(2005, 10, 29, 16), true}, {UtcMs(2005, 3, 26, 16), false},  // Sydney
      {UtcMs(1996, 3, 31, 1), true},   {UtcMs(1996, 10, 27, 1), false},
  };
  for (const Switch& s : switches) {
    // A switch back repeats an hour on the wall clock, which covers two hours of real time. For
    // New York at 06:00 UTC, 01:00 to 01:59 occurs from 05:00 and again from 06:00, so the probes
    // are 04:59:59 and 07:00 UTC.
    const int64_t probes[] = {s.forward ? s.at - 1000 : s.at - 3601000,
                              s.forward ? s.at : s.at + 3600000, s.at - 86400000, s.at + 86400000};
    for (int64_t ms : probes) {
      SCOPED_TRACE(ms);
      const DT dt(ms);
      EXPECT_EQ(DT(dt.GetTm()).GetValue(), ms);
    }
  }
  // Leap days and year ends in UTC and in the zone.
  const int64_t more[] = {UtcMs(1904, 2, 29, 23, 59, 59, 999), UtcMs(2000, 2, 29),
                          UtcMs(2099, 12, 31, 12), UtcMs(1901, 7, 4, 3, 2, 1, 0)};
  for (int64_t ms : more) {
    SCOPED_TRACE(ms);
    EXPECT_EQ(DT(DT(ms).GetTm()).GetValue(), ms);
    const DT::Tm utc = DT(ms).GetTm(kUtc);
    // Year, month and day are packed into one number, such as 20000229, so a single comparison
    // covers the whole date against gmtime_r.
    EXPECT_EQ(utc.year * 10000 + (utc.mon + 1) * 100 + utc.mday, [&] {
      // Seconds must round down before the epoch. For 1904-02-29 23:59:59.999 plain division would
      // round up to midnight and make gmtime_r answer 1 March.
      const time_t t = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
      struct tm g;
      gmtime_r(&t, &g);
      return (g.tm_year + 1900) * 10000 + (g.tm_mon + 1) * 100 + g.tm_mday;
    }());
  }
}

TEST_P(DateTimeInZone, LocalBreakdownFollowsTheCLibraryInItsRange) {
  // The two values in March 2005 are the last second before the European switch and the switch
  // itself, so the hour jumps between them. The last one is the final millisecond of the C
  // library's range.
  const int64_t stamps[] = {0, 1111885199000, 1111885200000, 1118836800250, 2147483646999};
  for (int64_t ms : stamps) {
    SCOPED_TRACE(ms);
    const time_t t = static_cast<time_t>(ms / 1000);
    struct tm want;
    localtime_r(&t, &want);
    DT::Tm tm = DT(ms).GetTm();
    ExpectFields(tm, {want.tm_year + 1900, static_cast<DT::Month>(want.tm_mon), want.tm_mday,
                      want.tm_hour, want.tm_min, want.tm_sec, static_cast<int>(ms % 1000)});
    EXPECT_EQ(tm.GetWeekDay(), want.tm_wday);
    // Days of the year count from 1 here, but tm_yday counts from 0.
    EXPECT_EQ(DT(ms).GetDayOfYear(), want.tm_yday + 1);
  }
}

TEST_P(DateTimeInZone, OutsideTheRangeLocalTimeIsStandardTime) {
  // POSIX timezone holds seconds west of UTC for standard time, so the sign is turned: 18000 for
  // New York becomes -18000.
  const int32_t east = -static_cast<int32_t>(timezone);
  // July dates would carry summer time in northern zones if any were applied. -1000 is just below
  // the range and checks its lower edge.
  const int64_t stamps[] = {UtcMs(1950, 7, 1, 12), UtcMs(2050, 7, 1, 12), -1000};
  for (int64_t ms : stamps) {
    SCOPED_TRACE(ms);
    const DT::Tm local = DT(ms).GetTm();
    // Shifting the instant by the standard offset and reading it in UTC gives the standard-time
    // wall clock, without going through the local conversion being checked.
    const DT::Tm shifted = DT(ms + east * int64_t{1000}).GetTm(kUtc);
    ExpectFields(local, {shifted.year, shifted.mon, shifted.mday, shifted.hour, shifted.min,
                         shifted.sec, shifted.msec});
  }
}

// The order matters, since a setter that produces a date that doesn't exist invalidates the value.
// The year becomes 2004 and the month February before day 29 is set. The milliseconds have no
// setter call here and must stay 500.
TEST_P(DateTimeInZone, FieldSettersReplaceOneLocalField) {
  DT dt(15, DT::Jun, 2005, 14, 30, 5, 500);
  dt.SetYear(2004);
  dt.SetMonth(DT::Feb);
  dt.SetDay(29);
  dt.SetHour(1);
  dt.SetMinute(2);
  dt.SetSecond(3);
  ExpectFields(dt.GetTm(), {2004, DT::Feb, 29, 1, 2, 3, 500});
  dt.SetYear(2005);  // 29 February 2005 does not exist
  EXPECT_FALSE(dt.IsValid());

  DT month(15, DT::Jun, 2005);
  month.SetMonth(static_cast<DT::Month>(13));
  EXPECT_FALSE(month.IsValid());
  DT current(15, DT::Jan, 2004);
  current.SetMonth(DT::Inv_Month);  // the current month
  EXPECT_EQ(current.GetMonth(), DT::Now().GetMonth());

  // ResetTime clears the time of day in local time, which equals building the value from the date
  // alone.
  DT reset(15, DT::Jun, 2005, 14, 30, 5, 500);
  reset.ResetTime();
  EXPECT_EQ(reset.GetValue(), DT(15, DT::Jun, 2005).GetValue());
}

// Spans work on local calendar fields, in the order years, months, weeks, days. Unlike the month
// setters, they shorten the day to fit: 31 January plus a month becomes 29 February 2004.
TEST_P(DateTimeInZone, DateSpansKeepTheLocalTimeOfDay) {
  const DT jan31(31, DT::Jan, 2004, 10, 20);
  ExpectFields((jan31 + kxDateSpan::Month()).GetTm(), {2004, DT::Feb, 29, 10, 20, 0, 0});
  ExpectFields((jan31 + kxDateSpan(0, 1, 0, 1)).GetTm(), {2004, DT::Mar, 1, 10, 20, 0, 0});
  ExpectFields((jan31 - kxDateSpan::Years(5)).GetTm(), {1999, DT::Jan, 31, 10, 20, 0, 0});
  // One year and 13 months lead from 31 January 2004 to February 2006, cut to the 28th. Two weeks
  // and three days are 17 more days, giving 17 March.
  ExpectFields((jan31 + kxDateSpan(1, 13, 2, 3)).GetTm(), {2006, DT::Mar, 17, 10, 20, 0, 0});
  DT summer(25, DT::Mar, 2005, 12);
  // Local noon must stay noon even though the elapsed time isn't 168 hours where the clocks
  // change: a switch forward in that week leaves 167, a switch back makes 169.
  summer += kxDateSpan::Week();  // across the European and Sydney switches
  ExpectFields(summer.GetTm(), {2005, DT::Apr, 1, 12, 0, 0, 0});
  summer -= kxDateSpan::Days(7);
  EXPECT_EQ(summer.GetValue(), DT(25, DT::Mar, 2005, 12).GetValue());
}

TEST_P(DateTimeInZone, MsDosDatesAreLocalTime) {
  const DT y2k(1, DT::Jan, 2000);
  // The high half packs years since 1980 in the top seven bits, then month and day: 20 << 9 | 1 <<
  // 5 | 1 is 0x2821. Midnight leaves the low half zero.
  EXPECT_EQ(y2k.GetAsDOS(), 0x28210000UL);
  DT back;
  back.SetFromDOS(0x28210000UL);
  EXPECT_EQ(back.GetValue(), y2k.GetValue());
  // MS-DOS times store seconds in steps of two, so an even second is needed for the value to come
  // back unchanged.
  const DT stamp(15, DT::Jun, 2005, 14, 30, 6);
  DT again;
  again.SetFromDOS(stamp.GetAsDOS());
  EXPECT_EQ(again.GetValue(), stamp.GetValue());
  // A packed month of 0 or above 12 is refused.
  EXPECT_FALSE(DT().SetFromDOS(0x28010000UL).IsValid());
  // 0x29A1 unpacks to year 20, month 13, day 1.
  EXPECT_FALSE(DT().SetFromDOS(0x29A10000UL).IsValid());
  // Outside what the packed form holds.
  EXPECT_EQ(DT(1, DT::Jan, 1975).GetAsDOS(), 0UL);
}

TEST_P(DateTimeInZone, ZoneConversionReadsTheLocalWallClockInTheZone) {
  // The converted value shows, in the zone, the wall clock the value shows
  // locally. A zone whose offset is the local standard offset counts as the
  // local zone itself and is left out here.
  const int64_t stamps[] = {UtcMs(2005, 1, 15, 12), UtcMs(2005, 7, 15, 12)};
  const DT::TZ zones[] = {DT::GMT_5, DT::GMT9_30, DT::UTC, DT::GMT12};
  for (int64_t ms : stamps) {
    for (DT::TZ zone : zones) {
      // Both sides are seconds east of UTC; timezone has the opposite sign.
      if (DT::TimeZone(zone).GetOffset() == -timezone) continue;
      SCOPED_TRACE(testing::Message() << ms << " zone " << zone);
      const DT dt(ms);
      const DT::Tm here = dt.GetTm();
      // The instant itself moves. Where local time is UTC+10, 12:00 UTC reads 22:00 locally, and
      // converting for GMT_5 gives 03:00 UTC the next day, when a GMT-5 clock reads 22:00.
      const DT::Tm there = dt.ToTimezone(zone).GetTm(zone);
      ExpectFields(there,
                   {here.year, here.mon, here.mday, here.hour, here.min, here.sec, here.msec});
    }
  }
  DT local(int64_t{UtcMs(2005, 1, 15, 12)});
  // For the local zone itself the value moves an hour later in summer time.
  EXPECT_EQ(local.ToTimezone(DT::Local).GetValue(),
            local.GetValue() + (local.IsDST() == 1 ? 3600000 : 0));
  // Passing true leaves out the summer hour, so converting to the local zone changes nothing at
  // any time of year.
  EXPECT_EQ(local.ToTimezone(DT::Local, true).GetValue(), local.GetValue());
  // The GMT forms are the zone of offset 0.
  EXPECT_EQ(local.ToGMT().GetValue(), local.ToTimezone(DT::UTC).GetValue());
  // With summer time ignored, the standard wall clock is read as if it were UTC. In New York,
  // 12:00 UTC becomes 07:00 UTC.
  EXPECT_EQ(local.MakeGMT(true).GetValue(), UtcMs(2005, 1, 15, 12) - timezone * int64_t{1000});
}

TEST_P(DateTimeInZone, DaylightSavingStateOfAValue) {
  const int64_t stamps[] = {UtcMs(2005, 1, 15, 12), UtcMs(2005, 7, 15, 12)};
  for (int64_t ms : stamps) {
    const time_t t = static_cast<time_t>(ms / 1000);
    struct tm want;
    localtime_r(&t, &want);
    EXPECT_EQ(DT(ms).IsDST(), want.tm_isdst) << ms;
  }
  // Naming a country applies its rules whatever the zone, and the epoch falls in January, outside
  // summer time.
  EXPECT_EQ(DT(int64_t{0}).IsDST(DT::Country_USA), 0);
  // Beyond the C library's range the rules decide.
  DT::SetCountry(DT::Country_EEC);
  EXPECT_EQ(DT(15, DT::Jul, 2050).IsDST(), 1);
  EXPECT_EQ(DT(15, DT::Jan, 2050).IsDST(), 0);
  EXPECT_EQ(DT(15, DT::Jul, 1950).IsDST(), -1);
  DT::SetCountry(DT::Country_USA);
  // 1944 falls in the United States' wartime daylight saving, which the country rules have to know
  // about.
  EXPECT_EQ(DT(15, DT::Jul, 1944).IsDST(), 1);
}

TEST_P(DateTimeInZone, ComparisonsAndSameDayTests) {
  const DT a(15, DT::Jun, 2005, 10);
  const DT b(15, DT::Jun, 2005, 11);
  const DT c(16, DT::Jun, 2005, 10);
  EXPECT_TRUE(a.IsEarlierThan(b));
  EXPECT_TRUE(b.IsLaterThan(a));
  EXPECT_TRUE(a.IsEqualTo(DT(a.GetValue())));
  // IsStrictlyBetween leaves out both ends of the interval, while IsBetween takes them in.
  EXPECT_TRUE(b.IsStrictlyBetween(a, c));
  EXPECT_FALSE(a.IsStrictlyBetween(a, c));
  EXPECT_TRUE(a.IsBetween(a, c));
  EXPECT_TRUE(c.IsBetween(a, c));
  EXPECT_TRUE(a.IsSameDate(b));
  EXPECT_FALSE(a.IsSameDate(c));
  // IsSameTime compares the time of day and ignores the date; IsSameDate does the reverse.
  EXPECT_TRUE(a.IsSameTime(c));
  EXPECT_FALSE(a.IsSameTime(b));
  // The tolerance includes its limit: values exactly one hour apart match within an hour but not
  // within 59 minutes.
  EXPECT_TRUE(a.IsEqualUpTo(b, kxTimeSpan::Hour()));
  EXPECT_FALSE(a.IsEqualUpTo(b, kxTimeSpan::Minutes(59)));
  EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b && a == DT(a.GetValue()));
  EXPECT_FALSE(a > b || a >= b || b < a || b <= a || a == b);
}

TEST_P(DateTimeInZone, TimeSpansMoveTheValueExactly) {
  const DT a(15, DT::Jun, 2005, 10);
  EXPECT_EQ((a + kxTimeSpan::Hours(3)).GetValue(), a.GetValue() + 10800000);
  EXPECT_EQ((a - kxTimeSpan::Minutes(1)).GetValue(), a.GetValue() - 60000);
  EXPECT_EQ((a + kxTimeSpan::Day()) - a, kxTimeSpan::Hours(24));
  DT b(a);
  // 1 h 2 min 3 s 4 ms is 3723004 ms; taking off three seconds leaves 3720004.
  b += kxTimeSpan(1, 2, 3, 4);
  b -= kxTimeSpan::Seconds(3);
  EXPECT_EQ(b.Subtract(a).GetValue(), 3720004);
  // Moving past the end of the 64-bit count wraps without undefined behaviour.
  DT end(int64_t{INT64_MAX});
  end += kxTimeSpan(int64_t{1});
  EXPECT_EQ(end.GetValue(), INT64_MIN);
}

// A TEST_P body runs once for each parameter of an instantiated suite, so the zone-dependent
// checks above need this line to run.
DATE_ZONE_SUITE(DateTimeInZone);

}  // namespace
