// Reads arbitrary bytes as a DLS image in both modes. Whatever is read is
// written; the image must read back strictly and write again into the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cMem.h"

namespace {

// The tree's image; traps when the writer refuses a tree the reader made.
u8* written(cDlsRoot* root, u32* size) {
  u8* image = nullptr;
  if (!cDls_GetFile(root, &image, size, nullptr)) __builtin_trap();
  return image;
}

void roundTrip(const uint8_t* data, size_t size, u8 lenient) {
  cDlsRoot* root = cDlsDec(data, static_cast<u32>(size), lenient, nullptr);
  if (root == nullptr) return;
  u32 imageSize = 0;
  u8* image = written(root, &imageSize);
  cDls_Delete(root);
  cDlsRoot* again = cDlsDec(image, imageSize, 0, nullptr);
  if (again == nullptr) __builtin_trap();
  u32 secondSize = 0;
  u8* second = written(again, &secondSize);
  if (secondSize != imageSize || std::memcmp(second, image, imageSize) != 0) __builtin_trap();
  cMem_Free(second);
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
