// The whole collections the trials damage: the fixture collection, the
// program's sample collection, a collection made through the library (the
// Ensemble) as the library, libinstpatch and spessasynth write it, a bank
// of 64 waves as spessasynth writes it, the Ensemble with a second wave
// pool after its own, the Ensemble with every optional chunk, and a bank of
// 520 waves; and, asked for, the sample collection and the Ensemble with
// the waves of their pools in reverse order and their tables' offsets
// following them, so that the pool holds the waves in another order than
// the table gives them. What another writer wrote is kept in a folder by
// the hash of what it was given, for the next run.
#ifndef MELVANE_TESTS_DAMAGE_SOURCES_H
#define MELVANE_TESTS_DAMAGE_SOURCES_H

#include <string>
#include <vector>

#include "RiffWalk.h"

namespace damage {

struct Source {
  std::string name;
  Bytes image;
  std::string failure;  // why it could not be made
};

struct SourcePlaces {
  std::string testData;          // tests/data
  std::string sampleCollection;  // the program's sample collection
  std::string instpatchWriter;   // a command: IN OUT
  std::string spessasynthWriter;
  std::string cache;  // where other writers' files are kept
};

// The nine sources the trials damage by default, or those and the two
// whose pools hold their waves in another order than their tables.
enum class SourceSet { kFirstNine, kWithReorderedPools };

std::vector<Source> Sources(const SourcePlaces& places, SourceSet set = SourceSet::kFirstNine);

// The Ensemble: three instruments (one a drum kit; level 1 and level 2
// regions and articulations) with eight regions over four waves: a looped
// one, one of 8 bits, one in stereo (mono with `channels` 1) and a plain one.
Bytes Ensemble(uint16_t channels = 2);

// The Ensemble with every optional chunk where the format lets it stand:
// "dlid" in the collection, an instrument and a wave, "cdl " in an
// instrument and its regions of both levels (a condition that holds),
// "smpl", "cue ", "fact" and "JUNK" in waves, and more INFO texts (one of
// odd length) in the collection, an instrument and a wave.
Bytes Variants();

// `image` with `item` put first in the `nth` list of type `type` (the form
// for "DLS "), the sizes of the lists that hold it fixed.
Bytes WithItem(const Bytes& image, uint32_t type, size_t nth, const Bytes& item);

// A chunk of `id` holding `data`, padded to an even length.
Bytes ChunkOf(uint32_t id, const Bytes& data);

// `image` with a copy of its own pool appended in the root, the form's size
// fixed.
Bytes WithSecondPool(const Bytes& image);

// `image` with the waves of its pool in reverse order, its pool table's
// offsets rewritten so that every entry still lands on its own wave: a
// valid collection whose table gives the waves in another order than the
// pool holds them.
Bytes WithPoolReversed(const Bytes& image);

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_SOURCES_H
