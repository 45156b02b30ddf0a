/* The DLS collection module: the chunk tree records and their operations,
   and the writer that turns a tree into a file image. */
#ifndef SONAKIT_CDLS_H
#define SONAKIT_CDLS_H

#include "cBuffer.h"
#include "cDlsTree.h"
#include "cTypes.h"

/* Writes the tree as a DLS file image in a new buffer (released with
   cMem_Free). The pool table is recomputed first; the callback, when given,
   receives the count of chunks written so far after each chunk. */
SONAKIT_API cBool cDls_GetFile(cDlsRoot* root, u8** buffer, u32* size, cProgressCallback callback);

/* The length of the image of the tree as it stands, every "ptbl" counted. */
SONAKIT_API cBool cDls_GetFileSize(const cDlsRoot* root, u32* size);

#endif
