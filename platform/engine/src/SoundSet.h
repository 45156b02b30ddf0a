// The engine's own model of playable sounds: waves as float samples, regions
// with their wave-sample settings and articulation, instruments, and a sound
// set holding them. DLS images and the built-in sounds are both turned into it.
#ifndef SYNTHENGINE_SOUND_SET_H
#define SYNTHENGINE_SOUND_SET_H

#include <cstdint>
#include <memory>
#include <vector>

namespace synth {

struct Wave {
  // Mono samples in [-1, 1), followed by one guard sample of 0 so that
  // interpolation may read one past the last frame.
  std::vector<float> samples;
  uint32_t frames = 0;
  uint32_t sampleRate = 0;
};

struct Loop {
  bool present = false;
  bool releaseLoop = false;  // left at note-off, the wave then plays to its end
  uint32_t start = 0;
  uint32_t length = 0;
};

struct WaveSample {
  int unityNote = 64;
  int fineTuneCents = 0;
  double gainDb = 0;  // stored as 1/655360 dB, negative values attenuate
  Loop loop;
};

// One connection block: source, control, destination, transform and scale as
// the articulation chunks hold them.
struct Connection {
  uint16_t source = 0;
  uint16_t control = 0;
  uint16_t destination = 0;
  uint16_t transform = 0;
  int32_t scale = 0;
};

// A region's connections after the defaults have been merged in.
struct Articulation {
  std::vector<Connection> connections;
};

struct Region {
  uint8_t keyLow = 0, keyHigh = 127;
  uint8_t velocityLow = 0, velocityHigh = 127;
  bool selfNonExclusive = false;
  uint16_t keyGroup = 0;
  std::shared_ptr<const Wave> wave;
  WaveSample waveSample;
  std::shared_ptr<const Articulation> articulation;
};

// The bank and program fields are the instrument header's: a player selects
// instruments by them; the engine itself addresses instruments by position.
struct Instrument {
  std::vector<Region> regions;
  uint8_t bankMsb = 0;
  uint8_t bankLsb = 0;
  uint8_t program = 0;
  bool drums = false;
};

struct SoundSet {
  std::vector<Instrument> instruments;
};

}  // namespace synth

#endif
