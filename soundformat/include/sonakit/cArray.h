/* Pointer arrays: blocks of pointer slots (contents not initialised). */
#ifndef SONAKIT_CARRAY_H
#define SONAKIT_CARRAY_H

#include "cTypes.h"

SONAKIT_API u8** cArray_NewArrayOfByte(u32 n);
SONAKIT_API char** cArray_NewArrayOfChar(u32 n);
SONAKIT_API s32** cArray_NewArrayOfInt32(u32 n);
SONAKIT_API u16** cArray_NewArrayOfUInt16(u32 n);
SONAKIT_API u32** cArray_NewArrayOfUInt32(u32 n);

/* Release the n blocks the slots point to; the slot block itself stays. */
SONAKIT_API void cArray_DeleteArrayOfByte(u8** array, u32 n);
SONAKIT_API void cArray_DeleteArrayOfChar(char** array, u32 n);
SONAKIT_API void cArray_DeleteArrayOfInt32(s32** array, u32 n);
SONAKIT_API void cArray_DeleteArrayOfUInt16(u16** array, u32 n);
SONAKIT_API void cArray_DeleteArrayOfUInt32(u32** array, u32 n);

#endif
