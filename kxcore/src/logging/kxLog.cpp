// The logging facility: the log lock, the default logger, the receiver
// registries, muted threads and log rotation.
#include "kxcore/kxLog.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "kxcore/kxArray.h"
#include "kxcore/kxDateTime.h"
#include "kxcore/kxFileName.h"
#include "kxcore/kxHashtable.h"
#include "kxcore/kxQueue.h"
#include "kxcore/kxString.h"
#include "kxcore/kxStringArray.h"
#include "objects/kxLibraryStatic.h"
#include "port/kxKernelPlatform.h"
#include "port/kxTimeServices.h"

kxLogCallback::~kxLogCallback() = default;

namespace {

// The longest caller's format that a line keeps.
constexpr size_t kMaxFormatLength = 4095;
// "[yy/mm/dd hh:mm:ss.mmm|L] " with room to spare.
constexpr size_t kStampSize = 40;
// The longest system error text.
constexpr size_t kSystemTextSize = 2048;

// Hands args to one receiver through a copy of its own, so that every
// receiver reads the caller's arguments from the start. A receiver that
// throws loses its line; the exception never reaches the code that logged,
// which may be a destructor.
void CallReceiver(kxLogCallback* receiver, const kxDateTime& time, int32 level, const char* format,
                  va_list args) {
  va_list copy;
  va_copy(copy, args);
  try {
    receiver->Log(time, level, format, copy);
  } catch (...) {
  }
  va_end(copy);
}

// Prints a whole line (a format) with the caller's arguments.
void PrintLine(FILE* stream, const char* pattern, va_list args) {
  va_list copy;
  va_copy(copy, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  vfprintf(stream, pattern, copy);
#pragma GCC diagnostic pop
  va_end(copy);
}

// Local standard time (no daylight saving) of a time stamp.
struct Stamp {
  struct tm tm;
  int millisecond;
};

Stamp BreakDown(const kxDateTime& time) {
  Stamp stamp{};
  int64 ms = time.GetValue();
  int64 seconds = ms / 1000;
  int64 rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    seconds -= 1;
  }
  stamp.millisecond = static_cast<int>(rest);
  if (!kxtime::UtcBreakdown(seconds - kxtime::StandardOffsetWest(), &stamp.tm)) {
    stamp.tm = tm{};
  }
  return stamp;
}

// The default logger: the console and an optional log file, each with its
// own level threshold.
class DefaultLogger : public kxLogCallback {
 public:
  void Log(const kxDateTime& time, int32 level, const char* format, va_list args) override;

  std::atomic<int32> fileLevel{KX_LOG_NONE};
  std::atomic<int32> consoleLevel{KX_LOG_INFO};

  void CloseFile() {
    if (m_file != nullptr) fclose(m_file);
    m_file = nullptr;
  }
  // Closes the current file and appends to the named one from now on.
  bool OpenFile(const char* name) {
    CloseFile();
    m_file = fopen(name, "a+");
    return m_file != nullptr;
  }

 private:
  void OpenDatedFile(const Stamp& stamp);

  FILE* m_file = nullptr;
};

// Everything the log lock guards. Built on first use and never torn down,
// so that logging works from any static constructor or destructor.
struct LogState {
  std::recursive_mutex lock;
  // Live kxLogNull scopes that switched logging off for every thread.
  int32 disableAllScopes = 0;
  kxArrayTemplate<int32> mutedThreads{20};
  kxQueue<kxLogCallback*> callbacks{4};
  kxHashtable<int32, kxLogCallback*> threadCallbacks{8};
  kxStringArray* traceMasks = nullptr;
  // Whether traceMasks holds any mask: read without the lock, so that trace
  // calls cost next to nothing while tracing is off.
  std::atomic<bool> anyTraceMask{false};
  DefaultLogger defaultLogger;

  bool IsSilenced(int32 thread) const {
    return disableAllScopes > 0 || (mutedThreads.GetCount() > 0 && mutedThreads.HasItem(thread));
  }
};

LogState& State() {
  static kxLibraryStatic<LogState> state;
  return *state.Get();
}

// The gated entry: nothing while logging is off or the thread is muted. The
// caller's errno survives logging.
void GatedLog(int32 level, const char* format, va_list args) {
  const int savedErrno = errno;
  LogState& state = State();
  {
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    if (!state.IsSilenced(kxLogThreadId())) kxLog(level, format, args);
  }
  errno = savedErrno;
}

void LogAt(int32 level, const char* format, ...) KX_PRINTF_FORMAT(2, 3);
void LogAt(int32 level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  GatedLog(level, format, args);
  va_end(args);
}

// Builds "<stamp><format>\n" into line (kStampSize + kMaxFormatLength + 2
// bytes). A format cut in the middle of "%%" or before a conversion letter
// loses its dangling '%'.
void BuildPattern(char* line, const Stamp& stamp, int32 level, const char* format) {
  const char levelLetter = GetLogLevelName(level)[0];
  int length =
      snprintf(line, kStampSize, "[%02i/%02i/%02i %02i:%02i:%02i.%03i|%c] ", stamp.tm.tm_year % 100,
               stamp.tm.tm_mon + 1, stamp.tm.tm_mday, stamp.tm.tm_hour, stamp.tm.tm_min,
               stamp.tm.tm_sec, stamp.millisecond, levelLetter);
  if (length < 0) length = 0;
  size_t formatLength = strnlen(format, kMaxFormatLength + 1);
  if (formatLength > kMaxFormatLength) {
    formatLength = kMaxFormatLength;
    size_t percents = 0;
    while (percents < formatLength && format[formatLength - 1 - percents] == '%') ++percents;
    if (percents % 2 == 1) --formatLength;
  }
  char* end = line + length;
  memcpy(end, format, formatLength);
  end[formatLength] = '\n';
  end[formatLength + 1] = '\0';
}

void DefaultLogger::OpenDatedFile(const Stamp& stamp) {
  char name[32];
  snprintf(name, sizeof name, "%02i%02i%02i%02i.log", stamp.tm.tm_mon + 1, stamp.tm.tm_mday,
           stamp.tm.tm_hour, stamp.tm.tm_min);
  if (OpenFile(name)) LogAt(KX_LOG_INFO, "Created log file %s", name);
}

void DefaultLogger::Log(const kxDateTime& time, int32 level, const char* format, va_list args) {
  const bool toConsole = level <= consoleLevel.load(std::memory_order_relaxed);
  const bool toFile = level <= fileLevel.load(std::memory_order_relaxed);
  if (!toConsole && !toFile) return;
  const Stamp stamp = BreakDown(time);
  // The file is opened (and announced) before this line is built, so the
  // announcement cannot disturb it.
  if (toFile && m_file == nullptr) OpenDatedFile(stamp);
  char line[kStampSize + kMaxFormatLength + 2];
  BuildPattern(line, stamp, level, format);
  if (toConsole) PrintLine(stdout, line, args);
  if (toFile && m_file != nullptr) {
    PrintLine(m_file, line, args);
    fflush(m_file);
  }
}

void LogSystemError(int32 code, const char* format, va_list args) {
  const int savedErrno = errno;
  LogState& state = State();
  {
    std::lock_guard<std::recursive_mutex> hold(state.lock);
    // A copy: the system text's buffer may be reused while the line is logged.
    char text[kSystemTextSize];
    snprintf(text, sizeof text, "%s", kxSysErrorMsg(static_cast<uint32>(code)));
    if (text[0] == '\0') {
      LogAt(KX_LOG_ERROR, "[System error 0x%x : Unknown code", static_cast<unsigned>(code));
    } else {
      LogAt(KX_LOG_ERROR, "[System error 0x%x : %s]", static_cast<unsigned>(code), text);
    }
    GatedLog(KX_LOG_ERROR, format, args);
  }
  errno = savedErrno;
}

kxString NumberedLogName(const kxString& name, const kxString& base, int32 number) {
  kxFileName numbered(name, kxPATH_NATIVE);
  numbered.SetName(base + kxString::Format("%d", static_cast<int>(number)));
  return numbered.GetFullPath(kxPATH_NATIVE);
}

}  // namespace

// ---- Entry points ------------------------------------------------------------

#define KX_GATED_ENTRY(level)    \
  va_list args;                  \
  va_start(args, format);        \
  GatedLog(level, format, args); \
  va_end(args)

void kxLog(int32 level, const char* format, ...) { KX_GATED_ENTRY(level); }
void kxLogTime(int32 level, const char* format, ...) { KX_GATED_ENTRY(level); }
void kxLogCriticalError(const char* format, ...) { KX_GATED_ENTRY(KX_LOG_CRITICAL); }
void kxLogError(const char* format, ...) { KX_GATED_ENTRY(KX_LOG_ERROR); }
void kxLogWarning(const char* format, ...) { KX_GATED_ENTRY(KX_LOG_WARNING); }
void kxLogInfo(const char* format, ...) { KX_GATED_ENTRY(KX_LOG_INFO); }
void kxLogDebug(const char* format, ...) { KX_GATED_ENTRY(KX_LOG_DEBUG); }

#undef KX_GATED_ENTRY

void kxLogTrace(const kxString& mask, const char* format, ...) {
  if (!kxLogManager::IsAllowedTraceMask(mask.c_str())) return;
  va_list args;
  va_start(args, format);
  GatedLog(KX_LOG_TRACE, format, args);
  va_end(args);
}

void kxLogLastError(const char* format, ...) {
  const int32 code = kxSysErrorCode();
  va_list args;
  va_start(args, format);
  LogSystemError(code, format, args);
  va_end(args);
}

void kxLogSysError(const char* format, ...) {
  const int32 code = kxSysErrorCode();
  va_list args;
  va_start(args, format);
  LogSystemError(code, format, args);
  va_end(args);
}

void kxLogSysError(int32 code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogSystemError(code, format, args);
  va_end(args);
}

void kxLog(int32 level, const char* format, va_list args) {
  LogState& state = State();
  // Recursive: the gated entries already hold it.
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  const kxDateTime now = kxDateTime::UNow();
  kxLogCallback* own = nullptr;
  if (state.threadCallbacks.CountItems() > 0 &&
      state.threadCallbacks.Get(kxLogThreadId(), own) == 0 && own != nullptr) {
    CallReceiver(own, now, level, format, args);
    return;
  }
  CallReceiver(&state.defaultLogger, now, level, format, args);
  // Re-read the count each time: a receiver may register or remove others.
  for (uint32 i = 0; i < state.callbacks.CountItems(); ++i) {
    CallReceiver(state.callbacks[i], now, level, format, args);
  }
}

int32 kxLogThreadId() { return kxplat::ThreadId(); }

// ---- Levels and files ----------------------------------------------------------

const char* GetLogLevelName(int32 level) {
  static const char* const kNames[] = {"None",          "Critical Errors Only",
                                       "Errors Only",   "Warnings and Errors Only",
                                       "Informational", "Debug",
                                       "Trace"};
  if (level < 0 || level >= static_cast<int32>(sizeof kNames / sizeof kNames[0])) return "???";
  return kNames[level];
}

int32 GetFileLogLevel() { return State().defaultLogger.fileLevel.load(std::memory_order_relaxed); }

int32 GetConsoleLogLevel() {
  return State().defaultLogger.consoleLevel.load(std::memory_order_relaxed);
}

int32 GetMaxLogLevel() {
  const int32 file = GetFileLogLevel();
  const int32 console = GetConsoleLogLevel();
  return file > console ? file : console;
}

void SetFileLogLevel(int32 level) {
  State().defaultLogger.fileLevel.store(level, std::memory_order_relaxed);
  kxLogInfo("File logging level set to: %s", GetLogLevelName(level));
}

void SetConsoleLogLevel(int32 level) {
  State().defaultLogger.consoleLevel.store(level, std::memory_order_relaxed);
  kxLogInfo("Console logging level set to: %s", GetLogLevelName(level));
}

void SetFileLogName(const kxString& name) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  if (state.defaultLogger.OpenFile(name.c_str())) kxLogInfo("Created log file %s", name.c_str());
}

void LogRotate(const kxString& name, int32 count) {
  const kxString base = kxFileName(name, kxPATH_NATIVE).GetName();
  for (int32 i = count - 1; i >= 0; --i) {
    const kxString numbered = NumberedLogName(name, base, i);
    if (!kxFileExists(numbered)) continue;
    if (i + 1 >= count) {
      kxRemoveFile(numbered);
    } else {
      kxRenameFile(numbered, NumberedLogName(name, base, i + 1));
    }
  }
  const kxString first = NumberedLogName(name, base, 0);
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  state.defaultLogger.CloseFile();
  if (kxFileExists(name)) kxRenameFile(name, first);
  if (state.defaultLogger.OpenFile(name.c_str())) kxLogInfo("Created log file %s", name.c_str());
}

// ---- Registries ----------------------------------------------------------------

void kxLogManager::AddTraceMask(const kxString& mask) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  if (state.traceMasks == nullptr) state.traceMasks = new kxStringArray(20);
  if (!state.traceMasks->HasItem(mask.c_str())) state.traceMasks->AddItem(mask.c_str());
  state.anyTraceMask.store(true);
}

void kxLogManager::RemoveTraceMask(const kxString& mask) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  if (state.traceMasks == nullptr) return;
  const int32 index = state.traceMasks->IndexOf(mask.c_str());
  if (index >= 0) state.traceMasks->RemoveIndex(index);
  if (state.traceMasks->GetCount() == 0) ClearTraceMask();
}

const kxStringArray& kxLogManager::GetTraceMasks() {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  if (state.traceMasks == nullptr) state.traceMasks = new kxStringArray(20);
  return *state.traceMasks;
}

bool kxLogManager::IsAllowedTraceMask(const char* mask) {
  LogState& state = State();
  if (!state.anyTraceMask.load()) return false;
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  return state.traceMasks != nullptr && mask != nullptr && state.traceMasks->HasItem(mask);
}

void kxLogManager::ClearTraceMask() {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  state.anyTraceMask.store(false);
  delete state.traceMasks;
  state.traceMasks = nullptr;
}

void kxLogManager::AddLogCallback(kxLogCallback* cb) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  state.callbacks.AddItem(cb);
}

void kxLogManager::RemoveLogCallback(kxLogCallback* cb, bool deleteIt) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  for (uint32 i = state.callbacks.CountItems(); i-- > 0;) {
    kxLogCallback* entry = state.callbacks[i];
    if (cb != nullptr && entry != cb) continue;
    state.callbacks.RemoveIndex(i);
    if (deleteIt) delete entry;
    if (cb != nullptr) return;
  }
}

kxLogCallback* kxLogManager::SetThreadLogCallback(int32 threadId, kxLogCallback* cb) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  kxLogCallback* previous = nullptr;
  state.threadCallbacks.Get(threadId, previous);
  if (cb == nullptr) {
    state.threadCallbacks.Remove(threadId);
  } else {
    state.threadCallbacks.Put(threadId, cb);
  }
  return previous;
}

kxLogCallback* kxLogManager::GetThreadLogCallback(int32 threadId) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  kxLogCallback* cb = nullptr;
  state.threadCallbacks.Get(threadId, cb);
  return cb;
}

// ---- Muting ----------------------------------------------------------------------

kxLogNull::kxLogNull(bool disableAll) : m_disabledAll(disableAll) {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  if (disableAll) ++state.disableAllScopes;
  state.mutedThreads.AddItem(kxLogThreadId());
}

kxLogNull::~kxLogNull() {
  LogState& state = State();
  std::lock_guard<std::recursive_mutex> hold(state.lock);
  state.mutedThreads.RemoveItem(kxLogThreadId());
  if (m_disabledAll) --state.disableAllScopes;
}
