// The library's internal road to its logging facility. Every diagnostic of
// the core types goes through the two functions below; until the logging
// facility with its levels, receivers and debug logger is in place they write
// the line to the standard error stream.
#ifndef KXCORE_SRC_KXLOGINTERNAL_H
#define KXCORE_SRC_KXLOGINTERNAL_H

#include "kxcore/kxDefs.h"

// Levels as the logging facility numbers them (a lower number is more severe).
constexpr int32 KX_LOG_LEVEL_CRITICAL = 1;
constexpr int32 KX_LOG_LEVEL_ERROR = 2;
constexpr int32 KX_LOG_LEVEL_DEBUG = 5;

// Writes one printf-style line at the given level.
void kxLogInternal(int32 level, const char* format, ...) KX_PRINTF_FORMAT(2, 3);

// Reports a failed debug check: "DCHECK FAILED: <text>" for the source
// position. Always false, so that callers can return its result.
bool kxCheckFailedInternal(const char* file, int32 line, const char* text);

// A failed range or consistency check: logged, and the caller goes on.
#define KX_ASSERT_FAILED(text) kxLogInternal(KX_LOG_LEVEL_DEBUG, "ASSERT FAILED: %s", text)
// A failed debug check at this source position.
#define KX_DCHECK_FAILED(text) kxCheckFailedInternal(__FILE__, __LINE__, text)
// Storage could not be had at this source position.
#define KX_LOG_OUT_OF_MEMORY() \
  kxLogInternal(KX_LOG_LEVEL_CRITICAL, "ERROR--OUT OF MEMORY!  (%s:%i)\n", __FILE__, __LINE__)

#endif  // KXCORE_SRC_KXLOGINTERNAL_H
