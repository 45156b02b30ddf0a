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

bool cRiffBufferOutput::put(const u8* bytes, u32 count) {
  cBuffer_SetByteN(&at_, bytes, count);
  return true;
}

bool cRiffWriter::header(u32 id, u32 size) {
  u8 bytes[8];
  u8* at = bytes;
  cBuffer_SetIntBE(&at, id);
  cBuffer_SetIntLE(&at, size);
  return out.put(bytes, sizeof bytes);
}

bool cRiffWriter::chunk(const cDlsChunk& chunk) {
  static const u8 kPad = 0;
  if (!header(chunk.id, chunk.size) || !out.put(chunk.data, chunk.size)) return false;
  if ((chunk.size & 1u) != 0 && !out.put(&kPad, 1)) return false;
  ++chunksWritten;
  if (progress != nullptr) progress(chunksWritten);
  return true;
}

bool cRiffWriter::list(const cDlsList* list) {
  if (list == nullptr) return header(cID_LIST, 0);
  u8 type[4];
  u8* at = type;
  cBuffer_SetIntBE(&at, list->type);
  if (!header(cID_LIST, static_cast<u32>(cRiff_ListBytes(list) - 8)) || !out.put(type, 4)) {
    return false;
  }
  for (u32 i = 0; i < list->chunkCount; ++i) {
    if (!chunk(*list->chunks[i])) return false;
  }
  for (u32 i = 0; i < list->listCount; ++i) {
    if (!this->list(list->lists[i])) return false;
  }
  return true;
}
