// A small first-fit allocator whose whole state lives inside the block of
// memory it manages: every link is an offset from the block's start, so the
// block can be handed around by address. It takes no lock.
#ifndef KXCORE_KXHEAP_H
#define KXCORE_KXHEAP_H

#include <cstdint>

#include "kxcore/kxDefs.h"
#include "kxcore/kxString.h"

class KX_EXPORT kxHeap {
 public:
  // A heap object without a block yet.
  explicit kxHeap(const kxString& name);
  // Formats a fresh heap over the block.
  kxHeap(const kxString& name, void* address, uint32 size);
  // Adopts the heap that the block already holds.
  kxHeap(const kxString& name, void* address);
  // Copies share the block; none of them owns it.
  kxHeap(const kxHeap& other) = default;
  kxHeap& operator=(const kxHeap& other) = default;
  // Leaves the block as it is.
  virtual ~kxHeap();

  // Both raise KX_BAD_VALUE for an address that is not a multiple of 4;
  // CreateHeap also for a block too small to hold the heap's headers.
  void CreateHeap(void* address, uint32 size);
  void OpenHeap(void* address);

  // Null when no free block is large enough.
  void* Malloc(uint32 size);
  // Null when the block can neither grow in place nor be moved. Raises
  // KX_BAD_VALUE for a pointer that the heap did not hand out.
  void* Realloc(void* pointer, uint32 size);
  // Raises KX_BAD_VALUE for a pointer that the heap did not hand out.
  void Free(void* pointer);

  // Bytes in free blocks, headers not counted.
  uint32 FreeMemory() const;
  // The largest free block's size; 0 without free blocks.
  uint32 MaxBlockSize() const;
  intptr_t HeapAddress() const { return reinterpret_cast<intptr_t>(m_base); }
  uint32 HeapSize() const;
  // Walks every block and raises KX_BAD_VALUE at the first damaged one.
  void CheckIntegrity() const;

 protected:
  void SetHeapName(const kxString& name) { m_name = name; }

 private:
  uint32 Load(uint32 offset) const;
  void Store(uint32 offset, uint32 value);
  void WriteBlock(uint32 block, uint32 next, uint32 size);
  uint32 FindUsed(const void* pointer, uint32* previous) const;
  void LinkUsed(uint32 block);
  void ReplaceFree(uint32 previous, uint32 replacement);
  void CheckList(uint32 first, const char* list) const;

  kxString m_name;
  uint8* m_base = nullptr;
};

#endif  // KXCORE_KXHEAP_H
