// Reading and writing a generated collection of about 33 MB with 2,048 waves:
// in a warm process (read, write, both), and as a user meets it, a new
// process that reads the file and writes it back with the program's own file
// functions, alone and side by side with libinstpatch doing the same.
// Throughput is in bytes of the file image.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/CollectionFile.h"
#include "fresh_process.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kWaves = 2048;
constexpr u32 kWaveDataBytes = 16000;
constexpr u32 kInstruments = 256;
constexpr u32 kRegionsPerInstrument = 8;

using bench::Bytes;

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

// The collection on disk, written once.
const std::string& collectionFile() {
  static const bench::ScratchFolder folder;
  static const std::string path = [] {
    const std::string file = folder.File("collection.dls");
    if (!bench::WriteFile(file, collectionImage())) std::abort();
    return file;
  }();
  return path;
}

double fileBytes() { return static_cast<double>(collectionImage().size()); }

// Reads a collection file and writes it back to another file with the
// program's own file functions, as its document opens and saves a file.
bool roundTripJob(const std::vector<std::string>& args) {
  if (args.size() != 2) return false;
  const LibraryPtr<cDlsRoot> root = ReadCollectionFileOrThrow(args[0].c_str(), true);
  return root != nullptr && WriteCollectionFile(args[1].c_str(), root.get());
}

// Writes the generated collection to a file, to time the round trip with
// other tools.
bool writeCollectionJob(const std::vector<std::string>& args) {
  return args.size() == 1 && bench::WriteFile(args[0], collectionImage());
}

const std::vector<bench::Job> kJobs = {{"dls-roundtrip", roundTripJob},
                                       {"write-collection", writeCollectionJob}};

void BM_ReadCollection(benchmark::State& state) {
  const Bytes& image = collectionImage();
  for (auto _ : state) {
    cDlsRoot* root = cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr);
    if (root == nullptr) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(root);
    cDls_Delete(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
  state.counters["file_MB"] = fileBytes() / 1e6;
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

// Read and write in memory, in a process whose heap is warm.
void BM_RoundTripWarm(benchmark::State& state) {
  const Bytes& image = collectionImage();
  for (auto _ : state) {
    cDlsRoot* root = cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr);
    u8* buffer = nullptr;
    u32 size = 0;
    if (root == nullptr || !cDls_GetFile(root, &buffer, &size, nullptr))
      state.SkipWithError("round trip failed");
    cMem_Free(buffer);
    cDls_Delete(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_RoundTripWarm)->Unit(benchmark::kMillisecond);

// File to file in a new process each time.
void BM_RoundTripProcess(benchmark::State& state) {
  const std::string& in = collectionFile();
  const std::string out = in + ".out.dls";
  bench::ProcessFigures figures(state, fileBytes(), fileBytes());
  for (auto _ : state) {
    if (!figures.Add(bench::RunJob("dls-roundtrip", {in, out}))) break;
  }
}
BENCHMARK(BM_RoundTripProcess)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// The same, each run followed by libinstpatch reading the file and writing
// it back; "ratio" is our time over libinstpatch's, pair by pair, and the
// peak is ours.
void BM_RoundTripVsInstpatch(benchmark::State& state) {
  const std::string& in = collectionFile();
  const std::string ours = in + ".ours.dls", theirs = in + ".theirs.dls";
  bench::ComparePair(
      state,
      [&] {
        return bench::RunJob("dls-roundtrip", {in, ours});
      },
      [&] {
        return bench::RunProcess({MELVANE_DLS_INSTPATCH_COPY, in, theirs});
      },
      "instpatch", fileBytes());
  state.SetBytesProcessed(static_cast<int64_t>(fileBytes() * state.iterations()));
}
BENCHMARK(BM_RoundTripVsInstpatch)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_MAIN_WITH_JOBS(kJobs)
