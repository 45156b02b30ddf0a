/* Conversion of NRV sample files (".dra") into one DLS collection image:
   one instrument with one full-range region and one wave per accepted file,
   the region's articulation computed from the file's synthesis parameters.

   Error words: module 0x0240 parsing one file (kind 0x80: not a usable NRV
   file), 0x0241 building the collection, 0x0242 the request itself (kind
   0x80: no request, or more than 255 files or 128 accepted voices). */
#ifndef SONAKIT_CNRV2DLSAPI_H
#define SONAKIT_CNRV2DLSAPI_H

#include "cTypes.h"

enum { cNRV2DLS_MAX_FILES = 255, cNRV2DLS_MAX_VOICES = 128 };

/* Caller-owned request. names[i] (NUL-terminated) names the instrument made
   from files[i] of sizes[i] bytes. fileCount is lowered by the number of
   files the conversion rejects. */
typedef struct cNrv2DlsRequest {
  const char* const* names;
  const u8* const* files;
  const u32* sizes;
  u32 fileCount;
} cNrv2DlsRequest;

/* Builds the collection and hands its image over (freed with cMem_Free)
   when at least one file was accepted; the second argument is not used.
   Gives the last-error word: 0x02410000 when the image was written. */
SONAKIT_API u32 cNrv2DlsApi_Convert(cNrv2DlsRequest* request, void* unused, u8** image,
                                    u32* imageSize);

#endif
