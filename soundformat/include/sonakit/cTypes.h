/* Integer words and export conventions shared by every sonakit header. */
#ifndef SONAKIT_CTYPES_H
#define SONAKIT_CTYPES_H

#include <stddef.h>
#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int16_t s16;
typedef int32_t s32;

/* A bool result: a byte that is 1 (true) or 0 (false). */
typedef u8 cBool;

#ifdef __cplusplus
#define SONAKIT_EXTERN_C extern "C"
#else
#define SONAKIT_EXTERN_C
#endif

/* Every exported operation carries this mark; everything else in the
   library is hidden. */
#define SONAKIT_API SONAKIT_EXTERN_C __attribute__((visibility("default")))

/* FourCC helper: first character in the most significant byte. */
#define C_FOURCC(a, b, c, d) \
  (((u32)(u8)(a) << 24) | ((u32)(u8)(b) << 16) | ((u32)(u8)(c) << 8) | (u32)(u8)(d))

#endif
