// System information on Linux. The Windows services behind these questions
// have these stand-ins: the full user name is the account's GECOS field, a
// request to end is SIGTERM, the beep is "\a" on the standard error stream,
// the shut-down asks the service manager (systemctl) to power off or reboot.
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kxcore/kxEnv.h"
#include "kxcore/kxUtils.h"
#include "logging/kxLogInternal.h"
#include "port/kxFileSysInternal.h"

extern char** environ;

namespace {

// The longest that WaitForEnd pauses in total, in steps of 10 ms.
constexpr int64 kKillWaitMillis = 500;

// Copies text into a caller's buffer, cut to size - 1 characters and always
// terminated; false for an empty text or a buffer without room.
bool CopyOut(const kxString& text, char* buffer, int32 size) {
  if (buffer == nullptr || size <= 0 || text.IsEmpty()) return false;
  // One byte is kept for the NUL: "abcdef" with size 4 gives a count of 3 and "abc", and a cut
  // text still returns true.
  const uint32 count =
      text.Length() < static_cast<uint32>(size) ? text.Length() : static_cast<uint32>(size) - 1;
  memcpy(buffer, text.c_str(), count);
  buffer[count] = '\0';
  return true;
}

// The password-file record of a user, looked up by name or, for a null name,
// by the effective user id.
bool LookUpAccount(const char* login, passwd* record, std::vector<char>* storage) {
  // The strings in the record point into storage, so storage must live, unchanged, as long as the
  // record is used.
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  storage->resize(hint > 0 ? static_cast<size_t>(hint) : 16384);
  passwd* found = nullptr;
  for (;;) {
    const int result =
        login != nullptr ? getpwnam_r(login, record, storage->data(), storage->size(), &found)
                         : getpwuid_r(geteuid(), record, storage->data(), storage->size(), &found);
    // ERANGE means that storage is too small, so it doubles and the lookup runs again until the
    // size has passed 1 MiB. A result of 0 with found still null means that there is no such
    // account.
    if (result != ERANGE || storage->size() > (1u << 20)) return result == 0 && found != nullptr;
    storage->resize(storage->size() * 2);
  }
}

// A process counts as ended once it is a zombie, because an unreaped child still answers signal 0.
// A refusal such as EPERM shows that the process exists.
bool ProcessEnded(int32 pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = fopen(path, "re");
  // With no state to read, the process is taken to be running.
  if (file == nullptr) return false;
  char state = '\0';
  // The state follows the command name, which is in parentheses and may hold
  // spaces of its own.
  char text[512];
  const size_t got = fread(text, 1, sizeof text - 1, file);
  fclose(file);
  text[got] = '\0';
  // The last parenthesis is sought because the name may hold one itself: in "42 (a) b) S 1" the
  // state is the S after the second one.
  const char* close = strrchr(text, ')');
  if (close != nullptr && close[1] == ' ') state = close[2];
  return state == 'Z' || state == 'X';
}

// Tests first and pauses afterwards, so a process that is already gone costs no delay. The last
// test comes when 500 ms have been counted.
bool WaitForEnd(int32 pid) {
  for (int64 waited = 0;; waited += 10) {
    if (ProcessEnded(pid)) return true;
    if (waited >= kKillWaitMillis) return false;
    const timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

// Blocks until systemctl exits; true means that it ended normally with status 0.
bool RunServiceManager(kxShutdownFlags flags) {
  const char* verb = flags == kxSHUTDOWN_REBOOT ? "reboot" : "poweroff";
  char program[] = "systemctl";
  char* argv[] = {program, const_cast<char*>(verb), nullptr};
  pid_t child = 0;
  // posix_spawnp returns the error number instead of setting errno, so result is what gets logged.
  const int result = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
  if (result != 0) {
    kxLogSysError(result, "posix_spawnp");
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait, which is then simply repeated.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Atomic so that kxSetShutdownAction can swap the action while another thread calls kxShutdown. It
// is never null, as a null argument is replaced by RunServiceManager.
std::atomic<kxShutdownAction> g_shutdownAction{RunServiceManager};

}  // namespace

// ---- Host and user ----

kxString kxGetHostName() {
  char name[257];
  if (gethostname(name, sizeof name) != 0) {
    kxLogSysError(errno, "gethostname");
    return kxString();
  }
  // POSIX leaves open whether a name that was cut to fit gets its NUL.
  name[sizeof name - 1] = '\0';
  return name;
}

bool kxGetHostName(char* buffer, int32 size) { return CopyOut(kxGetHostName(), buffer, size); }

kxString kxGetFullHostName() { return kxGetHostName(); }

bool kxGetFullHostName(char* buffer, int32 size) { return kxGetHostName(buffer, size); }

// The account of the effective user id decides; the USER variable is consulted when that lookup
// yields no name.
kxString kxGetUserId() {
  passwd record;
  std::vector<char> storage;
  if (LookUpAccount(nullptr, &record, &storage) && record.pw_name != nullptr) {
    return record.pw_name;
  }
  kxString user;
  kxGetEnv("USER", &user);
  return user;
}

bool kxGetUserId(char* buffer, int32 size) { return CopyOut(kxGetUserId(), buffer, size); }

bool kxGetUserName(char* buffer, int32 size) {
  const kxString login = kxGetUserId();
  if (login.IsEmpty()) return false;
  passwd record;
  std::vector<char> storage;
  kxString fullName;
  if (!LookUpAccount(login.c_str(), &record, &storage)) {
    kxLogError("Invalid user name '%s'.", login.c_str());
  } else if (record.pw_gecos != nullptr) {
    // The full name is the part before the first comma: "Build User,Room 5" gives "Build User".
    fullName = kxString(record.pw_gecos).BeforeFirst(',');
  }
  if (fullName.IsEmpty()) {
    kxLogError("Couldn't look up full user name.");
    return false;
  }
  return CopyOut(fullName, buffer, size);
}

kxString kxGetUserName() {
  char name[1024];
  // The local buffer limits the name to 1023 characters.
  return kxGetUserName(name, sizeof name) ? kxString(name) : kxString();
}

kxString kxGetEmailAddress() {
  const kxString user = kxGetUserId();
  const kxString host = kxGetFullHostName();
  if (user.IsEmpty() || host.IsEmpty()) return kxString();
  return user + "@" + host;
}

bool kxGetEmailAddress(char* buffer, int32 size) {
  return CopyOut(kxGetEmailAddress(), buffer, size);
}

// Tries HOME, then HOMEDRIVE joined with HOMEPATH, then USERPROFILE, and last the directory of the
// running program. The returned pointer belongs to home and holds until that string is changed or
// destroyed.
const char* kxGetHomeDir(kxString* home) {
  home->MakeEmpty();
  kxString value;
  if (kxGetEnv("HOME", &value)) {
    *home = value;
  } else {
    if (kxGetEnv("HOMEDRIVE", &value)) *home = value;
    if (kxGetEnv("HOMEPATH", &value)) {
      *home += value;
      // A bare root directory is no home: the drive is dropped with it, so that USERPROFILE gets
      // its turn.
      if (value == "\\") home->MakeEmpty();
    }
    if (home->IsEmpty() && kxGetEnv("USERPROFILE", &value)) *home = value;
  }
  if (!home->IsEmpty()) {
    *home = kxExpandEnvVars(*home);
    return home->c_str();
  }
  char path[PATH_MAX];
  // readlink writes no NUL, so one byte is held back for the terminator set below.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length > 0) {
    path[length] = '\0';
    *home = path;
    // The final slash stays: "/opt/kx/app" has it at index 7 and is cut to 8 characters,
    // "/opt/kx/".
    home->Truncate(static_cast<uint32>(home->LastIndexOf('/') + 1));
  }
  return home->c_str();
}

kxString kxGetHomeDir() {
  kxString home;
  kxGetHomeDir(&home);
  return home;
}

// ---- Machine ----

bool kxGetDiskSpace(const kxString& path, int64* total, int64* free) {
  if (path.IsEmpty()) return false;
  struct statvfs info;
  if (statvfs(path.c_str(), &info) != 0) {
    kxLogSysError(errno, "statvfs");
    return false;
  }
  // Block counts are in units of f_frsize. Either output may be null when the caller doesn't need
  // it.
  if (total != nullptr) *total = static_cast<int64>(info.f_blocks) * int64(info.f_frsize);
  // f_bavail leaves out the blocks reserved for privileged users, so total minus free can exceed
  // the space in use.
  if (free != nullptr) *free = static_cast<int64>(info.f_bavail) * int64(info.f_frsize);
  return true;
}

int32 kxGetLocalTime() {
  const time_t now = time(nullptr);
  tm local;
  if (now == static_cast<time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    kxLogSysError(errno, "Failed to get the local system time");
    return -1;
  }
  // Shifts the UTC count by the zone's current offset, daylight saving included: one hour east of
  // UTC adds 3600.
  return static_cast<int32>(now + local.tm_gmtoff);
}

int32 kxGetUTCTime() { return static_cast<int32>(time(nullptr)); }

int64 kxGetLocalTimeMillis() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int32 kxGetFreeMemory() {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages < 0 || pageSize < 0) return -1;
  const int64 bytes = static_cast<int64>(pages) * pageSize;
  // More than INT32_MAX bytes are reported as INT32_MAX, so 4 GiB free reads as 2147483647; -1 is
  // kept for failure.
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32>(bytes);
}

uint32 kxGetProcessId() { return static_cast<uint32>(getpid()); }

void kxBell() {
  fputc('\a', stderr);
  fflush(stderr);
}

kxString kxGetOsDescription() {
  utsname name;
  if (uname(&name) != 0) {
    KX_DCHECK_FAILED("uname() failed");
    return kxString();
  }
  return kxString::Format("%s %s (%s)", name.sysname, name.release, name.version);
}

// ---- Processes and the machine's state ----

int32 kxKill(int32 pid, kxSignal signal, kxKillError* error) {
  kxKillError outcome = kxKILL_OK;
  int32 result = -1;
  // 0 and negative ids name process groups (or every process): never sent.
  if (pid <= 0) {
    outcome = kxKILL_NO_PROCESS;
  } else if (kill(pid, 0) != 0) {
    // EPERM means that the process exists but may not be signalled by this user.
    outcome = errno == EPERM ? kxKILL_ACCESS_DENIED : kxKILL_NO_PROCESS;
  } else if (signal != kxSIGNONE && kill(pid, signal == kxSIGKILL ? SIGKILL : SIGTERM) != 0) {
    kxLogSysError(errno, "Failed to kill process %d", static_cast<int>(pid));
    outcome = kxKILL_ERROR;
  } else {
    // Asking with kxSIGNONE about a living process therefore takes the full wait. A process that
    // outlasts the wait after a signal is reported as kxKILL_ERROR, even though the signal was
    // sent.
    const bool ended = WaitForEnd(pid);
    if (signal == kxSIGNONE) {
      outcome = ended ? kxKILL_NO_PROCESS : kxKILL_OK;
      result = ended ? -1 : 0;
    } else {
      outcome = ended ? kxKILL_OK : kxKILL_ERROR;
      result = ended ? 0 : -1;
    }
  }
  if (error != nullptr) *error = outcome;
  return result;
}

bool kxShutdown(kxShutdownFlags flags) {
  // Exactly one of the two values is accepted, so RunServiceManager can treat whatever is not a
  // reboot as a power-off.
  if (flags != kxSHUTDOWN_POWEROFF && flags != kxSHUTDOWN_REBOOT) {
    KX_DCHECK_FAILED("unknown kxShutdown() flag");
    return false;
  }
  return g_shutdownAction.load()(flags);
}

// Returns the previous action so that a caller can put it back later; null restores
// RunServiceManager.
kxShutdownAction kxSetShutdownAction(kxShutdownAction action) {
  return g_shutdownAction.exchange(action != nullptr ? action : RunServiceManager);
}
