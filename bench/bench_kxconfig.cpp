// Typed reads and writes through the text-file configuration (in memory,
// flushed once per run) and through the registry store (every write
// replaces the key's values file). One iteration writes one number and reads
// one back, so 50,000 iterations are 100,000 operations.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kxcore/kxFileConfig.h"
#include "kxcore/kxKernel.h"
#include "kxcore/kxRegConfig.h"

namespace fs = std::filesystem;

namespace {

constexpr int kIterations = 50000;
constexpr long kKeys = 64;

// A private folder for the files, which also holds the registry store.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "kxcfgbenchXXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    m_root = pattern;
    setenv("MELVANE_REGISTRY_ROOT", (m_root / "store").c_str(), 1);
    _InitRoot();
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }
  std::string File(const char* name) const { return (m_root / name).string(); }

 private:
  fs::path m_root;
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

kxString KeyName(long index) { return kxString::Format("/group%ld/key%ld", index % 4, index); }

void ReadAndWrite(benchmark::State& state, kxConfigBase& config) {
  long index = 0;
  long sum = 0;
  for (auto _ : state) {
    const kxString key = KeyName(index % kKeys);
    config.Write(key, index);
    sum += config.Read(key, 0L);
    ++index;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(2 * state.iterations());
}

void BM_FileConfigTypedReadWrite(benchmark::State& state) {
  kxFileConfig config("bench", "", TheScratch().File("bench.ini").c_str(), "", 0);
  ReadAndWrite(state, config);
  config.Flush();
}
BENCHMARK(BM_FileConfigTypedReadWrite)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

void BM_RegConfigTypedReadWrite(benchmark::State& state) {
  TheScratch();
  kxRegConfig config("Bench", "Melvane");
  ReadAndWrite(state, config);
  config.DeleteAll();
}
BENCHMARK(BM_RegConfigTypedReadWrite)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
