#include "melheap/HeapPages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace melheap {

#if defined(__GLIBC__)

namespace {

// Memory above twice the step at the heap's top goes back to the system.
constexpr std::size_t kTrimAbove = 2 * kHeapStep;
// A block larger than the heap's free top at start, so that taking it grows
// the heap: by the block and one step.
constexpr std::size_t kGrowingBlock = kHeapStep / 2;

bool SetGrowth() {
  // mallopt answers 1 on success; a sanitizer's allocator answers 0.
  return mallopt(M_TOP_PAD, static_cast<int>(kHeapStep)) == 1 &&
         mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapStep)) == 1 &&
         mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimAbove)) == 1;
}

std::uintptr_t PageStart(std::uintptr_t address) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return address & ~(page - 1);
}

}  // namespace

bool UseLargeHeapPages() {
  if (!SetGrowth()) return false;
  const auto oldEnd = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* block = std::malloc(kGrowingBlock);
  const auto newEnd = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  // Freed, the block joins the heap's top, which the trim setting keeps.
  std::free(block);
  // The heap must have grown in place around the block; one that could not
  // has gone to separate mappings.
  const std::uintptr_t end = start + kGrowingBlock;
  if (block == nullptr || end <= oldEnd || end > newEnd) return false;
  const std::uintptr_t from = PageStart(start);
  return madvise(reinterpret_cast<void*>(from), newEnd - from, MADV_HUGEPAGE) == 0;
}

#else

bool UseLargeHeapPages() { return false; }

#endif

}  // namespace melheap
