// kxHashtable against std::unordered_map on the same keys: filling a table
// from empty (growth included) and finding every key. Each pair of
// benchmarks differs only in the table type; string keys are kxString and
// std::string with the same texts, the hash is each table's own.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "kxcore/kxHashtable.h"
#include "kxcore/kxString.h"

namespace {

// Measures filling and searching for two hash tables given equal keys. The key makers run before
// the timed loop, the four templates hold the loops, and the thin wrappers at the end choose key
// type and table. Names makes distinct texts by multiplying the index, so they begin "field-0",
// "field-7919", "field-15838".
std::vector<std::string> Names(int64_t count) {
  std::vector<std::string> names;
  for (int64_t i = 0; i < count; ++i) names.push_back("field-" + std::to_string(i * 7919));
  return names;
}

// Converts the texts from Names, so both string types hold the same keys in the same order.
std::vector<kxString> KxNames(int64_t count) {
  std::vector<kxString> names;
  for (const std::string& name : Names(count)) names.emplace_back(name.c_str());
  return names;
}

// The product is computed in 64 bits and cut to its low 32, which scatters the keys over the whole
// range, negatives included: 0, -1640531535, 1013904226. The multiplier is odd, so no two indexes
// below 2^32 give the same key.
std::vector<int32> Numbers(int64_t count) {
  std::vector<int32> numbers;
  for (int64_t i = 0; i < count; ++i) numbers.push_back(static_cast<int32>(i * 2654435761u));
  return numbers;
}

// The table is created and destroyed inside the timed loop, so each iteration pays for growth and
// cleanup as well as the insertions. Each value is the key's position.
template <typename Key>
void InsertKx(benchmark::State& state, const std::vector<Key>& keys) {
  for (auto _ : state) {
    kxHashtable<Key, int32> table(7);
    int32 value = 0;
    for (const Key& key : keys) table.Put(key, value++);
    benchmark::DoNotOptimize(table.CountItems());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

// Same loop as InsertKx, but operator[] first inserts a zero for a new key and then assigns the
// value.
template <typename Key>
void InsertStd(benchmark::State& state, const std::vector<Key>& keys) {
  for (auto _ : state) {
    std::unordered_map<Key, int32> table;
    int32 value = 0;
    for (const Key& key : keys) table[key] = value++;
    benchmark::DoNotOptimize(table.size());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

// The table is filled once, outside the timing. Get's result is dereferenced unchecked, which
// relies on every key looked up having been put in first. With 16 keys each pass sums 0 to 15,
// which is 120.
template <typename Key>
void FindKx(benchmark::State& state, const std::vector<Key>& keys) {
  kxHashtable<Key, int32> table(7);
  int32 value = 0;
  for (const Key& key : keys) table.Put(key, value++);
  for (auto _ : state) {
    int64_t sum = 0;
    for (const Key& key : keys) sum += *table.Get(key);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

// As in FindKx, each lookup must hit, since find would otherwise return end(), which must not be
// dereferenced.
template <typename Key>
void FindStd(benchmark::State& state, const std::vector<Key>& keys) {
  std::unordered_map<Key, int32> table;
  int32 value = 0;
  for (const Key& key : keys) table[key] = value++;
  for (auto _ : state) {
    int64_t sum = 0;
    for (const Key& key : keys) sum += table.find(key)->second;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void BM_InsertString_kxHashtable(benchmark::State& state) {
  InsertKx(state, KxNames(state.range(0)));
}
void BM_InsertString_unorderedMap(benchmark::State& state) {
  InsertStd(state, Names(state.range(0)));
}
void BM_FindString_kxHashtable(benchmark::State& state) { FindKx(state, KxNames(state.range(0))); }
void BM_FindString_unorderedMap(benchmark::State& state) { FindStd(state, Names(state.range(0))); }
void BM_InsertInt_kxHashtable(benchmark::State& state) { InsertKx(state, Numbers(state.range(0))); }
void BM_InsertInt_unorderedMap(benchmark::State& state) {
  InsertStd(state, Numbers(state.range(0)));
}
void BM_FindInt_kxHashtable(benchmark::State& state) { FindKx(state, Numbers(state.range(0))); }
void BM_FindInt_unorderedMap(benchmark::State& state) { FindStd(state, Numbers(state.range(0))); }

BENCHMARK(BM_InsertString_kxHashtable)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_InsertString_unorderedMap)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindString_kxHashtable)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindString_unorderedMap)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_InsertInt_kxHashtable)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_InsertInt_unorderedMap)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindInt_kxHashtable)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_FindInt_unorderedMap)->Arg(16)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
