// kxTextFile over a file descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kxcore/kxFileName.h"
#include "kxcore/kxTextFile.h"
#include "logging/kxLogInternal.h"
#include "port/kxFileSysInternal.h"

namespace {

// Cuts bytes into lines. A CR is held until the next byte shows whether it
// is the CR of a CR LF pair or a line ending of its own.
class LineSplitter {
 public:
  explicit LineSplitter(kxTextBuffer* buffer) : m_buffer(buffer) {}

  void Feed(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const char c = bytes[i];
      if (c == '\n') {
        Emit(m_pendingCR ? kxTextFileType_Dos : kxTextFileType_Unix);
        m_pendingCR = false;
      } else {
        if (m_pendingCR) Emit(kxTextFileType_Mac);
        m_pendingCR = c == '\r';
        if (!m_pendingCR) m_text += c;
      }
    }
  }

  void Finish() {
    if (m_pendingCR) {
      Emit(kxTextFileType_Mac);
    } else if (!m_text.empty()) {
      Emit(kxTextFileType_None);
    }
    m_pendingCR = false;
  }

 private:
  void Emit(kxTextFileType type) {
    m_buffer->AddLine(kxString(m_text.data(), m_text.data() + m_text.size()), type);
    m_text.clear();
  }

  kxTextBuffer* m_buffer;
  std::string m_text;
  bool m_pendingCR = false;
};

}  // namespace

kxTextFile::~kxTextFile() {
  if (m_fd >= 0 && close(m_fd) != 0) {
    kxLogSysError(errno, "can't close file descriptor %d", m_fd);
  }
}

bool kxTextFile::OnExists() const {
  struct stat info;
  return stat(m_name.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool kxTextFile::OnOpen(const kxString& name, kxTextBufferOpenMode mode) {
  int flags = O_RDONLY;
  if (mode == WriteAccess) {
    flags = O_WRONLY | O_CREAT | O_EXCL;
  } else if (mode != ReadAccess) {
    KX_DCHECK_FAILED("_T(\"unknown open mode in kxTextFile::Open\")");
  }
  OnClose();
  m_fd = open(name.c_str(), flags | O_CLOEXEC, 0666);
  if (m_fd < 0) {
    kxLogSysError(errno, "can't open file '%s'", name.c_str());
    return false;
  }
  return true;
}

bool kxTextFile::OnClose() {
  if (m_fd < 0) return true;
  const int fd = m_fd;
  m_fd = -1;
  if (close(fd) != 0) {
    kxLogSysError(errno, "can't close file descriptor %d", fd);
    return false;
  }
  return true;
}

bool kxTextFile::OnRead() {
  if (m_fd < 0 || lseek(m_fd, 0, SEEK_CUR) != 0) {
    KX_ASSERT_FAILED("m_file.IsOpened() && m_file.Tell() == 0");
    if (m_fd < 0) return false;
  }
  LineSplitter splitter(this);
  char block[65536];
  for (;;) {
    const ssize_t got = read(m_fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      kxLogSysError(errno, "can't read from file descriptor %d", m_fd);
      return false;
    }
    if (got == 0) break;
    splitter.Feed(block, static_cast<size_t>(got));
  }
  splitter.Finish();
  return true;
}

bool kxTextFile::OnWrite(kxTextFileType type) {
  kxFileName fileName(m_name);
  if (!fileName.IsAbsolute()) {
    fileName.Normalize(kxPATH_NORM_ENV_VARS | kxPATH_NORM_DOTS | kxPATH_NORM_TILDE |
                       kxPATH_NORM_ABSOLUTE | kxPATH_NORM_LONG);
  }
  std::string text;
  for (uint32 i = 0; i < GetLineCount(); ++i) {
    const kxString& line = m_lines[static_cast<int32>(i)];
    text.append(line.c_str(), line.Length());
    text += GetEOL(type != kxTextFileType_None ? type : GetLineType(i));
  }
  if (!kxReplaceFileInternal(fileName.GetFullPath(), text.data(), text.size())) {
    kxLog(KX_LOG_ERROR, "can't write buffer '%s' to disk.", m_name.c_str());
    return false;
  }
  return true;
}
