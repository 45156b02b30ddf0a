// Things at a path that are no file, put inside a test's folder: what a
// reader must refuse without waiting and without reading a byte of it.
#ifndef MELVANE_TESTS_SUPPORT_NOTAFILE_H
#define MELVANE_TESTS_SUPPORT_NOTAFILE_H

#include <string>

#include "TempFolder.h"

// A FIFO named `name` in `folder`; its full path.
std::string MakeFifoIn(const TempFolder& folder, const std::string& name);
// A socket bound at `name` in `folder`, its descriptor closed (the socket
// stays at its path); its full path.
std::string BindSocketIn(const TempFolder& folder, const std::string& name);

#endif  // MELVANE_TESTS_SUPPORT_NOTAFILE_H
