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

// Writes items into a buffer sized for them beforehand, calling the progress
// callback, when there is one, with the count of chunks written so far after
// each chunk.
struct cRiffWriter {
  u8* at;
  u32 chunksWritten;
  cProgressCallback progress;

  void chunk(const cDlsChunk& chunk);
  // "LIST", its size, then the type, the chunks and the sublists.
  void list(const cDlsList* list);
};

#endif
