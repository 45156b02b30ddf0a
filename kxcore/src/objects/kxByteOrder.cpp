/*
 * Reverses byte order with compiler builtins and offers a typed conversion that relies on the
 * little-endian host asserted below. The scalar swaps reverse their argument unconditionally,
 * while swap_data decides from its action and type code.
 */
#include "kxcore/kxByteOrder.h"

#include <bit>

#include "kxcore/kxFlattenable.h"
#include "kxcore/kxStatus.h"
#include "logging/kxLogInternal.h"

static_assert(std::endian::native == std::endian::little,
              "the library stores its data in host order and expects a little-endian host");

uint16 __swap_int16(uint16 value) { return __builtin_bswap16(value); }

uint32 __swap_int32(uint32 value) { return __builtin_bswap32(value); }

int64 __swap_int64(int64 value) {
  return static_cast<int64>(__builtin_bswap64(static_cast<uint64>(value)));
}

float __swap_float(float value) {
  // Swaps the bit pattern, since converting the value to an integer would lose the fraction: 1.0f,
  // 0x3F800000, becomes the pattern 0x0000803F.
  return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32>(value)));
}

double __swap_double(double value) {
  return std::bit_cast<double>(__builtin_bswap64(std::bit_cast<uint64>(value)));
}

namespace {

bool IsSingleByteType(uint32 type) {
  return type == kxTypeCode("BOOL") || type == kxTypeCode("BYTE") || type == kxTypeCode("CHAR");
}

bool NeedsNoChangeOnThisHost(int32 action) {
  return action == KX_SWAP_HOST_TO_LENDIAN || action == KX_SWAP_LENDIAN_TO_HOST;
}

}  // namespace

int32 swap_data(uint32 type, void* /*data*/, size_t /*size*/, int32 action) {
  // One-byte elements have no byte order, so they succeed under every action.
  if (NeedsNoChangeOnThisHost(action) || IsSingleByteType(type)) return KX_OK;
  KX_DCHECK_FAILED("swap_data : BAD TYPE");
  return KX_BAD_TYPE;
}

bool is_type_swapped(uint32 /*type*/) {
  return KX_DCHECK_FAILED("is_type_swapped : Not yet implemented");
}
