// kxDynArray: a named list of items of one type code kept in one memory
// block that is itself the array's flattened form. Exported for the
// library's tests; no other part of the system uses it.
#ifndef KXCORE_KXDYNARRAY_H
#define KXCORE_KXDYNARRAY_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxFlattenable.h"

// The block (little-endian words): used bytes, allocated bytes, item size
// (0 for items of varying size), item count, type code of the items, name
// length; the name and its NUL; then, from the next multiple of 4, the items
// back to back, each item of varying size preceded by its 32-bit length.
class KX_EXPORT kxDynArray : public kxFlattenable {
 public:
  // A block with the header and the name and no items; throws kxException
  // KX_NO_MEMORY when it cannot be had.
  kxDynArray(uint32 typeCode, uint32 itemSize, const char* name);
  kxDynArray(const kxDynArray&) = delete;
  kxDynArray& operator=(const kxDynArray&) = delete;
  ~kxDynArray() override;

  // Appends size bytes of data (zeros when data is null). fixed says the
  // caller adds an item of the array's fixed size. The first item makes
  // room for expectedCount items (4 when 0). KX_BAD_TYPE for another code,
  // KX_BAD_VALUE for a size or kind that does not fit, KX_NO_MEMORY (block
  // unchanged) when the block cannot grow; 0.
  int32 Add(uint32 typeCode, uint32 size, const void* data, bool fixed, uint32 expectedCount = 0);
  // The address and size of item index, valid until the array changes.
  // KX_BAD_TYPE for another code, KX_BAD_VALUE for an index not below the
  // count; 0.
  int32 Find(uint32 typeCode, uint32 index, const void** item, uint32* size) const;

  uint32 CountItems() const;
  uint32 ItemTypeCode() const;
  // The name; valid while the array lives and is not unflattened.
  const char* Name() const;

  bool IsFixedSize() const override;
  // "DYNA".
  uint32 TypeCode() const override;
  // The block's allocated bytes.
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  // Replaces the block with a copy of the image after checking its header
  // and items: KX_BAD_VALUE (block unchanged) for an image that is not a
  // consistent block, KX_NO_MEMORY, or 0.
  int32 Unflatten(const uint8* buffer, uint32 size) override;

 private:
  uint32 Field(uint32 offset) const;
  void SetField(uint32 offset, uint32 value);
  uint32 ItemsOffset() const;
  // Makes the block hold at least size bytes; false, unchanged, when it
  // cannot.
  bool Reserve(uint64 size);

  uint8* m_block;
};

#endif  // KXCORE_KXDYNARRAY_H
