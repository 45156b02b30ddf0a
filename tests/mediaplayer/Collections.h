// DLS collections of looped sine instruments, whose pitch tells which
// instrument played: a sine of `cycleFrames` frames at 44.1 kHz sounds
// 44100 / cycleFrames Hz at key 60.
#ifndef TESTS_MEDIAPLAYER_COLLECTIONS_H
#define TESTS_MEDIAPLAYER_COLLECTIONS_H

#include <vector>

#include "DlsBuilder.h"

namespace playertest {

constexpr uint32_t kDrumFlag = 0x80000000;

struct SineInstrument {
  uint32_t bank;  // MSB << 8 | LSB, with kDrumFlag for a drum kit
  uint32_t program;
  int cycleFrames;
  double releaseSeconds = 0;  // of the volume envelope; 0 ends a note at once
};

// The instrument's articulation: the engine's defaults but for the release.
inline std::vector<dlstest::Bytes> SineArticulation(const SineInstrument& instrument) {
  if (instrument.releaseSeconds <= 0) return {};
  constexpr uint16_t kEg1Release = 521;
  return {
      dlstest::Articulation({{0, 0, kEg1Release, 0, dlstest::Seconds(instrument.releaseSeconds)}})};
}

inline dlstest::Bytes SineCollection(const std::vector<SineInstrument>& instruments,
                                     double amplitude = 0.5) {
  using namespace dlstest;
  std::vector<Bytes> list;
  std::vector<Bytes> waves;
  for (const SineInstrument& instrument : instruments) {
    const auto frames = static_cast<uint32_t>(instrument.cycleFrames);
    const LoopSpec loop{0, 0, frames};
    RegionSpec region;
    region.waveIndex = static_cast<uint32_t>(waves.size());
    region.extra = {Wsmp(60, 0, 0, &loop)};
    list.push_back(Instrument({Region(region)}, SineArticulation(instrument), instrument.bank,
                              instrument.program));
    waves.push_back(Wave16(Sine(frames, frames, amplitude), 44100));
  }
  return Collection(list, waves);
}

}  // namespace playertest

#endif
