/*
 * Checks the byte-order helpers and the character classifier against fixed values. The swap
 * functions are tested twice, once against known results and once by swapping back, since a
 * function that returned its input would pass the second test alone. swap_data is held to a
 * narrower contract: it reports success where no byte has to move and otherwise refuses, leaving
 * the buffer as it was. Refusals also write a diagnostic, which LogCapture collects for the test
 * to search.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>

#include "kxcore/kxByteOrder.h"
#include "kxcore/kxFlattenable.h"
#include "kxcore/kxStatus.h"
#include "log_capture.h"

namespace {

TEST(ByteSwap, ReversesTheBytesOfIntegers) {
  EXPECT_EQ(__swap_int16(0x1234), 0x3412);
  EXPECT_EQ(__swap_int32(0x11223344u), 0x44332211u);
  EXPECT_EQ(__swap_int64(0x0102030405060708LL), 0x0807060504030201LL);
  // Both values have the top bit set, so a swap built on signed right shifts would smear sign bits
  // over the result and fail here.
  EXPECT_EQ(__swap_int64(static_cast<int64>(0xFF00000000000080ull)),
            static_cast<int64>(0x80000000000000FFull));
}

TEST(ByteSwap, ReversesTheBytesOfFloatingPointNumbers) {
  const float f = 1.5f;
  const float swappedFloat = __swap_float(f);
  uint8 before[4], after[4];
  memcpy(before, &f, 4);
  memcpy(after, &swappedFloat, 4);
  // The bytes are compared instead of the values, because a reversed float is an unrelated number
  // and may even be a NaN, which never equals itself.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[3 - i]);

  const double d = -2.25;
  const double swappedDouble = __swap_double(d);
  uint8 dBefore[8], dAfter[8];
  memcpy(dBefore, &d, 8);
  memcpy(dAfter, &swappedDouble, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(dAfter[i], dBefore[7 - i]);
}

TEST(ByteSwap, SwappingTwiceGivesTheValueBack) {
  for (uint32 v : {0u, 1u, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(__swap_int32(__swap_int32(v)), v);
    EXPECT_EQ(__swap_int16(__swap_int16(static_cast<uint16>(v))), static_cast<uint16>(v));
    // The factor carries v past the low 32 bits, so the upper half takes part: v = 1 gives
    // 0x10001, and the largest v stays below 2^49, far from overflow.
    EXPECT_EQ(__swap_int64(__swap_int64(static_cast<int64>(v) * 0x10001)),
              static_cast<int64>(v) * 0x10001);
  }
  for (double d : {0.0, -1.0, 3.14159, std::numeric_limits<double>::max()}) {
    EXPECT_EQ(__swap_double(__swap_double(d)), d);
    EXPECT_EQ(__swap_float(__swap_float(static_cast<float>(d))), static_cast<float>(d));
  }
}

TEST(SwapData, NeedsNoChangeForLittleEndianConversionsAndSingleBytes) {
  struct Case {
    uint32 type;
    int32 action;
    int32 result;
  };
  // LONG passes only with the two little-endian actions, while the one-byte types pass even with
  // KX_SWAP_ALWAYS, as a single byte has no order to change.
  const Case cases[] = {
      {kxTypeCode("LONG"), KX_SWAP_HOST_TO_LENDIAN, KX_OK},
      {kxTypeCode("LONG"), KX_SWAP_LENDIAN_TO_HOST, KX_OK},
      {kxTypeCode("BYTE"), KX_SWAP_HOST_TO_BENDIAN, KX_OK},
      {kxTypeCode("BYTE"), KX_SWAP_ALWAYS, KX_OK},
      {kxTypeCode("BOOL"), KX_SWAP_BENDIAN_TO_HOST, KX_OK},
      {kxTypeCode("CHAR"), KX_SWAP_ALWAYS, KX_OK},
  };
  for (const Case& c : cases) {
    uint8 data[4] = {1, 2, 3, 4};
    EXPECT_EQ(swap_data(c.type, data, sizeof data, c.action), c.result);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[3], 4);
  }
}

TEST(SwapData, RefusesConversionsThatWouldSwapBytes) {
  for (int32 action : {KX_SWAP_HOST_TO_BENDIAN, KX_SWAP_BENDIAN_TO_HOST, KX_SWAP_ALWAYS}) {
    uint8 data[4] = {1, 2, 3, 4};
    // A new capture for each action means each refusal has to log its own message.
    LogCapture log;
    EXPECT_EQ(swap_data(kxTypeCode("LONG"), data, sizeof data, action), KX_BAD_TYPE);
    EXPECT_NE(log.Take().find("DCHECK FAILED: swap_data : BAD TYPE"), std::string::npos);
    EXPECT_EQ(data[0], 1);
  }
}

TEST(SwapData, TypeQueryIsNotImplemented) {
  LogCapture log;
  EXPECT_FALSE(is_type_swapped(kxTypeCode("LONG")));
  EXPECT_NE(log.Take().find("DCHECK FAILED: is_type_swapped : Not yet implemented"),
            std::string::npos);
}

TEST(CharacterType, ReportsTheFlagsOfEachClass) {
  struct Case {
    char c;
    uint16 flags;
  };
  // The flags must match exactly, so an extra one fails too. The pairs mark borders: 'f' is a hex
  // digit and 'g' is not, tab is blank and newline is not.
  const Case cases[] = {
      {'A', C1_UPPER | C1_ALPHA | C1_XDIGIT},
      {'g', C1_LOWER | C1_ALPHA},
      {'f', C1_LOWER | C1_ALPHA | C1_XDIGIT},
      {'7', C1_DIGIT | C1_XDIGIT},
      {' ', C1_SPACE | C1_BLANK},
      {'\t', C1_SPACE | C1_CNTRL | C1_BLANK},
      {'\n', C1_SPACE | C1_CNTRL},
      {'\x01', C1_CNTRL},
      {'!', C1_PUNCT},
      {'_', C1_PUNCT},
  };
  for (const Case& c : cases) {
    // The cast prints the character code, as a control character would be unreadable in a failure
    // message.
    EXPECT_EQ(kxMSW_ctype(c.c), c.flags) << static_cast<int>(c.c);
  }
}

}  // namespace
