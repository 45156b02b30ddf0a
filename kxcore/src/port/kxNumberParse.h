// Number text that does not depend on the process's locale: numbers written
// with '.' as the decimal point read back the same under any locale.
#ifndef KXCORE_SRC_PORT_KXNUMBERPARSE_H
#define KXCORE_SRC_PORT_KXNUMBERPARSE_H

#include <cstddef>

// strtod as it reads in the "C" locale.
double kxStrToDoubleC(const char* text, char** end);

// snprintf as it writes in the "C" locale.
int kxSnprintfC(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#endif  // KXCORE_SRC_PORT_KXNUMBERPARSE_H
