// Basic definitions shared by every header of the base library: fixed-size
// integer names, the export macro and the printf-format checking attribute.
#ifndef KXCORE_KXDEFS_H
#define KXCORE_KXDEFS_H

#include <cstddef>
#include <cstdint>

// Marks a class or function as part of the library's exported interface.
#define KX_EXPORT __attribute__((visibility("default")))

// Lets the compiler check printf-style arguments. The indexes count from 1;
// for non-static member functions the hidden object parameter is number 1.
#define KX_PRINTF_FORMAT(formatIndex, firstArgIndex) \
  __attribute__((format(printf, formatIndex, firstArgIndex)))

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

#endif  // KXCORE_KXDEFS_H
