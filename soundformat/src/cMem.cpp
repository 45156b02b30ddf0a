#include "sonakit/cMem.h"

#include "cInternal.h"

// The library's heap. A decoded song holds one small block per event, so
// the heap is a small-block allocator (mimalloc). Sanitized builds use the C
// heap, whose blocks the sanitizers track.
#ifdef SONAKIT_PLAIN_HEAP
#include <cstdlib>
#define SONAKIT_HEAP(name) std::name
#else
#include <mimalloc.h>
#define SONAKIT_HEAP(name) mi_##name

namespace {

// Freed memory stays with the heap for a second before it goes back to the
// system, so that songs and images handled one after another reuse it
// instead of mapping fresh pages each time.
constexpr long kReturnDelayMilliseconds = 1000;

const bool heapConfigured = [] {
  mi_option_set(mi_option_decommit_delay, kReturnDelayMilliseconds);
  return true;
}();

}  // namespace
#endif

void* cMem_Alloc(size_t size) { return SONAKIT_HEAP(malloc)(size == 0 ? 1 : size); }

void* cMem_Calloc(size_t count, size_t size) {
  return SONAKIT_HEAP(calloc)(count == 0 ? 1 : count, size == 0 ? 1 : size);
}

void* cMem_Realloc(void* block, size_t size) {
  return SONAKIT_HEAP(realloc)(block, size == 0 ? 1 : size);
}

SONAKIT_API void cMem_Free(void* block) { SONAKIT_HEAP(free)(block); }
