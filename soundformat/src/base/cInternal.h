// Internal helpers shared by the library's modules; nothing here is exported.
#ifndef SONAKIT_CINTERNAL_H
#define SONAKIT_CINTERNAL_H

#include <cstddef>

#include "sonakit/cTypes.h"

// The library's own heap. Blocks handed to callers come from here and go back
// through cMem_Free.
void* cMem_Alloc(size_t size);
void* cMem_Calloc(size_t count, size_t size);
// Grows or shrinks a block; on failure returns NULL and leaves the block alone.
// A size of 0 yields a valid (minimal) block, never NULL for success.
void* cMem_Realloc(void* block, size_t size);

// CRC-32 (reflected 0xEDB88320, start 0xFFFFFFFF, result complemented).
u32 cCrc_Compute(const u8* bytes, u32 length);

#endif
