// DLS collections to and from files, as the document and the XMF tools read
// and write them. Paths are UTF-8 bytes.
#ifndef MELVANE_CORE_FILES_COLLECTIONFILE_H
#define MELVANE_CORE_FILES_COLLECTIONFILE_H

#include <kxcore/kxString.h>
#include <sonakit/cDlsTree.h>

#include "files/LibraryDelete.h"

// The file read whole and decoded, leniently (any RIFF form, and what can be
// read of a damaged one) or strictly; null when it cannot be read whole or
// decoded. A file that cannot be opened raises kxFileIO's exception.
LibraryPtr<cDlsRoot> ReadCollectionFileOrThrow(const kxString& path, bool lenient);

// Writes the collection's DLS image through a temporary file; false, with the
// file as it was, when the collection cannot be written or the file fails.
bool WriteCollectionFile(const kxString& path, cDlsRoot* collection);

#endif  // MELVANE_CORE_FILES_COLLECTIONFILE_H
