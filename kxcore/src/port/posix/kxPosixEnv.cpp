/*
 * Reads and changes the process's environment variables: a lookup tells an unset variable from an
 * empty one, and setting a null value removes the variable.
 */
#include <cerrno>
#include <cstdlib>

#include "kxcore/kxEnv.h"
#include "logging/kxLogInternal.h"

bool kxGetEnv(const kxString& name, kxString* value) {
  const char* text = getenv(name.c_str());
  if (text == nullptr) return false;
  if (value != nullptr) *value = text;
  return true;
}

bool kxSetEnv(const kxString& name, const char* value) {
  const int result = value != nullptr ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
  if (result != 0) {
    kxLogSysError(errno, "SetEnvironmentVariable");
    return false;
  }
  return true;
}
