// kxBlockFIFO: a byte ring between one writer and one reader, kept in a
// kernel area. The writer asks for a contiguous stretch of free space, fills
// it in place and completes it; the reader asks for a contiguous stretch of
// written bytes, uses it in place and completes it. Two semaphores count the
// bytes that are ready to read and the free bytes, and pace both sides. Once
// the writer marks the end of the data, the reader drains what is left
// without waiting.
#ifndef KXCORE_KXBLOCKFIFO_H
#define KXCORE_KXBLOCKFIFO_H

#include <atomic>
#include <memory>

#include "kxcore/kxDefs.h"
#include "kxcore/kxKernel.h"

class kxArea;
class kxSemaphore;

// One writer thread and one reader thread may use the FIFO at the same time.
// Time-outs are microseconds (KX_INFINITE_TIMEOUT waits without limit). Not
// copyable: the object owns its area and semaphores.
class KX_EXPORT kxBlockFIFO {
 public:
  // A ring of blockSize x blocksPerWrite x writesPerRing bytes (at most 16 MiB).
  // One begin-read hands out at most blockSize bytes, one begin-write at most
  // blockSize x blocksPerWrite. Raises KX_BAD_VALUE for other sizes; a null
  // name gives "FIFO(0x<block size>,<blocks per write>,<writes per ring>)".
  kxBlockFIFO(uint32 blockSize, int32 blocksPerWrite, int32 writesPerRing, uint32 addressSpec,
              uint32 lock, const char* name);
  ~kxBlockFIFO();
  kxBlockFIFO(const kxBlockFIFO&) = delete;
  kxBlockFIFO& operator=(const kxBlockFIFO&) = delete;

  // Empties the FIFO and opens it for writing again; no read or write may be
  // in progress. KX_OK.
  int32 Reset();
  int32 InitCheck() const { return KX_OK; }

  // Bytes written and not yet consumed, a read in progress included.
  int32 SizeAvailableToGet() const;
  // Free bytes, a write in progress not counted as free.
  int32 SizeAvailableToPut() const;

  // Waits for `wanted` bytes (cut to the block size and at the ring's end)
  // and hands them out at *where: their count, 0 once the end of the data is
  // reached, KX_TIMED_OUT (nothing taken), or KX_BAD_VALUE for a null `where`
  // or nothing wanted. After the end mark it waits no more and hands out what
  // is left.
  int32 BeginGet(void** where, uint32 wanted, int64 timeout);
  // Gives the bytes of the read in progress back to the writer; KX_ERROR
  // without a read in progress.
  int32 CompleteGet();
  // Waits for `wanted` free bytes (cut to the write size and at the ring's
  // end) and hands them out at *where: their count, KX_TIMED_OUT (nothing
  // taken), KX_NOT_ALLOWED after the end mark, or KX_BAD_VALUE.
  int32 BeginPut(void** where, uint32 wanted, int64 timeout);
  // Hands the bytes of the write in progress to the reader and marks the end
  // of the data when asked; KX_ERROR without a write in progress.
  int32 CompletePut(bool endOfData);

  // Copy loops over the calls above: the bytes copied, or the failure of the
  // first begin call when nothing was copied. CopyOut stops early at the end
  // of the data; CopyIn marks the end with its last stretch when asked (with
  // size 0 it only marks the end). A null buffer, or a size above 2^31 - 1
  // that the result could not count, gives KX_BAD_VALUE.
  int32 CopyOut(void* buffer, uint32 size, int64 timeout);
  int32 CopyIn(const void* buffer, uint32 size, int64 timeout, bool endOfData);

 private:
  void CreateSemaphores();
  uint32 SetFlags(uint32 flags);
  uint32 ClearFlags(uint32 flags);
  bool EndMarked() const;
  uint32 Advance(uint32 position, uint32 count) const;
  void MarkEnd();

  uint8* m_buffer = nullptr;
  std::unique_ptr<kxArea> m_area;
  std::atomic<uint32> m_flags{0};
  uint32 m_readLimit;
  uint32 m_writeLimit;
  uint32 m_size;
  std::unique_ptr<kxSemaphore> m_readable;
  std::unique_ptr<kxSemaphore> m_writable;
  // Written by the reader only.
  uint32 m_readPosition = 0;
  uint32 m_nextReadPosition = 0;
  // Written by the writer only.
  uint32 m_writePosition = 0;
  uint32 m_nextWritePosition = 0;
  // Bytes completed by the writer and not yet completed by the reader: tells
  // a full ring from an empty one, and what is left after the end mark.
  std::atomic<uint32> m_filled{0};
  char m_name[KX_OS_NAME_LENGTH];
};

#endif  // KXCORE_KXBLOCKFIFO_H
