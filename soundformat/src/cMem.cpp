#include "sonakit/cMem.h"

#include "cInternal.h"

// The library's heap. A decoded song or collection holds many small blocks,
// so the heap is a small-block allocator (mimalloc). Sanitized builds use the
// C heap, whose blocks the sanitizers track.
#ifdef SONAKIT_PLAIN_HEAP
#include <cstdlib>

namespace {

void* heapAlloc(size_t size) { return std::malloc(size); }
void* heapCalloc(size_t count, size_t size) { return std::calloc(count, size); }
void* heapRealloc(void* block, size_t size) { return std::realloc(block, size); }

}  // namespace

SONAKIT_API void cMem_Free(void* block) { std::free(block); }
#else
#include <mimalloc.h>

#include <cstdint>
#include <cstring>

#include "cMemPages.h"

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

}  // namespace

SONAKIT_API void cMem_Free(void* block) { mi_free(block); }
#endif

void* cMem_Alloc(size_t size) { return heapAlloc(size == 0 ? 1 : size); }

void* cMem_Calloc(size_t count, size_t size) {
  return heapCalloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
}

void* cMem_Realloc(void* block, size_t size) { return heapRealloc(block, size == 0 ? 1 : size); }
