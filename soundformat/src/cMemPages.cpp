// The system's side of the library's heap (Linux: transparent huge pages).
#include "cMemPages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr uintptr_t kLargePageBytes = uintptr_t{2} << 20;

}  // namespace

void cMemPages_AdviseLarge(void* start, size_t size) {
#ifdef MADV_HUGEPAGE
  // The large pages that lie wholly inside the range.
  const uintptr_t first =
      (reinterpret_cast<uintptr_t>(start) + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) & ~(kLargePageBytes - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)start;
  (void)size;
#endif
}
