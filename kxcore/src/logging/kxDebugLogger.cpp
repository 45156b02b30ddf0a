// The debug logger: records of failed checks, written as whole lines.
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "kxcore/kxDebug.h"
#include "kxcore/kxKernel.h"
#include "kxcore/kxLog.h"
#include "kxcore/kxPort.h"

static_assert(sizeof(_dlogger) == 424, "the record is exchanged as 424 bytes");

int32 _dlogger::log_port = -1;
bool _dlogger::m_use_console = false;
bool _dlogger::m_do_console = true;
FILE* _dlogger::m_file_desc = nullptr;

_dlogger::_dlogger(const char* file, int32 line)
    : m_time(system_time()), m_thread(kxLogThreadId()), m_line(line), m_file{}, m_text{} {
  // The record goes to the debug port as it lies in memory.
  static_assert(offsetof(_dlogger, m_thread) == 8 && offsetof(_dlogger, m_line) == 12 &&
                offsetof(_dlogger, m_file) == 16 && offsetof(_dlogger, m_text) == 272);
  if (file != nullptr) strncpy(m_file, file, kMaxFileLength);
}

namespace {

constexpr char kDebugPortName[] = "tr_debug dlogger port";
constexpr int32 kPortWriteFlags = 8;
constexpr int64 kPortWriteTimeout = 3000;

// The debug port's id, looked up again while none exists.
int32 DebugPort() {
  std::atomic_ref<int32> port(_dlogger::log_port);
  if (port.load(std::memory_order_relaxed) == -1) {
    port.store(find_port(kDebugPortName), std::memory_order_relaxed);
  }
  return port.load(std::memory_order_relaxed);
}

// A port that went away is forgotten, so that a new one is found.
void ForgetDebugPort(int32 id) {
  int32 expected = id;
  std::atomic_ref<int32>(_dlogger::log_port).compare_exchange_strong(expected, -1);
}

}  // namespace

void _dlogger::message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(m_text, sizeof m_text, format, args);
  va_end(args);
  char line[kLineSize];
  MakeString(line);
  // Each stream gets the whole line in one call, never as a format.
  if (m_use_console || !SendToPort()) fputs(line, stderr);
  if (m_file_desc != nullptr) {
    fputs(line, m_file_desc);
    fflush(m_file_desc);
  }
}

bool _dlogger::SendToPort() const {
  const int32 port = DebugPort();
  if (port < 0) return false;
  const int32 status =
      write_port_etc(port, 0, this, sizeof *this, kPortWriteFlags, kPortWriteTimeout);
  if (status == KX_TIMED_OUT) {
    fprintf(stderr, "ERROR: timed out in dlog() write_port() [%ld %s@%ld]\n",
            static_cast<long>(m_thread), m_file, static_cast<long>(m_line));
    return true;
  }
  if (status == KX_OK) return true;
  ForgetDebugPort(port);
  return false;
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
