/*
 * Puts kxStringMatcher through its two kinds of pattern: wildcards, taken by the constructor and
 * by SetPattern with true, and regular expressions, taken by SetPattern with false. The tests
 * follow a matcher from having no pattern, through setting, replacing and failing to set one, to
 * copying and assigning. Match answers by the pattern held at that moment, and without one it
 * matches nothing.
 */
#include <gtest/gtest.h>

#include "kxcore/kxStringMatcher.h"

namespace {

// Commas and bars both separate alternatives, and a wildcard pattern must cover the text to its
// end, so *.mid refuses song.midi.
TEST(Matcher, MatchesWholeTextsAgainstWildcards) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"*.mid", "song.mid", true},
      {"*.mid", "song.midi", false},
      {"*.mid", "SONG.MID", false},
      {"*.mid", "songxmid", false},  // the dot is literal
      {"*.dls,*.dlp", "a.dlp", true},
      {"*.dls|*.dlp", "a.dls", true},
      {"*.dls,*.dlp", "a.dlx", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a\\*", "a*", true},
      {"a\\*", "ab", false},
      {"a\\?", "a?", true},
      {"a\\?", "ab", false},
      {"f(o)o", "foo", true},
      {"[ab]x", "bx", true},
      {"[ab]x", "cx", false},
      {"x\\", "x", true},  // a final backslash adds nothing
      {"*", "", true},
  };
  for (const Case& c : cases) {
    kxStringMatcher matcher(c.pattern);
    EXPECT_EQ(matcher.Match(c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
}

TEST(Matcher, TakesRegularExpressionsUnchanged) {
  kxStringMatcher matcher;
  EXPECT_FALSE(matcher.Match("anything"));
  EXPECT_TRUE(matcher.SetPattern("^ab*c$", false));
  EXPECT_TRUE(matcher.Match("abbbc"));
  EXPECT_FALSE(matcher.Match("xabc"));
  EXPECT_TRUE(matcher.SetPattern("b", false));
  EXPECT_TRUE(matcher.Match("abc"));  // not anchored
}

TEST(Matcher, PatternThatDoesNotCompileMatchesNothing) {
  kxStringMatcher matcher("*.txt");
  // The failed call also drops the earlier wildcard pattern: a.txt fitted *.txt but is refused
  // next.
  EXPECT_FALSE(matcher.SetPattern("[", false));
  EXPECT_FALSE(matcher.Match("a.txt"));
  EXPECT_FALSE(matcher.Match("["));
  EXPECT_FALSE(matcher.SetPattern(nullptr, true));
  EXPECT_TRUE(matcher.SetPattern("*.txt", true));
  EXPECT_TRUE(matcher.Match("a.txt"));
}

TEST(Matcher, CopiesOwnTheirPatterns) {
  auto* original = new kxStringMatcher("*.wav");
  kxStringMatcher copy(*original);
  kxStringMatcher assigned;
  assigned = *original;
  // The copies are asked only after the original is gone, so they must hold all they need
  // themselves.
  delete original;
  EXPECT_TRUE(copy.Match("a.wav"));
  EXPECT_FALSE(copy.Match("a.mid"));
  EXPECT_TRUE(assigned.Match("b.wav"));

  kxStringMatcher empty;
  assigned = empty;
  EXPECT_FALSE(assigned.Match("b.wav"));
}

}  // namespace
