/*
 * Allocates plain arrays of fixed element types on the library's heap and grows u32 arrays by one
 * element at a time. A failed allocation returns null and sets the error word; the arrays go back
 * through the delete functions.
 */
#include "sonakit/cVector.h"

#include "base/cInternal.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

// The elements are not initialised. A count of 0 still asks for a block, since cMem_Alloc raises
// the size to one byte.
template <typename T>
T* newVector(u32 n) {
  auto* vector = static_cast<T*>(cMem_Alloc(static_cast<size_t>(n) * sizeof(T)));
  if (vector == nullptr) cError_SetError(C_ERROR(cMODULE_VECTOR, cKIND_NO_MEMORY));
  return vector;
}

}  // namespace

SONAKIT_API u8* cVector_NewVectorOfByte(u32 n) { return newVector<u8>(n); }
SONAKIT_API char* cVector_NewVectorOfChar(u32 n) { return newVector<char>(n); }
SONAKIT_API u16* cVector_NewVectorOfUInt16(u32 n) { return newVector<u16>(n); }
SONAKIT_API s32* cVector_NewVectorOfInt32(u32 n) { return newVector<s32>(n); }
SONAKIT_API u32* cVector_NewVectorOfUInt32(u32 n) { return newVector<u32>(n); }

// On failure `*vector` and `*count` stay as they were and the old block remains valid; after
// success the old pointer must not be used.
SONAKIT_API u32* cVector_appendUInt32(u32** vector, u32* count, u32 value) {
  const u32 oldCount = *count;
  // At UINT32_MAX the new count would wrap to 0.
  u32* grown = oldCount == UINT32_MAX
                   ? nullptr
                   : static_cast<u32*>(
                         cMem_Realloc(*vector, (static_cast<size_t>(oldCount) + 1) * sizeof(u32)));
  if (grown == nullptr) {
    cError_SetError(C_ERROR(cMODULE_VECTOR, cKIND_NO_MEMORY));
    return nullptr;
  }
  grown[oldCount] = value;
  *vector = grown;
  *count = oldCount + 1;
  return grown;
}

SONAKIT_API void cVector_DeleteVectorOfByte(void* vector) { cMem_Free(vector); }
SONAKIT_API void cVector_DeleteVectorOfChar(void* vector) { cMem_Free(vector); }
SONAKIT_API void cVector_DeleteVectorOfInt32(void* vector) { cMem_Free(vector); }
SONAKIT_API void cVector_DeleteVectorOfUInt16(void* vector) { cMem_Free(vector); }
SONAKIT_API void cVector_DeleteVectorOfUInt32(void* vector) { cMem_Free(vector); }
