/* Release of blocks allocated by the library. Everything the library hands
   out goes back through these functions, never through the caller's heap. */
#ifndef SONAKIT_CMEM_H
#define SONAKIT_CMEM_H

#include "cTypes.h"

SONAKIT_API void cMem_Free(void* block);

#endif
