// Editing, formatting, number parsing, write buffers and hashing of kxString.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdarg>
#include <string>

#include "allocation_probe.h"
#include "kxcore/kxString.h"
#include "log_capture.h"

namespace {

TEST(StringEditing, AppendsAndPrepends) {
  kxString s("ab");
  s += 'c';
  s << 'd';
  s += kxString("ef");
  s.Append(kxString());
  s << kxString("g");
  EXPECT_STREQ(s.c_str(), "abcdefg");
  s.Prepend(kxString(">>"));
  EXPECT_STREQ(s.c_str(), ">>abcdefg");
  // The source is the string's own buffer, which may have to grow during the append; the nine
  // characters must still be readable then.
  s.Append(s);
  EXPECT_STREQ(s.c_str(), ">>abcdefg>>abcdefg");
  EXPECT_STREQ((kxString("x") + kxString("yz")).c_str(), "xyz");
  EXPECT_STREQ((kxString("x") + 'y').c_str(), "xy");
}

TEST(StringEditing, AppendsNumbers) {
  struct Case {
    const char* what;
    kxString got;
    const char* expected;
  };
  // The LONG_MIN and ULONG_MAX texts assume a 64-bit long. A float is written with six decimals,
  // whereas a double drops trailing zeros and switches to an exponent when large.
  const Case cases[] = {
      {"int", kxString() << -42, "-42"},
      {"unsigned", kxString() << 4000000000u, "4000000000"},
      {"long", kxString() << LONG_MIN, "-9223372036854775808"},
      {"unsigned long", kxString() << ULONG_MAX, "18446744073709551615"},
      {"int64", kxString() << static_cast<long long>(-1234567890123LL), "-1234567890123"},
      {"float", kxString() << 1.5f, "1.500000"},
      {"double", kxString() << 0.25, "0.25"},
      {"large double", kxString() << 1e300, "1e+300"},
      {"chained", kxString("n=") << 3 << ',' << 4u, "n=3,4"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.got.c_str(), c.expected) << c.what;
}

TEST(StringEditing, Inserts) {
  struct Case {
    const char* what;
    // A function instead of a finished value, so that an edit can build a named string and insert
    // that string into itself.
    kxString (*edit)();
    const char* expected;
  };
  // The overloads differ in their trailing numbers. After a C string the number is how many
  // characters to take; after a kxString come a start and a count, so 1, 2 on "xbcd" takes "bc"
  // and 1, 50 is cut to "bcd". A count before a character repeats it.
  const Case cases[] = {
      {"text", [] { return kxString("ad").Insert(1, "bc"); }, "abcd"},
      {"counted text", [] { return kxString("ad").Insert(1, "bcxyz", 2); }, "abcd"},
      {"at end", [] { return kxString("ab").Insert(2, kxString("cd")); }, "abcd"},
      {"into empty", [] { return kxString().Insert(0, "x"); }, "x"},
      {"piece", [] { return kxString("a").Insert(1, kxString("xbcd"), 1, 2); }, "abc"},
      {"piece past end", [] { return kxString("a").Insert(1, kxString("xbcd"), 1, 50); }, "abcd"},
      {"characters", [] { return kxString("ad").Insert(1, 2u, 'z'); }, "azzd"},
      {"nothing", [] { return kxString("ab").Insert(1, "xyz", 0); }, "ab"},
      {"null text", [] { return kxString("ab").Insert(1, nullptr); }, "ab"},
      {"into itself",
       [] {
         // The source and the target are the same buffer. The result is a, then the whole old text
         // ab, then b; reading the source after the tail has moved would give something else.
         kxString s("ab");
         s.Insert(1, s);
         return s;
       },
       "aabb"},
      {"own tail",
       [] {
         // The pointer leads into the buffer being edited. "cd" must be preserved before the four
         // characters shift right or the buffer is replaced.
         kxString s("abcd");
         s.Insert(0, s.c_str() + 2);
         return s;
       },
       "cdabcd"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.edit().c_str(), c.expected) << c.what;
}

TEST(StringEditing, BadInsertPositionsAreReported) {
  kxString s("ab");
  LogCapture log;
  s.Insert(3, "x");
  s.Insert(5, 2u, 'y');
  // Position 0 is fine here; the piece's start is what fails, since 3 equals the length of "abc"
  // and a start must lie below it.
  s.Insert(0, kxString("abc"), 3, 1);
  std::string lines = log.Take();
  EXPECT_NE(lines.find("ASSERT FAILED: nPos <= Length()"), std::string::npos);
  EXPECT_NE(lines.find("ASSERT FAILED: nStart < str.Length()"), std::string::npos);
  EXPECT_STREQ(s.c_str(), "ab");
}

TEST(StringEditing, ErasesAndTruncates) {
  struct Case {
    uint32 start;
    uint32 count;
    const char* expected;
  };
  // The count is cut to what follows the start. With start 1 and count 0xFFFFFFFF a 32-bit sum
  // would wrap to 0, so the limit has to come from the remaining length, 5. A start at the end, 6,
  // erases nothing.
  const Case erases[] = {
      {1, 2, "adef"},   {2, 100, "ab"},   {0, 6, ""},
      {6, 1, "abcdef"}, {3, 0, "abcdef"}, {1, 0xFFFFFFFFu, "a"},
  };
  for (const Case& c : erases) {
    kxString s("abcdef");
    s.Erase(c.start, c.count);
    EXPECT_STREQ(s.c_str(), c.expected) << c.start << "," << c.count;
  }
  kxString t("abcdef");
  t.Truncate(10);
  EXPECT_STREQ(t.c_str(), "abcdef");
  t.Truncate(2);
  EXPECT_STREQ(t.c_str(), "ab");
  EXPECT_EQ(t.Length(), 2u);
}

TEST(StringEditing, ReplacesCharacters) {
  kxString s("xax");
  // The last argument chooses between the first match (false) and all matches (true); the result
  // is the number of replacements made.
  EXPECT_EQ(s.Replace('x', 'y', false), 1u);
  EXPECT_STREQ(s.c_str(), "yax");
  EXPECT_EQ(s.Replace('y', 'z', true), 1u);
  // The text does contain an 'a', but replacing a character with itself counts as no replacement.
  EXPECT_EQ(s.Replace('a', 'a', true), 0u);
  EXPECT_EQ(kxString().Replace('a', 'b', true), 0u);
  kxString many("a-b-c");
  EXPECT_EQ(many.Replace('-', '+', true), 2u);
  EXPECT_STREQ(many.c_str(), "a+b+c");
}

TEST(StringEditing, ReplacesTexts) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    bool all;
    uint32 count;
    const char* expected;
  };
  // An empty search text matches once, in front of a non-empty string, even when all matches are
  // asked for; otherwise the replacement would not end. On an empty string it matches nothing, and
  // replacing a text with itself counts as 0.
  const Case cases[] = {
      {"aaa", "a", "aa", true, 3, "aaaaaa"},  // inserted text is never rescanned
      {"aaa", "a", "aa", false, 1, "aaaa"},  {"one two one", "one", "1", true, 2, "1 two 1"},
      {"abc", "x", "y", true, 0, "abc"},     {"abc", "a", "a", true, 0, "abc"},
      {"abc", "abc", "", true, 1, ""},       {"abc", "", "x", false, 1, "xabc"},
      {"abc", "", "x", true, 1, "xabc"},     {"", "", "x", true, 0, ""},
      {"aXbXc", "X", "", true, 2, "abc"},
  };
  for (const Case& c : cases) {
    kxString s(c.text);
    EXPECT_EQ(s.Replace(kxString(c.from), kxString(c.to), c.all), c.count)
        << c.text << " " << c.from << "->" << c.to;
    EXPECT_STREQ(s.c_str(), c.expected) << c.text << " " << c.from << "->" << c.to;
  }
}

TEST(StringEditing, ChangesCase) {
  kxString s("Hello, World 42");
  s.MakeLower();
  EXPECT_STREQ(s.c_str(), "hello, world 42");
  s.MakeUpper();
  EXPECT_STREQ(s.c_str(), "HELLO, WORLD 42");
}

TEST(StringFormatting, FormatsIntoTheString) {
  kxString s("old");
  // The result is the length without the NUL. %05.1f pads to five characters with zeros, and 2.25
  // lies exactly between 2.2 and 2.3, so it rounds to the even digit: 002.2.
  EXPECT_EQ(s.Printf("%d-%s-%05.1f", 7, "x", 2.25), 9);
  EXPECT_STREQ(s.c_str(), "7-x-002.2");
  EXPECT_EQ(s.Printf("%s", ""), 0);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_STREQ(kxString::Format("%u|%lld|%x", 3000000000u, -5LL, 255u).c_str(), "3000000000|-5|ff");
  kxString self("abc");
  // The arguments point into the string being written, so the formatted text must be complete
  // before the old buffer is changed or released.
  self.Printf("%s%s", self.c_str(), self.c_str());
  EXPECT_STREQ(self.c_str(), "abcabc");
}

TEST(StringFormatting, HandlesLongResults) {
  struct Case {
    size_t length;
    size_t heapBuffer;  // 0: formatted on the stack
  };
  // The text needs one more byte for its NUL: 1023 + 1 just fits 1024 bytes on the stack. Beyond
  // that the size doubles until it fits, so 2047 takes 2048, 2048 takes 4096 and 5000 takes 8192.
  const Case cases[] = {{1023, 0}, {1024, 2048}, {2047, 2048}, {2048, 4096}, {5000, 8192}};
  for (const Case& c : cases) {
    const std::string text(c.length, 'q');
    kxString s;
    AllocationLog allocations;
    EXPECT_EQ(s.Printf("%s", text.c_str()), static_cast<int32>(c.length));
    EXPECT_EQ(std::string(s.c_str()), text);
    bool heapUsed = false;
    for (size_t size : allocations.Sizes()) heapUsed = heapUsed || size == c.heapBuffer;
    EXPECT_EQ(heapUsed, c.heapBuffer != 0) << c.length;
  }
}

// Sends the same arguments through FormatV and then PrintfV, and joins the two results with '|' so
// that one comparison covers both.
kxString FormatTwice(const char* format, ...) {
  va_list args;
  va_start(args, format);
  kxString first = kxString::FormatV(format, args);
  va_end(args);
  // The list must be started again: after a function has read arguments from a va_list, its value
  // is indeterminate in the caller.
  va_start(args, format);
  kxString second;
  second.PrintfV(format, args);
  va_end(args);
  return first + "|" + second;
}

TEST(StringFormatting, LongResultsReadTheArgumentsAgainSafely) {
  // A result above the stack buffer is formatted a second time; the
  // arguments must still be intact for that.
  const std::string wide(3000, 'w');
  // The number and the short text follow the wide one, so a second pass that continued where the
  // first stopped would put wrong values there.
  kxString s = FormatTwice("%s/%d/%s", wide.c_str(), 42, "end");
  const std::string one = wide + "/42/end";
  EXPECT_EQ(std::string(s.c_str()), one + "|" + one);
}

TEST(StringConversion, ParsesWholeTexts) {
  struct Case {
    const char* text;
    int base;
    bool ok;
    long value;
  };
  // The columns are text, base, success and stored value. Leading blanks are accepted, trailing
  // characters are not, yet the number read so far is stored even on failure: "12abc" gives false
  // and 12. Base 0 reads the prefix, so "017" is octal, 1 * 8 + 7 = 15.
  const Case cases[] = {
      {"42", 10, true, 42},     {" 42", 10, true, 42},  {"42 ", 10, false, 42},
      {"", 10, false, 0},       {"0x1A", 16, true, 26}, {"0x1A", 0, true, 26},
      {"-17", 10, true, -17},   {"017", 0, true, 15},   {"z", 36, true, 35},
      {"12abc", 10, false, 12}, {"abc", 10, false, 0},
  };
  for (const Case& c : cases) {
    // No case expects -999, so a call that left the variable alone would be noticed.
    long value = -999;
    EXPECT_EQ(kxString(c.text).ToLong(&value, c.base), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  unsigned long u = 0;
  // This is 2 to the power of 32, one more than 32 bits can hold.
  EXPECT_TRUE(kxString("4294967296").ToULong(&u, 10));
  EXPECT_EQ(u, 4294967296ul);
  EXPECT_FALSE(kxString("12x").ToULong(&u, 10));
  double d = 0;
  EXPECT_TRUE(kxString("2.5e3").ToDouble(&d));
  EXPECT_EQ(d, 2500.0);
  EXPECT_FALSE(kxString("2.5 ").ToDouble(&d));
  EXPECT_FALSE(kxString().ToDouble(&d));
}

// The process in a locale whose decimal point is a comma, as the GUI toolkit
// sets one at start-up, while alive.
class CommaDecimalLocale {
 public:
  // A null locale name queries without changing anything. The returned text may be overwritten by
  // a later setlocale call, so it is copied into a std::string before the switch below.
  CommaDecimalLocale() : previous_(setlocale(LC_ALL, nullptr)) {
    // setlocale returns null when the locale is not installed and then leaves the current one in
    // force.
    active_ = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~CommaDecimalLocale() { setlocale(LC_ALL, previous_.c_str()); }
  // Copying is ruled out because the destructor changes process-wide state: a copy would restore
  // the old locale while the first object still counts on the new one.
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
  bool active() const { return active_; }

 private:
  const std::string previous_;
  bool active_ = false;
};

TEST(StringConversion, NumbersKeepTheirPointWhateverTheLocale) {
  CommaDecimalLocale locale;
  // An ASSERT ends the test here, since with a decimal point in force the checks below would prove
  // nothing. The destructor still restores the locale.
  ASSERT_TRUE(locale.active()) << "the locale de_DE.UTF-8 is missing (scripts/setup.sh makes it)";
  ASSERT_STREQ(localeconv()->decimal_point, ",");
  double d = 0;
  EXPECT_TRUE(kxString("0.5").ToDouble(&d));
  EXPECT_EQ(d, 0.5);
  EXPECT_FALSE(kxString("0,5").ToDouble(&d));
  EXPECT_EQ(kxString() << 0.25, "0.25");
  EXPECT_EQ(kxString() << 1.5f, "1.500000");
  // Writing and reading must agree on the point for a value to survive the round trip.
  EXPECT_TRUE((kxString() << -2.75e-3).ToDouble(&d));
  EXPECT_EQ(d, -2.75e-3);
}

TEST(StringConversion, ReportsBadArguments) {
  LogCapture log;
  long value = 0;
  // Base 1 is not a valid number base; strtol, for comparison, takes 0 and 2 to 36. This refusal
  // is logged as an ASSERT, the null targets below as DCHECKs.
  EXPECT_FALSE(kxString("10").ToLong(&value, 1));
  EXPECT_FALSE(kxString("10").ToLong(nullptr, 10));
  EXPECT_FALSE(kxString("10").ToULong(nullptr, 10));
  EXPECT_FALSE(kxString("1.0").ToDouble(nullptr));
  std::string lines = log.Take();
  EXPECT_NE(lines.find("ASSERT FAILED: invalid base"), std::string::npos);
  EXPECT_NE(lines.find("DCHECK FAILED: NULL pointer in kxString::ToLong"), std::string::npos);
  EXPECT_NE(lines.find("DCHECK FAILED: NULL pointer in kxString::ToULong"), std::string::npos);
  EXPECT_NE(lines.find("DCHECK FAILED: NULL pointer in kxString::ToDouble"), std::string::npos);
}

TEST(StringWriteBuffer, LendsTheBufferOut) {
  kxString s("abc");
  char* buffer = s.GetWriteBuf(10);
  ASSERT_NE(buffer, nullptr);
  // While the buffer is lent out the length is the requested 10, not that of the text, until
  // UngetWriteBuf sets it again.
  EXPECT_EQ(s.Length(), 10u);
  EXPECT_STREQ(buffer, "abc");  // the text is kept, the rest is NULs
  buffer[3] = 'd';
  // KX_STRING_MAXLEN asks for the length to be measured up to the first NUL, here 4 after the 'd'
  // was written over the first filler.
  s.UngetWriteBuf(KX_STRING_MAXLEN);
  EXPECT_STREQ(s.c_str(), "abcd");
  EXPECT_EQ(s.Length(), 4u);

  char* again = s.GetWriteBuf(2);  // shorter than the text: length stays
  EXPECT_EQ(s.Length(), 4u);
  again[1] = 'X';
  // An explicit length cuts the text without looking for a NUL: "aXcd" becomes "aX".
  s.UngetWriteBuf(2);
  EXPECT_STREQ(s.c_str(), "aX");
}

TEST(StringWriteBuffer, TooLongLengthIsReportedAndBounded) {
  kxString s("abc");
  s.GetWriteBuf(5);  // capacity 2 x 6
  LogCapture log;
  // The buffer has 12 bytes, so 11 is the greatest length that leaves room for the NUL; 500 is
  // reduced to it.
  s.UngetWriteBuf(500);
  EXPECT_NE(log.Take().find("ASSERT FAILED: len < _bufferLen || len == KX_STRING_MAXLEN"),
            std::string::npos);
  EXPECT_EQ(s.Length(), 11u);
}

TEST(StringWriteBuffer, ScopeObjectsSetTheLength) {
  kxString s;
  {
    // The length is settled when the object goes out of scope, by looking for the NUL, so the one
    // written at index 2 shortens "hi there" to "hi". The checks must therefore follow the closing
    // brace.
    kxStringBuffer buffer(s, 8);
    snprintf(buffer, 9, "%s", "hi there");
    buffer[2] = '\0';
  }
  EXPECT_STREQ(s.c_str(), "hi");
  EXPECT_EQ(s.Length(), 2u);

  {
    // This variant takes its length from SetLength. Five bytes are copied without a NUL, and the 3
    // given below decides what remains.
    kxStringBufferLength buffer(s, 5);
    memcpy(static_cast<char*>(buffer), "abcde", 5);
    buffer.SetLength(3);
  }
  EXPECT_STREQ(s.c_str(), "abc");

  // Leaving the scope without SetLength is logged and ends with an empty string, even though the
  // string held "abc" before.
  LogCapture log;
  { kxStringBufferLength forgotten(s, 4); }
  EXPECT_NE(log.Take().find("ASSERT FAILED: m_lenSet"), std::string::npos);
  EXPECT_STREQ(s.c_str(), "");
}

TEST(StringHash, UsesTheElfHash) {
  struct Case {
    const char* text;
    uint32 hash;
  };
  // Values of the System V ELF hash.
  const Case cases[] = {
      {"", 0},
      {"abc", 26499},
      {"a", 0x61},
      {"printf", 0x077905A6},
      {"exit", 0x0006CF04},
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 0x10EF},  // high bits folded back
  };
  // The kxString method, the function on a kxString and the function on a C string must agree, so
  // that a key hashes alike in either form. For "abc": 0x61, then 0x61 * 16 + 0x62 = 0x672, then
  // 0x672 * 16 + 0x63 = 0x6783 = 26499.
  for (const Case& c : cases) {
    EXPECT_EQ(kxString(c.text).HashCode(), c.hash) << c.text;
    EXPECT_EQ(kxStringHashFunc(kxString(c.text)), c.hash) << c.text;
    const char* text = c.text;
    EXPECT_EQ(kxStringHashFunc(text), c.hash) << c.text;
  }
  const char* a = "same";
  const char* b = "same";
  const char* other = "other";
  // True means equal texts, the reverse of strcmp, which returns 0 for them.
  EXPECT_TRUE(kxStringCompareFunc(a, b));
  EXPECT_FALSE(kxStringCompareFunc(a, other));
}

}  // namespace
