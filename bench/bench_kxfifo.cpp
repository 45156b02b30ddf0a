// Throughput of the block FIFO: bytes streamed from a writer thread to a
// reader thread, copying in and out, through rings of several sizes.
#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "kxcore/kxBlockFIFO.h"
#include "kxcore/kxKernel.h"

namespace {

constexpr uint32 kStreamBytes = 16 * 1024 * 1024;
constexpr uint32 kChunk = 4096;

// Argument: the block size; rings hold two writes of two blocks.
void BM_FifoStream(benchmark::State& state) {
  _InitRoot();
  const auto blockSize = static_cast<uint32>(state.range(0));
  std::vector<uint8> source(kChunk, 0x5A);
  std::vector<uint8> sink(kChunk);
  for (auto _ : state) {
    kxBlockFIFO fifo(blockSize, 2, 2, KX_ANY_ADDRESS, KX_NO_LOCK, "bench");
    std::thread writer([&] {
      for (uint32 sent = 0; sent < kStreamBytes; sent += kChunk) {
        fifo.CopyIn(source.data(), kChunk, KX_INFINITE_TIMEOUT, sent + kChunk == kStreamBytes);
      }
    });
    while (fifo.CopyOut(sink.data(), kChunk, KX_INFINITE_TIMEOUT) > 0) {
    }
    writer.join();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kStreamBytes);
}
BENCHMARK(BM_FifoStream)->Arg(1024)->Arg(4096)->Arg(65536)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
