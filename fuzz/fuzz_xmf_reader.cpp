// Reads arbitrary bytes as an XMF image in both modes; whatever model comes
// out is written again and read back, and its title and copyright are taken.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sonakit/cXmf.h"
#include "sonakit/cXmfDec.h"

namespace {

// The writer keeps every length of the model, so only canonical images come
// back unchanged; a model read from its own serialisation must serialise again.
void checkRewrite(const cXmfFile* file, const uint8_t* input, size_t size) {
  u8* image = nullptr;
  u32 length = 0;
  if (!cXmf_GetFile(file, &image, &length)) return;
  cXmfFile* again = cXmfDec(image, length, 1, nullptr);
  if (length == size && std::memcmp(image, input, size) == 0) {
    if (again == nullptr) __builtin_trap();
    u8* second = nullptr;
    u32 secondLength = 0;
    if (!cXmf_GetFile(again, &second, &secondLength)) __builtin_trap();
    if (secondLength != length || std::memcmp(image, second, length) != 0) __builtin_trap();
    cXmf_FreeFile(second);
  }
  cXmf_Delete(again);
  cXmf_FreeFile(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  for (u8 lenient = 0; lenient < 2; ++lenient) {
    cXmfFile* file = cXmfDec(data, static_cast<u32>(size), lenient, nullptr);
    if (file == nullptr) continue;
    u8 text[256];
    u32 length = 0;
    cXmf_GetTitle(file, text, &length);
    cXmf_GetCopyright(file, text, &length);
    checkRewrite(file, data, size);
    cXmf_Delete(file);
  }
  return 0;
}
