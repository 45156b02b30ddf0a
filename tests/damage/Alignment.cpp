#include "Alignment.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

namespace damage {

namespace {

using Run = Alignment::Run;

// The changed ranges in file order, those that overlap merged; a place
// where bytes were put in inside a changed range is part of it.
std::vector<Range> Merged(std::vector<Range> changed) {
  std::sort(changed.begin(), changed.end(),
            [](const Range& a, const Range& b) { return a.begin < b.begin; });
  std::vector<Range> merged;
  for (const Range& range : changed) {
    if (!merged.empty() && merged.back().begin < merged.back().end &&
        range.begin < merged.back().end) {
      merged.back().end = std::max(merged.back().end, range.end);
    } else if (merged.empty() || range != merged.back()) {
      merged.push_back(range);
    }
  }
  return merged;
}

// Whether each run is the same bytes in the source and the mutant.
bool Kept(const Bytes& source, const Bytes& mutant, const std::vector<Run>& runs) {
  return std::all_of(runs.begin(), runs.end(), [&](const Run& run) {
    return run.source + run.size <= source.size() && run.mutant + run.size <= mutant.size() &&
           std::equal(source.begin() + static_cast<std::ptrdiff_t>(run.source),
                      source.begin() + static_cast<std::ptrdiff_t>(run.source + run.size),
                      mutant.begin() + static_cast<std::ptrdiff_t>(run.mutant));
  });
}

// The runs kept where each changed range was lost (`lost`) or written over
// in place, the mutant's bytes more put in at the one place marked; none
// where the sizes or the bytes do not agree with that reading.
std::optional<std::vector<Run>> RunsRead(const Bytes& source, const Bytes& mutant,
                                         const std::vector<Range>& changed, bool lost) {
  const auto places = std::count_if(changed.begin(), changed.end(),
                                    [](const Range& range) { return range.begin == range.end; });
  const int64_t more = static_cast<int64_t>(mutant.size()) - static_cast<int64_t>(source.size());
  if (places > 1 || (lost && places != 0) || (!lost && (more < 0 || (more > 0) != (places == 1)))) {
    return std::nullopt;
  }
  std::vector<Run> runs;
  size_t from = 0, to = 0;
  for (const Range& range : changed) {
    runs.push_back({from, to, range.begin - from});
    to += range.begin - from;
    if (range.begin == range.end) {
      to += static_cast<size_t>(more);
    } else if (!lost) {
      to += range.end - range.begin;
    }
    from = range.end;
  }
  runs.push_back({from, to, source.size() - from});
  if (to + source.size() - from != mutant.size() || !Kept(source, mutant, runs)) {
    return std::nullopt;
  }
  std::erase_if(runs, [](const Run& run) { return run.size == 0; });
  return runs;
}

// The bytes both begin alike with and those both end alike with.
std::vector<Run> AlikeAtTheEnds(const Bytes& source, const Bytes& mutant) {
  const size_t shorter = std::min(source.size(), mutant.size());
  const size_t first = static_cast<size_t>(
      std::mismatch(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(shorter),
                    mutant.begin())
          .first -
      source.begin());
  const size_t last = static_cast<size_t>(
      std::mismatch(source.rbegin(), source.rbegin() + static_cast<std::ptrdiff_t>(shorter - first),
                    mutant.rbegin())
          .first -
      source.rbegin());
  return {{0, 0, first}, {source.size() - last, mutant.size() - last, last}};
}

}  // namespace

Alignment::Alignment(const Bytes& source, const Bytes& mutant, std::vector<Range> changed)
    : m_mutant(mutant), m_sourceSize(source.size()) {
  const std::vector<Range> merged = Merged(std::move(changed));
  for (const bool lost : {true, false}) {
    if (const auto runs = RunsRead(source, mutant, merged, lost)) {
      m_runs = *runs;
      return;
    }
  }
  m_runs = AlikeAtTheEnds(source, mutant);
}

size_t Alignment::InMutant(size_t at, bool asEnd) const {
  size_t sourceEnd = 0, mutantEnd = 0;  // of the last run before `at`
  for (const Run& run : m_runs) {
    const bool within = asEnd ? run.source < at && at <= run.source + run.size
                              : run.source <= at && at < run.source + run.size;
    if (within) return run.mutant + (at - run.source);
    if (run.source > at || (asEnd && run.source == at)) {
      return std::min(mutantEnd + (at - sourceEnd), run.mutant);
    }
    sourceEnd = run.source + run.size;
    mutantEnd = run.mutant + run.size;
  }
  return std::min(mutantEnd + (at - sourceEnd), m_mutant.size());
}

Range Alignment::Span(const Range& range) const {
  const size_t begin = InMutant(range.begin, false);
  return {begin, std::max(begin, InMutant(range.end, true))};
}

bool Alignment::HoldsWithin(const Range& range, const Bytes& bytes) const {
  const Range span = Span(range);
  const auto begin = m_mutant.begin() + static_cast<std::ptrdiff_t>(span.begin);
  const auto end = m_mutant.begin() + static_cast<std::ptrdiff_t>(span.end);
  const std::boyer_moore_horspool_searcher searcher(bytes.begin(), bytes.end());
  return bytes.empty() || std::search(begin, end, searcher) != end;
}

}  // namespace damage
