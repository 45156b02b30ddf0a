// Damaged copies of a whole collection, each drawn from a seed and an index
// alone, so that any one can be made again from the line that describes it:
// bits flipped, sizes set wrong, headers and disk sectors zeroed, list types
// and chunk ids changed, items deleted, duplicated, swapped or inserted (with
// and without the enclosing sizes fixed), pool-table offsets (of one entry,
// or of two or three adjacent ones set to land on no wave) and counts,
// wave links, loop counts, format fields, header sizes of the counted
// chunks, ranges past 127, files cut short, and two damages at once; and
// what a whole collection may meet: well-formed known items where they do
// not stand (one deep or nested hundreds deep), whole waves inserted into or
// deleted from the pool with its table left as it was, bytes after the
// form, a wave holding a second "data" or "fmt " chunk that does not fit it,
// pad bytes of any value and loops past a wave's end. Each mutant records
// the bytes of the source it changed.
#ifndef MELVANE_TESTS_DAMAGE_MUTANTS_H
#define MELVANE_TESTS_DAMAGE_MUTANTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "RiffWalk.h"

namespace damage {

struct Mutant {
  std::string kind;         // the kind of damage, for the summary ("Whole" for the source)
  std::string description;  // what was done where, to make it again by hand
  Bytes image;
  // The bytes of the source the damage changed; an empty range marks where
  // bytes were inserted.
  std::vector<Range> touched;
  // The bytes of the source the damage copied into the mutant.
  std::vector<Range> copied;
  // The size fields the damage set to what the items it inserted or deleted
  // make of their lists: no damage where the mutant's sizes all agree.
  std::vector<Range> resized = {};
};

// The mutant of `source` that `seed` and `index` draw.
Mutant MakeMutant(const Bytes& source, uint64_t seed, uint64_t index);

// The kinds of damage MakeMutant draws from, by name.
std::vector<std::string> MutantKinds();

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_MUTANTS_H
