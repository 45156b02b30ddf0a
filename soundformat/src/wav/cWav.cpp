/*
 * Builds, reads and edits a wave held as a tree of RIFF chunks, and writes it out as a memory
 * image. Format and samples live in the tree alone, so the accessors look their chunk up by id and
 * keep no state between calls. Setters hand a fresh block to the last chunk with the id. Cutting
 * and overwriting first read the format, which turns frame numbers into byte offsets. Changes of a
 * chunk's length go through cWav_ReplaceChunkData or cWav_ShrinkChunkData, which keep the size
 * fields in step with the block.
 */
#include "sonakit/cWav.h"

#include <cstring>

#include "base/cInternal.h"
#include "riff/cRiffTree.h"
#include "riff/cRiffWriter.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"
#include "wav/cWavInternal.h"

namespace {

// Nine 32-bit fields come before the loops, 9 x 4 = 36 bytes, and a loop is six such fields, 6 x 4
// = 24 bytes.
constexpr u32 kSmplHeaderBytes = 36;
constexpr u32 kSmplLoopBytes = 24;

cBool fail(u32 kind) {
  cError_SetError(C_ERROR(cMODULE_WAV, kind));
  return 0;
}

// Replaces an error left by an earlier call. cWav_GetDuration needs this, since its 0.0 can mean
// an empty wave as well as a failure.
cBool succeed() {
  cError_SetError(C_ERROR(cMODULE_WAV, cKIND_SUCCESS));
  return 1;
}

// Scans backwards so that the last of several chunks with the id wins. The index is used less one
// because an unsigned counter cannot go below 0 to end the loop.
cDlsChunk* lastChunk(cDlsList* list, u32 id) {
  for (u32 i = list->chunkCount; i > 0; --i) {
    if (list->chunks[i - 1]->id == id) return list->chunks[i - 1];
  }
  return nullptr;
}

// The root's last chunk with the given id, or a new one appended for it.
cDlsChunk* lastOrNewChunk(cDlsRoot* root, u32 id) {
  cDlsChunk* chunk = lastChunk(root, id);
  if (chunk != nullptr) return chunk;
  chunk = cDls_AddChunk(&root->chunks, &root->chunkCount);
  // cDls_AddChunk is not told the id; without this line later lookups would miss the chunk.
  if (chunk != nullptr) chunk->id = id;
  return chunk;
}

// Hands the block over to the root's last chunk with the given id (a new one
// when there is none); the block is released when no chunk can be added.
cBool storeInLastChunk(cDlsRoot* root, u32 id, u8* block, u32 size) {
  // The block belongs to this function on both paths, so callers must not free it after a failure.
  cDlsChunk* chunk = lastOrNewChunk(root, id);
  if (chunk == nullptr) {
    cMem_Free(block);
    return fail(cKIND_NO_MEMORY);
  }
  cWav_ReplaceChunkData(chunk, block, size);
  return 1;
}

// The 16 format bytes, little-endian.
void writeFormat(u8* bytes, const cWavFormat& format) {
  // The setters advance cursor, so the order of the calls is the layout: 2 + 2 + 4 + 4 + 2 + 2 =
  // 16 bytes, which the caller must have room for.
  u8* cursor = bytes;
  cBuffer_SetShortLE(&cursor, format.formatTag);
  cBuffer_SetShortLE(&cursor, format.channels);
  cBuffer_SetIntLE(&cursor, format.samplesPerSec);
  cBuffer_SetIntLE(&cursor, format.avgBytesPerSec);
  cBuffer_SetShortLE(&cursor, format.blockAlign);
  cBuffer_SetShortLE(&cursor, format.bitsPerSample);
}

u8* copyOf(const u8* bytes, u32 size) {
  auto* copy = static_cast<u8*>(cMem_Alloc(size));
  if (copy != nullptr) std::memcpy(copy, bytes, size);
  return copy;
}

}  // namespace

bool cWav_ReadFormat(cDlsRoot* root, cWavFormat* format) {
  if (root == nullptr) return false;
  const cDlsChunk* chunk = cDls_GetChunk(root, cID_FMT);
  // A longer chunk is accepted, and its extra bytes are ignored. *format stays untouched when the
  // result is false.
  if (chunk == nullptr || chunk->size < kWavFormatBytes || chunk->data == nullptr) return false;
  const u8* cursor = chunk->data;
  format->formatTag = cBuffer_GetShortLE(&cursor);
  format->channels = cBuffer_GetShortLE(&cursor);
  format->samplesPerSec = cBuffer_GetIntLE(&cursor);
  format->avgBytesPerSec = cBuffer_GetIntLE(&cursor);
  format->blockAlign = cBuffer_GetShortLE(&cursor);
  format->bitsPerSample = cBuffer_GetShortLE(&cursor);
  return true;
}

void cWav_StoreFormat(cDlsRoot* root, const cWavFormat& format) {
  writeFormat(cDls_GetChunk(root, cID_FMT)->data, format);
}

void cWav_ReplaceChunkData(cDlsChunk* chunk, u8* block, u32 size) {
  // The old block is freed first, so the new one must not be, or point into, the chunk's current
  // data.
  cMem_Free(chunk->data);
  chunk->data = block;
  chunk->size = size;
  // The 8 bytes are the id and size fields, so 100 data bytes give 108. A pad byte is not counted
  // here; cRiff_ChunkBytes derives it from size when an image is made.
  chunk->sizeWithHeader = size + 8;
  chunk->padded = 0;
}

void cWav_ShrinkChunkData(cDlsChunk* chunk, u32 size) {
  // The bytes to keep must already be at the front of the block, as only its tail is given up.
  chunk->size = size;
  chunk->sizeWithHeader = size + 8;
  chunk->padded = 0;
  // A refused shrink leaves the larger block, which still holds the data.
  void* smaller = cMem_Realloc(chunk->data, size);
  if (smaller != nullptr) chunk->data = static_cast<u8*>(smaller);
}

SONAKIT_API cDlsRoot* cWav_New(void) {
  cDlsRoot* root = cDls_New();
  if (root == nullptr) fail(cKIND_NO_MEMORY);
  return root;
}

SONAKIT_API void cWav_Delete(cDlsRoot* root) { cDls_Delete(root); }

SONAKIT_API void cWav_DeleteChunk(cDlsChunk** chunks, u32 count) {
  cDls_DeleteChunk(chunks, count);
}

SONAKIT_API void cWav_DeleteList(cDlsList** lists, u32 count) { cDls_DeleteList(lists, count); }

SONAKIT_API cDlsChunk* cWav_AddChunk(cDlsChunk*** chunks, u32* count) {
  return cDls_AddChunk(chunks, count);
}

SONAKIT_API cDlsList* cWav_AddList(cDlsList*** lists, u32* count) {
  cDlsList* list = cDls_AddList(lists, count);
  if (list == nullptr) fail(cKIND_NO_MEMORY);
  return list;
}

SONAKIT_API cWavFormat* cWav_NewInfo(void) {
  auto* format = static_cast<cWavFormat*>(cMem_Calloc(1, sizeof(cWavFormat)));
  if (format == nullptr) fail(cKIND_NO_MEMORY);
  return format;
}

SONAKIT_API cWavFormat* cWav_GetInfo(cDlsRoot* root) {
  // Reading into a local first avoids an allocation when there is no format. The result is a
  // separate copy, so changes to it reach the root only through cWav_SetInfo.
  cWavFormat read;
  if (!cWav_ReadFormat(root, &read)) return nullptr;
  auto* format = static_cast<cWavFormat*>(cMem_Alloc(sizeof(cWavFormat)));
  if (format != nullptr) *format = read;
  return format;
}

SONAKIT_API cBool cWav_SetInfo(cDlsRoot* root, const cWavFormat* format) {
  if (root == nullptr || format == nullptr) return 0;
  auto* bytes = static_cast<u8*>(cMem_Alloc(kWavFormatBytes));
  if (bytes == nullptr) return fail(cKIND_NO_MEMORY);
  // The chunk gets a new 16-byte block, so further bytes of a longer format chunk are dropped,
  // whereas cWav_StoreFormat keeps them.
  writeFormat(bytes, *format);
  return storeInLastChunk(root, cID_FMT, bytes, kWavFormatBytes);
}

SONAKIT_API cBool cWav_CheckInfo(cWavFormat* format) {
  // For 2 channels of 16 bits at 44100 Hz the derived fields are 4 and 176400. Both are
  // overwritten in any case, so a result of 0 means that they have just been changed, not that the
  // call failed.
  const u16 blockAlign = static_cast<u16>(cWav_FrameSize(*format));
  const u32 bytesPerSec = u32{blockAlign} * format->samplesPerSec;
  const bool consistent = format->blockAlign == blockAlign && format->avgBytesPerSec == bytesPerSec;
  format->blockAlign = blockAlign;
  format->avgBytesPerSec = bytesPerSec;
  return consistent ? 1 : 0;
}

SONAKIT_API u32 cWav_GetDataSize(cDlsRoot* root) {
  const cDlsChunk* chunk = cDls_GetChunk(root, cID_DATA);
  return chunk != nullptr ? chunk->size : 0;
}

SONAKIT_API u8* cWav_GetData(cDlsRoot* root) {
  cDlsChunk* chunk = cDls_GetChunk(root, cID_DATA);
  // Points into the tree, so it goes stale once the chunk's data is replaced or shrunk.
  return chunk != nullptr ? chunk->data : nullptr;
}

SONAKIT_API cBool cWav_SetData(cDlsRoot* root, const u8* bytes, u32 size) {
  if (root == nullptr || bytes == nullptr || size == 0) return 0;
  // The caller keeps its bytes. They may even be the wave's own data, which is freed only after
  // this copy is made.
  u8* copy = copyOf(bytes, size);
  if (copy == nullptr) return fail(cKIND_NO_MEMORY);
  return storeInLastChunk(root, cID_DATA, copy, size);
}

SONAKIT_API cWavSmpl* cWav_GetSmpl(cDlsRoot* root) {
  const cDlsChunk* chunk = cDls_GetChunk(root, cID_SMPL);
  if (chunk == nullptr || chunk->size < kSmplHeaderBytes || chunk->data == nullptr) return nullptr;
  const u8* cursor = chunk->data;
  u32 header[9];
  for (u32& field : header) field = cBuffer_GetIntLE(&cursor);
  // Two loops need 36 + 2 x 24 = 84 bytes, so a chunk of 83 is refused below.
  const u32 loopCount = header[7];
  // The announced loops must lie within the chunk; counted in 64 bits so a
  // huge count cannot wrap around.
  if (kSmplHeaderBytes + u64{loopCount} * kSmplLoopBytes > chunk->size) return nullptr;
  // Zeroed memory leaves loops null for a chunk without loops; otherwise loops is a second block
  // beside this one.
  auto* smpl = static_cast<cWavSmpl*>(cMem_Calloc(1, sizeof(cWavSmpl)));
  if (smpl == nullptr) {
    fail(cKIND_NO_MEMORY);
    return nullptr;
  }
  if (loopCount > 0) {
    smpl->loops = static_cast<cWavSmplLoop*>(cMem_Alloc(loopCount * sizeof(cWavSmplLoop)));
    if (smpl->loops == nullptr) {
      cMem_Free(smpl);
      fail(cKIND_NO_MEMORY);
      return nullptr;
    }
  }
  smpl->manufacturer = header[0];
  smpl->product = header[1];
  smpl->samplePeriod = header[2];
  smpl->midiUnityNote = header[3];
  smpl->midiPitchFraction = header[4];
  smpl->smpteFormat = header[5];
  smpl->smpteOffset = header[6];
  smpl->sampleLoops = header[7];
  smpl->samplerData = header[8];
  for (u32 i = 0; i < loopCount; ++i) {
    cWavSmplLoop& loop = smpl->loops[i];
    loop.cuePointId = cBuffer_GetIntLE(&cursor);
    loop.type = cBuffer_GetIntLE(&cursor);
    loop.start = cBuffer_GetIntLE(&cursor);
    loop.end = cBuffer_GetIntLE(&cursor);
    loop.fraction = cBuffer_GetIntLE(&cursor);
    loop.playCount = cBuffer_GetIntLE(&cursor);
  }
  return smpl;
}

SONAKIT_API double cWav_GetDuration(cDlsRoot* root) {
  cWavFormat format;
  if (!cWav_ReadFormat(root, &format)) {
    fail(cKIND_BAD_ARGUMENT);
    return 0.0;
  }
  if (!cWav_HasUsableFrames(format)) {
    fail(cKIND_BAD_DATA);
    return 0.0;
  }
  // Dividing as doubles counts a trailing partial frame as a fraction. 176400 bytes of 16-bit
  // stereo are 44100 frames, which at 44100 Hz last 1000 milliseconds.
  const double frames =
      static_cast<double>(cWav_GetDataSize(root)) / format.channels / (format.bitsPerSample / 8u);
  succeed();
  return frames / format.samplesPerSec * 1000.0;
}

SONAKIT_API cBool cWav_Cut(cDlsRoot* root, u32 firstFrame, u32 lastFrame) {
  cWavFormat format;
  if (lastFrame < firstFrame || !cWav_ReadFormat(root, &format)) {
    return fail(cKIND_BAD_ARGUMENT);
  }
  const u32 frameSize = cWav_FrameSize(format);
  if (frameSize == 0) return fail(cKIND_BAD_DATA);
  cDlsChunk* data = cDls_GetChunk(root, cID_DATA);
  // A missing chunk counts as 0 frames, so the range check below also keeps a null data from being
  // used.
  const u32 frames = data != nullptr ? data->size / frameSize : 0;
  if (lastFrame >= frames) return fail(cKIND_BAD_ARGUMENT);
  // lastFrame < frames, so every offset below stays within the data.
  const u32 cutFrom = firstFrame * frameSize;
  // Both ends of the range are cut. With 4-byte frames and 40 bytes, cutting frames 2 to 4 gives
  // cutFrom 8 and keepFrom 20, so 20 bytes move down and 28 remain.
  const u32 keepFrom = (lastFrame + 1) * frameSize;
  std::memmove(data->data + cutFrom, data->data + keepFrom, data->size - keepFrom);
  cWav_ShrinkChunkData(data, data->size - (keepFrom - cutFrom));
  return succeed();
}

SONAKIT_API cBool cWav_ReplaceAt(cDlsRoot* source, cDlsRoot* destination, u32 frameOffset) {
  cWavFormat from;
  cWavFormat to;
  // Samples are copied as raw bytes, so width and channel count must agree; the rates are not
  // compared.
  if (!cWav_ReadFormat(source, &from) || !cWav_ReadFormat(destination, &to) ||
      from.bitsPerSample != to.bitsPerSample || from.channels != to.channels) {
    return fail(cKIND_BAD_ARGUMENT);
  }
  const u32 sourceSize = cWav_GetDataSize(source);
  const u64 at = u64{frameOffset} * cWav_FrameSize(to);
  // The source must fit whole, because the destination is never lengthened.
  if (at + sourceSize > cWav_GetDataSize(destination)) return fail(cKIND_BAD_ARGUMENT);
  if (sourceSize > 0) {
    // Source and destination may be the same wave, so the ranges can overlap.
    std::memmove(cWav_GetData(destination) + at, cWav_GetData(source), sourceSize);
  }
  return succeed();
}

SONAKIT_API cBool cWav_GetFile(cDlsRoot* root, u8** image, u32* size, cProgressCallback progress) {
  if (root == nullptr || image == nullptr || size == nullptr) return fail(cKIND_BAD_ARGUMENT);
  if (!cDlsTree_HasEveryChunkData(root)) return fail(cKIND_BAD_DATA);
  // The 12 bytes are the RIFF id, its size and the form id. With 16 format bytes and 101 data
  // bytes the total is 12 + 24 + 110 = 146, one of them a pad byte.
  u64 total = 12;
  for (u32 i = 0; i < root->chunkCount; ++i) total += cRiff_ChunkBytes(*root->chunks[i]);
  for (u32 i = 0; i < root->listCount; ++i) total += cRiff_ListBytes(root->lists[i]);
  // An image past 4 GiB cannot carry its own RIFF size.
  if (total > cRIFF_LARGEST_IMAGE) return fail(cKIND_NO_MEMORY);
  auto* bytes = static_cast<u8*>(cMem_Alloc(total));
  if (bytes == nullptr) return fail(cKIND_NO_MEMORY);

  // The output is given no length, so total must match what the writer puts out byte for byte.
  cRiffBufferOutput out(bytes);
  cRiffWriter w{out, 0, progress};
  u8 form[4];
  u8* at = form;
  cBuffer_SetIntBE(&at, cID_WAVE_FORM);
  // The RIFF size leaves out the id and the size field itself, so an image of 146 bytes states
  // 138.
  w.header(cID_RIFF, static_cast<u32>(total - 8));
  out.put(form, 4);
  for (u32 i = 0; i < root->chunkCount; ++i) w.chunk(*root->chunks[i]);
  for (u32 i = 0; i < root->listCount; ++i) w.list(root->lists[i]);
  *image = bytes;
  *size = static_cast<u32>(total);
  return 1;
}
