/* The DLS collection module: the chunk tree records and their operations. */
#ifndef SONAKIT_CDLS_H
#define SONAKIT_CDLS_H

#include "cDlsTree.h"
#include "cTypes.h"

#endif
