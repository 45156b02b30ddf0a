/* One region of an instrument: a list of type "rgn " or "rgn2" holding its
   header "rgnh" (key and velocity ranges, options, key group), its wave link
   "wlnk", its own wave-sample settings "wsmp", its articulation lists and its
   INFO texts. Every operation first requires a region: given NULL or a list
   of another type, setters and Add operations give false or NULL and getters
   behave as for a missing chunk. Only the first "rgnh", "wlnk" and "wsmp" are
   used. Values are stored unchanged; no range is enforced here. No operation
   stores an error code. */
#ifndef SONAKIT_CDLSRGN_H
#define SONAKIT_CDLSRGN_H

#include "cDlsTree.h"
#include "cTypes.h"

/* Header. Getters need an "rgnh" of at least 12 bytes and otherwise give -1
   in every output and false; values are zero-extended. Setters create a
   12-byte "rgnh" when there is none and fail when it is shorter than 12. */
SONAKIT_API cBool cDlsRgn_GetRangeKey(cDlsList* region, u32* low, u32* high);
SONAKIT_API cBool cDlsRgn_GetRangeVelocity(cDlsList* region, u32* low, u32* high);
SONAKIT_API cBool cDlsRgn_GetUsOption(cDlsList* region, u32* options);
SONAKIT_API cBool cDlsRgn_GetKeyGroup(cDlsList* region, u32* keyGroup);
SONAKIT_API cBool cDlsRgn_SetRangeKey(cDlsList* region, u16 low, u16 high);
SONAKIT_API cBool cDlsRgn_SetRangeVelocity(cDlsList* region, u16 low, u16 high);
SONAKIT_API cBool cDlsRgn_SetUsOption(cDlsList* region, u16 options);
SONAKIT_API cBool cDlsRgn_SetKeyGroup(cDlsList* region, u16 keyGroup);
SONAKIT_API cDlsChunk* cDlsRgn_AddRgnhChunk(cDlsList* region);

/* Wave link: the table index of the wave in the collection's wave pool.
   The getter gives 0 and false without a "wlnk" of at least 12 bytes. */
SONAKIT_API cBool cDlsRgn_GetWaveIndex(cDlsList* region, u32* index);
SONAKIT_API cBool cDlsRgn_SetWaveIndex(cDlsList* region, u32 index);
SONAKIT_API cDlsChunk* cDlsRgn_AddWlnkChunk(cDlsList* region);

/* Wave-sample settings. Without a usable "wsmp" the getters give the
   defaults (unity note 64, fine tune 0, attenuation 0) and true; unity note
   and fine tune are sign-extended from 16 bits. Loop getters give loop
   record 0's field, or 0 and false when there is no loop. */
SONAKIT_API cBool cDlsRgn_GetOrigin(cDlsList* region, s32* unityNote);
SONAKIT_API cBool cDlsRgn_GetFineTune(cDlsList* region, s32* fineTune);
SONAKIT_API cBool cDlsRgn_GetGain(cDlsList* region, s32* attenuation);
SONAKIT_API cBool cDlsRgn_GetLoopType(cDlsList* region, u32* type);
SONAKIT_API cBool cDlsRgn_GetLoopStart(cDlsList* region, u32* start);
SONAKIT_API cBool cDlsRgn_GetLoopLenght(cDlsList* region, u32* length);

/* A missing "wsmp" is created with the defaults (options 3, no loop); false
   when it is not usable. Loop setters add loop record 0 when there is no
   loop. */
SONAKIT_API cBool cDlsRgn_SetOrigin(cDlsList* region, s16 unityNote);
SONAKIT_API cBool cDlsRgn_SetFineTune(cDlsList* region, s16 fineTune);
SONAKIT_API cBool cDlsRgn_SetGain(cDlsList* region, s32 attenuation);
SONAKIT_API cBool cDlsRgn_SetLoopType(cDlsList* region, u32 type);
SONAKIT_API cBool cDlsRgn_SetLoopStart(cDlsList* region, u32 start);
SONAKIT_API cBool cDlsRgn_SetLoopLenght(cDlsList* region, u32 length);

/* Cuts the region's "wsmp" (which must exist) to 20 bytes with no loop. */
SONAKIT_API cBool cDlsRgn_SetDefaultLoop(cDlsList* region);
SONAKIT_API cDlsChunk* cDlsRgn_AddWsmpChunk(cDlsList* region);
SONAKIT_API cBool cDlsRgn_RemoveWsmpChunk(cDlsList* region);

/* Articulation lists: the first one, or a new empty one; removal is true
   when there is none. */
SONAKIT_API cDlsList* cDlsRgn_AddLartList(cDlsList* region);
SONAKIT_API cDlsList* cDlsRgn_AddLar2List(cDlsList* region);
SONAKIT_API cBool cDlsRgn_RemoveLartList(cDlsList* region);
SONAKIT_API cBool cDlsRgn_RemoveLar2List(cDlsList* region);

/* INFO texts (pointer and length into the chunk, not terminated). */
SONAKIT_API const u8* cDlsRgn_GetInfo(cDlsList* region, u32 id, s32* length);
SONAKIT_API cBool cDlsRgn_SetInfo(cDlsList* region, u32 id, const char* text);

#endif
