// Captures what the library logs while a test runs. The library's diagnostics
// currently reach the standard error stream, so capturing it sees them.
#ifndef TESTS_KXCORE_LOG_CAPTURE_H
#define TESTS_KXCORE_LOG_CAPTURE_H

#include <gtest/gtest.h>

#include <string>

class LogCapture {
 public:
  LogCapture() { testing::internal::CaptureStderr(); }
  ~LogCapture() {
    if (!m_taken) testing::internal::GetCapturedStderr();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Ends the capture and returns everything logged since it began.
  std::string Take() {
    m_taken = true;
    return testing::internal::GetCapturedStderr();
  }

 private:
  bool m_taken = false;
};

#endif  // TESTS_KXCORE_LOG_CAPTURE_H
