/*
 * Pins the byte image that Flatten writes and Unflatten reads, for sound and for damaged input.
 * Expected images are put together by hand with Header and Entry, so a mistake shared by writer
 * and reader cannot hide behind a round trip. An image is a 12-byte header and one entry per
 * written field; a nested message is a whole image inside an entry's data. At the end
 * RandomMessages builds mixed messages from a fixed seed, which are written, read and written
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "kxcore/kxByteBuffer.h"
#include "kxcore/kxMessage.h"
#include "log_capture.h"
#include "message_test_support.h"

namespace {

// Three 4-byte words, low byte first: a fixed tag, the what and the number of entries. The count
// is passed in, so a test can state a wrong one.
Bytes Header(uint32 what, uint32 count) {
  return Concat({Bytes{0x30, 0x30, 0x4D, 0x50}, Word(what), Word(count)});
}

// The name's size includes its closing NUL. INDEX with one int32 takes 4 + 6 + 4 + 4 + 4 = 22
// bytes, which with the header makes 34.
Bytes Entry(const std::string& name, uint32 code, const Bytes& data) {
  return Concat({Word(static_cast<uint32>(name.size() + 1)), Text(name), Word(code),
                 Word(static_cast<uint32>(data.size())), data});
}

int32 Read(kxMessage& message, const Bytes& image) {
  return message.Unflatten(image.data(), static_cast<uint32>(image.size()));
}

TEST(MessageImage, EmptyMessageIsTwelveBytes) {
  kxMessage message;
  EXPECT_EQ(message.FlattenedSize(), 12u);
  EXPECT_EQ(FlattenToBytes(message), Header(0, 0));
  // Starts with a what and a field so that the reading has something to wipe; a fresh message
  // would look right even if nothing were reset.
  kxMessage back(5);
  back.AddInt32("old", 1);
  ASSERT_EQ(Read(back, Header(0, 0)), 0);
  EXPECT_EQ(back.what, 0u);
  EXPECT_TRUE(back.IsEmpty());
}

TEST(MessageImage, ViewMessageByteForByte) {
  kxMessage message(0x1000);
  message.AddInt32("INDEX", 5);
  const Bytes expected = {0x30, 0x30, 0x4D, 0x50, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                          0x06, 0x00, 0x00, 0x00, 'I',  'N',  'D',  'E',  'X',  0x00, 0x47, 0x4E,
                          0x4F, 0x4C, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
  EXPECT_EQ(message.FlattenedSize(), 34u);
  EXPECT_EQ(FlattenToBytes(message), expected);

  kxMessage five(4104);
  // Adds under one name extend one field, so there is a single entry with 5 x 4 = 20 bytes of
  // data.
  for (int32 value : {0, 1, -1, -1, -1}) five.AddInt32("INDEX", value);
  const Bytes data =
      Concat({Word(0), Word(1), Word(0xFFFFFFFF), Word(0xFFFFFFFF), Word(0xFFFFFFFF)});
  EXPECT_EQ(FlattenToBytes(five),
            Concat({Header(4104, 1), Entry("INDEX", KX_INT32_TYPE_CODE, data)}));
}

// The data bytes of each kind of field, and the message read back from them;
// no kind takes a road that reports a failed check (the bool array writes
// and reads its bytes itself, never through the numbers' conversions).
TEST(MessageImage, DataBytesOfEveryKind) {
  LogCapture log;
  struct Case {
    const char* kind;
    void (*fill)(kxMessage&);
    uint32 code;
    Bytes data;
  };
  // Fixed-size values lie back to back, and their number follows from the data size. Strings and
  // raw values begin with a count and have a size before each value: ab and an empty string give
  // 2, 3, ab with its NUL, 1, NUL. Nested messages have a size before each but no count.
  const Case cases[] = {
      {"bools",
       [](kxMessage& m) { m.AddBool("v", true), m.AddBool("v", false); },
       KX_BOOL_TYPE_CODE,
       {1, 0}},
      {"int8", [](kxMessage& m) { m.AddInt8("v", -2); }, KX_INT8_TYPE_CODE, {0xFE}},
      {"int16", [](kxMessage& m) { m.AddInt16("v", 0x1234); }, KX_INT16_TYPE_CODE, {0x34, 0x12}},
      {"int32", [](kxMessage& m) { m.AddInt32("v", 1), m.AddInt32("v", -2); }, KX_INT32_TYPE_CODE,
       Concat({Word(1), Word(0xFFFFFFFE)})},
      {"int64",
       [](kxMessage& m) { m.AddInt64("v", 0x0102030405060708LL); },
       KX_INT64_TYPE_CODE,
       {8, 7, 6, 5, 4, 3, 2, 1}},
      {"float",
       [](kxMessage& m) { m.AddFloat("v", 1.0f); },
       KX_FLOAT_TYPE_CODE,
       {0, 0, 0x80, 0x3F}},
      {"double",
       [](kxMessage& m) { m.AddDouble("v", 1.5); },
       KX_DOUBLE_TYPE_CODE,
       {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"point",
       [](kxMessage& m) { m.AddPoint("v", kxPoint(1.0f, 2.0f)); },
       KX_POINT_TYPE_CODE,
       {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}},
      {"rect",
       [](kxMessage& m) { m.AddRect("v", kxRect()); },
       KX_RECT_TYPE_CODE,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xBF, 0, 0, 0x80, 0xBF}},
      {"strings", [](kxMessage& m) { m.AddString("v", "ab"), m.AddString("v", ""); },
       KX_STRING_TYPE_CODE, Concat({Word(2), Word(3), Text("ab"), Word(1), Text("")})},
      {"raw", [](kxMessage& m) { m.AddData("v", KX_RAW_TYPE_CODE, "\x01\x02\x03", 3); },
       KX_RAW_TYPE_CODE, Concat({Word(1), Word(3), Bytes{1, 2, 3}})},
      {"message", [](kxMessage& m) { m.AddMessage("v", kxMessage(7)); }, KX_MESSAGE_TYPE_CODE,
       Concat({Word(12), Header(7, 0)})},
  };
  for (const Case& c : cases) {
    kxMessage message(1);
    c.fill(message);
    // The reader below gets this hand-made image and not the writer's output, so each side is
    // tested apart.
    const Bytes image = Concat({Header(1, 1), Entry("v", c.code, c.data)});
    EXPECT_EQ(FlattenToBytes(message), image) << c.kind;
    kxMessage back;
    ASSERT_EQ(Read(back, image), 0) << c.kind;
    EXPECT_TRUE(back == message) << c.kind;
  }
  EXPECT_EQ(log.Take().find("DCHECK FAILED"), std::string::npos);
}

TEST(MessageImage, BoolBytesReadAsTruthValues) {
  kxMessage message;
  // The 2 is taken as true and kept as a truth value, so it is written back as 1 and the image
  // changes.
  ASSERT_EQ(Read(message, Concat({Header(0, 1), Entry("b", KX_BOOL_TYPE_CODE, {2, 0, 1})})), 0);
  EXPECT_EQ(message.GetNumValuesInName("b", KX_BOOL_TYPE_CODE), 3u);
  EXPECT_EQ(FlattenToBytes(message),
            Concat({Header(0, 1), Entry("b", KX_BOOL_TYPE_CODE, {1, 0, 1})}));
}

TEST(MessageImage, PointersAndTagsAreLeftOut) {
  kxMessage message;
  message.AddInt32("kept", 1);
  // An address means nothing outside this process and a tag is a live object, so neither is
  // written. The header's count must leave them out too: 1, although the message has three fields.
  message.AddPointer("p", &message);
  message.AddTag("t", kxRef<kxRefCountable>(new kxByteBuffer()));
  EXPECT_EQ(FlattenToBytes(message),
            Concat({Header(0, 1), Entry("kept", KX_INT32_TYPE_CODE, Word(1))}));
  kxMessage back;
  ASSERT_EQ(Read(back, FlattenToBytes(message)), 0);
  EXPECT_EQ(back.CountNames(KX_ANY_TYPE_CODE), 1u);
  EXPECT_TRUE(back != message);
}

TEST(MessageImage, AliasEntryReadsIntoTheSignedKind) {
  // The reader files the unsigned code under the int32 kind. The alias is lost in this, so writing
  // the message gives the signed code.
  const Bytes image = Concat({Header(0, 1), Entry("n", KX_UINT32_TYPE_CODE, Word(9))});
  kxMessage message;
  ASSERT_EQ(Read(message, image), 0);
  int32 value = 0;
  ASSERT_EQ(message.FindInt32("n", &value), 0);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(FlattenToBytes(message),
            Concat({Header(0, 1), Entry("n", KX_INT32_TYPE_CODE, Word(9))}));
}

TEST(MessageImage, UnknownCodesKeepTheirCode) {
  const uint32 code = kxTypeCode("OPTR");
  // A code without a kind of its own is laid out like raw bytes. Here are 2 values, the byte 7 and
  // one of no bytes; the empty one must survive for the image to come out unchanged.
  const Bytes image =
      Concat({Header(0, 1), Entry("o", code, Concat({Word(2), Word(1), Bytes{7}, Word(0)}))});
  kxMessage message;
  ASSERT_EQ(Read(message, image), 0);
  EXPECT_EQ(message.CountNames(code), 1u);
  const void* data = nullptr;
  uint32 size = 0;
  ASSERT_EQ(message.FindData("o", code, 0, &data, &size), 0);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(*static_cast<const uint8*>(data), 7);
  EXPECT_EQ(FlattenToBytes(message), image);
}

TEST(MessageImage, RepeatedNameWithTheSameCodeKeepsTheLaterValues) {
  // The second entry takes the place of the first, leaving 2 and 3; appending would give three
  // values.
  const Bytes image = Concat({Header(0, 2), Entry("n", KX_INT32_TYPE_CODE, Word(1)),
                              Entry("n", KX_INT32_TYPE_CODE, Concat({Word(2), Word(3)}))});
  kxMessage message;
  ASSERT_EQ(Read(message, image), 0);
  EXPECT_EQ(message.GetNumValuesInName("n", KX_INT32_TYPE_CODE), 2u);
}

// Broken images: the result, whether what was read, and which fields stay.
TEST(MessageImage, BrokenImagesAreRefused) {
  // Each entry takes 18 bytes, so whole has 48. Its first 10 bytes hold the tag, the what and half
  // of the count, and taking 2 off the end spoils only the second entry's data.
  const Bytes first = Entry("a", KX_INT32_TYPE_CODE, Word(1));
  const Bytes second = Entry("b", KX_INT32_TYPE_CODE, Word(2));
  const Bytes whole = Concat({Header(77, 2), first, second});
  struct Case {
    const char* what;
    Bytes image;
    uint32 expectedWhat;
    uint32 fieldsLeft;
  };
  // The what is taken over as soon as it is read, so 5 marks images that fail before that point.
  // Fields finished before a cut or a code clash stay. Int32 data that is not whole elements
  // empties the message instead, so the good field a goes too and 0 are left.
  const Case cases[] = {
      {"three bytes", {0x30, 0x30, 0x4D}, 5, 0},
      {"wrong tag", Concat({Bytes{0x30, 0x30, 0x4D, 0x51}, Word(77), Word(0)}), 5, 0},
      {"no what", {0x30, 0x30, 0x4D, 0x50, 1}, 5, 0},
      {"no count", Bytes(whole.begin(), whole.begin() + 10), 77, 0},
      {"cut in the second entry", Bytes(whole.begin(), whole.end() - 2), 77, 1},
      {"more entries than written", Concat({Header(77, 3), first, second}), 77, 2},
      {"name longer than the image", Concat({Header(77, 1), Word(100), Text("a")}), 77, 0},
      {"name size 0", Concat({Header(77, 1), Word(0), Word(KX_INT32_TYPE_CODE), Word(0)}), 77, 0},
      {"data longer than the image",
       Concat({Header(77, 1), Word(2), Text("a"), Word(KX_INT32_TYPE_CODE), Word(8), Word(1)}), 77,
       0},
      {"int32 data of 6 bytes",
       Concat({Header(77, 2), first, Entry("c", KX_INT32_TYPE_CODE, {1, 2, 3, 4, 5, 6})}), 77, 0},
      {"same name with another code",
       Concat({Header(77, 2), first, Entry("a", KX_INT16_TYPE_CODE, {1, 0})}), 77, 1},
      {"points of 12 bytes", Concat({Header(77, 1), Entry("p", KX_POINT_TYPE_CODE, Bytes(12))}), 77,
       0},
      {"string record of size 0",
       Concat({Header(77, 1), Entry("s", KX_STRING_TYPE_CODE, Concat({Word(1), Word(0)}))}), 77, 0},
      {"string count beyond the data",
       Concat({Header(77, 1),
               Entry("s", KX_STRING_TYPE_CODE, Concat({Word(0xFFFFFFFF), Word(2), Text("a")}))}),
       77, 0},
      {"byte-buffer count beyond the data",
       Concat({Header(77, 1), Entry("r", KX_RAW_TYPE_CODE, Word(0x10000000))}), 77, 0},
      {"pointer entry", Concat({Header(77, 1), Entry("p", KX_POINTER_TYPE_CODE, Bytes(8))}), 77, 0},
      {"tag entry", Concat({Header(77, 1), Entry("t", KX_TAG_TYPE_CODE, {})}), 77, 0},
      {"any-type entry", Concat({Header(77, 1), Entry("x", KX_ANY_TYPE_CODE, {})}), 77, 0},
      {"broken nested message",
       Concat({Header(77, 1), Entry("m", KX_MESSAGE_TYPE_CODE, Concat({Word(4), Word(0)}))}), 77,
       0},
  };
  for (const Case& c : cases) {
    kxMessage message(5);
    // The old field must be gone even when the tag is wrong, so a caller cannot count on the
    // former content after a failure.
    message.AddInt32("old", 1);
    EXPECT_EQ(Read(message, c.image), -1) << c.what;
    EXPECT_EQ(message.what, c.expectedWhat) << c.what;
    EXPECT_EQ(message.CountNames(KX_ANY_TYPE_CODE), c.fieldsLeft) << c.what;
    EXPECT_FALSE(message.HasName("old", KX_ANY_TYPE_CODE)) << c.what;
  }
  kxMessage message;
  EXPECT_EQ(message.Unflatten(nullptr, 12), -1);
}

TEST(MessageImage, BytesAfterTheLastEntryDoNotMatter) {
  const Bytes image =
      Concat({Header(3, 1), Entry("a", KX_INT32_TYPE_CODE, Word(1)), Bytes{0xDE, 0xAD}});
  kxMessage message;
  ASSERT_EQ(Read(message, image), 0);
  EXPECT_TRUE(message.HasName("a", KX_INT32_TYPE_CODE));
}

// The writer writes an empty message reference as a record of 0 bytes, and
// the reader takes such a record back as an empty reference.
TEST(MessageImage, EmptyMessageReferenceReadsBack) {
  kxMessage message;
  kxRef<kxMessage> empty;
  // For this code AddData takes an array of references, so the size is that of one kxRef and not
  // of an image.
  ASSERT_EQ(message.AddData("m", KX_MESSAGE_TYPE_CODE, &empty, sizeof empty), 0);
  message.AddMessage("m", kxMessage(2));
  // An empty reference is a size of 0 and nothing more, while an empty message has 12 bytes of
  // header; this keeps the two apart.
  const Bytes image = FlattenToBytes(message);
  EXPECT_EQ(image, Concat({Header(0, 1), Entry("m", KX_MESSAGE_TYPE_CODE,
                                               Concat({Word(0), Word(12), Header(2, 0)}))}));
  kxMessage back;
  ASSERT_EQ(Read(back, image), 0);
  EXPECT_TRUE(back == message);
  kxRef<kxMessage> first;
  // Success means that the value exists, not that it refers to a message, so the reference needs a
  // check before use.
  ASSERT_EQ(back.FindMessage("m", first), 0);
  EXPECT_EQ(first.Get(), nullptr);
}

// An image of messages nested n deep.
Bytes NestedImage(uint32 depth) {
  // The innermost message is a bare header, and each pass wraps the image so far as field m of a
  // new one. Depth 3 gives levels 1 and 2 around the empty message.
  Bytes image = Header(0, 0);
  for (uint32 level = 1; level < depth; ++level) {
    image =
        Concat({Header(level, 1), Entry("m", KX_MESSAGE_TYPE_CODE,
                                        Concat({Word(static_cast<uint32>(image.size())), image}))});
  }
  return image;
}

TEST(MessageImage, NestingIsBounded) {
  kxMessage message;
  // The outermost message counts as a level: the limit itself is accepted and one more is refused.
  EXPECT_EQ(Read(message, NestedImage(KX_MESSAGE_MAX_NESTING)), 0);
  EXPECT_EQ(Read(message, NestedImage(KX_MESSAGE_MAX_NESTING + 1)), -1);
  EXPECT_EQ(Read(message, NestedImage(1000)), -1);
  EXPECT_TRUE(message.IsEmpty());
  // The bound is per reading: a refused image leaves none of its depth
  // behind.
  EXPECT_EQ(Read(message, NestedImage(KX_MESSAGE_MAX_NESTING)), 0);
}

TEST(MessageImage, NestedMessageReadsBackAsItsOwnCopy) {
  kxMessage inner(2);
  inner.AddString("s", kxString("deep"));
  kxMessage outer(1);
  outer.AddMessage("m", inner);
  kxMessage back;
  ASSERT_EQ(Read(back, FlattenToBytes(outer)), 0);
  EXPECT_TRUE(back == outer);
  kxRef<kxMessage> a;
  kxRef<kxMessage> b;
  outer.FindMessage("m", a);
  back.FindMessage("m", b);
  EXPECT_NE(a.Get(), b.Get());
}

// Messages of every flattened kind, built at random (fixed seed), read back
// equal from their images.
class RandomMessages {
 public:
  explicit RandomMessages(uint32 seed) : m_random(seed) {}

  // Names run from f0 to f8, so two fields can draw the same one. The results of the adds are
  // ignored, because the test compares what the message came to hold, not what was offered.
  void Fill(kxMessage& message, int depth) {
    message.what = Next(0xFFFFFFFFu);
    const uint32 fields = Next(6);
    for (uint32 f = 0; f < fields; ++f) {
      const kxString name = kxString::Format("f%u", Next(8));
      const uint32 values = 1 + Next(5);
      const uint32 kind = Next(depth > 0 ? 13 : 12);
      for (uint32 v = 0; v < values; ++v) AddValue(message, name, kind, depth);
    }
  }

 private:
  // Both ends are included, so Next(1) gives 0 or 1. The sum needs 64 bits: with bound 0xFFFFFFFF
  // a 32-bit bound + 1 would wrap to 0, and the modulo would divide by zero.
  uint32 Next(uint32 bound) {
    return static_cast<uint32>(m_random() % (static_cast<uint64>(bound) + 1));
  }
  // Lies between -100000 and about 185714 and is never NaN, which would compare unequal even after
  // a correct round trip.
  float NextFloat() { return static_cast<float>(Next(2000000)) / 7.0f - 100000.0f; }

  void AddValue(kxMessage& message, const kxString& name, uint32 kind, int depth) {
    switch (kind) {
      case 0:
        message.AddBool(name, Next(1) == 1);
        break;
      case 1:
        message.AddInt8(name, static_cast<int8>(Next(255)));
        break;
      case 2:
        message.AddInt16(name, static_cast<int16>(Next(65535)));
        break;
      case 3:
        message.AddInt32(name, static_cast<int32>(Next(0xFFFFFFFFu)));
        break;
      case 4:
        message.AddInt64(name, (static_cast<int64>(Next(0xFFFFFFFFu)) << 32) | Next(9));
        break;
      case 5:
        message.AddFloat(name, NextFloat());
        break;
      case 6:
        message.AddDouble(name, static_cast<double>(NextFloat()) / 3.0);
        break;
      case 7:
        message.AddPoint(name, kxPoint(NextFloat(), NextFloat()));
        break;
      case 8:
        message.AddRect(name, kxRect(NextFloat(), NextFloat(), NextFloat(), NextFloat()));
        break;
      case 9:
        message.AddString(name, kxString(Next(20), static_cast<char>('a' + Next(25))));
        break;
      case 10: {
        // The size is passed along, so a byte value of 0 does not cut the block short.
        const std::string bytes(Next(40), static_cast<char>(Next(255)));
        message.AddData(name, KX_RAW_TYPE_CODE, bytes.data(), static_cast<uint32>(bytes.size()));
        break;
      }
      case 11: {
        const uint8 bytes[3] = {static_cast<uint8>(Next(255)), 1, 2};
        message.AddData(name, kxTypeCode("OPTR"), bytes, 1 + Next(2));
        break;
      }
      default: {
        kxMessage nested;
        Fill(nested, depth - 1);
        message.AddMessage(name, nested);
      }
    }
  }

  // Each draw moves this state on, so adding or dropping a draw changes the messages built after
  // it.
  std::mt19937 m_random;
};

TEST(MessageImage, RandomMessagesRoundTrip) {
  RandomMessages random(20261214);
  for (int i = 0; i < 300; ++i) {
    kxMessage message;
    random.Fill(message, 3);
    const Bytes image = FlattenToBytes(message);
    kxMessage back;
    // The loop stops at the first bad message; with the seed fixed, its number is enough to find
    // it again.
    ASSERT_EQ(Read(back, image), 0) << "message " << i;
    ASSERT_TRUE(back == message) << "message " << i << "\n" << message.ToString(true).c_str();
    // The same bytes must come out again, so the order of the fields is checked too and the test
    // does not rest on equality alone.
    EXPECT_EQ(FlattenToBytes(back), image) << "message " << i;
  }
}

}  // namespace
