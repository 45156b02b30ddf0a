/* One instrument of a collection: a list of type "ins " holding its header
   "insh", its regions (list "lrgn"), its articulation lists and its INFO
   texts.

   "insh" (12 bytes, little-endian): u32 region count; u32 bank word (bits 0
   to 6 bank LSB, bits 8 to 14 bank MSB, bit 31 drum flag); u32 program word
   (bits 0 to 6 program number). An "insh" shorter than 12 bytes is refused by
   every header operation.

   Operations that take "an instrument" give NULL or false unless the list is
   of type "ins "; the header operations only need a list holding an "insh".
   No operation stores an error code. */
#ifndef SONAKIT_CDLSINS_H
#define SONAKIT_CDLSINS_H

#include "cDlsTree.h"
#include "cTypes.h"

/* The first "insh", or a new zeroed 12-byte one. */
SONAKIT_API cDlsChunk* cDlsIns_AddInshChunk(cDlsList* instrument);

/* INFO texts (pointer and length into the chunk, not terminated). */
SONAKIT_API const u8* cDlsIns_GetInfo(cDlsList* instrument, u32 id, s32* length);
SONAKIT_API cBool cDlsIns_SetInfo(cDlsList* instrument, u32 id, const char* text);

/* Bank, program and drum flag. The setter keeps the region count. */
SONAKIT_API cBool cDlsIns_GetMidiLocale(cDlsList* instrument, u8* bankMsb, u8* bankLsb, u8* program,
                                        u8* drum);
SONAKIT_API cBool cDlsIns_SetMidiLocale(cDlsList* instrument, u8 bankMsb, u8 bankLsb, u8 program,
                                        u8 drum);
SONAKIT_API cBool cDlsIns_GetRegionCount(cDlsList* instrument, u32* count);
SONAKIT_API cBool cDlsIns_SetRegionCount(cDlsList* instrument, u32 count);

/* Articulation lists: the first one, or a new empty one; removal is true
   when there is none. */
SONAKIT_API cDlsList* cDlsIns_AddLartList(cDlsList* instrument);
SONAKIT_API cDlsList* cDlsIns_AddLar2List(cDlsList* instrument);
SONAKIT_API cBool cDlsIns_RemoveLartList(cDlsList* instrument);
SONAKIT_API cBool cDlsIns_RemoveLar2List(cDlsList* instrument);

/* Regions. A new region holds a zeroed 12-byte "rgnh" and "wlnk" and is
   appended to the first "lrgn" (created when missing); the region count then
   becomes the number of regions. The Insert forms move the new region to the
   position and give NULL when that fails (the region then stays last). */
SONAKIT_API cDlsList* cDlsIns_AddRgnList(cDlsList* instrument);
SONAKIT_API cDlsList* cDlsIns_AddRgn2List(cDlsList* instrument);
SONAKIT_API cDlsList* cDlsIns_InsertRgnList(cDlsList* instrument, u32 position);
SONAKIT_API cDlsList* cDlsIns_InsertRgn2List(cDlsList* instrument, u32 position);
SONAKIT_API cBool cDlsIns_RemoveRgnList(cDlsList* instrument, u32 regionIndex);

#endif
