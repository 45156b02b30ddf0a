/*
 * Moves integers, strings and blocks to and from byte images through a cursor that each read or
 * write advances. The cursor functions are given no end of buffer, so a caller must first claim
 * the bytes from its remaining count with cBuffer_CanReadBuffer or cBuffer_CanReadVarLen, then
 * read them. Successful claims also feed one progress callback shared by the whole process.
 * cWriteStream gathers small pieces for a write function and needs a Finish after the last Put.
 */
#include "sonakit/cBuffer.h"

#include <cstring>

#include "base/cInternal.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

cProgressCallback progressCallback = nullptr;

void reportProgress(u32 remaining) {
  if (progressCallback != nullptr) progressCallback(remaining);
}

// Copies n bytes at the cursor into a new block of n + extra bytes.
u8* copyBytes(const u8** cursor, u32 n, u32 extra) {
  // Widened before the addition: in 32 bits, n = 0xFFFFFFFF plus 1 would wrap to a block of 0
  // bytes.
  auto* block = static_cast<u8*>(cMem_Alloc(static_cast<size_t>(n) + extra));
  if (block == nullptr) {
    cError_SetError(C_ERROR(cMODULE_BUFFER, cKIND_NO_MEMORY));
    return nullptr;
  }
  if (n != 0) std::memcpy(block, *cursor, n);
  *cursor += n;
  return block;
}

}  // namespace

SONAKIT_API void cBuffer_Delete(void* block) { cMem_Free(block); }

// Returns the start of the added bytes, not of the buffer: growing 10 bytes by 6 gives the new
// block plus 10. On failure the caller's pointer and size stay as they were.
SONAKIT_API u8* cBuffer_Resize(u8** buffer, u32* size, u32 growth, u32 limit) {
  // The sum is taken in 64 bits so that a wrapped total cannot slip under the limit.
  const uint64_t newSize = static_cast<uint64_t>(*size) + growth;
  if (newSize > limit) {
    cError_SetError(C_ERROR(cMODULE_BUFFER, cKIND_BAD_DATA));
    return nullptr;
  }
  auto* grown = static_cast<u8*>(cMem_Realloc(*buffer, static_cast<size_t>(newSize)));
  if (grown == nullptr) {
    cError_SetError(C_ERROR(cMODULE_BUFFER, cKIND_NO_MEMORY));
    return nullptr;
  }
  u8* oldEnd = grown + *size;
  *buffer = grown;
  *size = static_cast<u32>(newSize);
  return oldEnd;
}

SONAKIT_API u8 cBuffer_GetByte(const u8** cursor) { return *(*cursor)++; }

SONAKIT_API u16 cBuffer_GetShortBE(const u8** cursor) {
  const u8* p = *cursor;
  *cursor += 2;
  return static_cast<u16>((p[0] << 8) | p[1]);
}

SONAKIT_API u16 cBuffer_GetShortLE(const u8** cursor) {
  const u8* p = *cursor;
  *cursor += 2;
  return static_cast<u16>(p[0] | (p[1] << 8));
}

// Low seven bits come first: the bytes 00 40 give 0x40 << 7 = 8192. Neither byte is masked, so
// both are expected below 0x80.
SONAKIT_API u16 cBuffer_GetShort14bit(const u8** cursor) {
  const u8* p = *cursor;
  *cursor += 2;
  return static_cast<u16>(p[0] + (p[1] << 7));
}

SONAKIT_API u32 cBuffer_Get3BytesIntBE(const u8** cursor) {
  const u8* p = *cursor;
  *cursor += 3;
  return (static_cast<u32>(p[0]) << 16) | (static_cast<u32>(p[1]) << 8) | p[2];
}

SONAKIT_API u32 cBuffer_Get3BytesIntLE(const u8** cursor) {
  const u8* p = *cursor;
  *cursor += 3;
  return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16);
}

SONAKIT_API u32 cBuffer_GetIntBE(const u8** cursor) {
  const u8* p = *cursor;
  *cursor += 4;
  // The casts matter: a byte promotes to signed int, and shifting it by 24 could reach the sign
  // bit.
  return (static_cast<u32>(p[0]) << 24) | (static_cast<u32>(p[1]) << 16) |
         (static_cast<u32>(p[2]) << 8) | p[3];
}

SONAKIT_API u32 cBuffer_GetIntLE(const u8** cursor) {
  const u8* p = *cursor;
  *cursor += 4;
  return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
         (static_cast<u32>(p[3]) << 24);
}

// Seven bits per byte, most significant group first, until a byte with bit 7 clear: 81 48 gives (1
// << 7) | 0x48 = 200. Beyond five bytes the earliest groups are shifted out of the result.
// byteCount may be NULL.
SONAKIT_API u32 cBuffer_GetVarLen(const u8** cursor, u32* byteCount) {
  u32 count = 1;
  u8 byte = cBuffer_GetByte(cursor);
  u32 value = byte & 0x7Fu;
  while ((byte & 0x80u) != 0) {
    byte = cBuffer_GetByte(cursor);
    value = (value << 7) | (byte & 0x7Fu);
    ++count;
  }
  if (byteCount != nullptr) *byteCount = count;
  return value;
}

SONAKIT_API u8* cBuffer_GetByteN(const u8** cursor, u32 n) { return copyBytes(cursor, n, 0); }

// The extra byte holds the terminator; the cursor still advances by n only.
SONAKIT_API char* cBuffer_GetString(const u8** cursor, u32 n) {
  u8* text = copyBytes(cursor, n, 1);
  if (text != nullptr) text[n] = 0;
  return reinterpret_cast<char*>(text);
}

SONAKIT_API void cBuffer_SkipByteN(const u8** cursor, u32 n) { *cursor += n; }

SONAKIT_API void cBuffer_SetByte(u8** cursor, u8 value) { *(*cursor)++ = value; }

SONAKIT_API void cBuffer_SetByteN(u8** cursor, const void* source, u32 n) {
  if (n != 0) std::memcpy(*cursor, source, n);
  *cursor += n;
}

// The terminator is not written; the result is the number of bytes that were.
SONAKIT_API u32 cBuffer_SetString(u8** cursor, const char* text) {
  const size_t length = std::strlen(text);
  std::memcpy(*cursor, text, length);
  *cursor += length;
  return static_cast<u32>(length);
}

SONAKIT_API void cBuffer_SetShortBE(u8** cursor, u16 value) {
  cBuffer_SetByte(cursor, static_cast<u8>(value >> 8));
  cBuffer_SetByte(cursor, static_cast<u8>(value));
}

SONAKIT_API void cBuffer_SetShortLE(u8** cursor, u16 value) {
  cBuffer_SetByte(cursor, static_cast<u8>(value));
  cBuffer_SetByte(cursor, static_cast<u8>(value >> 8));
}

SONAKIT_API void cBuffer_SetShort14bit(u8** cursor, u16 value) {
  cBuffer_SetByte(cursor, static_cast<u8>(value & 0x7Fu));
  cBuffer_SetByte(cursor, static_cast<u8>((value >> 7) & 0x7Fu));
}

SONAKIT_API void cBuffer_Set3BytesIntBE(u8** cursor, u32 value) {
  cBuffer_SetByte(cursor, static_cast<u8>(value >> 16));
  cBuffer_SetByte(cursor, static_cast<u8>(value >> 8));
  cBuffer_SetByte(cursor, static_cast<u8>(value));
}

SONAKIT_API void cBuffer_SetIntBE(u8** cursor, u32 value) {
  cBuffer_SetByte(cursor, static_cast<u8>(value >> 24));
  cBuffer_SetByte(cursor, static_cast<u8>(value >> 16));
  cBuffer_SetByte(cursor, static_cast<u8>(value >> 8));
  cBuffer_SetByte(cursor, static_cast<u8>(value));
}

SONAKIT_API void cBuffer_SetIntLE(u8** cursor, u32 value) {
  cBuffer_SetByte(cursor, static_cast<u8>(value));
  cBuffer_SetByte(cursor, static_cast<u8>(value >> 8));
  cBuffer_SetByte(cursor, static_cast<u8>(value >> 16));
  cBuffer_SetByte(cursor, static_cast<u8>(value >> 24));
}

// Writes the highest group first and sets bit 7 on all but the last byte: 200 becomes 81 48.
// Values of 0x10000000 and above take five bytes.
SONAKIT_API void cBuffer_SetVarLen(u8** cursor, u32 value, u32* byteCount) {
  const u32 count = cBuffer_GetByteCountVarLen(value);
  for (u32 i = count; i > 1; --i) {
    cBuffer_SetByte(cursor, static_cast<u8>(((value >> (7 * (i - 1))) & 0x7Fu) | 0x80u));
  }
  cBuffer_SetByte(cursor, static_cast<u8>(value & 0x7Fu));
  if (byteCount != nullptr) *byteCount = count;
}

// Zero still takes one byte; 127 takes one and 128 takes two.
SONAKIT_API u32 cBuffer_GetByteCountVarLen(u32 value) {
  u32 count = 1;
  while ((value >>= 7) != 0) ++count;
  return count;
}

// Claims n bytes from the count without touching a cursor. With nothing remaining even n = 0 is
// refused, and a refused claim leaves the count unchanged.
SONAKIT_API cBool cBuffer_CanReadBuffer(u32* remaining, u32 n) {
  if (*remaining == 0 || *remaining < n) return 0;
  *remaining -= n;
  reportProgress(*remaining);
  return 1;
}

// Claims the bytes of one variable-length number by looking ahead from first; the caller's cursor
// stays put for cBuffer_GetVarLen.
SONAKIT_API cBool cBuffer_CanReadVarLen(u32* remaining, const u8* first) {
  for (const u8* p = first;; ++p) {
    // Tested before *p is read, so the scan stays inside the image. An unterminated number fails
    // with the count already run down to 0.
    if (*remaining == 0) return 0;
    --*remaining;
    reportProgress(*remaining);
    if ((*p & 0x80u) == 0) return 1;
  }
}

SONAKIT_API void cBuffer_SetCallBack(cProgressCallback callback) { progressCallback = callback; }

void cBuffer_ReportProgress(u32 remaining) { reportProgress(remaining); }

namespace {

constexpr u32 kStreamBufferBytes = u32{256} << 10;

}  // namespace

// Without a buffer the capacity is 0, and Put then passes every non-empty piece straight on
// instead of failing.
cWriteStream::cWriteStream(cWriteFunction write, void* context)
    : write_(write),
      context_(context),
      buffer_(static_cast<u8*>(cMem_Alloc(kStreamBufferBytes))),
      capacity_(buffer_ != nullptr ? kStreamBufferBytes : 0) {}

// Does not flush: bytes still gathered are dropped unless Finish ran before.
cWriteStream::~cWriteStream() { cMem_Free(buffer_); }

bool cWriteStream::Put(const u8* bytes, u32 count) {
  if (failed_) return false;
  if (count > capacity_ - used_) {
    // Gathered bytes must go out first to keep the pieces in order.
    if (!Finish()) return false;
    // A piece of at least half the buffer (131072 bytes) skips the copy; a smaller one starts the
    // emptied buffer.
    if (count >= capacity_ / 2) return Pass(bytes, count);
  }
  if (count != 0) std::memcpy(buffer_ + used_, bytes, count);
  used_ += count;
  return true;
}

bool cWriteStream::Finish() {
  const u32 gathered = used_;
  // Cleared before passing, so a refused piece is not sent again by a later call.
  used_ = 0;
  return gathered == 0 ? !failed_ : Pass(buffer_, gathered);
}

// A refusal is remembered in failed_, after which the write function is not called again. Empty
// pieces never reach it.
bool cWriteStream::Pass(const u8* bytes, u32 count) {
  if (failed_) return false;
  if (count != 0 && write_(context_, bytes, count) == 0) failed_ = true;
  return !failed_;
}
