// Builds the sample collection installed with the program: a Basic mobile DLS
// of a few melodic instruments and a small drum kit, every wave synthesized
// here, within the Tesk 4.4 player's limits. Usage: make_sample_collection OUT
#include <sonakit/cDls.h>
#include <sonakit/cDlsArt.h>
#include <sonakit/cDlsIns.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cDlsTesk.h>
#include <sonakit/cDlsWav.h>
#include <sonakit/cMem.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');
constexpr u32 kIcop = C_FOURCC('I', 'C', 'O', 'P');
constexpr u32 kVolEgReleaseTime = 10;  // articulation template
constexpr double kPi = 3.14159265358979323846;

// A mono 16-bit wave: `frames` samples of `shape(t)` (t in seconds), scaled
// to `peak`, with a forward loop over its last `loopFrames` frames (none when 0).
struct WaveSpec {
  const char* name;
  int frames;
  int unityNote;
  int loopFrames;
  std::function<double(double)> shape;
};

double Frequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A loop of whole periods ends where the tone starts again, so it plays
// without a click.
int WholePeriods(int note, int atLeast) {
  const double period = kRate / Frequency(note);
  const int periods = static_cast<int>(std::ceil(atLeast / period));
  return static_cast<int>(std::lround(periods * period));
}

std::vector<uint8_t> Render(const WaveSpec& spec) {
  std::vector<double> values(static_cast<size_t>(spec.frames));
  double peak = 1e-9;
  for (int i = 0; i < spec.frames; ++i) {
    values[static_cast<size_t>(i)] = spec.shape(static_cast<double>(i) / kRate);
    peak = std::max(peak, std::fabs(values[static_cast<size_t>(i)]));
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * 2);
  for (double value : values) {
    const auto sample = static_cast<int16_t>(std::lround(value / peak * 24000));
    bytes.push_back(static_cast<uint8_t>(sample));
    bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
  }
  return bytes;
}

double Harmonics(double t, double f, std::initializer_list<double> weights) {
  double value = 0;
  int n = 1;
  for (double weight : weights) value += weight * std::sin(2 * kPi * f * n++ * t);
  return value;
}

std::vector<WaveSpec> Waves() {
  static std::minstd_rand noise(20261215);
  auto white = [] { return std::uniform_real_distribution<double>(-1, 1)(noise); };
  const double c4 = Frequency(60), a2 = Frequency(45), c5 = Frequency(72);
  const int pianoLoop = WholePeriods(60, 2000), organLoop = WholePeriods(60, 4000);
  const int stringLoop = WholePeriods(60, 4000), bassLoop = WholePeriods(45, 3000);
  return {
      {"Piano C4", 16000, 60, pianoLoop,
       [=](double t) {
         return Harmonics(t, c4, {1, 0.5, 0.25, 0.12, 0.06}) * (0.25 + 0.75 * std::exp(-t * 4));
       }},
      {"Organ C4", 8000, 60, organLoop,
       [=](double t) {
         return Harmonics(t, c4, {1, 0.8, 0.1, 0.5, 0, 0.3});
       }},
      {"Strings C4", 12000, 60, stringLoop,
       [=](double t) {
         return Harmonics(t, c4, {1, 0.5, 0.33, 0.25, 0.2, 0.16, 0.14}) * std::min(1.0, t * 6);
       }},
      {"Bass A2", 12000, 45, bassLoop,
       [=](double t) {
         return Harmonics(t, a2, {1, 0.6, 0.2}) * (0.4 + 0.6 * std::exp(-t * 6));
       }},
      {"Bell C5", 16000, 72, 0,
       [=](double t) {
         return (std::sin(2 * kPi * c5 * t) + 0.6 * std::sin(2 * kPi * c5 * 2.76 * t) +
                 0.4 * std::sin(2 * kPi * c5 * 5.4 * t)) *
                std::exp(-t * 3);
       }},
      {"Kick", 6000, 36, 0,
       [](double t) {
         return std::sin(2 * kPi * (50 * t + 60 * (1 - std::exp(-t * 30)))) * std::exp(-t * 12);
       }},
      {"Snare", 6000, 38, 0,
       [=](double t) {
         return (0.7 * white() + 0.5 * std::sin(2 * kPi * 185 * t)) * std::exp(-t * 18);
       }},
      {"Closed Hat", 2500, 42, 0, [=](double t) { return white() * std::exp(-t * 60); }},
      {"Open Hat", 9000, 46, 0, [=](double t) { return white() * std::exp(-t * 9); }},
      {"Clap", 5000, 39, 0,
       [=](double t) {
         return white() * (std::exp(-t * 25) + 0.6 * std::exp(-std::fabs(t - 0.012) * 400));
       }},
  };
}

bool AddWaves(cDlsRoot* root) {
  for (const WaveSpec& spec : Waves()) {
    const std::vector<uint8_t> data = Render(spec);
    cDlsList* wave = cDls_AddWave(root);
    if (wave == nullptr || !cDlsWav_SetChannels(wave, 1) ||
        !cDlsWav_SetSamplesPerSec(wave, kRate) || !cDlsWav_SetAvgBytesPerSec(wave, kRate * 2) ||
        !cDlsWav_SetBlockAlign(wave, 2) || !cDlsWav_SetBitsPerSample(wave, 16) ||
        !cDlsWav_SetData(wave, data.data(), static_cast<u32>(data.size())) ||
        !cDlsWav_SetInfo(wave, kInam, spec.name) || cDlsWav_AddWsmpChunk(wave) == nullptr ||
        !cDlsWav_SetOrigin(wave, static_cast<s16>(spec.unityNote))) {
      return false;
    }
    if (spec.loopFrames > 0) {
      if (!cDlsWav_SetDefaultLoop(wave) || !cDlsWav_SetLoopType(wave, 0) ||
          !cDlsWav_SetLoopStart(wave, static_cast<u32>(spec.frames - spec.loopFrames)) ||
          !cDlsWav_SetLoopLenght(wave, static_cast<u32>(spec.loopFrames))) {
        return false;
      }
    }
  }
  return true;
}

struct RegionSpec {
  int keyLow, keyHigh, wave;
};

struct InstrumentSpec {
  const char* name;
  int program;
  bool drum;
  double releaseSeconds;
  std::vector<RegionSpec> regions;
};

const std::vector<InstrumentSpec>& Instruments() {
  static const std::vector<InstrumentSpec> instruments = {
      {"Bellhaven Piano", 0, false, 0.4, {{0, 127, 0}}},
      {"Bellhaven Bells", 14, false, 1.5, {{0, 127, 4}}},
      {"Bellhaven Organ", 16, false, 0.1, {{0, 127, 1}}},
      {"Bellhaven Bass", 33, false, 0.15, {{0, 127, 3}}},
      {"Bellhaven Strings", 48, false, 0.6, {{0, 127, 2}}},
      {"Bellhaven Drums",
       0,
       true,
       0.3,
       {{35, 36, 5}, {37, 38, 6}, {39, 39, 9}, {40, 40, 6}, {42, 42, 7}, {44, 44, 7}, {46, 46, 8}}},
  };
  return instruments;
}

bool AddInstruments(cDlsRoot* root) {
  for (const InstrumentSpec& spec : Instruments()) {
    cDlsList* instrument = cDls_AddIns(root);
    if (instrument == nullptr ||
        !cDlsIns_SetMidiLocale(instrument, 0, 0, static_cast<u8>(spec.program),
                               spec.drum ? 1 : 0) ||
        !cDlsIns_SetInfo(instrument, kInam, spec.name)) {
      return false;
    }
    cDlsList* articulation = cDlsIns_AddLartList(instrument);
    if (articulation == nullptr ||
        !cDlsArt_SetArt(articulation, cDlsArt_GetScale(spec.releaseSeconds, kVolEgReleaseTime),
                        kVolEgReleaseTime)) {
      return false;
    }
    for (const RegionSpec& regionSpec : spec.regions) {
      cDlsList* region = cDlsIns_AddRgnList(instrument);
      if (region == nullptr ||
          !cDlsRgn_SetRangeKey(region, static_cast<u16>(regionSpec.keyLow),
                               static_cast<u16>(regionSpec.keyHigh)) ||
          !cDlsRgn_SetRangeVelocity(region, 0, 127) ||
          !cDlsRgn_SetWaveIndex(region, static_cast<u32>(regionSpec.wave))) {
        return false;
      }
    }
    if (!cDlsIns_SetRegionCount(instrument, static_cast<u32>(spec.regions.size()))) return false;
  }
  return true;
}

// Written whole to a temporary file beside the output, then renamed.
bool WriteImage(const char* path, const u8* image, u32 size) {
  const std::string temporary = std::string(path) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(image, 1, size, file) == size;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.dls\n", argv[0]);
    return 2;
  }
  cDlsArt_SetBasicArtType();
  cDlsRoot* root = cDls_New();
  const bool built = root != nullptr && AddWaves(root) && AddInstruments(root) &&
                     cDls_SetDlsInfo(root, kInam, "DLS Bellhaven 1.0") &&
                     cDls_SetDlsInfo(root, kIcop, "Copyright 2026 Quenbrook") &&
                     cDls_IsBasic(root) && cDlsTesk_IsTesk(root);
  u8* image = nullptr;
  u32 size = 0;
  const bool ok =
      built && cDls_GetFile(root, &image, &size, nullptr) && WriteImage(argv[1], image, size);
  cMem_Free(image);
  cDls_Delete(root);
  if (!ok) {
    std::fprintf(stderr, "%s: the sample collection could not be built\n", argv[0]);
    return 1;
  }
  return 0;
}
