/*
 * Keeps a growable array of untyped pointers in one contiguous block, sized in whole multiples of
 * the block size. Additions make room through Resize before they shift any slot, and removals
 * close the gap first and then give back spare blocks. The array manages the slots alone: copying
 * duplicates the pointers, and removing or emptying never deletes what they point to. Blocks come
 * from the reallocator but are released with free(), so a custom reallocator must return memory
 * that free() accepts.
 */
#include "kxcore/kxArray.h"

#include <cstdlib>
#include <cstring>

#include "kxcore/kxException.h"
#include "logging/kxLogInternal.h"

namespace {

void* StandardRealloc(void* block, uint32 bytes) { return realloc(block, bytes); }

// A slot handed out for a bad index so that a write through it touches no
// array; each thread has its own.
void*& ScratchSlot() {
  // Cleared on each call, so a value written through an earlier bad index is not read back.
  thread_local void* slot;
  slot = nullptr;
  return slot;
}

// The ranges may overlap, hence memmove. A count of 0 returns early, which also covers an array
// whose slot pointer is null.
void MoveSlots(void** to, void** from, int32 count) {
  if (count > 0) memmove(to, from, static_cast<size_t>(count) * sizeof(void*));
}

}  // namespace

kxArrayBase::kxArrayBase(int32 blockSize, kxReallocator reallocator)
    : m_blockSize(blockSize),
      m_capacity(0),
      m_numItems(0),
      m_items(nullptr),
      m_reallocator(reallocator != nullptr ? reallocator : StandardRealloc) {
  if (blockSize < 1) {
    throw kxException(KX_BAD_VALUE, "kxArrayBase : count must be a positive number");
  }
  Resize(blockSize);
}

kxArrayBase::kxArrayBase(const kxArrayBase& other)
    : m_blockSize(other.m_blockSize),
      m_capacity(0),
      m_numItems(0),
      m_items(nullptr),
      m_reallocator(other.m_reallocator) {
  CopyItemsFrom(other);
}

kxArrayBase& kxArrayBase::operator=(const kxArrayBase& other) {
  if (this == &other) return *this;
  // Size the new storage before giving up the old slots, so that a failure
  // leaves this array as it was.
  void** items = nullptr;
  int32 capacity = 0;
  // With m_items null, Resize allocates a fresh block instead of resizing the old one, which must
  // survive for the rollback. The reallocator is not taken over from other.
  std::swap(items, m_items);
  std::swap(capacity, m_capacity);
  int32 blockSize = m_blockSize;
  int32 count = m_numItems;
  m_blockSize = other.m_blockSize;
  m_numItems = 0;
  try {
    CopyItemsFrom(other);
  } catch (...) {
    m_items = items;
    m_capacity = capacity;
    m_blockSize = blockSize;
    m_numItems = count;
    throw;
  }
  free(items);
  return *this;
}

kxArrayBase::~kxArrayBase() { free(m_items); }

void kxArrayBase::CopyItemsFrom(const kxArrayBase& other) {
  Resize(other.m_numItems);
  MoveSlots(m_items, other.m_items, other.m_numItems);
  m_numItems = other.m_numItems;
}

void kxArrayBase::Resize(int64 count) {
  // Rounds up to whole blocks: with a block size of 20, a count of 21 gives (21 + 19) / 20 * 20 =
  // 40, and a count of 0 gives 0, which frees the storage. The 64-bit arithmetic keeps counts near
  // INT32_MAX from overflowing before the limit check below.
  int64 capacity = (count + m_blockSize - 1) / m_blockSize * m_blockSize;
  if (capacity == 0) {
    free(m_items);
    m_items = nullptr;
    m_capacity = 0;
    return;
  }
  if (capacity == m_capacity) return;
  uint64 bytes = static_cast<uint64>(capacity) * sizeof(void*);
  void* items = nullptr;
  if (capacity <= INT32_MAX && bytes <= UINT32_MAX) {
    items = m_reallocator(m_items, static_cast<uint32>(bytes));
  }
  // Thrown before any member changes, so the array still describes its old block.
  if (items == nullptr) throw kxException(KX_NO_MEMORY, "kxArrayBase : Can't resize array.");
  m_items = static_cast<void**>(items);
  m_capacity = static_cast<int32>(capacity);
}

void kxArrayBase::ShrinkIfMoreThanOneBlockFree() {
  // Exactly one free block is kept, so adding and removing around a block boundary does not
  // reallocate each time. With blocks of 20 and a capacity of 40, 20 items stay as they are, while
  // 19 leave 21 free and shrink it to 20.
  if (m_capacity - m_numItems > m_blockSize) Resize(m_numItems);
}

bool kxArrayBase::AddItem(void* item) { return AddItem(item, m_numItems); }

bool kxArrayBase::AddItem(void* item, int32 index) {
  // An index equal to the count is valid and appends.
  if (index < 0 || index > m_numItems) return false;
  if (m_numItems == m_capacity) Resize(static_cast<int64>(m_capacity) + m_blockSize);
  MoveSlots(m_items + index + 1, m_items + index, m_numItems - index);
  m_items[index] = item;
  ++m_numItems;
  return true;
}

bool kxArrayBase::AddList(kxArrayBase* other) { return AddList(other, m_numItems); }

bool kxArrayBase::AddList(kxArrayBase* other, int32 index) {
  if (other == nullptr || index < 0 || index > m_numItems) return false;
  int32 added = other->m_numItems;
  int64 newCount = static_cast<int64>(m_numItems) + added;
  if (newCount > m_capacity) Resize(newCount);
  // other may be this array: its items stay at the front until moved.
  MoveSlots(m_items + index + added, m_items + index, m_numItems - index);
  // Inserting [a b c] into itself at 1: the tail has moved to slots 4 and 5, a is copied to slot
  // 1, then b and c from slot 4 to slot 2, giving [a a b c b c].
  if (other == this) {
    MoveSlots(m_items + index, m_items, index);
    MoveSlots(m_items + 2 * index, m_items + index + added, added - index);
  } else {
    MoveSlots(m_items + index, other->m_items, added);
  }
  m_numItems = static_cast<int32>(newCount);
  return true;
}

void* kxArrayBase::RemoveIndex(int32 index) {
  if (!IsValidIndex(index)) return nullptr;
  void* item = m_items[index];
  MoveSlots(m_items + index, m_items + index + 1, m_numItems - index - 1);
  --m_numItems;
  ShrinkIfMoreThanOneBlockFree();
  return item;
}

// Removes the first match only; later duplicates stay.
bool kxArrayBase::RemoveItem(void* item) {
  int32 index = IndexOf(item);
  if (index < 0) return false;
  RemoveIndex(index);
  return true;
}

bool kxArrayBase::RemoveItems(int32 index, int32 count) {
  if (!IsValidIndex(index)) return false;
  // A negative count removes nothing yet still succeeds, and a large one stops at the end: 5 from
  // index 7 of 10 items removes 3.
  int32 removed = std::clamp(count, 0, m_numItems - index);
  MoveSlots(m_items + index, m_items + index + removed, m_numItems - index - removed);
  m_numItems -= removed;
  ShrinkIfMoreThanOneBlockFree();
  return true;
}

bool kxArrayBase::ReplaceItem(int32 index, void* item) {
  if (!IsValidIndex(index)) return false;
  m_items[index] = item;
  return true;
}

bool kxArrayBase::SwapItems(int32 a, int32 b) {
  if (!IsValidIndex(a) || !IsValidIndex(b)) return false;
  std::swap(m_items[a], m_items[b]);
  return true;
}

bool kxArrayBase::MoveItem(int32 from, int32 to) {
  // to counts in the array without the moved item.
  if (!IsValidIndex(from) || to < 0 || to > m_numItems - 1) return false;
  void* item = m_items[from];
  // The slots between the two positions shift by one to fill the hole: in [a b c d], moving 0 to 2
  // gives [b c a d], and moving 3 to 1 gives [a d b c].
  if (from < to) {
    MoveSlots(m_items + from, m_items + from + 1, to - from);
  } else {
    MoveSlots(m_items + to + 1, m_items + to, from - to);
  }
  m_items[to] = item;
  return true;
}

void kxArrayBase::MakeEmpty() {
  m_numItems = 0;
  if (m_capacity > m_blockSize) Resize(m_blockSize);
}

void* kxArrayBase::ItemAt(int32 index) const {
  if (!IsValidIndex(index)) {
    KX_ASSERT_FAILED("index >= 0 && index < m_numItems");
    // A stored null pointer gives the same result, so null alone does not prove a bad index.
    return nullptr;
  }
  return m_items[index];
}

// The reference points into the block, so a later call that resizes the array can leave it
// dangling.
void*& kxArrayBase::operator[](int32 index) {
  if (!IsValidIndex(index)) {
    KX_ASSERT_FAILED("index >= 0 && index < m_numItems");
    return ScratchSlot();
  }
  return m_items[index];
}

void* kxArrayBase::FirstItem() const { return m_numItems > 0 ? m_items[0] : nullptr; }

void* kxArrayBase::LastItem() const { return m_numItems > 0 ? m_items[m_numItems - 1] : nullptr; }

// Compares the pointers themselves, not what they point to.
int32 kxArrayBase::IndexOf(void* item) const {
  for (int32 i = 0; i < m_numItems; ++i) {
    if (m_items[i] == item) return i;
  }
  return -1;
}

void kxArrayBase::SortItems(int32 (*compare)(const void* a, const void* b)) {
  if (compare == nullptr || m_numItems < 2) return;
  // The comparison function receives the addresses of two slots, not the items. qsort promises no
  // order among equal items.
  qsort(m_items, static_cast<size_t>(m_numItems), sizeof(void*), compare);
}

void kxArrayBase::DoForEach(bool (*fn)(void* item)) {
  if (fn == nullptr) return;
  for (int32 i = 0; i < m_numItems; ++i) {
    // A callback that returns true ends the walk.
    if (fn(m_items[i])) return;
  }
}

void kxArrayBase::DoForEach(bool (*fn)(void* item, void* data), void* data) {
  if (fn == nullptr) return;
  for (int32 i = 0; i < m_numItems; ++i) {
    if (fn(m_items[i], data)) return;
  }
}

bool kxArrayBase::CheckTypedIndex(int32 index) const {
  if (IsValidIndex(index)) return true;
  KX_ASSERT_FAILED("index >= 0 && index < (int32)GetCount()");
  return false;
}

kxArray::~kxArray() = default;
