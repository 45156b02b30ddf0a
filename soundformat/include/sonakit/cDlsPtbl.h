/* The pool table ("ptbl"): the offsets of the waves within the wave pool. */
#ifndef SONAKIT_CDLSPTBL_H
#define SONAKIT_CDLSPTBL_H

#include "cDlsTree.h"
#include "cTypes.h"

/* Recomputes the root's first "ptbl" from its first "wvpl" (appending a
   table when there is none). */
SONAKIT_API cBool cDlsPtbl_UpdatePtbl(cDlsRoot* root);

SONAKIT_API cBool cDlsPtbl_GetCue(const cDlsChunk* ptbl, u32* cueCount);
SONAKIT_API cBool cDlsPtbl_GetOffset(const cDlsChunk* ptbl, u32 index, u32* offset);
SONAKIT_API cBool cDlsPtbl_SetOffset(cDlsChunk* ptbl, u32 index, u32 offset);

/* The number of bytes the list takes when written, with its 12-byte header. */
SONAKIT_API cBool cDlsPtbl_GetBufferSize(const cDlsList* list, u32* size);

#endif
