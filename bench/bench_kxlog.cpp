// Log lines per second from 4 threads: to a registered receiver (the console
// level hides the debug lines), and to the log file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "kxcore/kxLog.h"
#include "kxcore/kxString.h"

namespace {

// Formats every line, as a real receiver would.
class FormattingReceiver : public kxLogCallback {
 public:
  void Log(const kxDateTime&, int32, const char* format, va_list args) override {
    char line[256];
    vsnprintf(line, sizeof line, format, args);
    benchmark::DoNotOptimize(line[0]);
  }
};

FormattingReceiver g_receiver;

void BM_LogToReceiver(benchmark::State& state) {
  if (state.thread_index() == 0) kxLogManager::AddLogCallback(&g_receiver);
  for (auto _ : state) kxLogDebug("%s line %d of %s", "bench", 42, "receiver");
  if (state.thread_index() == 0) kxLogManager::RemoveLogCallback(&g_receiver, false);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogToReceiver)->Threads(4)->UseRealTime();

void BM_LogToFile(benchmark::State& state) {
  const std::string path = "/tmp/bench_kxlog_" + std::to_string(getpid()) + ".log";
  if (state.thread_index() == 0) {
    kxLogNull quiet;
    SetFileLogName(path.c_str());
    SetFileLogLevel(KX_LOG_DEBUG);
  }
  for (auto _ : state) kxLogDebug("%s line %d of %s", "bench", 42, "file");
  if (state.thread_index() == 0) {
    kxLogNull quiet;
    SetFileLogLevel(KX_LOG_NONE);
    SetFileLogName(kxString());
    unlink(path.c_str());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogToFile)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
