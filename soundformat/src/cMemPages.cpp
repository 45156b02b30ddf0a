// The system's side of the library's heap (Linux: transparent huge pages).
#include "cMemPages.h"

#include <sys/mman.h>

void cMemPages_AdviseLarge(void* start, size_t size) {
#ifdef MADV_HUGEPAGE
  madvise(start, size, MADV_HUGEPAGE);
#else
  (void)start;
  (void)size;
#endif
}
