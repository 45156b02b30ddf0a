// Number text in the "C" locale, whatever locale the process has set: the
// reads take the locale as an argument, the writes switch this thread's
// locale for the call only.
#include <locale.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "port/kxNumberParse.h"

namespace {

// Null only when the system cannot make the locale (out of memory).
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

double kxStrToDoubleC(const char* text, char** end) {
  const locale_t locale = CLocale();
  return locale != static_cast<locale_t>(0) ? strtod_l(text, end, locale) : strtod(text, end);
}

int kxSnprintfC(char* buffer, size_t size, const char* format, ...) {
  const locale_t locale = CLocale();
  const locale_t previous =
      locale != static_cast<locale_t>(0) ? uselocale(locale) : static_cast<locale_t>(0);
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(buffer, size, format, args);
  va_end(args);
  if (previous != static_cast<locale_t>(0)) uselocale(previous);
  return length;
}
