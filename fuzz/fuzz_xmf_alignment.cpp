// Runs the alignment test of the XMF builder over arbitrary bytes: the scan
// for DLS forms and MIDI headers must stay inside the image.
#include <cstddef>
#include <cstdint>

#include "sonakit/cXmfBld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  cXmfBld_CheckXmfAlignment(data, static_cast<u32>(size));
  return 0;
}
