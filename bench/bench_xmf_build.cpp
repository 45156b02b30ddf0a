// The convertor's job from files to file: BuildXmf of a song and a
// collection on disk into a Mobile XMF file on disk, as the Convert button
// runs it, without and with the optimisation for the song; and how the time
// grows with the size of the song and of the collection (it must stay
// linear). Files live in a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "xmf/XmfBuild.h"
#include "xmf/XmfConversionRequest.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutBE(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void PutLE(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

void PutTag(Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

Bytes Chunk(const char* id, const Bytes& data) {
  Bytes out;
  PutTag(out, id);
  PutLE(out, uint32_t(data.size()));
  Append(out, data);
  if (data.size() % 2 != 0) out.push_back(0);
  return out;
}

Bytes List(const char* type, const std::vector<Bytes>& items) {
  Bytes body;
  PutTag(body, type);
  for (const Bytes& item : items) Append(body, item);
  Bytes out;
  PutTag(out, "LIST");
  PutLE(out, uint32_t(body.size()));
  Append(out, body);
  return out;
}

// About `bytes` of notes on 16 channels, one track per channel, programs
// 0 to 15.
Bytes Song(size_t bytes) {
  Bytes file;
  PutTag(file, "MThd");
  PutBE(file, 6);
  file.insert(file.end(), {0, 1, 0, 16, 1, 0xE0});
  const size_t notesPerTrack = bytes / 16 / 8 + 1;
  for (uint8_t channel = 0; channel < 16; ++channel) {
    Bytes data = {0x00, uint8_t(0xC0 | channel), channel};
    for (size_t i = 0; i < notesPerTrack; ++i) {
      const uint8_t key = uint8_t(36 + (i * 7 + channel) % 48);
      data.insert(data.end(), {0x00, uint8_t(0x90 | channel), key, 0x60, 0x0C,
                               uint8_t(0x80 | channel), key, 0x40});
    }
    data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
    PutTag(file, "MTrk");
    PutBE(file, uint32_t(data.size()));
    Append(file, data);
  }
  return file;
}

// 64 instruments (programs 0 to 63), each with one region on a wave of its
// own, about `bytes` of 16-bit PCM in all. The song plays the first 16.
Bytes Collection(size_t bytes) {
  constexpr uint32_t kInstruments = 64;
  const uint32_t waveBytes = uint32_t(bytes / kInstruments) & ~1u;
  std::vector<Bytes> instruments, waves;
  Bytes ptbl;
  PutLE(ptbl, 8);
  PutLE(ptbl, kInstruments);
  for (uint32_t i = 0; i < kInstruments; ++i) {
    const Bytes rgnh = {0, 0, 127, 0, 0, 0, 127, 0, 0, 0, 0, 0};
    const Bytes wlnk = {0, 0, 0, 0, 1, 0, 0, 0, uint8_t(i), 0, 0, 0};
    Bytes insh;
    for (uint32_t v : {1u, 0u, i}) PutLE(insh, v);
    instruments.push_back(
        List("ins ", {Chunk("insh", insh),
                      List("lrgn", {List("rgn ", {Chunk("rgnh", rgnh), Chunk("wlnk", wlnk)})})}));
    Bytes fmt = {1, 0, 1, 0};
    PutLE(fmt, 22050);
    PutLE(fmt, 44100);
    fmt.insert(fmt.end(), {2, 0, 16, 0});
    waves.push_back(
        List("wave", {Chunk("fmt ", fmt), Chunk("data", Bytes(waveBytes, uint8_t(i)))}));
    PutLE(ptbl, 0);
  }
  Bytes colh;
  PutLE(colh, kInstruments);
  Bytes body;
  PutTag(body, "DLS ");
  for (const Bytes& part :
       {Chunk("colh", colh), List("lins", instruments), Chunk("ptbl", ptbl), List("wvpl", waves)}) {
    Append(body, part);
  }
  Bytes out;
  PutTag(out, "RIFF");
  PutLE(out, uint32_t(body.size()));
  Append(out, body);
  return out;
}

void Write(const std::string& path, const Bytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A song and a collection on disk, and the request that converts them.
class Job {
 public:
  Job(size_t songBytes, size_t collectionBytes, bool optimise) {
    std::string pattern = (std::filesystem::temp_directory_path() / "bench_xmf-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    m_folder = pattern;
    const std::string smf = m_folder + "/song.mid", dls = m_folder + "/bank.dls";
    Write(smf, Song(songBytes));
    Write(dls, Collection(collectionBytes));
    request.outputPath = (m_folder + "/song.mxmf").c_str();
    request.mobileXmf = true;
    request.title = "Benchmark";
    request.smfPath = smf.c_str();
    request.dlsPath = dls.c_str();
    request.optimizeDls = optimise;
  }
  ~Job() { std::filesystem::remove_all(m_folder); }

  XmfConversionRequest request;

 private:
  std::string m_folder;
};

void Run(benchmark::State& state, size_t songBytes, size_t collectionBytes, bool optimise) {
  const Job job(songBytes, collectionBytes, optimise);
  for (auto _ : state) {
    if (!BuildXmf(job.request)) {
      state.SkipWithError("build failed");
      break;
    }
  }
  state.counters["songMB"] = double(songBytes) / 1e6;
  state.counters["dlsMB"] = double(collectionBytes) / 1e6;
}

constexpr size_t kMB = 1000 * 1000;

// Arg: 0 without, 1 with the optimisation for the song.
void BM_BuildXmfMobile(benchmark::State& state) {
  Run(state, 1 * kMB, 10 * kMB, state.range(0) != 0);
}
BENCHMARK(BM_BuildXmfMobile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Growth: the song from 256 KB to 4 MB with a 1 MB collection, and the
// collection from 2 MB to 32 MB with a 64 KB song; without and with the
// optimisation.
void BySongSize(benchmark::State& state, bool optimise) {
  Run(state, size_t(state.range(0)) * 256 * 1000, 1 * kMB, optimise);
  state.SetComplexityN(state.range(0));
}

void ByCollectionSize(benchmark::State& state, bool optimise) {
  Run(state, 64 * 1000, size_t(state.range(0)) * kMB, optimise);
  state.SetComplexityN(state.range(0));
}

void BM_BuildXmfBySongSize(benchmark::State& state) { BySongSize(state, false); }
void BM_BuildXmfOptimisedBySongSize(benchmark::State& state) { BySongSize(state, true); }
void BM_BuildXmfByCollectionSize(benchmark::State& state) { ByCollectionSize(state, false); }
void BM_BuildXmfOptimisedByCollectionSize(benchmark::State& state) {
  ByCollectionSize(state, true);
}

BENCHMARK(BM_BuildXmfBySongSize)
    ->RangeMultiplier(2)
    ->Range(1, 16)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildXmfOptimisedBySongSize)
    ->RangeMultiplier(2)
    ->Range(1, 16)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildXmfByCollectionSize)
    ->RangeMultiplier(2)
    ->Range(2, 32)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildXmfOptimisedByCollectionSize)
    ->RangeMultiplier(2)
    ->Range(2, 32)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
