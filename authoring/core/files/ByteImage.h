// The bytes of one file image held while the program works on it: a block
// of the sound-format library, either read from disk by the program into an
// image block the library may refer into, or made by the library (a
// re-serialised collection); released through the library.
#ifndef MELVANE_CORE_FILES_BYTEIMAGE_H
#define MELVANE_CORE_FILES_BYTEIMAGE_H

#include <memory>

#include "files/LibraryDelete.h"

class ByteImage {
 public:
  ByteImage() = default;
  // Takes over a block of `size` bytes that the library allocated.
  ByteImage(u8* libraryBlock, u32 size);

  const u8* Data() const { return m_block.get(); }
  u8* Data() { return m_block.get(); }
  u32 Size() const { return m_size; }
  bool IsEmpty() const { return m_size == 0; }
  // Gives the block up to the caller, who releases it through the library;
  // the image is empty afterwards.
  u8* Release();

 private:
  LibraryPtr<u8> m_block;
  u32 m_size = 0;
};

#endif  // MELVANE_CORE_FILES_BYTEIMAGE_H
