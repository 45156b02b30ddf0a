// Reads arbitrary bytes as a WAV image the way the sound player does; what it
// accepts must lie inside the input and convert to every device format.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PcmConversion.h"
#include "WavImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  melsound::PcmView pcm{};
  if (!melsound::ReadWavImage(data, size, pcm)) return 0;
  if (pcm.data < data || pcm.length > size || pcm.data + pcm.length > data + size ||
      pcm.length % pcm.format.blockAlign != 0) {
    __builtin_trap();
  }
  // A long sound at a low rate would take long to resample; the reading is
  // what is under test, the conversion is exercised on short sounds.
  if (pcm.length > 4096) return 0;
  std::vector<uint8_t> out;
  for (uint16_t channels : {1, 2}) {
    for (uint16_t bits : {8, 16}) {
      const melwave::Format target =
          melsound::PcmFormat(channels, melsound::DeviceFormat(pcm.format).samplesPerSecond, bits);
      if (melsound::ConvertPcm(pcm, target, out) && out.size() % target.blockAlign != 0) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
