// Byte streams: kxDataIO reads and writes in sequence, kxPositionIO adds
// positions, seeking and a size. kxMallocIO grows a heap block of its own,
// kxMemoryIO works in a caller's block, kxFileIO over an open file.
#ifndef KXCORE_KXDATAIO_H
#define KXCORE_KXDATAIO_H

#include <cstddef>

#include "kxcore/kxDefs.h"
#include "kxcore/kxString.h"

// Seek modes.
constexpr uint32 KX_SEEK_SET = 0;
constexpr uint32 KX_SEEK_CUR = 1;
constexpr uint32 KX_SEEK_END = 2;

class KX_EXPORT kxDataIO {
 public:
  kxDataIO() = default;
  kxDataIO(const kxDataIO&) = default;
  kxDataIO& operator=(const kxDataIO&) = default;
  virtual ~kxDataIO();
  virtual int32 Read(void* buffer, size_t size) = 0;
  virtual int32 Write(const void* buffer, size_t size) = 0;
};

class KX_EXPORT kxPositionIO : public kxDataIO {
 public:
  kxPositionIO() = default;
  kxPositionIO(const kxPositionIO&) = default;
  kxPositionIO& operator=(const kxPositionIO&) = default;
  ~kxPositionIO() override;
  // At the current position, which then moves past what was transferred.
  int32 Read(void* buffer, size_t size) override;
  int32 Write(const void* buffer, size_t size) override;
  virtual int32 ReadAt(int32 position, void* buffer, size_t size) = 0;
  virtual int32 WriteAt(int32 position, const void* buffer, size_t size) = 0;
  // Returns the new position.
  virtual int32 Seek(int32 offset, uint32 mode) = 0;
  virtual int32 Position() const = 0;
  virtual int32 Size() const = 0;
  // -1: the stream cannot change its size.
  virtual int32 SetSize(int32 size);
};

// A stream over a heap block that grows in whole blocks (256 bytes unless
// changed). Positions below 0 transfer nothing and are refused with
// KX_BAD_VALUE by WriteAt.
class KX_EXPORT kxMallocIO : public kxPositionIO {
 public:
  kxMallocIO();
  ~kxMallocIO() override;
  kxMallocIO(const kxMallocIO&) = delete;
  kxMallocIO& operator=(const kxMallocIO&) = delete;

  int32 ReadAt(int32 position, void* buffer, size_t size) override;
  // Grows the stream as needed; a gap before position reads as zeros.
  int32 WriteAt(int32 position, const void* buffer, size_t size) override;
  // Raises KX_BAD_VALUE for an unknown mode.
  int32 Seek(int32 offset, uint32 mode) override;
  int32 Position() const override { return m_position; }
  int32 Size() const override { return static_cast<int32>(m_length); }
  // Reallocates to whole blocks (0 frees the block); raises KX_NO_MEMORY,
  // leaving the stream unchanged, when that fails. Added bytes are zero.
  int32 SetSize(int32 size) override;

  void SetBlockSize(uint32 blockSize);
  const void* Buffer() const { return m_data; }
  uint32 BufferLength() const { return m_length; }

 private:
  uint32 m_blockSize;
  uint32 m_allocated;
  uint32 m_length;
  char* m_data;
  int32 m_position;
};

// A stream over a caller's block, which it never frees and never writes
// beyond: the stream's size may shrink and grow again up to the block's size.
class KX_EXPORT kxMemoryIO : public kxPositionIO {
 public:
  kxMemoryIO(void* buffer, size_t length);
  // Read-only: writing returns KX_NOT_ALLOWED.
  kxMemoryIO(const void* buffer, size_t length);
  ~kxMemoryIO() override;
  kxMemoryIO(const kxMemoryIO&) = delete;
  kxMemoryIO& operator=(const kxMemoryIO&) = delete;

  int32 ReadAt(int32 position, void* buffer, size_t size) override;
  // Writes what fits before the end; -1 for a position beyond the end.
  int32 WriteAt(int32 position, const void* buffer, size_t size) override;
  // Raises KX_BAD_VALUE for an unknown mode.
  int32 Seek(int32 offset, uint32 mode) override;
  int32 Position() const override { return m_position; }
  int32 Size() const override { return static_cast<int32>(m_length); }
  // The size becomes the smaller of size and the block's size; the position
  // stays within it. KX_BAD_VALUE for a negative size.
  int32 SetSize(int32 size) override;

 private:
  bool m_readOnly;
  char* m_data;
  uint32 m_length;
  int32 m_position;
  uint32 m_capacity;  // size of the caller's block
};

// Open modes of kxFileIO.
constexpr uint32 KX_FILEIO_READ = 0;
constexpr uint32 KX_FILEIO_WRITE = 1;
constexpr uint32 KX_FILEIO_READ_WRITE = 2;

// A stream over a file. Opening for writing creates a missing file and never
// truncates an existing one; opening for reading needs an existing file.
// Open failures raise kxException with a status and text chosen from the
// system error (kxFileIOOpenError). Only a regular file opens: a folder, FIFO,
// device or socket is refused as a folder opened for writing is, without
// waiting for a FIFO's other end.
class KX_EXPORT kxFileIO : public kxPositionIO {
 public:
  kxFileIO();
  kxFileIO(const kxFileIO& other);
  // Raises -1 "kxFileIO::kxFileIO: bad open mode" for a mode above 2.
  kxFileIO(const kxString& path, uint32 mode);
  ~kxFileIO() override;
  // Opens the other stream's file again, with a handle of its own.
  kxFileIO& operator=(const kxFileIO& other);

  int32 Read(void* buffer, size_t size) override;
  int32 Write(const void* buffer, size_t size) override;
  int32 ReadAt(int32 position, void* buffer, size_t size) override;
  int32 WriteAt(int32 position, const void* buffer, size_t size) override;
  int32 Seek(int32 offset, uint32 mode) override;
  int32 Position() const override;
  int32 Size() const override;
  // Always raises KX_NOT_IMPLEMENTED.
  int32 SetSize(int32 size) override;
  // Raises KX_FILE_ERROR when the data cannot be committed to disk.
  void Flush();
  const kxString& Filename() const { return m_path; }

 private:
  void Open();
  void Close();

  int m_fd;
  kxString m_path;
  uint32 m_mode;
};

// The status code and text with which kxFileIO reports a failed open for the
// system error code `error` (an errno value).
struct kxFileIOError {
  int32 status;
  const char* text;
};
KX_EXPORT kxFileIOError kxFileIOOpenError(int error);

#endif  // KXCORE_KXDATAIO_H
