// Byte-order reversal, the typed swap entry point and the character-type
// query of the base library.
#ifndef KXCORE_KXBYTEORDER_H
#define KXCORE_KXBYTEORDER_H

#include "kxcore/kxDefs.h"

KX_EXPORT uint16 __swap_int16(uint16 value);
KX_EXPORT uint32 __swap_int32(uint32 value);
KX_EXPORT int64 __swap_int64(int64 value);
KX_EXPORT float __swap_float(float value);
KX_EXPORT double __swap_double(double value);

// Conversion requests of swap_data.
enum kxSwapAction : int32 {
  KX_SWAP_HOST_TO_LENDIAN = 0,
  KX_SWAP_HOST_TO_BENDIAN = 1,
  KX_SWAP_LENDIAN_TO_HOST = 2,
  KX_SWAP_BENDIAN_TO_HOST = 3,
  KX_SWAP_ALWAYS = 4
};

// Converts size bytes of items of the given type code in place. The host is
// little-endian: conversions to and from little-endian and single-byte types
// need nothing and give 0; everything else is refused with KX_BAD_TYPE.
KX_EXPORT int32 swap_data(uint32 type, void* data, size_t size, int32 action);
// Not implemented: reports a failed check and answers false.
KX_EXPORT bool is_type_swapped(uint32 type);

// Character-type flags that kxMSW_ctype reports.
#ifndef C1_UPPER
#define C1_UPPER 0x0001
#define C1_LOWER 0x0002
#define C1_DIGIT 0x0004
#define C1_SPACE 0x0008
#define C1_PUNCT 0x0010
#define C1_CNTRL 0x0020
#define C1_BLANK 0x0040
#define C1_XDIGIT 0x0080
#define C1_ALPHA 0x0100
#endif

// The character-type flags of c in the user's locale.
KX_EXPORT uint16 kxMSW_ctype(char c);

#endif  // KXCORE_KXBYTEORDER_H
