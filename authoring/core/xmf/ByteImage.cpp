/*
 * Serves bytes from either a vector or a library block through one pointer and size; a null block
 * has size 0.
 */
#include "xmf/ByteImage.h"

#include <utility>

ByteImage::ByteImage(std::vector<u8> bytes)
    : m_bytes(std::move(bytes)), m_size(static_cast<u32>(m_bytes.size())) {}

ByteImage::ByteImage(u8* libraryBlock, u32 size)
    : m_libraryBlock(libraryBlock), m_size(libraryBlock != nullptr ? size : 0) {}

const u8* ByteImage::Data() const {
  return m_libraryBlock != nullptr ? m_libraryBlock.get() : m_bytes.data();
}
