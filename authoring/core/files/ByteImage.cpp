#include "files/ByteImage.h"

ByteImage::ByteImage(u32 size)
    : m_programBlock(size != 0 ? std::make_unique_for_overwrite<u8[]>(size) : nullptr),
      m_size(size) {}

ByteImage::ByteImage(u8* libraryBlock, u32 size)
    : m_libraryBlock(libraryBlock), m_size(libraryBlock != nullptr ? size : 0) {}

const u8* ByteImage::Data() const {
  return m_libraryBlock != nullptr ? m_libraryBlock.get() : m_programBlock.get();
}

u8* ByteImage::Data() {
  return m_libraryBlock != nullptr ? m_libraryBlock.get() : m_programBlock.get();
}
