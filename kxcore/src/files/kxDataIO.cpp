// The stream base classes and the two memory streams.
#include "kxcore/kxDataIO.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "kxcore/kxException.h"

kxDataIO::~kxDataIO() = default;
kxPositionIO::~kxPositionIO() = default;

int32 kxPositionIO::Read(void* buffer, size_t size) { return ReadAt(Position(), buffer, size); }

int32 kxPositionIO::Write(const void* buffer, size_t size) {
  return WriteAt(Position(), buffer, size);
}

int32 kxPositionIO::SetSize(int32) { return -1; }

namespace {

// The position a seek reaches in a stream of `length` bytes, clamped to
// 0..length; false for an unknown mode.
bool SeekTarget(int64 length, int64 position, int64 offset, uint32 mode, int64* target) {
  int64 base = 0;
  switch (mode) {
    case KX_SEEK_SET:
      base = 0;
      break;
    case KX_SEEK_CUR:
      base = position;
      break;
    case KX_SEEK_END:
      base = length;
      break;
    default:
      return false;
  }
  const int64 wanted = base + offset;
  *target = wanted < 0 ? 0 : (wanted > length ? length : wanted);
  return true;
}

// Moves *position as a seek in a stream of `length` bytes does and returns it;
// raises KX_BAD_VALUE with `error` for an unknown mode, *position unchanged.
int32 SeekWithin(uint32 length, int32 offset, uint32 mode, const char* error, int32* position) {
  int64 target = 0;
  if (!SeekTarget(length, *position, offset, mode, &target)) {
    throw kxException(KX_BAD_VALUE, "%s", error);
  }
  *position = static_cast<int32>(target);
  return *position;
}

// Copies out what lies between position and the end of the data and moves
// *current past it; the count. Nothing moves for a position outside the data.
int32 CopyOut(const char* data, uint32 length, int32 position, void* buffer, size_t size,
              int32* current) {
  if (position < 0 || static_cast<uint32>(position) >= length) return 0;
  const size_t available = length - static_cast<uint32>(position);
  const size_t n = size < available ? size : available;
  if (n > 0) memcpy(buffer, data + position, n);
  *current = position + static_cast<int32>(n);
  return static_cast<int32>(n);
}

// Copies `size` bytes into the data at position, which the caller has checked
// to have room for them, and moves *current past them; the count.
int32 CopyIn(char* data, uint32 position, const void* buffer, size_t size, int32* current) {
  if (size > 0) memcpy(data + position, buffer, size);
  *current = static_cast<int32>(position + size);
  return static_cast<int32>(size);
}

}  // namespace

// ---- kxMallocIO ------------------------------------------------------------------

kxMallocIO::kxMallocIO()
    : m_blockSize(256), m_allocated(0), m_length(0), m_data(nullptr), m_position(0) {}

kxMallocIO::~kxMallocIO() { free(m_data); }

int32 kxMallocIO::ReadAt(int32 position, void* buffer, size_t size) {
  return CopyOut(m_data, m_length, position, buffer, size, &m_position);
}

int32 kxMallocIO::WriteAt(int32 position, const void* buffer, size_t size) {
  if (position < 0 || size > static_cast<size_t>(INT32_MAX - position)) return KX_BAD_VALUE;
  const uint32 end = static_cast<uint32>(position) + static_cast<uint32>(size);
  if (end > m_allocated) SetSize(static_cast<int32>(end));
  const uint32 start = static_cast<uint32>(position);
  if (start > m_length) memset(m_data + m_length, 0, start - m_length);
  if (end > m_length) m_length = end;
  return CopyIn(m_data, start, buffer, size, &m_position);
}

int32 kxMallocIO::Seek(int32 offset, uint32 mode) {
  return SeekWithin(m_length, offset, mode, "kxMallocIO : bad seek_mode value.", &m_position);
}

int32 kxMallocIO::SetSize(int32 size) {
  if (size < 0) return KX_BAD_VALUE;
  const uint32 length = static_cast<uint32>(size);
  if (length == m_length) return 0;
  const uint64 blocks = (static_cast<uint64>(length) + m_blockSize - 1) / m_blockSize;
  const uint64 rounded = blocks * m_blockSize;
  if (rounded > UINT32_MAX) throw kxException(KX_NO_MEMORY, "kxMallocIO : Not enought memory.");
  if (rounded != m_allocated) {
    if (rounded == 0) {
      free(m_data);
      m_data = nullptr;
    } else {
      char* data = static_cast<char*>(realloc(m_data, rounded));
      if (data == nullptr) throw kxException(KX_NO_MEMORY, "kxMallocIO : Not enought memory.");
      m_data = data;
    }
    m_allocated = static_cast<uint32>(rounded);
  }
  if (length > m_length) memset(m_data + m_length, 0, length - m_length);
  m_length = length;
  return 0;
}

void kxMallocIO::SetBlockSize(uint32 blockSize) { m_blockSize = blockSize > 0 ? blockSize : 1; }

// ---- kxMemoryIO ------------------------------------------------------------------

namespace {

uint32 StreamLength(size_t length) {
  return length > static_cast<size_t>(INT32_MAX) ? static_cast<uint32>(INT32_MAX)
                                                 : static_cast<uint32>(length);
}

}  // namespace

kxMemoryIO::kxMemoryIO(void* buffer, size_t length)
    : m_readOnly(false),
      m_data(static_cast<char*>(buffer)),
      m_length(StreamLength(length)),
      m_position(0),
      m_capacity(m_length) {}

kxMemoryIO::kxMemoryIO(const void* buffer, size_t length)
    : m_readOnly(true),
      // Never written through: every write checks m_readOnly first.
      m_data(static_cast<char*>(const_cast<void*>(buffer))),
      m_length(StreamLength(length)),
      m_position(0),
      m_capacity(m_length) {}

kxMemoryIO::~kxMemoryIO() = default;

int32 kxMemoryIO::ReadAt(int32 position, void* buffer, size_t size) {
  return CopyOut(m_data, m_length, position, buffer, size, &m_position);
}

int32 kxMemoryIO::WriteAt(int32 position, const void* buffer, size_t size) {
  if (m_readOnly) return KX_NOT_ALLOWED;
  if (position < 0 || static_cast<uint32>(position) > m_length) return -1;
  const size_t room = m_length - static_cast<uint32>(position);
  return CopyIn(m_data, static_cast<uint32>(position), buffer, size < room ? size : room,
                &m_position);
}

int32 kxMemoryIO::Seek(int32 offset, uint32 mode) {
  return SeekWithin(m_length, offset, mode, "kxMemoryIO : bad seek_mode value.", &m_position);
}

int32 kxMemoryIO::SetSize(int32 size) {
  if (size < 0) return KX_BAD_VALUE;
  m_length = static_cast<uint32>(size) < m_capacity ? static_cast<uint32>(size) : m_capacity;
  if (m_position > static_cast<int32>(m_length)) m_position = static_cast<int32>(m_length);
  return 0;
}
