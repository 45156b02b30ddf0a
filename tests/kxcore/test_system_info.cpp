// System information: host, user, home folder, time, processes, and the
// shut-down, which the tests reach only through a recording action.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kxcore/kxEnv.h"
#include "kxcore/kxUtils.h"
#include "log_capture.h"

namespace {

TEST(SystemInfo, BufferFormsCutAndTerminate) {
  const kxString address = kxGetEmailAddress();
  // The address must have more than four characters, or the call with size 5 below would have
  // nothing to cut.
  ASSERT_GT(address.Length(), 4u);
  EXPECT_STREQ(address.c_str(), (kxGetUserId() + "@" + kxGetHostName()).c_str());
  char buffer[8];
  memset(buffer, 'z', sizeof buffer);
  EXPECT_TRUE(kxGetEmailAddress(buffer, 5));
  // The size counts the NUL: 5 leaves room for four characters. The filler checked next shows that
  // nothing is written past the size given.
  EXPECT_EQ(std::string(buffer), std::string(address.c_str(), 4));
  EXPECT_EQ(buffer[5], 'z');
  // A size of zero or less leaves no room even for the NUL, so the calls fail and write nothing.
  for (int32 size : {0, -1, -100}) {
    memset(buffer, 'z', sizeof buffer);
    EXPECT_FALSE(kxGetEmailAddress(buffer, size));
    EXPECT_FALSE(kxGetHostName(buffer, size));
    EXPECT_FALSE(kxGetUserId(buffer, size));
    EXPECT_FALSE(kxGetUserName(buffer, size));
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'z'));
  }
  char host[300];
  EXPECT_TRUE(kxGetFullHostName(host, sizeof host));
  EXPECT_STREQ(host, kxGetHostName().c_str());
}

class HomeTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      kxString value;
      // The return value tells an unset variable from one set to an empty text, which the value
      // alone could not. Both vectors are filled in the order of kNames and share its indexes.
      m_had.push_back(kxGetEnv(name, &value));
      m_values.push_back(value.c_str());
      // Passing null removes the variable, so a value from the real environment cannot decide a
      // test.
      kxSetEnv(name, nullptr);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      // A variable that was not set before is removed again, not left behind as an empty one.
      kxSetEnv(kNames[i], m_had[i] ? m_values[i].c_str() : nullptr);
    }
  }
  static constexpr const char* kNames[] = {"HOME", "HOMEDRIVE", "HOMEPATH", "USERPROFILE",
                                           "KXHOMETEST"};
  std::vector<bool> m_had;
  std::vector<std::string> m_values;
};

TEST_F(HomeTest, HomeFolderSources) {
  kxSetEnv("HOME", "/home/someone");
  EXPECT_STREQ(kxGetHomeDir().c_str(), "/home/someone");
  kxSetEnv("KXHOMETEST", "/expanded");
  // A variable named between percent signs is expanded before the folder is returned.
  kxSetEnv("HOME", "%KXHOMETEST%");
  EXPECT_STREQ(kxGetHomeDir().c_str(), "/expanded");
  kxSetEnv("HOME", nullptr);
  kxSetEnv("HOMEDRIVE", "C:");
  kxSetEnv("HOMEPATH", "\\Users\\x");
  EXPECT_STREQ(kxGetHomeDir().c_str(), "C:\\Users\\x");
  // A HOMEPATH of just a backslash does not count as a home folder, so the search goes on to
  // USERPROFILE although HOMEDRIVE is still set.
  kxSetEnv("HOMEPATH", "\\");
  kxSetEnv("USERPROFILE", "/profile");
  EXPECT_STREQ(kxGetHomeDir().c_str(), "/profile");
  kxSetEnv("USERPROFILE", nullptr);
  char exe[4096];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  // readlink() adds no NUL, so the string is built from the returned length.
  std::string folder(exe, static_cast<size_t>(length));
  // Keeps the trailing slash: "/a/b/prog" becomes "/a/b/".
  folder.erase(folder.rfind('/') + 1);
  kxString home;
  EXPECT_STREQ(kxGetHomeDir(&home), folder.c_str());
}

TEST(SystemInfo, TimesMemoryDiskAndDescription) {
  const time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  // Local time is the UTC seconds plus the zone's offset, 3600 more in a zone one hour ahead. The
  // tolerance covers the clock moving on between the calls.
  EXPECT_NEAR(kxGetLocalTime(), static_cast<double>(now + local.tm_gmtoff), 2);
  EXPECT_NEAR(kxGetUTCTime(), static_cast<double>(now), 2);
  // Despite the name, the milliseconds are compared with UTC, without the zone offset.
  EXPECT_NEAR(static_cast<double>(kxGetLocalTimeMillis()), now * 1000.0, 2000);
  EXPECT_GT(kxGetFreeMemory(), 0);
  EXPECT_EQ(kxGetProcessId(), static_cast<uint32>(getpid()));
  int64 total = 0;
  // Starts at an impossible value, so a call that never fills it fails the check below.
  int64 free = -1;
  EXPECT_TRUE(kxGetDiskSpace("/", &total, &free));
  EXPECT_GT(total, 0);
  EXPECT_GE(free, 0);
  EXPECT_LE(free, total);
  EXPECT_TRUE(kxGetDiskSpace("/", nullptr, nullptr));
  EXPECT_FALSE(kxGetDiskSpace("", &total, &free));
  LogCapture log;
  EXPECT_FALSE(kxGetDiskSpace("/no/such/folder/here", &total, &free));
  EXPECT_NE(log.Take().find("statvfs"), std::string::npos);
  EXPECT_EQ(std::string(kxGetOsDescription().c_str()).rfind("Linux ", 0), 0u);
}

TEST(SystemInfo, BellWritesTheAlertCharacter) {
  testing::internal::CaptureStderr();
  kxBell();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\a");
}

TEST(SystemInfo, KillAsksEndsAndLooksForProcesses) {
  kxKillError error = kxKILL_ERROR;
  // kxSIGNONE only asks whether the process exists, so the test can safely use it on itself.
  EXPECT_EQ(kxKill(static_cast<int32>(getpid()), kxSIGNONE, &error), 0);
  EXPECT_EQ(error, kxKILL_OK);
  // POSIX kill() takes 0 and -1 as groups of processes, so kxKill() must turn them away itself.
  // The last number lies above any Linux process id.
  for (int32 pid : {0, -1, 0x7ffffff0}) {
    error = kxKILL_OK;
    EXPECT_EQ(kxKill(pid, kxSIGKILL, &error), -1) << pid;
    EXPECT_EQ(error, kxKILL_NO_PROCESS) << pid;
  }
  for (kxSignal signal : {kxSIGTERM, kxSIGKILL, kxSIGINT}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child sleeps until a signal ends it. Should pause() return, _exit() leaves without
      // running the exit handlers copied from the parent.
      pause();
      _exit(0);
    }
    EXPECT_EQ(kxKill(child, signal, &error), 0) << signal;
    EXPECT_EQ(error, kxKILL_OK);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Of the three, only kxSIGKILL arrives as SIGKILL; kxSIGINT is delivered as SIGTERM too.
    EXPECT_EQ(WTERMSIG(status), signal == kxSIGKILL ? SIGKILL : SIGTERM);
  }
}

std::vector<kxShutdownFlags> g_requests;
bool RecordShutdown(kxShutdownFlags flags) {
  g_requests.push_back(flags);
  return true;
}

TEST(SystemInfo, ShutdownGoesThroughTheAction) {
  // Must be installed before the first kxShutdown() call, because the action is what carries the
  // request out.
  const kxShutdownAction previous = kxSetShutdownAction(RecordShutdown);
  g_requests.clear();
  EXPECT_TRUE(kxShutdown(kxSHUTDOWN_POWEROFF));
  EXPECT_TRUE(kxShutdown(kxSHUTDOWN_REBOOT));
  LogCapture log;
  // An unknown flag is refused before the action is called, so the record below holds just two
  // requests.
  EXPECT_FALSE(kxShutdown(static_cast<kxShutdownFlags>(2)));
  EXPECT_NE(log.Take().find("unknown kxShutdown() flag"), std::string::npos);
  EXPECT_EQ(g_requests, (std::vector<kxShutdownFlags>{kxSHUTDOWN_POWEROFF, kxSHUTDOWN_REBOOT}));
  EXPECT_EQ(kxSetShutdownAction(previous), RecordShutdown);
}

}  // namespace
