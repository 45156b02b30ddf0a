// The bytes of one file image held while the program works on it: either read
// from disk by the program, or made by the sound-format library (a
// re-serialised collection) and released through the library.
#ifndef MELVANE_CORE_FILES_BYTEIMAGE_H
#define MELVANE_CORE_FILES_BYTEIMAGE_H

#include <memory>

#include "files/LibraryDelete.h"

class ByteImage {
 public:
  ByteImage() = default;
  // `size` bytes of the program's heap, left uninitialised for the caller to
  // fill.
  explicit ByteImage(u32 size);
  // Takes over a block of `size` bytes that the library allocated.
  ByteImage(u8* libraryBlock, u32 size);

  const u8* Data() const;
  u8* Data();
  u32 Size() const { return m_size; }
  bool IsEmpty() const { return m_size == 0; }

 private:
  std::unique_ptr<u8[]> m_programBlock;
  LibraryPtr<u8> m_libraryBlock;
  u32 m_size = 0;
};

#endif  // MELVANE_CORE_FILES_BYTEIMAGE_H
