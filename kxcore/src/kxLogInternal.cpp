/*
 * Writes diagnostics to standard error, cutting a message to what fits its 1024-byte buffer.
 */
#include "kxLogInternal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void kxLogInternal(int32 level, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  size_t length = strlen(line);
  // Adds a line feed only where the message lacks one; an empty message still ends its line.
  const char* end = (length > 0 && line[length - 1] == '\n') ? "" : "\n";
  fprintf(stderr, "[%d] %s%s", static_cast<int>(level), line, end);
}

bool kxCheckFailedInternal(const char* file, int32 line, const char* text) {
  fprintf(stderr, "%s(%d) : DCHECK FAILED: %s\n", file, static_cast<int>(line), text);
  return false;
}
