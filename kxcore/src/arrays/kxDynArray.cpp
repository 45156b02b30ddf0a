/*
 * Keeps a growing list of typed items in one heap block that is also its flattened form: a header
 * of little-endian words, a NUL-terminated name, then the items packed back to back. Add reserves
 * room, writes the item past the used bytes and then raises the used size and the count, while
 * Find works out an item's place from the same header. Flatten copies the block out as it stands,
 * and Unflatten takes such an image in after IsConsistentBlock has checked its sizes.
 */
#include "kxcore/kxDynArray.h"

#include <cstdlib>
#include <cstring>

#include "kxcore/kxException.h"
#include "kxcore/kxStatus.h"
#include "objects/kxLittleEndian.h"

namespace {

// Byte offsets of the header's 32-bit words. The used and allocated sizes count from the start of
// the block, header included, and an item size of 0 means items of varying size, each behind its
// own length word.
constexpr uint32 kUsedBytes = 0;
constexpr uint32 kAllocatedBytes = 4;
constexpr uint32 kItemSize = 8;
constexpr uint32 kItemCount = 12;
constexpr uint32 kTypeCode = 16;
constexpr uint32 kNameLength = 20;
constexpr uint32 kHeaderSize = 24;
constexpr uint32 kLengthWord = 4;
constexpr uint32 kDefaultExpectedCount = 4;

uint64 RoundUpTo4(uint64 n) { return (n + 3) & ~static_cast<uint64>(3); }

// The offset of the items in a block whose name has nameLength characters.
uint64 ItemsOffsetFor(uint64 nameLength) { return RoundUpTo4(kHeaderSize + nameLength + 1); }

// Whether size bytes at image are a consistent block: the header's sizes
// match the image, the name ends with its NUL, and the items fill the used
// bytes exactly.
bool IsConsistentBlock(const uint8* image, uint32 size) {
  if (size < kHeaderSize) return false;
  const uint32 used = kxLoadLE32(image + kUsedBytes);
  const uint32 allocated = kxLoadLE32(image + kAllocatedBytes);
  const uint32 itemSize = kxLoadLE32(image + kItemSize);
  const uint32 count = kxLoadLE32(image + kItemCount);
  const uint32 nameLength = kxLoadLE32(image + kNameLength);
  if (allocated != size || allocated % 4 != 0 || used > allocated) return false;
  // Worked in 64 bits, so a name length near 2^32 can't wrap to a small offset. The test against
  // used also has to come before the read of the NUL, which it keeps inside the image.
  const uint64 items = ItemsOffsetFor(nameLength);
  if (items > used || image[kHeaderSize + nameLength] != 0) return false;
  // With an empty name the items start at 28, so three items of 4 bytes need used to be exactly
  // 40.
  if (itemSize != 0) return static_cast<uint64>(itemSize) * count == used - items;
  uint64 offset = items;
  for (uint32 i = 0; i < count; ++i) {
    if (used - offset < kLengthWord) return false;
    const uint32 length = kxLoadLE32(image + offset);
    offset += kLengthWord;
    if (length > used - offset) return false;
    offset += length;
  }
  return offset == used;
}

}  // namespace

kxDynArray::kxDynArray(uint32 typeCode, uint32 itemSize, const char* name) : m_block(nullptr) {
  const uint64 nameLength = name != nullptr ? strlen(name) : 0;
  const uint64 size = ItemsOffsetFor(nameLength);
  // The zeros from calloc supply the name's NUL and the padding: a name of 4 characters gives 24 +
  // 4 + 1 = 29, rounded up to 32.
  if (size <= UINT32_MAX) m_block = static_cast<uint8*>(calloc(size, 1));
  if (m_block == nullptr) throw kxException(KX_NO_MEMORY, "kxDynArray : out of memory");
  SetField(kUsedBytes, static_cast<uint32>(size));
  SetField(kAllocatedBytes, static_cast<uint32>(size));
  SetField(kItemSize, itemSize);
  SetField(kItemCount, 0);
  SetField(kTypeCode, typeCode);
  SetField(kNameLength, static_cast<uint32>(nameLength));
  if (nameLength != 0) memcpy(m_block + kHeaderSize, name, nameLength);
}

kxDynArray::~kxDynArray() { free(m_block); }

uint32 kxDynArray::Field(uint32 offset) const { return kxLoadLE32(m_block + offset); }
void kxDynArray::SetField(uint32 offset, uint32 value) { kxStoreLE32(m_block + offset, value); }
uint32 kxDynArray::ItemsOffset() const {
  return static_cast<uint32>(ItemsOffsetFor(Field(kNameLength)));
}

// Doubles the block unless more is asked for: with 28 bytes allocated, a request for 36 gives 56.
// When doubling passes 32 bits it falls back to the request alone, and on failure the old block
// stays in place.
bool kxDynArray::Reserve(uint64 size) {
  const uint32 allocated = Field(kAllocatedBytes);
  if (size <= allocated) return true;
  uint64 grown = RoundUpTo4(size < 2ull * allocated ? 2ull * allocated : size);
  if (grown > UINT32_MAX) grown = RoundUpTo4(size);
  if (grown > UINT32_MAX - 3) return false;
  auto* block = static_cast<uint8*>(realloc(m_block, grown));
  if (block == nullptr) return false;
  // The image is the whole block: no stale heap bytes go into it.
  memset(block + allocated, 0, grown - allocated);
  m_block = block;
  SetField(kAllocatedBytes, static_cast<uint32>(grown));
  return true;
}

int32 kxDynArray::Add(uint32 typeCode, uint32 size, const void* data, bool fixed,
                      uint32 expectedCount) {
  if (typeCode != Field(kTypeCode)) return KX_BAD_TYPE;
  const uint32 itemSize = Field(kItemSize);
  // A block of items of varying size takes no fixed item: it would have no
  // length word.
  if (fixed ? size != itemSize || itemSize == 0 : itemSize != 0) return KX_BAD_VALUE;
  const uint64 itemBytes = static_cast<uint64>(size) + (fixed ? 0 : kLengthWord);
  const uint64 used = Field(kUsedBytes);
  if (Field(kItemCount) == 0) {
    const uint32 expected = expectedCount != 0 ? expectedCount : kDefaultExpectedCount;
    // Room for the expected items is a wish: without it the block still
    // grows for the one item.
    if (!Reserve(used + itemBytes * expected) && !Reserve(used + itemBytes)) return KX_NO_MEMORY;
  } else if (!Reserve(used + itemBytes)) {
    return KX_NO_MEMORY;
  }
  uint8* item = m_block + used;
  if (!fixed) {
    kxStoreLE32(item, size);
    item += kLengthWord;
  }
  if (data != nullptr) {
    memcpy(item, data, size);
  } else {
    memset(item, 0, size);
  }
  // Counted in last: two varying items of 5 and 2 bytes take used from 28 to 37 and then to 43.
  SetField(kUsedBytes, static_cast<uint32>(used + itemBytes));
  SetField(kItemCount, Field(kItemCount) + 1);
  return 0;
}

int32 kxDynArray::Find(uint32 typeCode, uint32 index, const void** item, uint32* size) const {
  if (typeCode != Field(kTypeCode)) return KX_BAD_TYPE;
  if (index >= Field(kItemCount)) return KX_BAD_VALUE;
  const uint32 itemSize = Field(kItemSize);
  uint64 offset = ItemsOffset();
  uint32 length = itemSize;
  if (itemSize != 0) {
    offset += static_cast<uint64>(index) * itemSize;
  } else {
    for (uint32 i = 0;; ++i) {
      length = kxLoadLE32(m_block + offset);
      offset += kLengthWord;
      if (i == index) break;
      offset += length;
    }
  }
  // This points into the block, so a later Add that grows it, or an Unflatten, leaves the pointer
  // stale.
  if (item != nullptr) *item = m_block + offset;
  if (size != nullptr) *size = length;
  return 0;
}

uint32 kxDynArray::CountItems() const { return Field(kItemCount); }
uint32 kxDynArray::ItemTypeCode() const { return Field(kTypeCode); }
const char* kxDynArray::Name() const {
  return reinterpret_cast<const char*>(m_block + kHeaderSize);
}

bool kxDynArray::IsFixedSize() const { return false; }
uint32 kxDynArray::TypeCode() const { return kxTypeCode("DYNA"); }
uint32 kxDynArray::FlattenedSize() const { return Field(kAllocatedBytes); }

void kxDynArray::Flatten(uint8* buffer) const { memcpy(buffer, m_block, FlattenedSize()); }

// The checks and the allocation come before the old block is freed, so a failure leaves the array
// as it was. On success the type code, item size and name come from the image too.
int32 kxDynArray::Unflatten(const uint8* buffer, uint32 size) {
  if (buffer == nullptr || !IsConsistentBlock(buffer, size)) return KX_BAD_VALUE;
  auto* block = static_cast<uint8*>(malloc(size));
  if (block == nullptr) return KX_NO_MEMORY;
  memcpy(block, buffer, size);
  free(m_block);
  m_block = block;
  return 0;
}
