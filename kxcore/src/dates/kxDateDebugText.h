// The text of a date-time for debugging output.
#ifndef KXCORE_SRC_DATES_KXDATEDEBUGTEXT_H
#define KXCORE_SRC_DATES_KXDATEDEBUGTEXT_H

#include <cstdio>

#include "kxcore/kxDateTime.h"
#include "kxcore/kxString.h"

// The value in the local zone as "%Y-%m-%d (%a) %H:%M:%S". The text stays in
// a buffer of the calling thread until that thread's next call.
inline const char* DateTimeDebugText(const kxDateTime& value) {
  thread_local char text[128];
  snprintf(text, sizeof text, "%s", value.Format("%Y-%m-%d (%a) %H:%M:%S").c_str());
  return text;
}

#endif  // KXCORE_SRC_DATES_KXDATEDEBUGTEXT_H
