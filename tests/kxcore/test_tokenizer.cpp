/*
 * Pins down how kxStringTokenizer cuts text in each mode, and how position, count, copying and
 * resetting behave around that. The table of cuts goes through AllTokens, which drives a fresh
 * tokenizer with the HasMoreTokens and GetNextToken loop. Other tests make the calls one by one,
 * since the state left after a call is what they check. A tokenizer needs a text and a mode other
 * than unset before use; one test breaks that rule and looks for the reports in the captured log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxcore/kxStringTokenizer.h"
#include "log_capture.h"

namespace {

typedef std::vector<std::string> Strings;

// Copies tokens into std::string so that a whole list can be compared, and printed on a mismatch,
// by one EXPECT_EQ. Only HasMoreTokens ends the loop, because an empty token is a valid result.
Strings AllTokens(const char* text, const char* delimiters, kxStringTokenizerMode mode) {
  Strings tokens;
  kxStringTokenizer tokenizer(kxString(text), kxString(delimiters), mode);
  while (tokenizer.HasMoreTokens()) tokens.emplace_back(tokenizer.GetNextToken().c_str());
  return tokens;
}

TEST(Tokenizer, CutsByMode) {
  struct Case {
    const char* text;
    const char* delimiters;
    kxStringTokenizerMode mode;
    Strings tokens;
  };
  // In "a,,b," the middle empty token and the final one are treated separately: KEEP_EMPTY keeps
  // the first alone, KEEP_ALL_EMPTY both, SKIP_EMPTY neither, and WITH_DELIMITER leaves each comma
  // on the token it ends. A lone "," still yields one empty token under KEEP_EMPTY. An empty
  // delimiter set returns the text whole.
  const Case cases[] = {
      {"a,,b,", ",", KX_TOKENIZE_KEEP_EMPTY, {"a", "", "b"}},
      {"a,,b,", ",", KX_TOKENIZE_KEEP_ALL_EMPTY, {"a", "", "b", ""}},
      {"a,,b,", ",", KX_TOKENIZE_WITH_DELIMITER, {"a,", ",", "b,"}},
      {"a,,b,", ",", KX_TOKENIZE_SKIP_EMPTY, {"a", "b"}},
      {"a,,b,", ",", KX_TOKENIZE_DEFAULT, {"a", "", "b"}},
      {",", ",", KX_TOKENIZE_KEEP_EMPTY, {""}},
      {",", ",", KX_TOKENIZE_KEEP_ALL_EMPTY, {"", ""}},
      {",", ",", KX_TOKENIZE_SKIP_EMPTY, {}},
      {",a", ",", KX_TOKENIZE_KEEP_EMPTY, {"", "a"}},
      {"a,,", ",", KX_TOKENIZE_KEEP_EMPTY, {"a"}},  // only delimiters left: stop
      {"  a  b ", " \t", KX_TOKENIZE_DEFAULT, {"a", "b"}},
      {"a;b,c", ",;", KX_TOKENIZE_KEEP_EMPTY, {"a", "b", "c"}},
      {"a b", "", KX_TOKENIZE_DEFAULT, {"a b"}},
      {"abc", ",", KX_TOKENIZE_KEEP_EMPTY, {"abc"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AllTokens(c.text, c.delimiters, c.mode), c.tokens)
        << "\"" << c.text << "\" mode " << c.mode;
  }
}

TEST(Tokenizer, EmptyTextGivesNoTokensInAnyMode) {
  for (kxStringTokenizerMode mode :
       {KX_TOKENIZE_DEFAULT, KX_TOKENIZE_KEEP_EMPTY, KX_TOKENIZE_KEEP_ALL_EMPTY,
        KX_TOKENIZE_WITH_DELIMITER, KX_TOKENIZE_SKIP_EMPTY}) {
    kxStringTokenizer tokenizer(kxString(""), kxString(","), mode);
    EXPECT_FALSE(tokenizer.HasMoreTokens()) << mode;
    EXPECT_EQ(tokenizer.CountTokens(), 0u) << mode;
    // Reading past the end gives an empty string, the same as a kept empty token, so callers must
    // ask HasMoreTokens to tell them apart.
    EXPECT_STREQ(tokenizer.GetNextToken().c_str(), "") << mode;
  }
}

TEST(Tokenizer, ResolvesTheDefaultMode) {
  // The default is resolved at construction, from the delimiters: whitespace alone skips empty
  // tokens, while one other character, as in " ,", is enough to keep them. GetMode therefore
  // returns the resolved mode.
  EXPECT_EQ(kxStringTokenizer(kxString("x"), kxString(" \t"), KX_TOKENIZE_DEFAULT).GetMode(),
            KX_TOKENIZE_SKIP_EMPTY);
  EXPECT_EQ(kxStringTokenizer(kxString("x"), kxString(","), KX_TOKENIZE_DEFAULT).GetMode(),
            KX_TOKENIZE_KEEP_EMPTY);
  EXPECT_EQ(kxStringTokenizer(kxString("x"), kxString(" ,"), KX_TOKENIZE_DEFAULT).GetMode(),
            KX_TOKENIZE_KEEP_EMPTY);
  EXPECT_EQ(kxStringTokenizer(kxString("x"), kxString(","), false).GetMode(),
            KX_TOKENIZE_WITH_DELIMITER);
}

TEST(Tokenizer, TracksPositionAndRemainingText) {
  kxStringTokenizer tokenizer(kxString("a,b"), kxString(","), KX_TOKENIZE_KEEP_EMPTY);
  EXPECT_STREQ(tokenizer.GetNextToken().c_str(), "a");
  EXPECT_STREQ(tokenizer.GetString().c_str(), "b");
  // The position lies past the delimiter that ended the token: "a" ends at 1, the comma is
  // consumed, giving 2. The last token has no delimiter after it, so the position stops at the
  // text's length, 3.
  EXPECT_EQ(tokenizer.GetPosition(), 2u);
  EXPECT_STREQ(tokenizer.NextToken().c_str(), "b");
  EXPECT_EQ(tokenizer.GetPosition(), 3u);
  EXPECT_FALSE(tokenizer.HasMoreTokens());

  kxStringTokenizer single(kxString("abc"), kxString(","), KX_TOKENIZE_KEEP_EMPTY);
  EXPECT_STREQ(single.GetNextToken().c_str(), "abc");
  EXPECT_EQ(single.GetPosition(), 3u);
}

TEST(Tokenizer, CountingLeavesThePlaceAlone) {
  kxStringTokenizer tokenizer(kxString("a,b,c"), kxString(","), KX_TOKENIZE_KEEP_EMPTY);
  EXPECT_EQ(tokenizer.CountTokens(), 3u);
  EXPECT_STREQ(tokenizer.GetNextToken().c_str(), "a");
  // The count covers what is left from the current position, not the whole text.
  EXPECT_EQ(tokenizer.CountTokens(), 2u);
  EXPECT_EQ(tokenizer.GetPosition(), 2u);
  EXPECT_STREQ(tokenizer.GetString().c_str(), "b,c");
  EXPECT_STREQ(tokenizer.GetNextToken().c_str(), "b");
  EXPECT_STREQ(tokenizer.GetNextToken().c_str(), "c");
  EXPECT_EQ(tokenizer.CountTokens(), 0u);
  EXPECT_FALSE(tokenizer.HasMoreTokens());

  // After the last token of a text that ends in a delimiter, counting must not
  // bring the final empty token of KEEP_EMPTY back.
  kxStringTokenizer trailing(kxString("a,"), kxString(","), KX_TOKENIZE_KEEP_EMPTY);
  EXPECT_STREQ(trailing.GetNextToken().c_str(), "a");
  EXPECT_EQ(trailing.CountTokens(), 0u);
  EXPECT_FALSE(trailing.HasMoreTokens());
}

TEST(Tokenizer, ReinitKeepsDelimitersAndMode) {
  kxStringTokenizer tokenizer(kxString("a;b"), kxString(";"), KX_TOKENIZE_SKIP_EMPTY);
  tokenizer.GetNextToken();
  // The leading and doubled semicolons make the kept settings visible: had the mode become
  // KEEP_EMPTY, the first token would be empty instead of "x".
  tokenizer.Reinit(kxString(";;x;;y"));
  EXPECT_EQ(tokenizer.GetPosition(), 0u);
  EXPECT_EQ(tokenizer.GetMode(), KX_TOKENIZE_SKIP_EMPTY);
  EXPECT_STREQ(tokenizer.GetNextToken().c_str(), "x");
  EXPECT_STREQ(tokenizer.GetNextToken().c_str(), "y");
}

TEST(Tokenizer, UseBeforeSetupIsReported) {
  kxStringTokenizer tokenizer;
  EXPECT_EQ(tokenizer.GetMode(), KX_TOKENIZE_UNSET);
  // Must exist before the first misuse below, so that its reports are captured.
  LogCapture log;
  EXPECT_FALSE(tokenizer.HasMoreTokens());
  EXPECT_EQ(tokenizer.CountTokens(), 0u);
  EXPECT_STREQ(tokenizer.GetNextToken().c_str(), "");
  tokenizer.Reinit(kxString("x"));
  kxStringTokenizer unset(kxString("x"), kxString(","), KX_TOKENIZE_UNSET);
  std::string lines = log.Take();
  EXPECT_NE(lines.find("DCHECK FAILED: IsOk()"), std::string::npos);
  EXPECT_NE(lines.find("you should call SetString() first"), std::string::npos);
  EXPECT_NE(lines.find("ASSERT FAILED: you should call SetString() first"), std::string::npos);
  EXPECT_EQ(unset.GetMode(), KX_TOKENIZE_UNSET);
}

TEST(Tokenizer, CopiesAreIndependent) {
  kxStringTokenizer original(kxString("a b c"), kxString(" "), KX_TOKENIZE_DEFAULT);
  original.GetNextToken();
  // The copy takes the position along. Both then return "b", which shows that advancing one does
  // not move the other.
  kxStringTokenizer copy(original);
  EXPECT_STREQ(copy.GetNextToken().c_str(), "b");
  EXPECT_STREQ(original.GetNextToken().c_str(), "b");
  kxStringTokenizer assigned;
  assigned = copy;
  EXPECT_STREQ(assigned.GetNextToken().c_str(), "c");
}

TEST(Tokenizer, TokenizeCollectsEveryToken) {
  // Neither delimiter is whitespace, so the default keeps empty tokens, and the gap between the
  // two commas becomes item 2.
  kxStringArray tokens = kxStringTokenize(kxString("k=v,,w"), kxString(",="), KX_TOKENIZE_DEFAULT);
  ASSERT_EQ(tokens.GetCount(), 4u);
  EXPECT_STREQ(tokens.ItemAt(0).c_str(), "k");
  EXPECT_STREQ(tokens.ItemAt(1).c_str(), "v");
  EXPECT_STREQ(tokens.ItemAt(2).c_str(), "");
  EXPECT_STREQ(tokens.ItemAt(3).c_str(), "w");
}

}  // namespace
