// Reports of failed internal checks. A check never stops the program: the
// report is written and the caller goes on with a safe default.
#ifndef KXCORE_KXDEBUG_H
#define KXCORE_KXDEBUG_H

#include <cstdio>

#include "kxcore/kxDefs.h"

// One debug record of exactly 424 bytes: time stamp, writer thread, source
// position and text. Its line is "<file>(<line>) :\t<thread>\t<text>\n".
class KX_EXPORT _dlogger {
 public:
  // Longest file name and text kept, without their NUL.
  static constexpr size_t kMaxFileLength = 255;
  static constexpr size_t kMaxTextLength = 151;
  // Size of a buffer that MakeString fills: lines are cut to 255 characters.
  static constexpr size_t kLineSize = 256;

  // Stamps the record with the clock, the calling thread and the position.
  _dlogger(const char* file, int32 line);
  _dlogger(const _dlogger& other) = default;
  _dlogger& operator=(const _dlogger& other) = default;

  // Formats the text into the record (cut to 151 characters) and sends it:
  // the whole record to the port "tr_debug dlogger port" when one exists and
  // m_use_console is off, else its line to the standard error stream; the
  // line also to m_file_desc when set.
  void message(const char* format, ...) KX_PRINTF_FORMAT(2, 3);
  // Writes the record's line into buffer (kLineSize bytes) and returns it.
  char* MakeString(char* buffer) const;

  // Reports "DCHECK FAILED: <text>" for the position; always false.
  static bool _check_fail(const char* file, int32 line, const char* text);

  // Id of the debug port; -1 while none is known. A port that refuses a
  // record (deleted or closed) is forgotten and the line goes to the error
  // stream instead.
  static int32 log_port;
  // Write lines to the console's error stream even when a debug port exists.
  static bool m_use_console;
  // Kept for callers that set it; nothing consults it.
  static bool m_do_console;
  // When set, every line is also written there.
  static FILE* m_file_desc;

 private:
  // Writes the record to the debug port; false when there is none or it
  // refuses the record.
  bool SendToPort() const;

  int64 m_time;
  int32 m_thread;
  int32 m_line;
  char m_file[kMaxFileLength + 1];
  char m_text[kMaxTextLength + 1];
};

#endif  // KXCORE_KXDEBUG_H
