/* Articulations: the connection blocks of the "art1" chunk of a "lart" list
   (DLS level 1) and of the "art2" chunk of a "lar2" list (DLS level 2); the
   library's table of 57 connection templates; and the conversions between a
   block's 32-bit scale and the user's value.

   Articulation chunk (little-endian): u32 header size (8), u32 block count,
   then 12-byte connection blocks: u16 source, u16 control, u16 destination,
   u16 transform, s32 scale. Block pointers point at those 12 bytes. Block operations look only at
   the blocks that both the count and the chunk's size hold, and leave the chunk with size = 8 + 12
   x count. No operation stores an error code. */
#ifndef SONAKIT_CDLSART_H
#define SONAKIT_CDLSART_H

#include "cDlsTree.h"
#include "cTypes.h"

enum { cDLSART_TEXT = 255, cDLSART_TEMPLATES = 57 };

/* Unit of a template's values. */
enum {
  cDLSART_UNIT_HZ = 1,         /* absolute pitch */
  cDLSART_UNIT_SECONDS = 2,    /* absolute time */
  cDLSART_UNIT_PERCENT = 3,    /* level */
  cDLSART_UNIT_TIME_CENTS = 4, /* relative time */
  cDLSART_UNIT_CENTS = 5,      /* relative pitch */
  cDLSART_UNIT_DB = 6,         /* relative gain */
  cDLSART_UNIT_PAN_PERCENT = 7 /* pan and effect sends */
};

/* One template; the table lives as long as the library and only its
   source-bipolar flags change (cDlsArt_SetBasicArtType and
   cDlsArt_SetOptionalArtType). */
typedef struct cDlsArtInfo {
  u32 index; /* 1 to 57 */
  char group[cDLSART_TEXT];
  char name[cDLSART_TEXT];
  u8 level2Only;
  u16 source;
  u8 sourceBipolar;
  u8 sourceInvert;
  u16 sourceTransform; /* already in its bit position of the transform word */
  u16 control;
  u8 controlBipolar;
  u8 controlInvert;
  u16 controlTransform;
  u16 destination;
  u16 unitKind;
  char defaultText[cDLSART_TEXT];
  char minText[cDLSART_TEXT];
  char maxText[cDLSART_TEXT];
} cDlsArtInfo;

/* Tests and lookups. */
SONAKIT_API cBool cDlsArt_IsArtList(const cDlsList* list);
SONAKIT_API cBool cDlsArt_IsArt2List(const cDlsList* list);
SONAKIT_API cBool cDlsArt_IsArt1Chunk(const cDlsChunk* chunk);
SONAKIT_API cBool cDlsArt_IsArt2Chunk(const cDlsChunk* chunk);
SONAKIT_API cDlsArtInfo* cDlsArt_GetArtInfoByID(u32 id);
SONAKIT_API cDlsArtInfo* cDlsArt_GetArtInfoByName(const char* name);
SONAKIT_API cDlsArtInfo* cDlsArt_GetArtInfo(u16 source, u16 control, u16 destination);
SONAKIT_API cDlsArtInfo* cDlsArt_GetArtInfoByBlock(const u8* block);
SONAKIT_API u16 cDlsArt_GetusTransform(const cDlsArtInfo* info);
SONAKIT_API cBool cDlsArt_IsOptionalBlock(const u8* block);
/* Block n (from 0) of an "art1"/"art2" chunk, or NULL. */
SONAKIT_API u8* cDlsArt_GetConnectionBlock(cDlsChunk* chunk, u32 n);

/* Blocks in lists: the level-1 forms take a "lart" list and its first
   "art1" chunk, the level-2 forms a "lar2" list and its first "art2". */
SONAKIT_API cBool cDlsArt_GetArt(cDlsList* list, s32* scale, u32 id);
SONAKIT_API cBool cDlsArt_GetArt2(cDlsList* list, s32* scale, u32 id);
SONAKIT_API cBool cDlsArt_SetArt(cDlsList* list, s32 scale, u32 id);
SONAKIT_API cBool cDlsArt_SetArt2(cDlsList* list, s32 scale, u32 id);
SONAKIT_API cBool cDlsArt_SetDefaultArt(cDlsList* list, u32 id);
SONAKIT_API cBool cDlsArt_SetDefaultArt2(cDlsList* list, u32 id);
SONAKIT_API cDlsChunk* cDlsArt_CreateArt1Chunk(cDlsList* list);
SONAKIT_API cDlsChunk* cDlsArt_CreateArt2Chunk(cDlsList* list);
SONAKIT_API cBool cDlsArt_DeleteConnection(cDlsChunk* chunk, const u8* block);
SONAKIT_API cBool cDlsArt_RemoveDefaultArt(cDlsList* owner);
SONAKIT_API cBool cDlsArt_RemoveOptionalBLock(cDlsChunk* chunk);
SONAKIT_API cBool cDlsArt_CopyBlock(cDlsChunk* destination, const cDlsChunk* source);

/* Values and scales. Results that do not fit in an s32 saturate; a value
   that is not a number gives 0. */
SONAKIT_API s32 cDlsArt_GetScale(double value, u32 id);
SONAKIT_API double cDlsArt_GetValue(s32 scale, u32 id);
SONAKIT_API s32 cDlsArt_GetDefaultScale(u32 id);
SONAKIT_API s32 cDlsArt_GetMinScale(u32 id);
SONAKIT_API s32 cDlsArt_GetMaxScale(u32 id);

SONAKIT_API double cDlsArt_AbsolutePitch(s32 scale);
SONAKIT_API s32 cDlsArt_InvAbsolutePitch(double hz);
SONAKIT_API double cDlsArt_AbsoluteTime(s32 scale);
SONAKIT_API s32 cDlsArt_InvAbsoluteTime(double seconds);
SONAKIT_API double cDlsArt_Percent(s32 scale);
SONAKIT_API s32 cDlsArt_InvPercent(double percent);
SONAKIT_API double cDlsArt_Units01(s32 scale);
SONAKIT_API s32 cDlsArt_InvUnits01(double percent);
SONAKIT_API double cDlsArt_RelativePitch(s32 scale);
SONAKIT_API s32 cDlsArt_InvRelativePitch(double cents);
SONAKIT_API double cDlsArt_RelativeTimeCents(s32 scale);
SONAKIT_API s32 cDlsArt_InvRelativeTimeCents(double timeCents);
SONAKIT_API double cDlsArt_RelativeGain(s32 scale);
SONAKIT_API s32 cDlsArt_InvRelativeGain(double db);

/* Source-bipolar flags of the templates whose meaning differs between the
   levels: 0 for level 1 (Basic), 1 for level 2 (Optional). */
SONAKIT_API void cDlsArt_SetBasicArtType(void);
SONAKIT_API void cDlsArt_SetOptionalArtType(void);

#endif
