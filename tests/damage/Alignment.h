// Where the bytes of a source stand in a damaged copy of it: the runs of
// source bytes the copy keeps unchanged, each where it now stands, told by
// the byte ranges the damage changed. Bytes of the copy in no run are the
// damage's own (put in, or written over the source's). The judge asks it
// what a wave's samples became where bytes were lost or put in before or
// among them.
#ifndef MELVANE_TESTS_DAMAGE_ALIGNMENT_H
#define MELVANE_TESTS_DAMAGE_ALIGNMENT_H

#include <vector>

#include "RiffWalk.h"

namespace damage {

class Alignment {
 public:
  // `changed` are the ranges of `source` the damage changed, an empty one
  // marking where it put bytes in. Each is read as lost where `mutant` is
  // as much shorter, else as written over in place, with the bytes the
  // mutant holds more put in at the one place marked; the reading holds
  // only where every run it keeps is the same bytes in both. Where none
  // holds, the bytes both begin and end alike with are kept and those
  // between are the damage's.
  Alignment(const Bytes& source, const Bytes& mutant, std::vector<Range> changed);

  // The bytes of the mutant that stand for the source's `range`: from
  // where its first byte stands to where its last does, and where the
  // damage changed bytes at its edges, the damage's bytes in their place
  // (none for bytes lost; bytes put in at an edge stand outside it).
  Range Span(const Range& range) const;

  // Whether `bytes` stand one after another among those of the mutant
  // that stand for the source's `range` (Span).
  bool HoldsWithin(const Range& range, const Bytes& bytes) const;

  // A run of source bytes the mutant keeps: where it stands in each.
  struct Run {
    size_t source = 0;
    size_t mutant = 0;
    size_t size = 0;
  };

 private:
  // Where the source's byte boundary `at` stands in the mutant: before the
  // bytes put in there as the end of a range, after them as its start.
  size_t InMutant(size_t at, bool asEnd) const;

  const Bytes& m_mutant;
  size_t m_sourceSize = 0;
  std::vector<Run> m_runs;
};

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_ALIGNMENT_H
