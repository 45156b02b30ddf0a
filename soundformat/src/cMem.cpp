#include "sonakit/cMem.h"

#include <cstdlib>

#include "cInternal.h"

void* cMem_Alloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* cMem_Calloc(size_t count, size_t size) {
  return std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
}

void* cMem_Realloc(void* block, size_t size) { return std::realloc(block, size == 0 ? 1 : size); }

SONAKIT_API void cMem_Free(void* block) { std::free(block); }
