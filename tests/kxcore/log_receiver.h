// A log receiver for the logging tests: keeps each line formatted, with its
// level and the thread that logged it.
#ifndef TESTS_KXCORE_LOG_RECEIVER_H
#define TESTS_KXCORE_LOG_RECEIVER_H

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "kxcore/kxLog.h"

struct LoggedLine {
  int32 level;
  std::string text;
  int32 thread;
};

class RecordingReceiver : public kxLogCallback {
 public:
  void Log(const kxDateTime&, int32 level, const char* format, va_list args) override {
    char text[8192];
    vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.push_back(LoggedLine{level, text, kxLogThreadId()});
  }
  std::vector<LoggedLine> Lines() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const LoggedLine& line : Lines()) texts.push_back(line.text);
    return texts;
  }

 private:
  mutable std::mutex m_lock;
  std::vector<LoggedLine> m_lines;
};

// Registered for the scope of a test.
class ScopedReceiver : public RecordingReceiver {
 public:
  ScopedReceiver() { kxLogManager::AddLogCallback(this); }
  ~ScopedReceiver() override { kxLogManager::RemoveLogCallback(this, false); }
  ScopedReceiver(const ScopedReceiver&) = delete;
  ScopedReceiver& operator=(const ScopedReceiver&) = delete;
};

#endif  // TESTS_KXCORE_LOG_RECEIVER_H
