/* The RIFF chunk tree that holds DLS collections and WAV files: a root,
   lists and chunks whose data bytes stay as they stand in the file. */
#ifndef SONAKIT_CDLSTREE_H
#define SONAKIT_CDLSTREE_H

#include "cTypes.h"

typedef struct cDlsChunk {
  u32 id;             /* FourCC */
  u32 sizeWithHeader; /* as read: the declared size + 8 (at most 0xFFFFFFFF), which differs
                         from size + 8 only where a damaged chunk kept other than what it
                         declared; size + 8 for chunks built in memory */
  u32 size;           /* number of data bytes */
  u8* data;           /* library block owned by the chunk; may be NULL when size is 0 */
  u8 padded;          /* 1 when the reader consumed a pad byte after odd data */
} cDlsChunk;

typedef struct cDlsList {
  u32 type;       /* list type (FourCC) */
  u32 size;       /* as read: declared LIST size + 8; 0 for lists built in memory */
  u32 chunkCount; /* chunks in order */
  cDlsChunk** chunks;
  u32 listCount; /* sublists in order */
  struct cDlsList** lists;
} cDlsList;

/* A list a lenient read ended where the header of the next list of its
   parent stands, though its size declared another end: bytes were lost or
   put in inside it. */
typedef struct cDlsResizedList {
  cDlsList* list;
  s32 by; /* the bytes it was read longer (or, below 0, shorter) than it declared */
} cDlsResizedList;

/* A list the form held where no list of its type stands (an instrument
   after the instrument list, say), which a lenient read passed over as a
   stray: its type, and its name, the bytes of the "INAM" of its first
   "INFO" list up to the first zero or the chunk's end, ended with a zero
   (NULL when it has none). */
typedef struct cDlsStrayList {
  u32 type;
  char* name;
} cDlsStrayList;

/* The root: the list fields (type is the form type, size the RIFF size - 4)
   followed by the number of chunks the reader stored and the number of
   items and stretches of bytes a lenient read passed over as damage (each
   counts once, whatever it held), and the number of pool table entries whose
   offset landed on no wave and that a wave no entry claimed was given, and
   the number of bytes the image holds after the form's declared end (a
   lenient read leaves them out: they are not the collection's), and, where
   the pool was read at its pool table's entries (poolReadAtTable), how many
   entries it was read at: the table's count, or every entry its chunk holds
   where those past the count were read too. The pool's first lists are
   those entries' waves; and the lists read at another size than declared
   (resized, resizedCount of them; the lists are the tree's own, and a
   mending that removes one leaves its note behind); and the number of
   chunks whose damaged id a lenient read set back (a pool table found by
   its entries, idsMended); and the lists of the form passed over as strays
   (strays, strayCount of them). A root may be passed wherever a list is
   taken. */
#ifdef __cplusplus
struct cDlsRoot : cDlsList {
  u32 chunksRead;
  u32 itemsPassedOver;
  u32 poolEntriesMended;
  u32 bytesAfterForm;
  u32 poolEntriesRead;
  u8 poolReadAtTable;
  u32 resizedCount;
  cDlsResizedList* resized;
  u32 idsMended;
  u32 strayCount;
  cDlsStrayList* strays;
};
#else
typedef struct cDlsRoot {
  u32 type;
  u32 size;
  u32 chunkCount;
  cDlsChunk** chunks;
  u32 listCount;
  struct cDlsList** lists;
  u32 chunksRead;
  u32 itemsPassedOver;
  u32 poolEntriesMended;
  u32 bytesAfterForm;
  u32 poolEntriesRead;
  u8 poolReadAtTable;
  u32 resizedCount;
  cDlsResizedList* resized;
  u32 idsMended;
  u32 strayCount;
  cDlsStrayList* strays;
} cDlsRoot;
#endif

/* Records. */
SONAKIT_API cDlsRoot* cDls_New(void);
SONAKIT_API cDlsList* cDls_NewList(void);
SONAKIT_API cDlsChunk* cDls_NewChunk(void);
SONAKIT_API void cDls_Delete(cDlsRoot* root);
SONAKIT_API void cDls_DeleteList(cDlsList** lists, u32 count);
SONAKIT_API void cDls_DeleteChunk(cDlsChunk** chunks, u32 count);

/* Arrays, passed by address with their counts. */
SONAKIT_API cDlsChunk* cDls_AddChunk(cDlsChunk*** chunks, u32* count);
SONAKIT_API cDlsList* cDls_AddList(cDlsList*** lists, u32* count);

/* Search, removal and order. */
SONAKIT_API cDlsChunk* cDls_GetChunk(cDlsList* list, u32 id);
SONAKIT_API cDlsChunk* cDls_GetDlsChunk(cDlsList* list, u32 id);
SONAKIT_API cDlsList* cDls_GetDlsList(cDlsList* list, u32 type);
SONAKIT_API cDlsList* cDls_GetList(cDlsList* list, u32 type);
SONAKIT_API cBool cDls_RemoveChunk(cDlsList* list, u32 index);
SONAKIT_API cBool cDls_RemoveDlsChunk(cDlsList* list, u32 index);
SONAKIT_API cBool cDls_RemoveDlsList(cDlsList* list, u32 index);
SONAKIT_API cBool cDls_RemoveList(cDlsList* list, u32 index);
SONAKIT_API cBool cDls_RemoveListByType(cDlsList* list, u32 type);
SONAKIT_API cBool cDls_MoveLastList(cDlsList* list, u32 position);

/* Copies. */
SONAKIT_API cBool cDls_CopyChunk(const cDlsChunk* source, cDlsChunk* destination);
SONAKIT_API cBool cDls_CopyList(const cDlsList* source, cDlsList* destination);
SONAKIT_API cDlsChunk* cDlsEdit_CopyChunk(const cDlsChunk* source, cDlsChunk*** chunks, u32* count);
SONAKIT_API cDlsList* cDlsEdit_CopyList(const cDlsList* source, cDlsList*** lists, u32* count);

/* INFO texts. */
SONAKIT_API cBool cDls_IsInfoChunk(u32 id);
SONAKIT_API const u8* cDls_GetInfo(cDlsList* infoList, u32 id, s32* length);
SONAKIT_API const u8* cDls_GetListInfo(cDlsList* list, u32 id, s32* length);
SONAKIT_API const u8* cDls_GetDlsInfo(cDlsList* list, u32 id, s32* length);
SONAKIT_API cBool cDls_SetInfo(cDlsList* infoList, u32 id, const char* text);
SONAKIT_API cBool cDls_SetDlsInfo(cDlsList* list, u32 id, const char* text);
SONAKIT_API cBool cDls_SetListInfo(cDlsList* list, u32 id, const char* text);

#endif
