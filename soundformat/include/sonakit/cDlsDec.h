/* The DLS reader: turns a file image into a chunk tree, in strict or lenient
   mode, and the tables of default chunk and list templates. */
#ifndef SONAKIT_CDLSDEC_H
#define SONAKIT_CDLSDEC_H

#include "cBuffer.h"
#include "cDlsTree.h"
#include "cTypes.h"

/* One row of the default chunk templates (272 bytes). */
typedef struct cDlsChunkTemplate {
  u32 id;
  u32 reserved;
  u32 defaultSize;
  u8 defaultData[256];
  u32 isText; /* 1 for INFO texts */
} cDlsChunkTemplate;

/* One row of the default list templates (16 bytes). */
typedef struct cDlsListTemplate {
  u32 type;
  u32 reserved[3];
} cDlsListTemplate;

/* Reads an image; lenient != 0 keeps what can be read of a damaged image.
   A strict read refuses an item that runs past its list or the image. A
   lenient read keeps every item that is whole and ends within its list,
   where it stands: an item cut short by the end of the image or running
   past its list is left out (a list is kept empty in its place, so that the
   waves and regions after it keep their positions), and reading goes on at
   the next list that may stand in that list. The callback is stored in the
   process-wide progress slot and stays there. */
SONAKIT_API cDlsRoot* cDlsDec(const u8* image, u32 imageSize, u8 lenient,
                              cProgressCallback callback);

/* Reads an image as cDlsDec does and takes it over: the image is the tree's
   from the call on, whether the read succeeds or not. When the image is a
   block of cMem_AllocImage, the chunks keep their bytes where they stand in
   it instead of copies, and the image is released with the last of them;
   any other block of the library is read as cDlsDec reads it and released. */
SONAKIT_API cDlsRoot* cDlsDec_TakeImage(u8* image, u32 imageSize, u8 lenient,
                                        cProgressCallback callback);

/* Reads one chunk (parentType is not used) or one LIST with its content and
   appends it; cursor and remaining count move past what was read. */
SONAKIT_API cBool cDlsDec_Chunk(u32 parentType, cDlsChunk*** chunks, u32* chunkCount,
                                const u8** cursor, u32* remaining, u32* chunksRead);
SONAKIT_API cBool cDlsDec_List(cDlsList*** lists, u32* listCount, const u8** cursor, u32* remaining,
                               u32* chunksRead);

SONAKIT_API const cDlsChunkTemplate* cDls_GetDefaultChunk(u32 id);
SONAKIT_API const cDlsListTemplate* cDls_GetDefaultList(u32 type);

#endif
