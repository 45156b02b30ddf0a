// The synthesizer host's check of a DLS image, and the renumbering of the
// instruments of an image that passed.
#include <cstdint>
#include <vector>

#include "SynthEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(data, data + size);  // renumbered in place
  if (keltone::SynthEngine::CheckDls(image.data(), image.size())) {
    std::vector<keltone::InstrumentMapEntry> map;
    keltone::SynthEngine::BuildInstrumentMap(image.data(), image.size(), map);
    if (map.size() > keltone::kMaxMappedInstruments) __builtin_trap();
  }
  return 0;
}
