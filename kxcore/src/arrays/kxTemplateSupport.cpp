/*
 * Formats out-of-memory and failed-assertion reports, with the caller's file and line, and logs
 * both at the critical level.
 */
#include "kxcore/kxTemplateSupport.h"

#include "logging/kxLogInternal.h"

void kxLogTemplateOutOfMemory(const char* file, int32 line) {
  kxLog(KX_LOG_CRITICAL, "ERROR--OUT OF MEMORY!  (%s:%i)\n", file, static_cast<int>(line));
}

void kxLogTemplateAssertion(const char* file, int32 line, const char* text) {
  kxLog(KX_LOG_CRITICAL, "ASSERTION FAILED: (%s:%i) %s\n", file, static_cast<int>(line), text);
}
