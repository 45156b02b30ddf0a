// kxByteBuffer: a reference-counted, flattenable block of raw bytes, and the
// library's pool of byte buffers.
#ifndef KXCORE_KXBYTEBUFFER_H
#define KXCORE_KXBYTEBUFFER_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxObjectPool.h"
#include "kxcore/kxRefCountable.h"

// Where a buffer that has one takes its storage from; buffers without one
// use the standard heap.
class KX_EXPORT kxBufferAllocator {
 public:
  virtual ~kxBufferAllocator();
  // A block of size bytes, or null.
  virtual void* Allocate(uint32 size) = 0;
  // The block resized to newSize bytes, keeping its first bytes when
  // keepData is true; null, with the block untouched, on failure.
  virtual void* Reallocate(void* block, uint32 newSize, uint32 oldSize, bool keepData) = 0;
  virtual void Release(void* block, uint32 size) = 0;
};

class KX_EXPORT kxByteBuffer : public kxFlatCountable {
 public:
  kxByteBuffer() noexcept;
  // size bytes copied from source when it is given; the allocator, when
  // given, must outlive the buffer.
  kxByteBuffer(uint32 size, const void* source, kxBufferAllocator* allocator = nullptr);
  kxByteBuffer(const kxByteBuffer&) = delete;
  ~kxByteBuffer() override;
  // Takes the other buffer's size and bytes; the size stays 0 when no
  // storage can be had.
  kxByteBuffer& operator=(const kxByteBuffer& other);

  uint8* Data() { return m_data; }
  const uint8* Data() const { return m_data; }
  // The number of valid bytes.
  uint32 Size() const { return m_size; }
  uint32 Capacity() const { return m_capacity; }

  // Size bytes, copied from source when given; 0, or -1 when out of memory.
  int32 SetBuffer(uint32 size, const void* source);
  // Makes the size n, growing the storage when needed (never shrinking it);
  // keepData keeps the first bytes on growth. 0, or -1 with the buffer
  // unchanged when out of memory.
  int32 Resize(uint32 n, bool keepData);
  // Brings the storage down to the size; -1 with the buffer unchanged when
  // the smaller block cannot be had.
  int32 ShrinkToFit();
  // Size 0; with releaseMemory the storage is freed too.
  void Clear(bool releaseMemory);

  // The flattenable protocol: type code "RAWT", the valid bytes; any type
  // code is accepted.
  bool IsFixedSize() const override;
  uint32 TypeCode() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  bool AllowsTypeCode(uint32 code) const override;
  int32 Unflatten(const uint8* buffer, uint32 size) override;

 protected:
  int32 CopyToImplementation(kxFlattenable& target) const override;
  int32 CopyFromImplementation(const kxFlattenable& source) override;

 private:
  void* AllocateBlock(uint32 size);
  void* ReallocateBlock(uint32 size);
  void FreeStorage();

  uint8* m_data;
  uint32 m_size;
  uint32 m_capacity;
  kxBufferAllocator* m_allocator;
};

// The library's pool of byte buffers: capacity 100, recycle hook
// kxByteBufferRecycleHook. Built on first use; it is never destroyed, so that
// buffers can be given back to it at any time, even while the process ends.
KX_EXPORT kxObjectPool<kxByteBuffer>* kxGetByteBufferPool();

// Empties a returned buffer; the storage of one that held more than 100
// bytes is released.
KX_EXPORT void kxByteBufferRecycleHook(kxByteBuffer* buffer, void* data);

// A buffer from the pool with size bytes (copied from source when given),
// held counted with the pool as recycler; an empty holder when no buffer or
// storage can be had.
KX_EXPORT kxRef<kxByteBuffer> kxGetByteBufferFromPool(uint32 size, const void* source);
// The same, with a copy of the other buffer's bytes.
KX_EXPORT kxRef<kxByteBuffer> kxGetByteBufferFromPool(const kxByteBuffer& other);

#endif  // KXCORE_KXBYTEBUFFER_H
