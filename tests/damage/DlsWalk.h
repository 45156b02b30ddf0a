// A DLS collection as the damage judge reads it with its own walker: the
// instruments of the first "lins" in the root with their regions, the pool
// table, and the waves of the first "wvpl" in the root (the collection's
// own), each with the bytes where it stands in the file. A region plays the
// wave whose offset in the pool its "wlnk" entry of the pool table gives.
// Where bytes were lost or put in with no size fixed, the sizes lead the
// walk off the items past them: the waves of the pool are then found where
// their headers stand, and so are the pool and its table where the walk of
// the root meets neither.
#ifndef MELVANE_TESTS_DAMAGE_DLSWALK_H
#define MELVANE_TESTS_DAMAGE_DLSWALK_H

#include <optional>
#include <string>
#include <vector>

#include "RiffWalk.h"

namespace damage {

// A loop of a "wsmp", in sample frames.
struct Loop {
  uint32_t start = 0;
  uint32_t length = 0;
  bool operator==(const Loop&) const = default;
};

struct Region {
  size_t position = 0;  // among the lists of its region list
  Range range;          // its "rgn " or "rgn2" list
  bool hasHeader = false;
  uint16_t keyLow = 0, keyHigh = 0, velocityLow = 0, velocityHigh = 0;
  std::optional<uint32_t> tableIndex;      // its "wlnk" entry of the pool table
  std::optional<std::vector<Loop>> loops;  // of its "wsmp", when it holds one
  Range loopsRange;
  // It holds two copies of its header, link or "wsmp" that differ: which
  // one is its own, nothing tells.
  bool twiceOther = false;
};

struct Instrument {
  size_t position = 0;  // among the lists of the instrument list
  Range range;          // its "ins " list
  bool hasHeader = false;
  uint32_t announcedRegions = 0;
  uint32_t bank = 0;  // the header's bank word, the drum flag in bit 31
  uint32_t program = 0;
  std::string name;
  Range nameRange;
  std::vector<Region> regions;
  std::vector<std::string> faults;  // what its region list holds that is no whole region
};

struct Wave {
  size_t position = 0;  // among the lists of the pool
  size_t offset = 0;    // from the first byte after the pool's list type
  Range range;          // its "wave" list
  std::optional<Bytes> format;
  std::optional<Bytes> data;
  Range formatRange;  // its "fmt " chunk
  Range dataRange;    // the data of its "data" chunk
  std::string name;
  Range nameRange;
  std::optional<std::vector<Loop>> loops;
  Range loopsRange;
  bool cut = false;  // its list ran past the pool and was cut at the pool's end
  // Found where the next wave's header stands: the bytes its list was read
  // longer (below 0, shorter) than it declares.
  int64_t readBy = 0;
  bool twice = false;       // it holds a "fmt " or "data" chunk twice; the copies that fit are read
  bool twiceOther = false;  // and the two copies of one of them differ

  uint16_t BlockAlign() const { return format ? Le16(*format, 12) : 0; }
  // Its whole sample frames; 0 without a format or samples.
  size_t Frames() const { return data && BlockAlign() != 0 ? data->size() / BlockAlign() : 0; }
};

// A pool table's entries are the words its chunk's size holds after its
// header, whatever its count says: a count cut short by damage hides none
// of them from a reader that looks, and a count past them reads none more.
struct PoolTable {
  Range range;  // the "ptbl" chunk
  std::vector<uint32_t> offsets;
  std::vector<Range> entries;  // where each offset stands
  uint32_t announced = 0;      // its count of entries
  bool counted = false;        // its header fits its size: its count is read
  std::string fault;           // its header does not fit its size
};

struct Collection {
  Walk walk;
  std::optional<uint32_t> announcedInstruments;  // by "colh"
  std::vector<Instrument> instruments;
  // The instruments the root holds outside its first "lins", in file order,
  // by position among them: those standing in the form itself, and those
  // of the later "lins".
  std::vector<Instrument> outsideInstruments;
  std::optional<PoolTable> table;
  std::vector<Wave> waves;
  Range instrumentList;                  // the first "lins" in the root
  Range pool;                            // the "wvpl" read (see ReadCollection)
  bool poolCut = false;                  // it ran past the form and was cut at its end
  size_t poolShortBy = 0;                // bytes of its waves past its end (left short)
  size_t instrumentLists = 0;            // "lins" lists in the root
  size_t pools = 0;                      // "wvpl" lists in the root
  std::vector<std::string> poolFaults;   // pool items that are no wave
  std::vector<size_t> otherItems;        // where they stand, as offsets in the pool
  std::vector<size_t> nestedItems;       // where the items inside the pool's items stand
  std::vector<std::string> countFaults;  // chunks that count more items than they hold

  // The wave that entry `entry` of the pool table lands on.
  const Wave* WaveOfEntry(uint32_t entry) const;
  // The entry of the pool table that lands on the wave at `position`.
  std::optional<uint32_t> EntryOf(size_t position) const;
  const Wave* Played(const Region& region) const;
  // Where the collection disagrees with itself: its layout, its tables and
  // counts, ranges and formats no whole collection has.
  std::vector<std::string> Disagreements() const;
};

// The collection of `image`, its waves those of the `pool`th "wvpl" in the
// root: the first (the collection's own) unless a reader lost those before.
// Where a wave's header stands in the pool outside every item the walk
// reads whole and no wave list of the walk begins there, the pool's waves
// are found where their headers stand: each keeps its declared extent
// where that ends on a list's header or the pool's end, else ends at the
// first wave header within it (bytes were lost inside it) or, falling
// short of the next one, at that header (bytes were put into it).
Collection ReadCollection(const Bytes& image, size_t pool = 0);

// A chunk id or a list type that a collection's reader knows.
struct Known {
  uint32_t id = 0;
  bool list = false;
};

// Every chunk id and list type a collection's reader knows.
const std::vector<Known>& KnownItems();

// Whether an item of `id` (a list's type when `list`) stands in a list of
// type `parent` ("DLS " for the form) in a whole collection.
bool StandsIn(uint32_t id, bool list, uint32_t parent);

// The known items of a walk that stand where they do not: the nodes of
// chunks and lists the reader knows, inside a list where no such item
// stands, outermost only.
std::vector<size_t> Strays(const Walk& walk);

// The "wave" lists of `image` that stand inside one of `ranges`, in any
// list.
std::vector<Wave> WavesWithin(const Bytes& image, const std::vector<Range>& ranges);

std::string Describe(const Instrument& instrument);
std::string Describe(const Region& region);
std::string Describe(const Collection& collection, const Wave& wave);

}  // namespace damage

#endif  // MELVANE_TESTS_DAMAGE_DLSWALK_H
