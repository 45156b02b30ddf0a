/*
 * Logs allocation and assertion failures at the critical level with the caller's source position,
 * then returns, leaving the caller to handle the failure.
 */
#include "kxcore/kxTemplateSupport.h"

#include "kxLogInternal.h"

void kxLogTemplateOutOfMemory(const char* file, int32 line) {
  kxLogInternal(KX_LOG_LEVEL_CRITICAL, "ERROR--OUT OF MEMORY!  (%s:%i)\n", file,
                static_cast<int>(line));
}

void kxLogTemplateAssertion(const char* file, int32 line, const char* text) {
  kxLogInternal(KX_LOG_LEVEL_CRITICAL, "ASSERTION FAILED: (%s:%i) %s\n", file,
                static_cast<int>(line), text);
}
