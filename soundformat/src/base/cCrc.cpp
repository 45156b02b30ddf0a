/*
 * Checksums bytes by lookup in a table built at compile time.
 */
#include <array>

#include "base/cInternal.h"

namespace {

constexpr u32 kPolynomial = 0xEDB88320u;

constexpr std::array<u32, 256> makeTable() {
  std::array<u32, 256> table{};
  for (u32 i = 0; i < 256; ++i) {
    u32 value = i;
    // For 0x80, seven shifts leave 1 and the eighth gives kPolynomial.
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 1u) ? (value >> 1) ^ kPolynomial : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<u32, 256> kTable = makeTable();

}  // namespace

// A length of 0 reads nothing and returns 0.
u32 cCrc_Compute(const u8* bytes, u32 length) {
  u32 crc = 0xFFFFFFFFu;
  for (u32 i = 0; i < length; ++i) crc = kTable[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}
