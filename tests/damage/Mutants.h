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
// Asked for by name (NewMutantKinds), and drawn only then, the damage that
// moves bytes with no size fixed, and the pool table's own: bytes lost or
// zero bytes put in at any place (1, 2, 64, 512 or 4096 of them; a quarter
// of the places inside a wave, a quarter in a wave's headers, a quarter
// inside an instrument), a text-mode transfer (every CR LF turned into LF),
// a 4096-byte sector written over by another sector of the file, a stale
// pool table put in before the right one (the table of the pool before a
// wave was added, or with two waves in each other's place, or with two
// entries' offsets traded; the form's size fixed), and the pool table's id
// with a bit flipped, its count one too many or its size 4 bytes short.
// A sweep (SweepMutant) makes one damage of those that move bytes at every
// place of a file or of a wave's headers, one place at a time.
#ifndef MELVANE_TESTS_DAMAGE_MUTANTS_H
#define MELVANE_TESTS_DAMAGE_MUTANTS_H

#include <cstdint>
#include <optional>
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

// The mutant of `source` that `seed` and `index` draw, of the kinds
// MutantKinds names.
Mutant MakeMutant(const Bytes& source, uint64_t seed, uint64_t index);

// The mutant of `source` that `seed` and `index` draw of `kinds`. Drawn of
// MutantKinds(), each is the one MakeMutant above draws.
Mutant MakeMutant(const Bytes& source, uint64_t seed, uint64_t index,
                  const std::vector<std::string>& kinds);

// The kinds of damage MakeMutant draws from, by name.
std::vector<std::string> MutantKinds();

// The kinds drawn only when asked for: Lose, ZeroIn, CrLf, Sector,
// StaleTable and TableField.
std::vector<std::string> NewMutantKinds();

// A sweep's kind is LoseN (N bytes lost, no size fixed), ZeroInN (N zero
// bytes put in, no size fixed) or Sector (the 4096 bytes at the place
// written over by the next 4096, or by the 4096 before them near the
// file's end). SweepKinds names those the trials sweep: Lose1, Lose2,
// Lose64, Lose512, Lose4096, ZeroIn512 and Sector.
std::vector<std::string> SweepKinds();
bool IsSweepKind(const std::string& kind);

// The mutant a sweep of `kind` makes at byte `at` of `source`; none where
// the damage would run past the file's end.
std::optional<Mutant> SweepMutant(const Bytes& source, const std::string& kind, size_t at);

// The waves of the pool of `source`, and the bytes of the headers of its
// `wave`th: its list header and the chunks before its samples, with the
// first 16 bytes of them.
size_t PoolWaveCount(const Bytes& source);
std::optional<Range> WaveHeaders(const Bytes& source, size_t wave);

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_MUTANTS_H
