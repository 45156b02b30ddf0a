// kxFile over a file descriptor, and kxTempFile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kxcore/kxFile.h"
#include "kxcore/kxFileName.h"
#include "logging/kxLogInternal.h"
#include "port/kxFileSysInternal.h"

namespace {

// The write mode empties an existing file, write_append puts each write at its end, and write_excl
// fails if the path exists. read_write has no O_CREAT, so it needs an existing file. Other values
// open for reading.
int OpenFlags(kxFile::OpenMode mode) {
  switch (mode) {
    case kxFile::write:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case kxFile::read_write:
      return O_RDWR;
    case kxFile::write_append:
      return O_WRONLY | O_APPEND | O_CREAT;
    case kxFile::write_excl:
      return O_WRONLY | O_CREAT | O_EXCL;
    default:
      return O_RDONLY;
  }
}

const char* PathText(const char* path) { return path != nullptr ? path : ""; }

}  // namespace

// ---- kxFile ----------------------------------------------------------------------

kxFile::kxFile(const char* path, OpenMode mode) { Open(path, mode, 0666); }

kxFile::~kxFile() { Close(); }

bool kxFile::Open(const char* path, OpenMode mode, int32 permissions) {
  const int fd =
      open(PathText(path), OpenFlags(mode) | O_CLOEXEC, static_cast<mode_t>(permissions));
  if (fd < 0) {
    kxLogSysError("can't open file '%s'", PathText(path));
    return false;
  }
  // Reached only after the open succeeded, so a failed Open leaves a file that was already
  // attached untouched.
  Attach(fd);
  return true;
}

bool kxFile::Create(const char* path, bool overwrite, int32 permissions) {
  // Without overwrite, O_EXCL makes the existence check and the creation one step, so an existing
  // file is not opened.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  const int fd = open(PathText(path), flags, static_cast<mode_t>(permissions));
  if (fd < 0) {
    kxLogSysError("can't create file '%s'", PathText(path));
    return false;
  }
  Attach(fd);
  return true;
}

bool kxFile::Close() {
  if (!IsOpened()) return true;
  const int32 fd = m_fd;
  // The member is cleared before close(), so a failed close can't lead to a second one on a number
  // the system may have given to another file.
  m_fd = -1;
  if (close(fd) != 0) {
    kxLogSysError("can't close file descriptor %d", fd);
    return false;
  }
  return true;
}

// Takes over the descriptor: whatever was open is closed first, and Close or the destructor closes
// the new one. The error mark belongs to the earlier file, so it is reset.
void kxFile::Attach(int32 descriptor) {
  Close();
  m_fd = descriptor;
  m_error = false;
}

int32 kxFile::Read(void* buffer, int32 count) {
  if (buffer == nullptr || !IsOpened()) return KX_DCHECK_FAILED("(pBuf != NULL) && IsOpened()");
  if (count <= 0) return 0;
  const ssize_t got = ::read(m_fd, buffer, static_cast<size_t>(count));
  if (got < 0) {
    kxLogSysError("can't read from file descriptor %d", m_fd);
    return -1;
  }
  return static_cast<int32>(got);
}

// Loops because write() may take only part: if it takes 4 of 10 bytes, the next pass starts at
// byte 4 with 6 left. A failure gives 0 even after some bytes were written, and sets m_error,
// which kxTempFile::Commit checks.
uint32 kxFile::Write(const void* data, uint32 count) {
  if (data == nullptr || !IsOpened()) return KX_DCHECK_FAILED("(pBuf != NULL) && IsOpened()");
  const char* next = static_cast<const char*>(data);
  uint32 left = count;
  while (left > 0) {
    const ssize_t written = ::write(m_fd, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      kxLogSysError("can't write to file descriptor %d", m_fd);
      m_error = true;
      return 0;
    }
    next += written;
    left -= static_cast<uint32>(written);
  }
  return count;
}

uint32 kxFile::Write(const kxString& text) { return Write(text.c_str(), text.Length()); }

bool kxFile::Flush() {
  if (!IsOpened()) return true;
  if (fsync(m_fd) != 0) {
    kxLogSysError("can't flush file descriptor %d", m_fd);
    return false;
  }
  return true;
}

int32 kxFile::Seek(int32 offset, kxSeekMode origin) {
  if (!IsOpened()) KX_ASSERT_FAILED("IsOpened()");
  // The seek mode is the index into this table, so its order has to follow the enum's.
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  int whence = SEEK_SET;
  if (origin >= kxFromStart && origin <= kxFromEnd) {
    whence = kWhence[origin];
  } else {
    KX_DCHECK_FAILED("unknown seek origin");
  }
  const off_t position = lseek(m_fd, offset, whence);
  if (position < 0) {
    kxLogSysError("can't seek on file descriptor %d", m_fd);
    return -1;
  }
  return static_cast<int32>(position);
}

int32 kxFile::Tell() const {
  if (!IsOpened()) KX_ASSERT_FAILED("IsOpened()");
  const off_t position = lseek(m_fd, 0, SEEK_CUR);
  if (position < 0) {
    kxLogSysError("can't get seek position on file descriptor %d", m_fd);
    return -1;
  }
  return static_cast<int32>(position);
}

int32 kxFile::Length() const {
  if (!IsOpened()) KX_ASSERT_FAILED("IsOpened()");
  struct stat info;
  if (fstat(m_fd, &info) != 0) {
    kxLogSysError("can't find length of file on file descriptor %d", m_fd);
    return -1;
  }
  return static_cast<int32>(info.st_size);
}

// Compares the position with the current size, so it is true as soon as the last byte is read, and
// at once for an empty file. A failure also answers true, which ends a loop that reads until the
// end.
bool kxFile::Eof() const {
  if (!IsOpened()) KX_ASSERT_FAILED("IsOpened()");
  struct stat info;
  const off_t position = lseek(m_fd, 0, SEEK_CUR);
  if (position < 0 || fstat(m_fd, &info) != 0) {
    kxLogSysError("can't determine if the end of file is reached on descriptor %d", m_fd);
    return true;
  }
  return position >= info.st_size;
}

bool kxFile::Exists(const char* path) { return path != nullptr && kxFileExists(path); }

bool kxFile::Access(const char* path, OpenMode mode) {
  int how = R_OK;
  switch (mode) {
    case read:
      break;
    case write:
      how = W_OK;
      break;
    case read_write:
      how = R_OK | W_OK;
      break;
    default:
      KX_DCHECK_FAILED("bad kxFile::Access mode parameter.");
      break;
  }
  return access(PathText(path), how) == 0;
}

// ---- kxTempFile ------------------------------------------------------------------

kxTempFile::kxTempFile(const kxString& target) { Open(target); }

kxTempFile::~kxTempFile() {
  if (IsOpened()) Discard();
}

bool kxTempFile::Open(const kxString& target) {
  if (IsOpened()) Discard();
  kxFileName name(target, kxPATH_NATIVE);
  // The target is made absolute now, so a later change of the working directory can't redirect the
  // rename in Commit.
  if (!name.IsAbsolute(kxPATH_NATIVE))
    name.Normalize(kxPATH_NORM_ABSOLUTE, kxString(), kxPATH_NATIVE);
  m_target = name.GetFullPath(kxPATH_NATIVE);
  // A file the user may not write is not replaced either, although its
  // folder would take the new file.
  if (access(m_target.c_str(), W_OK) != 0 && errno == EACCES) {
    kxLogSysError(EACCES, "can't replace the write-protected file '%s'", m_target.c_str());
    errno = EACCES;
    return false;
  }
  // The target's path serves as the prefix, which puts the temporary file in the same folder, so
  // that Commit can replace the target by a rename within one file system.
  m_temp = kxFileName::CreateTempFileName(m_target, &m_file);
  return !m_temp.IsEmpty();
}

namespace {

// The part of a temporary file whose writing out to the disk starts at once.
constexpr off_t kWriteOutSlice = off_t{1} << 20;

// Starts writing out the whole slices that the last `written` bytes, which
// end at the file's position, complete. The system may refuse; the flush at
// Commit writes whatever is left.
void StartWriteOut(int fd, uint32 written) {
#ifdef SYNC_FILE_RANGE_WRITE
  const off_t end = lseek(fd, 0, SEEK_CUR);
  if (end < 0) return;
  // Rounds both ends down to a slice border. With 1 MiB slices, a 1 MiB write ending at 2.5 MiB
  // began at 1.5 MiB, giving first = 1 MiB and last = 2 MiB; the remaining half slice waits for a
  // later write. A write that completes no slice gives last == first and starts nothing.
  const off_t first = (end - written) / kWriteOutSlice * kWriteOutSlice;
  const off_t last = end / kWriteOutSlice * kWriteOutSlice;
  if (last > first) sync_file_range(fd, first, last - first, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)written;
#endif
}

}  // namespace

uint32 kxTempFile::Write(const void* data, uint32 count) {
  if (data == nullptr || !IsOpened()) return m_file.Write(data, count);
  const char* next = static_cast<const char*>(data);
  // Going slice by slice lets the disk start while data is still being written: 2.5 MiB go as 1, 1
  // and 0.5 MiB.
  for (uint32 left = count; left > 0;) {
    const uint32 slice = left < kWriteOutSlice ? left : static_cast<uint32>(kWriteOutSlice);
    if (m_file.Write(next, slice) != slice) return 0;
    StartWriteOut(m_file.fd(), slice);
    next += slice;
    left -= slice;
  }
  return count;
}

bool kxTempFile::Commit() { return Commit(kxReplacementFileMode(m_target), false); }

// On failure errno holds the error of the first step that failed (EIO for a
// write that failed before).
bool kxTempFile::Commit(int32 permissions, bool plainRename) {
  if (!IsOpened()) return false;
  int error = m_file.Error() ? EIO : 0;
  // mkostemp created the temporary file with mode 0600, so it needs its final permissions before
  // it takes the target's name.
  if (error == 0 && fchmod(m_file.fd(), static_cast<mode_t>(permissions)) != 0) {
    error = errno;
    kxLogSysError("can't change the permissions of '%s'", m_temp.c_str());
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on a file without its contents.
  if (error == 0 && !m_file.Flush()) error = errno;
  if (!m_file.Close() && error == 0) error = errno;
  // The target is replaced in one rename, so it is never missing or partly
  // written; after any failure above it stays as it was.
  if (error == 0 && !(plainRename ? rename(m_temp.c_str(), m_target.c_str()) == 0
                                  : kxRenameFile(m_temp, m_target))) {
    error = errno;
  }
  if (error != 0) {
    kxLogError("can't commit changes to file '%s'", m_target.c_str());
    Discard();
    errno = error;
    return false;
  }
  // An empty name tells Discard that there is no temporary file left to remove.
  m_temp.MakeEmpty();
  return true;
}

void kxTempFile::Discard() {
  m_file.Close();
  if (m_temp.IsEmpty()) return;
  if (unlink(m_temp.c_str()) != 0)
    kxLogSysError("can't remove temporary file '%s'", m_temp.c_str());
  m_temp.MakeEmpty();
}
