// kxFile: a thin file object over a run-time file descriptor. kxTempFile:
// the replacement of a file, written under a temporary name beside it and put
// in place only when committed. Failures are logged and returned, never
// thrown.
#ifndef KXCORE_KXFILE_H
#define KXCORE_KXFILE_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxString.h"

// Seek origins.
enum kxSeekMode : int32 { kxFromStart = 0, kxFromCurrent = 1, kxFromEnd = 2 };

class KX_EXPORT kxFile {
 public:
  // All binary. Any other value opens for reading.
  enum OpenMode : int32 {
    read = 0,          // read only
    write = 1,         // created or truncated
    read_write = 2,    // the file must exist
    write_append = 3,  // appended to, created when missing
    write_excl = 4     // created; fails when the file exists
  };

  kxFile() = default;
  explicit kxFile(int32 descriptor) : m_fd(descriptor) {}
  kxFile(const char* path, OpenMode mode);
  ~kxFile();
  kxFile(const kxFile&) = delete;
  kxFile& operator=(const kxFile&) = delete;

  bool Open(const char* path, OpenMode mode, int32 permissions = 0666);
  bool Create(const char* path, bool overwrite = false, int32 permissions = 0666);
  // True at once when nothing is open; a failed close still forgets the
  // descriptor.
  bool Close();
  // Closes the current descriptor, takes this one and clears the error flag.
  void Attach(int32 descriptor);
  void Detach() { m_fd = -1; }
  int32 fd() const { return m_fd; }
  bool IsOpened() const { return m_fd != -1; }
  // Set when a write failed.
  bool Error() const { return m_error; }

  // Bytes read, -1 on failure, 0 for a null buffer or a closed file.
  int32 Read(void* buffer, int32 count);
  // Bytes written; 0 (and the error flag) when the write failed.
  uint32 Write(const void* data, uint32 count);
  uint32 Write(const kxString& text);
  bool Flush();

  // The new position, or -1.
  int32 Seek(int32 offset, kxSeekMode origin = kxFromStart);
  int32 SeekEnd(int32 offset = 0) { return Seek(offset, kxFromEnd); }
  int32 Tell() const;
  int32 Length() const;
  bool Eof() const;

  // The path exists and is not a folder.
  static bool Exists(const char* path);
  // Whether the file may be read (read), written (write) or both
  // (read_write).
  static bool Access(const char* path, OpenMode mode);

 private:
  int32 m_fd = -1;
  bool m_error = false;
};

class KX_EXPORT kxTempFile {
 public:
  kxTempFile() = default;
  explicit kxTempFile(const kxString& target);
  // An uncommitted temporary file is discarded.
  ~kxTempFile();
  kxTempFile(const kxTempFile&) = delete;
  kxTempFile& operator=(const kxTempFile&) = delete;

  // Creates a new temporary file in the target's folder; false when none
  // could be made, or when the target is a file the user may not write
  // (errno EACCES), which is never replaced.
  bool Open(const kxString& target);
  bool IsOpened() const { return m_file.IsOpened(); }
  // As kxFile::Write. The disk starts taking each whole megabyte of the file
  // as soon as it is written, so that Commit waits only for the last of a
  // large file.
  uint32 Write(const void* data, uint32 count);
  uint32 Write(const kxString& text) { return Write(text.c_str(), text.Length()); }

  // Puts the written file in place of the target, with the target's
  // permissions. When a write, the flush or the close failed, nothing is
  // replaced: the temporary file is removed and the result is false.
  bool Commit();
  // Closes and removes the temporary file; the target is untouched.
  void Discard();

 private:
  // kxCopyFile writes its copy through a kxTempFile too, but commits it with
  // the source's permissions and a plain rename (a copy never falls back on
  // copying again).
  friend KX_EXPORT bool kxCopyFile(const kxString& source, const kxString& destination,
                                   bool overwrite);
  bool Commit(int32 permissions, bool plainRename);

  kxString m_target;
  kxString m_temp;
  kxFile m_file;
};

#endif  // KXCORE_KXFILE_H
