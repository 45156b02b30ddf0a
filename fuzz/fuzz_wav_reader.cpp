// Reads arbitrary bytes as a WAV image in both modes; whatever tree comes out
// is written again, must read back strictly with the same sample bytes and
// write again into the same image, and is put through the format, timing,
// cut, conversion and effect operations.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sonakit/cMem.h"
#include "sonakit/cWav.h"
#include "sonakit/cWavConv.h"
#include "sonakit/cWavDec.h"
#include "sonakit/cWavEffect.h"

namespace {

void checkRewrite(cDlsRoot* root) {
  u8* image = nullptr;
  u32 size = 0;
  if (!cWav_GetFile(root, &image, &size, nullptr)) return;
  cDlsRoot* again = cWavDec(image, size, 0, nullptr);
  if (again == nullptr) __builtin_trap();
  const u32 samples = cWav_GetDataSize(root);
  if (cWav_GetDataSize(again) != samples ||
      (samples != 0 && std::memcmp(cWav_GetData(again), cWav_GetData(root), samples) != 0))
    __builtin_trap();
  u8* second = nullptr;
  u32 secondSize = 0;
  if (!cWav_GetFile(again, &second, &secondSize, nullptr)) __builtin_trap();
  if (secondSize != size || std::memcmp(image, second, size) != 0) __builtin_trap();
  cMem_Free(second);
  cWav_Delete(again);
  cMem_Free(image);
}

void exercise(cDlsRoot* root) {
  cMem_Free(cWav_GetInfo(root));
  if (cWavSmpl* smpl = cWav_GetSmpl(root)) {
    cMem_Free(smpl->loops);
    cMem_Free(smpl);
  }
  cWav_GetDuration(root);
  cWav_Cut(root, 1, 2);
  cWavEffect_Normalize(root);
  cWavEffect_Reverse(root);
  cWavEffect_FadeIn(root);
  cWavEffect_Volume(root, 1.5);
  cWavConv_StereoToMono(root, 2);
  cWavConv_16To8Bits(root);
  cWavConv_8To16Bits(root);
  if (cWavFormat* format = cWav_GetInfo(root)) {
    // Keep the resampled data small.
    if (format->samplesPerSec >= 4000) cWavConv_LineareRateConverter(root, 11025);
    cMem_Free(format);
  }
  checkRewrite(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  for (u8 lenient = 0; lenient < 2; ++lenient) {
    cDlsRoot* root = cWavDec(data, static_cast<u32>(size), lenient, nullptr);
    if (root == nullptr) continue;
    checkRewrite(root);
    exercise(root);
    cWav_Delete(root);
  }
  return 0;
}
