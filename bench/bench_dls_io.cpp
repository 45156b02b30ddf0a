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
#include "generated_collection.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cMem.h"

namespace {

using bench::Bytes;

const Bytes& collectionImage() {
  static const Bytes image = [] {
    cDlsRoot* root = bench::BuildCollection();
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
