// Captures what the library reports while a test runs: every log line at any
// level, through a registered receiver (the console level hides the debug
// lines), and every line of the debug logger, through its debug file.
#ifndef TESTS_KXCORE_LOG_CAPTURE_H
#define TESTS_KXCORE_LOG_CAPTURE_H

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kxcore/kxDebug.h"
#include "kxcore/kxLog.h"

// A receiver that formats each line it gets and keeps it. It never allocates
// while it records, so it also works while a test makes allocations fail;
// what does not fit its reserve is dropped.
class LineRecorder : public kxLogCallback {
 public:
  LineRecorder() { m_lines.reserve(kReserve); }
  void Log(const kxDateTime&, int32, const char* format, va_list args) override {
    char line[8192];
    vsnprintf(line, sizeof line, format, args);
    std::lock_guard<std::mutex> hold(m_lock);
    const size_t length = strlen(line);
    if (m_lines.size() + length + 1 > m_lines.capacity()) return;
    m_lines.append(line, length);
    if (length == 0 || line[length - 1] != '\n') m_lines += '\n';
  }
  std::string Lines() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
  }

 private:
  static constexpr size_t kReserve = 1 << 20;
  mutable std::mutex m_lock;
  std::string m_lines;
};

// While alive, echoes every log line to the standard error stream, where a
// death test looks for it.
class LogToStderr : public kxLogCallback {
 public:
  LogToStderr() { kxLogManager::AddLogCallback(this); }
  ~LogToStderr() override { kxLogManager::RemoveLogCallback(this, false); }
  LogToStderr(const LogToStderr&) = delete;
  LogToStderr& operator=(const LogToStderr&) = delete;
  void Log(const kxDateTime&, int32, const char* format, va_list args) override {
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
  }
};

class LogCapture {
 public:
  LogCapture() : m_debugFile(tmpfile()), m_outerDebugFile(_dlogger::m_file_desc) {
    kxLogManager::AddLogCallback(&m_recorder);
    _dlogger::m_file_desc = m_debugFile;
  }
  ~LogCapture() { Stop(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Ends the capture and returns everything reported since it began: the log
  // lines, then the debug logger's lines.
  std::string Take() {
    Stop();
    return m_recorder.Lines() + m_debugLines;
  }

 private:
  void Stop() {
    if (m_stopped) return;
    m_stopped = true;
    kxLogManager::RemoveLogCallback(&m_recorder, false);
    _dlogger::m_file_desc = m_outerDebugFile;
    if (m_debugFile == nullptr) return;
    rewind(m_debugFile);
    char block[4096];
    size_t got = 0;
    while ((got = fread(block, 1, sizeof block, m_debugFile)) > 0) m_debugLines.append(block, got);
    fclose(m_debugFile);
  }

  LineRecorder m_recorder;
  FILE* m_debugFile;
  FILE* m_outerDebugFile;
  std::string m_debugLines;
  bool m_stopped = false;
};

#endif  // TESTS_KXCORE_LOG_CAPTURE_H
