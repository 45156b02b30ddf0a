/*
 * Checks how kxMimeType and kxDynArray turn themselves into flat byte images and back. Objects are
 * filled through setters or Add, flattened, compared with sizes or bytes worked out by hand, and
 * read into a second object whose own image must match. Damaged images are made by cutting a good
 * one or overwriting bytes at known offsets, so a change to either layout has to be carried into
 * these numbers. A refused Unflatten must leave the object's earlier contents in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kxcore/kxDynArray.h"
#include "kxcore/kxException.h"
#include "kxcore/kxMimeType.h"
#include "kxcore/kxStatus.h"
#include "message_test_support.h"

namespace {

const uint32 kCode = kxTypeCode("LONG");

TEST(MimeType, FlattensAndReadsBack) {
  kxMimeType mime;
  mime.SetType("audio");
  mime.SetSubtype("midi");
  mime.SetVersionMajorNumber(1);
  mime.SetVersionMinorNumber(0);
  const uint32 emptyMessage = kxMessage().FlattenedSize();
  // The fixed part is six 4-byte words: two version numbers, two string lengths, the message size
  // and the closing id. The lengths count the terminating NUL, so "audio" adds 6 and "midi" adds
  // 5, with no padding.
  EXPECT_EQ(mime.FlattenedSize(), 24 + 6 + 5 + emptyMessage);
  const Bytes image = FlattenToBytes(mime);
  EXPECT_EQ(image, Concat({Word(1), Word(0), Word(6), Text("audio"), Word(5), Text("midi"),
                           Word(emptyMessage), FlattenToBytes(kxMessage()), Word(0)}));

  kxMimeType back;
  ASSERT_EQ(back.Unflatten(image.data(), static_cast<uint32>(image.size())), 0);
  kxString type;
  kxString subtype;
  back.GetType(type);
  back.GetSubtype(subtype);
  EXPECT_EQ(type, "audio");
  EXPECT_EQ(subtype, "midi");
  EXPECT_EQ(back.GetVersionMajorNumber(), 1u);
  EXPECT_EQ(back.GetVersionMinorNumber(), 0u);
  EXPECT_EQ(FlattenToBytes(back), image);
  EXPECT_EQ(back.TypeCode(), kxTypeCode("OPTR"));
}

TEST(MimeType, ExtensionsInOrderAndTheIdentifier) {
  kxMimeType mime;
  ASSERT_EQ(mime.AddFileExtension("mid"), 0);
  ASSERT_EQ(mime.AddFileExtension("midi"), 0);
  kxString ext;
  ASSERT_EQ(mime.GetFileExtension(0, ext), 0);
  EXPECT_EQ(ext, "mid");
  ASSERT_EQ(mime.GetFileExtension(1, ext), 0);
  EXPECT_EQ(ext, "midi");
  // Indexes 0 and 1 are taken, so 2 is the first one out of range; the failing call must leave ext
  // as the last good call set it.
  EXPECT_EQ(mime.GetFileExtension(2, ext), -1);
  EXPECT_EQ(ext, "midi");

  Bytes image = FlattenToBytes(mime);
  const Bytes id = Word(0x12345678);
  // The id is the last word of the image, so overwriting the final four bytes gives it a value
  // without a setter.
  std::copy(id.begin(), id.end(), image.end() - 4);
  kxMimeType back;
  ASSERT_EQ(back.Unflatten(image.data(), static_cast<uint32>(image.size())), 0);
  EXPECT_EQ(back.GetId(), 0x12345678);
  ASSERT_EQ(back.GetFileExtension(1, ext), 0);
  EXPECT_EQ(ext, "midi");
}

TEST(MimeType, BadImagesAndBuffers) {
  kxMimeType mime;
  mime.SetType("text");
  try {
    mime.Flatten(nullptr);
    FAIL() << "no exception";
  } catch (const kxException& e) {
    EXPECT_EQ(e.ErrorCode(), KX_BAD_VALUE);
    EXPECT_STREQ(e.what(), "kxMimeType::Flatten");
  }
  EXPECT_EQ(mime.Unflatten(nullptr, 4), KX_BAD_VALUE);
  const Bytes image = FlattenToBytes(kxMimeType());
  // Every cut image, and a type size beyond the image, leave the object alone.
  for (size_t cut = 0; cut < image.size(); ++cut) {
    EXPECT_EQ(mime.Unflatten(image.data(), static_cast<uint32>(cut)), KX_BAD_VALUE) << cut;
  }
  Bytes longType = image;
  // Byte 8 begins the type's length word, after the two version words; 0xFF there makes the length
  // at least 255.
  longType[8] = 0xFF;
  EXPECT_EQ(mime.Unflatten(longType.data(), static_cast<uint32>(longType.size())), KX_BAD_VALUE);
  kxString type;
  mime.GetType(type);
  EXPECT_EQ(type, "text");
}

TEST(DynArray, FixedSizeItems) {
  kxDynArray array(kCode, 4, "nums");
  EXPECT_STREQ(array.Name(), "nums");
  EXPECT_EQ(array.FlattenedSize(), 32u);  // 24 + "nums" + NUL, to a multiple of 4
  // Items are passed by the address of the loop variable, so Add has to copy the bytes: item 7
  // still reads 7 once the loop is over.
  for (int32 i = 0; i < 10; ++i) ASSERT_EQ(array.Add(kCode, 4, &i, true, 2), 0);
  EXPECT_EQ(array.CountItems(), 10u);
  EXPECT_EQ(array.FlattenedSize() % 4, 0u);
  const void* item = nullptr;
  uint32 size = 0;
  ASSERT_EQ(array.Find(kCode, 7, &item, &size), 0);
  EXPECT_EQ(size, 4u);
  int32 value = 0;
  memcpy(&value, item, 4);
  EXPECT_EQ(value, 7);

  EXPECT_EQ(array.Add(kxTypeCode("SHRT"), 4, &value, true), KX_BAD_TYPE);
  EXPECT_EQ(array.Add(kCode, 2, &value, true), KX_BAD_VALUE);
  EXPECT_EQ(array.Add(kCode, 4, &value, false), KX_BAD_VALUE);
  EXPECT_EQ(array.Find(kxTypeCode("SHRT"), 0, &item, &size), KX_BAD_TYPE);
  EXPECT_EQ(array.Find(kCode, 10, &item, &size), KX_BAD_VALUE);
}

TEST(DynArray, ItemsOfVaryingSizeAndTheImage) {
  // An item size of 0 makes an array of varying items, which are added with the fixed-size flag
  // false. The lengths here are 1, 0 and 11; the empty item must still take up an index.
  kxDynArray array(kCode, 0, "");
  const std::string items[] = {"a", "", "hello world"};
  for (const std::string& text : items) {
    ASSERT_EQ(array.Add(kCode, static_cast<uint32>(text.size()), text.data(), false), 0);
  }
  EXPECT_EQ(array.Add(kCode, 0, nullptr, true), KX_BAD_VALUE);

  const Bytes image = FlattenToBytes(array);
  // The receiver starts with another type, item size and name, so matching results can only have
  // come from the image.
  kxDynArray back(kxTypeCode("SHRT"), 2, "other");
  ASSERT_EQ(back.Unflatten(image.data(), static_cast<uint32>(image.size())), 0);
  EXPECT_EQ(back.ItemTypeCode(), kCode);
  EXPECT_STREQ(back.Name(), "");
  ASSERT_EQ(back.CountItems(), 3u);
  for (uint32 i = 0; i < 3; ++i) {
    const void* item = nullptr;
    uint32 size = 0;
    ASSERT_EQ(back.Find(kCode, i, &item, &size), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(item), size), items[i]);
  }
  EXPECT_EQ(FlattenToBytes(back), image);
}

// Images whose header does not describe a consistent block are refused and
// the array keeps its block.
TEST(DynArray, InconsistentImagesAreRefused) {
  // The 24-byte header is followed by "v" and its NUL, padded to 4 bytes, which puts the length
  // word of the only item at offset 28.
  kxDynArray source(kCode, 0, "v");
  source.Add(kCode, 3, "abc", false);
  const Bytes good = FlattenToBytes(source);
  struct Case {
    const char* what;
    uint32 offset;
    uint32 value;
  };
  // The last two values also catch bound checks that overflow: 32 + 0xFFFFFFF0 wraps to 16 in 32
  // bits and would look small enough.
  const Case cases[] = {
      {"used beyond allocated", 0, 0x1000},
      {"allocated not the image size", 4, 0x1000},
      {"item count too large", 12, 5},
      {"name longer than the block", 20, 0x7FFFFFF0},
      {"item length beyond the block", 28, 0xFFFFFFF0},
  };
  kxDynArray target(kCode, 4, "keep");
  for (const Case& c : cases) {
    Bytes bad = good;
    const Bytes word = Word(c.value);
    std::copy(word.begin(), word.end(), bad.begin() + c.offset);
    EXPECT_EQ(target.Unflatten(bad.data(), static_cast<uint32>(bad.size())), KX_BAD_VALUE)
        << c.what;
    EXPECT_STREQ(target.Name(), "keep") << c.what;
  }
  // Twenty bytes do not even hold the 24-byte header.
  EXPECT_EQ(target.Unflatten(good.data(), 20), KX_BAD_VALUE);
  EXPECT_EQ(target.Unflatten(nullptr, 0), KX_BAD_VALUE);
  Bytes fixed = good;
  // Offset 8 is the item size; 2 claims fixed items over a block that was built for varying ones.
  const Bytes itemSize = Word(2);
  std::copy(itemSize.begin(), itemSize.end(), fixed.begin() + 8);
  EXPECT_EQ(target.Unflatten(fixed.data(), static_cast<uint32>(fixed.size())), KX_BAD_VALUE);
  ASSERT_EQ(target.Unflatten(good.data(), static_cast<uint32>(good.size())), 0);
  EXPECT_STREQ(target.Name(), "v");
}

}  // namespace
