// Reading and writing a generated collection of about 30 MB with 2,048 waves.
// Throughput is reported as bytes per second of the file image; the peak
// memory benchmark reports how far the resident size of a process that loads
// the file, reads it and writes it again peaks, as a multiple of the file size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kWaves = 2048;
constexpr u32 kWaveDataBytes = 14600;
constexpr u32 kInstruments = 256;
constexpr u32 kRegionsPerInstrument = 8;

using Bytes = std::vector<u8>;

Bytes le(std::initializer_list<u32> words, std::initializer_list<u16> shorts = {}) {
  Bytes out;
  for (u32 w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(w >> (8 * i)));
  }
  for (u16 s : shorts) {
    out.push_back(static_cast<u8>(s));
    out.push_back(static_cast<u8>(s >> 8));
  }
  return out;
}

void addChunk(cDlsList* list, u32 id, const Bytes& data) {
  cDlsChunk source{id, static_cast<u32>(data.size() + 8), static_cast<u32>(data.size()),
                   const_cast<u8*>(data.data()), 0};
  cDlsEdit_CopyChunk(&source, &list->chunks, &list->chunkCount);
}

cDlsList* addList(cDlsList* list, u32 type) {
  cDlsList* sublist = cDls_AddList(&list->lists, &list->listCount);
  sublist->type = type;
  return sublist;
}

cDlsRoot* buildCollection() {
  cDlsRoot* root = cDls_New();
  root->type = C_FOURCC('D', 'L', 'S', ' ');
  addChunk(root, C_FOURCC('c', 'o', 'l', 'h'), le({kInstruments}));
  addChunk(root, C_FOURCC('v', 'e', 'r', 's'), le({1, 0}));
  cDlsList* lins = addList(root, C_FOURCC('l', 'i', 'n', 's'));
  for (u32 i = 0; i < kInstruments; ++i) {
    cDlsList* ins = addList(lins, C_FOURCC('i', 'n', 's', ' '));
    addChunk(ins, C_FOURCC('i', 'n', 's', 'h'), le({kRegionsPerInstrument, 0, i % 128}));
    cDlsList* lrgn = addList(ins, C_FOURCC('l', 'r', 'g', 'n'));
    for (u32 r = 0; r < kRegionsPerInstrument; ++r) {
      cDlsList* rgn = addList(lrgn, C_FOURCC('r', 'g', 'n', ' '));
      const u16 low = static_cast<u16>(r * 16);
      addChunk(rgn, C_FOURCC('r', 'g', 'n', 'h'),
               le({}, {low, static_cast<u16>(low + 15), 0, 127, 0, 0}));
      addChunk(rgn, C_FOURCC('w', 's', 'm', 'p'), le({20}, {60, 0, 0, 0, 0, 0, 0, 0}));
      addChunk(rgn, C_FOURCC('w', 'l', 'n', 'k'),
               le({0, 1, (i * kRegionsPerInstrument + r) % kWaves}));
    }
    addChunk(addList(ins, C_FOURCC('l', 'a', 'r', 't')), C_FOURCC('a', 'r', 't', '1'), le({8, 0}));
    cDls_SetDlsInfo(ins, C_FOURCC('I', 'N', 'A', 'M'), ("Instrument " + std::to_string(i)).c_str());
  }
  cDlsList* pool = addList(root, C_FOURCC('w', 'v', 'p', 'l'));
  const Bytes fmt = le({0x00010001, 22050, 44100}, {2, 16});
  Bytes samples(kWaveDataBytes);
  for (u32 i = 0; i < kWaveDataBytes; ++i) samples[i] = static_cast<u8>(i * 37);
  for (u32 w = 0; w < kWaves; ++w) {
    cDlsList* wave = addList(pool, C_FOURCC('w', 'a', 'v', 'e'));
    addChunk(wave, C_FOURCC('f', 'm', 't', ' '), fmt);
    addChunk(wave, C_FOURCC('w', 's', 'm', 'p'), le({20}, {60, 0, 0, 0, 0, 0, 0, 0}));
    addChunk(wave, C_FOURCC('d', 'a', 't', 'a'), samples);
    cDls_SetDlsInfo(wave, C_FOURCC('I', 'N', 'A', 'M'), ("Wave " + std::to_string(w)).c_str());
  }
  cDls_SetDlsInfo(root, C_FOURCC('I', 'N', 'A', 'M'), "Benchmark Collection");
  return root;
}

const Bytes& collectionImage() {
  static const Bytes image = [] {
    cDlsRoot* root = buildCollection();
    u8* buffer = nullptr;
    u32 size = 0;
    if (!cDls_GetFile(root, &buffer, &size, nullptr)) std::abort();
    Bytes bytes(buffer, buffer + size);
    cMem_Free(buffer);
    cDls_Delete(root);
    return bytes;
  }();
  return image;
}

void BM_ReadCollection(benchmark::State& state) {
  const Bytes& image = collectionImage();
  for (auto _ : state) {
    cDlsRoot* root = cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr);
    if (root == nullptr) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(root);
    cDls_Delete(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
  state.counters["file_MB"] = static_cast<double>(image.size()) / 1e6;
}
BENCHMARK(BM_ReadCollection)->Unit(benchmark::kMillisecond);

void BM_WriteCollection(benchmark::State& state) {
  const Bytes& image = collectionImage();
  cDlsRoot* root = cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr);
  for (auto _ : state) {
    u8* buffer = nullptr;
    u32 size = 0;
    if (!cDls_GetFile(root, &buffer, &size, nullptr)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(buffer);
    cMem_Free(buffer);
  }
  cDls_Delete(root);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_WriteCollection)->Unit(benchmark::kMillisecond);

constexpr const char* kPeakChildVariable = "BENCH_DLS_IO_PEAK_FILE";

long peakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Run in a fresh process: loads the file, reads it, releases the image and
// writes the tree again, then prints how far its peak resident size grew.
int measurePeakGrowth(const char* path) {
  const long before = peakResidentKilobytes();
  std::ifstream in(path, std::ios::binary);
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  cDlsRoot* root = cDlsDec(file.data(), static_cast<u32>(file.size()), 0, nullptr);
  Bytes().swap(file);
  u8* buffer = nullptr;
  u32 size = 0;
  if (root == nullptr || !cDls_GetFile(root, &buffer, &size, nullptr)) return 1;
  std::printf("%ld\n", peakResidentKilobytes() - before);
  cMem_Free(buffer);
  cDls_Delete(root);
  return 0;
}

void BM_PeakMemoryLoadReadWrite(benchmark::State& state) {
  const Bytes& image = collectionImage();
  const std::string path = "/tmp/bench_dls_io_" + std::to_string(getpid()) + ".dls";
  {
    std::ofstream out(path + ".tmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
  }
  std::rename((path + ".tmp").c_str(), path.c_str());
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) state.SkipWithError("no own path");
  const std::string command = std::string(kPeakChildVariable) + "=" + path + " " + self;
  double ratio = 0;
  for (auto _ : state) {
    FILE* child = popen(command.c_str(), "r");
    long growth = 0;
    if (child == nullptr || std::fscanf(child, "%ld", &growth) != 1 || pclose(child) != 0) {
      state.SkipWithError("measuring process failed");
    }
    ratio = static_cast<double>(growth) * 1024.0 / static_cast<double>(image.size());
  }
  std::remove(path.c_str());
  state.counters["peak_x_file"] = ratio;
}
BENCHMARK(BM_PeakMemoryLoadReadWrite)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* path = std::getenv(kPeakChildVariable)) return measurePeakGrowth(path);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
