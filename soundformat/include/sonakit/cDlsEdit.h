/* Editing across collections. The copies of single chunks and lists are
   declared with the chunk tree (cDlsTree.h). */
#ifndef SONAKIT_CDLSEDIT_H
#define SONAKIT_CDLSEDIT_H

#include "cDlsTree.h"
#include "cTypes.h"

/* Appends copies of all instruments and waves of the source to the
   destination, sets the destination's instrument count and moves the copied
   regions' wave indexes past the destination's former waves. What was copied
   before a failure stays. */
SONAKIT_API cBool cDlsEdit_CopyAllInstrument(cDlsRoot* destination, cDlsRoot* source);

#endif
