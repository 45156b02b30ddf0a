#include "files/CollectionFile.h"

#include <sonakit/cDls.h>
#include <sonakit/cDlsDec.h>

#include "files/WholeFile.h"

LibraryPtr<cDlsRoot> ReadCollectionFileOrThrow(const kxString& path, bool lenient) {
  ByteImage image;
  if (!ReadWholeFileOrThrow(path, image) || image.IsEmpty()) return nullptr;
  return LibraryPtr<cDlsRoot>(cDlsDec(image.Data(), image.Size(), lenient ? 1 : 0, nullptr));
}

bool WriteCollectionFile(const kxString& path, cDlsRoot* collection) {
  u8* image = nullptr;
  u32 size = 0;
  if (!cDls_GetFile(collection, &image, &size, nullptr)) return false;
  const LibraryPtr<u8> held(image);
  return WriteWholeFiles({{path, image, size}});
}
