// NRV sample files (".dra") made into DLS collections: each file becomes one
// instrument with one region and one wave. The NRV to DLS dialog calls this
// once per file (output beside it) or once for all files (one collection).
#ifndef MELVANE_CORE_XMF_NRVCONVERSION_H
#define MELVANE_CORE_XMF_NRVCONVERSION_H

#include <kxcore/kxArray.h>
#include <kxcore/kxString.h>

#include <vector>

// What became of one NRV file of a conversion.
enum class NrvFileOutcome {
  Converted,   // its instrument is in the DLS file written
  Unreadable,  // the file could not be read
  Refused,     // no NRV file the converter takes
  NotWritten   // usable, but no DLS file was written (see the status)
};

// Converts the files of `nrvPaths` (kxString pointers, UTF-8 paths) that can
// be read and converted into one DLS file at `dlsPath`, written through a
// temporary file. The instruments are named after the files and numbered in
// list order. Returns 0 when the DLS file was written (possibly without some
// files: see `outcomes`), else KX_BAD_VALUE (no usable file, more than 255
// files or 128 usable ones), KX_NO_MEMORY, KX_FILE_ERROR (the DLS file could
// not be written) or KX_ERROR. `outcomes`, when given, receives one entry per
// path, in order.
int32 ConvertNrvFiles(const kxArray& nrvPaths, const kxString& dlsPath,
                      std::vector<NrvFileOutcome>* outcomes = nullptr);

#endif  // MELVANE_CORE_XMF_NRVCONVERSION_H
