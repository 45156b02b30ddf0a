// Reads arbitrary bytes as an XMF image in both modes and takes the title and
// copyright of whatever model comes out. Every model is written. A strictly
// read model must give back the very bytes it came from; a leniently read one
// keeps the lengths it was read with, so its image need not read strictly,
// but when it does, it must write again into the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sonakit/cXmf.h"
#include "sonakit/cXmfDec.h"

namespace {

bool sameBytes(const u8* a, u32 aLength, const u8* b, size_t bLength) {
  return aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

void checkRewrite(const cXmfFile* file, u8 lenient, const uint8_t* input, size_t size) {
  u8* image = nullptr;
  u32 length = 0;
  if (!cXmf_GetFile(file, &image, &length)) __builtin_trap();
  if (!lenient && !sameBytes(image, length, input, size)) __builtin_trap();
  cXmfFile* again = cXmfDec(image, length, 0, nullptr);
  if (again == nullptr && !lenient) __builtin_trap();
  if (again != nullptr) {
    u8* second = nullptr;
    u32 secondLength = 0;
    if (!cXmf_GetFile(again, &second, &secondLength)) __builtin_trap();
    if (!sameBytes(second, secondLength, image, length)) __builtin_trap();
    cXmf_FreeFile(second);
    cXmf_Delete(again);
  }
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
    checkRewrite(file, lenient, data, size);
    cXmf_Delete(file);
  }
  return 0;
}
