/*
 * Checks kxMessage as a container of named fields, each holding one or more values under a single
 * type code. Values go in through the Add, Prepend and Replace calls and come out through the Find
 * calls, which report 0 for success and fill an out argument. Later tests work on whole fields
 * (remove, rename, move, copy) and on whole messages (compare, assign, swap, flatten, print). Two
 * rules run through them: plain values are copied, while messages held by reference are shared,
 * and a field that is renamed, moved or copied under a name goes to the end of the order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kxcore/kxByteBuffer.h"
#include "kxcore/kxMessage.h"
#include "message_test_support.h"

namespace {

const kxString kX("x");

// How a view reads its message: five "INDEX" values by position, each
// pre-set to -1 so that a missing one stays -1.
TEST(MessageViewFields, IndexValuesReadBackByPosition) {
  kxMessage message(4104);
  const int32 indexes[] = {0, 3, 1, -1, 7};
  for (int32 value : indexes) ASSERT_EQ(message.AddInt32("INDEX", value), 0);

  EXPECT_EQ(message.what, 4104u);
  for (uint32 i = 0; i < 5; ++i) {
    // The item stored at index 3 is itself -1, so only the result code, not the value, tells a
    // found item from a missing one.
    int32 value = -1;
    ASSERT_EQ(message.FindDataItemAux("INDEX", i, KX_INT32_TYPE_CODE, &value, 4), 0);
    EXPECT_EQ(value, indexes[i]);
  }
  int32 missing = -1;
  // Three ways to miss: an index past the last value, an unknown name, and a type code other than
  // the field's. None of them may touch the out argument, which is why one variable serves all
  // three.
  EXPECT_NE(message.FindDataItemAux("INDEX", 5, KX_INT32_TYPE_CODE, &missing, 4), 0);
  EXPECT_NE(message.FindDataItemAux("OTHER", 0, KX_INT32_TYPE_CODE, &missing, 4), 0);
  EXPECT_NE(message.FindDataItemAux("INDEX", 0, KX_INT16_TYPE_CODE, &missing, 4), 0);
  EXPECT_EQ(missing, -1);
  // "ANYT" accepts the field; a larger size copies no more than a value.
  int64 wide = -1;
  ASSERT_EQ(message.FindDataItemAux("INDEX", 1, KX_ANY_TYPE_CODE, &wide, 8), 0);
  // The four bytes copied are the 3, and the upper half keeps the ones of the preset -1. The
  // constant assumes a little-endian machine, where the first four bytes are the low half.
  EXPECT_EQ(static_cast<uint64>(wide), 0xFFFFFFFF00000003ull);
}

TEST(MessageTypedValues, EveryKindAddsFindsAndReplaces) {
  kxMessage message;
  int anchor = 0;
  ASSERT_EQ(message.AddString("s", kxString("text")), 0);
  ASSERT_EQ(message.AddInt8("i8", -8), 0);
  ASSERT_EQ(message.AddInt16("i16", -16), 0);
  ASSERT_EQ(message.AddInt32("i32", -32), 0);
  ASSERT_EQ(message.AddInt64("i64", -64000000000LL), 0);
  ASSERT_EQ(message.AddBool("b", true), 0);
  ASSERT_EQ(message.AddFloat("f", 1.5f), 0);
  ASSERT_EQ(message.AddDouble("d", 2.25), 0);
  ASSERT_EQ(message.AddPointer("p", &anchor), 0);
  ASSERT_EQ(message.AddPoint("pt", kxPoint(1, 2)), 0);
  ASSERT_EQ(message.AddRect("r", kxRect(1, 2, 3, 4)), 0);

  const char* text = nullptr;
  kxString copy;
  int8 i8 = 0;
  int16 i16 = 0;
  int32 i32 = 0;
  int64 i64 = 0;
  bool b = false;
  float f = 0;
  double d = 0;
  void* p = nullptr;
  kxPoint pt;
  kxRect r;
  ASSERT_EQ(message.FindString("s", &text), 0);
  EXPECT_STREQ(text, "text");
  ASSERT_EQ(message.FindString("s", copy), 0);
  EXPECT_EQ(copy, "text");
  ASSERT_EQ(message.FindInt8("i8", &i8), 0);
  ASSERT_EQ(message.FindInt16("i16", &i16), 0);
  ASSERT_EQ(message.FindInt32("i32", &i32), 0);
  ASSERT_EQ(message.FindInt64("i64", &i64), 0);
  ASSERT_EQ(message.FindBool("b", &b), 0);
  ASSERT_EQ(message.FindFloat("f", &f), 0);
  ASSERT_EQ(message.FindDouble("d", &d), 0);
  ASSERT_EQ(message.FindPointer("p", &p), 0);
  ASSERT_EQ(message.FindPoint("pt", pt), 0);
  ASSERT_EQ(message.FindRect("r", r), 0);
  EXPECT_EQ(i8, -8);
  EXPECT_EQ(i16, -16);
  EXPECT_EQ(i32, -32);
  EXPECT_EQ(i64, -64000000000LL);
  EXPECT_TRUE(b);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(d, 2.25);
  EXPECT_EQ(p, &anchor);
  EXPECT_EQ(pt, kxPoint(1, 2));
  EXPECT_EQ(r, kxRect(1, 2, 3, 4));

  // A find of another kind, or beyond the values, leaves its out alone.
  i32 = 99;
  EXPECT_EQ(message.FindInt32("i16", &i32), -1);
  EXPECT_EQ(message.FindInt32("i32", 1, &i32), -1);
  EXPECT_EQ(i32, 99);

  // The first argument is false, so these calls succeed only because each field already has a
  // value to replace.
  ASSERT_EQ(message.ReplaceString(false, "s", kxString("new")), 0);
  ASSERT_EQ(message.ReplaceDouble(false, "d", 0.5), 0);
  ASSERT_EQ(message.ReplaceRect(false, "r", kxRect()), 0);
  ASSERT_EQ(message.FindString("s", copy), 0);
  ASSERT_EQ(message.FindDouble("d", &d), 0);
  ASSERT_EQ(message.FindRect("r", r), 0);
  EXPECT_EQ(copy, "new");
  EXPECT_EQ(d, 0.5);
  // A default kxRect is not all zeros: its right and bottom are -1.
  EXPECT_EQ(r, kxRect(0, 0, -1, -1));
  // Eleven names were added, and replacing values adds none.
  EXPECT_EQ(message.CountNames(KX_ANY_TYPE_CODE), 11u);
}

// A value taken from the field itself is added while the field's storage
// grows from its three inline items.
TEST(MessageTypedValues, AddingAValueOfTheFieldItself) {
  kxMessage message;
  for (int32 i = 0; i < 3; ++i) message.AddInt32(kX, i + 10);
  const void* data = nullptr;
  // data now points at the value 11 held by the message itself. The add below needs a fourth slot,
  // so the value has to be saved before the old storage is given up.
  ASSERT_EQ(message.FindData(kX, KX_INT32_TYPE_CODE, 1, &data, nullptr), 0);
  ASSERT_EQ(message.AddData(kX, KX_INT32_TYPE_CODE, data, 4), 0);
  int32 value = 0;
  ASSERT_EQ(message.FindInt32(kX, 3, &value), 0);
  EXPECT_EQ(value, 11);
  kxMessage strings;
  for (const char* text : {"a", "b", "c"}) strings.AddString("s", kxString(text));
  ASSERT_EQ(strings.FindData("s", KX_STRING_TYPE_CODE, 0, &data, nullptr), 0);
  // The size 2 counts the letter and its terminating null. Prepending also shifts the existing
  // strings, so the source must be copied before anything moves.
  ASSERT_EQ(strings.PrependData("s", KX_STRING_TYPE_CODE, data, 2), 0);
  kxString first;
  ASSERT_EQ(strings.FindString("s", 0, first), 0);
  EXPECT_EQ(first, "a");
}

TEST(MessageTypedValues, EmptyStringFindsTheEmptyText) {
  kxMessage message;
  ASSERT_EQ(message.AddString(kX, kxString()), 0);
  const char* text = nullptr;
  ASSERT_EQ(message.FindString(kX, &text), 0);
  // An empty string must still give a usable pointer; a null here would break callers that read
  // the text without a check.
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
}

TEST(MessageTypedValues, AnotherCodeUnderAnExistingNameIsRefused) {
  kxMessage message;
  ASSERT_EQ(message.AddInt32(kX, 1), 0);
  // The first value fixes the type of a field. The refused add must leave no trace, neither a
  // second value nor a second field of the same name.
  EXPECT_EQ(message.AddFloat(kX, 2.0f), -1);
  EXPECT_EQ(message.GetNumValuesInName(kX, KX_ANY_TYPE_CODE), 1u);
  EXPECT_EQ(message.CountNames(KX_INT32_TYPE_CODE), 1u);
  EXPECT_EQ(message.CountNames(KX_FLOAT_TYPE_CODE), 0u);
}

TEST(MessageTypedValues, PrependPutsValuesFirst) {
  kxMessage message;
  ASSERT_EQ(message.AddInt32(kX, 2), 0);
  // The calls come in the order 2, 1, 3, and only the prepend puts the 1 ahead, so position i must
  // hold i + 1.
  ASSERT_EQ(message.PrependInt32(kX, 1), 0);
  ASSERT_EQ(message.AddInt32(kX, 3), 0);
  for (int32 i = 0; i < 3; ++i) {
    int32 value = 0;
    ASSERT_EQ(message.FindInt32(kX, static_cast<uint32>(i), &value), 0);
    EXPECT_EQ(value, i + 1);
  }
}

// Each case starts from a field holding 1 and 2, or from no field, and lists the complete values
// expected afterwards. An index far past the end does not leave a gap: index 5 with add puts the 7
// at position 2.
TEST(MessageTypedValues, ReplaceWithAndWithoutAdd) {
  struct Case {
    bool add;
    bool fieldExists;
    uint32 index;
    int32 result;
    std::vector<int32> values;
  };
  const Case cases[] = {
      {true, true, 5, 0, {1, 2, 7}},  // a missed index with add appends
      {false, true, 5, -1, {1, 2}},   // without add nothing changes
      {false, true, 1, 0, {1, 7}},    // an existing index is replaced
      {true, true, 0, 0, {7, 2}},     // with add an existing index is still replaced
      {false, false, 0, -1, {}},      // a missing field without add
      {true, false, 3, 0, {7}},       // a missing field with add is created
  };
  for (const Case& c : cases) {
    kxMessage message;
    if (c.fieldExists) {
      message.AddInt32(kX, 1);
      message.AddInt32(kX, 2);
    }
    EXPECT_EQ(message.ReplaceInt32(c.add, kX, c.index, 7), c.result);
    // The count must match before the loop, which would otherwise pass over surplus values
    // unnoticed.
    ASSERT_EQ(message.GetNumValuesInName(kX, KX_INT32_TYPE_CODE), c.values.size());
    for (uint32 i = 0; i < c.values.size(); ++i) {
      int32 value = 0;
      message.FindInt32(kX, i, &value);
      EXPECT_EQ(value, c.values[i]) << "case add=" << c.add << " index=" << c.index;
    }
  }
}

TEST(MessageTypedValues, TagsAndMessagesAreSharedReferences) {
  kxMessage message;
  kxRef<kxRefCountable> tag(new kxMessage(1));
  // A null reference is refused, for tags here and for messages below, so a failed add creates no
  // field.
  EXPECT_EQ(message.AddTag("t", kxRef<kxRefCountable>()), -1);
  ASSERT_EQ(message.AddTag("t", tag), 0);
  kxRef<kxRefCountable> foundTag;
  ASSERT_EQ(message.FindTag("t", foundTag), 0);
  EXPECT_EQ(foundTag.Get(), tag.Get());

  kxRef<kxMessage> nested = kxGetMessageFromPool(7);
  EXPECT_EQ(message.AddMessage("m", kxRef<kxMessage>()), -1);
  ASSERT_EQ(message.AddMessage("m", nested), 0);
  // The field holds a reference to this same object, so a value added after the message was stored
  // still shows up inside it.
  nested->AddInt32("late", 1);
  kxMessage copy;
  // This overload copies the contents into the caller's message, while the one taking a kxRef
  // hands out the stored object.
  ASSERT_EQ(message.FindMessage("m", copy), 0);
  EXPECT_TRUE(copy.HasName("late", KX_INT32_TYPE_CODE));

  // A message given by value is copied at once.
  kxMessage byValue(8);
  ASSERT_EQ(message.AddMessage("m", byValue), 0);
  byValue.AddInt32("late", 1);
  kxRef<kxMessage> stored;
  // The second message under "m" has index 1. It lacks "late" because its copy was made before
  // that value was added.
  ASSERT_EQ(message.FindMessage("m", 1, stored), 0);
  EXPECT_EQ(stored->what, 8u);
  EXPECT_TRUE(stored->IsEmpty());
}

// Aliases create fields under the signed code; the alias finds nothing
// afterwards except through "ANYT" or the signed code.
TEST(MessageTypeCodes, AliasesMapToTheirSignedCode) {
  struct Alias {
    const char* alias;
    const char* field;
    uint32 size;
  };
  const Alias aliases[] = {{"UBYT", "BYTE", 1}, {"USHT", "SHRT", 2}, {"ULNG", "LONG", 4},
                           {"ULLG", "LLNG", 8}, {"LONG", "LONG", 4}, {"BOOL", "BOOL", 1},
                           {"FLOT", "FLOT", 4}, {"DBLE", "DBLE", 8}, {"RAWT", "RAWT", 3},
                           {"OPTR", "OPTR", 3}};
  for (const Alias& a : aliases) {
    // kxTypeCode takes an array of five characters, as a literal would be, so the pointer is cast
    // back to one. This works only while each string in the table has exactly four characters and
    // its null.
    const uint32 alias = kxTypeCode(*reinterpret_cast<const char(*)[5]>(a.alias));
    const uint32 field = kxTypeCode(*reinterpret_cast<const char(*)[5]>(a.field));
    kxMessage message;
    const uint8 bytes[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(message.AddData(kX, alias, bytes, a.size), 0) << a.alias;
    uint32 code = 0;
    uint32 count = 0;
    bool fixed = false;
    ASSERT_EQ(message.GetInfo(kX, &code, &count, &fixed), 0);
    EXPECT_EQ(code, field) << a.alias;
    EXPECT_EQ(count, 1u);
    // Aliases that map to another code all become fixed-size kinds. Among the codes that map to
    // themselves, only the two given 3 bytes, RAWT and OPTR, are of variable size, so the size in
    // the table doubles as the marker.
    EXPECT_EQ(fixed, alias == field ? a.size != 3 : true) << a.alias;
    // Names are counted by the stored code: after an add with "UBYT" a count for "UBYT" gives 0
    // and one for "BYTE" gives 1.
    EXPECT_EQ(message.CountNames(alias), alias == field ? 1u : 0u) << a.alias;
    EXPECT_EQ(message.CountNames(field), 1u) << a.alias;
    // A second add with the alias fails; with the field's code it appends.
    EXPECT_EQ(message.AddData(kX, alias, bytes, a.size), alias == field ? 0 : -1) << a.alias;
    EXPECT_EQ(message.AddData(kX, field, bytes, a.size), 0) << a.alias;
  }
}

TEST(MessageTypeCodes, InfoReportsFixedSizeByKind) {
  kxMessage message;
  message.AddString("s", kxString("a"));
  message.AddMessage("m", kxMessage());
  message.AddInt16("n", 1);
  message.AddData("raw", KX_RAW_TYPE_CODE, "ab", 2);
  struct Expect {
    const char* name;
    uint32 code;
    bool fixed;
  };
  const Expect expects[] = {{"s", KX_STRING_TYPE_CODE, false},
                            {"m", KX_MESSAGE_TYPE_CODE, false},
                            {"n", KX_INT16_TYPE_CODE, true},
                            {"raw", KX_RAW_TYPE_CODE, false}};
  for (const Expect& e : expects) {
    uint32 code = 0;
    // Starts as the opposite of the expected answer, so that a call which never writes it fails
    // the check.
    bool fixed = !e.fixed;
    ASSERT_EQ(message.GetInfo(e.name, &code, nullptr, &fixed), 0);
    EXPECT_EQ(code, e.code) << e.name;
    EXPECT_EQ(fixed, e.fixed) << e.name;
  }
  // The null outs are allowed, as for the count above, and a missing name is still reported.
  EXPECT_EQ(message.GetInfo("none", nullptr, nullptr, nullptr), -1);
}

// Walks the field iterator until it returns null and copies each name, so the list stays valid
// when the message changes afterwards. Tests use it to check order, which comparing messages
// ignores.
std::vector<std::string> NamesInOrder(const kxMessage& message) {
  std::vector<std::string> names;
  kxMessageFieldNameIterator it = message.GetFieldNameIterator(KX_ANY_TYPE_CODE, false);
  while (const char* name = it.GetNextFieldName()) names.push_back(name);
  return names;
}

TEST(MessageFields, RemoveDataRemovesTheNameWithItsLastValue) {
  kxMessage message;
  message.AddInt32(kX, 1);
  message.AddInt32(kX, 2);
  EXPECT_EQ(message.RemoveData(kX, 5), -1);
  // Removing the first value moves the later ones down, so the 2 is found at the front. With that
  // gone too, the name disappears, and further removals fail instead of finding an empty field.
  EXPECT_EQ(message.RemoveData(kX, 0), 0);
  int32 value = 0;
  ASSERT_EQ(message.FindInt32(kX, &value), 0);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(message.RemoveData(kX), 0);
  EXPECT_FALSE(message.HasName(kX, KX_ANY_TYPE_CODE));
  EXPECT_TRUE(message.IsEmpty());
  EXPECT_EQ(message.RemoveData(kX), -1);
  EXPECT_EQ(message.RemoveName(kX), -1);
}

TEST(MessageFields, RenameReplacesTheTargetAndGoesLast) {
  kxMessage message;
  message.AddInt32("a", 1);
  message.AddString("b", kxString("old"));
  message.AddInt32("c", 3);
  ASSERT_EQ(message.Rename("a", "b"), 0);
  // The string field "b" is gone and the renamed integer takes its name, but not its place: "c"
  // now comes first.
  EXPECT_EQ(NamesInOrder(message), (std::vector<std::string>{"c", "b"}));
  int32 value = 0;
  ASSERT_EQ(message.FindInt32("b", &value), 0);
  EXPECT_EQ(value, 1);

  // The source is missing, so the existing "b" must survive; dropping the target before looking
  // for the source would lose it.
  EXPECT_EQ(message.Rename("missing", "b"), -1);
  EXPECT_TRUE(message.HasName("b", KX_INT32_TYPE_CODE));
  // Renaming to its own name moves a field to the end.
  ASSERT_EQ(message.Rename("c", "c"), 0);
  EXPECT_EQ(NamesInOrder(message), (std::vector<std::string>{"b", "c"}));
}

TEST(MessageFields, RenameWithANameFromTheIterator) {
  kxMessage message;
  message.AddInt32("a", 1);
  message.AddInt32("b", 2);
  kxMessageFieldNameIterator it = message.GetFieldNameIterator(KX_ANY_TYPE_CODE, false);
  const kxString* first = it.GetNextFieldNameString();
  ASSERT_NE(first, nullptr);
  // The name is passed by reference straight from the iterator. Rename takes out the field that
  // name belongs to, so it must not depend on the string once the field is removed.
  ASSERT_EQ(message.Rename(*first, "z"), 0);
  EXPECT_EQ(NamesInOrder(message), (std::vector<std::string>{"b", "z"}));
}

TEST(MessageFields, MoveAndCopyBetweenMessages) {
  kxMessage source;
  kxMessage target;
  source.AddInt32(kX, 5);
  source.AddInt32("y", 6);
  target.AddString(kX, kxString("replaced"));
  target.AddInt32("z", 1);

  // The copy replaces the string field "x" of the target and goes last, after "z". The 9 written
  // to it next must not reach the source, which keeps its 5.
  ASSERT_EQ(source.CopyName(kX, target), 0);
  ASSERT_EQ(target.ReplaceInt32(false, kX, 9), 0);
  int32 value = 0;
  ASSERT_EQ(source.FindInt32(kX, &value), 0);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(NamesInOrder(target), (std::vector<std::string>{"z", "x"}));

  ASSERT_EQ(source.MoveName("y", target), 0);
  EXPECT_FALSE(source.HasName("y", KX_ANY_TYPE_CODE));
  ASSERT_EQ(target.FindInt32("y", &value), 0);
  EXPECT_EQ(value, 6);

  // A missing field makes both calls fail.
  EXPECT_EQ(source.MoveName("none", target), -1);
  EXPECT_EQ(source.CopyName("none", target), -1);
  // Moving into the same message moves the field to the end.
  source.AddInt32("w", 1);
  // Source and target are one object here, so the field must not be lost between taking it out and
  // putting it in.
  ASSERT_EQ(source.MoveName(kX, source), 0);
  EXPECT_EQ(NamesInOrder(source), (std::vector<std::string>{"w", "x"}));
}

TEST(MessageEquality, ComparesWhatFieldsAndValues) {
  kxMessage a(1);
  kxMessage b(1);
  a.AddInt32(kX, 1);
  a.AddString("s", kxString("t"));
  b.AddString("s", kxString("t"));
  b.AddInt32(kX, 1);
  EXPECT_TRUE(a == a);
  EXPECT_TRUE(a == b);  // the order of the fields does not matter

  struct Change {
    const char* what;
    void (*apply)(kxMessage&);
  };
  // Each entry makes one small difference: a value, the what, one more field, one more value, or
  // the same number 1 under another type code.
  const Change changes[] = {
      {"value", [](kxMessage& m) { m.ReplaceInt32(false, kX, 2); }},
      {"what", [](kxMessage& m) { m.what = 2; }},
      {"extra field", [](kxMessage& m) { m.AddInt32("extra", 0); }},
      {"extra value", [](kxMessage& m) { m.AddInt32(kX, 1); }},
      {"code",
       [](kxMessage& m) {
         m.RemoveName(kX);
         m.AddInt16(kX, 1);
       }},
  };
  for (const Change& change : changes) {
    kxMessage changed(b);
    // Every change starts from a fresh copy of b that is known to equal a, so differences cannot
    // add up and an inequality can only come from this change.
    ASSERT_TRUE(changed == a);
    change.apply(changed);
    EXPECT_TRUE(changed != a) << change.what;
    // Both directions are tried, since a comparison that walks the fields of one side only would
    // miss an extra field on the other.
    EXPECT_TRUE(a != changed) << change.what;
  }
}

// Comparing raw bytes would get both cases wrong: 0.0 and -0.0 differ in their sign bit yet are
// equal, while a NaN is unequal even to an identical NaN.
TEST(MessageEquality, FloatsCompareAsFloats) {
  kxMessage a;
  kxMessage b;
  a.AddFloat(kX, 0.0f);
  b.AddFloat(kX, -0.0f);
  EXPECT_TRUE(a == b);
  a.AddDouble("d", std::nan(""));
  b.AddDouble("d", std::nan(""));
  EXPECT_FALSE(a == b);
}

TEST(MessageEquality, NestedMessagesCompareByContent) {
  kxMessage inner(3);
  inner.AddInt32(kX, 1);
  kxMessage a;
  kxMessage b;
  // Each add by value stores a copy of its own. Had both messages shared one object, the change
  // made below would show in both and they would stay equal.
  a.AddMessage("m", inner);
  b.AddMessage("m", inner);
  EXPECT_TRUE(a == b);
  kxRef<kxMessage> stored;
  ASSERT_EQ(b.FindMessage("m", stored), 0);
  // The reference leads to the message stored in b, so this edits b in place.
  stored->AddInt32(kX, 2);
  EXPECT_FALSE(a == b);
}

TEST(MessageCopy, AssignmentCopiesValuesAndSharesReferences) {
  kxMessage source(9);
  source.AddInt32(kX, 1);
  source.AddMessage("m", kxMessage(4));
  kxMessage copy;
  copy.AddInt32("gone", 1);
  // The assignment replaces all that was there, so "gone" must not survive it.
  copy = source;
  EXPECT_TRUE(copy == source);
  EXPECT_FALSE(copy.HasName("gone", KX_ANY_TYPE_CODE));
  copy.ReplaceInt32(false, kX, 2);
  int32 value = 0;
  source.FindInt32(kX, &value);
  EXPECT_EQ(value, 1);
  kxRef<kxMessage> a;
  kxRef<kxMessage> b;
  source.FindMessage("m", a);
  copy.FindMessage("m", b);
  // Only the reference was copied: both messages hold the very same nested object, and a change
  // made through one would appear in the other.
  EXPECT_EQ(a.Get(), b.Get());

  // Assigning a message to itself must not clear it before reading it.
  copy = copy;
  EXPECT_TRUE(copy.HasName(kX, KX_INT32_TYPE_CODE));
  kxMessage constructed(source);
  EXPECT_TRUE(constructed == source);
}

// The message assigned lives only inside the one it is assigned to.
TEST(MessageCopy, AssigningANestedMessageToItsHolder) {
  kxMessage inner(2);
  inner.AddInt32("deep", 5);
  kxMessage outer(1);
  outer.AddMessage("m", inner);
  const kxMessage* stored = nullptr;
  {
    kxRef<kxMessage> ref;
    ASSERT_EQ(outer.FindMessage("m", ref), 0);
    // The block ends the extra reference on purpose. From here the field in outer alone keeps the
    // nested message alive, and the raw pointer is good only as long as that field is.
    stored = ref.Get();
  }
  // Clearing outer first would destroy the message being read, so the assignment has to keep hold
  // of the source until its fields are taken over.
  outer = *stored;
  EXPECT_TRUE(outer == inner);

  outer.AddMessage("m", inner);
  // The same danger through a find: the out argument is the holder of the message being copied.
  ASSERT_EQ(outer.FindMessage("m", 0, outer), 0);
  EXPECT_TRUE(outer == inner);
}

TEST(MessageCopy, SwapContentsAndClear) {
  kxMessage a(1);
  kxMessage b(2);
  a.AddInt32("a", 1);
  b.AddInt32("b", 2);
  b.AddInt32("c", 3);
  // The swap exchanges the what codes along with the fields.
  a.SwapContents(b);
  EXPECT_EQ(a.what, 2u);
  EXPECT_EQ(b.what, 1u);
  EXPECT_EQ(NamesInOrder(a), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(NamesInOrder(b), (std::vector<std::string>{"a"}));
  // With false, Clear removes the fields but keeps the what.
  a.Clear(false);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.what, 2u);
}

TEST(MessageCopy, CopyToAndFromOtherFlattenables) {
  kxMessage source(5);
  source.AddString("s", kxString("v"));
  kxMessage target;
  ASSERT_EQ(source.CopyTo(target), 0);
  EXPECT_TRUE(target == source);
  // Through a byte buffer: its bytes are the image.
  kxByteBuffer buffer;
  // Flattens the message into the buffer, and the later CopyFrom reads the same bytes back into a
  // message, so the pair covers a full round trip.
  ASSERT_EQ(buffer.CopyFrom(source), 0);
  EXPECT_EQ(Bytes(buffer.Data(), buffer.Data() + buffer.Size()), FlattenToBytes(source));
  kxMessage back;
  ASSERT_EQ(back.CopyFrom(buffer), 0);
  EXPECT_TRUE(back == source);
}

TEST(MessageText, EmptyMessageHeader) {
  kxMessage message(0x1000);
  kxString text;
  message.AddToString(text, false, 0);
  const std::string line = text.c_str();
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  // An empty message already flattens to 12 bytes. The what is shown as text, decimal and hex, and
  // for 0x1000 the text part is empty.
  EXPECT_NE(line.find("what='' (4096/0x1000), entryCount=0, flatSize=12\n"), std::string::npos);
  // Only the start of the line is compared, because the address after it differs from run to run.
  EXPECT_EQ(line.rfind("kxMessage:  this=0x", 0), 0u);
}

TEST(MessageText, FieldsAndValuesWithIndent) {
  // The first letter ends up in the highest byte, so "abcd" is 0x61626364, which is 1633837924 in
  // decimal.
  kxMessage message(kxTypeCode("abcd"));
  message.AddInt32("INDEX", 5);
  message.AddInt32("INDEX", -7);
  message.AddString("s", kxString("hi"));
  message.AddPoint("p", kxPoint(1, 2));
  message.AddRect("r", kxRect());
  message.AddData("raw", KX_RAW_TYPE_CODE, "\x01\x02\x03", 3);
  message.AddInt64("big", -5000000000LL);
  const std::string text = message.ToString(false, 2).c_str();
  // The pieces are looked for one by one because the header holds a changing address. Two int32
  // values give a flatSize of 8, while "hi" gives 11: its 3 bytes with the null, and 8 more.
  const char* expected[] = {
      "what='abcd' (1633837924/0x61626364), entryCount=6",
      "  "
      "  Entry: Name=[INDEX], GetNumItems()=2, TypeCode()='LONG' (1280265799) flatSize=8\n"
      "      0. [5]\n      1. [-7]\n",
      "  Entry: Name=[s], GetNumItems()=1, TypeCode()='CSTR' (1129534546) flatSize=11\n"
      "      0. [hi]\n",
      "      0. kxPoint: 1.000000 2.000000\n",
      "      0. kxRect: leftTop=(0.000000,0.000000) rightBottom=(-1.000000,-1.000000)\n",
      "      0. [flattenedSize=3] [01 02 03]\n",
      "      0. [-5000000000]\n",
  };
  for (const char* piece : expected) EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

TEST(MessageText, ByteBuffersShowTenBytesAtMost) {
  kxMessage message;
  // Twelve bytes are two more than are shown, so the line ends in dots after the 09, yet
  // flattenedSize still gives the full 12. The empty buffer prints its size with no byte list at
  // all.
  const uint8 twelve[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  message.AddData("long", KX_RAW_TYPE_CODE, twelve, 12);
  message.AddFlat("empty", kxRef<kxFlatCountable>(new kxByteBuffer()));
  const std::string text = message.ToString().c_str();
  EXPECT_NE(text.find("0. [flattenedSize=12] [00 01 02 03 04 05 06 07 08 09 ...]\n"),
            std::string::npos);
  EXPECT_NE(text.find("0. [flattenedSize=0] \n"), std::string::npos);
}

TEST(MessageText, NestedMessagesPrintedWhenRecursive) {
  kxMessage inner(kxTypeCode("INNR"));
  inner.AddInt32("deep", 42);
  kxMessage outer;
  outer.AddMessage("m", inner);
  // Without recursion the nested message is one summary line. Its size of 33 is the 12 bytes of an
  // empty message plus 21 for its single field.
  const std::string flat = outer.ToString(false, 0).c_str();
  EXPECT_NE(flat.find("0. [what='INNR' (1229868626/0x494e4e52), flattenedSize=33, numFields=1]\n"),
            std::string::npos);
  EXPECT_EQ(flat.find("deep"), std::string::npos);
  // With recursion the nested message prints its own header and values below the summary, indented
  // further than the outer one.
  const std::string deep = outer.ToString(true, 0).c_str();
  EXPECT_NE(deep.find("   kxMessage:  this="), std::string::npos);
  EXPECT_NE(deep.find("       0. [42]\n"), std::string::npos);
}

}  // namespace
