// Little-endian numbers in byte images, stored and loaded byte by byte so
// that neither the host's byte order nor the alignment of the image matters.
#ifndef KXCORE_SRC_OBJECTS_KXLITTLEENDIAN_H
#define KXCORE_SRC_OBJECTS_KXLITTLEENDIAN_H

#include <cstring>

#include "kxcore/kxDefs.h"

inline void kxStoreLE(uint8* out, uint64 value, uint32 width) {
  for (uint32 i = 0; i < width; ++i) out[i] = static_cast<uint8>(value >> (8 * i));
}

inline uint64 kxLoadLE(const uint8* in, uint32 width) {
  uint64 value = 0;
  for (uint32 i = 0; i < width; ++i) value |= static_cast<uint64>(in[i]) << (8 * i);
  return value;
}

inline void kxStoreLE32(uint8* out, uint32 value) { kxStoreLE(out, value, 4); }
inline uint32 kxLoadLE32(const uint8* in) { return static_cast<uint32>(kxLoadLE(in, 4)); }

// Any number (integer or IEEE float) of up to 8 bytes, by its bit pattern.
template <typename T>
void kxStoreNumberLE(uint8* out, const T& value) {
  static_assert(sizeof(T) <= 8);
  uint64 bits = 0;
  memcpy(&bits, &value, sizeof(T));  // the host is little-endian
  kxStoreLE(out, bits, sizeof(T));
}

template <typename T>
T kxLoadNumberLE(const uint8* in) {
  static_assert(sizeof(T) <= 8);
  const uint64 bits = kxLoadLE(in, sizeof(T));
  T value;
  memcpy(&value, &bits, sizeof(T));
  return value;
}

#endif  // KXCORE_SRC_OBJECTS_KXLITTLEENDIAN_H
