// The POSIX side of the library's heap: anonymous mappings, and transparent
// huge pages where the system has them.
#include "base/cMemPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr uintptr_t kLargePageBytes = uintptr_t{2} << 20;

// The [first, end) pages of the given size that lie wholly inside the range.
struct PageSpan {
  uintptr_t first;
  uintptr_t end;

  PageSpan(void* start, size_t size, uintptr_t pageBytes)
      : first((reinterpret_cast<uintptr_t>(start) + pageBytes - 1) & ~(pageBytes - 1)),
        end((reinterpret_cast<uintptr_t>(start) + size) & ~(pageBytes - 1)) {}

  bool empty() const { return end <= first; }
  void* start() const { return reinterpret_cast<void*>(first); }
  size_t size() const { return end - first; }
};

}  // namespace

void cMemPages_AdviseLarge(void* start, size_t size) {
#ifdef MADV_HUGEPAGE
  const PageSpan pages(start, size, kLargePageBytes);
  if (!pages.empty()) madvise(pages.start(), pages.size(), MADV_HUGEPAGE);
#else
  (void)start;
  (void)size;
#endif
}

void* cMemPages_Reserve(size_t size) {
  void* range = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return range == MAP_FAILED ? nullptr : range;
}

void cMemPages_Discard(void* start, size_t size) {
  const PageSpan pages(start, size, static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)));
  if (pages.empty()) return;
#ifdef MADV_FREE
  // Taken only when the system needs the memory: cheap to reuse until then.
  if (madvise(pages.start(), pages.size(), MADV_FREE) == 0) return;
#endif
  madvise(pages.start(), pages.size(), MADV_DONTNEED);
}

void* cMemPages_MapAligned(size_t size, size_t alignment) {
  if (size > SIZE_MAX - alignment) return nullptr;
  void* range =
      mmap(nullptr, size + alignment, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (range == MAP_FAILED) return nullptr;
  const uintptr_t first = reinterpret_cast<uintptr_t>(range);
  const uintptr_t start = (first + alignment - 1) & ~(uintptr_t{alignment} - 1);
  if (start != first) munmap(range, start - first);
  const size_t tail = alignment - (start - first);
  if (tail != 0) munmap(reinterpret_cast<void*>(start + size), tail);
  return reinterpret_cast<void*>(start);
}

void cMemPages_Unmap(void* start, size_t size) { munmap(start, size); }
