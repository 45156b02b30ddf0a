// Calendar knowledge of kxDateTime: countries, daylight-saving rules,
// navigation to chosen days and week numbers.
#include <gtest/gtest.h>

#include <cstring>

#include "date_test_support.h"
#include "kxcore/kxDateTime.h"

using datetest::UtcMs;
using DT = kxDateTime;

namespace {

struct Date {
  int year;
  DT::Month mon;
  int mday;
};

// The assertion leaves only this helper when the date is invalid, which avoids comparing
// meaningless fields; the calling test goes on.
void ExpectDate(const DT& dt, const Date& want) {
  ASSERT_TRUE(dt.IsValid());
  const DT::Tm tm = dt.GetTm();
  EXPECT_EQ(tm.year, want.year);
  EXPECT_EQ(tm.mon, want.mon);
  EXPECT_EQ(tm.mday, want.mday);
}

// The parameter is the name of a time zone, so each test below runs once per zone and its
// expectations must hold in all of them.
class CalendarInZone : public datetest::ZoneTest {};

TEST_P(CalendarInZone, CountryIsGuessedFromTheZoneName) {
  const bool central = std::strcmp(GetParam(), "Europe/Paris") == 0;
  EXPECT_EQ(DT::GetCountry(), central ? DT::Country_EEC : DT::Country_USA);
  // The guessed country is kept in the static ms_country, which the other calendar functions may
  // then use as their default.
  EXPECT_EQ(DT::ms_country, DT::GetCountry());
  EXPECT_EQ(DT::IsWestEuropeanCountry(), central);
  // Default week flags follow the country: Sunday-first weeks in the USA.
  const DT wednesday(15, DT::Jun, 2005);
  // 15 June 2005 is a Wednesday. In a week starting on Monday its Sunday is still to come, the
  // 19th; in one starting on Sunday it is already past, the 12th.
  ExpectDate(wednesday.GetWeekDayInSameWeek(DT::Sun, DT::Default_First),
             central ? Date{2005, DT::Jun, 19} : Date{2005, DT::Jun, 12});
  // An explicit country replaces the guess, and the calls without an argument follow it.
  DT::SetCountry(DT::Country_UK);
  EXPECT_EQ(DT::GetCountry(), DT::Country_UK);
  EXPECT_TRUE(DT::IsWestEuropeanCountry());
  EXPECT_FALSE(DT::IsWestEuropeanCountry(DT::Country_Russia));
  EXPECT_TRUE(DT::IsWestEuropeanCountry(DT::Country_WesternEurope_B));
}

TEST_P(CalendarInZone, DaylightSavingApplicability) {
  struct Case {
    int year;
    DT::Country country;
    bool applies;
  } cases[] = {
      {1944, DT::Country_USA, true},    {1950, DT::Country_USA, false},
      {1966, DT::Country_USA, true},    {1918, DT::Country_UK, true},
      {1920, DT::Country_UK, false},    {1950, DT::Country_Russia, false},
      {1951, DT::Country_Russia, true}, {1951, DT::Country_EEC, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DT::IsDSTApplicable(c.year, c.country), c.applies) << c.year << " " << c.country;
  }
  // For a year in which the rule does not apply, the result is an invalid date, so callers have to
  // check IsValid.
  EXPECT_FALSE(DT::GetBeginDST(1950, DT::Country_USA).IsValid());
  EXPECT_FALSE(DT::GetEndDST(1950, DT::Country_Russia).IsValid());
}

TEST_P(CalendarInZone, DaylightSavingSwitchesByCountry) {
  // The European switches are 01:00 UTC whatever the local zone.
  EXPECT_EQ(DT::GetBeginDST(2005, DT::Country_EEC).GetValue(), UtcMs(2005, 3, 27, 1));
  EXPECT_EQ(DT::GetBeginDST(2005, DT::Country_WesternEurope_B).GetValue(), UtcMs(2005, 3, 27, 1));
  EXPECT_EQ(DT::GetEndDST(2005, DT::Country_EEC).GetValue(), UtcMs(2005, 10, 30, 1));
  EXPECT_EQ(DT::GetBeginDST(2050, DT::Country_Russia).GetValue(), UtcMs(2050, 3, 27, 1));

  // Added to local midnight, so the expected moment moves with the zone under test. Entries
  // without it expect the switch at midnight itself.
  const kxTimeSpan twoHours = kxTimeSpan::Hours(2);
  struct Case {
    kxDateTime got;
    kxDateTime want;
  } cases[] = {
      {DT::GetBeginDST(1985, DT::Country_USA), DT(28, DT::Apr, 1985) + twoHours},
      {DT::GetBeginDST(1986, DT::Country_USA), DT(6, DT::Apr, 1986) + twoHours},
      {DT::GetEndDST(1986, DT::Country_USA), DT(26, DT::Oct, 1986) + twoHours},
      {DT::GetBeginDST(1942, DT::Country_USA), DT(2, DT::Feb, 1942)},
      {DT::GetBeginDST(1974, DT::Country_USA), DT(6, DT::Jan, 1974)},
      {DT::GetBeginDST(1975, DT::Country_USA), DT(23, DT::Feb, 1975)},
      {DT::GetBeginDST(1944, DT::Country_USA), DT(1, DT::Jan, 1944)},
      {DT::GetEndDST(1944, DT::Country_USA), DT(31, DT::Dec, 1944)},
      {DT::GetEndDST(1945, DT::Country_USA), DT(30, DT::Sep, 1945)},
      {DT::GetBeginDST(2005, DT::Country_Unknown), DT(30, DT::Mar, 2005)},
      {DT::GetEndDST(2005, DT::Country_Unknown), DT(26, DT::Oct, 2005)},
  };
  // Comparing the full time values catches a wrong hour, which a comparison of dates would miss.
  for (const Case& c : cases) EXPECT_EQ(c.got.GetValue(), c.want.GetValue());
}

TEST_P(CalendarInZone, WeekDayInTheSameWeek) {
  // The time of day is set so that the hour check below can show that moving within the week keeps
  // it.
  const DT wednesday(15, DT::Jun, 2005, 9, 30);
  struct Case {
    DT::WeekDay wd;
    DT::WeekFlags flags;
    int mday;
  } cases[] = {{DT::Sun, DT::Monday_First, 19},
               {DT::Sun, DT::Sunday_First, 12},
               {DT::Mon, DT::Monday_First, 13},
               {DT::Sat, DT::Sunday_First, 18},
               {DT::Wed, DT::Sunday_First, 15}};
  for (const Case& c : cases) {
    const DT got = wednesday.GetWeekDayInSameWeek(c.wd, c.flags);
    ExpectDate(got, {2005, DT::Jun, c.mday});
    EXPECT_EQ(got.GetHour(), 9);
  }
  EXPECT_FALSE(wednesday.GetWeekDayInSameWeek(DT::Inv_WeekDay).IsValid());
  // From a Sunday, Monday-first: the Monday six days before.
  ExpectDate(DT(19, DT::Jun, 2005).GetWeekDayInSameWeek(DT::Mon), {2005, DT::Jun, 13});
}

// The day itself counts as a match in both directions, so asking for Wednesday from a Wednesday
// does not move. The longest step is therefore six days: Tuesday forward is the 21st, Thursday
// back is the 9th.
TEST_P(CalendarInZone, NextAndPreviousWeekDay) {
  const DT wednesday(15, DT::Jun, 2005);
  ExpectDate(wednesday.GetNextWeekDay(DT::Wed), {2005, DT::Jun, 15});
  ExpectDate(wednesday.GetNextWeekDay(DT::Tue), {2005, DT::Jun, 21});
  ExpectDate(wednesday.GetNextWeekDay(DT::Sat), {2005, DT::Jun, 18});
  ExpectDate(wednesday.GetPrevWeekDay(DT::Wed), {2005, DT::Jun, 15});
  ExpectDate(wednesday.GetPrevWeekDay(DT::Thu), {2005, DT::Jun, 9});
  ExpectDate(wednesday.GetPrevWeekDay(DT::Sun), {2005, DT::Jun, 12});
  EXPECT_FALSE(wednesday.GetNextWeekDay(DT::Inv_WeekDay).IsValid());
  EXPECT_FALSE(wednesday.GetPrevWeekDay(DT::Inv_WeekDay).IsValid());
}

TEST_P(CalendarInZone, NthWeekDayOfAMonth) {
  struct Case {
    DT::WeekDay wd;
    int n;
    DT::Month mon;
    int year;
    // Positive n counts from the start of the month and negative n from its end; 0 matches
    // nothing. February 2005 has Fridays on 4, 11, 18 and 25, so a fifth does not exist. January
    // 2005 has five Sundays, so -5 is the first, the 2nd.
    int mday;  // 0: no such day
  } cases[] = {
      {DT::Fri, 5, DT::Feb, 2005, 0},   {DT::Mon, -1, DT::May, 2005, 30},
      {DT::Fri, 4, DT::Feb, 2005, 25},  {DT::Tue, 1, DT::Mar, 2005, 1},
      {DT::Sun, -1, DT::Mar, 2005, 27}, {DT::Sun, -5, DT::Jan, 2005, 2},
      {DT::Sun, 0, DT::Jan, 2005, 0},   {DT::Sun, 2, DT::Feb, 1600, 13},
  };
  for (const Case& c : cases) {
    // A failure inside ExpectDate points at the helper, so the trace says which case it belongs
    // to.
    SCOPED_TRACE(testing::Message() << c.year << "/" << c.mon << " n=" << c.n);
    // Starting at eight o'clock separates the two outcomes: success resets the hour to 0, and
    // failure must leave the whole value unchanged.
    DT dt(1, DT::Jan, 2001, 8);
    const int64_t before = dt.GetValue();
    const bool found = dt.SetToWeekDay(c.wd, c.n, c.mon, c.year);
    EXPECT_EQ(found, c.mday != 0);
    if (found) {
      ExpectDate(dt, {c.year, c.mon, c.mday});
      EXPECT_EQ(dt.GetHour(), 0);
    } else {
      EXPECT_EQ(dt.GetValue(), before);
    }
    // The Get form reports a missing day through an invalid date, where the Set form returns
    // false.
    EXPECT_EQ(DT().GetWeekDay(c.wd, c.n, c.mon, c.year).IsValid(), found);
  }
  DT dt(1, DT::Jan, 2001);
  EXPECT_TRUE(dt.SetToLastWeekDay(DT::Sun, DT::Oct, 2005));
  ExpectDate(dt, {2005, DT::Oct, 30});
  ExpectDate(DT().GetLastWeekDay(DT::Fri, DT::Dec, 2100), {2100, DT::Dec, 31});
  EXPECT_FALSE(dt.SetToWeekDay(DT::Inv_WeekDay, 1, DT::Oct, 2005));
  EXPECT_FALSE(dt.SetToWeekDay(DT::Mon, 1, static_cast<DT::Month>(13), 2005));
  // The two refused calls have left the last good date in place.
  ExpectDate(dt, {2005, DT::Oct, 30});
  // Inv_Month and Inv_Year mean the current ones: June 2005.
  ExpectDate(DT().GetWeekDay(DT::Mon, 1), {2005, DT::Jun, 6});
}

TEST_P(CalendarInZone, LastMonthDayAndYearDay) {
  const DT dt(15, DT::Feb, 2004, 13);
  ExpectDate(dt.GetLastMonthDay(), {2004, DT::Feb, 29});
  EXPECT_EQ(dt.GetLastMonthDay().GetHour(), 0);
  // Given only a month, the year comes from the date itself, here 2004.
  ExpectDate(dt.GetLastMonthDay(DT::Apr), {2004, DT::Apr, 30});
  // 1900 is divisible by 100 but not by 400, so it is no leap year.
  ExpectDate(dt.GetLastMonthDay(DT::Feb, 1900), {1900, DT::Feb, 28});
  // January's 31 days and 29 in February make day 60 the 29th. In 2005 the same number falls on 1
  // March, as the two months have only 59 days.
  ExpectDate(dt.GetYearDay(60), {2004, DT::Feb, 29});
  ExpectDate(dt.GetYearDay(366), {2004, DT::Dec, 31});
  ExpectDate(dt.GetYearDay(1), {2004, DT::Jan, 1});
  const DT y2005(3, DT::Jul, 2005);
  ExpectDate(y2005.GetYearDay(60), {2005, DT::Mar, 1});
  ExpectDate(y2005.GetYearDay(365), {2005, DT::Dec, 31});
  // Day numbers start at 1 and end with the length of the year, so 366 is valid in 2004 but not in
  // 2005.
  EXPECT_FALSE(y2005.GetYearDay(366).IsValid());
  EXPECT_FALSE(y2005.GetYearDay(0).IsValid());
  EXPECT_EQ(DT(31, DT::Dec, 2004).GetDayOfYear(), 366);
  EXPECT_EQ(DT(1, DT::Jan, 1600).GetDayOfYear(), 1);
}

TEST_P(CalendarInZone, WeekNumbers) {
  // Weeks stay within their own year. 1 January 2004 is a Thursday and opens week 1, but 1 January
  // 2005 is a Saturday and falls in week 0, with week 1 starting on Monday the 3rd. Likewise 29
  // December 2008 is week 53, not week 1 of the next year.
  struct Case {
    Date date;
    DT::WeekFlags flags;
    int week;
  } cases[] = {
      {{2004, DT::Jan, 1}, DT::Monday_First, 1},   {{2005, DT::Jan, 1}, DT::Monday_First, 0},
      {{2008, DT::Dec, 29}, DT::Monday_First, 53}, {{2006, DT::Jun, 15}, DT::Monday_First, 24},
      {{2005, DT::Jan, 2}, DT::Sunday_First, 1},   {{2005, DT::Jan, 3}, DT::Monday_First, 1},
      {{2050, DT::Jun, 15}, DT::Monday_First, 24},
  };
  for (const Case& c : cases) {
    const DT dt(static_cast<uint16_t>(c.date.mday), c.date.mon, c.date.year, 12);
    EXPECT_EQ(dt.GetWeekOfYear(c.flags), c.week) << c.date.year << "/" << c.date.mday;
  }
  // June 2005 starts on a Wednesday, so with Monday first, week 1 is the 1st to the 5th, week 2
  // starts on the 6th and week 3 on the 13th. With Sunday first, the 5th already opens week 2.
  EXPECT_EQ(DT(15, DT::Jun, 2005).GetWeekOfMonth(DT::Monday_First), 3);
  EXPECT_EQ(DT(1, DT::Jun, 2005).GetWeekOfMonth(DT::Monday_First), 1);
  EXPECT_EQ(DT(6, DT::Jun, 2005).GetWeekOfMonth(DT::Monday_First), 2);
  EXPECT_EQ(DT(5, DT::Jun, 2005).GetWeekOfMonth(DT::Sunday_First), 2);
}

TEST_P(CalendarInZone, SetToTheWeekOfThisYear) {
  DT dt(20, DT::Aug, 2005);
  EXPECT_TRUE(dt.SetToTheWeek(1, DT::Mon, DT::Monday_First));
  ExpectDate(dt, {2005, DT::Jan, 3});
  // Week 1 starts on 3 January, so week 24 starts 23 * 7 = 161 days later, on 13 June, and its
  // Friday is the 17th. The year is taken from the date held in dt.
  EXPECT_TRUE(dt.SetToTheWeek(24, DT::Fri, DT::Monday_First));
  ExpectDate(dt, {2005, DT::Jun, 17});
  EXPECT_FALSE(dt.SetToTheWeek(54, DT::Mon, DT::Monday_First));
  EXPECT_FALSE(DT(20, DT::Aug, 2005).GetWeek(54).IsValid());
  // With Sunday first, week 1 starts on 2 January 2005, so the Sunday of week 2 is the 9th.
  ExpectDate(DT(20, DT::Aug, 2005).GetWeek(2, DT::Sun, DT::Sunday_First), {2005, DT::Jan, 9});
}

DATE_ZONE_SUITE(CalendarInZone);

}  // namespace
