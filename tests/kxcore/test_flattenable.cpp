/*
 * Checks how flattenable objects copy themselves into one another through a byte image, and how
 * two buffer helpers move an offset along. A test class with a chosen type code stands at both
 * ends of a copy: the source writes its bytes into a buffer, the receiver rebuilds itself from
 * them, and counters show whether either half ran. The cases cover accepted and refused codes,
 * self-copies, a failing receiver and a range of image sizes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kxcore/kxFlattenable.h"

namespace {

// A flattenable holding a run of bytes under a type code of the test's
// choosing; it counts how often it was flattened and unflattened.
class ByteImage : public kxFlattenable {
 public:
  explicit ByteImage(uint32 code, std::vector<uint8> bytes = {})
      : m_code(code), m_bytes(std::move(bytes)) {}

  bool IsFixedSize() const override { return false; }
  uint32 TypeCode() const override { return m_code; }
  uint32 FlattenedSize() const override { return static_cast<uint32>(m_bytes.size()); }
  void Flatten(uint8* buffer) const override {
    ++m_flattenCount;
    uint32 offset = 0;
    WriteData(buffer, &offset, m_bytes.data(), FlattenedSize());
  }
  int32 Unflatten(const uint8* buffer, uint32 size) override {
    ++m_unflattenCount;
    // Fails before touching m_bytes, so the old contents stay. The value -7 differs from the -1 of
    // a code mismatch, which lets a test tell the two failures apart.
    if (m_failUnflatten) return -7;
    m_bytes.assign(buffer, buffer + size);
    return 0;
  }

  const std::vector<uint8>& Bytes() const { return m_bytes; }
  int FlattenCount() const { return m_flattenCount; }
  int UnflattenCount() const { return m_unflattenCount; }
  void FailUnflatten() { m_failUnflatten = true; }

 private:
  uint32 m_code;
  std::vector<uint8> m_bytes;
  // Mutable because Flatten is const but still has to count its calls.
  mutable int m_flattenCount = 0;
  int m_unflattenCount = 0;
  bool m_failUnflatten = false;
};

constexpr uint32 kCode = kxTypeCode("TEST");
constexpr uint32 kOtherCode = kxTypeCode("OTHR");

TEST(TypeCode, FirstCharacterIsMostSignificant) {
  // In ASCII, R is 0x52, A is 0x41, W is 0x57 and T is 0x54, so the first character ends up in the
  // top byte.
  EXPECT_EQ(kxTypeCode("RAWT"), 0x52415754u);
  EXPECT_EQ(kxTypeCode("OPTR"), 0x4F505452u);
  EXPECT_EQ(kxTypeCode("DYNA"), 0x44594E41u);
  EXPECT_EQ(KX_RAW_TYPE_CODE, 0x52415754u);
}

TEST(Flattenable, AcceptsRawBytesAndItsOwnCodeByDefault) {
  ByteImage image(kCode);
  EXPECT_TRUE(image.AllowsTypeCode(kCode));
  EXPECT_TRUE(image.AllowsTypeCode(KX_RAW_TYPE_CODE));
  EXPECT_FALSE(image.AllowsTypeCode(kOtherCode));
}

TEST(Flattenable, CopiesBetweenObjectsThatAcceptTheCode) {
  ByteImage source(kCode, {1, 2, 3});
  ByteImage sameCode(kCode);
  EXPECT_EQ(source.CopyTo(sameCode), 0);
  EXPECT_EQ(sameCode.Bytes(), source.Bytes());

  // The two codes differ here; the copy works because the source carries the raw code.
  ByteImage fromRaw(kOtherCode);
  ByteImage raw(KX_RAW_TYPE_CODE, {9, 8});
  EXPECT_EQ(fromRaw.CopyFrom(raw), 0);
  EXPECT_EQ(fromRaw.Bytes(), (std::vector<uint8>{9, 8}));
}

TEST(Flattenable, RefusesAMismatchedCodeAndChangesNothing) {
  ByteImage source(kCode, {1, 2, 3});
  ByteImage other(kOtherCode, {7});
  EXPECT_EQ(source.CopyTo(other), -1);
  EXPECT_EQ(other.CopyFrom(source), -1);
  EXPECT_EQ(other.Bytes(), (std::vector<uint8>{7}));
  // Zero on both counters shows that the codes are compared before any bytes are written or read.
  EXPECT_EQ(source.FlattenCount(), 0);
  EXPECT_EQ(other.UnflattenCount(), 0);
}

TEST(Flattenable, CopyOntoItselfDoesNothing) {
  ByteImage image(kCode, {5});
  EXPECT_EQ(image.CopyTo(image), 0);
  EXPECT_EQ(image.CopyFrom(image), 0);
  EXPECT_EQ(image.FlattenCount(), 0);
  EXPECT_EQ(image.UnflattenCount(), 0);
}

TEST(Flattenable, PassesTheReceiversFailureThrough) {
  ByteImage source(kCode, {1});
  ByteImage target(kCode);
  target.FailUnflatten();
  EXPECT_EQ(source.CopyTo(target), -7);
}

TEST(Flattenable, CopiesImagesOnBothSidesOfTheStackBuffer) {
  for (size_t size : {0u, 1u, 255u, 256u, 257u, 5000u}) {
    std::vector<uint8> bytes(size);
    // Seven is odd, so the truncated pattern repeats only after 256 positions and a byte in the
    // wrong place shows up.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8>(i * 7);
    ByteImage source(kCode, bytes);
    ByteImage target(kCode);
    EXPECT_EQ(source.CopyTo(target), 0) << size;
    EXPECT_EQ(target.Bytes(), bytes) << size;
  }
}

TEST(FlattenHelpers, WriteDataAdvancesTheOffset) {
  uint8 buffer[8] = {};
  uint32 offset = 0;
  // The word is copied in memory order, so the expected 01 02 03 04 holds on a little-endian
  // machine.
  const uint32 word = 0x04030201;
  kxFlattenable::WriteData(buffer, &offset, &word, 4);
  kxFlattenable::WriteData(buffer, &offset, "ab", 2);
  EXPECT_EQ(offset, 6u);
  EXPECT_EQ(memcmp(buffer,
                   "\x01\x02\x03\x04"
                   "ab",
                   6),
            0);
}

TEST(FlattenHelpers, ReadDataChecksTheRemainingBytes) {
  const uint8 buffer[6] = {1, 2, 3, 4, 5, 6};
  struct Case {
    uint32 offset;
    uint32 size;
    int32 result;
    uint32 offsetAfter;
  };
  // Each row reads from a 6-byte buffer. In 32 bits, 2 + 0xFFFFFFFF wraps round to 1, which would
  // seem to fit, yet the read must fail and leave the offset at 2.
  const Case cases[] = {
      {0, 4, 0, 4},             // room to spare
      {2, 4, 0, 6},             // exactly the remaining bytes
      {3, 4, -1, 3},            // one byte short
      {6, 0, 0, 6},             // nothing from the very end
      {7, 0, -1, 7},            // offset already past the end
      {2, 0xFFFFFFFFu, -1, 2},  // a size that would wrap around
      {0xFFFFFFF0u, 32, -1, 0xFFFFFFF0u},
  };
  for (const Case& c : cases) {
    // The buffer holds no 0xEE, so finding it in out[0] after a failed read shows that this byte
    // was not written.
    uint8 out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    uint32 offset = c.offset;
    EXPECT_EQ(kxFlattenable::ReadData(buffer, sizeof buffer, &offset, out, c.size), c.result)
        << c.offset << "+" << c.size;
    EXPECT_EQ(offset, c.offsetAfter);
    if (c.result == 0 && c.size > 0) {
      EXPECT_EQ(memcmp(out, buffer + c.offset, c.size), 0);
    }
    if (c.result != 0) {
      EXPECT_EQ(out[0], 0xEE);
    }
  }
}

}  // namespace
