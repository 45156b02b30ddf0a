/*
 * Checks how a message takes in and gives back raw bytes and flattenable objects, in fields found
 * by name and type code. Raw blocks go in through AddData, PrependData and ReplaceData and come
 * back through typed finders or FindData, which yields a pointer and a size. With AddFlat and
 * FindFlat the object's own code decides whether it becomes a native value, such as a point, or
 * stays under that code. Calls return 0 or -1, and several tests check what a failed call leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kxcore/kxByteBuffer.h"
#include "kxcore/kxMessage.h"
#include "message_test_support.h"

namespace {

const kxString kX("x");

// A flattenable value of a code that messages keep as an image.
class Sample : public kxFlatCountable {
 public:
  explicit Sample(int32 v = 0) : value(v) {}
  bool IsFixedSize() const override { return true; }
  uint32 TypeCode() const override { return kxTypeCode("OPTR"); }
  uint32 FlattenedSize() const override { return 4; }
  void Flatten(uint8* buffer) const override { memcpy(buffer, &value, 4); }
  int32 Unflatten(const uint8* buffer, uint32 size) override {
    if (size != 4) return -1;
    memcpy(&value, buffer, 4);
    return 0;
  }
  int32 value;
};

// Asks for index 0, 1, 2 and so on until FindInt32 fails, so a missing field gives an empty
// vector.
std::vector<int32> Int32Values(const kxMessage& message, const kxString& name) {
  std::vector<int32> values;
  int32 value = 0;
  for (uint32 i = 0; message.FindInt32(name, i, &value) == 0; ++i) values.push_back(value);
  return values;
}

TEST(MessageRawData, SizesMustFitTheElementSize) {
  kxMessage message;
  const int32 values[2] = {1, 2};
  // An int32 takes 4 bytes, so 6 bytes hold one and a half. The block is refused whole: not even
  // its first 4 bytes are stored, and no empty field is created.
  EXPECT_EQ(message.AddData(kX, KX_INT32_TYPE_CODE, values, 6), -1);
  EXPECT_EQ(message.AddData(kX, KX_INT32_TYPE_CODE, values, 0), -1);
  EXPECT_FALSE(message.HasName(kX, KX_ANY_TYPE_CODE));
  ASSERT_EQ(message.AddData(kX, KX_INT32_TYPE_CODE, values, 8), 0);
  EXPECT_EQ(Int32Values(message, kX), (std::vector<int32>{1, 2}));
  // Null data adds default values.
  ASSERT_EQ(message.AddData(kX, KX_INT32_TYPE_CODE, nullptr, 4), 0);
  EXPECT_EQ(Int32Values(message, kX), (std::vector<int32>{1, 2, 0}));
}

TEST(MessageRawData, PrependPutsTheItemsFirstInReverse) {
  kxMessage message;
  message.AddInt32(kX, 9);
  const int32 values[3] = {1, 2, 3};
  // Each item goes in front of the one before it, so 1, 2, 3 added ahead of 9 read as 3, 2, 1, 9.
  ASSERT_EQ(message.PrependData(kX, KX_INT32_TYPE_CODE, values, sizeof values), 0);
  EXPECT_EQ(Int32Values(message, kX), (std::vector<int32>{3, 2, 1, 9}));
}

TEST(MessageRawData, ByteBufferValuesOnePerCall) {
  kxMessage message;
  // Raw bytes have no element size to split the block by, so a call stores one value of any
  // length, where 8 bytes of int32 would make two.
  ASSERT_EQ(message.AddData(kX, KX_RAW_TYPE_CODE, "abc", 3), 0);
  ASSERT_EQ(message.AddData(kX, KX_RAW_TYPE_CODE, "def", 3), 0);
  EXPECT_EQ(message.GetNumValuesInName(kX, KX_RAW_TYPE_CODE), 2u);
  const void* data = nullptr;
  uint32 size = 0;
  ASSERT_EQ(message.FindData(kX, KX_RAW_TYPE_CODE, 1, &data, &size), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), "def");
  ASSERT_EQ(message.FindData(kX, KX_ANY_TYPE_CODE, 0, &data, nullptr), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(data), 3), "abc");
}

TEST(MessageRawData, StringsTakeTextUpToItsNul) {
  kxMessage message;
  // The 10 bytes run past the inner NUL to the end of junk, but the value stops at that NUL.
  // FindData then reports 6 bytes, five letters and the NUL.
  ASSERT_EQ(message.AddData(kX, KX_STRING_TYPE_CODE, "hello\0junk", 10), 0);
  const void* data = nullptr;
  uint32 size = 0;
  ASSERT_EQ(message.FindData(kX, KX_STRING_TYPE_CODE, &data, &size), 0);
  EXPECT_STREQ(static_cast<const char*>(data), "hello");
  EXPECT_EQ(size, 6u);
  ASSERT_EQ(message.ReplaceData(false, kX, KX_STRING_TYPE_CODE, "bye", 4), 0);
  kxString text;
  ASSERT_EQ(message.FindString(kX, text), 0);
  EXPECT_EQ(text, "bye");
}

// Codes whose kind holds no byte buffers take no raw data of element size 0.
TEST(MessageRawData, CodesWithoutByteBuffersRefuseRawBytes) {
  for (uint32 code : {KX_ARCHIVE_TYPE_CODE, KX_TAG_TYPE_CODE, KX_ANY_TYPE_CODE}) {
    kxMessage message;
    EXPECT_EQ(message.AddData(kX, code, "abcd", 4), -1);
    EXPECT_TRUE(message.IsEmpty());
  }
}

TEST(MessageRawData, FindDataGivesTheStoredValue) {
  kxMessage message;
  message.AddInt32(kX, 42);
  const void* data = nullptr;
  uint32 size = 0;
  ASSERT_EQ(message.FindData(kX, KX_ANY_TYPE_CODE, 0, &data, &size), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(*static_cast<const int32*>(data), 42);
  void* writable = nullptr;
  // This is the address of the stored value itself, so writing 43 through it changes the message
  // without a Replace call.
  ASSERT_EQ(message.FindDataPointer(kX, KX_INT32_TYPE_CODE, &writable, &size), 0);
  *static_cast<int32*>(writable) = 43;
  int32 value = 0;
  message.FindInt32(kX, &value);
  EXPECT_EQ(value, 43);
  // The bytes are not converted to another code, and index 1 lies past the only value. A tag fails
  // even under the any-type code, as it holds a reference to an object and not data.
  EXPECT_EQ(message.FindData(kX, KX_INT16_TYPE_CODE, &data, &size), -1);
  EXPECT_EQ(message.FindData(kX, KX_INT32_TYPE_CODE, 1, &data, &size), -1);
  message.AddTag("t", kxRef<kxRefCountable>(new kxByteBuffer()));
  EXPECT_EQ(message.FindData("t", KX_ANY_TYPE_CODE, &data, &size), -1);
}

TEST(MessageRawData, ReplaceDataReplacesRunsOfValues) {
  // First count values 0, 1, 2 and so on are added, then 5 and 6 are written from index on. The
  // member values is the field afterwards, also when the call fails.
  struct Case {
    uint32 count;
    bool add;
    uint32 index;
    int32 result;
    std::vector<int32> values;
  };
  // With count 3 and index 1, the field 0, 1, 2 becomes 0, 5, 6. With count 2 the 5 replaces the
  // 1, but index 2 does not exist for the 6: the call fails and the 5 stays, so a failed
  // replacement is not undone.
  const Case cases[] = {
      {3, false, 1, 0, {0, 5, 6}},
      // The second replacement falls off the end.
      {2, false, 1, -1, {0, 5}},
      {2, true, 2, 0, {0, 1, 5, 6}},
      {0, true, 0, 0, {5, 6}},
      {0, false, 0, -1, {}},
  };
  const int32 replacement[2] = {5, 6};
  for (const Case& c : cases) {
    kxMessage message;
    for (uint32 i = 0; i < c.count; ++i) message.AddInt32(kX, static_cast<int32>(i));
    EXPECT_EQ(message.ReplaceData(c.add, kX, KX_INT32_TYPE_CODE, c.index, replacement,
                                  sizeof replacement),
              c.result);
    EXPECT_EQ(Int32Values(message, kX), c.values) << "count " << c.count << " index " << c.index;
  }
  kxMessage message;
  message.AddInt32(kX, 1);
  // Size 3 is no whole element and fails. Size 0 is a run of no values and succeeds, unlike in
  // AddData, which refuses it.
  EXPECT_EQ(message.ReplaceData(false, kX, KX_INT32_TYPE_CODE, 0, replacement, 3), -1);
  EXPECT_EQ(message.ReplaceData(false, kX, KX_INT32_TYPE_CODE, 0, replacement, 0), 0);
}

TEST(MessageRawData, ReplaceDataOfAByteBufferValue) {
  kxMessage message;
  message.AddData(kX, KX_RAW_TYPE_CODE, "abc", 3);
  ASSERT_EQ(message.ReplaceData(false, kX, KX_RAW_TYPE_CODE, "wxyz", 4), 0);
  const void* data = nullptr;
  uint32 size = 0;
  ASSERT_EQ(message.FindData(kX, KX_RAW_TYPE_CODE, &data, &size), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), "wxyz");
  EXPECT_EQ(message.ReplaceData(false, kX, KX_RAW_TYPE_CODE, 1, "q", 1), -1);
}

TEST(MessageFlatValues, ObjectsGoToTheirOwnKinds) {
  kxMessage message;
  ASSERT_EQ(message.AddFlat("p", kxPoint(3, 4)), 0);
  ASSERT_EQ(message.AddFlat("r", kxRect(1, 2, 3, 4)), 0);
  ASSERT_EQ(message.AddFlat("s", kxString("text")), 0);
  kxMessage nested(6);
  ASSERT_EQ(message.AddFlat("m", nested), 0);
  // The stored message must stay empty after this, which shows that AddFlat took a copy.
  nested.AddInt32("late", 1);
  kxPoint point;
  kxString text;
  kxMessage found;
  ASSERT_EQ(message.FindPoint("p", point), 0);
  ASSERT_EQ(message.FindString("s", text), 0);
  ASSERT_EQ(message.FindMessage("m", found), 0);
  EXPECT_EQ(point, kxPoint(3, 4));
  EXPECT_EQ(text, "text");
  EXPECT_EQ(found.what, 6u);
  EXPECT_TRUE(found.IsEmpty());

  kxPoint outPoint;
  ASSERT_EQ(message.FindFlat("p", outPoint), 0);
  EXPECT_EQ(outPoint, kxPoint(3, 4));
  kxRect outRect;
  ASSERT_EQ(message.FindFlat("r", outRect), 0);
  EXPECT_EQ(outRect, kxRect(1, 2, 3, 4));
  kxString outText;
  ASSERT_EQ(message.FindFlat("s", outText), 0);
  EXPECT_EQ(outText, "text");
  kxMessage outMessage;
  ASSERT_EQ(message.FindFlat("m", outMessage), 0);
  EXPECT_EQ(outMessage.what, 6u);
  // A point does not take a rectangle.
  EXPECT_EQ(message.FindFlat("r", outPoint), -1);
}

TEST(MessageFlatValues, OtherObjectsAreKeptAsImages) {
  kxMessage message;
  Sample sample(11);
  ASSERT_EQ(message.AddFlat(kX, sample), 0);
  // The image was made when the object was added, so this change does not reach the message.
  sample.value = 12;
  Sample out;
  ASSERT_EQ(message.FindFlat(kX, out), 0);
  EXPECT_EQ(out.value, 11);
  EXPECT_EQ(message.CountNames(kxTypeCode("OPTR")), 1u);

  ASSERT_EQ(message.ReplaceFlat(false, kX, 0, Sample(13)), 0);
  ASSERT_EQ(message.FindFlat(kX, out), 0);
  EXPECT_EQ(out.value, 13);
  // With true a missing field is created; with false, as for z below, the call fails.
  ASSERT_EQ(message.ReplaceFlat(true, "y", 0, Sample(14)), 0);
  ASSERT_EQ(message.FindFlat("y", out), 0);
  EXPECT_EQ(out.value, 14);
  EXPECT_EQ(message.ReplaceFlat(false, "z", 0, Sample(15)), -1);
}

TEST(MessageFlatValues, ReferencesAreShared) {
  kxMessage message;
  kxRef<kxFlatCountable> shared(new Sample(1));
  ASSERT_EQ(message.AddFlat(kX, shared), 0);
  // Given by reference, the object itself is kept and no image of it, so this change shows in
  // later reads.
  static_cast<Sample*>(shared.Get())->value = 2;
  kxRef<kxFlatCountable> found;
  ASSERT_EQ(message.FindFlat(kX, found), 0);
  EXPECT_EQ(found.Get(), shared.Get());
  Sample out;
  ASSERT_EQ(message.FindFlat(kX, out), 0);
  EXPECT_EQ(out.value, 2);

  kxRef<kxFlatCountable> other(new Sample(3));
  ASSERT_EQ(message.ReplaceFlat(false, kX, 0, other), 0);
  ASSERT_EQ(message.FindFlat(kX, found), 0);
  EXPECT_EQ(found.Get(), other.Get());

  EXPECT_EQ(message.AddFlat(kX, kxRef<kxFlatCountable>()), -1);
  EXPECT_EQ(message.AddFlat("s", kxRef<kxFlatCountable>(new kxByteBuffer())), 0);
  // A message given by reference is shared in a message field.
  kxRef<kxMessage> pooled = kxGetMessageFromPool(5);
  kxRef<kxFlatCountable> asFlat(pooled.Get());
  ASSERT_EQ(message.AddFlat("m", asFlat), 0);
  kxRef<kxMessage> stored;
  ASSERT_EQ(message.FindMessage("m", stored), 0);
  EXPECT_EQ(stored.Get(), pooled.Get());
  ASSERT_EQ(message.FindFlat("m", found), 0);
  EXPECT_EQ(found.Get(), static_cast<kxFlatCountable*>(pooled.Get()));
  EXPECT_EQ(message.FindFlat("none", found), -1);
}

// Objects whose code names another kind are not stored as images there.
TEST(MessageFlatValues, ObjectsOfTheWrongClassAreRefused) {
  // Both classes inherit the 4-byte image of Sample but claim a code whose values the message
  // keeps in a form of its own, so the code alone must not let them in.
  class FakeRect : public Sample {
   public:
    uint32 TypeCode() const override { return KX_RECT_TYPE_CODE; }
  };
  class FakeNumber : public Sample {
   public:
    uint32 TypeCode() const override { return KX_INT32_TYPE_CODE; }
  };
  kxMessage message;
  EXPECT_EQ(message.AddFlat(kX, FakeRect()), -1);
  EXPECT_EQ(message.AddFlat(kX, kxRef<kxFlatCountable>(new FakeRect())), -1);
  EXPECT_EQ(message.AddFlat(kX, FakeNumber()), -1);
  EXPECT_EQ(message.ReplaceFlat(true, kX, 0, FakeRect()), -1);
  EXPECT_TRUE(message.IsEmpty());
}

}  // namespace
