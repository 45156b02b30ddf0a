/*
 * Holds the last error code in one variable shared by all callers.
 */
#include "sonakit/cError.h"

namespace {
u32 lastError = 0;
}

SONAKIT_API u32 cError_SetError(u32 code) {
  lastError = code;
  return code;
}

SONAKIT_API u32 cError_GetLastError(void) { return lastError; }
