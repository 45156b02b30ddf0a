// Converts arbitrary bytes as NRV files: the input is cut into up to three
// files at the offsets its first two bytes name. Whatever image comes out
// must read back as a DLS collection.
#include <cstddef>
#include <cstdint>

#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cMem.h"
#include "sonakit/cNrv2DlsApi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 0x100000) return 0;
  const u8* body = data + 2;
  const u32 length = (u32)(size - 2);
  const u32 first = data[0] * length / 256;
  const u32 second = first + data[1] * (length - first) / 256;
  const u8* files[3] = {body, body + first, body + second};
  const u32 sizes[3] = {first, second - first, length - second};
  const char* names[3] = {"one", "two", "three"};
  cNrv2DlsRequest request = {names, files, sizes, 3};
  u8* image = nullptr;
  u32 imageSize = 0;
  cNrv2DlsApi_Convert(&request, nullptr, &image, &imageSize);
  if (image != nullptr) {
    cDlsRoot* root = cDlsDec(image, imageSize, 0, nullptr);
    if (root == nullptr) __builtin_trap();
    cDls_Delete(root);
    cMem_Free(image);
  }
  return 0;
}
