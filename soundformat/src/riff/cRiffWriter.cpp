#include "riff/cRiffWriter.h"

#include "riff/cFourCC.h"

uint64_t cRiff_ListBytes(const cDlsList* list) {
  if (list == nullptr) return 8;
  uint64_t length = 12;
  for (u32 i = 0; i < list->chunkCount && length <= cRIFF_LARGEST_IMAGE; ++i) {
    length += cRiff_ChunkBytes(*list->chunks[i]);
  }
  for (u32 i = 0; i < list->listCount && length <= cRIFF_LARGEST_IMAGE; ++i) {
    length += cRiff_ListBytes(list->lists[i]);
  }
  return length <= cRIFF_LARGEST_IMAGE ? length : cRIFF_LARGEST_IMAGE + 1;
}

void cRiffWriter::chunk(const cDlsChunk& chunk) {
  cBuffer_SetIntBE(&at, chunk.id);
  cBuffer_SetIntLE(&at, chunk.size);
  cBuffer_SetByteN(&at, chunk.data, chunk.size);
  if ((chunk.size & 1u) != 0) cBuffer_SetByte(&at, 0);
  ++chunksWritten;
  if (progress != nullptr) progress(chunksWritten);
}

void cRiffWriter::list(const cDlsList* list) {
  cBuffer_SetIntBE(&at, cID_LIST);
  u8* sizeField = at;
  cBuffer_SetIntLE(&at, 0);
  if (list == nullptr) return;
  cBuffer_SetIntBE(&at, list->type);
  for (u32 i = 0; i < list->chunkCount; ++i) chunk(*list->chunks[i]);
  for (u32 i = 0; i < list->listCount; ++i) this->list(list->lists[i]);
  cBuffer_SetIntLE(&sizeField, static_cast<u32>(at - sizeField - 4));
}
