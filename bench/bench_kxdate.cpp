// Breakdown and formatting of time stamps as a log line needs them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "kxcore/kxDateTime.h"
#include "kxcore/kxString.h"

namespace {

// Times how fast stamps are broken down into calendar fields and formatted as text, one million
// stamps per iteration. Each benchmark first sets the same process-wide zone, so its result does
// not depend on which others ran before it. Four of them walk one shared vector, built on first
// use and before the timed loop; the fifth builds its own later stamps. The sums and lengths go to
// DoNotOptimize so that the compiler cannot drop the work.
constexpr int kStamps = 1000000;

// One million stamps, a few milliseconds apart, as a busy log writes them.
const std::vector<kxDateTime>& Stamps() {
  static const std::vector<kxDateTime> stamps = [] {
    std::vector<kxDateTime> out;
    out.reserve(kStamps);
    // The last stamp is 999,999 * 7 = 6,999,993 ms after the first, so the set covers just under
    // two hours.
    for (int64_t i = 0; i < kStamps; ++i) out.emplace_back(int64_t{1118836800000} + i * 7);
    return out;
  }();
  return stamps;
}

// Changing TZ alone is not enough: tzset makes the C library read it again.
void SelectZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

void BM_LocalBreakdown(benchmark::State& state) {
  SelectZone("Europe/Paris");
  const std::vector<kxDateTime>& stamps = Stamps();
  for (auto _ : state) {
    int64_t sum = 0;
    for (const kxDateTime& dt : stamps) sum += dt.GetTm().msec;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kStamps);
}
BENCHMARK(BM_LocalBreakdown)->Unit(benchmark::kMillisecond);

void BM_UtcBreakdown(benchmark::State& state) {
  SelectZone("Europe/Paris");
  const std::vector<kxDateTime>& stamps = Stamps();
  const kxDateTime::TimeZone utc(kxDateTime::UTC);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const kxDateTime& dt : stamps) sum += dt.GetTm(utc).msec;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kStamps);
}
BENCHMARK(BM_UtcBreakdown)->Unit(benchmark::kMillisecond);

// The stamps start over 44 years after the shared ones but keep the 7 ms spacing, so only the date
// range differs from BM_LocalBreakdown.
void BM_ComputedBreakdown(benchmark::State& state) {
  SelectZone("Europe/Paris");
  std::vector<kxDateTime> late;
  late.reserve(kStamps);
  for (int64_t i = 0; i < kStamps; ++i) late.emplace_back(int64_t{2524608000000} + i * 7);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const kxDateTime& dt : late) sum += dt.GetTm().msec;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kStamps);
}
BENCHMARK(BM_ComputedBreakdown)->Unit(benchmark::kMillisecond);

void BM_FormatLogStamp(benchmark::State& state) {
  SelectZone("Europe/Paris");
  const std::vector<kxDateTime>& stamps = Stamps();
  for (auto _ : state) {
    size_t length = 0;
    // Each call returns a new string, whose creation and destruction are timed too.
    for (const kxDateTime& dt : stamps) length += dt.Format("%y/%m/%d %H:%M:%S.%l").Length();
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * kStamps);
}
BENCHMARK(BM_FormatLogStamp)->Unit(benchmark::kMillisecond);

void BM_FormatWithCLibrary(benchmark::State& state) {
  SelectZone("Europe/Paris");
  const std::vector<kxDateTime>& stamps = Stamps();
  for (auto _ : state) {
    size_t length = 0;
    for (const kxDateTime& dt : stamps) length += dt.Format("%Y-%m-%d %H:%M:%S").Length();
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * kStamps);
}
BENCHMARK(BM_FormatWithCLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
