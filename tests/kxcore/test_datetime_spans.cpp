// kxTimeSpan, kxDateSpan and the month and week-day steps.
#include <gtest/gtest.h>

#include <climits>

#include "kxcore/kxDateTime.h"

using DT = kxDateTime;

namespace {

TEST(TimeSpan, ConstructionAndUnits) {
  const kxTimeSpan span(1, 2, 3, 4);
  // The four fields add up in milliseconds: 3600000 + 120000 + 3000 + 4.
  EXPECT_EQ(span.GetValue(), 3723004);
  EXPECT_EQ(span.GetMilliseconds(), 3723004);
  EXPECT_EQ(span.GetSeconds(), 3723);
  // Each getter converts the whole span, not the field it was built from: 3723 seconds are 62 full
  // minutes, not 2.
  EXPECT_EQ(span.GetMinutes(), 62);
  EXPECT_EQ(span.GetHours(), 1);
  EXPECT_EQ(kxTimeSpan().GetValue(), 0);

  // The fields may have mixed signs and are simply summed: -1 hour and 30 minutes give -3600000 +
  // 1800000 = -1800000.
  struct Case {
    kxTimeSpan span;
    int64_t ms;
  } cases[] = {
      {kxTimeSpan::Second(), 1000},       {kxTimeSpan::Seconds(-3), -3000},
      {kxTimeSpan::Minute(), 60000},      {kxTimeSpan::Minutes(90), 5400000},
      {kxTimeSpan::Hour(), 3600000},      {kxTimeSpan::Hours(-2), -7200000},
      {kxTimeSpan::Day(), 86400000},      {kxTimeSpan::Days(3), 259200000},
      {kxTimeSpan::Week(), 604800000},    {kxTimeSpan::Weeks(-2), -1209600000},
      {kxTimeSpan(0, 0, -90, 0), -90000}, {kxTimeSpan(-1, 30), -1800000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.span.GetValue(), c.ms);
}

TEST(TimeSpan, UnitsTruncateTowardZero) {
  // -90 seconds are -1.5 minutes, which gives -1 where rounding down would give -2.
  const kxTimeSpan back(0, 0, -90, 0);
  EXPECT_EQ(back.GetMinutes(), -1);
  EXPECT_EQ(back.GetSeconds(), -90);
  EXPECT_EQ(back.Abs().GetValue(), 90000);
  EXPECT_TRUE(back.IsNegative());
  EXPECT_FALSE(back.IsPositive());
  // 8 days and 1 hour are 193 hours; the spare hour is dropped from the days and the spare day
  // from the weeks.
  const kxTimeSpan eightDays = kxTimeSpan::Days(8) + kxTimeSpan::Hour();
  EXPECT_EQ(eightDays.GetDays(), 8);
  EXPECT_EQ(eightDays.GetWeeks(), 1);
  EXPECT_EQ((-kxTimeSpan::Days(13)).GetWeeks(), -1);
}

TEST(TimeSpan, NotOperatorIsTrueForANonZeroSpan) {
  // operator! is the opposite of IsNull.
  EXPECT_FALSE(!kxTimeSpan());
  EXPECT_TRUE(kxTimeSpan().IsNull());
  EXPECT_TRUE(!kxTimeSpan::Second());
  EXPECT_FALSE(kxTimeSpan::Second().IsNull());
  // The sign plays no part; a negative span is non-zero too.
  EXPECT_TRUE(!kxTimeSpan::Seconds(-1));
}

TEST(TimeSpan, LengthComparisonsIgnoreTheDirection) {
  const kxTimeSpan forth = kxTimeSpan::Minutes(5);
  const kxTimeSpan back = kxTimeSpan::Minutes(-5);
  // Both spans are 5 minutes long, and equal lengths count as shorter, never as longer.
  EXPECT_TRUE(forth.IsShorterThan(back));
  EXPECT_FALSE(forth.IsLongerThan(back));
  EXPECT_TRUE(kxTimeSpan::Hours(-1).IsLongerThan(forth));
  EXPECT_TRUE(forth.IsShorterThan(kxTimeSpan::Hours(-1)));
  // Signed comparisons with the operators.
  EXPECT_TRUE(back < forth);
  EXPECT_TRUE(back <= forth && forth > back && forth >= back && back != forth);
  EXPECT_TRUE(forth == kxTimeSpan(int64_t{300000}));
  EXPECT_TRUE(forth.IsEqualTo(kxTimeSpan(0, 5)));
}

TEST(TimeSpan, ArithmeticInPlaceAndOnCopies) {
  kxTimeSpan span = kxTimeSpan::Hour();
  // The cast selects the const overload of Add, which leaves span at one hour and returns the sum
  // as a new value.
  const kxTimeSpan copy = static_cast<const kxTimeSpan&>(span).Add(kxTimeSpan::Minute());
  EXPECT_EQ(span.GetValue(), 3600000);
  EXPECT_EQ(copy.GetValue(), 3660000);
  span += kxTimeSpan::Minute();
  span -= kxTimeSpan::Second();
  EXPECT_EQ(span.GetValue(), 3659000);
  // 3659000 times -2; the factor may be negative and then turns the direction as well.
  span *= -2;
  EXPECT_EQ(span.GetValue(), -7318000);
  // Negate returns a changed copy, as the unchanged span on the next line shows, while Neg below
  // changes the object itself.
  EXPECT_EQ(span.Negate().GetValue(), 7318000);
  EXPECT_EQ(span.GetValue(), -7318000);
  span.Neg();
  EXPECT_EQ(span.GetValue(), 7318000);
  EXPECT_EQ((-span).GetValue(), -7318000);  // unary minus negates in place
  EXPECT_EQ(span.GetValue(), -7318000);
  EXPECT_EQ((kxTimeSpan::Second() * 3).GetValue(), 3000);
  EXPECT_EQ((3 * kxTimeSpan::Second()).GetValue(), 3000);
  EXPECT_EQ((kxTimeSpan::Second() - kxTimeSpan::Minute()).GetValue(), -59000);
  // The cast selects the const Multiply. The temporary span lives until the end of the full
  // expression, so the reference stays valid for the whole chain.
  EXPECT_EQ(static_cast<const kxTimeSpan&>(kxTimeSpan::Second()).Multiply(5).GetValue(), 5000);
}

TEST(TimeSpan, OverflowWrapsLikeTwosComplement) {
  // Signed overflow is undefined in C++, so the wrapped results expected here cannot be left to
  // plain signed arithmetic.
  const kxTimeSpan top(int64_t{INT64_MAX});
  EXPECT_EQ((top + kxTimeSpan(int64_t{1})).GetValue(), INT64_MIN);
  EXPECT_EQ((kxTimeSpan(int64_t{INT64_MIN}) - kxTimeSpan(int64_t{1})).GetValue(), INT64_MAX);
  // The smallest value has no positive counterpart in 64 bits, so negating it gives the same value
  // back.
  EXPECT_EQ(kxTimeSpan(int64_t{INT64_MIN}).Negate().GetValue(), INT64_MIN);
  // Twice INT64_MAX is 2^64 - 2, which reads as -2 in 64 signed bits.
  EXPECT_EQ((top * 2).GetValue(), -2);
  // Days and weeks form their hour count in 32 bits.
  EXPECT_EQ(kxTimeSpan::Days(100000000).GetValue(), int64_t{-1894967296} * 3600000);
  // 20000000 weeks of 168 hours are 3360000000 hours, beyond the 32-bit limit, so the count wraps
  // to -934967296 before it is scaled to milliseconds.
  EXPECT_EQ(kxTimeSpan::Weeks(20000000).GetValue(),
            int64_t{static_cast<int32_t>(3360000000u)} * 3600000);
  // The expected product is formed unsigned so that the test itself has no signed overflow. With a
  // 64-bit long it wraps; with a 32-bit long it fits.
  EXPECT_EQ(kxTimeSpan(LONG_MAX, 0).GetValue(),
            static_cast<int64_t>(static_cast<uint64_t>(LONG_MAX) * 3600000u));
}

TEST(DateSpan, FieldsAndTotalDays) {
  kxDateSpan span(1, 2, 3, 4);
  EXPECT_EQ(span.GetYears(), 1);
  EXPECT_EQ(span.GetMonths(), 2);
  EXPECT_EQ(span.GetWeeks(), 3);
  EXPECT_EQ(span.GetDays(), 4);
  // 3 * 7 + 4: only weeks and days are counted, because years and months have no fixed length in
  // days.
  EXPECT_EQ(span.GetTotalDays(), 25);
  // The setters replace fields and can be chained; one week less one day makes 6.
  span.SetYears(-1).SetMonths(0).SetWeeks(1).SetDays(-1);
  EXPECT_EQ(span.GetTotalDays(), 6);
  EXPECT_EQ(kxDateSpan::Year().GetYears(), 1);
  EXPECT_EQ(kxDateSpan::Months(5).GetMonths(), 5);
  EXPECT_EQ(kxDateSpan::Weeks(2).GetWeeks(), 2);
  EXPECT_EQ(kxDateSpan::Days(-9).GetDays(), -9);
}

TEST(DateSpan, EqualityComparesTotalDays) {
  EXPECT_TRUE(kxDateSpan::Week() == kxDateSpan::Days(7));
  EXPECT_FALSE(kxDateSpan::Month() == kxDateSpan::Days(30));
  EXPECT_TRUE(kxDateSpan::Month() != kxDateSpan::Days(30));
  // One week and one day equal eight days, so weeks and days are compared as a sum and not field
  // by field.
  EXPECT_TRUE(kxDateSpan(0, 0, 1, 1) == kxDateSpan(0, 0, 0, 8));
  // Both sides total 0 days, so the total alone would make them equal. Years and months are
  // compared as well, and 12 months are not turned into a year.
  EXPECT_FALSE(kxDateSpan::Year() == kxDateSpan::Months(12));
}

TEST(DateSpan, Arithmetic) {
  const kxDateSpan span(1, 2, 3, 4);
  // The factor applies to each of the four fields separately, with nothing carried from one to the
  // next.
  const kxDateSpan twice = span * -2;
  EXPECT_EQ(twice.GetYears(), -2);
  EXPECT_EQ(twice.GetMonths(), -4);
  EXPECT_EQ(twice.GetWeeks(), -6);
  EXPECT_EQ(twice.GetDays(), -8);
  EXPECT_TRUE((-2 * span) == twice);
  EXPECT_TRUE(span + span == span * 2);
  EXPECT_TRUE(span - span == kxDateSpan());
  kxDateSpan in(span);
  in += kxDateSpan::Days(1);
  in -= kxDateSpan::Years(1);
  // Only the years and days have moved; the untouched months and weeks show that the fields do not
  // mix.
  EXPECT_TRUE(in == kxDateSpan(0, 2, 3, 5));
  in *= 3;
  EXPECT_TRUE(in == kxDateSpan(0, 6, 9, 15));
  in.Neg();
  EXPECT_EQ(in.GetMonths(), -6);
  // Unary minus changes the object itself, as with kxTimeSpan, so the next line finds 6 and not
  // -6.
  EXPECT_EQ((-in).GetMonths(), 6);
  EXPECT_EQ(in.GetMonths(), 6);
  EXPECT_EQ(in.Negate().GetDays(), -15);
  // The 32-bit fields wrap.
  EXPECT_EQ((kxDateSpan::Days(INT_MAX) + kxDateSpan::Day()).GetDays(), INT_MIN);
  // 7 * (2^31 - 1) modulo 2^32 is 2147483641. The unsigned factor keeps the test's own product
  // well defined.
  EXPECT_EQ(kxDateSpan::Weeks(INT_MAX).GetTotalDays(), static_cast<int>(INT_MAX * 7u));
}

TEST(CalendarSteps, MonthsAndWeekDaysEndAtTheInvalidValue) {
  int months = 0;
  // The loop ends only because stepping past December gives Inv_Month; a step that wrapped to
  // January would run for ever.
  for (DT::Month m = DT::Jan; m < DT::Inv_Month; kxNextMonth(m)) ++months;
  EXPECT_EQ(months, 12);
  int days = 0;
  for (DT::WeekDay d = DT::Sun; d < DT::Inv_WeekDay; kxNextWDay(d)) ++days;
  EXPECT_EQ(days, 7);

  // Steps change their argument in place. Leaving the year at either end gives Inv_Month, and
  // stepping from Inv_Month in either direction stays there.
  struct MonthCase {
    DT::Month from;
    void (*step)(DT::Month&);
    DT::Month to;
  } monthCases[] = {
      {DT::Dec, kxNextMonth, DT::Inv_Month},       {DT::Jan, kxNextMonth, DT::Feb},
      {DT::Jan, kxPrevMonth, DT::Inv_Month},       {DT::Dec, kxPrevMonth, DT::Nov},
      {DT::Inv_Month, kxNextMonth, DT::Inv_Month}, {DT::Inv_Month, kxPrevMonth, DT::Inv_Month}};
  for (const MonthCase& c : monthCases) {
    DT::Month m = c.from;
    c.step(m);
    EXPECT_EQ(m, c.to) << c.from;
  }
  // The week runs from Sunday to Saturday, so going back from Sunday or on from Saturday leaves
  // it.
  struct DayCase {
    DT::WeekDay from;
    void (*step)(DT::WeekDay&);
    DT::WeekDay to;
  } dayCases[] = {{DT::Sat, kxNextWDay, DT::Inv_WeekDay},
                  {DT::Sun, kxPrevWDay, DT::Inv_WeekDay},
                  {DT::Mon, kxPrevWDay, DT::Sun},
                  {DT::Fri, kxNextWDay, DT::Sat},
                  {DT::Inv_WeekDay, kxNextWDay, DT::Inv_WeekDay}};
  for (const DayCase& c : dayCases) {
    DT::WeekDay d = c.from;
    c.step(d);
    EXPECT_EQ(d, c.to) << c.from;
  }
}

}  // namespace
