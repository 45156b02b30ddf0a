#include "files/ByteImage.h"

ByteImage::ByteImage(u8* libraryBlock, u32 size)
    : m_block(libraryBlock), m_size(libraryBlock != nullptr ? size : 0) {}

u8* ByteImage::Release() {
  m_size = 0;
  return m_block.release();
}
