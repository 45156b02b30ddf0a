// Whole-collection operations on collections of growing size: the load-time
// filter with the checks, a sub-image of one instrument, and a merge.
#include <benchmark/benchmark.h>

#include "sonakit/cDls.h"
#include "sonakit/cDlsCheck.h"
#include "sonakit/cDlsEdit.h"
#include "sonakit/cDlsFilter.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cMem.h"

namespace {

// n instruments of 8 regions each over a pool of n waves of 4 KB.
cDlsRoot* MakeCollection(u32 n) {
  cDlsRoot* root = cDls_New();
  static const u8 samples[4096] = {};
  for (u32 w = 0; w < n; ++w) {
    cDlsList* wave = cDls_AddWave(root);
    cDlsWav_SetBitsPerSample(wave, 16);
    cDlsWav_SetData(wave, samples, sizeof(samples));
    cDlsWav_SetLoopStart(wave, 10);
    cDlsWav_SetLoopLenght(wave, 1000);
  }
  for (u32 i = 0; i < n; ++i) {
    cDlsList* instrument = cDls_AddIns(root);
    for (u32 r = 0; r < 8; ++r) {
      cDlsList* region = cDlsIns_AddRgnList(instrument);
      cDlsRgn_SetRangeKey(region, (u16)(16 * r), (u16)(16 * r + 15));
      cDlsRgn_SetWaveIndex(region, (i + r) % n);
    }
  }
  cDlsFilter_Filter(root);
  return root;
}

void BM_FilterAndCheck(benchmark::State& state) {
  cDlsRoot* root = MakeCollection((u32)state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(cDlsFilter_Filter(root));
    benchmark::DoNotOptimize(cDlsCheck_CheckIntegrity(root));
    benchmark::DoNotOptimize(cDlsCheck_Wave(root));
  }
  state.SetComplexityN(state.range(0));
  cDls_Delete(root);
}
BENCHMARK(BM_FilterAndCheck)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

void BM_InstrumentSubImage(benchmark::State& state) {
  cDlsRoot* root = MakeCollection((u32)state.range(0));
  for (auto _ : state) {
    u8* image = nullptr;
    u32 size = 0;
    benchmark::DoNotOptimize(cDls_GetFileIns(root, 0, &image, &size, nullptr));
    cMem_Free(image);
  }
  state.SetComplexityN(state.range(0));
  cDls_Delete(root);
}
BENCHMARK(BM_InstrumentSubImage)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

void BM_MergeCollections(benchmark::State& state) {
  cDlsRoot* source = MakeCollection((u32)state.range(0));
  for (auto _ : state) {
    cDlsRoot* destination = cDls_New();
    benchmark::DoNotOptimize(cDlsEdit_CopyAllInstrument(destination, source));
    cDls_Delete(destination);
  }
  state.SetComplexityN(state.range(0));
  cDls_Delete(source);
}
BENCHMARK(BM_MergeCollections)->RangeMultiplier(4)->Range(16, 1024)->Complexity();

}  // namespace

BENCHMARK_MAIN();
