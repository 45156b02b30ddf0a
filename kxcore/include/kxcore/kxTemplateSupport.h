// Support for the library's header templates: their diagnostics, which must
// reach the library's log from code compiled into the caller, and the check
// that a copied item came out whole.
#ifndef KXCORE_KXTEMPLATESUPPORT_H
#define KXCORE_KXTEMPLATESUPPORT_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxString.h"

// Logs "ERROR--OUT OF MEMORY!  (file:line)" at the critical level.
KX_EXPORT void kxLogTemplateOutOfMemory(const char* file, int32 line);
// Logs "ASSERTION FAILED: (file:line) text" at the critical level.
KX_EXPORT void kxLogTemplateAssertion(const char* file, int32 line, const char* text);

// Whether copy holds all of original after an assignment. Copies of numbers,
// pointers and references cannot fail; a string copy that ran out of memory
// leaves the target as it was.
template <typename T>
bool kxCopiedWhole(const T&, const T&) {
  return true;
}
inline bool kxCopiedWhole(const kxString& copy, const kxString& original) {
  return copy == original;
}

#endif  // KXCORE_KXTEMPLATESUPPORT_H
