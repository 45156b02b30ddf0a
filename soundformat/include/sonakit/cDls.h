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

/* Writes the same image as cDls_GetFile without holding it whole: its bytes
   go to the write function in file order, in pieces (the chunks' data as
   they stand in the tree). False when the tree cannot be written or the
   function refuses a piece; nothing more is written then. */
SONAKIT_API cBool cDls_WriteFile(cDlsRoot* root, cWriteFunction write, void* context,
                                 cProgressCallback callback);

/* The length of the image of the tree as it stands, every "ptbl" counted. */
SONAKIT_API cBool cDls_GetFileSize(const cDlsRoot* root, u32* size);

/* Sub-images: a small collection cut out of the tree and written at once,
   with the waves it uses renumbered in order of first use. The tree is left
   unchanged. Indexes count only in their low 16 bits. */
SONAKIT_API cBool cDls_GetFileIns(cDlsRoot* root, u16 instrument, u8** buffer, u32* size,
                                  cProgressCallback callback);
SONAKIT_API cBool cDls_GetFileRgn(cDlsRoot* root, u16 instrument, u16 region, u8** buffer,
                                  u32* size, cProgressCallback callback);
/* The instrument's regions whose key range meets lowKey..highKey. */
SONAKIT_API cBool cDls_GetFileKey(cDlsRoot* root, u16 instrument, u16 lowKey, u16 highKey,
                                  u8** buffer, u32* size, cProgressCallback callback);

/* The collection's own instrument list and wave pool: the first "lins" and
   the first "wvpl" directly in the root. The pool table gives the offsets of
   this pool's waves and region links index it. Lookups, edits, the writer's
   pool table and the mending all take these; a later "lins" or "wvpl" is not
   the collection's (cDlsMend_RemoveLaterCollectionLists removes them). NULL
   when the root is NULL or holds none. */
SONAKIT_API cDlsList* cDls_GetCollectionInstruments(cDlsRoot* root);
SONAKIT_API cDlsList* cDls_GetCollectionPool(cDlsRoot* root);

/* Collection structure. Instruments are the sublists of the collection's
   instrument list, waves those of its pool (above), regions those of an
   instrument's first "lrgn". Lookups give NULL for a negative index or
   anything missing on the way. No operation stores an error code. */
SONAKIT_API cDlsList* cDls_GetInstrumentList(cDlsRoot* root, s32 instrument);
SONAKIT_API cDlsList* cDls_GetRegionList(cDlsRoot* root, s32 instrument, s32 region);
/* The first "lart" ("lar2") of the instrument when region is -1, else of
   the region. */
SONAKIT_API cDlsList* cDls_GetArtList(cDlsRoot* root, s32 instrument, s32 region);
SONAKIT_API cDlsList* cDls_GetArt2List(cDlsRoot* root, s32 instrument, s32 region);
SONAKIT_API cDlsList* cDls_GetWaveList(cDlsRoot* root, s32 wave);

/* Collection header "colh": u32 instrument count. The setter creates the
   chunk when there is none and fails when it is shorter than 4 bytes. */
SONAKIT_API cBool cDls_GetInsCount(cDlsRoot* root, u32* count);
SONAKIT_API cBool cDls_SetInsCount(cDlsRoot* root, u32 count);
SONAKIT_API cDlsChunk* cDls_CreateColh(cDlsRoot* root);

/* Instruments. Each keeps the header count equal to the number of
   instruments. A new instrument holds a zeroed "insh" and an empty "lrgn";
   an instrument that cannot be completed is taken out again. Insert takes a
   position from 0 to the instrument count; CopyIns gives the copy, made at
   the position. */
SONAKIT_API cDlsList* cDls_AddIns(cDlsRoot* root);
SONAKIT_API cDlsList* cDls_InsertIns(cDlsRoot* root, s32 position);
SONAKIT_API cBool cDls_RemoveIns(cDlsRoot* root, s32 instrument);
SONAKIT_API cDlsList* cDls_CopyIns(cDlsRoot* root, s32 source, u32 position);
SONAKIT_API cBool cDls_GetMidiLocale(cDlsRoot* root, s32 instrument, u8* bankMsb, u8* bankLsb,
                                     u8* program, u8* drum);
SONAKIT_API cBool cDls_SetMidiLocale(cDlsRoot* root, s32 instrument, u8 bankMsb, u8 bankLsb,
                                     u8 program, u8 drum);

/* Regions. A new region is a "rgn " holding an empty "rgnh" and an empty
   "wlnk" for the caller to fill; the instrument's region count is left to
   the caller. Insert leaves the region last and gives NULL when it cannot
   move it. RemoveRegion sets the region count to the number of regions.
   CopyRegion puts a copy of the source region at the position in the
   destination's "lrgn", sets the destination's region count, and gives the
   source region; on failure the destination is left as it was. */
SONAKIT_API cDlsList* cDls_AppendNewRegion(cDlsRoot* root, s32 instrument);
SONAKIT_API cDlsList* cDls_InsertNewRegion(cDlsRoot* root, s32 instrument, s32 position);
SONAKIT_API cBool cDls_RemoveRegion(cDlsRoot* root, s32 instrument, s32 region);
SONAKIT_API cDlsList* cDls_CopyRegion(cDlsRoot* root, s32 sourceInstrument, s32 sourceRegion,
                                      s32 destinationInstrument, u32 position);

/* Waves. A new wave holds the default "fmt " and an empty "data". Removing
   a wave changes no region's wave index. */
SONAKIT_API cDlsList* cDls_AddWave(cDlsRoot* root);
SONAKIT_API cBool cDls_RemoveWave(cDlsRoot* root, u32 wave);

/* Profiles: a collection is Basic when no instrument or region holds a
   "lar2" and no region is a "rgn2"; otherwise Optional. The conversions turn
   articulation lists, chunks and region kinds over to the other profile,
   merging into a list of the other kind that is already there; going to
   Basic drops the level-2-only connection blocks. They stop at the first
   failure; what was converted stays converted. */
SONAKIT_API cBool cDls_IsBasic(cDlsRoot* root);
SONAKIT_API cBool cDls_IsOptionnal(cDlsRoot* root);
SONAKIT_API cBool cDls_ConvertBasicToOptional(cDlsRoot* root);
SONAKIT_API cBool cDls_ConvertOptionalToBasic(cDlsRoot* root);

#endif
