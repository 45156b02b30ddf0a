// Sample ranges of the wave edits and of playback, and what a cut does to a
// loop over the wave. Plain arithmetic over sample counts: indexes that come
// from files or from the views are resolved here against the wave's length
// before any byte is touched.
#ifndef MELVANE_CORE_DOCUMENT_WAVERANGES_H
#define MELVANE_CORE_DOCUMENT_WAVERANGES_H

#include <cstdint>
#include <optional>

// `count` samples from sample `first`; never empty.
struct SampleRange {
  uint32_t first = 0;
  uint32_t count = 0;

  uint32_t Last() const { return first + count - 1; }
  bool operator==(const SampleRange&) const = default;
};

// The inclusive range first..last of a wave of `sampleCount` samples. A
// negative end stands for the whole wave; a `last` past the end is brought
// back to the last sample. Nothing for an empty wave, or a `first` after
// `last` or past the end.
std::optional<SampleRange> ResolveEditRange(int first, int last, uint32_t sampleCount);

// `count` samples from `start`; a count of 0 (or less) runs to the end, a
// count past the end is shortened to it. Nothing for an empty wave or a
// `start` that is negative or past the end.
std::optional<SampleRange> ResolvePlayRange(int start, int count, uint32_t sampleCount);

// A loop over a wave: its first sample and its length in samples.
struct WaveLoop {
  int64_t start = 0;
  int64_t length = 0;

  bool operator==(const WaveLoop&) const = default;
};

// The loop after the samples of `cut` were removed from its wave; nothing
// when the cut removes the loop.
std::optional<WaveLoop> LoopAfterCut(WaveLoop loop, SampleRange cut);

#endif  // MELVANE_CORE_DOCUMENT_WAVERANGES_H
