// The debug logger: records of failed checks, written as whole lines.
#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "kxcore/kxDebug.h"
#include "kxcore/kxKernel.h"
#include "kxcore/kxLog.h"

static_assert(sizeof(_dlogger) == 424, "the record is exchanged as 424 bytes");

int32 _dlogger::log_port = -1;
bool _dlogger::m_use_console = false;
bool _dlogger::m_do_console = true;
FILE* _dlogger::m_file_desc = nullptr;

_dlogger::_dlogger(const char* file, int32 line)
    : m_time(system_time()), m_thread(kxLogThreadId()), m_line(line), m_file{}, m_text{} {
  if (file != nullptr) strncpy(m_file, file, kMaxFileLength);
}

void _dlogger::message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(m_text, sizeof m_text, format, args);
  va_end(args);
  char line[kLineSize];
  MakeString(line);
  // Each stream gets the whole line in one call, never as a format.
  fputs(line, stderr);
  if (m_file_desc != nullptr) {
    fputs(line, m_file_desc);
    fflush(m_file_desc);
  }
}

char* _dlogger::MakeString(char* buffer) const {
  const int length =
      snprintf(buffer, kLineSize, "%s(%ld) :\t%04lx\t%s\n", m_file, static_cast<long>(m_line),
               static_cast<unsigned long>(static_cast<uint32>(m_thread)), m_text);
  // A cut line still ends with its line feed.
  if (length >= static_cast<int>(kLineSize)) buffer[kLineSize - 2] = '\n';
  return buffer;
}

bool _dlogger::_check_fail(const char* file, int32 line, const char* text) {
  _dlogger record(file, line);
  record.message("DCHECK FAILED: %s", text);
  return false;
}
