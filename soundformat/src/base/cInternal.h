// Internal helpers shared by the library's modules; nothing here is exported.
#ifndef SONAKIT_CINTERNAL_H
#define SONAKIT_CINTERNAL_H

#include <cstddef>

#include "sonakit/cBuffer.h"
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

// Frees blocks one after another, as cMem_Free does; packed blocks of one
// chunk that come in a row, such as the messages of a song's track, are
// counted out of their chunk at once when the run moves on or ends.
class cMemFreeRun {
 public:
  cMemFreeRun() = default;
  ~cMemFreeRun() { Flush(); }
  cMemFreeRun(const cMemFreeRun&) = delete;
  cMemFreeRun& operator=(const cMemFreeRun&) = delete;

  void Free(void* block);

 private:
  void Flush();

  void* chunk_ = nullptr;
  long long freed_ = 0;  // blocks of the chunk freed and not yet counted out
};

// A reader's or builder's use of an image of cMem_AllocImage: blocks that
// refer into the image instead of copying from it. Only an image read from
// its start and still shared can be referred into (Active); each reference
// is a block of its own for everyone else, freed on its own with cMem_Free
// and moved by cMem_Realloc, and the image lives while one is left.
class cMemImageUse {
 public:
  cMemImageUse(const u8* image, u32 size);
  ~cMemImageUse();
  cMemImageUse(const cMemImageUse&) = delete;
  cMemImageUse& operator=(const cMemImageUse&) = delete;

  bool Active() const { return image_ != nullptr; }
  // A block of the image that starts at `at`.
  u8* Refer(const u8* at) {
    ++referred_;
    return const_cast<u8*>(at);
  }
  // Nobody else may refer into the image from now on: the blocks given
  // here may have their bytes changed.
  void KeepToItself();

 private:
  void* image_ = nullptr;
  long long referred_ = 0;
};

// Bytes handed in order to a caller's write function, gathered in a buffer
// so that the function sees few pieces; a piece as large as half the buffer
// goes to it as it stands. Every call fails from the first refused piece on.
class cWriteStream {
 public:
  cWriteStream(cWriteFunction write, void* context);
  ~cWriteStream();
  cWriteStream(const cWriteStream&) = delete;
  cWriteStream& operator=(const cWriteStream&) = delete;

  bool Put(const u8* bytes, u32 count);
  // Hands over what is gathered.
  bool Finish();

 private:
  bool Pass(const u8* bytes, u32 count);

  cWriteFunction write_;
  void* context_;
  u8* buffer_;
  u32 capacity_;
  u32 used_ = 0;
  bool failed_ = false;
};

// Reports the bytes a reader has left to the progress callback installed
// with cBuffer_SetCallBack, if any.
void cBuffer_ReportProgress(u32 remaining);

// CRC-32 (reflected 0xEDB88320, start 0xFFFFFFFF, result complemented).
u32 cCrc_Compute(const u8* bytes, u32 length);

#endif
