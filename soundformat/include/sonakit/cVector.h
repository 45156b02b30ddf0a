/* Typed vectors (contents not initialised). */
#ifndef SONAKIT_CVECTOR_H
#define SONAKIT_CVECTOR_H

#include "cTypes.h"

SONAKIT_API u8* cVector_NewVectorOfByte(u32 n);
SONAKIT_API char* cVector_NewVectorOfChar(u32 n);
SONAKIT_API u16* cVector_NewVectorOfUInt16(u32 n);
SONAKIT_API s32* cVector_NewVectorOfInt32(u32 n);
SONAKIT_API u32* cVector_NewVectorOfUInt32(u32 n);
/* The vector and its count are passed by address because the call may change both; read the
   pointer again afterwards. */
SONAKIT_API u32* cVector_appendUInt32(u32** vector, u32* count, u32 value);

/* The delete functions take void*, so the compiler does not notice a vector of another type. */
SONAKIT_API void cVector_DeleteVectorOfByte(void* vector);
SONAKIT_API void cVector_DeleteVectorOfChar(void* vector);
SONAKIT_API void cVector_DeleteVectorOfInt32(void* vector);
SONAKIT_API void cVector_DeleteVectorOfUInt16(void* vector);
SONAKIT_API void cVector_DeleteVectorOfUInt32(void* vector);

#endif
