// Text forms of the date classes: names, formatting and the parsers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "../../kxcore/src/dates/kxDateDebugText.h"
#include "date_test_support.h"
#include "kxcore/kxDateTime.h"
#include "kxcore/kxString.h"

using datetest::UtcMs;
using DT = kxDateTime;

namespace {

// Formatting in a fixed zone makes the expected text depend on the instant alone, whatever local
// zone the test runs in.
const DT::TimeZone kUtc(DT::UTC);

// Copies by Length() instead of stopping at the first null character, so a wrong length shows up
// in comparisons.
std::string Str(const kxString& s) { return std::string(s.c_str(), s.Length()); }

class DateTextInZone : public datetest::ZoneTest {};

// ---- names ----

TEST_P(DateTextInZone, NamesComeFromTheCLocale) {
  const char* const months[] = {"January",   "February", "March",    "April",
                                "May",       "June",     "July",     "August",
                                "September", "October",  "November", "December"};
  // The enumerators index the table directly, which relies on Jan being 0. In the C locale each
  // abbreviation is the first three letters of the full name.
  for (int m = DT::Jan; m <= DT::Dec; ++m) {
    EXPECT_EQ(Str(DT::GetMonthName(static_cast<DT::Month>(m))), months[m]);
    EXPECT_EQ(Str(DT::GetMonthName(static_cast<DT::Month>(m), DT::Name_Abbr)),
              std::string(months[m], 3));
  }
  const char* const days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                              "Thursday", "Friday", "Saturday"};
  for (int d = DT::Sun; d <= DT::Sat; ++d) {
    EXPECT_EQ(Str(DT::GetWeekDayName(static_cast<DT::WeekDay>(d))), days[d]);
    EXPECT_EQ(Str(DT::GetWeekDayName(static_cast<DT::WeekDay>(d), DT::Name_Abbr)),
              std::string(days[d], 3));
  }
  // Months and days outside the tables are refused, never handed on.
  EXPECT_EQ(Str(DT::GetMonthName(DT::Inv_Month)), "");
  // The casts forge values on either side of the valid range; an empty string comes back for both.
  EXPECT_EQ(Str(DT::GetMonthName(static_cast<DT::Month>(40))), "");
  EXPECT_EQ(Str(DT::GetMonthName(static_cast<DT::Month>(-1))), "");
  EXPECT_EQ(Str(DT::GetWeekDayName(DT::Inv_WeekDay)), "");
  EXPECT_EQ(Str(DT::GetWeekDayName(static_cast<DT::WeekDay>(-2))), "");

  kxString am, pm;
  DT::GetAmPmStrings(&am, &pm);
  EXPECT_EQ(Str(am), "AM");
  EXPECT_EQ(Str(pm), "PM");
  // Either pointer may be null when only one of the strings is wanted.
  DT::GetAmPmStrings(nullptr, &pm);
  DT::GetAmPmStrings(&am, nullptr);
}

// ---- formatting ----

TEST_P(DateTextInZone, FormatsWithMillisecondsAndOutsideTheCLibraryRange) {
  // A width or flag formats the plain number, so %5d pads with blanks instead of a leading zero.
  // Midnight and noon both read 12 on the 12-hour clock. An unknown letter such as %Q comes out as
  // the letter itself, and a lone percent sign at the end is kept.
  struct Case {
    int64_t ms;
    const char* format;
    const char* text;
  } cases[] = {
      {0, "%Y-%m-%d %H:%M:%S.%l", "1970-01-01 00:00:00.000"},
      {UtcMs(1600, 1, 1), "%d/%m/%Y", "01/01/1600"},
      {UtcMs(1600, 1, 1), "%5d|%-3m|%+d", "    1|1  |+1"},
      {UtcMs(1604, 12, 31), "%j", "366"},
      {UtcMs(1600, 1, 1, 0, 30), "%I %p", "12 AM"},
      {UtcMs(1600, 1, 1, 13), "%I %p %H", "01 PM 13"},
      {UtcMs(1600, 1, 1, 12), "%I %p", "12 PM"},
      {UtcMs(1600, 1, 1), "%a %A %b %B %w", "Sat Saturday Jan January 6"},
      {UtcMs(1600, 1, 1), "abc%", "abc%"},
      {UtcMs(1600, 1, 1), "%Q|%%", "Q|%"},
      {UtcMs(1600, 1, 1, 1, 2, 3), "%X %y", "01:02:03 00"},
      {UtcMs(1600, 1, 1), "%c", "Sat Jan  1 00:00:00 1600"},
      {UtcMs(1900, 2, 28, 23), "%x", "02/28/00"},
      {UtcMs(2100, 12, 31, 23, 59, 58), "%c", "Fri Dec 31 23:59:58 2100"},
      {UtcMs(2050, 3, 1), "%x", "03/01/50"},
      // Only the year's own field takes the real year's digits.
      {UtcMs(2470, 2, 1), "%x", "02/01/70"},
      {UtcMs(8323, 1, 1, 0, 12, 31), "%c", "Mon Jan  1 00:12:31 8323"},
      {UtcMs(2223, 12, 23, 23, 12, 23), "%c", "Tue Dec 23 23:12:23 2223"},
      {UtcMs(1950, 6, 15, 8, 9, 10, 11), "%H:%M:%S.%l", "08:09:10.011"},
      {UtcMs(2005, 6, 15, 14, 30, 5, 7), "%Y-%m-%d %H:%M:%S.%l", "2005-06-15 14:30:05.007"},
      {UtcMs(2005, 6, 15, 14, 30, 5), "%c", "Wed Jun 15 14:30:05 2005"},
  };
  // In the row for 23 December 2223 the digits 23 recur in the day, hour, second and year, so a
  // change to the wrong field would show in the text.
  for (const Case& c : cases) {
    EXPECT_EQ(Str(DT(c.ms).Format(c.format, kUtc)), c.text) << c.format;
  }
}

TEST_P(DateTextInZone, OwnConversionsAgreeWithTheCLibrary) {
  // The calendar repeats every 400 years: a date of the 1600s formatted by the
  // library's own code reads like the same date of the 2000s formatted by the
  // C library, but for the year.
  const char* format = "%a|%A|%b|%B|%d|%H|%I|%j|%m|%M|%p|%S|%w|%%|%X";
  // A leap day just after midnight, an afternoon, day 366 of a leap year and a noon, so that both
  // 12 AM and 12 PM occur.
  const int64_t stamps[] = {UtcMs(2000, 2, 29, 0, 0, 1), UtcMs(2005, 6, 15, 14, 30, 5),
                            UtcMs(2004, 12, 31, 23, 59, 59), UtcMs(2001, 1, 1, 12)};
  // 400 Gregorian years are 146097 days, exactly 20871 weeks, so the shift keeps week days and
  // leap days as well as dates.
  const int64_t fourCenturies = UtcMs(2000, 1, 1) - UtcMs(1600, 1, 1);
  for (int64_t ms : stamps) {
    EXPECT_EQ(Str(DT(ms - fourCenturies).Format(format, kUtc)), Str(DT(ms).Format(format, kUtc)))
        << ms;
  }
}

// The debug text is the local value; each thread keeps its own text until
// its next call.
TEST_P(DateTextInZone, DebugTextIsTheLocalValue) {
  // The 250 milliseconds do not appear in the expected text, which ends at whole seconds.
  const DT summer(int64_t{datetest::LocalMs(2005, 6, 15, 14, 30, 5) + 250});
  const DT winter(int64_t{datetest::LocalMs(1969, 12, 31, 23, 59, 59)});
  const char* text = DateTimeDebugText(summer);
  EXPECT_STREQ(text, "2005-06-15 (Wed) 14:30:05");
  std::string other;
  // The text is copied into a string while its thread still runs, because the buffer belongs to
  // that thread. The join must come before other is read.
  std::thread([&] { other = DateTimeDebugText(winter); }).join();
  EXPECT_EQ(other, "1969-12-31 (Wed) 23:59:59");
  // The call in the other thread has not touched this thread's buffer.
  EXPECT_STREQ(text, "2005-06-15 (Wed) 14:30:05");
  // Comparing two char pointers with EXPECT_EQ compares addresses, so this checks for the same
  // buffer; EXPECT_STREQ then checks the contents.
  EXPECT_EQ(DateTimeDebugText(winter), text);  // the same buffer, overwritten
  EXPECT_STREQ(text, "1969-12-31 (Wed) 23:59:59");
}

TEST_P(DateTextInZone, FixedFormsAndWeekNumbers) {
  // Built from local fields and formatted below without a zone argument, which means local time
  // again, so the text is the same in every zone.
  const DT dt(15, DT::Jun, 2005, 14, 30, 5);
  EXPECT_EQ(Str(dt.FormatISODate()), "2005-06-15");
  EXPECT_EQ(Str(dt.FormatISOTime()), "14:30:05");
  EXPECT_EQ(Str(dt.FormatDate()), "06/15/05");
  EXPECT_EQ(Str(dt.FormatTime()), "14:30:05");
  EXPECT_EQ(Str(dt.Format("%Y")), "2005");
  // The own numbering of weeks.
  EXPECT_EQ(Str(DT(int64_t{UtcMs(1608, 12, 29, 12)}).Format("%W %U", kUtc)), "53 52");
  // 1 January 1605 is a Saturday, ahead of the year's first Monday, so the Monday-based week
  // number is still 0.
  EXPECT_EQ(Str(DT(int64_t{UtcMs(1605, 1, 1, 12)}).Format("%W", kUtc)), "00");
  EXPECT_EQ(Str(dt.Format(nullptr)), "");
  // Huge widths are cut, never overrun.
  const kxString wide = DT(int64_t{0}).Format("%999999999d.%l", kUtc);
  // The padded day is cut to 4095 characters, and the remaining ".000" adds 4: only the field is
  // shortened, and the rest of the format still comes out.
  EXPECT_EQ(wide.Length(), 4095u + 4u);
}

TEST(TimeSpanFormat, UnitsAreReducedByLargerOnes) {
  // A unit shows the whole span unless the format also holds a larger unit. For 1:02:03, %S alone
  // is 3723, while %M:%S gives 62:03. Likewise 8 days are 8 under %D but 1 after %E has taken a
  // week. Negative values truncate toward zero, so -90 minutes are -1 hour.
  struct Case {
    kxTimeSpan span;
    const char* format;
    const char* text;
  } cases[] = {
      {kxTimeSpan(1, 2, 3), "%H:%M:%S", "01:02:03"},
      {kxTimeSpan(1, 2, 3), "%S", "3723"},
      {kxTimeSpan(1, 2, 3), "%M:%S", "62:03"},
      {kxTimeSpan::Hours(26), "%D days %H:%M", "1 days 02:00"},
      {kxTimeSpan::Minutes(-90), "%H", "-1"},
      {kxTimeSpan::Days(8) + kxTimeSpan::Hour(), "%E weeks %D days %H:%M:%S.%l",
       "1 weeks 1 days 01:00:00.000"},
      {kxTimeSpan::Days(8), "%D", "8"},
      {kxTimeSpan(0, 0, 1, 5), "%l ms", "1005 ms"},
      {kxTimeSpan(0, 0, 1, 5), "%S.%l", "01.005"},
      {kxTimeSpan(), "100%%", "100%"},
      {kxTimeSpan(), "%Q", "Q"},
      {kxTimeSpan(), "ab%", "ab"},
  };
  // Unlike the date's Format, a lone percent sign at the end is dropped here: "ab%" gives "ab".
  for (const Case& c : cases) EXPECT_EQ(Str(c.span.Format(c.format)), c.text) << c.format;
  EXPECT_EQ(Str(kxTimeSpan().Format(nullptr)), "");
}

// ---- ParseFormat ----

TEST_P(DateTextInZone, ParseFormatFillsFromTheDefault) {
  // A default-constructed value cannot supply a date, so the fields missing from the format come
  // from today, at midnight.
  DT dt;
  const char* text = "14:05 rest";
  // The result points just past the last character used, five characters in; trailing text is no
  // error.
  EXPECT_EQ(dt.ParseFormat(text, "%H:%M"), text + 5);
  const DT today = DT::Today();
  EXPECT_EQ(dt.GetValue(), DT(today.GetDay(), today.GetMonth(), today.GetYear(), 14, 5).GetValue());

  // An explicit default fills all that the format leaves out: only the year changes, and the time
  // 8:09:10 is kept.
  const DT base(10, DT::Mar, 2004, 8, 9, 10);
  DT fromBase;
  ASSERT_NE(fromBase.ParseFormat("2005", "%Y", base), nullptr);
  EXPECT_EQ(fromBase.GetValue(), DT(10, DT::Mar, 2005, 8, 9, 10).GetValue());
  // Without an explicit default, a value that is already set serves as its own.
  DT own(10, DT::Mar, 2004, 8, 9, 10);
  ASSERT_NE(own.ParseFormat("7", "%d"), nullptr);  // this value is the default
  EXPECT_EQ(own.GetValue(), DT(7, DT::Mar, 2004, 8, 9, 10).GetValue());
}

TEST_P(DateTextInZone, ParseFormatChecksDaysAndWeekDays) {
  const DT base(15, DT::Mar, 2004);
  // Rows with year 0 expect a failure, and their month and day are not read. Names match in any
  // letter case. A two-digit year of 29 means 2029 and one of 31 means 1931. %j counts days from
  // 1, so 060 is 31 + 29 in 2004, the leap day, and 366 fails in 2005. %w takes 0 to 6, so 7
  // fails.
  struct Row {
    const char* text;
    const char* format;
    int year;  // 0: fails
    DT::Month mon;
    int mday;
  } rows[] = {
      {"2005-06-15 3", "%Y-%m-%d %w", 2005, DT::Jun, 15},
      {"2005-06-15 7", "%Y-%m-%d %w", 0, DT::Jan, 0},
      {"31/04/05", "%d/%m/%y", 0, DT::Jan, 0},
      {"30/04/29", "%d/%m/%y", 2029, DT::Apr, 30},
      {"30/04/31", "%d/%m/%y", 1931, DT::Apr, 30},
      {"29/02/2004", "%d/%m/%Y", 2004, DT::Feb, 29},
      {"29/02/2005", "%d/%m/%Y", 0, DT::Jan, 0},
      {"060 2004", "%j %Y", 2004, DT::Feb, 29},
      {"366 2005", "%j %Y", 0, DT::Jan, 0},
      {"June 2005", "%B %Y", 2005, DT::Jun, 15},  // a month alone keeps the default's day
      {"20", "%d", 2004, DT::Mar, 20},            // a day alone keeps the default's month
      {"31 Apr", "%d %b", 0, DT::Jan, 0},
      {"sep 2005", "%b %Y", 2005, DT::Sep, 15},
      {"SATURDAY 18 JUN 2005", "%A %d %b %Y", 2005, DT::Jun, 18},
      {"Sun 18 Jun 2005", "%a %d %b %Y", 0, DT::Jan, 0},
      {"Sunday 18", "%a %d", 0, DT::Jan, 0},  // the full name is not an abbreviation
      {"05/06/15", "%y/%m/%d", 2005, DT::Jun, 15},
      {"x", "%", 0, DT::Jan, 0},
      {"12", "%q", 0, DT::Jan, 0},
      {"2005-06-15", "%Y/%m/%d", 0, DT::Jan, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    DT dt;
    // Passing base keeps the rows that lack a year, month or day independent of the current date.
    const char* end = dt.ParseFormat(r.text, r.format, base);
    if (r.year == 0) {
      EXPECT_EQ(end, nullptr);
      continue;
    }
    ASSERT_NE(end, nullptr);
    // Every successful row must consume its text up to the terminating null.
    EXPECT_EQ(*end, '\0');
    // The fields are read back in the local zone, the same one in which the text was understood.
    const DT::Tm tm = dt.GetTm();
    EXPECT_EQ(tm.year, r.year);
    EXPECT_EQ(tm.mon, r.mon);
    EXPECT_EQ(tm.mday, r.mday);
  }
  // A week day that contradicts the date fails after the value was set; a
  // failure before that leaves the value alone.
  DT dt(1, DT::Jan, 2001);
  // 15 June 2005 is a Wednesday, day 3, so the 4 contradicts it. The check compares against the
  // finished date, hence the value has already changed when null is returned.
  EXPECT_EQ(dt.ParseFormat("2005-06-15 4", "%Y-%m-%d %w"), nullptr);
  EXPECT_EQ(dt.GetValue(), DT(15, DT::Jun, 2005).GetValue());
  // 31 April is refused before anything is stored, so the date from the previous call remains.
  EXPECT_EQ(dt.ParseFormat("31/04/05", "%d/%m/%y"), nullptr);
  EXPECT_EQ(dt.GetValue(), DT(15, DT::Jun, 2005).GetValue());
  EXPECT_EQ(dt.ParseFormat(nullptr, "%d"), nullptr);
  EXPECT_EQ(dt.ParseFormat("1", nullptr), nullptr);
}

TEST_P(DateTextInZone, ParseFormatTimesOfDay) {
  const DT base(15, DT::Jun, 2005);
  // With %p, 12 AM becomes hour 0, 12 PM stays 12 and 7 PM becomes 19; 13 is no 12-hour value and
  // fails. A width limits the digits read: %1H%3M splits 0059 into 0 and 059. Without a width, one
  // digit is enough. Leading blanks are not skipped, and %X accepts both the 24-hour and the AM/PM
  // form.
  struct Row {
    const char* text;
    const char* format;
    int hour, min, sec, msec;  // hour -1: fails
  } rows[] = {
      {"12:00:01 AM", "%I:%M:%S %p", 0, 0, 1, 0},
      {"12:30 pm", "%I:%M %p", 12, 30, 0, 0},
      {"7 PM", "%I %p", 19, 0, 0, 0},
      {"7 XM", "%I %p", -1, 0, 0, 0},
      {"13 PM", "%I %p", -1, 0, 0, 0},
      {"23:59:59.999", "%H:%M:%S.%l", 23, 59, 59, 999},
      {"01:02:03 PM", "%r", 13, 2, 3, 0},
      {"21:15", "%R", 21, 15, 0, 0},
      {"21:15:16", "%T", 21, 15, 16, 0},
      {"21:15:16", "%X", 21, 15, 16, 0},
      {"09:15:16 AM", "%X", 9, 15, 16, 0},
      {"  8:5", "%H:%M", -1, 0, 0, 0},
      {"8:5", "%H:%M", 8, 5, 0, 0},
      {"123", "%3H", -1, 0, 0, 0},
      {"0059", "%1H%3M", 0, 59, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    DT dt;
    const char* end = dt.ParseFormat(r.text, r.format, base);
    if (r.hour < 0) {
      EXPECT_EQ(end, nullptr);
      continue;
    }
    ASSERT_NE(end, nullptr);
    const DT::Tm tm = dt.GetTm();
    // None of the formats holds a date, so the year must come from base.
    EXPECT_EQ(tm.year, 2005);
    EXPECT_EQ(tm.hour, r.hour);
    EXPECT_EQ(tm.min, r.min);
    EXPECT_EQ(tm.sec, r.sec);
    EXPECT_EQ(tm.msec, r.msec);
  }
}

TEST_P(DateTextInZone, ParseFormatOfLocaleForms) {
  DT dt;
  // %c accepts two shapes: the C locale's long form with names here, and a numeric date followed
  // by a time further down.
  ASSERT_NE(dt.ParseFormat("Wed Jun 15 14:30:05 2005", "%c"), nullptr);
  EXPECT_EQ(dt.GetValue(), DT(15, DT::Jun, 2005, 14, 30, 5).GetValue());
  // 15 June 2005 is a Wednesday, so a contradicting week day makes the long form fail as well.
  EXPECT_EQ(dt.ParseFormat("Thu Jun 15 14:30:05 2005", "%c"), nullptr);
  ASSERT_NE(dt.ParseFormat("06/15/05 14:30:05", "%c"), nullptr);
  EXPECT_EQ(dt.GetValue(), DT(15, DT::Jun, 2005, 14, 30, 5).GetValue());
  // %x reads month first outside Western Europe and Russia, day first there.
  DT::SetCountry(DT::Country_USA);
  // All three numbers would pass as a month or a day, so only the country decides: 4 March here, 3
  // April under the next setting.
  ASSERT_NE(dt.ParseFormat("03/04/05", "%x"), nullptr);
  EXPECT_EQ(dt.GetMonth(), DT::Mar);
  DT::SetCountry(DT::Country_EEC);
  ASSERT_NE(dt.ParseFormat("03/04/05", "%x"), nullptr);
  EXPECT_EQ(dt.GetMonth(), DT::Apr);
  // 14 cannot be a month, so the day-first reading fails and the other order is tried, although
  // the country is still the day-first one.
  ASSERT_NE(dt.ParseFormat("03/14/05", "%x"), nullptr);
  EXPECT_EQ(dt.GetMonth(), DT::Mar);
}

// ---- RFC 822 ----

TEST_P(DateTextInZone, Rfc822DatesNameAnInstant) {
  // The instant is the wall time less the offset: 14:30:05 +0200 is 12:30:05 UTC. Of the letters,
  // A adds one hour and Y takes off twelve. Two-digit years turn between 49 and 50, later than for
  // %y. The form is strict: a blank after the comma, exact letter case, two-digit hours and a full
  // four-digit offset. Since 0 marks a failing row, the epoch itself cannot be an expected value.
  struct Row {
    const char* text;
    int64_t want;  // 0: fails
  } rows[] = {
      {"Wed, 15 Jun 2005 14:30:05 +0200", UtcMs(2005, 6, 15, 12, 30, 5)},
      {"Wed, 15 Jun 2005 14:30:05 -0500", UtcMs(2005, 6, 15, 19, 30, 5)},
      {"Wed, 15 Jun 2005 14:30:05 EST", UtcMs(2005, 6, 15, 19, 30, 5)},
      {"Wed, 15 Jun 2005 14:30:05 GMT", UtcMs(2005, 6, 15, 14, 30, 5)},
      {"15 Jun 2005 14:30 Z", UtcMs(2005, 6, 15, 14, 30)},
      // Wall times that some local zones skip or repeat make no difference.
      {"30 Oct 2005 02:30:00 +1100", UtcMs(2005, 10, 29, 15, 30)},
      {"27 Mar 2005 02:30:00 +0100", UtcMs(2005, 3, 27, 1, 30)},
      {"30 Oct 2005 02:30:00 +0100", UtcMs(2005, 10, 30, 1, 30)},
      {"6 Nov 2005 01:30:00 EST", UtcMs(2005, 11, 6, 6, 30)},
      {"15 Jan 2005 14:30 A", UtcMs(2005, 1, 15, 15, 30)},
      {"15 Jan 2005 14:30 Y", UtcMs(2005, 1, 15, 2, 30)},
      {"15 Jan 2005 14:30 +0530", UtcMs(2005, 1, 15, 9, 0)},
      {"1 Jan 2050 00:00:00 PDT", UtcMs(2050, 1, 1, 7)},
      {"1 Jul 1950 12:00:00 +0000", UtcMs(1950, 7, 1, 12)},
      {"15 Jun 05 14:30 UT", UtcMs(2005, 6, 15, 14, 30)},  // two-digit years
      {"15 Jun 99 14:30 UT", UtcMs(1999, 6, 15, 14, 30)},
      {"15 Jun 49 14:30 UT", UtcMs(2049, 6, 15, 14, 30)},
      {"15 Jun 50 14:30 UT", UtcMs(1950, 6, 15, 14, 30)},
      {"Wed,15 Jun 2005 14:30:05 +0200", 0},
      {"15 jun 2005 14:30:05 +0200", 0},
      {"Jun 2005 14:30:05 +0200", 0},
      {"15 Jun 200 14:30 Z", 0},
      {"15 Jun 2005 14:30 J", 0},
      {"15 Jun 2005 14:30 z", 0},
      {"15 Jun 2005 14:30 XYZ", 0},
      {"15 Jun 2005 14:30 +02", 0},
      {"15 Jun 2005 14:30 ", 0},
      {"15 Jun 2005 1:30 Z", 0},
      {"31 Jun 2005 14:30 Z", 0},
      {"15 Jun 2005 25:30 Z", 0},
      {"15 Ju", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    // Starts from a known value so that a failing row can show that the parser stored nothing.
    DT dt(1, DT::Jan, 2001);
    const char* end = dt.ParseRfc822Date(r.text);
    if (r.want == 0) {
      EXPECT_EQ(end, nullptr);
      EXPECT_EQ(dt.GetValue(), DT(1, DT::Jan, 2001).GetValue());
      continue;
    }
    ASSERT_NE(end, nullptr);
    // The zone is part of the text used, so the end lies behind it, at the terminating null.
    EXPECT_EQ(end, r.text + std::strlen(r.text));
    // The instant itself is compared, not local fields, so the expected number holds in every zone
    // the test runs in.
    EXPECT_EQ(dt.GetValue(), r.want);
  }
  EXPECT_EQ(DT().ParseRfc822Date(nullptr), nullptr);
}

// ---- free-form dates and times ----

TEST_P(DateTextInZone, ParseDateUnderstandsWordsAndNumbers) {
  // The rows rely on the current day being Wednesday, 15 June 2005: "yesterday" is the 14th,
  // "Friday" the 17th and "Sunday" the 19th. A missing year is the current one, and 3/4 reads
  // month first. A week day must agree with a full date and cannot be joined by a year alone. A
  // number too large for an integer fails instead of wrapping.
  struct Row {
    const char* text;
    int year;  // 0: fails
    DT::Month mon;
    int mday;
    size_t used;
  } rows[] = {
      {"yesterday", 2005, DT::Jun, 14, 9},
      {"  Today!", 2005, DT::Jun, 15, 7},
      {"TOMORROW", 2005, DT::Jun, 16, 8},
      {"12 March 2005", 2005, DT::Mar, 12, 13},
      {"March 12 2005", 2005, DT::Mar, 12, 13},
      {"2005/03/12", 2005, DT::Mar, 12, 10},
      {"3/4", 2005, DT::Mar, 4, 3},
      {"Friday", 2005, DT::Jun, 17, 6},
      {"Sunday", 2005, DT::Jun, 19, 6},
      {"Wed 15 June 2005", 2005, DT::Jun, 15, 16},
      {"first 25", 2005, DT::Jan, 25, 8},
      {"the 5th", 0, DT::Jan, 0, 0},
      {"twentieth of May", 2005, DT::Jun, 20, 9},  // the scan ends at "of"
      {"twentieth May", 2005, DT::May, 20, 13},
      {"25 December 2005 14:00", 2005, DT::Dec, 25, 16},
      {"Friday 2005", 0, DT::Jan, 0, 0},
      {"32 March", 0, DT::Jan, 0, 0},
      {"15 2005", 0, DT::Jan, 0, 0},
      {"Thu 15 June 2005", 0, DT::Jan, 0, 0},
      {"31 February 2005", 0, DT::Jan, 0, 0},
      {"99999999999999999999 May", 0, DT::Jan, 0, 0},
      {"", 0, DT::Jan, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    DT dt(1, DT::Jan, 2001);
    const char* end = dt.ParseDate(r.text);
    if (r.year == 0) {
      EXPECT_EQ(end, nullptr);
      EXPECT_EQ(dt.GetValue(), DT(1, DT::Jan, 2001).GetValue());
      continue;
    }
    ASSERT_NE(end, nullptr);
    // The count starts at the beginning of the text and so includes skipped blanks: "  Today!"
    // uses 2 + 5 characters and stops before the exclamation mark. For "25 December 2005 14:00" it
    // is 16, which leaves the time unread.
    EXPECT_EQ(static_cast<size_t>(end - r.text), r.used);
    // A parsed date stands for local midnight, since no time of day is passed to the expected
    // value.
    EXPECT_EQ(dt.GetValue(), DT(static_cast<uint16_t>(r.mday), r.mon, r.year).GetValue());
  }
  EXPECT_EQ(DT().ParseDate(nullptr), nullptr);
}

TEST_P(DateTextInZone, ParseTimeOnTodaysDate) {
  // Words match in any letter case, a number alone is an hour, and minutes or seconds left out are
  // 0. An hour of -1 marks a row that must fail.
  struct Row {
    const char* text;
    int hour, min, sec;  // hour -1: fails
  } rows[] = {
      {"noon", 12, 0, 0},          {"Midnight", 0, 0, 0},   {"7 pm", 19, 0, 0},
      {"19:30", 19, 30, 0},        {"7:05:09 am", 7, 5, 9}, {"23", 23, 0, 0},
      {"11:59:59 PM", 23, 59, 59}, {"later", -1, 0, 0},
  };
  const DT today = DT::Today();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    DT dt;
    const char* end = dt.ParseTime(r.text);
    if (r.hour < 0) {
      EXPECT_EQ(end, nullptr);
      continue;
    }
    ASSERT_NE(end, nullptr);
    // The time is placed on the current local date, so the expected value is assembled from
    // today's fields.
    EXPECT_EQ(dt.GetValue(),
              DT(today.GetDay(), today.GetMonth(), today.GetYear(), static_cast<uint16_t>(r.hour),
                 static_cast<uint16_t>(r.min), static_cast<uint16_t>(r.sec))
                  .GetValue());
  }
  EXPECT_EQ(DT().ParseTime(nullptr), nullptr);
}

TEST_P(DateTextInZone, ParseDateTimeInEitherOrder) {
  const DT want(25, DT::Dec, 2005, 14);
  // The same moment in both orders. A date parser stops in front of "14:00" and a time parser
  // behind it, so either half can be read first and the other picked up from where it ended.
  const char* timeFirst = "14:00 25 December 2005";
  const char* dateFirst = "25 December 2005 14:00";
  DT a, b;
  // Comparing with the end of the text makes sure that the second half was consumed too.
  EXPECT_EQ(a.ParseDateTime(timeFirst), timeFirst + std::strlen(timeFirst));
  EXPECT_EQ(b.ParseDateTime(dateFirst), dateFirst + std::strlen(dateFirst));
  EXPECT_EQ(a.GetValue(), want.GetValue());
  EXPECT_EQ(b.GetValue(), want.GetValue());
  DT c;
  // Both halves are required: a valid date without a time is a failure.
  EXPECT_EQ(c.ParseDateTime("25 December 2005"), nullptr);
  EXPECT_EQ(c.ParseDateTime("noonish"), nullptr);
  EXPECT_EQ(c.ParseDateTime(nullptr), nullptr);
}

// ---- round trips ----

TEST_P(DateTextInZone, FormatThenParseGivesTheSameValue) {
  // Instants across 1900-2100 with leap days, both ends of the C library's
  // range, and both sides of daylight-saving switches of several zones
  // (outside the hour a switch back repeats).
  const int64_t stamps[] = {
      UtcMs(1900, 1, 1, 0, 0, 0, 1),
      UtcMs(1904, 2, 29, 12, 34, 56, 789),
      UtcMs(1969, 12, 31, 22),
      UtcMs(1970, 1, 1, 3, 0, 0, 5),
      UtcMs(2000, 2, 29, 23, 59, 59),
      UtcMs(2005, 3, 27, 1) - 1000,
      UtcMs(2005, 3, 27, 1),
      UtcMs(2005, 10, 30, 1) - 3601000,
      UtcMs(2005, 10, 30, 2),
      UtcMs(2007, 3, 11, 7) - 1000,
      UtcMs(2007, 3, 11, 7),
      UtcMs(2007, 11, 4, 7),
      UtcMs(2005, 10, 29, 16),
      UtcMs(2005, 3, 26, 17),
      UtcMs(2037, 12, 31, 12),
      UtcMs(2038, 1, 19, 3, 14, 6),
      UtcMs(2038, 1, 20),
      UtcMs(2096, 2, 29, 6, 0, 0, 999),
      UtcMs(2100, 12, 31, 23, 59, 59, 999),
  };
  const char* formats[] = {"%Y-%m-%d %H:%M:%S.%l", "%d/%m/%Y %I:%M:%S.%l %p", "%c.%l",
                           "%A %d %B %Y %H:%M:%S.%l"};
  // In Central Europe the clocks go back at 01:00 UTC on 30 October 2005, so local 02:00 to 03:00
  // occurs twice, from 00:00 to 02:00 UTC. The stamps at 23:59:59 and 02:00 UTC sit just outside.
  // 03:14:06 on 19 January 2038 is second 2147483646, one below the largest signed 32-bit value.
  for (int64_t ms : stamps) {
    for (const char* format : formats) {
      SCOPED_TRACE(testing::Message() << ms << " " << format);
      const DT dt(ms);
      // Written and read back in local time without a zone in the text, which is why an hour that
      // occurs twice could not be restored reliably.
      const kxString text = dt.Format(format);
      DT back;
      const char* end = back.ParseFormat(text.c_str(), format);
      ASSERT_NE(end, nullptr) << text.c_str();
      EXPECT_EQ(*end, '\0');
      EXPECT_EQ(back.GetValue(), ms) << text.c_str();
    }
    // Whole seconds through the C library's own formatting, and RFC 822.
    const int64_t whole = ms - ((ms % 1000) + 1000) % 1000;
    // whole is rounded down also for instants before 1970, where % gives a negative remainder: the
    // first stamp leaves -999, which becomes 1, so one millisecond is taken off.
    const DT dt(whole);
    DT back;
    // The formatted string is a temporary that dies at the end of this statement, so the returned
    // pointer may be compared with null but must not be followed later.
    ASSERT_NE(back.ParseFormat(dt.Format("%Y-%m-%d %H:%M:%S").c_str(), "%Y-%m-%d %H:%M:%S"),
              nullptr);
    EXPECT_EQ(back.GetValue(), whole);
    DT rfc;
    // The literal GMT is true only because the text is formatted in kUtc. As the text names its
    // zone, the result does not depend on the local one.
    ASSERT_NE(rfc.ParseRfc822Date(dt.Format("%a, %d %b %Y %H:%M:%S GMT", kUtc).c_str()), nullptr);
    EXPECT_EQ(rfc.GetValue(), whole);
  }
}

DATE_ZONE_SUITE(DateTextInZone);

}  // namespace
