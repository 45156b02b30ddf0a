// Writing chunk trees as RIFF items: the lengths they take and the writer
// that the DLS and WAV image writers share. Nothing here is exported.
#ifndef SONAKIT_CRIFFWRITER_H
#define SONAKIT_CRIFFWRITER_H

#include <cstdint>

#include "sonakit/cBuffer.h"
#include "sonakit/cDlsTree.h"

// The largest length an image (and so any item in it) can have.
constexpr uint64_t cRIFF_LARGEST_IMAGE = UINT32_MAX;

// Bytes a chunk takes: header, data and the pad byte after odd data.
inline uint64_t cRiff_ChunkBytes(const cDlsChunk& chunk) {
  return 8 + uint64_t{chunk.size} + (chunk.size & 1u);
}

// Bytes a list takes with its header: 8 for a missing list, written as a bare
// "LIST" header. A list too long for an image gives one more than
// cRIFF_LARGEST_IMAGE, so that a huge tree cannot overflow the sum.
uint64_t cRiff_ListBytes(const cDlsList* list);

// Where a writer's bytes go, in order; false stops the writing.
class cRiffOutput {
 public:
  virtual bool put(const u8* bytes, u32 count) = 0;

 protected:
  ~cRiffOutput() = default;
};

// Into a buffer sized for the bytes beforehand.
class cRiffBufferOutput final : public cRiffOutput {
 public:
  explicit cRiffBufferOutput(u8* at) : at_(at) {}
  bool put(const u8* bytes, u32 count) override;

 private:
  u8* at_;
};

// Writes items, calling the progress callback, when there is one, with the
// count of chunks written so far after each chunk. Every size field is known
// before its item is written, so the bytes go out strictly in order.
struct cRiffWriter {
  cRiffOutput& out;
  u32 chunksWritten;
  cProgressCallback progress;

  // An item header: the id big-endian, the size little-endian.
  bool header(u32 id, u32 size);
  bool chunk(const cDlsChunk& chunk);
  // "LIST", its size, then the type, the chunks and the sublists.
  bool list(const cDlsList* list);
};

#endif
