// Port round trips between two threads: the benchmark's thread writes a
// message to one port, an echo thread reads it and writes it back to a
// second port, and the benchmark's thread reads the answer.
#include <benchmark/benchmark.h>

#include <thread>

#include "kxcore/kxKernel.h"
#include "kxcore/kxPort.h"

namespace {

constexpr int32 kStop = -1;

void BM_PortRoundTrip(benchmark::State& state) {
  _InitRoot();
  const uint32 size = static_cast<uint32>(state.range(0));
  const int32 requests = create_port(16, "bench requests");
  const int32 answers = create_port(16, "bench answers");
  std::thread echo([&] {
    char buffer[256];
    for (;;) {
      int32 code = 0;
      const int32 got = read_port(requests, &code, buffer, sizeof(buffer));
      if (got < 0 || code == kStop) return;
      write_port(answers, code, buffer, static_cast<uint32>(got));
    }
  });
  char message[256] = {};
  for (auto _ : state) {
    write_port(requests, 1, message, size);
    int32 code = 0;
    benchmark::DoNotOptimize(read_port(answers, &code, message, sizeof(message)));
  }
  write_port(requests, kStop, nullptr, 0);
  echo.join();
  delete_port(requests);
  delete_port(answers);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PortRoundTrip)->Arg(0)->Arg(64)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
