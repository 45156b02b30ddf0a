// Helpers shared by the library's file, directory and text-file sources.
#ifndef KXCORE_SRC_PORT_KXFILESYSINTERNAL_H
#define KXCORE_SRC_PORT_KXFILESYSINTERNAL_H

#include <cstddef>

#include "kxcore/kxString.h"

// The permissions that a replacement of target gets: the target's own when
// it is a file, else those of a new file under the process's creation mask.
int32 kxReplacementFileMode(const kxString& target);

// Replaces the file at target with the given bytes. They are written to a new
// temporary file in the target's folder through the one descriptor that
// created it; the target's permissions are carried over, and only when every
// byte was written and the file closed does a rename put it in place. On any
// failure the temporary file is removed, the target is untouched, the
// result is false and errno tells why.
bool kxReplaceFileInternal(const kxString& target, const char* data, size_t size);

#endif  // KXCORE_SRC_PORT_KXFILESYSINTERNAL_H
