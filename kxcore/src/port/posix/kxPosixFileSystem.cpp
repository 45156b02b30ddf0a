// File-system operations on names, over the POSIX file services.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kxcore/kxFile.h"
#include "kxcore/kxFileName.h"
#include "logging/kxLogInternal.h"
#include "port/kxFileSysInternal.h"

namespace {

bool StatPath(const kxString& path, struct stat* info) { return stat(path.c_str(), info) == 0; }

// The nanoseconds count forward from the second even before 1970, so the sum also holds for
// negative times: -1 s and 999000000 ns give -1 ms.
int64 Milliseconds(const struct statx_timestamp& time) {
  return static_cast<int64>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// Reads the access and modification times, and the creation time where the
// file system keeps one (STATX_BTIME is then set in the result's mask).
bool StatTimes(const kxString& path, struct statx* info) {
  return statx(AT_FDCWD, path.c_str(), 0, STATX_ATIME | STATX_MTIME | STATX_BTIME, info) == 0;
}

struct timespec TimeSpec(const kxDateTime* time) {
  struct timespec result = {};
  if (time == nullptr) {
    result.tv_nsec = UTIME_OMIT;
    return result;
  }
  const int64 ms = time->GetValue();
  result.tv_sec = static_cast<time_t>(ms / 1000);
  result.tv_nsec = static_cast<long>(ms % 1000) * 1000000;
  // Division rounds towards zero, but tv_nsec may not be negative, so one second is borrowed. For
  // -1 ms the quotient is 0 and the remainder gives -1000000 ns; this becomes -1 s and 999000000
  // ns.
  if (result.tv_nsec < 0) {
    result.tv_nsec += 1000000000;
    result.tv_sec -= 1;
  }
  return result;
}

// Prefers TMPDIR, then the system's P_tmpdir, then the working directory; an empty value counts as
// unset.
kxString TempFolder() {
  const char* dir = getenv("TMPDIR");
  if (dir != nullptr && dir[0] != '\0') return dir;
  return P_tmpdir[0] != '\0' ? kxString(P_tmpdir) : kxString(".");
}

// Copies what remains of a descriptor into a temporary file.
bool CopyDescriptor(int from, kxTempFile* to) {
  char block[65536];
  for (;;) {
    const ssize_t got = read(from, block, sizeof block);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (to->Write(block, static_cast<uint32>(got)) != static_cast<uint32>(got)) return false;
  }
}

// The permissions a new file gets from the process's file-creation mask.
// The process's mask is read from its status record, since umask() would have
// to change it for a moment under the other threads.
mode_t DefaultFileMode() {
  // Stays in use if the status record can't be opened or has no Umask line; 0666 & ~022 gives
  // 0644.
  mode_t mask = 022;
  if (FILE* status = fopen("/proc/self/status", "re")) {
    char line[256];
    while (fgets(line, sizeof line, status) != nullptr) {
      unsigned value = 0;
      if (sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    fclose(status);
  }
  return 0666 & ~mask;
}

// Takes the permission bits of a regular file at the target, including the set-user-ID,
// set-group-ID and sticky bits that 07777 covers. If something else or nothing is there, the
// fallback is used.
mode_t TargetMode(const kxString& target, mode_t fallback) {
  struct stat info;
  return StatPath(target, &info) && S_ISREG(info.st_mode) ? (info.st_mode & 07777) : fallback;
}

bool MakeDirectory(const kxString& dir) {
  if (mkdir(dir.c_str(), 0777) == 0) return true;
  kxLogSysError(errno, "Directory '%s' couldn't be created", dir.c_str());
  return false;
}

}  // namespace

// ---- Internal helpers ----

int32 kxReplacementFileMode(const kxString& target) {
  return static_cast<int32>(TargetMode(target, DefaultFileMode()));
}

// Writes the data to a temporary file that then replaces the target by a rename, so a failure
// leaves the old contents in place. A write error is saved around Discard, which may change errno.
bool kxReplaceFileInternal(const kxString& target, const char* data, size_t size) {
  kxTempFile temp(target);
  if (!temp.IsOpened()) return false;
  int error = 0;
  // Write takes a 32-bit count, and the cast would cut a larger size short, so such a size is
  // refused first.
  if (size > UINT32_MAX) {
    error = EFBIG;
  } else if (temp.Write(data, static_cast<uint32>(size)) != size) {
    error = errno;
  }
  if (error != 0) {
    temp.Discard();
    errno = error;
    return false;
  }
  return temp.Commit();
}

// ---- kxFileName on the file system ----

bool kxFileName::FileExists() const { return kxFileExists(GetFullPath()); }
bool kxFileName::FileExists(const kxString& path) { return kxFileExists(path); }
bool kxFileName::DirExists() const { return kxPathExists(GetFullPath().c_str()); }
bool kxFileName::DirExists(const kxString& path) { return kxPathExists(path.c_str()); }

kxString kxFileName::GetCwd(const kxString&) { return kxGetCwd(); }

void kxFileName::AssignCwd(const kxString& volume) { AssignDir(GetCwd(volume)); }

bool kxFileName::SetCwd() { return kxSetWorkingDirectory(GetFullPath()); }
bool kxFileName::SetCwd(const kxString& path) { return kxSetWorkingDirectory(path); }

// Creates the file, not just the name: mkostemp replaces the six X with characters that make the
// name unused and opens the file with mode 0600. The prefix /data/a gives /data/a plus six
// characters. The caller has to remove the file; an empty result means failure.
kxString kxFileName::CreateTempFileName(const kxString& prefix, int* descriptor) {
  kxString dir, name;
  SplitPath(prefix, &dir, &name, nullptr, kxPATH_NATIVE);
  if (dir.IsEmpty()) dir = TempFolder();
  kxString text = dir;
  if (text.Last() != '/') text += '/';
  text += name;
  text += "XXXXXX";
  // mkostemp changes the text in place, so it needs a writable copy that includes the closing null
  // character, hence the + 1.
  std::vector<char> pattern(text.c_str(), text.c_str() + text.Length() + 1);
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    kxLogSysError(errno, "Failed to create a temporary file name");
    return kxString();
  }
  // The descriptor is handed over only to a variable that holds a negative value; 0 or more is
  // taken for one already in use and is not overwritten. The file is then closed but stays on the
  // disk.
  if (descriptor != nullptr && *descriptor < 0) {
    *descriptor = fd;
  } else {
    close(fd);
  }
  return kxString(pattern.data());
}

// If fileOut is already open it keeps its file, and the new one is created, closed and returned by
// name only. Otherwise fileOut owns the new descriptor.
kxString kxFileName::CreateTempFileName(const kxString& prefix, kxFile* fileOut) {
  if (fileOut == nullptr || fileOut->IsOpened()) return CreateTempFileName(prefix);
  int fd = -1;
  const kxString path = CreateTempFileName(prefix, &fd);
  if (fd >= 0) fileOut->Attach(fd);
  return path;
}

void kxFileName::AssignTempFileName(const kxString& prefix, int* descriptor) {
  const kxString path = CreateTempFileName(prefix, descriptor);
  if (path.IsEmpty()) {
    Clear();
  } else {
    Assign(path);
  }
}

bool kxFileName::Mkdir(int32 permissions, int32 flags) {
  return Mkdir(GetFullPath(), permissions, flags);
}

bool kxFileName::Mkdir(const kxString& dir, int32 permissions, int32 flags) {
  if ((flags & kxPATH_MKDIR_FULL) == 0) return kxMkdir(dir, permissions);
  const kxFileName name = DirName(dir);
  kxString path;
  const kxStringArray& dirs = name.GetDirs();
  // Creates the missing folders from the top down. For /a/b the path is /a, then /a/b; a relative
  // a/b starts without the slash. Folders made before a failure stay.
  for (uint32 i = 0; i < dirs.GetCount(); ++i) {
    if (i > 0 || name.IsAbsolute()) path += '/';
    path += dirs[static_cast<int32>(i)];
    if (!kxPathExists(path.c_str()) && !MakeDirectory(path)) return false;
  }
  return true;
}

bool kxFileName::Rmdir() { return kxRmdir(GetFullPath()); }
bool kxFileName::Rmdir(const kxString& dir) { return kxRmdir(dir); }

bool kxFileName::GetTimes(kxDateTime* access, kxDateTime* modification,
                          kxDateTime* creation) const {
  const kxString path = IsDir() ? GetPath(kxPATH_GET_VOLUME) : GetFullPath();
  struct statx info;
  // An empty path would make statx fail, so the working directory is named by a dot.
  if (!StatTimes(path.IsEmpty() ? kxString(".") : path, &info)) {
    kxLogSysError(errno, "Failed to retrieve file times for '%s'", GetFullPath().c_str());
    return false;
  }
  if (access != nullptr) *access = kxDateTime(Milliseconds(info.stx_atime));
  if (modification != nullptr) *modification = kxDateTime(Milliseconds(info.stx_mtime));
  // Without STATX_BTIME in the mask the field isn't valid, so *creation keeps its value and the
  // call still succeeds.
  if (creation != nullptr && (info.stx_mask & STATX_BTIME) != 0) {
    *creation = kxDateTime(Milliseconds(info.stx_btime));
  }
  return true;
}

bool kxFileName::SetTimes(const kxDateTime* access, const kxDateTime* modification,
                          const kxDateTime*) {
  if (IsDir()) {
    KX_DCHECK_FAILED("_T(\"SetTimes() not implemented for the directories\")");
    return false;
  }
  const struct timespec times[2] = {TimeSpec(access), TimeSpec(modification)};
  if (utimensat(AT_FDCWD, GetFullPath().c_str(), times, 0) != 0) {
    kxLogSysError(errno, "Failed to modify file times for '%s'", GetFullPath().c_str());
    return false;
  }
  return true;
}

bool kxFileName::Touch() {
  const kxDateTime now = kxDateTime::UNow();
  return SetTimes(&now, &now, nullptr);
}

kxDateTime kxFileName::GetModificationTime() const {
  kxDateTime time;
  return GetTimes(nullptr, &time, nullptr) ? time : kxDateTime();
}

// ---- Free functions ----

bool kxFileExists(const kxString& path) {
  struct stat info;
  // Anything but a folder counts, devices and FIFOs included. stat follows links, so a link whose
  // target is missing gives false.
  return StatPath(path, &info) && !S_ISDIR(info.st_mode);
}

bool kxPathExists(const char* pathText) {
  if (pathText == nullptr) return false;
  kxString path(pathText);
  // Drops trailing separators, so /tmp// is checked as /tmp. A single / is kept, and so is a
  // three-character drive root such as C:/.
  while (path.Length() > 1 && (path.Last() == '/' || path.Last() == '\\') &&
         !(path.Length() == 3 && path[1] == ':')) {
    path.Truncate(path.Length() - 1);
  }
  struct stat info;
  return StatPath(path, &info) && S_ISDIR(info.st_mode);
}

int32 kxFileModificationTime(const kxString& path) {
  struct stat info;
  return StatPath(path, &info) ? static_cast<int32>(info.st_mtime) : -1;
}

// A null buffer is replaced by a zero-filled one of size + 1 bytes made with new[], which the
// caller has to release with delete[]. The buffer is returned on failure too, holding an empty
// string if size is above 0.
char* kxGetWorkingDirectory(char* buffer, int32 size) {
  if (size < 0) size = 0;
  if (buffer == nullptr) buffer = new char[static_cast<size_t>(size) + 1]();
  if (size == 0 || getcwd(buffer, static_cast<size_t>(size)) == nullptr) {
    kxLogSysError(size == 0 ? ERANGE : errno, "Failed to get the working directory");
    if (size > 0) buffer[0] = '\0';
  }
  return buffer;
}

kxString kxGetCwd() {
  std::unique_ptr<char, decltype(&free)> dir(getcwd(nullptr, 0), &free);
  if (dir == nullptr) {
    kxLogSysError(errno, "Failed to get the working directory");
    return kxString();
  }
  return kxString(dir.get());
}

bool kxSetWorkingDirectory(const kxString& dir) { return chdir(dir.c_str()) == 0; }

kxString kxGetOSDirectory() { return "/etc"; }

bool kxCopyFile(const kxString& source, const kxString& destination, bool overwrite) {
  const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  bool ok = from >= 0 && fstat(from, &info) == 0 && !S_ISDIR(info.st_mode);
  if (ok && !overwrite && access(destination.c_str(), F_OK) == 0) {
    errno = EEXIST;
    ok = false;
  }
  if (ok) {
    kxTempFile temp(destination);
    // The destination changes only at the Commit. It asks for the plain rename because
    // kxRenameFile falls back to kxCopyFile: with a rename that keeps failing, the two would
    // otherwise call each other without end.
    ok = temp.IsOpened() && CopyDescriptor(from, &temp) &&
         temp.Commit(static_cast<int32>(info.st_mode & 07777), true);
  } else if (from >= 0 && errno == 0) {
    errno = EISDIR;
  }
  const int error = errno;
  if (from >= 0) close(from);
  if (!ok) {
    kxLogSysError(error, "Failed to copy the file '%s' to '%s'", source.c_str(),
                  destination.c_str());
  }
  return ok;
}

// A rename can't cross file systems, so after a failed one the file is copied instead. The old
// name is removed only once the copy is complete.
bool kxRenameFile(const kxString& oldName, const kxString& newName) {
  if (rename(oldName.c_str(), newName.c_str()) == 0) return true;
  if (!kxCopyFile(oldName, newName, true)) return false;
  unlink(oldName.c_str());
  return true;
}

bool kxRemoveFile(const kxString& fileName) { return unlink(fileName.c_str()) == 0; }

bool kxMkdir(const kxString& dir, int32) { return MakeDirectory(dir); }

bool kxRmdir(const kxString& dir, int32) { return rmdir(dir.c_str()) == 0; }
