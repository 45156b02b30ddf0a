// kxTimeSpan and kxDateSpan, the free operators of the date classes and the
// month and week-day steps.
#include <cstdio>
#include <string>

#include "dates/kxDateInternal.h"
#include "kxcore/kxDateTime.h"

using namespace kxdate;

namespace {

// Subtracting in unsigned arithmetic gives the lowest int64_t its true size, 2^63, which no
// int64_t can hold; negating n as a signed value would overflow there.
uint64_t Magnitude(int64_t n) {
  return n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

}  // namespace

// ---- kxTimeSpan ----

kxTimeSpan::kxTimeSpan(long hours, long minutes, long seconds, long milliseconds) {
  // The parts are carried up into one millisecond count, so none of them has to stay below 60 or
  // 1000: 1, 30, 15, 250 becomes 90 minutes, then 5415 seconds, then 5415250 ms.
  const int64_t totalMinutes = WrapAdd(WrapMul(hours, 60), minutes);
  const int64_t totalSeconds = WrapAdd(WrapMul(totalMinutes, 60), seconds);
  m_diff = WrapAdd(WrapMul(totalSeconds, 1000), milliseconds);
}

kxTimeSpan kxTimeSpan::Seconds(long n) { return kxTimeSpan(WrapMul(n, 1000)); }
kxTimeSpan kxTimeSpan::Minutes(long n) { return kxTimeSpan(WrapMul(n, 60000)); }
kxTimeSpan kxTimeSpan::Hours(long n) { return kxTimeSpan(WrapMul(n, 3600000)); }
// The count is narrowed to 32 bits before it becomes hours, unlike in Seconds, Minutes and Hours.
// Two days go through 48 hours to 172800000 ms.
kxTimeSpan kxTimeSpan::Days(long n) { return Hours(WrapMul32(static_cast<int32_t>(n), 24)); }
kxTimeSpan kxTimeSpan::Weeks(long n) { return Hours(WrapMul32(static_cast<int32_t>(n), 168)); }

// Integer division drops the part minute towards zero, so 119 seconds give 1 and -119 give -1.
int kxTimeSpan::GetMinutes() const { return static_cast<int>(GetSeconds() / 60); }

kxTimeSpan kxTimeSpan::Add(const kxTimeSpan& other) const {
  return kxTimeSpan(WrapAdd(m_diff, other.m_diff));
}

// Changes this span, while the const overload above returns a new one. On a span that is not
// const, a.Add(b) picks this overload even when just the result is wanted.
kxTimeSpan& kxTimeSpan::Add(const kxTimeSpan& other) {
  m_diff = WrapAdd(m_diff, other.m_diff);
  return *this;
}

kxTimeSpan kxTimeSpan::Subtract(const kxTimeSpan& other) const {
  return kxTimeSpan(WrapAdd(m_diff, WrapMul(other.m_diff, -1)));
}

kxTimeSpan& kxTimeSpan::Subtract(const kxTimeSpan& other) {
  m_diff = WrapAdd(m_diff, WrapMul(other.m_diff, -1));
  return *this;
}

kxTimeSpan kxTimeSpan::Multiply(int n) const { return kxTimeSpan(WrapMul(m_diff, n)); }

kxTimeSpan& kxTimeSpan::Multiply(int n) {
  m_diff = WrapMul(m_diff, n);
  return *this;
}

kxTimeSpan& kxTimeSpan::Neg() {
  m_diff = WrapMul(m_diff, -1);
  return *this;
}

kxTimeSpan kxTimeSpan::Negate() const { return kxTimeSpan(WrapMul(m_diff, -1)); }

kxTimeSpan kxTimeSpan::Abs() const { return m_diff < 0 ? Negate() : *this; }

// Compares sizes without the sign, so -5000 ms is longer than 3000 ms although operator> says the
// opposite.
bool kxTimeSpan::IsLongerThan(const kxTimeSpan& other) const {
  return Magnitude(m_diff) > Magnitude(other.m_diff);
}

bool kxTimeSpan::IsShorterThan(const kxTimeSpan& other) const {
  return Magnitude(m_diff) <= Magnitude(other.m_diff);
}

namespace {

// Units of kxTimeSpan::Format from the largest down.
enum SpanUnit { kWeek, kDay, kHour, kMinute, kSecond, kMillisecond };

struct SpanField {
  SpanUnit unit;
  int modulus;  // applied when a larger unit came earlier; 0: never reduced
  const char* numberFormat;
};

bool SpanFieldOf(char letter, SpanField* field) {
  switch (letter) {
    case 'E':
      *field = {kWeek, 0, "%d"};
      return true;
    case 'D':
      *field = {kDay, 7, "%d"};
      return true;
    case 'H':
      *field = {kHour, 24, "%02d"};
      return true;
    case 'M':
      *field = {kMinute, 60, "%02d"};
      return true;
    case 'S':
      *field = {kSecond, 60, "%02d"};
      return true;
    case 'l':
      *field = {kMillisecond, 1000, "%03d"};
      return true;
    default:
      return false;
  }
}

// Gives the whole span in the unit, not the remainder left by larger units; FormatSpanText reduces
// it afterwards. 5405000 ms is 90 for kMinute and 5405 for kSecond.
int32_t SpanCount(const kxTimeSpan& span, SpanUnit unit) {
  const int64_t ms = span.GetValue();
  switch (unit) {
    case kWeek:
      return span.GetWeeks();
    case kDay:
      return span.GetDays();
    case kHour:
      return span.GetHours();
    case kMinute:
      return static_cast<int32_t>(ms / 1000 / 60);
    case kSecond:
      return static_cast<int32_t>(ms / 1000);
    case kMillisecond:
      return static_cast<int32_t>(ms);
  }
  return 0;
}

// An int32_t takes at most 11 characters, so the buffer has room to spare. snprintf reports an
// error with a negative length, and then nothing is appended.
void AppendNumber(std::string* out, const char* format, int32_t n) {
  char buffer[32];
  const int length = std::snprintf(buffer, sizeof buffer, format, n);
  if (length > 0) out->append(buffer, static_cast<size_t>(length));
}

}  // namespace

// The largest unit met so far is shown in full and smaller ones after it as remainders. For
// 5405000 ms, "%M:%S" gives "90:05", since 5405 % 60 is 5, but "%S" alone gives "5405". The order
// in the format matters: "%S %M" gives "5405 90".
std::string kxdate::FormatSpanText(const kxTimeSpan& span, const char* format) {
  std::string out;
  // Starting at the smallest unit means the first field is never reduced, whichever it is.
  SpanUnit largest = kMillisecond;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    const char letter = *++p;
    // The increment above has reached the terminator, so the loop must end here; another ++p would
    // read past the string.
    if (letter == '\0') {
      KX_DATE_CHECK_FAILED("_T(\"invalid format character\")");
      break;
    }
    SpanField field;
    if (letter == '%') {
      out += '%';
    } else if (SpanFieldOf(letter, &field)) {
      int32_t n = SpanCount(span, field.unit);
      // Relies on SpanUnit running from large to small. No unit sorts before kWeek, so its modulus
      // of 0 is never used as a divisor.
      if (largest < field.unit) {
        n %= field.modulus;
      } else {
        largest = field.unit;
      }
      AppendNumber(&out, field.numberFormat, n);
    } else {
      KX_DATE_CHECK_FAILED("_T(\"invalid format character\")");
      out += letter;
    }
  }
  return out;
}

// ---- kxDateSpan ----

int kxDateSpan::GetTotalDays() const { return WrapAdd32(WrapMul32(m_weeks, 7), m_days); }

// The copy is not const, so this calls the overload that changes it; calling Add on *this here
// would recurse without end.
kxDateSpan kxDateSpan::Add(const kxDateSpan& other) const {
  kxDateSpan copy(*this);
  return copy.Add(other);
}

// The fields are added separately with no carry between them: 11 months plus 2 months stays 13
// months and adds no year.
kxDateSpan& kxDateSpan::Add(const kxDateSpan& other) {
  m_years = WrapAdd32(m_years, other.m_years);
  m_months = WrapAdd32(m_months, other.m_months);
  m_weeks = WrapAdd32(m_weeks, other.m_weeks);
  m_days = WrapAdd32(m_days, other.m_days);
  return *this;
}

kxDateSpan kxDateSpan::Subtract(const kxDateSpan& other) const {
  kxDateSpan copy(*this);
  return copy.Subtract(other);
}

// Negate builds a separate span before Add changes any field, so subtracting a span from itself
// gives zero in each field.
kxDateSpan& kxDateSpan::Subtract(const kxDateSpan& other) { return Add(other.Negate()); }

kxDateSpan kxDateSpan::Multiply(int n) const {
  kxDateSpan copy(*this);
  return copy.Multiply(n);
}

kxDateSpan& kxDateSpan::Multiply(int n) {
  m_years = WrapMul32(m_years, n);
  m_months = WrapMul32(m_months, n);
  m_weeks = WrapMul32(m_weeks, n);
  m_days = WrapMul32(m_days, n);
  return *this;
}

kxDateSpan& kxDateSpan::Neg() { return Multiply(-1); }

kxDateSpan kxDateSpan::Negate() const { return Multiply(-1); }

// ---- free operators ----

kxDateTime operator+(const kxDateTime& dt, const kxTimeSpan& ts) { return dt.Add(ts); }
kxDateTime operator-(const kxDateTime& dt, const kxTimeSpan& ts) { return dt.Subtract(ts); }
kxDateTime operator+(const kxDateTime& dt, const kxDateSpan& ds) { return dt.Add(ds); }
kxDateTime operator-(const kxDateTime& dt, const kxDateSpan& ds) { return dt.Subtract(ds); }
kxTimeSpan operator-(const kxDateTime& a, const kxDateTime& b) { return a.Subtract(b); }

bool operator<(const kxDateTime& a, const kxDateTime& b) { return a.GetValue() < b.GetValue(); }
bool operator<=(const kxDateTime& a, const kxDateTime& b) { return a.GetValue() <= b.GetValue(); }
bool operator>(const kxDateTime& a, const kxDateTime& b) { return a.GetValue() > b.GetValue(); }
bool operator>=(const kxDateTime& a, const kxDateTime& b) { return a.GetValue() >= b.GetValue(); }
bool operator==(const kxDateTime& a, const kxDateTime& b) { return a.GetValue() == b.GetValue(); }
bool operator!=(const kxDateTime& a, const kxDateTime& b) { return a.GetValue() != b.GetValue(); }

// Const operands select the const overloads of the span classes, so the operators leave both sides
// unchanged.
kxTimeSpan operator+(const kxTimeSpan& a, const kxTimeSpan& b) { return a.Add(b); }
kxTimeSpan operator-(const kxTimeSpan& a, const kxTimeSpan& b) { return a.Subtract(b); }
kxTimeSpan operator*(const kxTimeSpan& ts, int n) { return ts.Multiply(n); }
kxTimeSpan operator*(int n, const kxTimeSpan& ts) { return ts.Multiply(n); }
bool operator<(const kxTimeSpan& a, const kxTimeSpan& b) { return a.GetValue() < b.GetValue(); }
bool operator<=(const kxTimeSpan& a, const kxTimeSpan& b) { return a.GetValue() <= b.GetValue(); }
bool operator>(const kxTimeSpan& a, const kxTimeSpan& b) { return a.GetValue() > b.GetValue(); }
bool operator>=(const kxTimeSpan& a, const kxTimeSpan& b) { return a.GetValue() >= b.GetValue(); }
bool operator==(const kxTimeSpan& a, const kxTimeSpan& b) { return a.GetValue() == b.GetValue(); }
bool operator!=(const kxTimeSpan& a, const kxTimeSpan& b) { return a.GetValue() != b.GetValue(); }

kxDateSpan operator+(const kxDateSpan& a, const kxDateSpan& b) { return a.Add(b); }
kxDateSpan operator-(const kxDateSpan& a, const kxDateSpan& b) { return a.Subtract(b); }
kxDateSpan operator*(const kxDateSpan& ds, int n) { return ds.Multiply(n); }
kxDateSpan operator*(int n, const kxDateSpan& ds) { return ds.Multiply(n); }

// Weeks and days are compared as one day total, but months are not turned into years: 1 week
// equals 7 days, while 12 months differ from 1 year.
bool operator==(const kxDateSpan& a, const kxDateSpan& b) {
  return a.GetYears() == b.GetYears() && a.GetMonths() == b.GetMonths() &&
         a.GetTotalDays() == b.GetTotalDays();
}

bool operator!=(const kxDateSpan& a, const kxDateSpan& b) { return !(a == b); }

// ---- steps ----
// A value that is already out of range is reported and left as it is.

namespace {

// Steps value one forward or back within first..invalid - 1; stepping back
// from first gives invalid.
template <typename T>
void Step(T& value, T first, T invalid, bool forward, const char* what) {
  if (value < first || value >= invalid) {
    AssertFailed(what);
    return;
  }
  // Going forward needs no test for the end, because the last valid value plus one is the invalid
  // marker itself. This holds while the enumerators are consecutive and the marker comes last.
  if (forward) {
    value = static_cast<T>(value + 1);
  } else {
    value = value == first ? invalid : static_cast<T>(value - 1);
  }
}

}  // namespace

// There is no wrap to Jan: the value before Inv_Month steps to Inv_Month, which ends a loop over
// the months, and a further call is reported.
void kxNextMonth(kxDateTime::Month& month) {
  Step(month, kxDateTime::Jan, kxDateTime::Inv_Month, true, "invalid month");
}

void kxPrevMonth(kxDateTime::Month& month) {
  Step(month, kxDateTime::Jan, kxDateTime::Inv_Month, false, "invalid month");
}

void kxNextWDay(kxDateTime::WeekDay& wday) {
  Step(wday, kxDateTime::Sun, kxDateTime::Inv_WeekDay, true, "invalid week day");
}

void kxPrevWDay(kxDateTime::WeekDay& wday) {
  Step(wday, kxDateTime::Sun, kxDateTime::Inv_WeekDay, false, "invalid week day");
}
