// kxFileIO over a file descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "kxcore/kxDataIO.h"
#include "kxcore/kxException.h"
#include "kxcore/kxFileName.h"

namespace {

constexpr kxFileIOError kOtherOpenError = {KX_FILE_ERROR, "kxFileIO:kxFileIO: fopen failed"};

struct OpenErrorClass {
  int error;
  kxFileIOError result;
};

constexpr const char kBadDirectory[] = "kxFileIO:kxFileIO: fopen failed. Invalid directory.";
constexpr const char kNoPermission[] =
    "kxFileIO:kxFileIO: fopen failed. Can't get permissions to access to the file.";
constexpr const char kIoError[] =
    "kxFileIO:kxFileIO: fopen failed. Invalid drive or IO corruption.";
constexpr const char kExists[] = "kxFileIO:kxFileIO: fopen failed. File already exist.";
constexpr const char kBadName[] = "kxFileIO:kxFileIO: fopen failed. Invalid file name.";
constexpr const char kFull[] = "kxFileIO:kxFileIO: fopen failed. Device is full.";

// A folder, FIFO, device or socket is no file to stream: it fails as a
// folder opened for writing does.
constexpr kxFileIOError kNotAFile = {KX_PERMISSION_DENIED, kNoPermission};

constexpr OpenErrorClass kOpenErrors[] = {
    {ENOENT, {KX_BAD_DIRECTORY, kBadDirectory}},
    {ENOTDIR, {KX_BAD_DIRECTORY, kBadDirectory}},
    {EACCES, {KX_PERMISSION_DENIED, kNoPermission}},
    {EPERM, {KX_PERMISSION_DENIED, kNoPermission}},
    {EROFS, {KX_PERMISSION_DENIED, kNoPermission}},
    {EISDIR, {KX_PERMISSION_DENIED, kNoPermission}},
    {ETXTBSY, {KX_PERMISSION_DENIED, kNoPermission}},
    {EBUSY, {KX_PERMISSION_DENIED, kNoPermission}},
    {EIO, {KX_IO_ERROR, kIoError}},
    {ENXIO, {KX_IO_ERROR, kIoError}},
    {ENODEV, {KX_IO_ERROR, kIoError}},
    {EEXIST, {KX_FILE_EXISTS, kExists}},
    {ENAMETOOLONG, {KX_BAD_FILE_NAME, kBadName}},
    {EILSEQ, {KX_BAD_FILE_NAME, kBadName}},
    {ENOSPC, {KX_DEVICE_FULL, kFull}},
    {EDQUOT, {KX_DEVICE_FULL, kFull}},
};

// Neither writing mode has O_TRUNC, so an existing file keeps its contents and is overwritten from
// the start. The constructor refuses modes above KX_FILEIO_READ_WRITE before they get here.
int OpenFlags(uint32 mode) {
  switch (mode) {
    case KX_FILEIO_READ:
      return O_RDONLY;
    case KX_FILEIO_WRITE:
      return O_WRONLY | O_CREAT;
    default:
      return O_RDWR | O_CREAT;
  }
}

// For a read that found no file: the file itself is missing (its folder
// exists), which is no folder error.
bool FolderExists(const kxString& path) {
  const kxString folder = kxPathOnly(path);
  return folder.IsEmpty() || kxPathExists(folder.c_str());
}

// Caps one transfer at INT32_MAX bytes so that the count fits the int32 result; a larger request
// is cut short, and the caller sees from the result how much went through.
size_t TransferSize(size_t size) {
  return size > static_cast<size_t>(INT32_MAX) ? static_cast<size_t>(INT32_MAX) : size;
}

// A failed call counts as 0 bytes, so callers of Read and Write get no negative count.
int32 Transferred(ssize_t count) { return count < 0 ? 0 : static_cast<int32>(count); }

// Something other than a regular file is at the path.
bool IsOtherThanFile(const kxString& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

[[noreturn]] void ThrowNotAFile() { throw kxException(kNotAFile.status, "%s", kNotAFile.text); }

[[noreturn]] void ThrowOpenError(int error, const kxString& path, uint32 mode) {
  kxFileIOError failure = kxFileIOOpenError(error);
  // The table turns ENOENT into KX_BAD_DIRECTORY, which suits a writing mode: O_CREAT makes a
  // missing file, so the folder is the usual cause. A read also gets ENOENT for a missing file, so
  // if the folder exists the general KX_FILE_ERROR is thrown instead.
  if (error == ENOENT && mode == KX_FILEIO_READ && FolderExists(path)) failure = kOtherOpenError;
  throw kxException(failure.status, "%s", failure.text);
}

}  // namespace

kxFileIOError kxFileIOOpenError(int error) {
  for (const OpenErrorClass& entry : kOpenErrors) {
    if (entry.error == error) return entry.result;
  }
  return kOtherOpenError;
}

kxFileIO::kxFileIO() : m_fd(-1), m_mode(KX_FILEIO_READ) {}

// Starts as a closed object, since the assignment first closes whatever m_fd holds.
kxFileIO::kxFileIO(const kxFileIO& other) : kxFileIO() { *this = other; }

kxFileIO::kxFileIO(const kxString& path, uint32 mode) : m_fd(-1), m_path(path), m_mode(mode) {
  if (mode > KX_FILEIO_READ_WRITE) throw kxException(KX_ERROR, "kxFileIO::kxFileIO: bad open mode");
  Open();
}

kxFileIO::~kxFileIO() { Close(); }

// Opens the same path again rather than sharing the descriptor, so the copy has its own position,
// starting at 0, and either object can be closed alone. A closed source leaves this object closed
// with its old path and mode. If Open throws, this object stays closed.
kxFileIO& kxFileIO::operator=(const kxFileIO& other) {
  if (&other == this) return *this;
  Close();
  if (other.m_fd >= 0) {
    m_path = other.m_path;
    m_mode = other.m_mode;
    Open();
  }
  return *this;
}

// Only a regular file is opened. What is at the path is looked at first, and
// the file is opened without waiting, since a FIFO put there meanwhile would
// wait for its other end; it is then read and written the ordinary way.
void kxFileIO::Open() {
  if (IsOtherThanFile(m_path)) ThrowNotAFile();
  m_fd = open(m_path.c_str(), OpenFlags(m_mode) | O_CLOEXEC | O_NONBLOCK, 0666);
  if (m_fd < 0) ThrowOpenError(errno, m_path, m_mode);
  struct stat info;
  // Checks the opened descriptor itself, as what is at the path may have changed since the look
  // above.
  if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // The destructor doesn't run when the path constructor throws, so the descriptor has to be
    // closed here.
    Close();
    ThrowNotAFile();
  }
  fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
}

// Resetting m_fd makes a second call do nothing, as when the destructor follows an explicit Close.
void kxFileIO::Close() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

int32 kxFileIO::Read(void* buffer, size_t size) {
  return Transferred(read(m_fd, buffer, TransferSize(size)));
}

int32 kxFileIO::Write(const void* buffer, size_t size) {
  return Transferred(write(m_fd, buffer, TransferSize(size)));
}

// Moves the object's one position: a later Read or Write goes on from the end of this transfer. If
// the seek fails, as for a negative position, nothing is transferred and 0 is returned.
int32 kxFileIO::ReadAt(int32 position, void* buffer, size_t size) {
  if (lseek(m_fd, position, SEEK_SET) < 0) return 0;
  return Read(buffer, size);
}

int32 kxFileIO::WriteAt(int32 position, const void* buffer, size_t size) {
  if (lseek(m_fd, position, SEEK_SET) < 0) return 0;
  return Write(buffer, size);
}

int32 kxFileIO::Seek(int32 offset, uint32 mode) {
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  // The mode is the index into kWhence, so it is checked before the table is used.
  if (mode > KX_SEEK_END)
    throw kxException(KX_BAD_VALUE, "StreamFile, kxFileIO::WriteAt bad value");
  return static_cast<int32>(lseek(m_fd, offset, kWhence[mode]));
}

int32 kxFileIO::Position() const { return static_cast<int32>(lseek(m_fd, 0, SEEK_CUR)); }

// Asks the descriptor, so the position stays where it is. A failure gives 0, whereas Position
// gives -1.
int32 kxFileIO::Size() const {
  struct stat info;
  if (fstat(m_fd, &info) != 0) return 0;
  return static_cast<int32>(static_cast<uint32>(info.st_size));
}

int32 kxFileIO::SetSize(int32) {
  throw kxException(KX_NOT_IMPLEMENTED, "kxFileIO::SetSize () not implemented !");
}

void kxFileIO::Flush() {
  if (fsync(m_fd) != 0) throw kxException(KX_FILE_ERROR, "kxFileIO::Flush error.");
}
