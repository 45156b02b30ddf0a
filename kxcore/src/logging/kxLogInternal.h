// The library's internal road to its logging facility and debug logger: the
// forms in which its sources report failed checks and exhausted memory.
#ifndef KXCORE_SRC_LOGGING_KXLOGINTERNAL_H
#define KXCORE_SRC_LOGGING_KXLOGINTERNAL_H

#include "kxcore/kxDebug.h"
#include "kxcore/kxLog.h"

// A failed range or consistency check: logged, and the caller goes on.
#define KX_ASSERT_FAILED(text) kxLogDebug("ASSERT FAILED: %s", text)
// A failed debug check at this source position.
#define KX_DCHECK_FAILED(text) _dlogger::_check_fail(__FILE__, __LINE__, text)
// Storage could not be had at this source position.
#define KX_LOG_OUT_OF_MEMORY() \
  kxLogCriticalError("ERROR--OUT OF MEMORY!  (%s:%i)\n", __FILE__, __LINE__)

#endif  // KXCORE_SRC_LOGGING_KXLOGINTERNAL_H
