#include "document/WaveRanges.h"

std::optional<SampleRange> ResolveEditRange(int first, int last, uint32_t sampleCount) {
  if (sampleCount == 0) return std::nullopt;
  if (first < 0 || last < 0) return SampleRange{0, sampleCount};
  const auto from = static_cast<uint32_t>(first);
  const uint32_t to =
      static_cast<uint32_t>(last) < sampleCount ? static_cast<uint32_t>(last) : sampleCount - 1;
  if (from > to) return std::nullopt;
  return SampleRange{from, to - from + 1};
}

std::optional<SampleRange> ResolvePlayRange(int start, int count, uint32_t sampleCount) {
  if (start < 0 || static_cast<uint32_t>(start) >= sampleCount) return std::nullopt;
  const auto from = static_cast<uint32_t>(start);
  const uint32_t rest = sampleCount - from;
  const uint32_t length =
      count <= 0 || static_cast<uint32_t>(count) > rest ? rest : static_cast<uint32_t>(count);
  return SampleRange{from, length};
}

std::optional<WaveLoop> LoopAfterCut(WaveLoop loop, SampleRange cut) {
  const int64_t s = cut.first;
  const int64_t e = cut.Last();
  const int64_t k = cut.count;
  int64_t l = loop.start;
  int64_t n = loop.length;
  const int64_t u = l + n - 1;  // the loop's last sample
  // The first rule that applies decides.
  if (e < l) {
    l -= k;  // the cut lies wholly before the loop
  } else if (s <= l && e >= u) {
    return std::nullopt;  // the cut covers the whole loop
  } else if (s == l) {
    n -= k;  // the cut takes the loop's head
  } else if (s < l) {
    // The cut runs from before the loop into it.
    if (e == l) return std::nullopt;
    n -= e - l + 1;
    l = s;
  } else if (e < u) {
    n -= k;  // the cut lies inside the loop
  } else if (s > u) {
    // the cut lies wholly after the loop
  } else if (s == u) {
    return std::nullopt;  // the cut takes the loop's last sample
  } else {
    n = s - l;  // the cut takes the loop's tail
  }
  if (l == 0 && n == 0) return std::nullopt;
  return WaveLoop{l, n};
}
