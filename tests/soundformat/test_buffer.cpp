#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sonakit/cBuffer.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

using Bytes = std::vector<u8>;

struct FixedReadCase {
  const char* name;
  Bytes bytes;
  u32 (*read)(const u8**);
  u32 expected;
};

u32 readByte(const u8** c) { return cBuffer_GetByte(c); }
u32 readShortBE(const u8** c) { return cBuffer_GetShortBE(c); }
u32 readShortLE(const u8** c) { return cBuffer_GetShortLE(c); }
u32 readShort14(const u8** c) { return cBuffer_GetShort14bit(c); }

TEST(BufferCursorReads, ReadFixedWidthValuesAndMoveTheCursor) {
  const FixedReadCase cases[] = {
      {"byte", {0xAB}, readByte, 0xAB},
      {"short BE", {0x12, 0x34}, readShortBE, 0x1234},
      {"short LE", {0x12, 0x34}, readShortLE, 0x3412},
      {"short 14-bit", {0x01, 0x02}, readShort14, 0x101},
      {"short 14-bit unmasked", {0xFF, 0xFF}, readShort14, 0xFF + (0xFF << 7)},
      {"24-bit BE", {0x12, 0x34, 0x56}, cBuffer_Get3BytesIntBE, 0x123456},
      {"24-bit LE", {0x12, 0x34, 0x56}, cBuffer_Get3BytesIntLE, 0x563412},
      {"32-bit BE", {0x12, 0x34, 0x56, 0x78}, cBuffer_GetIntBE, 0x12345678},
      {"32-bit LE", {0x12, 0x34, 0x56, 0xF8}, cBuffer_GetIntLE, 0xF8563412},
  };
  for (const auto& c : cases) {
    const u8* cursor = c.bytes.data();
    EXPECT_EQ(c.read(&cursor), c.expected) << c.name;
    EXPECT_EQ(cursor, c.bytes.data() + c.bytes.size()) << c.name;
  }
}

struct VarLenCase {
  u32 value;
  Bytes encoded;
};

const VarLenCase kVarLenCases[] = {
    {0, {0x00}},
    {0x7F, {0x7F}},
    {0x80, {0x81, 0x00}},
    {0x2000, {0xC0, 0x00}},
    {0x3FFF, {0xFF, 0x7F}},
    {0x4000, {0x81, 0x80, 0x00}},
    {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    {0x10000000, {0x81, 0x80, 0x80, 0x80, 0x00}},
    {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
};

TEST(BufferVarLen, WritesCountsAndReadsBackEveryWidth) {
  for (const auto& c : kVarLenCases) {
    u8 out[8] = {};
    u8* cursor = out;
    u32 written = 99;
    cBuffer_SetVarLen(&cursor, c.value, &written);
    EXPECT_EQ(written, c.encoded.size()) << c.value;
    EXPECT_EQ(Bytes(out, cursor), c.encoded) << c.value;
    EXPECT_EQ(cBuffer_GetByteCountVarLen(c.value), c.encoded.size()) << c.value;

    const u8* in = c.encoded.data();
    u32 consumed = 0;
    EXPECT_EQ(cBuffer_GetVarLen(&in, &consumed), c.value);
    EXPECT_EQ(consumed, c.encoded.size());
    EXPECT_EQ(in, c.encoded.data() + c.encoded.size());
  }
}

TEST(BufferVarLen, CanReadVarLenChecksEveryByteAgainstTheRemainingCount) {
  const Bytes threeBytes = {0x81, 0x80, 0x00};
  struct Case {
    u32 remaining;
    cBool expected;
    u32 remainingAfter;
  } cases[] = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {10, 1, 7}};
  for (const auto& c : cases) {
    u32 remaining = c.remaining;
    EXPECT_EQ(cBuffer_CanReadVarLen(&remaining, threeBytes.data()), c.expected) << c.remaining;
    EXPECT_EQ(remaining, c.remainingAfter) << c.remaining;
  }
}

TEST(BufferCursorWrites, WriteFixedWidthValuesInTheirByteOrder) {
  u8 out[32] = {};
  u8* cursor = out;
  cBuffer_SetByte(&cursor, 0xAB);
  cBuffer_SetShortBE(&cursor, 0x1234);
  cBuffer_SetShortLE(&cursor, 0x1234);
  cBuffer_SetShort14bit(&cursor, 0x3FFF);
  cBuffer_Set3BytesIntBE(&cursor, 0x123456);
  cBuffer_SetIntBE(&cursor, 0x12345678);
  cBuffer_SetIntLE(&cursor, 0x12345678);
  const u8 raw[] = {1, 2, 3};
  cBuffer_SetByteN(&cursor, raw, 3);
  EXPECT_EQ(cBuffer_SetString(&cursor, "DLS"), 3u);
  const Bytes expected = {0xAB, 0x12, 0x34, 0x34, 0x12, 0x7F, 0x7F, 0x12, 0x34, 0x56, 0x12, 0x34,
                          0x56, 0x78, 0x78, 0x56, 0x34, 0x12, 1,    2,    3,    'D',  'L',  'S'};
  EXPECT_EQ(Bytes(out, cursor), expected);
}

TEST(BufferCopies, GetByteNAndGetStringCopyAndAdvance) {
  const u8 image[] = {'a', 'b', 'c', 'd'};
  const u8* cursor = image;
  u8* bytes = cBuffer_GetByteN(&cursor, 2);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, "ab", 2), 0);
  char* text = cBuffer_GetString(&cursor, 2);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "cd");
  EXPECT_EQ(cursor, image + 4);
  cBuffer_SkipByteN(&cursor, 0);
  EXPECT_EQ(cursor, image + 4);
  cMem_Free(bytes);
  cBuffer_Delete(text);
}

TEST(BufferResize, GrowsFromEmptyAndKeepsContent) {
  u8* buffer = nullptr;
  u32 size = 0;
  u8* first = cBuffer_Resize(&buffer, &size, 12, 0xFFFFFFFF);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, buffer);
  EXPECT_EQ(size, 12u);
  std::memset(buffer, 0x5A, 12);
  u8* next = cBuffer_Resize(&buffer, &size, 4, 0xFFFFFFFF);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next, buffer + 12);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(buffer[11], 0x5A);
  cMem_Free(buffer);
}

TEST(BufferResize, RefusesGrowthBeyondTheLimitWithoutWrapping) {
  struct Case {
    u32 size;
    u32 growth;
    u32 limit;
  } cases[] = {{10, 11, 20}, {1, 0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFFFFF0u, 0x20, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    u8 placeholder = 0;
    u8* buffer = &placeholder;
    u32 size = c.size;
    cError_SetError(0);
    EXPECT_EQ(cBuffer_Resize(&buffer, &size, c.growth, c.limit), nullptr);
    EXPECT_EQ(cError_GetLastError(), 0x50100u);
    EXPECT_EQ(buffer, &placeholder);
    EXPECT_EQ(size, c.size);
  }
}

std::vector<u32> progressSeen;
void recordProgress(u32 remaining) { progressSeen.push_back(remaining); }

TEST(BufferRemainingCount, CanReadBufferCountsDownAndReportsProgress) {
  struct Case {
    u32 remaining;
    u32 n;
    cBool expected;
    u32 remainingAfter;
  } cases[] = {{0, 0, 0, 0}, {5, 6, 0, 5}, {5, 5, 1, 0}, {5, 0, 1, 5}, {9, 4, 1, 5}};
  cBuffer_SetCallBack(recordProgress);
  for (const auto& c : cases) {
    progressSeen.clear();
    u32 remaining = c.remaining;
    EXPECT_EQ(cBuffer_CanReadBuffer(&remaining, c.n), c.expected);
    EXPECT_EQ(remaining, c.remainingAfter);
    EXPECT_EQ(progressSeen, c.expected ? std::vector<u32>{c.remainingAfter} : std::vector<u32>{});
  }
  cBuffer_SetCallBack(nullptr);
  progressSeen.clear();
  u32 remaining = 3;
  EXPECT_TRUE(cBuffer_CanReadBuffer(&remaining, 1));
  EXPECT_TRUE(progressSeen.empty());
}

}  // namespace
