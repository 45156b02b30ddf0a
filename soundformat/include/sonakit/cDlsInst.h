/* The instrument inventory of a collection: for each instrument, in the
   order of the collection, its program, bank LSB and MSB and the kilobytes of
   wave data its regions use. Errors are stored under module 0x0215. */
#ifndef SONAKIT_CDLSINST_H
#define SONAKIT_CDLSINST_H

#include "cDlsTree.h"
#include "cTypes.h"

typedef struct cDlsInventory {
  u32 count;      /* number of entries */
  u8* programs;   /* program number of each entry */
  u8* bankLsbs;   /* bank LSB of each entry */
  u8* bankMsbs;   /* bank MSB of each entry */
  u32* kilobytes; /* kilobytes of wave data each entry's regions use */
} cDlsInventory;

/* Failure kinds of cDlsInst_GetInstruments (besides 1, out of memory, which
   also reports an "insh" whose length is not 12). */
enum {
  cDLSINST_NO_COLLECTION = 0x80, /* no root, no sublists or no wave pool */
  cDLSINST_NO_INSTRUMENT = 0x81, /* no instrument with "insh" and "lrgn" */
  cDLSINST_NO_LINS = 0x82        /* no "lins" list */
};

SONAKIT_API cDlsInventory* cDlsInst_New(void);
SONAKIT_API void cDlsInst_Delete(cDlsInventory* inventory);
SONAKIT_API cDlsInventory* cDlsInst_GetInstruments(cDlsRoot* root);

/* Queries; the drum flag takes no part in them. */
SONAKIT_API cBool cDlsInst_GetInstStatus(const cDlsInventory* inventory, u8 program, u8 bankLsb,
                                         u8 bankMsb);
SONAKIT_API cBool cDlsInst_IsInstument(const cDlsInventory* inventory, u8 program);
SONAKIT_API u32 cDlsInst_GetConsumption(const cDlsInventory* inventory, u8 program);

#endif
