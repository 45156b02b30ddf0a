// A view message's round trip: build it with five "INDEX" values, flatten
// it, read the image back into another message and read the five values by
// position. Once with messages on the stack, once with pooled messages.
#include <benchmark/benchmark.h>

#include <vector>

#include "kxcore/kxMessage.h"

namespace {

const kxString kIndex("INDEX");

int32 RoundTrip(kxMessage& sent, kxMessage& received, std::vector<uint8>& image) {
  for (int32 i = 0; i < 5; ++i) sent.AddInt32(kIndex, i);
  image.resize(sent.FlattenedSize());
  sent.Flatten(image.data());
  received.Unflatten(image.data(), static_cast<uint32>(image.size()));
  int32 sum = 0;
  for (uint32 i = 0; i < 5; ++i) {
    int32 value = -1;
    received.FindDataItemAux(kIndex, i, KX_INT32_TYPE_CODE, &value, 4);
    sum += value;
  }
  return sum;
}

void ViewMessageRoundTrip(benchmark::State& state) {
  std::vector<uint8> image;
  for (auto _ : state) {
    kxMessage sent(4104);
    kxMessage received;
    benchmark::DoNotOptimize(RoundTrip(sent, received, image));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ViewMessageRoundTrip);

void PooledViewMessageRoundTrip(benchmark::State& state) {
  std::vector<uint8> image;
  for (auto _ : state) {
    kxRef<kxMessage> sent = kxGetMessageFromPool(4104);
    kxRef<kxMessage> received = kxGetMessageFromPool(0u);
    benchmark::DoNotOptimize(RoundTrip(*sent, *received, image));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PooledViewMessageRoundTrip);

// The program's own use: the name given as a literal each time.
void LiteralNameRoundTrip(benchmark::State& state) {
  std::vector<uint8> image;
  for (auto _ : state) {
    kxMessage sent(4104);
    for (int32 i = 0; i < 5; ++i) sent.AddInt32("INDEX", i);
    image.resize(sent.FlattenedSize());
    sent.Flatten(image.data());
    kxMessage received;
    received.Unflatten(image.data(), static_cast<uint32>(image.size()));
    int32 sum = 0;
    for (uint32 i = 0; i < 5; ++i) {
      int32 value = -1;
      received.FindDataItemAux("INDEX", i, KX_INT32_TYPE_CODE, &value, 4);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LiteralNameRoundTrip);

}  // namespace

BENCHMARK_MAIN();
