/*
 * Checks the path of a log line from the logging calls through levels, muting and trace masks to
 * the receivers, and on to the default logger's file and its rotation. Tests of dispatch compare
 * what recording receivers captured; tests of the file read back what was written in a temporary
 * folder. Levels, receivers, masks, the time source, TZ and the current folder belong to the whole
 * process, so tests that change them put them back through guard objects or by hand. The default
 * thresholds are themselves tested, and a change left behind would show there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "kxcore/kxDateTime.h"
#include "kxcore/kxLog.h"
#include "kxcore/kxString.h"
#include "kxcore/kxStringArray.h"
#include "log_receiver.h"

namespace {

using Texts = std::vector<std::string>;

// Runs `action` on a thread of its own and waits for it.
template <typename Action>
void OnOtherThread(Action action) {
  // Joining before the return fixes the order: lines logged by the action come before the caller's
  // next one.
  std::thread(action).join();
}

// Restores the default logger's levels and closes its file at the end.
class DefaultLoggerState {
 public:
  // Declare this guard after the TempFolder whose file it closes. Destruction runs in reverse
  // order, so the log file is closed before the folder object goes.
  DefaultLoggerState() : m_file(GetFileLogLevel()), m_console(GetConsoleLogLevel()) {}
  ~DefaultLoggerState() {
    // Setting a level is itself logged, so the restoring is muted to keep its announcements out of
    // the file and the receivers.
    kxLogNull quiet;
    SetFileLogLevel(m_file);
    SetConsoleLogLevel(m_console);
    // Closing comes last because setting a file level can open a file.
    SetFileLogName(kxString());  // an empty name closes the file and opens none
  }
  DefaultLoggerState(const DefaultLoggerState&) = delete;
  DefaultLoggerState& operator=(const DefaultLoggerState&) = delete;

 private:
  int32 m_file;
  int32 m_console;
};

// Pins the clock and the local zone for a test.
class PinnedClock {
 public:
  explicit PinnedClock(int64_t now) {
    s_now = now;
    const char* tz = getenv("TZ");
    m_hadTz = tz != nullptr;
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    if (m_hadTz) m_tz = tz;
    setenv("TZ", "UTC0", 1);
    // The C library takes over a changed TZ here; the same call follows the restoring.
    tzset();
    kxDateTime::SetTimeSource([] { return s_now; });
  }
  ~PinnedClock() {
    kxDateTime::SetTimeSource(nullptr);
    if (m_hadTz) {
      setenv("TZ", m_tz.c_str(), 1);
    } else {
      // A TZ that was unset has to be removed again: an empty value would mean UTC and not the
      // system's zone.
      unsetenv("TZ");
    }
    tzset();
  }
  PinnedClock(const PinnedClock&) = delete;
  PinnedClock& operator=(const PinnedClock&) = delete;

 private:
  // Static, so that the time source's lambda can read it without a capture. Two pinned clocks at
  // once would therefore share one time.
  static inline int64_t s_now = 0;
  bool m_hadTz = false;
  std::string m_tz;
};

// 5 March 2004 14:03:07.042 UTC.
constexpr int64_t kMarch5th2004 = 1078495387042;

std::string ReadFile(const std::string& path) { return TempFolder::Read(path); }

}  // namespace

TEST(LogLevels, HaveNamesAndDefaultThresholds) {
  const struct {
    int32 level;
    const char* name;
  } names[] = {{0, "None"},          {1, "Critical Errors Only"},
               {2, "Errors Only"},   {3, "Warnings and Errors Only"},
               {4, "Informational"}, {5, "Debug"},
               {6, "Trace"},         {7, "???"},
               {-1, "???"}};
  for (const auto& n : names) EXPECT_STREQ(GetLogLevelName(n.level), n.name) << n.level;
  EXPECT_EQ(GetFileLogLevel(), 0);
  EXPECT_EQ(GetConsoleLogLevel(), 4);
  // The maximum is the higher of the two thresholds, here 4 from the console against 0 from the
  // file.
  EXPECT_EQ(GetMaxLogLevel(), 4);
}

TEST(LogLevels, SettingALevelIsAnnounced) {
  DefaultLoggerState restore;
  ScopedReceiver receiver;
  SetConsoleLogLevel(2);
  SetConsoleLogLevel(9);
  EXPECT_EQ(GetConsoleLogLevel(), 9);
  EXPECT_EQ(GetMaxLogLevel(), 9);
  const std::vector<LoggedLine> lines = receiver.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, KX_LOG_INFO);
  EXPECT_EQ(lines[0].text, "Console logging level set to: Errors Only");
  EXPECT_EQ(lines[1].text, "Console logging level set to: ???");
}

TEST(LogDispatch, EveryReceiverGetsEveryLevelAndReadsTheArgumentsAfresh) {
  // Formatting uses up a va_list. With two receivers, a list handed on without a fresh copy would
  // give the second one wrong arguments.
  ScopedReceiver first;
  ScopedReceiver second;
  const std::string word = "alpha";
  kxLogCriticalError("c %s %d", word.c_str(), 1);
  kxLogError("e %s", "beta");
  kxLogWarning("w %s", "gamma");
  kxLogInfo("i %s", "delta");
  kxLogDebug("d %s %s", "epsilon", "zeta");
  kxLog(6, "t %s", "eta");
  kxLogTime(3, "time %s", "theta");
  const Texts expected = {"c alpha 1",      "e beta", "w gamma",   "i delta",
                          "d epsilon zeta", "t eta",  "time theta"};
  EXPECT_EQ(first.Texts(), expected);
  EXPECT_EQ(second.Texts(), expected);
  const std::vector<LoggedLine> lines = first.Lines();
  // The levels in the order of the calls. The last two are the ones passed explicitly, to kxLog
  // and kxLogTime.
  const int32 levels[] = {1, 2, 3, 4, 5, 6, 3};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].level, levels[i]) << i;
}

TEST(LogDispatch, TheArgumentListEntryDispatchesOnce) {
  ScopedReceiver receiver;
  auto viaList = [](const char* format, ...) {
    va_list args;
    va_start(args, format);
    // This call must pick the form that takes a va_list. Treated as an ordinary argument, the list
    // itself would be formatted in place of "x" and 42.
    kxLog(KX_LOG_WARNING, format, args);
    va_end(args);
  };
  viaList("%s=%d", "x", 42);
  EXPECT_EQ(receiver.Texts(), Texts{"x=42"});
}

namespace {

// Counts its deletions in an int outside the object, which can still be read when the receiver is
// gone.
class CountedReceiver : public RecordingReceiver {
 public:
  explicit CountedReceiver(int* deleted) : m_deleted(deleted) {}
  ~CountedReceiver() override { ++*m_deleted; }

 private:
  int* m_deleted;
};

}  // namespace

TEST(LogDispatch, RemovalTakesTheLastEntryOrAllOfThem) {
  int deleted = 0;
  auto* a = new CountedReceiver(&deleted);
  auto* b = new CountedReceiver(&deleted);
  kxLogManager::AddLogCallback(a);
  kxLogManager::AddLogCallback(b);
  kxLogManager::AddLogCallback(a);
  kxLogError("one");
  // The list is a, b, a, so "one" reached a twice. Removing the last entry leaves a, b. False
  // keeps the object alive, as it must, because its first entry is still in use.
  kxLogManager::RemoveLogCallback(a, false);  // the last entry of a
  kxLogError("two");
  EXPECT_EQ(a->Texts(), (Texts{"one", "one", "two"}));
  EXPECT_EQ(b->Texts(), (Texts{"one", "two"}));
  // Null stands for all entries and true has their receivers deleted. Each object is listed once
  // by now, so two destructors run, and neither pointer may be used afterwards.
  kxLogManager::RemoveLogCallback(nullptr, true);
  EXPECT_EQ(deleted, 2);
}

TEST(LogDispatch, AThreadsOwnReceiverTakesAllOfItsLines) {
  ScopedReceiver everyone;
  RecordingReceiver own;
  const int32 me = kxLogThreadId();
  EXPECT_EQ(kxLogManager::SetThreadLogCallback(me, &own), nullptr);
  EXPECT_EQ(kxLogManager::GetThreadLogCallback(me), &own);
  kxLogError("mine %d", 1);
  OnOtherThread([] { kxLogError("theirs %d", 2); });
  // Setting a receiver returns the one it replaces. `own` lives on the stack, so it has to be
  // taken off before the test ends.
  EXPECT_EQ(kxLogManager::SetThreadLogCallback(me, nullptr), &own);
  EXPECT_EQ(kxLogManager::GetThreadLogCallback(me), nullptr);
  kxLogError("mine again");
  EXPECT_EQ(own.Texts(), Texts{"mine 1"});
  EXPECT_EQ(everyone.Texts(), (Texts{"theirs 2", "mine again"}));
}

TEST(LogMuting, AScopeMutesOnlyItsThread) {
  ScopedReceiver receiver;
  {
    kxLogNull quiet;
    kxLogError("hidden");
    OnOtherThread([] { kxLogError("other thread"); });
    { kxLogNull nested; }
    kxLogError("still hidden");
  }
  kxLogError("visible");
  EXPECT_EQ(receiver.Texts(), (Texts{"other thread", "visible"}));
}

TEST(LogMuting, DisableAllSilencesEveryThreadUntilItEnds) {
  ScopedReceiver receiver;
  {
    kxLogNull all(true);
    kxLogError("hidden");
    OnOtherThread([] { kxLogError("hidden too"); });
  }
  OnOtherThread([] { kxLogError("back"); });
  EXPECT_EQ(receiver.Texts(), Texts{"back"});
}

TEST(LogMuting, InterleavedScopesOnTwoThreadsLeaveLoggingOn) {
  ScopedReceiver receiver;
  // A opens, B opens, A closes, B closes: each scope remembers a different
  // state, and logging must still come back on.
  std::promise<void> aOpened, bOpened, aClosed;
  std::thread a([&] {
    // The pointer lets the scope end in the middle of the thread's function, between the two
    // signals. If closing simply put back the state found at opening, A would turn logging on
    // while B is still inside, and B, having found it off, would then turn it off for good.
    auto scope = std::make_unique<kxLogNull>(true);
    aOpened.set_value();
    bOpened.get_future().wait();
    scope.reset();
    aClosed.set_value();
  });
  std::thread b([&] {
    aOpened.get_future().wait();
    auto scope = std::make_unique<kxLogNull>(true);
    bOpened.set_value();
    aClosed.get_future().wait();
    kxLogError("b still inside its scope");
    scope.reset();
  });
  a.join();
  b.join();
  kxLogError("after both");
  EXPECT_EQ(receiver.Texts(), Texts{"after both"});
}

TEST(LogTrace, OnlyEnabledMasksAreLogged) {
  ScopedReceiver receiver;
  kxLogTrace("kxFileConfig", "before %d", 1);
  kxLogManager::AddTraceMask("kxFileConfig");
  // A repeated mask is kept once, so the single removal below is enough to disable it.
  kxLogManager::AddTraceMask("kxFileConfig");
  EXPECT_EQ(kxLogManager::GetTraceMasks().GetCount(), 1u);
  EXPECT_TRUE(kxLogManager::IsAllowedTraceMask("kxFileConfig"));
  EXPECT_FALSE(kxLogManager::IsAllowedTraceMask("other"));
  kxLogTrace("kxFileConfig", "during %d", 2);
  kxLogTrace("other", "not this");
  kxLogManager::RemoveTraceMask("kxFileConfig");
  EXPECT_FALSE(kxLogManager::IsAllowedTraceMask("kxFileConfig"));
  kxLogTrace("kxFileConfig", "after");
  kxLogManager::AddTraceMask("a");
  kxLogManager::ClearTraceMask();
  EXPECT_FALSE(kxLogManager::IsAllowedTraceMask("a"));
  ASSERT_EQ(receiver.Lines().size(), 1u);
  EXPECT_EQ(receiver.Lines()[0].level, KX_LOG_TRACE);
  EXPECT_EQ(receiver.Lines()[0].text, "during 2");
}

TEST(LogSystemErrors, TheSystemLineComesFirstAndErrnoSurvives) {
  ScopedReceiver receiver;
  // Each call logs two lines, the system's text and then the caller's. EACCES is 13 on this
  // platform, hence 0xd.
  kxLogSysError(EACCES, "can't open file '%s'", "x");
  kxLogSysError(0x7ffff, "odd");
  errno = ENOENT;
  kxLogLastError("%s", "stat");
  // Logging must leave errno as it was, so that callers can still act on the error they have just
  // logged.
  EXPECT_EQ(errno, ENOENT);
  errno = EACCES;
  // Without a code, the call takes the error from errno.
  kxLogSysError("plain");
  const Texts expected = {"[System error 0xd : permission denied]",         "can't open file 'x'",
                          "[System error 0x7ffff : Unknown code",           "odd",
                          "[System error 0x2 : no such file or directory]", "stat",
                          "[System error 0xd : permission denied]",         "plain"};
  EXPECT_EQ(receiver.Texts(), expected);
  for (const LoggedLine& line : receiver.Lines()) EXPECT_EQ(line.level, KX_LOG_ERROR);
}

TEST(LogSystemErrors, MessagesAreTrimmedAndLowerCased) {
  EXPECT_STREQ(kxSysErrorMsg(ENOENT), "no such file or directory");
  errno = EACCES;
  EXPECT_EQ(kxSysErrorCode(), EACCES);
  // Code 0 means the current errno, so this gives the text for EACCES and not the system's text
  // for 0.
  EXPECT_STREQ(kxSysErrorMsg(0), "permission denied");
  EXPECT_STREQ(kxSysErrorMsg(0x7ffff), "");
}

TEST(LogFile, LinesCarryTheStampAndLevelLetter) {
  TempFolder tmp;
  DefaultLoggerState restore;
  PinnedClock clock(kMarch5th2004);
  const std::string path = tmp.File("named.log");
  // The name is set before the level, because raising the level with no file open starts a dated
  // file in the current folder.
  SetFileLogName(path.c_str());
  {
    kxLogNull quiet;
    SetFileLogLevel(KX_LOG_TRACE);
  }
  kxLogError("value %d and %s", 7, "text");
  kxLogTrace("no mask", "not logged");
  // kxLog at trace level needs no mask; only kxLogTrace asks for one. Level 9 on the next line is
  // above the file's threshold and is left out.
  kxLog(KX_LOG_TRACE, "trace %s", "line");
  kxLog(9, "odd level");
  // The stamp runs year, month, day, so 5 March 2004 prints as 04/03/05. The letter after the bar
  // stands for the level.
  const std::string expected =
      "[04/03/05 14:03:07.042|E] value 7 and text\n"
      "[04/03/05 14:03:07.042|T] trace line\n";
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(LogFile, ALongFormatIsCutTo4095Characters) {
  TempFolder tmp;
  DefaultLoggerState restore;
  const std::string path = tmp.File("long.log");
  {
    kxLogNull quiet;
    SetFileLogName(path.c_str());
    SetFileLogLevel(KX_LOG_ERROR);
  }
  const std::string format(5000, 'a');
  kxLogError("%s", format.c_str());                       // the argument is not cut
  // The format has 4097 characters, and the cut after 4095 keeps only the first of the two percent
  // signs. That lone sign must print nothing, which leaves the 4094 b's.
  std::string cut = std::string(4094, 'b') + "%%" + "c";  // cut inside "%%"
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  kxLogError(cut.c_str());
  kxLogError(format.c_str());
#pragma GCC diagnostic pop
  const std::string text = ReadFile(path);
  // Only the width of the stamp counts, 26 characters at any time, so the clock isn't pinned.
  const size_t stamp = std::string("[04/03/05 14:03:07.042|E] ").size();
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    // Each logged line ends in a newline, so after the last one `start` equals the size and the
    // loop stops.
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(stamp), format);
  EXPECT_EQ(lines[1].substr(stamp), std::string(4094, 'b'));
  EXPECT_EQ(lines[2].substr(stamp), std::string(4095, 'a'));
}

TEST(LogFile, RaisingTheFileLevelStartsADatedFile) {
  TempFolder tmp;
  DefaultLoggerState restore;
  PinnedClock clock(kMarch5th2004);
  const std::filesystem::path before = std::filesystem::current_path();
  // The dated file is made in the current folder, so the test moves into the temporary one and
  // leaves it again before that is destroyed.
  std::filesystem::current_path(tmp.Path());
  SetFileLogLevel(KX_LOG_DEBUG);
  kxLogDebug("debug %d", 5);
  kxLogTrace("x", "trace");
  std::filesystem::current_path(before);
  // The name holds month, day, hour and minute: 0305 and 1403. Nothing is muted here, so the file
  // opens with its own creation, then the level change. The trace line is missing, since debug is
  // the threshold.
  const std::string expected =
      "[04/03/05 14:03:07.042|I] Created log file 03051403.log\n"
      "[04/03/05 14:03:07.042|I] File logging level set to: Debug\n"
      "[04/03/05 14:03:07.042|D] debug 5\n";
  EXPECT_EQ(ReadFile(tmp.File("03051403.log")), expected);
}

TEST(LogFile, NoFileIsMadeAtTheDefaultLevels) {
  TempFolder tmp;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(tmp.Path());
  {
    kxLogNull quiet;
    kxLogError("an error");
  }
  // Debug is level 5, above both the console's 4 and the file's 0.
  kxLogDebug("debug");
  std::filesystem::current_path(before);
  EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
}

TEST(LogRotate, NumbersTheOldFilesAndStartsAFreshOne) {
  TempFolder tmp;
  DefaultLoggerState restore;
  tmp.Write("run.log", "current");
  tmp.Write("run0.log", "zero");
  tmp.Write("run1.log", "one");
  tmp.Write("run2.log", "two");
  std::filesystem::create_directory(tmp.File("run3.log"));  // never touched
  {
    kxLogNull quiet;
    SetFileLogLevel(KX_LOG_ERROR);
  }
  // With a count of 3 the numbers 0 to 2 are kept: "two" is dropped, "one" moves to 2, "zero" to 1
  // and "current" to 0. The moves have to start at the highest number, or a file would be
  // overwritten before it had moved on.
  LogRotate(tmp.File("run.log").c_str(), 3);
  kxLogError("fresh");
  EXPECT_EQ(ReadFile(tmp.File("run0.log")), "current");
  EXPECT_EQ(ReadFile(tmp.File("run1.log")), "zero");
  EXPECT_EQ(ReadFile(tmp.File("run2.log")), "one");
  EXPECT_TRUE(std::filesystem::is_directory(tmp.File("run3.log")));
  const std::string fresh = ReadFile(tmp.File("run.log"));
  EXPECT_EQ(fresh.find("current"), std::string::npos);
  // The new file may hold lines of the logger's own, so the test searches for the end of a stamp
  // followed by the text instead of comparing the whole file.
  EXPECT_NE(fresh.find("] fresh\n"), std::string::npos);
}

TEST(LogRotate, ACountOfZeroOnlyMovesTheCurrentFile) {
  TempFolder tmp;
  DefaultLoggerState restore;
  tmp.Write("run.log", "current");
  tmp.Write("run1.log", "one");
  // No numbered file is shifted, so "one" stays at 1. The current file still moves to 0, and a new
  // run.log takes its place although the file level is 0.
  LogRotate(tmp.File("run.log").c_str(), 0);
  EXPECT_EQ(ReadFile(tmp.File("run0.log")), "current");
  EXPECT_EQ(ReadFile(tmp.File("run1.log")), "one");
  EXPECT_TRUE(std::filesystem::exists(tmp.File("run.log")));
}
