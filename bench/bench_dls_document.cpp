// The document over a generated collection of about 30 MB with 2,048 waves:
// opening it (read, decode, filter, type detection and the mirror), in this
// process again and again (warm) and once in a fresh process (cold, with its
// peak memory as a multiple of the file size), and one value read and
// written by selector.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/DlsDocument.h"
#include "hub/ListenerHub.h"
#include "hub/TextCrossing.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kWaves = 2048;
constexpr u32 kWaveFrames = 7300;  // 16-bit mono: 14,600 bytes each
constexpr u32 kInstruments = 256;
constexpr u32 kRegionsPerInstrument = 8;

cDlsRoot* BuildCollection() {
  cDlsRoot* root = cDls_New();
  root->type = C_FOURCC('D', 'L', 'S', ' ');
  std::vector<u8> samples(kWaveFrames * 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<u8>(i * 37);
  for (u32 w = 0; w < kWaves; ++w) {
    cDlsList* wave = cDls_AddWave(root);
    cDlsWav_SetChannels(wave, 1);
    cDlsWav_SetBitsPerSample(wave, 16);
    cDlsWav_SetSamplesPerSec(wave, 22050);
    cDlsWav_SetBlockAlign(wave, 2);
    cDlsWav_SetAvgBytesPerSec(wave, 44100);
    cDlsWav_SetData(wave, samples.data(), static_cast<u32>(samples.size()));
    cDlsWav_SetOrigin(wave, 60);
    cDlsWav_SetInfo(wave, C_FOURCC('I', 'N', 'A', 'M'), ("Wave " + std::to_string(w)).c_str());
  }
  for (u32 i = 0; i < kInstruments; ++i) {
    cDlsList* instrument = cDls_AddIns(root);
    cDlsIns_SetMidiLocale(instrument, 0, 0, static_cast<u8>(i % 128), 0);
    cDlsArt_SetArt(cDlsIns_AddLartList(instrument), 655360 * 50, 9);
    for (u32 r = 0; r < kRegionsPerInstrument; ++r) {
      cDlsList* region = cDlsIns_AddRgnList(instrument);
      cDlsRgn_SetRangeKey(region, static_cast<u16>(r * 16), static_cast<u16>(r * 16 + 15));
      cDlsRgn_SetRangeVelocity(region, 0, 127);
      cDlsRgn_SetWaveIndex(region, (i * kRegionsPerInstrument + r) % kWaves);
      cDlsRgn_SetOrigin(region, 60);
    }
    cDlsIns_SetInfo(instrument, C_FOURCC('I', 'N', 'A', 'M'),
                    ("Instrument " + std::to_string(i)).c_str());
  }
  return root;
}

// The collection as a file, written once per process.
const std::string& CollectionFile() {
  static const std::string path = [] {
    const std::string made = "/tmp/bench_dls_document_" + std::to_string(getpid()) + ".dls";
    cDlsRoot* root = BuildCollection();
    u8* image = nullptr;
    u32 size = 0;
    if (!cDls_GetFile(root, &image, &size, nullptr)) std::abort();
    FILE* file = std::fopen(made.c_str(), "wb");
    if (file == nullptr || std::fwrite(image, 1, size, file) != size) std::abort();
    std::fclose(file);
    cMem_Free(image);
    cDls_Delete(root);
    return made;
  }();
  return path;
}

long FileBytes(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  return size;
}

void BM_OpenWarm(benchmark::State& state) {
  const wxString path = ToWx(CollectionFile().c_str());
  ListenerHub hub;
  DlsDocument document(hub, nullptr);
  for (auto _ : state) {
    document.Open(path);
    benchmark::DoNotOptimize(document.GetTree());
    state.PauseTiming();
    document.Close();
    state.ResumeTiming();
  }
  state.counters["file_MB"] = static_cast<double>(FileBytes(CollectionFile())) / 1e6;
  state.counters["waves"] = static_cast<double>(kWaves);
}
BENCHMARK(BM_OpenWarm)->Unit(benchmark::kMillisecond);

constexpr const char* kColdChildVariable = "BENCH_DLS_DOCUMENT_COLD_FILE";

rusage Usage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

double Milliseconds(std::chrono::steady_clock::duration elapsed) {
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

double CpuMilliseconds(const timeval& from, const timeval& to) {
  return static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 +
         static_cast<double>(to.tv_usec - from.tv_usec) / 1e3;
}

// What one page fault on fresh memory costs on this machine, in
// microseconds: opening touches at least twice the file in new memory, and
// on some virtual machines those faults outweigh all the work.
double PageFaultMicroseconds() {
  constexpr size_t kBytes = 8 << 20;
  const long before = Usage().ru_minflt;
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<char[]> block(new char[kBytes]);
  for (size_t i = 0; i < kBytes; i += 4096) block[i] = static_cast<char>(i);
  benchmark::DoNotOptimize(block.get());
  const double elapsed = Milliseconds(std::chrono::steady_clock::now() - start);
  const long faults = Usage().ru_minflt - before;
  return faults > 0 ? elapsed * 1000.0 / static_cast<double>(faults) : 0.0;
}

// Run in a fresh process: one open, timed (also its time in user mode, which
// leaves out the kernel's page faults), with the page faults it took and how
// far it made the peak resident size grow.
int MeasureColdOpen(const char* path) {
  ListenerHub hub;
  DlsDocument document(hub, nullptr);
  const wxString name = ToWx(path);
  const double faultCost = PageFaultMicroseconds();
  const rusage before = Usage();
  const auto start = std::chrono::steady_clock::now();
  document.Open(name);
  const double elapsed = Milliseconds(std::chrono::steady_clock::now() - start);
  const rusage after = Usage();
  std::printf("%.3f %.3f %ld %ld %.3f\n", elapsed, CpuMilliseconds(before.ru_utime, after.ru_utime),
              after.ru_maxrss - before.ru_maxrss, after.ru_minflt - before.ru_minflt, faultCost);
  return document.GetTree() != nullptr ? 0 : 1;
}

void BM_OpenColdProcess(benchmark::State& state) {
  const std::string& path = CollectionFile();
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) state.SkipWithError("no own path");
  const std::string command = std::string(kColdChildVariable) + "=" + path + " " + self;
  double milliseconds = 0, userMilliseconds = 0, faultCost = 0;
  long growth = 0, faults = 0;
  for (auto _ : state) {
    FILE* child = popen(command.c_str(), "r");
    if (child == nullptr ||
        std::fscanf(child, "%lf %lf %ld %ld %lf", &milliseconds, &userMilliseconds, &growth,
                    &faults, &faultCost) != 5 ||
        pclose(child) != 0) {
      state.SkipWithError("measuring process failed");
    }
  }
  state.counters["cold_open_ms"] = milliseconds;
  state.counters["peak_x_file"] =
      static_cast<double>(growth) * 1024.0 / static_cast<double>(FileBytes(path));
  state.counters["page_faults"] = static_cast<double>(faults);
  state.counters["fault_us"] = faultCost;
  state.counters["cold_open_user_ms"] = userMilliseconds;
}
BENCHMARK(BM_OpenColdProcess)->Iterations(3)->Unit(benchmark::kMillisecond);

// One document open for the selector benchmarks.
DlsDocument& OpenDocument() {
  static ListenerHub hub;
  static DlsDocument document(hub, nullptr);
  if (document.GetTree() == nullptr) document.Open(ToWx(CollectionFile().c_str()));
  return document;
}

void BM_RegionParamRead(benchmark::State& state) {
  DlsDocument& document = OpenDocument();
  int ins = 0, value = 0;
  for (auto _ : state) {
    document.GetRegionParam(0, ins, 7, DlsDocument::REGION_KEY_HIGH, &value);
    benchmark::DoNotOptimize(value);
    ins = (ins + 1) % kInstruments;
  }
}
BENCHMARK(BM_RegionParamRead);

void BM_RegionParamWrite(benchmark::State& state) {
  DlsDocument& document = OpenDocument();
  int ins = 0;
  const int high = 120;
  for (auto _ : state) {
    document.SetRegionParam(0, ins, 7, DlsDocument::REGION_KEY_HIGH, &high);
    ins = (ins + 1) % kInstruments;
  }
}
BENCHMARK(BM_RegionParamWrite);

void BM_ArticulationRead(benchmark::State& state) {
  DlsDocument& document = OpenDocument();
  int ins = 0;
  double value = 0;
  for (auto _ : state) {
    document.GetArticulationParam(0, ins, 3, 9, &value);
    benchmark::DoNotOptimize(value);
    ins = (ins + 1) % kInstruments;
  }
}
BENCHMARK(BM_ArticulationRead);

void BM_ArticulationWrite(benchmark::State& state) {
  DlsDocument& document = OpenDocument();
  int ins = 0;
  const double sustain = 40.0;
  for (auto _ : state) {
    document.SetArticulationParam(0, ins, 3, 9, &sustain);
    ins = (ins + 1) % kInstruments;
  }
}
BENCHMARK(BM_ArticulationWrite);

void BM_WaveLoopStartRead(benchmark::State& state) {
  DlsDocument& document = OpenDocument();
  int wave = 0, value = 0;
  for (auto _ : state) {
    document.GetWaveParam(0, wave, DlsDocument::WAVE_SETTING_LOOP_START, &value);
    benchmark::DoNotOptimize(value);
    wave = (wave + 1) % kWaves;
  }
}
BENCHMARK(BM_WaveLoopStartRead);

}  // namespace

int main(int argc, char** argv) {
  if (const char* path = std::getenv(kColdChildVariable)) return MeasureColdOpen(path);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(CollectionFile().c_str());
  return 0;
}
