#include "files/CollectionFile.h"

#include <sonakit/cDls.h>
#include <sonakit/cDlsDec.h>

#include "files/WholeFile.h"

LibraryPtr<cDlsRoot> ReadCollectionFileOrThrow(const kxString& path, bool lenient) {
  ByteImage image;
  if (!ReadWholeFileOrThrow(path, image) || image.IsEmpty()) return nullptr;
  // The collection keeps its chunks' bytes where they stand in the image.
  const u32 size = image.Size();
  return LibraryPtr<cDlsRoot>(cDlsDec_TakeImage(image.Release(), size, lenient ? 1 : 0, nullptr));
}

bool WriteCollectionFile(const kxString& path, cDlsRoot* collection) {
  return WriteFileInPieces(path, [collection](cWriteFunction write, void* context) {
    return cDls_WriteFile(collection, write, context, nullptr) != 0;
  });
}
