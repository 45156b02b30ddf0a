/* Release of blocks allocated by the library. Everything the library hands
   out goes back through these functions, never through the caller's heap. */
#ifndef SONAKIT_CMEM_H
#define SONAKIT_CMEM_H

#include "cTypes.h"

SONAKIT_API void cMem_Free(void* block);

/* A block for the image of a file that the library's readers and builders
   may refer into instead of copying what they keep of it (see
   cDlsDec_TakeImage and the XMF builder). Fill it, then hand it over, and
   change it no more; release it with cMem_Free like any block: its memory
   lives on while the library still refers into it. NULL when memory runs
   out. */
SONAKIT_API u8* cMem_AllocImage(u32 size);

#endif
