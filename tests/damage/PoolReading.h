// What a pool table tells of the waves its entries give, read from the file
// alone. Each reading is one account of how the pool came to stand as it
// does: nothing changed; whole wave lists of N bytes were put in at a wave's
// start, so that every entry past them points N bytes short of its wave
// (told by a run: an entry past them lands read so on a wave and the next
// offset on the wave after it, or the last offset on the pool's last wave);
// or N bytes were taken out from where an entry points, so that every entry
// past them points N bytes long and the entries inside them have no wave
// (whole waves take 12 bytes at least, no more bytes were taken out than
// a form could hold, the pool holds fewer waves than the table offsets,
// and each wave standing past the place has the entry that points N bytes
// past it); or bytes were lost or put in at one place or more (inside a
// wave with no size fixed, or in a wave that grew or shrank with its sizes
// fixed), so that the entries past each place point off their waves by the
// bytes moved up to there: a run of entries that lands on waves one after
// another read at one amount is read at it, whatever the amount (two
// entries, or the last offset on the pool's last wave, beginning past a
// wave an entry took; the entries left between a run and one past bytes
// lost stood in them).
// The one gap that a single entry and a single wave leave between entries
// that landed (on waves, or on items of the pool that are no waves) is
// filled. An entry is explained when it lands on a wave no
// other entry takes, or stands inside bytes taken out or lost; a wave, when
// an entry takes it or it stands inside bytes put in. The readings that
// explain the most are the ones the file tells (where the file's sizes do
// not hold, those of the table as it stands and of the waves past the
// pool's end taken out stay among them, whatever the others explain, where
// they give some entry in a run a wave the others do not); where two of
// them give an entry different waves, nothing in the file tells which is
// right. Where a pool after the collection's lands every
// entry of the table as it stands on a wave of its own and the collection's
// pool does not, the table may have been written for that one: its reading
// is among the best where the collection's pool explains the table as
// well.
#ifndef MELVANE_TESTS_DAMAGE_POOLREADING_H
#define MELVANE_TESTS_DAMAGE_POOLREADING_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DlsWalk.h"

namespace damage {

struct PoolReading {
  std::string how;                 // the account, said
  std::vector<const Wave*> waves;  // the wave each entry gives, or none
};

// The best readings of the collection's pool table, each giving other
// waves to some entry; none when its table cannot be read. `later` are the
// file read with each pool after the collection's (see LaterPools): the
// table may have been written for one of them, its reading then giving
// the waves of that pool.
std::vector<PoolReading> BestReadings(const Collection& file,
                                      const std::vector<Collection>& later = {});

// The file of `image` read with each pool in its root after `file`'s.
std::vector<Collection> LaterPools(const Bytes& image, const Collection& file);

// The reading of the table as it stands, its one gap filled; none when it
// cannot be read.
std::optional<PoolReading> AsItStands(const Collection& file);

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_POOLREADING_H
