/*
 * Computes two sound sets from arithmetic alone, with no stored sample data. A cycle shape, noise
 * or a drum signal is first worked out as floats, scaled to a common peak and wrapped in a shared
 * Wave. MakeRegion then joins a wave to a key range, a gain and an articulation, which Blocks
 * derives from the envelope, filter and vibrato of a Sound. The melodic set shares five looped
 * waves among sixteen instruments, while the drum kit gives each key from 27 to 87 its own
 * unlooped region.
 */
#include "BuiltinSounds.h"

#include <array>
#include <cmath>
#include <functional>

#include "Articulation.h"

namespace synth {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr uint32_t kCycleFrames = 256;
constexpr uint32_t kCycleRate = 440 * kCycleFrames;  // one cycle sounds A 440 at note 69
constexpr int kCycleUnityNote = 69;
constexpr uint32_t kDrumRate = 44100;
constexpr float kPeak = 0.8f;
// The gain of every built-in sound after the levels below have made their
// loudest moments equal: a little below a recorded instrument wave normalised
// to full scale (12 dB of RMS below it), as DLS collections hold them, so that
// a dense General MIDI song stays below full scale.
constexpr double kBuiltinLevelDb = -4.5;

enum class Shape { kSine, kSaw, kSquare, kOrgan, kNoise };

// A deterministic noise source, so every engine sounds the same.
class Noise {
 public:
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    // Reading the 32 bits as signed and scaling by 2^-31 spreads the values over -1 to 1; a state
    // of 0x40000000 gives 0.5.
    return static_cast<float>(static_cast<int32_t>(state_)) * 0x1p-31f;
  }

 private:
  uint32_t state_ = 22222u;
};

std::shared_ptr<Wave> MakeWave(std::vector<float> samples, uint32_t rate) {
  auto wave = std::make_shared<Wave>();
  // The count is taken before the move empties the vector and leaves out the zero added at the
  // end, so a 256-frame cycle stores 257 samples.
  wave->frames = static_cast<uint32_t>(samples.size());
  wave->sampleRate = rate;
  wave->samples = std::move(samples);
  wave->samples.push_back(0.0f);
  return wave;
}

void Normalize(std::vector<float>& samples) {
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  // A silent or empty wave has no peak to divide by and stays as it is.
  if (peak > 0) {
    for (float& s : samples) s *= kPeak / peak;
  }
}

// Harmonic amplitudes of each cycle shape.
double Harmonic(Shape shape, int n) {
  switch (shape) {
    case Shape::kSaw:
      return n <= 16 ? 1.0 / n : 0;
    case Shape::kSquare:
      return n <= 15 && n % 2 == 1 ? 1.0 / n : 0;
    case Shape::kOrgan:
      // n / 2 is an integer division, so harmonics 1, 2, 3, 4, 6 and 8 get amplitudes 1, 1/2, 1/2,
      // 1/3, 1/4 and 1/5.
      return n == 1 || n == 2 || n == 3 || n == 4 || n == 6 || n == 8 ? 1.0 / (1 + n / 2) : 0;
    default:
      return n == 1 ? 1 : 0;
  }
}

std::shared_ptr<Wave> CycleWave(Shape shape) {
  std::vector<float> samples(kCycleFrames);
  for (uint32_t i = 0; i < kCycleFrames; ++i) {
    double value = 0;
    // The bound must reach the highest harmonic that Harmonic can return. Each one completes whole
    // periods within the cycle, so the end meets the start when the wave loops.
    for (int n = 1; n <= 16; ++n)
      value += Harmonic(shape, n) * std::sin(kTwoPi * n * i / kCycleFrames);
    samples[i] = static_cast<float>(value);
  }
  Normalize(samples);
  return MakeWave(std::move(samples), kCycleRate);
}

std::shared_ptr<Wave> NoiseWave(double seconds, double decay, bool bright) {
  Noise noise;
  const size_t frames = static_cast<size_t>(seconds * kDrumRate);
  std::vector<float> samples(frames);
  float previous = 0;
  for (size_t i = 0; i < frames; ++i) {
    const float n = noise.Next();
    const float value = bright ? n - previous : n;  // a difference brightens the noise
    previous = n;
    // decay is a time constant in seconds, after which the noise has fallen to about 37 percent.
    // Zero asks for steady noise, as the looped melodic wave needs, and skips the division.
    samples[i] =
        decay > 0 ? value * static_cast<float>(std::exp(-(i / double(kDrumRate)) / decay)) : value;
  }
  Normalize(samples);
  return MakeWave(std::move(samples), kDrumRate);
}

// Calls signal once per frame in rising time order, and is done with it on return. The snare needs
// both, since its signal advances a noise generator held by reference.
std::shared_ptr<Wave> DrumWave(double seconds, const std::function<double(double)>& signal) {
  std::vector<float> samples(static_cast<size_t>(seconds * kDrumRate));
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(signal(i / double(kDrumRate)));
  Normalize(samples);
  return MakeWave(std::move(samples), kDrumRate);
}

struct Sound {
  double attack, decay, sustain, release;  // seconds, and sustain 0..1
  double cutoffHz;                         // 0: no filter
  double vibratoCents;
  // The sound's gain, so that its loudest moment matches the others': a
  // full-scale square is far louder than a filtered saw of the same peak.
  double levelDb;
};

std::vector<Connection> Blocks(const Sound& sound, bool tracksKey) {
  using namespace conn;
  std::vector<Connection> blocks = {
      {kNone, kNone, kEg1Attack, 0, SecondsToAbsoluteTime(sound.attack)},
      {kNone, kNone, kEg1Decay, 0, SecondsToAbsoluteTime(sound.decay)},
      {kNone, kNone, kEg1Sustain, 0, static_cast<int32_t>(sound.sustain * 1000 * 65536)},
      {kNone, kNone, kEg1Release, 0, SecondsToAbsoluteTime(sound.release)},
  };
  if (sound.cutoffHz > 0) {
    blocks.push_back({kNone, kNone, kFilterCutoff, 0, HzToAbsolutePitch(sound.cutoffHz)});
  }
  if (sound.vibratoCents != 0) {
    blocks.push_back(
        {kVibrato, kNone, kPitch, 0, static_cast<int32_t>(sound.vibratoCents * 65536)});
  }
  // A sound that tracks the key leaves that link to the merged defaults; one that must hold its
  // pitch states a key-to-pitch connection of scale zero.
  if (!tracksKey) blocks.push_back({kKeyNumber, kNone, kPitch, 0, 0});
  return blocks;
}

Region MakeRegion(int low, int high, std::shared_ptr<const Wave> wave, int unityNote, bool looped,
                  const Sound& sound, bool tracksKey, uint16_t keyGroup = 0) {
  Region region;
  region.keyLow = static_cast<uint8_t>(low);
  region.keyHigh = static_cast<uint8_t>(high);
  region.keyGroup = keyGroup;
  region.waveSample.unityNote = unityNote;
  region.waveSample.gainDb = sound.levelDb + kBuiltinLevelDb;
  // The loop spans the whole wave. It reads wave->frames, so it must come before the move below.
  if (looped) region.waveSample.loop = Loop{true, false, 0, wave->frames};
  region.wave = std::move(wave);
  region.articulation = std::make_shared<Articulation>(MergeWithDefaults(Blocks(sound, tracksKey)));
  return region;
}

struct Family {
  Shape shape;
  Sound sound;
};

// One row per family of eight programs.
constexpr std::array<Family, 16> kFamilies = {{
    {Shape::kSaw, {0.002, 3.0, 0.0, 0.4, 3000, 0, -3.4}},     // piano
    {Shape::kSine, {0.001, 1.5, 0.0, 0.3, 0, 0, -5.4}},       // chromatic percussion
    {Shape::kOrgan, {0.01, 0.0, 1.0, 0.08, 0, 0, -4.7}},      // organ
    {Shape::kSaw, {0.002, 2.0, 0.0, 0.2, 2500, 0, -3.0}},     // guitar
    {Shape::kSaw, {0.003, 1.0, 0.85, 0.1, 800, 0, -1.9}},     // bass
    {Shape::kSaw, {0.15, 0.0, 1.0, 0.4, 4000, 10, -4.3}},     // strings
    {Shape::kSaw, {0.2, 0.0, 1.0, 0.5, 3000, 6, -4.3}},       // ensemble
    {Shape::kSquare, {0.04, 0.3, 0.9, 0.15, 2500, 0, -5.1}},  // brass
    {Shape::kSquare, {0.03, 0.0, 1.0, 0.1, 2000, 5, -8.6}},   // reed
    {Shape::kSine, {0.05, 0.0, 1.0, 0.15, 0, 8, -7.0}},       // pipe
    {Shape::kSquare, {0.005, 0.0, 1.0, 0.1, 0, 0, -8.5}},     // synth lead
    {Shape::kSaw, {0.4, 0.0, 1.0, 0.8, 1500, 4, -4.2}},       // synth pad
    {Shape::kOrgan, {0.3, 2.0, 0.8, 1.0, 0, 0, -4.2}},        // synth effects
    {Shape::kSaw, {0.005, 1.2, 0.0, 0.3, 3500, 0, -2.4}},     // ethnic
    {Shape::kSine, {0.001, 0.6, 0.0, 0.2, 0, 0, -3.6}},       // percussive
    {Shape::kNoise, {0.01, 0.0, 1.0, 0.3, 0, 0, -5.4}},       // sound effects
}};

enum class Drum { kKick, kSnare, kClosedHat, kOpenHat, kCymbal, kTom };

Drum DrumForKey(int key) {
  switch (key) {
    case 35:
    case 36:
      return Drum::kKick;
    case 37:
    case 38:
    case 39:
    case 40:
      return Drum::kSnare;
    case 42:
    case 44:
      return Drum::kClosedHat;
    case 46:
      return Drum::kOpenHat;
    case 49:
    case 51:
    case 52:
    case 53:
    case 55:
    case 57:
    case 59:
      return Drum::kCymbal;
    default:
      // Keys without a case of their own land here, such as 27 to 34, 54 and 60 to 87, so the
      // whole range of the kit has a sound.
      return Drum::kTom;
  }
}

}  // namespace

SoundSet MakeBuiltinMelodic() {
  // The entries follow the order of Shape, whose value is the index used below. Regions share the
  // waves by pointer.
  const std::array<std::shared_ptr<const Wave>, 5> waves = {
      CycleWave(Shape::kSine), CycleWave(Shape::kSaw), CycleWave(Shape::kSquare),
      CycleWave(Shape::kOrgan), NoiseWave(0.5, 0, false)};
  SoundSet set;
  for (const Family& family : kFamilies) {
    const auto& wave = waves[static_cast<size_t>(family.shape)];
    const bool noise = family.shape == Shape::kNoise;
    Instrument instrument;
    // Noise takes 60 as its unity note, so key 60 plays it at 44100 frames a second and key 72 at
    // twice that.
    instrument.regions.push_back(
        MakeRegion(0, 127, wave, noise ? 60 : kCycleUnityNote, true, family.sound, true));
    set.instruments.push_back(std::move(instrument));
  }
  return set;
}

SoundSet MakeBuiltinDrums() {
  const std::shared_ptr<const Wave> kick = DrumWave(0.35, [](double t) {
    // The phase is the integral of the frequency 50 + 100 * exp(-t / 0.03), so the kick slides
    // smoothly from 150 Hz towards 50 Hz.
    const double phase = kTwoPi * (50 * t + 100 * 0.03 * (1 - std::exp(-t / 0.03)));
    return std::sin(phase) * std::exp(-t / 0.12);
  });
  Noise snareNoise;
  const std::shared_ptr<const Wave> snare = DrumWave(0.25, [&snareNoise](double t) {
    return 0.6 * snareNoise.Next() * std::exp(-t / 0.06) +
           0.5 * std::sin(kTwoPi * 180 * t) * std::exp(-t / 0.05);
  });
  const std::shared_ptr<const Wave> tom =
      DrumWave(0.4, [](double t) { return std::sin(kTwoPi * 110 * t) * std::exp(-t / 0.12); });
  const std::shared_ptr<const Wave> closedHat = NoiseWave(0.08, 0.02, true);
  const std::shared_ptr<const Wave> openHat = NoiseWave(0.5, 0.15, true);
  const std::shared_ptr<const Wave> cymbal = NoiseWave(1.5, 0.5, true);

  // Each drum's wave, envelope (a hit or a ring), level and key group.
  struct DrumSound {
    std::shared_ptr<const Wave> wave;
    Sound sound;
    uint16_t keyGroup;
  };
  // In DLS a new note cuts off a sounding one of the same nonzero key group, so a closed hat can
  // silence an open one.
  constexpr uint16_t kHatGroup = 1;
  // The waves already die away by themselves, so the envelope stays at full level and only the
  // release differs: 0.2 s for a hit, 1.5 s for a ring.
  auto hit = [](double levelDb) { return Sound{0.0, 0.0, 1.0, 0.2, 0, 0, levelDb}; };
  auto ring = [](double levelDb) { return Sound{0.0, 0.0, 1.0, 1.5, 0, 0, levelDb}; };
  // The entries follow the order of Drum, which indexes this array.
  const std::array<DrumSound, 6> drums = {{
      {kick, hit(-5.4), 0},              // Drum::kKick
      {snare, hit(-0.1), 0},             // Drum::kSnare
      {closedHat, hit(3.5), kHatGroup},  // Drum::kClosedHat
      {openHat, ring(-1.6), kHatGroup},  // Drum::kOpenHat
      {cymbal, ring(-2.3), 0},           // Drum::kCymbal
      {tom, hit(-5.4), 0},               // Drum::kTom
  }};
  Instrument kit;
  for (int key = 27; key <= 87; ++key) {
    const Drum drum = DrumForKey(key);
    const DrumSound& sound = drums[static_cast<size_t>(drum)];
    // Toms are one wave played at the pitch of their key.
    const bool tom = drum == Drum::kTom;
    // The tom wave sounds 110 Hz at its unity note 45, so key 57 gives 220 Hz. The other drums
    // name their own key as unity note, which leaves nothing to transpose.
    kit.regions.push_back(
        MakeRegion(key, key, sound.wave, tom ? 45 : key, false, sound.sound, tom, sound.keyGroup));
  }
  SoundSet set;
  set.instruments.push_back(std::move(kit));
  return set;
}

}  // namespace synth
