// Voices rendered per second of audio on one core: looped 16-bit waves with
// the low-pass filter, both LFOs and the envelopes active.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Articulation.h"
#include "Synth.h"

namespace {

constexpr int kVoices = 128;  // the largest voice limit
constexpr int kSecondsPerIteration = 1;

// A 16-bit sine of 1000 frames, looped whole, as a DLS image would give it.
std::shared_ptr<synth::Wave> LoopedWave() {
  auto wave = std::make_shared<synth::Wave>();
  wave->frames = 1000;
  wave->sampleRate = 44100;
  for (uint32_t i = 0; i < wave->frames; ++i) {
    const auto pcm = static_cast<int16_t>(std::lround(20000 * std::sin(2 * M_PI * 7 * i / 1000.0)));
    wave->samples.push_back(pcm / 32768.0f);
  }
  wave->samples.push_back(0.0f);
  return wave;
}

synth::SoundSet BusySounds() {
  using namespace synth::conn;
  const std::vector<synth::Connection> blocks = {
      {kNone, kNone, kFilterCutoff, 0, synth::HzToAbsolutePitch(2000)},
      {kNone, kNone, kFilterResonance, 0, 6 * 655360},
      {kLfo, kNone, kFilterCutoff, 0, 600 * 65536},
      {kLfo, kNone, kPitch, 0, 20 * 65536},
      {kLfo, kNone, kGain, 0, 3 * 655360},
      {kVibrato, kNone, kPitch, 0, 15 * 65536},
      {kNone, kNone, kVibratoFrequency, 0, synth::HzToAbsolutePitch(6)},
      {kEg2, kNone, kFilterCutoff, 0, 1200 * 65536},
      {kNone, kNone, kEg2Decay, 0, synth::SecondsToAbsoluteTime(2)},
      {kNone, kNone, kEg2Sustain, 0, 500 * 65536},
      {kNone, kNone, kEg1Attack, 0, synth::SecondsToAbsoluteTime(0.01)},
  };
  synth::Region region;
  region.wave = LoopedWave();
  region.waveSample.unityNote = 60;
  region.waveSample.loop = {true, false, 0, 1000};
  region.articulation = std::make_shared<synth::Articulation>(synth::MergeWithDefaults(blocks));
  synth::SoundSet sounds;
  sounds.instruments.push_back({{region}});
  return sounds;
}

void BM_RenderVoices(benchmark::State& state) {
  synth::Synth synth;
  synth.SetControlValue(synth::Synth::kMaxControlValue);
  synth.ReplaceDlsSounds(BusySounds());
  for (int channel = 0; channel < synth::Synth::kChannelCount; ++channel) {
    synth.SetBank(channel, synth::Synth::kBankDls);
    synth.SetProgram(channel, 0);
  }
  for (int v = 0; v < kVoices; ++v) synth.NoteOn(v % 16, 30 + v % 70, 40 + v % 20);
  std::vector<int32_t> mix(2 * synth::Synth::kBlockFrames);
  const int blocks = kSecondsPerIteration * synth::Synth::kSampleRate / synth::Synth::kBlockFrames;
  for (auto _ : state) {
    for (int b = 0; b < blocks; ++b) synth.Render(mix.data(), synth::Synth::kBlockFrames);
    benchmark::DoNotOptimize(mix.data());
  }
  if (synth.SoundingVoices() != kVoices) state.SkipWithError("voices ended early");
  const double audioSeconds =
      static_cast<double>(blocks) * synth::Synth::kBlockFrames / synth::Synth::kSampleRate;
  state.counters["voice_seconds_per_second"] =
      benchmark::Counter(kVoices * audioSeconds * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderVoices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
