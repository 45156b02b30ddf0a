// Internal helpers shared by the library's modules; nothing here is exported.
#ifndef SONAKIT_CINTERNAL_H
#define SONAKIT_CINTERNAL_H

#include <cstddef>

#include "sonakit/cTypes.h"

// The library's own heap. Blocks handed to callers come from here and go back
// through cMem_Free.
void* cMem_Alloc(size_t size);
void* cMem_Calloc(size_t count, size_t size);
// Grows or shrinks a block; on failure returns NULL and leaves the block alone.
// A size of 0 yields a valid (minimal) block, never NULL for success.
void* cMem_Realloc(void* block, size_t size);

// Small blocks handed out one after another by one thread, such as the
// messages of a song being read, packed side by side in shared chunks of the
// heap instead of taking a heap block each. Every block is still a block of
// its own for everyone else: it is freed on its own with cMem_Free, from any
// thread, and cMem_Realloc moves it. A chunk goes back to the heap once the
// pack has moved past it and each of its blocks has been freed. A pack that
// cannot have a chunk (or a block too large for one) hands out heap blocks.
class cMemPack {
 public:
  cMemPack() = default;
  ~cMemPack() { LetGo(); }
  cMemPack(const cMemPack&) = delete;
  cMemPack& operator=(const cMemPack&) = delete;

  // A block of `size` bytes (of one byte for 0); NULL when memory runs out.
  void* Alloc(size_t size) {
    if (size == 0 || size > static_cast<size_t>(end_ - next_)) return AllocInNewChunk(size);
    void* block = next_;
    next_ += size;
    ++handedOut_;
    return block;
  }

 private:
  void* AllocInNewChunk(size_t size);
  // Counts the blocks handed out into the current chunk and leaves it.
  void LetGo();

  unsigned char* next_ = nullptr;
  unsigned char* end_ = nullptr;
  void* chunk_ = nullptr;
  long long handedOut_ = 0;  // blocks of the current chunk not yet counted in it
};

// Reports the bytes a reader has left to the progress callback installed
// with cBuffer_SetCallBack, if any.
void cBuffer_ReportProgress(u32 remaining);

// CRC-32 (reflected 0xEDB88320, start 0xFFFFFFFF, result complemented).
u32 cCrc_Compute(const u8* bytes, u32 length);

#endif
