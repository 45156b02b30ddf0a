/*
 * Checks kxStringArray, an array that owns copies of its strings. Make builds an array from
 * literals and Texts turns one back into standard strings, so a test can state the whole expected
 * content after an edit. Bad positions are answered with false, an empty string or a logged
 * fallback, depending on the method. The last test makes allocations fail and expects the old
 * content to survive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_probe.h"
#include "kxcore/kxStringArray.h"
#include "log_capture.h"

namespace {

// Uses EXPECT_TRUE because the fatal ASSERT_ macros work only in functions that return void.
kxStringArray Make(const std::vector<const char*>& texts) {
  kxStringArray array;
  for (const char* text : texts) EXPECT_TRUE(array.AddItem(text));
  return array;
}

std::vector<std::string> Texts(const kxStringArray& array) {
  std::vector<std::string> texts;
  for (int32 i = 0; i < static_cast<int32>(array.GetCount()); ++i) {
    texts.emplace_back(array.ItemAt(i).c_str());
  }
  return texts;
}

// Where a Strings list with several elements stands inside a macro, it needs parentheses around
// it: the preprocessor would split the arguments at the commas within the braces.
typedef std::vector<std::string> Strings;

TEST(StringArray, OwnsCopiesOfItsStrings) {
  char text[] = "original";
  kxStringArray array;
  array.AddItem(text);
  // Changing the caller's buffer after the call shows whether the array kept the pointer or a copy
  // of the text.
  text[0] = 'X';
  EXPECT_STREQ(array.ItemAt(0).c_str(), "original");

  kxStringArray copy(array);
  array.ReplaceItem(0, "changed");
  EXPECT_EQ(Texts(copy), Strings{"original"});
  EXPECT_EQ(copy.GetBlockSize(), 20);
}

TEST(StringArray, InsertsAtPositions) {
  kxStringArray array = Make({"a", "c"});
  EXPECT_TRUE(array.AddItem("b", 1));
  // An index equal to the count appends: 3 is valid with three strings, while 5 is refused with
  // four.
  EXPECT_TRUE(array.AddItem("d", 3));
  EXPECT_FALSE(array.AddItem("x", 5));
  EXPECT_FALSE(array.AddItem("x", -1));
  // A null text is stored as an empty string, so the count still rises by one.
  EXPECT_TRUE(array.AddItem(nullptr));
  EXPECT_EQ(Texts(array), (Strings{"a", "b", "c", "d", ""}));
}

TEST(StringArray, AddsListsButNotItself) {
  kxStringArray array = Make({"a", "d"});
  kxStringArray other = Make({"b", "c"});
  EXPECT_TRUE(array.AddList(other, 1));
  EXPECT_TRUE(array.AddList(other));
  EXPECT_EQ(Texts(array), (Strings{"a", "b", "c", "d", "b", "c"}));

  LogCapture log;
  // The source would grow while it is being read, so adding an array to itself is refused with a
  // log line and the six strings stay.
  EXPECT_FALSE(array.AddList(array));
  EXPECT_NE(log.Take().find("ASSERT FAILED: &list != this"), std::string::npos);
  EXPECT_EQ(array.GetCount(), 6u);
}

TEST(StringArray, RemovesStrings) {
  kxStringArray array = Make({"a", "b", "c", "b"});
  EXPECT_STREQ(array.RemoveIndex(7).c_str(), "");
  EXPECT_EQ(array.GetCount(), 4u);
  // From a, b, c, b this leaves b, c, b. Index 2 is then the last b, and removing "b" by text
  // takes the first, leaving c.
  EXPECT_STREQ(array.RemoveIndex(0).c_str(), "a");
  EXPECT_STREQ(array.RemoveAt(2).c_str(), "b");
  EXPECT_TRUE(array.RemoveItem("b"));
  EXPECT_FALSE(array.RemoveItem("zz"));
  EXPECT_EQ(Texts(array), Strings{"c"});
}

TEST(StringArray, RemovesRanges) {
  struct Case {
    int32 index;
    int32 n;
    Strings after;
  };
  // A range is cut to the part inside the array, and the call still returns true. Start -2 with 3
  // strings covers -2, -1 and 0, so just "a" goes; the start is not shifted to 0 with the full
  // count kept.
  const Case cases[] = {
      {1, 2, {"a", "d", "e"}},           {3, 10, {"a", "b", "c"}},
      {-2, 3, {"b", "c", "d", "e"}},     {0, 0, {"a", "b", "c", "d", "e"}},
      {9, 2, {"a", "b", "c", "d", "e"}},
  };
  for (const Case& c : cases) {
    kxStringArray array = Make({"a", "b", "c", "d", "e"});
    EXPECT_TRUE(array.RemoveItems(c.index, c.n));
    EXPECT_EQ(Texts(array), c.after) << c.index << "," << c.n;
  }
}

TEST(StringArray, ReplacesOnlyWithAnotherText) {
  kxStringArray array = Make({"a", "b"});
  // False means that nothing changed: here because the text is already "b", below because index 2
  // is out of range.
  EXPECT_FALSE(array.ReplaceItem(1, "b"));
  EXPECT_TRUE(array.ReplaceItem(1, "z"));
  EXPECT_FALSE(array.ReplaceItem(2, "q"));
  EXPECT_EQ(Texts(array), (Strings{"a", "z"}));
  EXPECT_FALSE(array.HasItem("b"));
}

TEST(StringArray, SearchesAndCompares) {
  kxStringArray array = Make({"x", "y", "x"});
  EXPECT_EQ(array.IndexOf("x"), 0);
  EXPECT_EQ(array.IndexOf("y"), 1);
  EXPECT_EQ(array.IndexOf("Y"), -1);
  EXPECT_TRUE(array.HasItem("y"));
  EXPECT_TRUE(array == Make({"x", "y", "x"}));
  EXPECT_FALSE(array == Make({"x", "y"}));
  EXPECT_FALSE(array == Make({"x", "y", "z"}));
}

TEST(StringArray, AssignmentReplacesTheStrings) {
  kxStringArray array = Make({"old", "strings"});
  array = Make({"new"});
  EXPECT_EQ(Texts(array), Strings{"new"});
  kxStringArray& alias = array;
  array = alias;
  EXPECT_EQ(Texts(array), Strings{"new"});
  array.MakeEmpty();
  EXPECT_TRUE(array.IsEmpty());
}

// The sort passes pointers to the stored string pointers. Equal lengths fall back to byte order,
// which puts "Zebra" before "apple" because 'Z' (0x5A) is less than 'a' (0x61).
int32 ByLengthThenBytes(const kxString** a, const kxString** b) {
  if ((*a)->Length() != (*b)->Length()) return (*a)->Length() < (*b)->Length() ? -1 : 1;
  return (*a)->CompareTo(**b);
}

TEST(StringArray, Sorts) {
  kxStringArray array = Make({"pear", "Zebra", "apple", "fig"});
  array.SortItems();
  EXPECT_EQ(Texts(array), (Strings{"Zebra", "apple", "fig", "pear"}));
  array.SortItems(ByLengthThenBytes);
  EXPECT_EQ(Texts(array), (Strings{"fig", "pear", "Zebra", "apple"}));
  // A null comparator leaves the order alone; falling back to the byte order would bring "Zebra"
  // to the front again.
  array.SortItems(nullptr);
  EXPECT_EQ(Texts(array), (Strings{"fig", "pear", "Zebra", "apple"}));
  // The swap gives apple, pear, Zebra, fig; moving position 0 to 1 then gives pear, apple, Zebra,
  // fig.
  EXPECT_TRUE(array.SwapItems(0, 3));
  EXPECT_TRUE(array.MoveItem(0, 1));
  EXPECT_EQ(Texts(array), (Strings{"pear", "apple", "Zebra", "fig"}));
}

TEST(StringArray, BadIndexIsLoggedAndGivesTheFirstString) {
  kxStringArray array = Make({"first", "second"});
  LogCapture log;
  EXPECT_STREQ(array.ItemAt(5).c_str(), "first");
  EXPECT_NE(log.Take().find("kxStringArray::ItemAt() : index out of range (nbItem = 2, index = 5)"),
            std::string::npos);

  kxStringArray empty;
  LogCapture emptyLog;
  EXPECT_STREQ(empty.FirstItem().c_str(), "");
  EXPECT_STREQ(empty.LastItem().c_str(), "");
  // With no first string to fall back on, the write must reach neither the array nor the shared
  // kxEmptyString; the last two checks look at both.
  empty[0u] = "not stored";
  std::string lines = emptyLog.Take();
  EXPECT_NE(lines.find("(nbItem = 0, index = 0)"), std::string::npos);
  EXPECT_NE(lines.find("(nbItem = 0, index = -1)"), std::string::npos);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ(kxEmptyString.c_str(), "");
}

TEST(StringArray, WritesThroughTheIndexOperator) {
  kxStringArray array = Make({"a", "b"});
  array[1] += "c";
  array[0u] = "z";
  EXPECT_EQ(Texts(array), (Strings{"z", "bc"}));
  EXPECT_STREQ(array.LastItem().c_str(), "bc");
}

TEST(StringArray, ParsesDelimitedText) {
  struct Case {
    const char* text;
    const char* delimiters;
    Strings pieces;
  };
  // Each delimiter character splits on its own, and empty pieces at the start, in the middle or at
  // the end are dropped. Without delimiters the whole text is one piece.
  const Case cases[] = {
      {"a;;b;", ";", {"a", "b"}},
      {";;lead", ";", {"lead"}},
      {"a b\tc", " \t", {"a", "b", "c"}},
      {"", ";", {}},
      {";;;", ";", {}},
      {"whole", "", {"whole"}},
  };
  for (const Case& c : cases) {
    kxStringArray array;
    array.ParseString(kxString(c.text), c.delimiters);
    EXPECT_EQ(Texts(array), c.pieces) << c.text;
  }
  kxStringArray twice;
  // ParseString appends to what the array holds and returns the array, so the calls can be
  // chained.
  twice.ParseString(kxString("a;;b;"), ";").ParseString(kxString("a;;b;"), ";");
  EXPECT_EQ(Texts(twice), (Strings{"a", "b", "a", "b"}));
}

TEST(StringArray, JoinsWithASeparator) {
  EXPECT_STREQ(Make({"x", "y"}).MakeFlattenedString('/').c_str(), "x/y");
  EXPECT_STREQ(Make({"only"}).MakeFlattenedString('/').c_str(), "only");
  // Joining keeps empty strings, unlike ParseString, so splitting "a,,b" again would give two
  // strings instead of three.
  EXPECT_STREQ(Make({"a", "", "b"}).MakeFlattenedString(',').c_str(), "a,,b");
  EXPECT_STREQ(kxStringArray().MakeFlattenedString(',').c_str(), "");
}

TEST(StringArray, OutOfMemoryIsReportedNotThrown) {
  kxStringArray array = Make({"kept"});
  LogCapture log;
  bool added;
  bool replaced;
  {
    // Both calls need memory for the new text. ReplaceItem must obtain it before giving up the old
    // string, or "kept" would be lost.
    AllocationFailure failing;
    added = array.AddItem("new");
    replaced = array.ReplaceItem(0, "other");
  }
  EXPECT_NE(log.Take().find("ERROR--OUT OF MEMORY!"), std::string::npos);
  EXPECT_FALSE(added);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(Texts(array), Strings{"kept"});
}

}  // namespace
