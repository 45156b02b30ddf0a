// Reads arbitrary bytes as a DLS image in both modes; whatever is read is
// written back, and the written image must read strictly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cMem.h"

namespace {

void roundTrip(const uint8_t* data, size_t size, u8 lenient) {
  cDlsRoot* root = cDlsDec(data, static_cast<u32>(size), lenient, nullptr);
  if (root == nullptr) return;
  u8* image = nullptr;
  u32 imageSize = 0;
  if (!cDls_GetFile(root, &image, &imageSize, nullptr)) std::abort();
  cDls_Delete(root);
  cDlsRoot* again = cDlsDec(image, imageSize, 0, nullptr);
  if (again == nullptr) std::abort();
  cDls_Delete(again);
  cMem_Free(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  roundTrip(data, size, 0);
  roundTrip(data, size, 1);
  return 0;
}
