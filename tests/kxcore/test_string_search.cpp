// Comparison, search, extraction and wildcard matching of kxString.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxcore/kxString.h"
#include "log_capture.h"

namespace {

TEST(StringComparison, OrdersBytesAsUnsigned) {
  struct Case {
    const char* a;
    const char* b;
    int32 order;
  };
  // CompareTo is held to exactly -1, 0 or 1, not just a sign. "\xE9" sorts after "z" because bytes
  // count as unsigned; as a signed char it would be negative and come first. A text that is the
  // beginning of another sorts before it.
  const Case cases[] = {
      {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1}, {"ab", "abc", -1},
      {"", "", 0},       {"", "a", -1},      {"\xE9", "z", 1},  {"Z", "a", -1},
  };
  for (const Case& c : cases) {
    // The operators are derived from the expected order, so the kxString and the C string form of
    // each must tell the same story as CompareTo.
    kxString a(c.a), b(c.b);
    EXPECT_EQ(a.CompareTo(b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(a.Equals(b), c.order == 0);
    EXPECT_EQ(a == b, c.order == 0);
    EXPECT_EQ(a != b, c.order != 0);
    EXPECT_EQ(a == c.b, c.order == 0);
    EXPECT_EQ(a != c.b, c.order != 0);
    EXPECT_EQ(a < b, c.order < 0);
    EXPECT_EQ(a < c.b, c.order < 0);
    EXPECT_EQ(a > b, c.order > 0);
    EXPECT_EQ(a > c.b, c.order > 0);
    EXPECT_EQ(a <= b, c.order <= 0);
    EXPECT_EQ(a <= c.b, c.order <= 0);
    EXPECT_EQ(a >= b, c.order >= 0);
    EXPECT_EQ(a >= c.b, c.order >= 0);
  }
  // A null C string compares equal to an empty kxString. The typed variable makes this the const
  // char* comparison.
  const char* none = nullptr;
  EXPECT_TRUE(kxString() == none);
  EXPECT_FALSE(kxString("a") == none);
}

TEST(StringComparison, IgnoresCaseOnRequest) {
  struct Case {
    const char* a;
    const char* b;
    int32 noCase;
  };
  // With case ignored, "abc" still sorts before "ABCD", because the shorter text ends first.
  const Case cases[] = {
      {"abc", "ABC", 0}, {"abc", "ABD", -1}, {"b", "A", 1}, {"abc", "ABCD", -1}, {"", "", 0},
  };
  for (const Case& c : cases) {
    kxString a(c.a);
    EXPECT_EQ(a.CmpNoCase(kxString(c.b)), c.noCase) << c.a << " vs " << c.b;
    EXPECT_EQ(a.EqualsIgnoreCase(kxString(c.b)), c.noCase == 0);
    // The second argument is true for a comparison that respects case, so false must agree with
    // EqualsIgnoreCase.
    EXPECT_EQ(a.IsSameAs(c.b, false), c.noCase == 0);
  }
  kxString abc("abc");
  EXPECT_TRUE(abc.EqualsIgnoreCase(abc));
  EXPECT_TRUE(abc.IsSameAs("ABC", false));
  EXPECT_FALSE(abc.IsSameAs("ABC", true));
  EXPECT_TRUE(abc.IsSameAs("abc", true));
  // The character form matches a string of exactly that one character, which is why "ab" fails
  // below.
  EXPECT_TRUE(kxString("a").IsSameAs('a', true));
  EXPECT_TRUE(kxString("a").IsSameAs('A', false));
  EXPECT_FALSE(kxString("a").IsSameAs('A', true));
  EXPECT_FALSE(kxString("ab").IsSameAs('a', true));
}

TEST(StringComparison, PrefixesAndSuffixes) {
  kxString s("file.dls");
  EXPECT_TRUE(s.StartsWith(kxString("file")));
  EXPECT_TRUE(s.StartsWith(kxString()));
  EXPECT_FALSE(s.StartsWith(kxString("file.dlsx")));
  // The second argument is the position at which the prefix must begin; index 4 is the dot.
  EXPECT_TRUE(s.StartsWith(kxString(".dls"), 4));
  EXPECT_FALSE(s.StartsWith(kxString(".dls"), 5));
  // Adding the prefix length 1 to this start would wrap to 0 in 32 bits and pass a simple length
  // check, so the start has to be refused by itself.
  EXPECT_FALSE(s.StartsWith(kxString("s"), 0xFFFFFFFFu));
  EXPECT_TRUE(s.EndsWith(kxString(".dls")));
  EXPECT_FALSE(s.EndsWith(kxString(".dlp")));
  // The suffix has ten characters and the text eight; an unsigned difference of the lengths would
  // wrap to a huge offset.
  EXPECT_FALSE(s.EndsWith(kxString("x.file.dls")));
}

TEST(StringSearch, FindsCharactersAndTexts) {
  const kxString s("abcabc");
  const uint32 max = KX_STRING_MAXLEN;
  struct Case {
    const char* what;
    int32 got;
    int32 expected;
  };
  // For a text, the start of LastIndexOf bounds where the match ends. "bc" lies at 1 and 4; the
  // later one ends at 5, so with a bound of 3 the answer is 1, and with 1 there is none. An empty
  // text is found at 0 going forward and at the last character going backward, but not in an empty
  // string.
  const Case cases[] = {
      {"Find c", s.Find('c'), 2},
      {"IndexOf c from 3", s.IndexOf('c', 3), 5},
      {"IndexOf c from 6", s.IndexOf('c', 6), -1},
      {"IndexOf x", s.IndexOf('x'), -1},
      {"Find on empty", kxString().Find('x'), -1},
      {"Find bc", s.Find(kxString("bc")), 1},
      {"IndexOf bc from 2", s.IndexOf(kxString("bc"), 2), 4},
      {"IndexOf bc from 6", s.IndexOf(kxString("bc"), 6), -1},
      {"IndexOf empty", s.IndexOf(kxString("")), 0},
      {"IndexOf empty on empty", kxString().IndexOf(kxString("")), -1},
      {"LastIndexOf a", s.LastIndexOf('a'), 3},
      {"LastIndexOf a from 2", s.LastIndexOf('a', 2), 0},
      {"LastIndexOf a from 100", s.LastIndexOf('a', 100), 3},
      {"LastIndexOf on empty", kxString().LastIndexOf('a'), -1},
      {"LastIndexOf bc", s.LastIndexOf(kxString("bc")), 4},
      {"LastIndexOf bc ending by 3", s.LastIndexOf(kxString("bc"), 3), 1},
      {"LastIndexOf bc ending by 1", s.LastIndexOf(kxString("bc"), 1), -1},
      {"LastIndexOf bc from max", s.LastIndexOf(kxString("bc"), max), 4},
      {"LastIndexOf longer", s.LastIndexOf(kxString("abcabcabc")), -1},
      {"LastIndexOf empty", kxString("abc").LastIndexOf(kxString("")), 2},
      {"LastIndexOf in empty", kxString().LastIndexOf(kxString("a"), 5), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(StringSearch, FindsCharacterSets) {
  const kxString s("hello world");
  // As the start of a backward search this means from the end; find_first_not_of simply finds
  // nothing from there.
  const uint32 max = KX_STRING_MAXLEN;
  struct Case {
    const char* what;
    int32 got;
    int32 expected;
  };
  // The third argument limits how many characters of the set count. "wo" with 1 looks for 'w'
  // alone and gives 6, where the full set would stop at the 'o' at 4. Likewise "ol" with 1,
  // searched backward, gives the 'o' at 7 and not the 'l' at 9.
  const Case cases[] = {
      {"first of ow", s.find_first_of("ow"), 4},
      {"first of ow from 5", s.find_first_of(kxString("ow"), 5), 6},
      {"first of xyz", s.find_first_of("xyz"), -1},
      {"first of ow first 1", s.find_first_of("wo", 0, 1), 6},
      {"first of char", s.find_first_of('l', 4), 9},
      {"first of beyond", s.find_first_of("h", 50), -1},
      {"last of lo", s.find_last_of("lo"), 9},
      {"last of lo from 8", s.find_last_of(kxString("lo"), 8), 7},
      {"last of first 1", s.find_last_of("ol", max, 1), 7},
      {"last of char", s.find_last_of('o', 6), 4},
      {"last of char beyond", s.find_last_of('d', 500), 10},
      {"last of on empty", kxString().find_last_of('d'), -1},
      {"first not of hel", s.find_first_not_of("hel"), 4},
      {"first not of kxString", s.find_first_not_of(kxString("helo "), 0), 6},
      {"first not of first 2", s.find_first_not_of("hex", 0, 2), 2},
      {"first not of char", s.find_first_not_of('l', 2), 4},
      {"first not of max", s.find_first_not_of("h", max), -1},
      {"first not of at end", s.find_first_not_of("h", 11), -1},
      {"last not of dl", s.find_last_not_of("dl"), 8},
      {"last not of kxString", s.find_last_not_of(kxString("dlr"), 9), 7},
      {"last not of first 1", s.find_last_not_of("dl", max, 1), 9},
      {"last not of char", s.find_last_not_of('d'), 9},
      {"last not of all", kxString("aaa").find_last_not_of('a'), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(StringSearch, StartsBeyondTheTextAreReported) {
  const kxString s("abc");
  struct Case {
    const char* what;
    // A function, so that the search runs inside the loop while a LogCapture of its own is
    // listening.
    int32 (*search)(const kxString&);
    const char* line;
  };
  // Position 10 lies beyond the three characters. A start equal to the length still passes the
  // nStart <= Length() check, as the table above shows with 11 for "hello world".
  const Case cases[] = {
      {"find_last_of", [](const kxString& t) { return t.find_last_of("a", 10); },
       "ASSERT FAILED: invalid index in find_last_of()"},
      {"find_first_not_of", [](const kxString& t) { return t.find_first_not_of("a", 10); },
       "ASSERT FAILED: nStart <= Length()"},
      {"find_first_not_of char", [](const kxString& t) { return t.find_first_not_of('a', 10); },
       "ASSERT FAILED: nStart <= Length()"},
      {"find_last_not_of", [](const kxString& t) { return t.find_last_not_of("c", 10); },
       "ASSERT FAILED: nStart <= Length()"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    c.search(s);
    EXPECT_NE(log.Take().find(c.line), std::string::npos) << c.what;
  }
}

TEST(StringExtraction, CutsPiecesOut) {
  const kxString s("abcdef");
  struct Case {
    const char* what;
    kxString got;
    const char* expected;
  };
  // Substring takes a start and an exclusive end, not a count: 1..3 gives "bc". Ends and counts
  // past the text are cut. The case changes touch ASCII letters here, and the bytes \xC9 and \xE9
  // stay as they are.
  const Case cases[] = {
      {"Substring 2..100", s.Substring(2, 100), "cdef"},
      {"Substring 1..3", s.Substring(1, 3), "bc"},
      {"Substring 3..3", s.Substring(3, 3), ""},
      {"Substring from 2", s.Substring(2), "cdef"},
      {"Substring from 6", s.Substring(6), ""},
      {"Left 2", s.Left(2), "ab"},
      {"Left 10", kxString("abc").Left(10), "abc"},
      {"Right 2", kxString("abc").Right(2), "bc"},
      {"Right 10", kxString("abc").Right(10), "abc"},
      {"Trim", kxString("  a b  ").Trim(), "a b"},
      {"Trim blanks", kxString(" \t\r\n ").Trim(), ""},
      {"Trim nothing", kxString("x").Trim(), "x"},
      {"Trim empty", kxString().Trim(), ""},
      {"lower", kxString("MiXeD 1\xC9").ToLowerCase(), "mixed 1\xC9"},
      {"upper", kxString("MiXeD 1\xE9").ToUpperCase(), "MIXED 1\xE9"},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.got.c_str(), c.expected) << c.what;
}

TEST(StringExtraction, SplitsAroundACharacter) {
  struct Case {
    const char* text;
    char c;
    const char* beforeFirst;
    const char* afterFirst;
    const char* beforeLast;
    const char* afterLast;
  };
  // When the character is missing, BeforeFirst and AfterLast return the whole text while the other
  // two return an empty one, as the ':' row shows.
  const Case cases[] = {
      {"a.b.c", '.', "a", "b.c", "a.b", "c"},
      {"a.b.c", ':', "a.b.c", "", "", "a.b.c"},
      {".b", '.', "", "b", "", "b"},
      {"", '.', "", "", "", ""},
  };
  for (const Case& c : cases) {
    kxString s(c.text);
    EXPECT_STREQ(s.BeforeFirst(c.c).c_str(), c.beforeFirst) << c.text;
    EXPECT_STREQ(s.AfterFirst(c.c).c_str(), c.afterFirst) << c.text;
    EXPECT_STREQ(s.BeforeLast(c.c).c_str(), c.beforeLast) << c.text;
    EXPECT_STREQ(s.AfterLast(c.c).c_str(), c.afterLast) << c.text;
  }
}

TEST(StringExtraction, ReversedSubstringRangeIsReported) {
  LogCapture log;
  // A start after the end is logged and gives an empty string; the ends are not swapped.
  EXPECT_STREQ(kxString("abcdef").Substring(4, 2).c_str(), "");
  EXPECT_NE(log.Take().find("ASSERT FAILED: Invalid Substring range"), std::string::npos);
}

TEST(StringMatching, AppliesWildcards) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // A failed try has to resume from the last '*'. For "*a?c" on "xaxaxc" the 'a' at 1 leads to
  // another 'a' where 'c' is needed, so the star takes in more and the 'a' at 3 succeeds. In
  // "*ab*ab" the second star must likewise pass the "ab" at 3, since the pattern has to reach the
  // end of the text.
  const Case cases[] = {
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "anything", true},
      {"*.dls", "x.dls", true},
      {"*.dls", "x.dlsx", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a*c", "abc", true},
      {"a*c", "ac", true},
      {"a*c", "acb", false},
      {"*?x", "x", true},  // a '?' right after '*' matches nothing
      {"*??", "", true},
      {"a*?", "a", true},
      {"*a?c", "xaxaxc", true},  // backtracks past the first "a?" try
      {"*ab*ab", "abxabyab", true},
      {"*abc", "ababc", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"?", "", false},
      {"??", "a", false},
      {"abc", "ABC", false},
      {"**", "x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kxString(c.text).Matches(c.pattern), c.matches)
        << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
  }
  // A null pattern matches the empty string, as an empty pattern does.
  EXPECT_TRUE(kxString().Matches(nullptr));
}

// Every word over the alphabet up to the given length.
std::vector<std::string> Words(const std::string& alphabet, size_t maxLength) {
  std::vector<std::string> words{""};
  // The vector grows while it is walked, so the loop uses an index and reads the size again each
  // time; iterators would be invalidated. Words come out by rising length, and those at maxLength
  // are not extended, which ends the loop. Two letters up to length 6 give 127 words.
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].size() == maxLength) continue;
    for (char c : alphabet) words.push_back(words[i] + c);
  }
  return words;
}

TEST(StringMatching, AgreesWithFnmatch) {
  // Patterns in which no '?' directly follows a '*' (where the matcher's own
  // rule differs) are matched like fnmatch(3) without flags matches them.
  const std::vector<std::string> texts = Words("ab", 6);
  int compared = 0;
  for (const std::string& pattern : Words("ab*?", 5)) {
    // Skips the one construct on which the two matchers are meant to differ: "*?x" matches "x"
    // here, but fnmatch wants a character for the '?'.
    if (pattern.find("*?") != std::string::npos) continue;
    for (const std::string& text : texts) {
      // fnmatch returns 0 for a match, hence the comparison.
      bool expected = fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
      ASSERT_EQ(kxString(text.c_str()).Matches(pattern.c_str()), expected)
          << "pattern \"" << pattern << "\" text \"" << text << "\"";
      ++compared;
    }
  }
  // Guards against a filter or word list that leaves little to compare. 1065 patterns remain, and
  // with 127 texts that makes 135255 comparisons.
  EXPECT_GT(compared, 100000);
}

}  // namespace
