// Walks arbitrary bytes with the streaming extractor in both modes; every
// part and text it records must lie inside the image.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "sonakit/eXmf.h"

namespace {

void checkInside(const u8* image, size_t size, cBool (*getter)(const eXmfState*, const u8**, u32*),
                 const eXmfState* state) {
  const u8* part = nullptr;
  u32 length = 0;
  if (!getter(state, &part, &length)) return;
  if (part < image || part > image + size || length > static_cast<size_t>(image + size - part))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  for (u8 lenient = 0; lenient < 2; ++lenient) {
    eXmfState state;
    if (!eXmf_Start(&state, data, static_cast<u32>(size), lenient)) continue;
    while (eXmf_Process(&state)) {
    }
    for (auto getter :
         {eXmf_GetMidi, eXmf_GetDls, eXmf_GetTitle, eXmf_GetCopyright, eXmf_GetComment})
      checkInside(data, size, getter, &state);
    eXmf_Finish(&state);
  }
  return 0;
}
