// Text output of the date classes: month and week-day names, AM/PM strings,
// kxDateTime::Format with its fixed forms, and kxTimeSpan::Format.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dates/kxDateInternal.h"
#include "kxcore/kxDateTime.h"
#include "kxcore/kxString.h"
#include "port/kxTimeServices.h"

using namespace kxdate;

namespace {

kxString ToKxString(const std::string& text) {
  return kxString(text.data(), static_cast<uint32>(text.size()));
}

bool IsValidMonth(int month) { return month >= kxDateTime::Jan && month <= kxDateTime::Dec; }

// 1 for 1 January; 0 for a breakdown without a valid month.
int DayOfYear(const kxDateTime::Tm& tm) {
  if (!IsValidMonth(tm.mon)) return 0;
  return kCumulatedDays[IsGregorianLeap(tm.year)][tm.mon] + tm.mday;
}

// strftime of a structure that only holds a time of day.
std::string FormatTimeOfDay(const char* format, const kxDateTime::Tm& tm) {
  struct tm timeOfDay = MakeCTm(1, 0, 76, 0);
  timeOfDay.tm_hour = tm.hour;
  timeOfDay.tm_min = tm.min;
  timeOfDay.tm_sec = tm.sec;
  std::string out;
  FormatCTm(format, timeOfDay, &out);
  return out;
}

std::string NumberText(const char* format, long n) {
  // Widths are honoured up to the size of the C library path's buffer.
  char buffer[4096];
  const int length = std::snprintf(buffer, sizeof buffer, format, n);
  if (length < 0) return std::string();
  return std::string(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));
}

// Years this far apart share their calendar between 1901 and 2099.
constexpr int kSameCalendarYears = 28;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Replaces the year's own fields in `text`, the C library's output for the
// substitute year: the runs of digits that differ in `other`, the same output
// for a year 28 later (same calendar), so that other fields holding the same
// digits stay. A run of the year's width takes the real year, a shorter one
// its last two digits.
std::string ReplaceYearFields(const std::string& text, const std::string& other, int substitute,
                              int realYear) {
  if (other.size() != text.size()) return text;
  const size_t yearWidth = NumberText("%ld", substitute).size();
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end == at) {
      out += text[at++];
      continue;
    }
    const std::string run = text.substr(at, end - at);
    if (run == other.substr(at, end - at)) {
      out += run;
    } else {
      out += run.size() >= yearWidth ? NumberText("%04ld", realYear)
                                     : NumberText("%02ld", realYear % 100);
    }
    at = end;
  }
  return out;
}

// %c and %x outside the C library's range: the C library formats a year with
// the same calendar (same week days, same leap state), whose fields then
// take the real year.
std::string FormatLocaleDate(char letter, kxDateTime::Tm tm) {
  if (!IsValidMonth(tm.mon)) {
    AssertFailed("invalid month");
    return std::string();
  }
  const int realYear = tm.year;
  const int r28 = realYear % 28;
  int substitute = r28 < 10 ? 1988 + r28 : 1960 + r28;
  const int c1 = substitute / 100;
  const int c2 = realYear / 100;
  int lost = (c1 - c2) - (c1 / 4 - c2 / 4);
  while (lost % 7 != 0) {
    lost += substitute % 4 != 0 ? 1 : 2;
    ++substitute;
  }
  KX_DATE_ASSERT(substitute < 2030, "logic error in kxDateTime::Format");

  struct tm ctm = MakeCTm(tm.mday, tm.mon, substitute - 1900, 0);
  ctm.tm_hour = tm.hour;
  ctm.tm_min = tm.min;
  ctm.tm_sec = tm.sec;
  ctm.tm_wday = tm.GetWeekDay();
  ctm.tm_yday = DayOfYear(tm) - 1;
  const char* format = letter == 'c' ? "%c" : "%x";
  std::string text;
  FormatCTm(format, ctm, &text);
  ctm.tm_year += kSameCalendarYears;
  std::string other;
  FormatCTm(format, ctm, &other);
  return ReplaceYearFields(text, other, substitute, realYear);
}

bool IsWidthCharacter(char c) { return c == '-' || c == '+' || c == ' ' || (c >= '0' && c <= '9'); }

// printf format of a run of flags and width digits: the leading flags, then
// the width (limited to what NumberText keeps), whatever else the run holds
// being left out.
std::string NumberFormatOfRun(const std::string& run) {
  const size_t flagsEnd = run.find_first_not_of("-+ 0");
  const std::string flags = run.substr(0, flagsEnd);
  long width = 0;
  if (flagsEnd != std::string::npos) {
    for (size_t i = flagsEnd; i < run.size() && run[i] >= '0' && run[i] <= '9'; ++i) {
      width = std::min(width * 10 + (run[i] - '0'), 4095L);
    }
  }
  return "%" + flags + (width > 0 ? std::to_string(width) : std::string()) + "ld";
}

const char* DefaultNumberFormat(char letter) {
  switch (letter) {
    case 'Y':
      return "%04ld";
    case 'j':
    case 'l':
      return "%03ld";
    case 'w':
      return "%ld";
    default:
      return "%02ld";
  }
}

// Appends the text of one conversion letter; false for an unknown letter.
bool AppendConversion(const kxDateTime& dt, kxDateTime::Tm& tm, const kxDateTime::TimeZone& tz,
                      char letter, const std::string& numberFormat, std::string* out) {
  const char* number = numberFormat.c_str();
  switch (letter) {
    case 'a':
    case 'A':
      *out += WeekDayNameText(tm.GetWeekDay(),
                              letter == 'a' ? kxDateTime::Name_Abbr : kxDateTime::Name_Full);
      return true;
    case 'b':
    case 'B':
      *out += MonthNameText(tm.mon, letter == 'b' ? kxDateTime::Name_Abbr : kxDateTime::Name_Full);
      return true;
    case 'c':
    case 'x':
      *out += FormatLocaleDate(letter, tm);
      return true;
    case 'd':
      *out += NumberText(number, tm.mday);
      return true;
    case 'H':
      *out += NumberText(number, tm.hour);
      return true;
    case 'I':
      *out += NumberText(number, tm.hour > 12 ? tm.hour - 12 : tm.hour == 0 ? 12 : tm.hour);
      return true;
    case 'j':
      *out += NumberText(number, DayOfYear(tm));
      return true;
    case 'l':
      *out += NumberText(number, tm.msec);
      return true;
    case 'm':
      *out += NumberText(number, tm.mon + 1);
      return true;
    case 'M':
      *out += NumberText(number, tm.min);
      return true;
    case 'p':
      *out += FormatTimeOfDay("%p", tm);
      return true;
    case 'S':
      *out += NumberText(number, tm.sec);
      return true;
    case 'U':
      *out += NumberText(number, dt.GetWeekOfYear(kxDateTime::Sunday_First, tz));
      return true;
    case 'W':
      *out += NumberText(number, dt.GetWeekOfYear(kxDateTime::Monday_First, tz));
      return true;
    case 'w':
      *out += NumberText(number, tm.GetWeekDay());
      return true;
    case 'X':
      *out += FormatTimeOfDay("%X", tm);
      return true;
    case 'y':
      *out += NumberText(number, tm.year % 100);
      return true;
    case 'Y':
      *out += NumberText(number, tm.year);
      return true;
    case 'Z':
      *out += FormatTimeOfDay("%Z", tm);
      return true;
    case '%':
      *out += '%';
      return true;
    default:
      return false;
  }
}

// The conversions done here rather than by the C library: milliseconds, and
// dates outside its range.
std::string FormatOwn(const kxDateTime& dt, const char* format, const kxDateTime::TimeZone& tz) {
  kxDateTime::Tm tm = dt.GetTm(tz);
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    std::string numberFormat = DefaultNumberFormat(*p);
    if (IsWidthCharacter(*p)) {
      const char* run = p;
      while (IsWidthCharacter(*p)) ++p;
      numberFormat = NumberFormatOfRun(std::string(run, p));
    }
    if (*p == '\0') {
      KX_DATE_CHECK_FAILED("_T(\"missing format at the end of string\")");
      out += '%';
      break;
    }
    if (!AppendConversion(dt, tm, tz, *p, numberFormat, &out)) {
      KX_DATE_CHECK_FAILED("_T(\"unknown format specificator\")");
      out += *p;
    }
  }
  return out;
}

// The whole format through strftime, for values the C library can break down.
bool FormatWithCLibrary(int32_t ticks, const char* format, const kxDateTime::TimeZone& tz,
                        std::string* out) {
  struct tm ctm;
  if (IsLocalZone(tz)) {
    if (!kxtime::LocalBreakdown(ticks, &ctm)) {
      KX_DATE_CHECK_FAILED("tm_T(\"localtime() failed\")");
      return true;
    }
  } else {
    const int64_t shifted = static_cast<int64_t>(ticks) + tz.GetOffset();
    if (shifted < 0) return false;
    if (!kxtime::UtcBreakdown(shifted, &ctm)) {
      KX_DATE_CHECK_FAILED("tm_T(\"gmtime() failed\")");
      return true;
    }
  }
  if (!FormatCTm(format, ctm, out)) KX_DATE_CHECK_FAILED("_T(\"strftime() failed\")");
  return true;
}

}  // namespace

// ---- names ----

std::string kxdate::MonthNameText(kxDateTime::Month month, kxDateTime::NameFlags flags) {
  if (!IsValidMonth(month)) {
    KX_DATE_CHECK_FAILED("month != Inv_Month_T(\"invalid month\")");
    return std::string();
  }
  std::string name;
  if (!FormatCTm(flags == kxDateTime::Name_Abbr ? "%b" : "%B", MakeCTm(1, month, 76, -1), &name)) {
    KX_DATE_CHECK_FAILED("_T(\"strftime() failed\")");
  }
  return name;
}

std::string kxdate::WeekDayNameText(kxDateTime::WeekDay wday, kxDateTime::NameFlags flags) {
  if (wday < kxDateTime::Sun || wday >= kxDateTime::Inv_WeekDay) {
    KX_DATE_CHECK_FAILED("wday != Inv_WeekDay_T(\"invalid weekday\")");
    return std::string();
  }
  // 28 November 1999 is a Sunday.
  struct tm tm = MakeCTm(28 + wday, 10, 99, -1);
  tm.tm_wday = wday;
  std::string name;
  if (!FormatCTm(flags == kxDateTime::Name_Abbr ? "%a" : "%A", tm, &name)) {
    KX_DATE_CHECK_FAILED("_T(\"strftime() failed\")");
  }
  return name;
}

std::string kxdate::AmPmText(bool afternoon) {
  struct tm tm = MakeCTm(1, 0, 76, -1);
  tm.tm_hour = afternoon ? 13 : 0;
  char buffer[64];
  const size_t length = strftime(buffer, sizeof buffer, "%p", &tm);
  return std::string(buffer, length);
}

kxString kxDateTime::GetMonthName(Month month, NameFlags flags) {
  return ToKxString(MonthNameText(month, flags));
}

kxString kxDateTime::GetWeekDayName(WeekDay wday, NameFlags flags) {
  return ToKxString(WeekDayNameText(wday, flags));
}

void kxDateTime::GetAmPmStrings(kxString* am, kxString* pm) {
  if (am != nullptr) *am = ToKxString(AmPmText(false));
  if (pm != nullptr) *pm = ToKxString(AmPmText(true));
}

// ---- formatting ----

kxString kxDateTime::Format(const char* format, const TimeZone& tz) const {
  if (format == nullptr) {
    KX_DATE_CHECK_FAILED("format_T(\"NULL format in kxDateTime::Format\")");
    return kxString();
  }
  const int32_t ticks = GetTicks();
  std::string text;
  if (ticks != -1 && std::strstr(format, "%l") == nullptr &&
      FormatWithCLibrary(ticks, format, tz, &text)) {
    return ToKxString(text);
  }
  return ToKxString(FormatOwn(*this, format, tz));
}

kxString kxDateTime::FormatDate() const { return Format("%x", Local); }
kxString kxDateTime::FormatTime() const { return Format("%X", Local); }
kxString kxDateTime::FormatISODate() const { return Format("%Y-%m-%d", Local); }
kxString kxDateTime::FormatISOTime() const { return Format("%H:%M:%S", Local); }

kxString kxTimeSpan::Format(const char* format) const {
  if (format == nullptr) {
    KX_DATE_CHECK_FAILED("format_T(\"NULL format in kxTimeSpan::Format\")");
    return kxString();
  }
  return ToKxString(FormatSpanText(*this, format));
}
