/*
 * Keeps a resizable block of bytes, taken from malloc or from an allocator given at construction,
 * and supplies pooled buffers as counted references. The valid size and the capacity are separate:
 * shrinking only lowers the size, and storage goes back through ShrinkToFit, a releasing Clear or
 * destruction. Filling a buffer goes through Resize, which is where growth and its failure are
 * handled.
 */
#include "kxcore/kxByteBuffer.h"

#include <cstdlib>
#include <cstring>

#include "logging/kxLogInternal.h"
#include "objects/kxLibraryStatic.h"

namespace {

// A returned buffer keeps storage for up to this many valid bytes.
constexpr uint32 kKeptStorage = 100;
constexpr uint32 kPoolCapacity = 100;

}  // namespace

kxBufferAllocator::~kxBufferAllocator() = default;

kxByteBuffer::kxByteBuffer() noexcept
    : m_data(nullptr), m_size(0), m_capacity(0), m_allocator(nullptr) {}

kxByteBuffer::kxByteBuffer(uint32 size, const void* source, kxBufferAllocator* allocator)
    : kxByteBuffer() {
  // Set before Resize, which picks the source of the block by it. The destructor releases through
  // the same pointer, so the allocator must outlive the buffer.
  m_allocator = allocator;
  if (Resize(size, false) == 0 && source != nullptr && m_data != nullptr) {
    memcpy(m_data, source, size);
  }
}

kxByteBuffer::~kxByteBuffer() { FreeStorage(); }

kxByteBuffer& kxByteBuffer::operator=(const kxByteBuffer& other) {
  if (&other == this) return *this;
  // The allocator stays this buffer's own. With the size zeroed first, a failed Resize leaves an
  // empty buffer, which callers can detect by comparing sizes.
  m_size = 0;
  if (Resize(other.m_size, false) == 0 && m_data != nullptr && other.m_data != nullptr) {
    memcpy(m_data, other.m_data, other.m_size);
  }
  return *this;
}

int32 kxByteBuffer::SetBuffer(uint32 size, const void* source) {
  m_size = 0;
  if (Resize(size, false) != 0) return -1;
  if (source != nullptr && m_data != nullptr) memcpy(m_data, source, size);
  return 0;
}

int32 kxByteBuffer::Resize(uint32 n, bool keepData) {
  // Within capacity the block stays put: going from 80 bytes to 20 and back to 80 allocates
  // nothing. Resizing an unallocated buffer to 0 also ends here, with the data pointer still null.
  if (n <= m_capacity) {
    m_size = n;
    return 0;
  }
  void* block;
  if (keepData) {
    block = ReallocateBlock(n);
  } else {
    block = AllocateBlock(n);
  }
  if (block == nullptr) {
    KX_LOG_OUT_OF_MEMORY();
    return -1;
  }
  // The old block is freed only once the new one exists, so a failed allocation loses nothing.
  // Reallocation has already dealt with the old block. FreeStorage zeroes the size and capacity,
  // so they must be set after it.
  if (!keepData) FreeStorage();
  m_data = static_cast<uint8*>(block);
  m_capacity = n;
  m_size = n;
  return 0;
}

int32 kxByteBuffer::ShrinkToFit() {
  if (m_capacity <= m_size) return 0;
  // Freed directly because realloc with a size of zero does not behave the same everywhere.
  if (m_size == 0) {
    FreeStorage();
    return 0;
  }
  void* block = ReallocateBlock(m_size);
  if (block == nullptr) return -1;
  m_data = static_cast<uint8*>(block);
  m_capacity = m_size;
  return 0;
}

void kxByteBuffer::Clear(bool releaseMemory) {
  m_size = 0;
  if (releaseMemory) FreeStorage();
}

void* kxByteBuffer::AllocateBlock(uint32 size) {
  if (m_allocator != nullptr) return m_allocator->Allocate(size);
  return malloc(size);
}

void* kxByteBuffer::ReallocateBlock(uint32 size) {
  if (m_allocator != nullptr) return m_allocator->Reallocate(m_data, size, m_capacity, true);
  return realloc(m_data, size);
}

void kxByteBuffer::FreeStorage() {
  if (m_data != nullptr) {
    if (m_allocator != nullptr) {
      m_allocator->Release(m_data, m_capacity);
    } else {
      free(m_data);
    }
  }
  m_data = nullptr;
  m_size = 0;
  m_capacity = 0;
}

// ---------------------------------------------------------------------------
// Flattening

bool kxByteBuffer::IsFixedSize() const { return false; }
uint32 kxByteBuffer::TypeCode() const { return KX_RAW_TYPE_CODE; }
uint32 kxByteBuffer::FlattenedSize() const { return m_size; }

void kxByteBuffer::Flatten(uint8* buffer) const {
  // An empty buffer may have no block, and memcpy must not be given a null pointer even for zero
  // bytes.
  if (m_size != 0) memcpy(buffer, m_data, m_size);
}

bool kxByteBuffer::AllowsTypeCode(uint32) const { return true; }

int32 kxByteBuffer::Unflatten(const uint8* buffer, uint32 size) { return SetBuffer(size, buffer); }

int32 kxByteBuffer::CopyToImplementation(kxFlattenable& target) const {
  return target.Unflatten(m_data, m_size);
}

int32 kxByteBuffer::CopyFromImplementation(const kxFlattenable& source) {
  const uint32 size = source.FlattenedSize();
  m_size = 0;
  if (Resize(size, false) != 0) return -1;
  // The source writes straight into the block, which has room for exactly the size it reported.
  if (size != 0) source.Flatten(m_data);
  return 0;
}

// ---------------------------------------------------------------------------
// The pool

kxObjectPool<kxByteBuffer>* kxGetByteBufferPool() {
  static const kxLibraryStatic<kxObjectPool<kxByteBuffer>> pool(kPoolCapacity,
                                                                kxByteBufferRecycleHook);
  return pool.Get();
}

void kxByteBufferRecycleHook(kxByteBuffer* buffer, void*) {
  // The size is read before Clear resets it: 100 valid bytes keep the block for the next user, 101
  // release it.
  buffer->Clear(buffer->Size() > kKeptStorage);
}

kxRef<kxByteBuffer> kxGetByteBufferFromPool(uint32 size, const void* source) {
  kxObjectPool<kxByteBuffer>* pool = kxGetByteBufferPool();
  kxRef<kxByteBuffer> buffer(pool->ObtainObject(), true, pool);
  if (buffer.Get() == nullptr) return buffer;
  // If the bytes cannot be stored, the reference is dropped, so callers see an empty reference and
  // not a buffer of the wrong size.
  if (buffer->SetBuffer(size, source) != 0) buffer.Release();
  return buffer;
}

kxRef<kxByteBuffer> kxGetByteBufferFromPool(const kxByteBuffer& other) {
  kxObjectPool<kxByteBuffer>* pool = kxGetByteBufferPool();
  kxRef<kxByteBuffer> buffer(pool->ObtainObject(), true, pool);
  if (buffer.Get() == nullptr) return buffer;
  *buffer = other;
  // Assignment reports no error, but a failed one leaves size 0, which differs from the source's
  // size because only a nonzero size can fail.
  if (buffer->Size() != other.Size()) buffer.Release();
  return buffer;
}
