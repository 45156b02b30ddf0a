// kxBlockFIFO over an area and two byte-counting semaphores.
//
// Each begin call takes all the units it hands out at once, or none when its
// wait runs out, so a time-out never leaves units taken. After the end mark
// the readable semaphore only serves to wake a reader that is inside its
// wait: it receives a read's worth of extra units, and from then on reads go
// by the byte count and do not wait.
#include "kxcore/kxBlockFIFO.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "kernel/kxKernelInternal.h"
#include "kxcore/kxArea.h"
#include "kxcore/kxException.h"
#include "kxcore/kxSemaphore.h"

namespace {

constexpr uint32 kEndOfData = 1;
constexpr uint32 kReading = 2;
constexpr uint32 kWriting = 4;

constexpr uint64 kPageSize = 4096;
constexpr uint64 kLargestArea = 16777216;
// The most bytes one copy call can report.
constexpr uint32 kLargestCopy = 2147483647;
// The flags that a FIFO passes when it gives units back (not used there).
constexpr int32 kReleaseFlags = 2;

[[noreturn]] void RaiseBadInit() {
  throw kxException(KX_BAD_VALUE, "kxBlockFIFO : Bad init values for kxBlockFIFO");
}

// The stretch of at most `wanted` and `limit` bytes from the position that
// does not pass the ring's end.
uint32 StretchAt(uint32 position, uint32 wanted, uint32 limit, uint32 size) {
  return std::min({wanted, limit, size - position});
}

}  // namespace

kxBlockFIFO::kxBlockFIFO(uint32 blockSize, int32 blocksPerWrite, int32 writesPerRing,
                         uint32 addressSpec, uint32 lock, const char* name) {
  char defaultName[64];
  if (name == nullptr) {
    std::snprintf(defaultName, sizeof(defaultName), "FIFO(0x%6lx,%ld,%ld)",
                  static_cast<unsigned long>(blockSize), static_cast<long>(blocksPerWrite),
                  static_cast<long>(writesPerRing));
  }
  kx_copy_name(m_name, name != nullptr ? name : defaultName);
  if (blockSize == 0 || blocksPerWrite < 1 || writesPerRing < 2) RaiseBadInit();
  // Computed wide, so that no product wraps into a size that would pass.
  const uint64 writeLimit = uint64{blockSize} * static_cast<uint64>(blocksPerWrite);
  const uint64 size = writeLimit * static_cast<uint64>(writesPerRing);
  const uint64 areaSize = (size + kPageSize - 1) / kPageSize * kPageSize;
  if (size > kLargestArea || areaSize < kPageSize) RaiseBadInit();
  m_readLimit = blockSize;
  m_writeLimit = static_cast<uint32>(writeLimit);
  m_size = static_cast<uint32>(size);

  m_area.reset(new (std::nothrow) kxArea(m_name, static_cast<uint32>(areaSize), nullptr,
                                         addressSpec, lock, KX_READ_AREA | KX_WRITE_AREA));
  if (m_area == nullptr) throw kxException(KX_NO_MEMORY, "kxBlockFIFO : can't create kxArea.");
  m_buffer = static_cast<uint8*>(m_area->Address());
  CreateSemaphores();
}

kxBlockFIFO::~kxBlockFIFO() = default;

void kxBlockFIFO::CreateSemaphores() {
  char readableName[KX_OS_NAME_LENGTH];
  char writableName[KX_OS_NAME_LENGTH];
  std::snprintf(readableName, sizeof(readableName), "%.27s Get", m_name);
  std::snprintf(writableName, sizeof(writableName), "%.27s Put", m_name);
  // Both are made before the old ones go, so a failure leaves the FIFO as it was.
  auto readable = std::make_unique<kxSemaphore>(0, readableName);
  auto writable = std::make_unique<kxSemaphore>(static_cast<int32>(m_size), writableName);
  m_readable = std::move(readable);
  m_writable = std::move(writable);
}

int32 kxBlockFIFO::Reset() {
  CreateSemaphores();
  m_readPosition = m_nextReadPosition = 0;
  m_writePosition = m_nextWritePosition = 0;
  m_filled.store(0);
  ClearFlags(kEndOfData | kReading | kWriting);
  return KX_OK;
}

int32 kxBlockFIFO::SizeAvailableToGet() const { return static_cast<int32>(m_filled.load()); }

int32 kxBlockFIFO::SizeAvailableToPut() const {
  return static_cast<int32>(m_size - m_filled.load());
}

uint32 kxBlockFIFO::SetFlags(uint32 flags) {
  std::lock_guard<std::mutex> hold(kx_atomic_lock());
  return m_flags.fetch_or(flags);
}

uint32 kxBlockFIFO::ClearFlags(uint32 flags) {
  std::lock_guard<std::mutex> hold(kx_atomic_lock());
  return m_flags.fetch_and(~flags);
}

bool kxBlockFIFO::EndMarked() const { return (m_flags.load() & kEndOfData) != 0; }

uint32 kxBlockFIFO::Advance(uint32 position, uint32 count) const {
  return position + count == m_size ? 0 : position + count;
}

int32 kxBlockFIFO::BeginGet(void** where, uint32 wanted, int64 timeout) {
  if (where == nullptr || wanted == 0) return KX_BAD_VALUE;
  uint32 count = StretchAt(m_readPosition, wanted, m_readLimit, m_size);
  if (!EndMarked()) {
    const int32 status = kx_acquire_sem_all(m_readable->ID(), static_cast<int32>(count), timeout);
    if (status != KX_OK && !EndMarked()) return status;
  }
  // After the end mark the byte count alone tells what is left.
  if (EndMarked()) {
    count = std::min(count, m_filled.load());
    if (count == 0) return 0;
  }
  *where = m_buffer + m_readPosition;
  m_nextReadPosition = Advance(m_readPosition, count);
  SetFlags(kReading);
  return static_cast<int32>(count);
}

int32 kxBlockFIFO::CompleteGet() {
  if ((ClearFlags(kReading) & kReading) == 0) return KX_ERROR;
  const uint32 consumed = (m_nextReadPosition + m_size - m_readPosition) % m_size;
  m_readPosition = m_nextReadPosition;
  m_filled.fetch_sub(consumed);
  m_writable->ReleaseEx(static_cast<int32>(consumed), kReleaseFlags);
  return KX_OK;
}

int32 kxBlockFIFO::BeginPut(void** where, uint32 wanted, int64 timeout) {
  if (where == nullptr || wanted == 0) return KX_BAD_VALUE;
  if (EndMarked()) return KX_NOT_ALLOWED;
  const uint32 count = StretchAt(m_writePosition, wanted, m_writeLimit, m_size);
  const int32 status = kx_acquire_sem_all(m_writable->ID(), static_cast<int32>(count), timeout);
  if (status != KX_OK) return status;
  *where = m_buffer + m_writePosition;
  m_nextWritePosition = Advance(m_writePosition, count);
  SetFlags(kWriting);
  return static_cast<int32>(count);
}

int32 kxBlockFIFO::CompletePut(bool endOfData) {
  if ((ClearFlags(kWriting) & kWriting) == 0) return KX_ERROR;
  const uint32 produced = (m_nextWritePosition + m_size - m_writePosition) % m_size;
  m_writePosition = m_nextWritePosition;
  // Counted before the units are given, so a reader that takes them finds the
  // bytes in the count.
  m_filled.fetch_add(produced);
  m_readable->ReleaseEx(static_cast<int32>(produced), kReleaseFlags);
  if (endOfData) MarkEnd();
  return KX_OK;
}

void kxBlockFIFO::MarkEnd() {
  if ((SetFlags(kEndOfData) & kEndOfData) != 0) return;
  m_readable->ReleaseEx(static_cast<int32>(m_readLimit), kReleaseFlags);
}

int32 kxBlockFIFO::CopyOut(void* buffer, uint32 size, int64 timeout) {
  if (buffer == nullptr || size > kLargestCopy) return KX_BAD_VALUE;
  auto* target = static_cast<uint8*>(buffer);
  uint32 copied = 0;
  while (copied < size) {
    void* stretch = nullptr;
    const int32 count = BeginGet(&stretch, size - copied, timeout);
    if (count < 0) return copied > 0 ? static_cast<int32>(copied) : count;
    if (count == 0) break;
    std::memcpy(target + copied, stretch, static_cast<size_t>(count));
    CompleteGet();
    copied += static_cast<uint32>(count);
  }
  return static_cast<int32>(copied);
}

int32 kxBlockFIFO::CopyIn(const void* buffer, uint32 size, int64 timeout, bool endOfData) {
  if (buffer == nullptr || size > kLargestCopy) return KX_BAD_VALUE;
  if (size == 0) {
    if (endOfData) MarkEnd();
    return 0;
  }
  const auto* source = static_cast<const uint8*>(buffer);
  uint32 copied = 0;
  while (copied < size) {
    void* stretch = nullptr;
    const int32 count = BeginPut(&stretch, size - copied, timeout);
    if (count < 0) return copied > 0 ? static_cast<int32>(copied) : count;
    std::memcpy(stretch, source + copied, static_cast<size_t>(count));
    copied += static_cast<uint32>(count);
    CompletePut(endOfData && copied == size);
  }
  return static_cast<int32>(copied);
}
