#include "sonakit/cMem.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include "base/cInternal.h"
#include "base/cMemPages.h"

// The library's heap. A decoded song or collection holds many small blocks,
// so the heap is a small-block allocator (mimalloc). Sanitized builds use the
// C heap, whose blocks the sanitizers track.
#ifdef SONAKIT_PLAIN_HEAP
#include <cstdlib>

namespace {

void* heapAlloc(size_t size) { return std::malloc(size); }
void* heapCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* heapRealloc(void* block, size_t size) { return std::realloc(block, size); }
void heapFree(void* block) { std::free(block); }

// Every block stays a block of the C heap, packed or not, and every image a
// block of its own that nothing else refers into, so that the sanitizers see
// each one.
constexpr bool kPacksUseChunks = false;
constexpr bool kImagesShared = false;

}  // namespace
#else
#include <mimalloc.h>

namespace {

// Freed memory stays with the heap for a second before it goes back to the
// system, so that songs and images handled one after another reuse it
// instead of mapping fresh pages each time.
constexpr long kReturnDelayMilliseconds = 1000;

// Address space set aside for the library's smaller blocks. Only what is
// touched takes memory; a block that does not fit comes from the process's
// heap.
constexpr size_t kArenaBytes = size_t{64} << 30;

// Blocks of this size and more the allocator takes from the system one by
// one, and gives back when they are freed.
constexpr size_t kSystemBlockBytes = size_t{16} << 20;

// What a process pays for a collection or an image is the first touch of
// fresh memory: a fault per 4 KiB page. The library's memory therefore comes
// in large (2 MiB) pages where the system has them:
// - blocks of 16 MiB and more from the process's heap, each advised before
//   it is first touched; they stay within the process's limits on memory,
//   block by block;
// - smaller blocks from an area of the library's own, advised as a whole:
//   the allocator's segments of small blocks that exist before the library
//   is loaded cannot be advised any more.
struct Arena {
  bool ready = false;
  mi_arena_id_t id{};

  Arena() {
    mi_option_set(mi_option_decommit_delay, kReturnDelayMilliseconds);
    if (mi_reserve_os_memory_ex(kArenaBytes, false, false, true, &id) != 0) return;
    size_t size = 0;
    void* start = mi_arena_area(id, &size);
    cMemPages_AdviseLarge(start, size);
    ready = true;
  }
};

const Arena& arena() {
  static const Arena reserved;
  return reserved;
}

// A heap of the allocator serves one thread; each thread that uses the
// library gets its own heap in the area. When the thread ends, its blocks
// move to the process's heap and stay valid.
struct ThreadHeap {
  mi_heap_t* heap = arena().ready ? mi_heap_new_in_arena(arena().id) : nullptr;

  ~ThreadHeap() {
    if (heap != nullptr) mi_heap_delete(heap);
  }
};

bool isSystemBlock(size_t size) { return size >= kSystemBlockBytes; }

mi_heap_t* areaHeap() {
  thread_local ThreadHeap own;
  return own.heap;
}

void* systemBlock(size_t size) {
  void* block = mi_malloc(size);
  if (block != nullptr) cMemPages_AdviseLarge(block, size);
  return block;
}

// Smaller blocks try the area, then the process's heap.
void* heapAlloc(size_t size) {
  if (isSystemBlock(size)) return systemBlock(size);
  mi_heap_t* heap = areaHeap();
  void* block = heap != nullptr ? mi_heap_malloc(heap, size) : nullptr;
  return block != nullptr ? block : mi_malloc(size);
}

void* heapCalloc(size_t count, size_t size) {
  if (count > SIZE_MAX / size || isSystemBlock(count * size)) {
    void* block = mi_calloc(count, size);
    if (block != nullptr) cMemPages_AdviseLarge(block, count * size);
    return block;
  }
  mi_heap_t* heap = areaHeap();
  void* block = heap != nullptr ? mi_heap_calloc(heap, count, size) : nullptr;
  return block != nullptr ? block : mi_calloc(count, size);
}

// A block that grows to 16 MiB or more moves to a new, advised block.
void* heapRealloc(void* block, size_t size) {
  const size_t old = block != nullptr ? mi_usable_size(block) : 0;
  if (isSystemBlock(size) && size > old) {
    void* moved = systemBlock(size);
    if (moved == nullptr) return nullptr;
    if (old != 0) std::memcpy(moved, block, old);
    mi_free(block);
    return moved;
  }
  mi_heap_t* heap = isSystemBlock(size) ? nullptr : areaHeap();
  void* moved = heap != nullptr ? mi_heap_realloc(heap, block, size) : nullptr;
  return moved != nullptr ? moved : mi_realloc(block, size);
}

void heapFree(void* block) { mi_free(block); }

constexpr bool kPacksUseChunks = true;
constexpr bool kImagesShared = true;

}  // namespace
#endif

namespace {

// The system's large pages.
constexpr size_t kPageShift = 21;
constexpr size_t kLargePageBytes = size_t{1} << kPageShift;

// The chunks of packed blocks (see cMemPack) lie in one reserved range of
// address space cut into chunks of one size, so that the chunk of a block
// follows from its address. A chunk starts with its header.
constexpr size_t kChunkBytes = size_t{64} << 10;
constexpr size_t kChunkRangeBytes = size_t{16} << 30;
constexpr size_t kChunkHeaderBytes = 16;

// Free chunks kept with their memory (16 MiB).
constexpr size_t kReadyFreeChunks = 256;

// Blocks larger than this are heap blocks, so that a chunk holds many.
constexpr size_t kLargestPackedBlock = 256;

// While its pack still hands out blocks from it, a chunk's count of live
// blocks holds this much more than its blocks: frees that come before the
// pack has counted its blocks in never bring the count to zero.
constexpr long long kFillingHold = 1LL << 40;

struct Chunk {
  std::atomic<long long> live;  // blocks not freed, plus the hold while filling
  Chunk* nextFree;
};
static_assert(sizeof(Chunk) <= kChunkHeaderBytes);

class ChunkRange {
 public:
  // Chunks are cut from the range in order, so that they fill large pages
  // one after the other: a song's messages then cost a fault per large page
  // instead of one per small page.
  ChunkRange() {
    if (!kPacksUseChunks) return;
    auto* reserved = static_cast<unsigned char*>(cMemPages_Reserve(kChunkRangeBytes));
    if (reserved == nullptr) return;
    const size_t skipped =
        (kLargePageBytes - reinterpret_cast<uintptr_t>(reserved) % kLargePageBytes) %
        kLargePageBytes;
    start_ = reserved + skipped;
    size_ = kChunkRangeBytes - skipped;
    cMemPages_AdviseLarge(start_, size_);
  }

  bool Owns(const void* block) const {
    return reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(start_) < size_;
  }

  Chunk* ChunkOf(const void* block) const {
    const size_t offset = static_cast<const unsigned char*>(block) - start_;
    return reinterpret_cast<Chunk*>(start_ + offset / kChunkBytes * kChunkBytes);
  }

  // A chunk no block lives in; NULL when the range is used up.
  Chunk* Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    Chunk* chunk = free_;
    if (chunk != nullptr) {
      free_ = chunk->nextFree;
      --freeCount_;
    } else if (used_ + kChunkBytes <= size_) {
      chunk = new (start_ + used_) Chunk{};
      used_ += kChunkBytes;
    }
    return chunk;
  }

  // Takes back a chunk whose blocks are all freed. The first free chunks
  // stay ready for the next song; the memory of the others goes back to
  // the system until they are used again.
  void Give(Chunk* chunk) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (freeCount_ >= kReadyFreeChunks) {
      cMemPages_Discard(reinterpret_cast<unsigned char*>(chunk) + kChunkHeaderBytes,
                        kChunkBytes - kChunkHeaderBytes);
    }
    chunk->nextFree = free_;
    free_ = chunk;
    ++freeCount_;
  }

  // Counts `change` blocks into the chunk, or out of it; the chunk comes
  // back when none is left.
  void Count(Chunk* chunk, long long change) {
    if (chunk->live.fetch_add(change, std::memory_order_acq_rel) + change == 0) Give(chunk);
  }

 private:
  unsigned char* start_ = nullptr;
  size_t size_ = 0;
  std::mutex mutex_;
  Chunk* free_ = nullptr;  // chunks given back, linked through nextFree
  size_t freeCount_ = 0;
  size_t used_ = 0;  // bytes of the range cut into chunks so far
};

// Never destroyed: blocks may be freed while the process exits.
ChunkRange& chunkRange() {
  static ChunkRange* range = new ChunkRange;
  return *range;
}

// A packed block moves to a heap block. What lies between the block and the
// end of its chunk is all the block can have held.
void* movePacked(void* block, size_t size) {
  void* moved = heapAlloc(size);
  if (moved == nullptr) return nullptr;
  ChunkRange& range = chunkRange();
  Chunk* chunk = range.ChunkOf(block);
  const size_t room = kChunkBytes - static_cast<size_t>(static_cast<unsigned char*>(block) -
                                                        reinterpret_cast<unsigned char*>(chunk));
  std::memcpy(moved, block, size < room ? size : room);
  range.Count(chunk, -1);
  return moved;
}

}  // namespace

void* cMemPack::AllocInNewChunk(size_t size) {
  if (size == 0) return Alloc(1);
  if (!kPacksUseChunks || size > kLargestPackedBlock) return cMem_Alloc(size);
  LetGo();
  Chunk* chunk = chunkRange().Take();
  if (chunk == nullptr) return cMem_Alloc(size);
  chunk->live.store(kFillingHold, std::memory_order_relaxed);
  chunk_ = chunk;
  next_ = reinterpret_cast<unsigned char*>(chunk) + kChunkHeaderBytes;
  end_ = reinterpret_cast<unsigned char*>(chunk) + kChunkBytes;
  return Alloc(size);
}

void cMemPack::LetGo() {
  if (chunk_ == nullptr) return;
  chunkRange().Count(static_cast<Chunk*>(chunk_), handedOut_ - kFillingHold);
  chunk_ = nullptr;
  next_ = end_ = nullptr;
  handedOut_ = 0;
}

namespace {

// Images (see cMem_AllocImage) are mappings of their own, aligned to large
// pages and whole large pages long, each starting with its record, after
// which its bytes follow. A table names the image of each large page of
// address space that an image takes, so that any address inside an image
// leads to its record: a first level of pointers to tables of the second
// level, made when first needed and kept.
constexpr size_t kAddressBits = 47;
constexpr size_t kLevelBits = (kAddressBits - kPageShift + 1) / 2;
constexpr size_t kLevelEntries = size_t{1} << kLevelBits;
constexpr size_t kImageRecordBytes = 64;

// Images smaller than this are heap blocks: copying what is needed of them
// costs less than a mapping of their own.
constexpr size_t kSmallestSharedImage = size_t{256} << 10;

// While a reader still refers to an image, the image's holds count this
// much more, so that frees of references it has not counted in yet never
// release it.
constexpr long long kReadingHold = 1LL << 40;

// An image is read whole, so each of its pages is touched once, and each
// small page costs a fault. A tail that fills at least this much of a
// large page takes the large page too: one fault instead of 128 or more,
// for at most three times the tail's bytes. A shorter tail keeps small
// pages, so that only what is read takes memory.
constexpr size_t kSmallestLargeTail = kLargePageBytes / 4;

// The bytes from the start of a mapping of `mapped` bytes (whole large
// pages) that `used` bytes of it should have in large pages.
size_t largePart(size_t used, size_t mapped) {
  const size_t tail = used % kLargePageBytes;
  return tail >= kSmallestLargeTail ? mapped : used - tail;
}

struct Image {
  std::atomic<long long> holds;  // the caller's, and each reference into it
  std::atomic<bool> shared;      // whether others may refer into it
  size_t mapped;                 // bytes of the mapping
  u32 size;                      // bytes of the image

  unsigned char* bytes() { return reinterpret_cast<unsigned char*>(this) + kImageRecordBytes; }
};
static_assert(sizeof(Image) <= kImageRecordBytes);

class ImageTable {
 public:
  // The image that holds the address, or NULL.
  Image* ImageOf(const void* block) const {
    const uintptr_t page = reinterpret_cast<uintptr_t>(block) >> kPageShift;
    if ((page >> (2 * kLevelBits)) != 0) return nullptr;
    const Level* level = first_[page >> kLevelBits].load(std::memory_order_acquire);
    return level != nullptr
               ? level->images[page & (kLevelEntries - 1)].load(std::memory_order_acquire)
               : nullptr;
  }

  // A new image of `size` bytes, held once; NULL when memory runs out.
  unsigned char* Make(u32 size) {
    const size_t mapped =
        (size_t{size} + kImageRecordBytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    void* start = cMemPages_MapAligned(mapped, kLargePageBytes);
    if (start == nullptr) return nullptr;
    cMemPages_AdviseLarge(start, largePart(size_t{size} + kImageRecordBytes, mapped));
    auto* image = new (start) Image{};
    image->holds.store(1, std::memory_order_relaxed);
    image->shared.store(true, std::memory_order_relaxed);
    image->mapped = mapped;
    image->size = size;
    if (!Name(image, image)) {
      Name(image, nullptr);
      cMemPages_Unmap(start, mapped);
      return nullptr;
    }
    return image->bytes();
  }

  // Counts holds into the image, or out of it; its mapping goes back to the
  // system when none is left.
  void Count(Image& image, long long change) {
    if (image.holds.fetch_add(change, std::memory_order_acq_rel) + change != 0) return;
    const size_t mapped = image.mapped;
    Name(&image, nullptr);
    cMemPages_Unmap(&image, mapped);
  }

 private:
  struct Level {
    std::atomic<Image*> images[kLevelEntries];
  };

  // Names `owner` (or none) as the image of every large page the image
  // takes; false when a table cannot be made.
  bool Name(Image* image, Image* owner) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(image) >> kPageShift;
    const uintptr_t end = first + image->mapped / kLargePageBytes;
    for (uintptr_t page = first; page < end; ++page) {
      Level* level = LevelOf(page);
      if (level == nullptr) return false;
      level->images[page & (kLevelEntries - 1)].store(owner, std::memory_order_release);
    }
    return true;
  }

  Level* LevelOf(uintptr_t page) {
    std::atomic<Level*>& slot = first_[page >> kLevelBits];
    Level* level = slot.load(std::memory_order_acquire);
    if (level != nullptr) return level;
    const std::lock_guard<std::mutex> lock(mutex_);
    level = slot.load(std::memory_order_acquire);
    if (level == nullptr) {
      level = static_cast<Level*>(heapCalloc(1, sizeof(Level)));
      slot.store(level, std::memory_order_release);
    }
    return level;
  }

  std::mutex mutex_;
  std::atomic<Level*> first_[kLevelEntries] = {};
};

// Never destroyed: images may be freed while the process exits.
ImageTable& imageTable() {
  static ImageTable* table = new ImageTable;
  return *table;
}

// An image block moves to a heap block with what the image holds from the
// block on.
void* moveFromImage(Image& image, void* block, size_t size) {
  void* moved = heapAlloc(size);
  if (moved == nullptr) return nullptr;
  const size_t room =
      static_cast<size_t>(image.bytes() + image.size - static_cast<unsigned char*>(block));
  std::memcpy(moved, block, size < room ? size : room);
  imageTable().Count(image, -1);
  return moved;
}

}  // namespace

SONAKIT_API void cMem_Free(void* block) {
  if (block == nullptr) return;
  ChunkRange& range = chunkRange();
  if (range.Owns(block)) {
    range.Count(range.ChunkOf(block), -1);
  } else if (Image* image = imageTable().ImageOf(block)) {
    imageTable().Count(*image, -1);
  } else {
    heapFree(block);
  }
}

void cMemFreeRun::Free(void* block) {
  ChunkRange& range = chunkRange();
  if (!range.Owns(block)) {
    cMem_Free(block);
    return;
  }
  Chunk* chunk = range.ChunkOf(block);
  if (chunk != chunk_) {
    Flush();
    chunk_ = chunk;
  }
  ++freed_;
}

void cMemFreeRun::Flush() {
  if (chunk_ != nullptr) chunkRange().Count(static_cast<Chunk*>(chunk_), -freed_);
  chunk_ = nullptr;
  freed_ = 0;
}

SONAKIT_API u8* cMem_AllocImage(u32 size) {
  if (kImagesShared && size >= kSmallestSharedImage) {
    if (u8* image = imageTable().Make(size)) return image;
  }
  return static_cast<u8*>(cMem_Alloc(size));
}

cMemImageUse::cMemImageUse(const u8* image, u32 size) {
  Image* record = image != nullptr ? imageTable().ImageOf(image) : nullptr;
  if (record == nullptr || record->bytes() != image || size > record->size ||
      !record->shared.load(std::memory_order_acquire)) {
    return;
  }
  image_ = record;
  imageTable().Count(*record, kReadingHold);
}

cMemImageUse::~cMemImageUse() {
  if (image_ != nullptr) imageTable().Count(*static_cast<Image*>(image_), referred_ - kReadingHold);
}

void cMemImageUse::KeepToItself() {
  if (image_ != nullptr)
    static_cast<Image*>(image_)->shared.store(false, std::memory_order_release);
}

void* cMem_Alloc(size_t size) { return heapAlloc(size == 0 ? 1 : size); }

void* cMem_Calloc(size_t count, size_t size) {
  return heapCalloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
}

void* cMem_Realloc(void* block, size_t size) {
  if (size == 0) size = 1;
  if (chunkRange().Owns(block)) return movePacked(block, size);
  if (Image* image = imageTable().ImageOf(block)) return moveFromImage(*image, block, size);
  return heapRealloc(block, size);
}
