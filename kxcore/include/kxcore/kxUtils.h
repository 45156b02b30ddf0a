// What the machine, the user and the running process are, and a few actions
// on the system: host and user names, home folder and mail address, disk
// space and free memory, the time in three forms, the system's description,
// ending another process, shutting the machine down, and a beep. The forms
// that fill a caller's buffer return false, writing nothing, for a size of 0
// or less.
#ifndef KXCORE_KXUTILS_H
#define KXCORE_KXUTILS_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxString.h"

enum kxSignal {
  kxSIGNONE = 0,  // only asks whether the process exists
  kxSIGHUP = 1,
  kxSIGINT = 2,
  kxSIGQUIT = 3,
  kxSIGKILL = 9,  // ends it forcibly
  kxSIGTERM = 15,
};

enum kxKillError {
  kxKILL_OK = 0,
  kxKILL_ACCESS_DENIED = 2,
  kxKILL_NO_PROCESS = 3,
  kxKILL_ERROR = 4,
};

enum kxShutdownFlags {
  kxSHUTDOWN_POWEROFF = 0,
  kxSHUTDOWN_REBOOT = 1,
};

KX_EXPORT kxString kxGetHostName();
KX_EXPORT bool kxGetHostName(char* buffer, int32 size);
KX_EXPORT kxString kxGetFullHostName();
KX_EXPORT bool kxGetFullHostName(char* buffer, int32 size);
KX_EXPORT kxString kxGetUserId();
KX_EXPORT bool kxGetUserId(char* buffer, int32 size);
// The user's full name: the first field of the account's comment (GECOS).
KX_EXPORT kxString kxGetUserName();
KX_EXPORT bool kxGetUserName(char* buffer, int32 size);
KX_EXPORT kxString kxGetEmailAddress();
KX_EXPORT bool kxGetEmailAddress(char* buffer, int32 size);
KX_EXPORT const char* kxGetHomeDir(kxString* home);
KX_EXPORT kxString kxGetHomeDir();
KX_EXPORT bool kxGetDiskSpace(const kxString& path, int64* total, int64* free);
// Seconds since 1970 shifted by the local time's offset from UTC now.
KX_EXPORT int32 kxGetLocalTime();
KX_EXPORT int32 kxGetUTCTime();
KX_EXPORT int64 kxGetLocalTimeMillis();
// Available physical memory in bytes; more than 2 GiB reads as 2 GiB - 1.
KX_EXPORT int32 kxGetFreeMemory();
KX_EXPORT uint32 kxGetProcessId();
KX_EXPORT void kxBell();
KX_EXPORT kxString kxGetOsDescription();
// Asks the process to end (SIGTERM), ends it (kxSIGKILL) or only looks for
// it (kxSIGNONE), then waits up to 500 ms for it to end. 0 on success.
KX_EXPORT int32 kxKill(int32 pid, kxSignal signal, kxKillError* error = nullptr);
// Powers the machine off or restarts it.
KX_EXPORT bool kxShutdown(kxShutdownFlags flags);

// What kxShutdown runs once the request is valid. The default asks the
// system's service manager; tests put a recorder in its place. A null action
// restores the default. Returns the previous action.
typedef bool (*kxShutdownAction)(kxShutdownFlags flags);
KX_EXPORT kxShutdownAction kxSetShutdownAction(kxShutdownAction action);

#endif  // KXCORE_KXUTILS_H
