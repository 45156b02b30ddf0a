/*
 * Allocates arrays of pointers, one typed wrapper per element type over a shared template, and
 * releases the blocks those pointers refer to. The element count is not stored with an array, so
 * the caller keeps it and passes the same n when deleting.
 */
#include "sonakit/cArray.h"

#include "base/cInternal.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

// The slots start out NULL so that an array filled only in part can still be
// released safely.
template <typename T>
T** newArray(u32 n) {
  auto** slots = static_cast<T**>(cMem_Calloc(n, sizeof(T*)));
  if (slots == nullptr) cError_SetError(C_ERROR(cMODULE_ARRAY, cKIND_NO_MEMORY));
  return slots;
}

// Frees the n blocks but not the slot array itself, and leaves the old pointers in the slots. A
// NULL array is accepted.
template <typename T>
void deleteBlocks(T** slots, u32 n) {
  if (slots == nullptr) return;
  for (u32 i = 0; i < n; ++i) cMem_Free(slots[i]);
}

}  // namespace

SONAKIT_API u8** cArray_NewArrayOfByte(u32 n) { return newArray<u8>(n); }
SONAKIT_API char** cArray_NewArrayOfChar(u32 n) { return newArray<char>(n); }
SONAKIT_API s32** cArray_NewArrayOfInt32(u32 n) { return newArray<s32>(n); }
SONAKIT_API u16** cArray_NewArrayOfUInt16(u32 n) { return newArray<u16>(n); }
SONAKIT_API u32** cArray_NewArrayOfUInt32(u32 n) { return newArray<u32>(n); }

SONAKIT_API void cArray_DeleteArrayOfByte(u8** array, u32 n) { deleteBlocks(array, n); }
SONAKIT_API void cArray_DeleteArrayOfChar(char** array, u32 n) { deleteBlocks(array, n); }
SONAKIT_API void cArray_DeleteArrayOfInt32(s32** array, u32 n) { deleteBlocks(array, n); }
SONAKIT_API void cArray_DeleteArrayOfUInt16(u16** array, u32 n) { deleteBlocks(array, n); }
SONAKIT_API void cArray_DeleteArrayOfUInt32(u32** array, u32 n) { deleteBlocks(array, n); }
