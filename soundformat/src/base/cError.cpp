#include "sonakit/cError.h"

namespace {
// One word per thread, so that a thread never reads a code another thread's
// failure stored.
thread_local u32 lastError = 0;
}  // namespace

SONAKIT_API u32 cError_SetError(u32 code) {
  lastError = code;
  return code;
}

SONAKIT_API u32 cError_GetLastError(void) { return lastError; }
