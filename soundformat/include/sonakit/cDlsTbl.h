/* A table of the collection's instrument names by bank and program. Errors
   are stored under module 0x0212. */
#ifndef SONAKIT_CDLSTBL_H
#define SONAKIT_CDLSTBL_H

#include "cDlsTree.h"
#include "cTypes.h"

enum { cDLSTBL_PROGRAMS = 128 };

/* One named program. `name` is a copy of the instrument's "INAM" bytes,
   `nameLength` long and followed by one 0 byte that the length does not
   count; NULL (length 0) when the instrument has no "INAM" or an empty one. */
typedef struct cDlsNameEntry {
  u8* name;
  u32 regionCount; /* region count of the instrument's "insh" */
  u32 nameLength;
} cDlsNameEntry;

/* One bank: the whole "insh" bank word (drum flag included) and one entry
   per program number, NULL where no instrument has that program. */
typedef struct cDlsNameBank {
  u32 bankWord;
  cDlsNameEntry* entries[cDLSTBL_PROGRAMS];
} cDlsNameBank;

/* The table: banks unique by bank word. */
typedef struct cDlsNameTable {
  u32 bankCount;
  cDlsNameBank* banks;
} cDlsNameTable;

SONAKIT_API cDlsNameTable* cDlsTbl_New(void);
SONAKIT_API cDlsNameEntry* cDlsTbl_NewItemIns(void);
/* Appends a zeroed bank; the bank array may move. NULL on failure. */
SONAKIT_API cDlsNameBank* cDlsTbl_AddItem(cDlsNameTable* table);
SONAKIT_API void cDlsTbl_DeleteItemIns(cDlsNameEntry* entry);
SONAKIT_API void cDlsTbl_Delete(cDlsNameTable* table);

/* A new table of the collection's instruments. An instrument without a
   12-byte "insh" has no bank or program to be filed under and is passed
   over; a later instrument with the same bank word and program replaces an
   earlier one's name and region count. */
SONAKIT_API cDlsNameTable* cDlsTbl_GetTable(cDlsRoot* root);

#endif
