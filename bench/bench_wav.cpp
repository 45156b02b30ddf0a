// Whole-wave operations over 10 million 16-bit samples (20 MB): in a warm
// process on a new copy of the wave each time, and as a user meets them, a
// new process that reads the WAV file, applies the operation and writes the
// file back. Throughput counts the bytes of the samples.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fresh_process.h"
#include "sonakit/cMem.h"
#include "sonakit/cWav.h"
#include "sonakit/cWavConv.h"
#include "sonakit/cWavDec.h"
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
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSamples * 2);
}

// The operations, by the names the jobs take.
struct Operation {
  const char* name;
  cBool (*apply)(cDlsRoot*);
};

const Operation kOperations[] = {{"normalize", cWavEffect_Normalize},
                                 {"reverse", cWavEffect_Reverse},
                                 {"16to8", cWavConv_16To8Bits}};

void BM_WarmOperation(benchmark::State& state) {
  runOverFreshWave(state, kOperations[state.range(0)].apply);
  state.SetLabel(kOperations[state.range(0)].name);
}
BENCHMARK(BM_WarmOperation)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Reads a WAV file, applies the named operation and writes the file.
bool operationJob(const std::vector<std::string>& args) {
  if (args.size() != 3) return false;
  const Operation* operation = nullptr;
  for (const Operation& o : kOperations) {
    if (args[0] == o.name) operation = &o;
  }
  bench::FileImage file;
  if (operation == nullptr || !file.Map(args[1])) return false;
  cDlsRoot* root = cWavDec(file.bytes(), file.size(), 0, nullptr);
  file.Release();
  u8* image = nullptr;
  u32 size = 0;
  const bool written = root != nullptr && operation->apply(root) &&
                       cWav_GetFile(root, &image, &size, nullptr) &&
                       bench::WriteFile(args[2], image, size);
  cMem_Free(image);
  cWav_Delete(root);
  return written;
}

const std::vector<bench::Job> kJobs = {{"wave", operationJob}};

void BM_ProcessOperation(benchmark::State& state) {
  const bench::ScratchFolder folder;
  const std::string in = folder.File("noise.wav"), out = folder.File("out.wav");
  {
    const std::vector<u8> data = sixteenBitNoise();
    cDlsRoot* root = newWave(data);
    u8* image = nullptr;
    u32 size = 0;
    if (!cWav_GetFile(root, &image, &size, nullptr) || !bench::WriteFile(in, image, size))
      std::abort();
    cMem_Free(image);
    cWav_Delete(root);
  }
  const Operation& operation = kOperations[state.range(0)];
  const double bytes = 2.0 * kSamples;
  {
    bench::ProcessFigures figures(state, bytes, bytes);
    for (auto _ : state) {
      if (!figures.Add(bench::RunJob("wave", {operation.name, in, out}))) break;
    }
  }
  state.SetLabel(operation.name);
}
BENCHMARK(BM_ProcessOperation)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_MAIN_WITH_JOBS(kJobs)
