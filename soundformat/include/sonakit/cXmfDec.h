/* Reader of XMF files: builds a cXmfFile from file bytes. Strict reading
   also requires the file-length field to match the image. Failures are
   reported under the DLS reader's module number. */
#ifndef SONAKIT_CXMFDEC_H
#define SONAKIT_CXMFDEC_H

#include "cBuffer.h"
#include "cTypes.h"
#include "cXmf.h"

SONAKIT_API cXmfFile* cXmfDec(const u8* image, u32 length, u8 lenient, cProgressCallback callback);

#endif
