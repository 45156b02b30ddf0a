// The library's logging: lines stamped with the time and a level, handed to
// the calling thread's own receiver or else to the default logger (console
// and an optional dated log file) and to every registered receiver. One
// recursive log lock serialises all of it.
#ifndef KXCORE_KXLOG_H
#define KXCORE_KXLOG_H

#include <cstdarg>

#include "kxcore/kxDefs.h"

class kxDateTime;
class kxString;
class kxStringArray;

// Levels; a lower number is more severe. A threshold lets through every line
// whose level is at most the threshold.
constexpr int32 KX_LOG_NONE = 0;
constexpr int32 KX_LOG_CRITICAL = 1;
constexpr int32 KX_LOG_ERROR = 2;
constexpr int32 KX_LOG_WARNING = 3;
constexpr int32 KX_LOG_INFO = 4;
constexpr int32 KX_LOG_DEBUG = 5;
constexpr int32 KX_LOG_TRACE = 6;

// A receiver of log lines. It gets the caller's format and arguments
// unformatted, with the log lock held; it may log again on the same thread.
class KX_EXPORT kxLogCallback {
 public:
  kxLogCallback() = default;
  kxLogCallback(const kxLogCallback&) = default;
  kxLogCallback& operator=(const kxLogCallback&) = default;
  virtual ~kxLogCallback();
  // args belongs to the caller: read it once, or va_copy it first.
  virtual void Log(const kxDateTime& time, int32 level, const char* format, va_list args) = 0;
};

// Gated entry points: nothing is logged while logging is switched off or the
// calling thread is muted.
KX_EXPORT void kxLog(int32 level, const char* format, ...) KX_PRINTF_FORMAT(2, 3);
KX_EXPORT void kxLogTime(int32 level, const char* format, ...) KX_PRINTF_FORMAT(2, 3);
KX_EXPORT void kxLogCriticalError(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
KX_EXPORT void kxLogError(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
KX_EXPORT void kxLogWarning(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
KX_EXPORT void kxLogInfo(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
KX_EXPORT void kxLogDebug(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
// At the trace level, only when the mask is among the enabled trace masks.
KX_EXPORT void kxLogTrace(const kxString& mask, const char* format, ...) KX_PRINTF_FORMAT(2, 3);
// "[System error 0x<code> : <text>]" at the error level for the calling
// thread's last system error (or the given code), then the caller's line.
KX_EXPORT void kxLogLastError(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
KX_EXPORT void kxLogSysError(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
KX_EXPORT void kxLogSysError(int32 code, const char* format, ...) KX_PRINTF_FORMAT(2, 3);

// The dispatch step alone: the caller holds the log lock, and neither the
// switch nor the muted threads are consulted. Each receiver reads its own
// copy of args.
KX_EXPORT void kxLog(int32 level, const char* format, va_list args);

// "None", "Critical Errors Only", ... "Trace"; "???" for any other level.
KX_EXPORT const char* GetLogLevelName(int32 level);
KX_EXPORT int32 GetFileLogLevel();
KX_EXPORT int32 GetConsoleLogLevel();
KX_EXPORT int32 GetMaxLogLevel();
KX_EXPORT void SetFileLogLevel(int32 level);
KX_EXPORT void SetConsoleLogLevel(int32 level);
// Closes the current log file and appends to the named one from now on.
KX_EXPORT void SetFileLogName(const kxString& name);
// Moves name to name0, name0 to name1 ... (the file numbered count - 1 is
// deleted) and starts name afresh as the log file.
KX_EXPORT void LogRotate(const kxString& name, int32 count);

// The calling thread's last system error code, and the system's text for a
// code (0: the last error), in a buffer that the next call overwrites.
KX_EXPORT int32 kxSysErrorCode();
KX_EXPORT const char* kxSysErrorMsg(uint32 code);

// Registries of the logging facility; every member is static and works
// under the log lock.
class KX_EXPORT kxLogManager {
 public:
  kxLogManager& operator=(const kxLogManager&) { return *this; }

  static void AddTraceMask(const kxString& mask);
  static void RemoveTraceMask(const kxString& mask);
  static const kxStringArray& GetTraceMasks();
  static bool IsAllowedTraceMask(const char* mask);
  static void ClearTraceMask();

  // Receivers of every line; the caller keeps ownership. Removal scans from
  // the last registered: a given receiver's last entry goes, null removes
  // all; deleteIt deletes each removed receiver.
  static void AddLogCallback(kxLogCallback* cb);
  static void RemoveLogCallback(kxLogCallback* cb, bool deleteIt);

  // A thread's own receiver, which then gets all of its lines in place of
  // the default logger and the registered receivers. Returns the receiver
  // set before; null removes the thread's entry.
  static kxLogCallback* SetThreadLogCallback(int32 threadId, kxLogCallback* cb);
  static kxLogCallback* GetThreadLogCallback(int32 threadId);
};

// Mutes the thread that made it while it lives; with disableAll every thread
// is silent until the last such scope has ended. Destroy it on the thread
// that made it.
class KX_EXPORT kxLogNull {
 public:
  explicit kxLogNull(bool disableAll = false);
  ~kxLogNull();
  kxLogNull(const kxLogNull&) = delete;
  kxLogNull& operator=(const kxLogNull&) = delete;

 private:
  bool m_disabledAll;
};

// The id under which the logging facility knows the calling thread (muted
// threads, per-thread receivers).
KX_EXPORT int32 kxLogThreadId();

#endif  // KXCORE_KXLOG_H
