// kxHeap. Layout of the block (little-endian 32-bit fields):
//   heap header at 0: total size, free bytes, first used block, first free
//   block (offsets, 0 for none);
//   each block: guard 123456789, next block of the same list, data size,
//   guard 987654321, then the data.
// Blocks tile the heap from offset 16 to its end; both lists are sorted by
// offset.
#include "kxcore/kxHeap.h"

#include <algorithm>
#include <cstring>

#include "kxcore/kxException.h"
#include "logging/kxLogInternal.h"

namespace {

// The heap header and each block header are both 16 bytes, so this one constant serves for both.
constexpr uint32 kHeaderSize = 16;
constexpr uint32 kTotalSize = 0;
constexpr uint32 kFreeBytes = 4;
constexpr uint32 kFirstUsed = 8;
constexpr uint32 kFirstFree = 12;

// The guards enclose the link and the size. Data running past the end of the block below hits the
// low guard first, which CheckList then reports.
constexpr uint32 kGuardLow = 0;
constexpr uint32 kNext = 4;
constexpr uint32 kSize = 8;
constexpr uint32 kGuardHigh = 12;
constexpr uint32 kGuardLowValue = 123456789;
constexpr uint32 kGuardHighValue = 987654321;

// A free remainder smaller than this stays with the allocated block.
constexpr uint32 kSmallestSplit = 20;

void CheckAlignment(const void* address) {
  if (reinterpret_cast<uintptr_t>(address) % 4 != 0) {
    throw kxException(KX_BAD_VALUE, "kxHeap : heap address must be 4-bytes aligned.");
  }
}

uint32 RoundUpTo4(uint32 value) { return (value + 3) & ~3u; }

}  // namespace

kxHeap::kxHeap(const kxString& name) : m_name(name) {}

kxHeap::kxHeap(const kxString& name, void* address, uint32 size) : m_name(name) {
  CreateHeap(address, size);
}

kxHeap::kxHeap(const kxString& name, void* address) : m_name(name) { OpenHeap(address); }

kxHeap::~kxHeap() = default;

uint32 kxHeap::Load(uint32 offset) const {
  const uint8* bytes = m_base + offset;
  // Reading byte by byte keeps the layout the same on any processor. The top byte is widened
  // before the shift because a value of 128 or more would not fit a signed int.
  return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32>(bytes[3]) << 24);
}

void kxHeap::Store(uint32 offset, uint32 value) {
  uint8* bytes = m_base + offset;
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8>(value >> (8 * i));
}

void kxHeap::WriteBlock(uint32 block, uint32 next, uint32 size) {
  Store(block + kGuardLow, kGuardLowValue);
  Store(block + kNext, next);
  Store(block + kSize, size);
  Store(block + kGuardHigh, kGuardHighValue);
}

void kxHeap::CreateHeap(void* address, uint32 size) {
  CheckAlignment(address);
  if (size < 2 * kHeaderSize) throw kxException(KX_BAD_VALUE, "kxHeap : heap size too small.");
  m_base = static_cast<uint8*>(address);
  Store(kTotalSize, size);
  // Free bytes count data only, never headers. A heap of 1024 bytes starts with one free block at
  // 16 holding 992: 16 + 16 + 992 = 1024.
  Store(kFreeBytes, size - 2 * kHeaderSize);
  Store(kFirstUsed, 0);
  Store(kFirstFree, kHeaderSize);
  WriteBlock(kHeaderSize, 0, size - 2 * kHeaderSize);
}

// Takes over a heap that CreateHeap laid out earlier at this address; its size and both lists are
// read from the header, so none is passed in.
void kxHeap::OpenHeap(void* address) {
  CheckAlignment(address);
  m_base = static_cast<uint8*>(address);
}

// Puts the block into the used list after the last used block below it.
void kxHeap::LinkUsed(uint32 block) {
  uint32 previous = 0;
  uint32 next = Load(kFirstUsed);
  while (next != 0 && next < block) {
    previous = next;
    next = Load(next + kNext);
  }
  // Offset 0 is the heap header and can never be a block, which is why it can stand for "no block"
  // in the links.
  Store(block + kNext, next);
  Store(previous == 0 ? kFirstUsed : previous + kNext, block);
}

// Makes the free list go from `previous` (0: the list's start) to the
// replacement.
void kxHeap::ReplaceFree(uint32 previous, uint32 replacement) {
  Store(previous == 0 ? kFirstFree : previous + kNext, replacement);
}

// First fit: takes the lowest free block that is large enough, splits off the remainder when it is
// worth a block of its own, and moves the block to the used list. Returns null when no single
// block suffices, even if the free bytes together would.
void* kxHeap::Malloc(uint32 size) {
  if (m_base == nullptr) return nullptr;
  // A block of no data would read as damaged; the smallest block holds 4.
  const uint32 wanted = std::max<uint32>(size, 1);
  uint32 previous = 0;
  uint32 block = Load(kFirstFree);
  while (block != 0 && Load(block + kSize) < wanted) {
    previous = block;
    block = Load(block + kNext);
  }
  if (block == 0) return nullptr;

  const uint32 blockSize = Load(block + kSize);
  const uint32 freeSuccessor = Load(block + kNext);
  // The search ended on a block of at least the wanted size, so the subtraction cannot wrap. As
  // taken is at most wanted + 19, a remainder of 20 leaves the new free block at least one data
  // byte; CheckList rejects a size of 0.
  if (blockSize - wanted >= kSmallestSplit) {
    // For 10 bytes from the block of 992 at offset 16, taken is 28: the block keeps 12 data bytes,
    // and the rest starts at 44 with 964.
    const uint32 taken = (wanted + 19) & ~3u;  // header plus the data rounded up to 4
    const uint32 rest = block + taken;
    WriteBlock(rest, freeSuccessor, blockSize - taken);
    ReplaceFree(previous, rest);
    Store(block + kSize, taken - kHeaderSize);
    // The header of the new free block comes out of the free data too, so the whole of taken is
    // subtracted, not just the data size.
    Store(kFreeBytes, Load(kFreeBytes) - taken);
  } else {
    ReplaceFree(previous, freeSuccessor);
    Store(kFreeBytes, Load(kFreeBytes) - blockSize);
  }
  LinkUsed(block);
  return m_base + block + kHeaderSize;
}

// The offset of the used block whose data starts at the pointer, and the
// used block before it (0 for none); 0 when the heap did not hand it out.
uint32 kxHeap::FindUsed(const void* pointer, uint32* previous) const {
  *previous = 0;
  if (m_base == nullptr) return 0;
  uint32 block = Load(kFirstUsed);
  // Only the exact start of a block's data matches; a pointer into its middle, or null, runs to
  // the end of the list and gives 0.
  while (block != 0 && m_base + block + kHeaderSize != pointer) {
    *previous = block;
    block = Load(block + kNext);
  }
  return block;
}

// Unlinks the block from the used list, then puts it into the free list and joins it with free
// neighbours that touch it, so that two free blocks never stay side by side. A null pointer
// raises, unlike with the standard free().
void kxHeap::Free(void* pointer) {
  uint32 previousUsed = 0;
  const uint32 block = FindUsed(pointer, &previousUsed);
  if (block == 0) throw kxException(KX_BAD_VALUE, "kxHeap : Wrong address.");
  Store(previousUsed == 0 ? kFirstUsed : previousUsed + kNext, Load(block + kNext));

  uint32 below = 0;
  uint32 above = Load(kFirstFree);
  while (above != 0 && above < block) {
    below = above;
    above = Load(above + kNext);
  }
  const uint32 size = Load(block + kSize);
  uint32 merged = block;
  // The block below takes this one in by growing over it. Its link already leads to `above`, so
  // the free list needs no change, and the absorbed header becomes free data.
  if (below != 0 && below + kHeaderSize + Load(below + kSize) == block) {
    Store(below + kSize, Load(below + kSize) + size + kHeaderSize);
    Store(kFreeBytes, Load(kFreeBytes) + size + kHeaderSize);
    merged = below;
  } else {
    Store(block + kNext, above);
    ReplaceFree(below, block);
    Store(kFreeBytes, Load(kFreeBytes) + size);
  }
  // Freeing the 12 bytes at 16 with a free block of 964 at 44: 16 + 16 + 12 is 44, so they join to
  // 12 + 964 + 16 = 992 bytes, and the free count goes from 976 to 992.
  if (above != 0 && merged + kHeaderSize + Load(merged + kSize) == above) {
    Store(merged + kSize, Load(merged + kSize) + Load(above + kSize) + kHeaderSize);
    Store(merged + kNext, Load(above + kNext));
    Store(kFreeBytes, Load(kFreeBytes) + kHeaderSize);
  }
}

// Tries to resize in place using the free block directly behind, and otherwise allocates, copies
// and frees. When no memory is found it returns null and the old block stays valid with its
// contents.
void* kxHeap::Realloc(void* pointer, uint32 size) {
  kxLog(KX_LOG_DEBUG, "kxHeap::Realloc() may not work. Please try it before...");
  kxLog(KX_LOG_DEBUG, "XXXXXXXXXXXXXXXXXXXXXX Realloc XXXXXXXXXXXXXXXXXXXXX");
  uint32 previousUsed = 0;
  const uint32 block = FindUsed(pointer, &previousUsed);
  if (block == 0) throw kxException(KX_BAD_VALUE, "kxHeap : Wrong address");

  const uint32 blockSize = Load(block + kSize);
  const uint32 behind = block + kHeaderSize + blockSize;
  uint32 previousFree = 0;
  uint32 free = Load(kFirstFree);
  while (free != 0 && free < behind) {
    previousFree = free;
    free = Load(free + kNext);
  }
  if (free != 0 && free == behind) {
    // Both fields are read before WriteBlock, since the new free header may overwrite the old one.
    const uint32 freeSize = Load(free + kSize);
    const uint32 freeSuccessor = Load(free + kNext);
    // Both data sizes together; 64 bits keep the sums below from wrapping.
    const int64 room = int64{blockSize} + freeSize;
    if (room - 4 > size) {
      const uint32 newSize = RoundUpTo4(size);
      const uint32 rest = block + kHeaderSize + newSize;
      // One free header replaces another, so only data moves between the two blocks. Growing 12
      // bytes at 16 to 20, with 964 free at 44, puts the rest at 52 with 976 - 20 = 956.
      WriteBlock(rest, freeSuccessor, static_cast<uint32>(room - newSize));
      ReplaceFree(previousFree, rest);
      Store(block + kSize, newSize);
      // When the block grows, the unsigned difference wraps, but the final sum is still right: 964
      // + 12 - 20 = 956.
      Store(kFreeBytes, Load(kFreeBytes) + blockSize - newSize);
      return pointer;
    }
    if (room + kHeaderSize > size) {
      ReplaceFree(previousFree, freeSuccessor);
      // Too little would remain for a free block, so the neighbour is taken whole, and its header
      // turns into data as well.
      Store(block + kSize, static_cast<uint32>(room + kHeaderSize));
      Store(kFreeBytes, Load(kFreeBytes) - freeSize);
      return pointer;
    }
  }
  void* moved = Malloc(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, pointer, std::min(blockSize, size));
  Free(pointer);
  return moved;
}

uint32 kxHeap::FreeMemory() const {
  if (m_base == nullptr) return 0;
  uint32 sum = 0;
  for (uint32 block = Load(kFirstFree); block != 0; block = Load(block + kNext)) {
    sum += Load(block + kSize);
  }
  const uint32 recorded = Load(kFreeBytes);
  // A mismatch is only logged; the recorded count is returned either way.
  if (sum != recorded) {
    kxLog(KX_LOG_DEBUG, "kxHeap : bad free mem value : %d vs %d.", static_cast<int32>(recorded),
          static_cast<int32>(sum));
  }
  return recorded;
}

// The largest request, from one byte up, that Malloc can meet now; it may be far below FreeMemory
// when the free space is split up.
uint32 kxHeap::MaxBlockSize() const {
  if (m_base == nullptr) return 0;
  uint32 largest = 0;
  for (uint32 block = Load(kFirstFree); block != 0; block = Load(block + kNext)) {
    largest = std::max(largest, Load(block + kSize));
  }
  return largest;
}

uint32 kxHeap::HeapSize() const { return m_base == nullptr ? 0 : Load(kTotalSize); }

void kxHeap::CheckList(uint32 first, const char* list) const {
  const uint32 total = Load(kTotalSize);
  for (uint32 block = first; block != 0; block = Load(block + kNext)) {
    // The offset is checked first, so that a damaged link is never followed
    // out of the block.
    if (block >= total || total - block < kHeaderSize) {
      kxLog(KX_LOG_ERROR, "Memory error in kxHeap [%s] ! %s : Offset greater than Heap size !!",
            m_name.c_str(), list);
      throw kxException(KX_BAD_VALUE, "%s : Offset greater than Heap size !!", list);
    }
    // Checked before the size and the link between the guards are used, as a damaged guard makes
    // both doubtful.
    if (Load(block + kGuardLow) != kGuardLowValue || Load(block + kGuardHigh) != kGuardHighValue) {
      kxLog(KX_LOG_ERROR, "Memory overflow in kxHeap [%s] ! Guard bytes overwrited...",
            m_name.c_str());
      throw kxException(KX_BAD_VALUE, "%s : Bad guard values !!", list);
    }
    const uint32 size = Load(block + kSize);
    if (size == 0 || size > total) {
      kxLog(KX_LOG_ERROR,
            "Memory error in kxHeap [%s] ! %s : Size greater than Heap size or NULL !!",
            m_name.c_str(), list);
      throw kxException(KX_BAD_VALUE, "%s : Size greater than Heap size or NULL !!", list);
    }
  }
}

void kxHeap::CheckIntegrity() const {
  if (m_base == nullptr) return;
  CheckList(Load(kFirstUsed), "USED");
  CheckList(Load(kFirstFree), "FREE");
}
