// Text input of kxDateTime: parsing by format, RFC 822 dates, free-form dates,
// times of day, and dates with times. Each parser returns the position just
// past the text it used, or null on failure.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

#include "dates/kxDateInternal.h"
#include "kxcore/kxDateTime.h"
#include "logging/kxLogInternal.h"

using namespace kxdate;
using DT = kxDateTime;

namespace {

// ---- character helpers ----

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The cast matters where char is signed: the ctype functions are undefined for negative values
// other than EOF.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Stops at the terminator as well, because isspace is false for it.
const char* SkipSpaces(const char* p) {
  while (IsSpace(*p)) ++p;
  return p;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  // The size test keeps a mere prefix, such as "Mon" against "Monday", from matching.
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool StartsWithNoCase(const char* text, const char* word) {
  // Only the start of the text is compared, so whatever follows the word is left to the caller.
  return strncasecmp(text, word, std::strlen(word)) == 0;
}

// 1 up to maxDigits decimal digits, converted as unsigned.
bool ReadNumber(const char** input, unsigned maxDigits, uint64_t* n) {
  const char* p = *input;
  uint64_t value = 0;
  unsigned digits = 0;
  // Digits beyond the limit stay in the input: with a limit of 4, "20240131" gives 2024 and leaves
  // "0131".
  while (digits < maxDigits && IsDigit(*p)) {
    value = value * 10 + static_cast<uint64_t>(*p++ - '0');
    ++digits;
  }
  // On failure neither the position nor the number has been changed.
  if (digits == 0) return false;
  *input = p;
  *n = value;
  return true;
}

// Exactly count digits.
bool ReadFixedDigits(const char** input, unsigned count, int* n) {
  int value = 0;
  for (unsigned i = 0; i < count; ++i) {
    // The terminator is not a digit, so a text that is too short fails here before anything past
    // its end is read.
    const char c = (*input)[i];
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  *input += count;
  *n = value;
  return true;
}

std::string ReadLetters(const char** input) {
  const char* start = *input;
  while (IsLetter(**input)) ++*input;
  // The word is empty when the input does not start with a letter. The position has moved even if
  // the caller then rejects the word.
  return std::string(start, *input);
}

// A week-day or month name, full or abbreviated as asked, ignoring case.
bool FindWeekDay(const std::string& word, DT::NameFlags flags, DT::WeekDay* wday) {
  for (int d = DT::Sun; d < DT::Inv_WeekDay; ++d) {
    // The names are fetched from the C library on each try, so the match follows the current
    // locale.
    if (EqualsNoCase(word, WeekDayNameText(static_cast<DT::WeekDay>(d), flags))) {
      *wday = static_cast<DT::WeekDay>(d);
      return true;
    }
  }
  return false;
}

bool FindMonth(const std::string& word, DT::NameFlags flags, DT::Month* month) {
  for (int m = DT::Jan; m <= DT::Dec; ++m) {
    if (EqualsNoCase(word, MonthNameText(static_cast<DT::Month>(m), flags))) {
      *month = static_cast<DT::Month>(m);
      return true;
    }
  }
  return false;
}

bool FindWeekDayAnyForm(const std::string& word, DT::WeekDay* wday) {
  return FindWeekDay(word, DT::Name_Full, wday) || FindWeekDay(word, DT::Name_Abbr, wday);
}

bool FindMonthAnyForm(const std::string& word, DT::Month* month) {
  return FindMonth(word, DT::Name_Full, month) || FindMonth(word, DT::Name_Abbr, month);
}

// ---- ParseFormat ----

// What a format has read so far.
struct ParsedFields {
  // These flags tell a field that was read as zero from one that was not read; ApplyDate and
  // ApplyTime take only the flagged fields and keep the default's value for the others.
  bool haveWDay = false, haveYDay = false, haveDay = false, haveMon = false, haveYear = false;
  bool haveHour = false, haveMin = false, haveSec = false, haveMsec = false;
  bool hourIn12hFormat = false, isPM = false;
  DT::WeekDay wday = DT::Inv_WeekDay;
  uint16_t yday = 0, mday = 0, hour = 0, min = 0, sec = 0, msec = 0;
  DT::Month mon = DT::Inv_Month;
  int year = 0;

  void SetDate(const DT::Tm& tm) {
    mday = tm.mday;
    mon = tm.mon;
    year = tm.year;
    haveDay = haveMon = haveYear = true;
  }
  void SetTime(const DT::Tm& tm) {
    hour = tm.hour;
    min = tm.min;
    sec = tm.sec;
    haveHour = haveMin = haveSec = true;
  }
};

// Digits read when the format gives no width. This lets fields stand without separators: "%Y%m%d"
// splits "20240131" into 2024, 01 and 31.
unsigned DefaultWidth(char letter) {
  switch (letter) {
    case 'Y':
      return 4;
    case 'j':
    case 'l':
      return 3;
    case 'w':
      return 1;
    default:
      return 2;
  }
}

// Reads a number in [low, high] for a conversion letter.
bool ReadRanged(const char** input, unsigned width, uint64_t low, uint64_t high, uint64_t* n) {
  // A number out of range fails as a whole instead of being cut shorter: %d rejects "45" and does
  // not settle for 4. The position has moved by then, so callers must give up.
  return ReadNumber(input, width, n) && *n >= low && *n <= high;
}

// Parses the input with a nested format and hands back the result's local
// breakdown.
bool ParseNested(const char** input, const char* format, DT::Tm* tm) {
  DT dt;
  const char* end = dt.ParseFormat(*input, format);
  // The caller's position moves only after a full match, which lets ParseNestedEither start its
  // second format at the same place.
  if (end == nullptr) return false;
  *input = end;
  *tm = dt.GetTm();
  return true;
}

bool ParseNestedEither(const char** input, const char* first, const char* second, DT::Tm* tm) {
  return ParseNested(input, first, tm) || ParseNested(input, second, tm);
}

// One conversion letter; false when the input does not match it.
bool ParseConversion(char letter, unsigned width, const char** input, ParsedFields* f) {
  uint64_t n = 0;
  DT::Tm tm;
  switch (letter) {
    case 'a':
    case 'A':
      // The week day is only noted here; ParseFormat compares it with the finished date.
      f->haveWDay =
          FindWeekDay(ReadLetters(input), letter == 'a' ? DT::Name_Abbr : DT::Name_Full, &f->wday);
      return f->haveWDay;
    case 'b':
    case 'B': {
      DT::Month month;
      if (!FindMonth(ReadLetters(input), letter == 'b' ? DT::Name_Abbr : DT::Name_Full, &month)) {
        return false;
      }
      f->mon = month;
      f->haveMon = true;
      return true;
    }
    case 'c':
      // Tries the fixed order first, as in "Wed Jan 31 12:00:00 2024", then a locale-style date
      // and time in either order.
      if (!ParseNested(input, "%a %b %d %H:%M:%S %Y", &tm) &&
          !ParseNestedEither(input, "%x %X", "%X %x", &tm)) {
        return false;
      }
      f->SetDate(tm);
      f->SetTime(tm);
      f->msec = tm.msec;
      f->haveMsec = true;
      return true;
    case 'd':
      // Only the general limit is checked here, as the month may come later in the format;
      // ApplyDate checks the month's real length.
      if (!ReadRanged(input, width, 1, 31, &n)) return false;
      f->mday = static_cast<uint16_t>(n);
      f->haveDay = true;
      return true;
    case 'H':
      if (!ReadRanged(input, width, 0, 23, &n)) return false;
      f->hour = static_cast<uint16_t>(n);
      f->haveHour = true;
      return true;
    case 'I':
      if (!ReadRanged(input, width, 1, 12, &n)) return false;
      // Twelve becomes 0, so that ApplyTime can add 12 for any afternoon hour: 12 AM is 0, 12 PM
      // is 12 and 5 PM is 17.
      f->hour = static_cast<uint16_t>(n % 12);
      f->haveHour = f->hourIn12hFormat = true;
      return true;
    case 'j':
      if (!ReadRanged(input, width, 1, 366, &n)) return false;
      f->yday = static_cast<uint16_t>(n);
      f->haveYDay = true;
      return true;
    case 'l':
      if (!ReadRanged(input, width, 0, 999, &n)) return false;
      f->msec = static_cast<uint16_t>(n);
      f->haveMsec = true;
      return true;
    case 'm':
      if (!ReadRanged(input, width, 1, 12, &n)) return false;
      // Months count from 0 in the enumeration, so "01" becomes Jan.
      f->mon = static_cast<DT::Month>(n - 1);
      f->haveMon = true;
      return true;
    case 'M':
      if (!ReadRanged(input, width, 0, 59, &n)) return false;
      f->min = static_cast<uint16_t>(n);
      f->haveMin = true;
      return true;
    case 'p': {
      const std::string am = AmPmText(false);
      const std::string pm = AmPmText(true);
      // In a locale without morning and afternoon indicators there is nothing to compare with, so
      // %p fails.
      if (am.empty() && pm.empty()) return false;
      const std::string word = ReadLetters(input);
      if (EqualsNoCase(word, pm)) {
        f->isPM = true;
      } else if (!EqualsNoCase(word, am)) {
        return false;
      }
      return true;
    }
    case 'r':
      // The nested parse has already turned the hour into its 24-hour form, so SetTime copies it
      // without the 12-hour flag.
      if (!ParseNested(input, "%I:%M:%S %p", &tm)) return false;
      f->SetTime(tm);
      return true;
    case 'R':
      if (!ParseNested(input, "%H:%M", &tm)) return false;
      // Only hour and minute are taken, so the seconds still come from the default value or from
      // another conversion.
      f->hour = tm.hour;
      f->min = tm.min;
      f->haveHour = f->haveMin = true;
      return true;
    case 'S':
      // The upper limit of 61 leaves room for leap seconds, as the C library's tm_sec
      // traditionally does.
      if (!ReadRanged(input, width, 0, 61, &n)) return false;
      f->sec = static_cast<uint16_t>(n);
      f->haveSec = true;
      return true;
    case 'T':
      if (!ParseNested(input, "%H:%M:%S", &tm)) return false;
      f->SetTime(tm);
      return true;
    case 'w':
      if (!ReadRanged(input, width, 0, 6, &n)) return false;
      f->wday = static_cast<DT::WeekDay>(n);
      f->haveWDay = true;
      return true;
    case 'x': {
      // The country decides which order is tried first, and so how an ambiguous date reads:
      // "03/04/24" is 3 April with the day first and 4 March otherwise. "25/12/24" ends up as 25
      // December in both cases, because 25 is no month.
      const bool dayFirst =
          DT::IsWestEuropeanCountry(DT::GetCountry()) || DT::GetCountry() == DT::Country_Russia;
      if (!(dayFirst ? ParseNestedEither(input, "%d/%m/%y", "%m/%d/%y", &tm)
                     : ParseNestedEither(input, "%m/%d/%y", "%d/%m/%y", &tm))) {
        return false;
      }
      f->SetDate(tm);
      return true;
    }
    case 'X':
      if (!ParseNestedEither(input, "%T", "%r", &tm)) return false;
      f->SetTime(tm);
      return true;
    case 'y':
      if (!ReadRanged(input, width, 0, 99, &n)) return false;
      // Two-digit years cover 1931 to 2030: "30" is 2030 and "31" is 1931. ParseRfc822Date draws
      // its line at 50 instead.
      f->year = static_cast<int>(n > 30 ? 1900 + n : 2000 + n);
      f->haveYear = true;
      return true;
    case 'Y':
      if (!ReadNumber(input, width, &n)) return false;
      f->year = static_cast<uint16_t>(n);
      f->haveYear = true;
      return true;
    case 'Z':
      KX_DATE_CHECK_FAILED("_T(\"TODO\")");
      return true;
    case '%':
      return *(*input)++ == '%';
    default:
      return false;
  }
}

// Walks the format over the input; the input position moves past what was used.
bool ParseByFormat(const char* format, const char** input, ParsedFields* fields) {
  for (const char* fmt = format; *fmt; ++fmt) {
    if (*fmt != '%') {
      // White space in the format matches a run of any length in the input, including none; other
      // characters must match exactly.
      if (IsSpace(*fmt)) {
        *input = SkipSpaces(*input);
      } else if (*(*input)++ != *fmt) {
        return false;
      }
      continue;
    }
    // The width is capped at 99 so that a long run of digits in the format cannot overflow it.
    // Zero stands for no width and selects the letter's default.
    unsigned width = 0;
    while (IsDigit(fmt[1])) width = std::min(width * 10 + static_cast<unsigned>(*++fmt - '0'), 99u);
    const char letter = *++fmt;
    // Returning here also keeps the loop's increment from stepping past the end of the format.
    if (letter == '\0') {
      KX_DATE_CHECK_FAILED("_T(\"unexpected format end\")");
      return false;
    }
    if (width == 0) width = DefaultWidth(letter);
    if (!ParseConversion(letter, width, input, fields)) return false;
  }
  // The input need not be used up: what follows the match is left for the caller.
  return true;
}

// Puts the date that was read into the default breakdown. A month or a day
// read on its own replaces the default's, and the date must exist.
bool ApplyDate(const ParsedFields& f, DT::Tm* tm) {
  // The year goes in first, because both the length of February and the meaning of a year day
  // depend on it.
  if (f.haveYear) tm->year = f.year;
  // A year day sets the date unless both month and day were read, in which case it is ignored.
  if (f.haveYDay && !(f.haveMon && f.haveDay)) {
    // Day 366 passes only in a leap year.
    if (f.yday > DT::GetNumberOfDays(tm->year)) {
      kxLog(KX_LOG_DEBUG, "bad year day in kxDateTime::ParseFormat");
      return false;
    }
    // The same year day falls on different dates: 60 is 29 February in 2024 but 1 March in 2023.
    const DT::Tm day = DT(1, DT::Jan, tm->year).SetToYearDay(f.yday).GetTm();
    // A month or a day read along with the year day cannot change the date, it can only confirm
    // it.
    if ((f.haveMon && f.mon != day.mon) || (f.haveDay && f.mday != day.mday)) {
      kxLog(KX_LOG_DEBUG, "bad year day in kxDateTime::ParseFormat");
      return false;
    }
    tm->mon = day.mon;
    tm->mday = day.mday;
    return true;
  }
  // Mixing read and default fields can name a date that does not exist: reading only month "02"
  // over a default of 31 January fails below.
  const DT::Month mon = f.haveMon ? f.mon : tm->mon;
  const uint16_t mday = f.haveDay ? f.mday : tm->mday;
  // The month is tested first because DaysInMonth uses it as a table index without checking it.
  if (mon < DT::Jan || mon > DT::Dec || mday > DaysInMonth(mon, tm->year)) {
    kxLog(KX_LOG_DEBUG, "bad month day in kxDateTime::ParseFormat");
    return false;
  }
  tm->mon = mon;
  tm->mday = mday;
  return true;
}

void ApplyTime(const ParsedFields& f, DT::Tm* tm) {
  // The indicator counts only for an hour read by %I, so "17 PM" read with %H stays 17.
  if (f.haveHour)
    tm->hour = static_cast<uint16_t>(f.hourIn12hFormat && f.isPM ? f.hour + 12 : f.hour);
  if (f.haveMin) tm->min = f.min;
  if (f.haveSec) tm->sec = f.sec;
  if (f.haveMsec) tm->msec = f.msec;
}

// ---- RFC 822 ----

struct ZoneName {
  const char* name;
  // Positive to the east of UTC, negative to the west.
  int hours;
};

const ZoneName kRfc822Zones[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"AST", -4}, {"ADT", -3},
                                 {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5}, {"MST", -7},
                                 {"MDT", -6}, {"PST", -8}, {"PDT", -7}};

// Fixed English names, compared with exact case; the locale's names used by FindMonth must not
// affect this format.
const char* const kRfc822Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Offset in hours of a one-letter military zone; false for none.
bool MilitaryZone(char letter, int* hours) {
  if (letter >= 'A' && letter <= 'I') {
    *hours = -(letter - 'A' + 1);
  } else if (letter >= 'K' && letter <= 'M') {
    *hours = -(letter - 'K' + 10);
  } else if (letter >= 'N' && letter <= 'Y') {
    *hours = letter - 'N' + 1;
  } else if (letter == 'Z') {
    *hours = 0;
  } else {
    return false;
  }
  return true;
}

// The zone at the end of an RFC 822 date, as minutes east of UTC.
bool ReadRfc822Zone(const char** input, int* minutes) {
  const char* p = *input;
  if (*p == '+' || *p == '-') {
    int hh, mm;
    // The digits are read through a copy, so a malformed offset leaves the input where it was. The
    // sign covers hours and minutes alike: "-0530" gives -330.
    const char* digits = p + 1;
    if (!ReadFixedDigits(&digits, 2, &hh) || !ReadFixedDigits(&digits, 2, &mm)) return false;
    *minutes = (*p == '-' ? -1 : 1) * (hh * 60 + mm);
    *input = digits;
    return true;
  }
  if (std::strlen(p) >= 2) {
    for (const ZoneName& zone : kRfc822Zones) {
      // The name must be the whole rest of the text, in upper case; anything after it prevents a
      // match.
      if (std::strcmp(p, zone.name) == 0) {
        *minutes = zone.hours * 60;
        *input = p + std::strlen(zone.name);
        return true;
      }
    }
    kxLog(KX_LOG_DEBUG, "Unknown RFC 822 timezone '%s'", p);
    return false;
  }
  int hours;
  // An empty text gets here too and fails, since the terminator is no zone letter.
  if (!MilitaryZone(*p, &hours)) {
    kxLog(KX_LOG_DEBUG, "Invalid militaty timezone '%c'", *p);
    return false;
  }
  *minutes = hours * 60;
  *input = p + 1;
  return true;
}

// ---- ParseDate ----

struct DayOffset {
  const char* word;
  // Added to today's date by ParseDate.
  int days;
};

const DayOffset kLiteralDates[] = {{"today", 0}, {"yesterday", -1}, {"tomorrow", 1}};

const char* const kOrdinals[] = {
    "first",     "second",    "third",       "fourth",     "fifth",      "sixth",      "seventh",
    "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",    "thirteenth", "fourteenth",
    "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth", "twentieth"};

const char kDateDelimiters[] = ".,/-\t\r\n ";

// strchr also finds the terminator of the delimiter list, so '\0' has to be ruled out first.
bool IsDateDelimiter(char c) { return c != '\0' && std::strchr(kDateDelimiters, c) != nullptr; }

int OrdinalDay(const std::string& word) {
  // The bound must equal the number of entries in kOrdinals. The position in the table gives the
  // day, and 0 is free to mean that the word is no ordinal.
  for (int i = 0; i < 20; ++i) {
    if (EqualsNoCase(word, kOrdinals[i])) return i + 1;
  }
  return 0;
}

bool IsDecimalNumber(const std::string& token) {
  // An empty token must not count as a number, because std::stoull throws on it.
  if (token.empty()) return false;
  for (char c : token) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// What the words of a free-form date said.
struct DateWords {
  // A month may be provisional: TakeNumber stores a first small number as the month, and Take
  // turns it into the day if a month name follows.
  bool haveDay = false, haveWDay = false, haveMon = false, haveYear = false;
  uint64_t day = 0;
  DT::WeekDay wday = DT::Inv_WeekDay;
  DT::Month mon = DT::Inv_Month;
  uint64_t year = 0;

  // Takes one token; false when it ends the scan.
  bool Take(const std::string& token) {
    DT::Month month;
    DT::WeekDay weekday;
    // Tokens of more than ten digits become the largest value without conversion, so std::stoull
    // cannot throw for being out of range.
    if (IsDecimalNumber(token))
      return TakeNumber(token.size() > 10 ? UINT64_MAX : std::stoull(token));
    if (FindMonthAnyForm(token, &month)) {
      if (haveMon && haveDay) return false;
      // In "5 March" the 5 was first taken as May, stored as 4; adding 1 restores 5 as the day
      // before March is stored.
      if (haveMon) {
        day = static_cast<uint64_t>(mon) + 1;  // the number before was the day
        haveDay = true;
      }
      mon = month;
      haveMon = true;
      return true;
    }
    if (FindWeekDayAnyForm(token, &weekday)) {
      if (haveWDay) return false;
      wday = weekday;
      haveWDay = true;
      return true;
    }
    const int ordinal = OrdinalDay(token);
    // An unknown word ends the scan, and so does an ordinal once the day is known.
    if (ordinal == 0 || haveDay) return false;
    day = static_cast<uint64_t>(ordinal);
    haveDay = true;
    return true;
  }

  bool TakeNumber(uint64_t n) {
    // The month has first claim on a number up to 12, so "3/4/2024" is 4 March. In "25/12/2024"
    // the 25 cannot be a month and becomes the day, which leaves 12 for the month.
    if (!haveMon && n >= 1 && n <= 12) {
      mon = static_cast<DT::Month>(n - 1);
      haveMon = true;
      return true;
    }
    uint64_t largestDay = 31;
    if (haveMon) {
      largestDay = DT::GetNumberOfDays(
          mon, haveYear && year <= 65535 ? static_cast<int>(year) : DT::Inv_Year);
    }
    // A number that cannot be the day is taken as the year: after April, 31 exceeds 30 and counts
    // as year 31. A second such number ends the scan.
    if (haveDay || n == 0 || n > largestDay) {
      if (haveYear) return false;
      year = n;
      haveYear = true;
      return true;
    }
    day = n;
    haveDay = true;
    return true;
  }
};

}  // namespace

// ---- the parsers ----

const char* kxDateTime::ParseFormat(const char* date, const char* format) {
  return ParseFormat(date, format, kxDefaultDateTime);
}

const char* kxDateTime::ParseFormat(const char* date, const char* format,
                                    const kxDateTime& defaultValue) {
  if (date == nullptr || format == nullptr) {
    KX_DATE_CHECK_FAILED("date && format_T(\"NULL pointer in kxDateTime::ParseFormat()\")");
    return nullptr;
  }
  ParsedFields fields;
  const char* input = date;
  // All fields are collected before any is applied, so the order of the conversions in the format
  // does not matter.
  if (!ParseByFormat(format, &input, &fields)) return nullptr;

  // Fields that were not read come from the given default if it is valid, else from this object's
  // present value, else from today.
  Tm tm = defaultValue.IsValid() ? defaultValue.GetTm() : IsValid() ? GetTm() : Today().GetTm();
  if (!ApplyDate(fields, &tm)) return nullptr;
  ApplyTime(fields, &tm);
  const kxDateTime result(tm);
  if (!result.IsValid()) return nullptr;
  *this = result;
  // A week day that was read never selects the date, it only has to agree with it.
  if (fields.haveWDay && GetWeekDay() != fields.wday) {
    kxLog(KX_LOG_DEBUG, "inconsistsnet week day in kxDateTime::ParseFormat()");
    return nullptr;
  }
  return input;
}

const char* kxDateTime::ParseRfc822Date(const char* date) {
  if (date == nullptr) {
    KX_DATE_CHECK_FAILED("date_T(\"NULL pointer in kxDateTime::Parse\")");
    return nullptr;
  }
  const char* p = date;
  // Whatever stands before the comma is skipped without comparing it with the date.
  if (const char* comma = std::strchr(p, ',')) {
    if (comma[1] != ' ') {
      kxLog(KX_LOG_DEBUG, "no space after weekday in RFC822 time spec");
      return nullptr;
    }
    p = comma + 2;
  }
  int day;
  if (!ReadFixedDigits(&p, 1, &day)) {
    kxLog(KX_LOG_DEBUG, "day number expected in RFC822 time spec, none found");
    return nullptr;
  }
  int second = 0;
  // The second digit is optional; when it is missing the position does not move and the day keeps
  // its single digit.
  if (ReadFixedDigits(&p, 1, &second)) day = day * 10 + second;
  if (*p++ != ' ') return nullptr;

  // strnlen keeps the copy within a text that ends early. Such a short name matches no month, so
  // stepping over three characters below stays inside the text.
  const std::string monthName(p, strnlen(p, 3));
  int month = 0;
  while (month < 12 && monthName != kRfc822Months[month]) ++month;
  if (month == 12) {
    kxLog(KX_LOG_DEBUG, "Invalid RFC 822 month name '%s'", monthName.c_str());
    return nullptr;
  }
  p += 3;
  if (*p++ != ' ') return nullptr;

  int year, lowDigits;
  if (!ReadFixedDigits(&p, 2, &year)) return nullptr;
  // A third digit means a four-digit year: 20 followed by 24 gives 2024.
  if (IsDigit(*p)) {
    if (!ReadFixedDigits(&p, 2, &lowDigits)) return nullptr;
    year = year * 100 + lowDigits;
  } else {
    year += year < 50 ? 2000 : 1900;  // two-digit years: 1950 to 2049
  }
  if (*p++ != ' ') return nullptr;

  int hour, minute, sec = 0;
  if (!ReadFixedDigits(&p, 2, &hour) || *p++ != ':' || !ReadFixedDigits(&p, 2, &minute)) {
    return nullptr;
  }
  // Seconds are optional and stay 0 when left out.
  if (*p == ':') {
    ++p;
    if (!ReadFixedDigits(&p, 2, &sec)) return nullptr;
  }
  if (*p++ != ' ') return nullptr;

  int offsetMinutes;
  if (!ReadRfc822Zone(&p, &offsetMinutes)) return nullptr;

  // The text names an instant: it is computed directly, whatever the local zone.
  if (day < 1 || day > DaysInMonth(static_cast<Month>(month), year) || hour > 23 || minute > 59 ||
      sec > 61) {
    return nullptr;
  }
  // Subtracting the offset leads to UTC: 12:00 +0100 is 43200 - 3600 = 39600, or 11:00. The result
  // may be negative, as 00:30 +0100 gives -1800, and the sum below then moves into the day before.
  const int64_t secondsOfDay = hour * 3600 + minute * 60 + sec - offsetMinutes * 60;
  *this = kxDateTime((DayNumber(day, month, year) - kEpochDayNumber) * kMsPerDay +
                     secondsOfDay * kMsPerSecond);
  return p;
}

const char* kxDateTime::ParseDate(const char* date) {
  if (date == nullptr) {
    KX_DATE_CHECK_FAILED("date_T(\"NULL pointer in kxDateTime::Parse\")");
    return nullptr;
  }
  const char* text = SkipSpaces(date);
  for (const DayOffset& literal : kLiteralDates) {
    // These words are tried before any splitting into tokens, and the text after them is returned
    // so that ParseDateTime can look for a time there.
    if (StartsWithNoCase(text, literal.word)) {
      *this = Today() + kxDateSpan::Days(literal.days);
      return text + std::strlen(literal.word);
    }
  }

  DateWords words;
  size_t used = 0;  // characters of the text taken by the tokens used
  for (size_t pos = 0, length = std::strlen(text); pos < length;) {
    size_t end = pos;
    while (end < length && !IsDateDelimiter(text[end])) ++end;
    const std::string token(text + pos, end - pos);
    // Steps over one delimiter; a longer run of them yields empty tokens, which are skipped.
    pos = end < length ? end + 1 : end;
    if (token.empty()) continue;
    // A refused token is not counted as used. In "31 January 2024 14:30" the scan ends at "14:30",
    // which is thus left for ParseTime.
    if (!words.Take(token)) break;
    used = pos;
  }

  if (!words.haveDay && !words.haveWDay) {
    kxLog(KX_LOG_DEBUG, "ParseDate: no day, no weekday hence no date.");
    return nullptr;
  }
  // A week day may stand alone or accompany a complete date; anything in between, such as "Monday
  // 5", is refused.
  if (words.haveWDay && (words.haveDay || words.haveMon || words.haveYear) &&
      !(words.haveDay && words.haveMon && words.haveYear)) {
    return nullptr;
  }
  if (!words.haveWDay && words.haveYear && !(words.haveDay && words.haveMon)) {
    // "1 25": the small number is the month and the other one the day.
    if (words.haveDay && !words.haveMon && words.day <= 12) {
      // A small day without a month comes from an ordinal, since TakeNumber would have made a
      // number up to 12 the month. "second 25" arrives as day 2 and year 25 and becomes 25
      // February.
      const Month month = static_cast<Month>(words.day - 1);
      if (words.year >= 1 && words.year <= GetNumberOfDays(month, Inv_Year)) {
        words.mon = month;
        words.day = words.year;
        words.haveMon = true;
        // The number has been used as the day, so the current year applies below.
        words.haveYear = false;
      }
    }
    // The day is known here, so the month is the only part that can still be missing.
    if (!words.haveMon) {
      kxLog(KX_LOG_DEBUG, "ParseDate: day and month should be specified if year is.");
      return nullptr;
    }
  }
  // Missing parts come from the current date: "31" alone is the 31st of this month, and fails if
  // this month is shorter.
  const Month month = words.haveMon ? words.mon : GetCurrentMonth();
  const int year = words.haveYear ? static_cast<int>(words.year & 0x7fffffff) : GetCurrentYear();

  kxDateTime result;
  if (words.haveDay) {
    // Must come before the narrowing to uint16_t, which could turn a large value into a plausible
    // day.
    if (words.day > 31) return nullptr;
    result.Set(static_cast<uint16_t>(words.day), month, year);
    if (!result.IsValid()) return nullptr;
    if (words.haveWDay && result.GetWeekDay() != words.wday) {
      kxLog(KX_LOG_DEBUG, "ParseDate: inconsistent day/weekday.");
      return nullptr;
    }
  } else {
    // A week day alone means the current week, counted from Monday: on a Wednesday, "Monday" is
    // two days back and "Sunday" four days ahead.
    result = Today().SetToWeekDayInSameWeek(words.wday, Monday_First);
  }
  *this = result;
  // Steps back over the delimiter after the last token used, so the result points just past that
  // token.
  if (used != 0 && IsDateDelimiter(text[used - 1])) --used;
  return text + used;
}

const char* kxDateTime::ParseTime(const char* time) {
  if (time == nullptr) {
    KX_DATE_CHECK_FAILED("time_T(\"NULL pointer in kxDateTime::Parse\")");
    return nullptr;
  }
  const struct {
    const char* word;
    uint16_t hour;
  } literalTimes[] = {{"noon", 12}, {"midnight", 0}};
  for (const auto& literal : literalTimes) {
    // Leading spaces are not skipped for these words; ParseDateTime skips them before it calls.
    if (StartsWithNoCase(time, literal.word)) {
      Set(literal.hour, 0, 0, 0);
      return time + std::strlen(literal.word);
    }
  }
  // The order matters because a format may match just the start of the text. "%H" ahead of "%H:%M"
  // would read "14:30" as 14, and "%H:%M" ahead of "%I:%M %p" would lose the PM of "5:30 PM".
  const char* const formats[] = {"%I:%M:%S %p", "%H:%M:%S", "%I:%M %p", "%H:%M",
                                 "%I %p",       "%H",       "%X"};
  for (const char* format : formats) {
    // None of these formats reads a week day at this level, so a failed try leaves the object
    // unchanged for the next one.
    if (const char* end = ParseFormat(time, format)) return end;
  }
  return nullptr;
}

const char* kxDateTime::ParseDateTime(const char* datetime) {
  if (datetime == nullptr) {
    KX_DATE_CHECK_FAILED("date_T(\"NULL pointer in kxDateTime::Parse\")");
    return nullptr;
  }
  // Date and time are parsed into separate objects, so this one keeps its value unless both
  // succeed.
  kxDateTime datePart = Today();
  kxDateTime timePart = Today();
  const char* dateEnd = datePart.ParseDate(datetime);
  const char* timeEnd;
  if (dateEnd != nullptr) {
    timeEnd = timePart.ParseTime(SkipSpaces(dateEnd));
  } else {
    // No date at the start, so the time may come first: "14:30 31 January 2024" takes this path.
    timeEnd = timePart.ParseTime(datetime);
    if (timeEnd == nullptr) return nullptr;
    dateEnd = datePart.ParseDate(SkipSpaces(timeEnd));
  }
  // Both parts are required; a date without a time fails.
  if (dateEnd == nullptr || timeEnd == nullptr) return nullptr;

  const Tm date = datePart.GetTm();
  const Tm time = timePart.GetTm();
  const kxDateTime result(date.mday, date.mon, date.year, time.hour, time.min, time.sec, time.msec);
  if (!result.IsValid()) return nullptr;
  *this = result;
  // Both positions lie in the same text, so the larger one belongs to the part read last.
  return dateEnd > timeEnd ? dateEnd : timeEnd;
}
