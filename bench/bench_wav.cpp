// Whole-wave operations over 10 million 16-bit samples.
#include <benchmark/benchmark.h>

#include <vector>

#include "sonakit/cWav.h"
#include "sonakit/cWavConv.h"
#include "sonakit/cWavEffect.h"

namespace {

constexpr u32 kSamples = 10'000'000;

std::vector<u8> sixteenBitNoise() {
  std::vector<u8> bytes(2 * size_t{kSamples});
  u32 seed = 1;
  for (u32 i = 0; i < kSamples; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const u16 sample = static_cast<u16>((seed >> 16) / 2);  // peak below full scale
    bytes[2 * i] = static_cast<u8>(sample);
    bytes[2 * i + 1] = static_cast<u8>(sample >> 8);
  }
  return bytes;
}

cDlsRoot* newWave(const std::vector<u8>& data) {
  cDlsRoot* root = cWav_New();
  cWavFormat format{1, 1, 44100, 88200, 2, 16};
  cWav_SetInfo(root, &format);
  cWav_SetData(root, data.data(), static_cast<u32>(data.size()));
  return root;
}

// Runs an in-place operation on a fresh copy of the wave each iteration.
template <typename Operation>
void runOverFreshWave(benchmark::State& state, Operation operation) {
  const std::vector<u8> data = sixteenBitNoise();
  for (auto _ : state) {
    state.PauseTiming();
    cDlsRoot* root = newWave(data);
    state.ResumeTiming();
    if (!operation(root)) state.SkipWithError("operation failed");
    benchmark::DoNotOptimize(cWav_GetData(root));
    state.PauseTiming();
    cWav_Delete(root);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSamples);
}

void BM_Normalize16(benchmark::State& state) { runOverFreshWave(state, cWavEffect_Normalize); }
void BM_Reverse16(benchmark::State& state) { runOverFreshWave(state, cWavEffect_Reverse); }
void BM_Convert16To8(benchmark::State& state) { runOverFreshWave(state, cWavConv_16To8Bits); }

BENCHMARK(BM_Normalize16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reverse16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert16To8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
