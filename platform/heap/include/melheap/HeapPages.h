// The heap in large pages. A fresh page costs a fault on first touch, and the
// start-up of a windowed program touches thousands of small ones; backed by
// 2 MiB pages the same heap costs a few faults. Called once, first thing in
// main, before the toolkit fills the heap; from the main thread only.
#ifndef MELHEAP_HEAP_PAGES_H
#define MELHEAP_HEAP_PAGES_H

#include <cstddef>

namespace melheap {

// The heap grows in steps of this size; a block up to this size that the
// heap cannot hold grows it, a larger one is mapped on its own.
constexpr std::size_t kHeapStep = std::size_t(32) << 20;

// Sets that growth, grows the heap by one step now and asks the kernel to
// back the new step with large pages. False where the allocator is not the C
// library's own heap (a sanitizer's, another C library), and then nothing
// changes; also false when the heap could not grow in place or the kernel
// refuses the advice, and then only the growth is set.
bool UseLargeHeapPages();

}  // namespace melheap

#endif
