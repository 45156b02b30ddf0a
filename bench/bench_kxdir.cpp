// Walking a tree of 100,000 files with a name pattern: kxDir::Traverse against
// find(1) on the same tree (find started once per iteration, its output going
// to /dev/null).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kxcore/kxDir.h"

namespace fs = std::filesystem;

namespace {

// Times a pattern search over one generated tree, first with kxDir::Traverse and then with find
// run through the shell. TheTree builds the files before the timed loop of whichever benchmark
// asks first, and both search the same files. Both report real time, because find works in a child
// process whose CPU time is not this one's.
constexpr int kTopDirs = 10;
constexpr int kSubDirs = 10;
constexpr int kFilesPerDir = 1000;  // half of them match "*.txt"

// The generated tree, made on first use and removed at exit.
class Tree {
 public:
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "kxbenchXXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the writable buffer that
    // data() gives.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    m_root = pattern;
    char name[64];
    for (int top = 0; top < kTopDirs; ++top) {
      for (int sub = 0; sub < kSubDirs; ++sub) {
        snprintf(name, sizeof name, "t%d/s%d", top, sub);
        const fs::path dir = m_root / name;
        fs::create_directories(dir);
        for (int file = 0; file < kFilesPerDir; ++file) {
          // Even numbers get "txt", which gives 500 matches in each folder; dir already holds its
          // own copy of the previous name.
          snprintf(name, sizeof name, "f%d.%s", file, file % 2 == 0 ? "txt" : "dat");
          // The temporary stream creates an empty file and closes it at once.
          std::ofstream(dir / name);
        }
      }
    }
  }
  ~Tree() {
    // With an error code remove_all reports failure without throwing a filesystem error, which
    // must not leave a destructor.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  const fs::path& root() const { return m_root; }

 private:
  fs::path m_root;
};

const Tree& TheTree() {
  static const Tree tree;
  return tree;
}

// The callbacks count nothing; the figure comes from Traverse's return value.
class Counter : public kxDirTraverser {
 public:
  kxDirTraverseResult OnFile(const kxString&) override { return kxDIR_CONTINUE; }
  kxDirTraverseResult OnDir(const kxString&) override { return kxDIR_CONTINUE; }
};

void BM_KxDirTraverse(benchmark::State& state) {
  const std::string root = TheTree().root().string();
  uint32 found = 0;
  for (auto _ : state) {
    Counter counter;
    kxDir dir(root.c_str());
    found = dir.Traverse(counter, "*.txt");
    benchmark::DoNotOptimize(found);
  }
  // 10 * 10 * 1000 / 2 = 50,000 matches are expected.
  if (found != kTopDirs * kSubDirs * kFilesPerDir / 2) state.SkipWithError("wrong count");
  state.counters["files"] = found;
}
BENCHMARK(BM_KxDirTraverse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindSameTree(benchmark::State& state) {
  // The single quotes keep the shell from expanding the pattern itself.
  const std::string command =
      "find '" + TheTree().root().string() + "' -type f -name '*.txt' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
  }
}
BENCHMARK(BM_FindSameTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
