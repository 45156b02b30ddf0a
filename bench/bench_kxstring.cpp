// kxString against std::string on the same work: search, comparison and
// formatting. Each pair of benchmarks differs only in the string type.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "kxcore/kxString.h"

namespace {

// A text of the given length made of a repeated phrase, with the needle at
// its very end.
std::string Haystack(size_t length) {
  std::string text;
  while (text.size() < length) text += "the quick brown fox jumps over the lazy dog ";
  // Cuts the last phrase so the needle starts exactly at the given length: for 64, two phrases of
  // 44 characters make 88, cut to 64, and the needle is found at index 64.
  text.resize(length);
  return text + "needle";
}

// Text and needle are converted before the loop, so only the search is timed. The phrase never
// contains the needle, so the match is at the end.
void BM_Search_kxString(benchmark::State& state) {
  const kxString text(Haystack(static_cast<size_t>(state.range(0))).c_str());
  const kxString needle("needle");
  for (auto _ : state) benchmark::DoNotOptimize(text.IndexOf(needle));
}

void BM_Search_stdString(benchmark::State& state) {
  const std::string text = Haystack(static_cast<size_t>(state.range(0)));
  const std::string needle("needle");
  for (auto _ : state) benchmark::DoNotOptimize(text.find(needle));
}

// The first 'n' is the one in "brown", at index 14, for both registered lengths.
void BM_SearchChar_kxString(benchmark::State& state) {
  const kxString text(Haystack(static_cast<size_t>(state.range(0))).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(text.IndexOf('n', 0));
}

void BM_SearchChar_stdString(benchmark::State& state) {
  const std::string text = Haystack(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(text.find('n'));
}

// Both strings are built separately from equal text, so no early difference can end a comparison.
// Each iteration makes two, one for order and one for equality.
void BM_Compare_kxString(benchmark::State& state) {
  const std::string base = Haystack(static_cast<size_t>(state.range(0)));
  const kxString a(base.c_str());
  const kxString b(base.c_str());
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.CompareTo(b));
    benchmark::DoNotOptimize(a == b);
  }
}

void BM_Compare_stdString(benchmark::State& state) {
  const std::string a = Haystack(static_cast<size_t>(state.range(0)));
  // A std::string copy has its own buffer, so the comparisons work on two separate texts.
  const std::string b = a;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.compare(b));
    benchmark::DoNotOptimize(a == b);
  }
}

// The result is "channel=9 (0003.142) [instrument name]", 38 characters: %08.3f rounds to three
// decimals and pads with zeros to width eight. The string lives across iterations, so its
// construction is not timed.
void BM_Format_kxString(benchmark::State& state) {
  kxString s;
  for (auto _ : state) {
    s.Printf("%s=%d (%08.3f) [%s]", "channel", 9, 3.14159, "instrument name");
    benchmark::DoNotOptimize(s.c_str());
  }
}

// The usual std::string idiom for the same formatting.
void BM_Format_stdString(benchmark::State& state) {
  std::string s;
  for (auto _ : state) {
    char buffer[1024];
    int length = snprintf(buffer, sizeof buffer, "%s=%d (%08.3f) [%s]", "channel", 9, 3.14159,
                          "instrument name");
    // snprintf returns the length of the full text even if it had to cut it, so this assign is
    // valid only while the text fits the buffer, as 38 characters do in 1024.
    s.assign(buffer, static_cast<size_t>(length));
    benchmark::DoNotOptimize(s.c_str());
  }
}

void BM_FormatLong_kxString(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  kxString s;
  for (auto _ : state) {
    s.Printf("%s/%d", text.c_str(), 7);
    benchmark::DoNotOptimize(s.c_str());
  }
}

void BM_FormatLong_stdString(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  std::string s;
  for (auto _ : state) {
    // This first pass only measures: 5000 characters plus "/7" give 5002.
    int length = snprintf(nullptr, 0, "%s/%d", text.c_str(), 7);
    s.resize(static_cast<size_t>(length));
    // The extra byte is for the terminator, which lands on the string's own; without it the last
    // character would be cut off.
    snprintf(s.data(), s.size() + 1, "%s/%d", text.c_str(), 7);
    benchmark::DoNotOptimize(s.c_str());
  }
}

// Each iteration starts from a new empty string, so the growth during the appends is part of the
// figure.
void BM_Append_kxString(benchmark::State& state) {
  for (auto _ : state) {
    kxString s;
    for (int i = 0; i < state.range(0); ++i) s += 'a';
    benchmark::DoNotOptimize(s.c_str());
  }
}

void BM_Append_stdString(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < state.range(0); ++i) s += 'a';
    benchmark::DoNotOptimize(s.c_str());
  }
}

}  // namespace

BENCHMARK(BM_Search_kxString)->Arg(64)->Arg(4096);
BENCHMARK(BM_Search_stdString)->Arg(64)->Arg(4096);
BENCHMARK(BM_SearchChar_kxString)->Arg(64)->Arg(4096);
BENCHMARK(BM_SearchChar_stdString)->Arg(64)->Arg(4096);
BENCHMARK(BM_Compare_kxString)->Arg(64)->Arg(4096);
BENCHMARK(BM_Compare_stdString)->Arg(64)->Arg(4096);
BENCHMARK(BM_Format_kxString);
BENCHMARK(BM_Format_stdString);
// 5000 characters would not fit the 1024-byte buffer of the short formatting benchmark, so the
// std::string side measures before it writes.
BENCHMARK(BM_FormatLong_kxString)->Arg(5000);
BENCHMARK(BM_FormatLong_stdString)->Arg(5000);
BENCHMARK(BM_Append_kxString)->Arg(1000);
BENCHMARK(BM_Append_stdString)->Arg(1000);

BENCHMARK_MAIN();
