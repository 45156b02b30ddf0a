// Helpers shared by the library's file, directory and text-file sources.
#ifndef KXCORE_SRC_KXFILESYSINTERNAL_H
#define KXCORE_SRC_KXFILESYSINTERNAL_H

#include <cstddef>

#include "kxcore/kxString.h"

// Logs one line at the error level followed by the text of the system error
// code: "<line> [System error 0x<code> : <text>]".
void kxLogSysErrorInternal(int error, const char* format, ...) KX_PRINTF_FORMAT(2, 3);

// Replaces the file at target with the given bytes. They are written to a new
// temporary file in the target's folder through the one descriptor that
// created it; the target's permissions are carried over, and only when every
// byte was written and the file closed does a rename put it in place. On any
// failure the temporary file is removed, the target is untouched and the
// result is false.
bool kxReplaceFileInternal(const kxString& target, const char* data, size_t size);

#endif  // KXCORE_SRC_KXFILESYSINTERNAL_H
