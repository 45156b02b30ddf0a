/* Checks of a whole collection. They change nothing and store no error
   code. */
#ifndef SONAKIT_CDLSCHECK_H
#define SONAKIT_CDLSCHECK_H

#include "cDlsTree.h"
#include "cTypes.h"

/* "colh", "ptbl", "lins" and "wvpl" are present; every instrument holds an
   "insh" and an "lrgn", every region an "rgnh" and a "wlnk", every wave a
   "fmt " and a "data". */
SONAKIT_API cBool cDlsCheck_Mandatory(cDlsRoot* root);
/* Every region's wave index is below the pool table's cue count and the
   number of waves. */
SONAKIT_API cBool cDlsCheck_TableIndex(cDlsRoot* root);
/* Every loop of a wave's or a region's "wsmp" ends within the sample frames
   of its wave. */
SONAKIT_API cBool cDlsCheck_Wsmp(cDlsRoot* root);
/* Every wave is PCM; true without a wave pool. */
SONAKIT_API cBool cDlsCheck_Wave(cDlsRoot* root);
/* Mandatory, TableIndex and Wsmp. */
SONAKIT_API cBool cDlsCheck_CheckIntegrity(cDlsRoot* root);

#endif
