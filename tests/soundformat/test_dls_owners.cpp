// A damaged collection read leniently keeps every whole item under the owner
// it stands in: a list whose size is damaged ends where its items stop
// standing in it, the reader finds the next instrument or wave again, the
// pool keeps each wave's index (read at the offsets of its pool table where
// they land on its waves) and a wave's samples keep what the wave holds.
// Each such image fails a strict read; a whole one with items the reader
// does not know where they may stand reads strictly. The root counts what
// the lenient read passed over.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dls_images.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cError.h"

namespace {

using namespace dlstest;

constexpr u32 kNotDls = 0x2110080;
constexpr u32 kBeyondEnd = 0x2110081;

RootPtr read(const Bytes& image, bool lenient) {
  return RootPtr(cDlsDec(image.data(), static_cast<u32>(image.size()), lenient ? 1 : 0, nullptr));
}

// The tree as describe() gives it, with a run of equal siblings written once
// after its count: "3*wave(fmt :16 data:6)".
std::string shape(const cDlsList* list) {
  std::vector<std::string> items;
  for (u32 i = 0; i < list->chunkCount; ++i) {
    items.push_back(fourcc(list->chunks[i]->id) + ':' + std::to_string(list->chunks[i]->size));
  }
  for (u32 i = 0; i < list->listCount; ++i) {
    items.push_back(fourcc(list->lists[i]->type) + '(' + shape(list->lists[i]) + ')');
  }
  std::string out;
  for (size_t i = 0; i < items.size();) {
    size_t run = 1;
    while (i + run < items.size() && items[i + run] == items[i]) ++run;
    if (!out.empty()) out += ' ';
    out += (run > 1 ? std::to_string(run) + '*' : std::string()) + items[i];
    i += run;
  }
  return out;
}

Bytes joined(const std::vector<Bytes>& items) {
  Bytes out;
  for (const Bytes& item : items) out.insert(out.end(), item.begin(), item.end());
  return out;
}

// The item with a byte of it replaced.
Bytes patched(Bytes item, size_t at, u8 value) {
  item[at] = value;
  return item;
}

u32 sizeOf(const Bytes& item) { return static_cast<u32>(item.size()) - 8; }

const Bytes kColh = chunk("colh", le32({6}));
// The offsets of the two waves of kPool below (each is 50 bytes long).
const Bytes kPtbl = chunk("ptbl", le32({8, 2, 0, 50}));

// The sample byte of each wave in the pool, by index: '-' for a wave without
// samples, '?' for samples of more than one value.
Bytes waveFills(const cDlsList* root) {
  Bytes fills;
  for (u32 i = 0; i < root->listCount; ++i) {
    const cDlsList* pool = root->lists[i];
    if (fourcc(pool->type) != "wvpl") continue;
    for (u32 w = 0; w < pool->listCount; ++w) {
      const cDlsChunk* data = cDls_GetChunk(pool->lists[w], C_FOURCC('d', 'a', 't', 'a'));
      const bool none = data == nullptr || data->size == 0;
      const bool even = none || std::all_of(data->data, data->data + data->size,
                                            [&](u8 b) { return b == data->data[0]; });
      fills.push_back(none ? '-' : even ? data->data[0] : '?');
    }
  }
  return fills;
}

Bytes region(u32 wave) {
  return list("rgn2",
              {chunk("rgnh", Bytes(14, 0)), chunk("wlnk", concat({Bytes(4, 0), le32({1, wave})}))});
}

std::vector<Bytes> regions(u32 count) {
  std::vector<Bytes> out;
  for (u32 i = 0; i < count; ++i) out.push_back(region(i % 2));
  return out;
}

// An instrument: its header, its regions (whose list is declared as given),
// its articulation and its name (five letters, padded).
Bytes instrument(const char* name, u32 regionCount, int64_t regionsDeclared = -1) {
  return list("ins ", {chunk("insh", le32({regionCount, 0, 0})),
                       list("lrgn", {joined(regions(regionCount))}, regionsDeclared),
                       list("lart", {chunk("art1", le32({8, 0}))}),
                       list("INFO", {chunk("INAM", text(name))})});
}

Bytes instruments(std::vector<Bytes> each) { return list("lins", {joined(each)}); }

Bytes wave(u8 fill, u32 samples = 6) {
  return list("wave", {chunk("fmt ", Bytes(16, 1)), chunk("data", Bytes(samples, fill))});
}

Bytes pool(std::vector<Bytes> waves) { return list("wvpl", {joined(waves)}); }

Bytes collection(const Bytes& lins, const Bytes& wvpl) {
  return riff("DLS ", {kColh, lins, kPtbl, wvpl});
}

// A collection without a pool table: its pool is read in order.
Bytes untabled(const Bytes& lins, const Bytes& wvpl) { return riff("DLS ", {kColh, lins, wvpl}); }

const Bytes kKit = instruments({instrument("Piano", 2), instrument("Drums", 2)});
const Bytes kPool = pool({wave(1), wave(2)});

// The tree parts of the collection above, as shape() writes them.
const std::string kHead = "colh:4 ptbl:16";
const std::string kInstrument =
    "ins (insh:12 lrgn(2*rgn2(rgnh:14 wlnk:12)) lart(art1:8) INFO(INAM:5))";
const std::string kKitShape = "lins(2*" + kInstrument + ")";
const std::string kWave = "wave(fmt :16 data:6)";
const std::string kPoolShape = "wvpl(2*" + kWave + ")";

struct OwnerCase {
  std::string name;
  Bytes image;
  bool strictReads;
  std::string tree;  // the lenient tree (and the strict one where it reads)
  Bytes waves;       // the sample byte of each wave in the pool (see waveFills)
  u32 passedOver;    // the items and stretches the lenient read passed over
};

void PrintTo(const OwnerCase& c, std::ostream* out) { *out << c.name; }

std::vector<OwnerCase> regionAndInstrumentCases() {
  const Bytes sixteen = instrument("Piano", 16);
  const Bytes grown = instrument("Piano", 16, 4 + 16 * region(0).size() + 4096);
  const Bytes swallowing = resized(instrument("Piano", 2), sizeOf(instrument("Piano", 2)) + 400);
  const Bytes name = list("INFO", {chunk("INAM", text("Piano"))});
  const Bytes shrunk = resized(instrument("Piano", 2),
                               sizeOf(instrument("Piano", 2)) - static_cast<u32>(name.size()));
  const Bytes pastTheKit =
      instruments({instrument("Piano", 2), resized(instrument("Drums", 2), 10000)});
  const Bytes tailOf = list("xtra", {chunk("abcd", Bytes(4, 1))}, 500);
  const Bytes unknownTwice = list(
      "ins ", {chunk("insh", le32({0, 0, 0})), tailOf, list("xtra", {chunk("efgh", Bytes(4))})});
  // The last instrument's items from its second region on: its last region,
  // its articulation and its name, which end the instrument list.
  const Bytes drumsTail = concat({region(1), list("lart", {chunk("art1", le32({8, 0}))}),
                                  list("INFO", {chunk("INAM", text("Drums"))})});
  const Bytes cutOntoARegion = resized(kKit, sizeOf(kKit) - static_cast<u32>(drumsTail.size()));
  return {
      // One bit made the region list 4096 bytes longer than its instrument.
      {"RegionListRunningPastItsInstrument",
       collection(instruments({grown, instrument("Drums", 2)}), kPool),
       false,
       kHead + " lins(ins (insh:12 lrgn(16*rgn2(rgnh:14 wlnk:12)) lart(art1:8) INFO(INAM:5)) " +
           kInstrument + ") " + kPoolShape,
       {1, 2},
       0},
      {"LastInstrumentRunningPastTheImage",
       riff("DLS ", {kColh, instruments({resized(sixteen, 8000)})}),
       false,
       "colh:4 lins(ins (insh:12 lrgn(16*rgn2(rgnh:14 wlnk:12)) lart(art1:8) INFO(INAM:5)))",
       {},
       0},
      // Its size swallows the next instruments but stays within the list.
      {"InstrumentClaimingTheNextInstruments",
       collection(instruments({swallowing, instrument("Drums", 2), instrument("Piano", 2),
                               instrument("Drums", 2), instrument("Piano", 2)}),
                  kPool),
       false,
       kHead + " lins(5*" + kInstrument + ") " + kPoolShape,
       {1, 2},
       0},
      {"InstrumentRunningPastItsList",
       collection(pastTheKit, kPool),
       false,
       kHead + " " + kKitShape + " " + kPoolShape,
       {1, 2},
       0},
      // Its name, left outside, cannot be told from a name standing astray
      // in an instrument list whose size agrees with its items: it is
      // passed over, and no other item moves.
      {"InstrumentShrunkBeforeItsName",
       collection(instruments({shrunk, instrument("Drums", 2)}), kPool),
       false,
       kHead + " lins(ins (insh:12 lrgn(2*rgn2(rgnh:14 wlnk:12)) lart(art1:8)) " + kInstrument +
           ") " + kPoolShape,
       {1, 2},
       1},
      // A list of a type read nowhere else, claiming past its instrument:
      // the next list of its type stands beside it, not in it.
      {"UnknownListRunningPastItsInstrumentBeforeOneOfItsType",
       collection(instruments({unknownTwice, instrument("Drums", 2)}), kPool),
       false,
       kHead + " lins(ins (insh:12 xtra(abcd:4) xtra(efgh:4)) " + kInstrument + ") " + kPoolShape,
       {1, 2},
       0},
      // The instrument list shrank onto its last instrument's second region:
      // the form, walked at the sizes, agrees with its items only through
      // that instrument's region, articulation and name, a region list of
      // which cannot stand in the form. The instrument list's size is the
      // damaged one, and the instrument, ending where the pool table
      // stands, is read whole with its name.
      {"InstrumentListShrunkOntoARegionOfItsLastInstrument",
       collection(cutOntoARegion, kPool),
       false,
       kHead + " " + kKitShape + " " + kPoolShape,
       {1, 2},
       0},
      // The instrument list claims the pool table that follows it.
      {"InstrumentListClaimingThePoolTable",
       riff("DLS ",
            {kColh, resized(kKit, sizeOf(kKit) + static_cast<u32>(kPtbl.size())), kPtbl, kPool}),
       false,
       kHead + " " + kKitShape + " " + kPoolShape,
       {1, 2},
       0},
  };
}

std::vector<OwnerCase> waveCases() {
  const Bytes big = wave(0x11, 3000);
  const Bytes shrunkWave = resized(big, sizeOf(big) - 2048);
  const Bytes zeroData = list(
      "wave", {chunk("fmt ", Bytes(16, 1)), concat({text("data"), le32({0}), Bytes(100, 0x22)})});
  const Bytes zeroDataNamed = list(
      "wave", {chunk("fmt ", Bytes(16, 1)), concat({text("data"), le32({0}), Bytes(100, 0x22)}),
               list("INFO", {chunk("INAM", text("Bell"))})});
  const Bytes longData =
      list("wave", {chunk("fmt ", Bytes(16, 1)), resized(chunk("data", Bytes(100, 3)), 5000)});
  // The name list after the samples with its header and its text's id
  // zeroed, as a disk sector zeroed over them leaves it; and a loop chunk
  // after the samples whose size grew past the wave.
  const Bytes zeroedName = [] {
    Bytes name = list("INFO", {chunk("INAM", text("Bell"))});
    std::fill_n(name.begin(), 16, 0);
    return list("wave", {chunk("fmt ", Bytes(16, 1)), chunk("data", Bytes(6, 2)), name});
  }();
  const Bytes grownLoops = list("wave", {chunk("fmt ", Bytes(16, 1)), chunk("data", Bytes(6, 2)),
                                         resized(chunk("wsmp", le32({20, 0, 0, 0, 0})), 5000)});
  const Bytes endlessData = list(
      "wave", {chunk("fmt ", Bytes(16, 1)), resized(chunk("data", Bytes(100, 3)), 0xFFFFFFFF)});
  const Bytes flippedId = patched(wave(2), 3, 'U');  // "LISU"
  const Bytes shrunkBy20 = resized(wave(0x33, 60), sizeOf(wave(0x33, 60)) - 20);
  // Read in order, a wave keeps its place by the waves before it.
  return {
      // A wave declared 2048 bytes short reads on to the next wave's header:
      // its samples are whole.
      {"WaveListShrunk",
       untabled(kKit, pool({wave(1), wave(2), shrunkWave, wave(4), wave(5), wave(6)})),
       false,
       "colh:4 " + kKitShape + " wvpl(2*" + kWave + " wave(fmt :16 data:3000) 3*" + kWave + ")",
       {1, 2, 0x11, 4, 5, 6},
       0},
      {"SamplesDeclaredEmpty",
       untabled(kKit, pool({wave(1), zeroData, wave(3)})),
       false,
       "colh:4 " + kKitShape + " wvpl(" + kWave + " wave(fmt :16 data:100) " + kWave + ")",
       {1, 0x22, 3},
       0},
      // The samples keep their size: what follows them is an item the
      // damage took the header of, or one the wave holds.
      {"SamplesBeforeAZeroedName",
       untabled(kKit, pool({wave(1), zeroedName, wave(3)})),
       false,
       "colh:4 " + kKitShape + " wvpl(3*" + kWave + ")",
       {1, 2, 3},
       1},
      // The loops are read at the size their fields take.
      {"SamplesBeforeLoopsGrownPastTheWave",
       untabled(kKit, pool({wave(1), grownLoops, wave(3)})),
       false,
       "colh:4 " + kKitShape + " wvpl(" + kWave + " wave(fmt :16 data:6 wsmp:20) " + kWave + ")",
       {1, 2, 3},
       0},
      {"SamplesDeclaredEmptyBeforeTheWavesName",
       untabled(kKit, pool({wave(1), zeroDataNamed, wave(3)})),
       false,
       "colh:4 " + kKitShape + " wvpl(" + kWave + " wave(fmt :16 data:100 INFO(INAM:4)) " + kWave +
           ")",
       {1, 0x22, 3},
       0},
      {"SamplesDeclaredLongerThanTheirWave",
       untabled(kKit, pool({longData, wave(2)})),
       false,
       "colh:4 " + kKitShape + " wvpl(wave(fmt :16 data:100) " + kWave + ")",
       {3, 2},
       0},
      {"SamplesDeclaredEndless",
       untabled(kKit, pool({endlessData, wave(2)})),
       false,
       "colh:4 " + kKitShape + " wvpl(wave(fmt :16 data:100) " + kWave + ")",
       {3, 2},
       0},
      {"CutByTheLastSampleByte",
       cut(untabled(kKit, pool({wave(1), wave(2, 40)})), 1),
       false,
       "colh:4 " + kKitShape + " wvpl(" + kWave + " wave(fmt :16 data:39))",
       {1, 2},
       0},
      // A wave whose list id lost a bit keeps its place, so that the waves
      // after it keep their index.
      {"WaveWithADamagedListId",
       untabled(kKit, pool({wave(1), flippedId, wave(3)})),
       false,
       "colh:4 " + kKitShape + " wvpl(" + kWave + " wave() " + kWave + ")",
       {1, '-', 3},
       1},
      // The next wave is the smallest list there is, at the pool's very end.
      {"ShrunkWaveBeforeAnEmptyLastWave",
       untabled(kKit, pool({shrunkBy20, list("wave", {})})),
       false,
       "colh:4 " + kKitShape + " wvpl(wave(fmt :16 data:60) wave())",
       {0x33, '-'},
       0},
  };
}

// The offsets, from the first byte after the pool's type, of the pool items
// named by index.
std::vector<u32> offsetsOf(const std::vector<Bytes>& items, std::initializer_list<size_t> cued) {
  std::vector<u32> offsets;
  for (const size_t item : cued) {
    u32 offset = 0;
    for (size_t i = 0; i < item; ++i) offset += static_cast<u32>(items[i].size());
    offsets.push_back(offset);
  }
  return offsets;
}

// A pool table holding the offsets, its count giving the first `count`.
Bytes poolTableCounting(const std::vector<u32>& offsets, u32 count) {
  Bytes table = le32({8, count});
  for (const u32 offset : offsets) appendLE(table, offset);
  return chunk("ptbl", table);
}

Bytes poolTable(const std::vector<u32>& offsets) {
  return poolTableCounting(offsets, static_cast<u32>(offsets.size()));
}

// A collection whose pool table gives the offsets of the pool items named.
Bytes cuedCollection(const std::vector<Bytes>& items, std::initializer_list<size_t> cued) {
  return riff("DLS ", {kColh, kKit, poolTable(offsetsOf(items, cued)), pool(items)});
}

// The pool is read at the offsets its table gives: what stands between the
// waves is passed over, and each wave keeps its cue's index.
std::vector<OwnerCase> cuedPoolCases() {
  const Bytes stray = chunk("smpl", Bytes(36, 0));  // a chunk a wave may hold
  const std::vector<Bytes> strayBetween = {wave(1), stray, wave(2)};
  const Bytes named = list("wave", {chunk("fmt ", Bytes(16, 1)), chunk("data", Bytes(3000, 0x11)),
                                    list("INFO", {chunk("INAM", text("Bell"))})});
  const std::vector<Bytes> shrunk = {wave(1), resized(named, sizeOf(named) - 2048), wave(3)};
  const std::vector<Bytes> grown = {wave(1), resized(wave(2), sizeOf(wave(2)) + 30), wave(3)};
  const std::vector<Bytes> copied = {wave(1), wave(3), wave(2), wave(3)};
  const std::vector<Bytes> flipped = {wave(1), patched(wave(2), 3, 'U'), wave(3)};
  std::vector<u32> damagedOffsets = offsetsOf(strayBetween, {0, 2});
  damagedOffsets[1] ^= 2;
  const Bytes tablePastTheKit =
      riff("DLS ", {kColh, resized(kKit, 100000), poolTable(offsetsOf(strayBetween, {0, 2})),
                    pool(strayBetween)});
  const std::string twoCues = "colh:4 ptbl:16 " + kKitShape;
  const std::string threeCues = "colh:4 ptbl:20 " + kKitShape;
  return {
      // Read in order, the chunk would keep a place and move the second wave
      // to index 2.
      {"StrayChunkBetweenTwoWaves",
       cuedCollection(strayBetween, {0, 2}),
       false,
       twoCues + " " + kPoolShape,
       {1, 2},
       1},
      // The copy no entry claims follows the waves at the entries.
      {"DuplicatedWaveListBetweenTwoWaves",
       cuedCollection(copied, {0, 2, 3}),
       false,
       threeCues + " wvpl(4*" + kWave + ")",
       {1, 2, 3, 3},
       0},
      // Its samples and its name, past its declared end, are its own.
      {"WaveListShrunkBeforeTheEndOfItsSamples",
       cuedCollection(shrunk, {0, 1, 2}),
       false,
       threeCues + " wvpl(" + kWave + " wave(fmt :16 data:3000 INFO(INAM:4)) " + kWave + ")",
       {1, 0x11, 3},
       0},
      {"WaveListGrownIntoTheNextWave",
       cuedCollection(grown, {0, 1, 2}),
       false,
       threeCues + " wvpl(3*" + kWave + ")",
       {1, 2, 3},
       0},
      // The pool's own size is the damaged one: its last wave ends where the
      // image ends, and is read whole.
      {"PoolShorterThanItsLastWave",
       riff("DLS ", {kColh, kKit, poolTable(offsetsOf(strayBetween, {0, 2})),
                     resized(pool(strayBetween), sizeOf(pool(strayBetween)) - 20)}),
       false,
       twoCues + " " + kPoolShape,
       {1, 2},
       1},
      // A table counting fewer waves than the pool holds: the waves past its
      // last offset are read in order.
      {"PoolTableCountingOneWaveTooFew",
       cuedCollection({wave(1), wave(2), wave(3)}, {0, 1}),
       false,
       twoCues + " wvpl(3*" + kWave + ")",
       {1, 2, 3},
       0},
      // The offset of the damaged wave lands on no list: its entry keeps an
      // empty wave.
      {"WaveWithADamagedListIdAtItsCue",
       cuedCollection(flipped, {0, 1, 2}),
       false,
       threeCues + " wvpl(" + kWave + " wave() " + kWave + ")",
       {1, '-', 3},
       1},
      // The wave no entry claims fills the entry that lands on nothing.
      {"PoolTableWithADamagedOffset",
       riff("DLS ", {kColh, kKit, poolTable(damagedOffsets), pool(strayBetween)}),
       false,
       twoCues + " " + kPoolShape,
       {1, 2},
       1},
      // The instrument list's own size is the damaged one: its last
      // instrument ends where the pool table stands, and is read whole.
      {"InstrumentListShorterThanItsLastInstrument",
       collection(resized(kKit, sizeOf(kKit) - 4), kPool),
       false,
       kHead + " " + kKitShape + " " + kPoolShape,
       {1, 2},
       0},
      {"PoolTableAfterThePool",
       riff("DLS ", {kColh, kKit, pool(strayBetween), poolTable(offsetsOf(strayBetween, {0, 2}))}),
       false,
       twoCues + " " + kPoolShape,
       {1, 2},
       1},
      // The table gives the offsets of the first pool; a second one is read
      // in order.
      {"SecondPoolAfterTheCuedOne",
       riff("DLS ", {kColh, kKit, poolTable(offsetsOf(strayBetween, {0, 2})), pool(strayBetween),
                     pool({wave(3), stray, wave(4)})}),
       false,
       twoCues + " " + kPoolShape + " wvpl(" + kWave + " wave() " + kWave + ")",
       {1, 2, 3, '-', 4},
       2},
      // A pool inside a list of another type is no pool of the collection's:
      // it is read in order.
      {"PoolInsideAnotherListBeforeTheCuedOne",
       riff("DLS ", {kColh, kKit, poolTable(offsetsOf(strayBetween, {0, 2})),
                     list("xtra", {pool(strayBetween)}), pool(strayBetween)}),
       false,
       twoCues + " xtra(wvpl(" + kWave + " wave() " + kWave + ")) " + kPoolShape,
       {1, 2},
       2},
      // The top level cannot be walked past the instruments: the table is
      // found by a scan.
      {"PoolTableBehindAnInstrumentListRunningPastTheImage",
       tablePastTheKit,
       false,
       twoCues + " " + kPoolShape,
       {1, 2},
       1},
  };
}

std::vector<OwnerCase> infoCases() {
  const Bytes name = list("INFO", {chunk("INAM", text("Set")), chunk("ICOP", text("None"))});
  const Bytes rest = concat({kColh, kKit, kPtbl, kPool});
  const Bytes swallowing = resized(name, sizeOf(name) + static_cast<u32>(rest.size()));
  const Bytes beforeALists =
      resized(name, sizeOf(name) + static_cast<u32>(kKit.size() + kPool.size()));
  return {
      // Its size reaches exactly to the image's end.
      {"CollectionInfoClaimingTheCollection",
       riff("DLS ", {swallowing, rest}),
       false,
       kHead + " INFO(INAM:3 ICOP:4) " + kKitShape + " " + kPoolShape,
       {1, 2},
       0},
      {"CollectionInfoClaimingTheLists",
       riff("DLS ", {beforeALists, kKit, kPool}),
       false,
       "INFO(INAM:3 ICOP:4) " + kKitShape + " " + kPoolShape,
       {1, 2},
       0},
  };
}

// A name list that ends with a chunk its owner may hold (`last`).
Bytes nameEndingWith(const char* name, const Bytes& last) {
  return list("INFO", {chunk("INAM", text(name)), last});
}

// A chunk put in last in a name list with the sizes fixed leaves every size
// as the name list's size grown over its owner's last chunk would: where no
// pool table tells, it is a stray of the name list's, though its owner may
// hold one, and the owner gains no chunk that it never held.
std::vector<OwnerCase> chunkLastInANameCases() {
  const Bytes condition = chunk("cdl ", Bytes(12, 0));
  const Bytes identifier = chunk("dlid", Bytes(16, 3));
  const Bytes conditionedPiano = list(
      "ins ", {chunk("insh", le32({2, 0, 0})), list("lrgn", {joined(regions(2))}),
               list("lart", {chunk("art1", le32({8, 0}))}), nameEndingWith("Piano", condition)});
  const Bytes regionConditioned =
      list("rgn2", {chunk("rgnh", Bytes(14, 0)), chunk("wlnk", concat({Bytes(4, 0), le32({1, 0})})),
                    nameEndingWith("Low", condition)});
  const Bytes pianoWithANamedRegion =
      list("ins ", {chunk("insh", le32({2, 0, 0})), list("lrgn", {regionConditioned, region(1)}),
                    list("lart", {chunk("art1", le32({8, 0}))}),
                    list("INFO", {chunk("INAM", text("Piano"))})});
  const std::string collectionNamed = kHead + " " + kKitShape + " " + kPoolShape + " INFO(INAM:3)";
  return {
      {"ConditionLastInTheCollectionsName",
       riff("DLS ", {kColh, kKit, kPtbl, kPool, nameEndingWith("Set", condition)}),
       false,
       collectionNamed,
       {1, 2},
       1},
      {"IdentifierLastInTheCollectionsName",
       riff("DLS ", {kColh, kKit, kPtbl, kPool, nameEndingWith("Set", identifier)}),
       false,
       collectionNamed,
       {1, 2},
       1},
      {"ConditionLastInTheInstrumentList",
       riff("DLS ",
            {kColh, list("lins", {instrument("Piano", 2), instrument("Drums", 2), condition}),
             kPtbl, kPool}),
       false,
       kHead + " " + kKitShape + " " + kPoolShape,
       {1, 2},
       1},
      {"ConditionLastInThePool",
       riff("DLS ", {kColh, kKit, kPtbl, list("wvpl", {wave(1), wave(2), condition})}),
       false,
       kHead + " " + kKitShape + " " + kPoolShape,
       {1, 2},
       1},
      {"ConditionLastInAnInstrumentsName",
       collection(instruments({conditionedPiano, instrument("Drums", 2)}), kPool),
       false,
       kHead + " " + kKitShape + " " + kPoolShape,
       {1, 2},
       1},
      {"ConditionLastInARegionsName",
       collection(instruments({pianoWithANamedRegion, instrument("Drums", 2)}), kPool),
       false,
       kHead +
           " lins(ins (insh:12 lrgn(rgn2(rgnh:14 wlnk:12 INFO(INAM:3)) rgn2(rgnh:14 wlnk:12)) "
           "lart(art1:8) INFO(INAM:5)) " +
           kInstrument + ") " + kPoolShape,
       {1, 2},
       1},
  };
}

std::vector<OwnerCase> wholeCases() {
  const Bytes odd =
      list("ins ",
           {chunk("insh", le32({1, 0, 0})), chunk("xtra", Bytes(3, 1)),
            list("lrgn", {list("rgn ", {chunk("rgnh", Bytes(12, 0)), chunk("note", text("hi"))})}),
            list("mine", {chunk("abcd", Bytes(4, 2))})});
  const Bytes tagged = list("wave", {chunk("fmt ", Bytes(16, 1)), chunk("data", Bytes(7, 2)),
                                     chunk("bext", Bytes(10, 0)), chunk("smpl", Bytes(36, 0))});
  const std::vector<Bytes> taggedPool = {tagged, list("junk", {}), wave(3)};
  return {
      // The pool table gives the list of another type an entry too.
      {"UnknownItemsWhereTheyMayStand",
       riff("DLS ", {kColh, chunk("note", Bytes(2, 1)), instruments({odd}),
                     poolTable(offsetsOf(taggedPool, {0, 1, 2})), pool(taggedPool)}),
       true,
       "colh:4 note:2 ptbl:20 lins(ins (insh:12 xtra:3 lrgn(rgn (rgnh:12 note:2)) "
       "mine(abcd:4))) wvpl(wave(fmt :16 data:7 bext:10 smpl:36) junk() " +
           kWave + ")",
       {2, '-', 3},
       0},
      {"SamplesFollowedByTheirName",
       riff("DLS ",
            {kColh, pool({list("wave", {chunk("fmt ", Bytes(16, 1)), chunk("data", Bytes(9, 0)),
                                        list("INFO", {chunk("INAM", text("Low"))})})})}),
       true,
       "colh:4 wvpl(wave(fmt :16 data:9 INFO(INAM:3)))",
       {0},
       0},
  };
}

// The first 16 bytes of `item` zeroed: its list header and its first
// item's id, as a disk error leaves them.
Bytes headerZeroed(Bytes item) {
  std::fill(item.begin(), item.begin() + 16, u8{0});
  return item;
}

std::vector<OwnerCase> lostHeaderCases() {
  const Bytes drums = instrument("Drums", 2);
  const Bytes piano = instrument("Piano", 2);
  const Bytes lrgn = list("lrgn", {joined(regions(2))});
  const Bytes regionsLost = list("ins ", {chunk("insh", le32({2, 0, 0})), headerZeroed(lrgn),
                                          list("INFO", {chunk("INAM", text("Piano"))})});
  return {
      // The instruments after the first keep their list. The first one's
      // name, whole after its header, is one the collection may hold.
      {"InstrumentListHeaderZeroed",
       collection(headerZeroed(instruments({piano, drums})), kPool),
       false,
       kHead + " INFO(INAM:5) lins(" + kInstrument + ") " + kPoolShape,
       {1, 2},
       1},
      // The regions after the first keep their list.
      {"RegionListHeaderZeroed",
       collection(instruments({regionsLost, drums}), kPool),
       false,
       kHead + " lins(ins (insh:12 lrgn(rgn2(rgnh:14 wlnk:12)) INFO(INAM:5)) " + kInstrument +
           ") " + kPoolShape,
       {1, 2},
       1},
      // Zeros over the collection's header, the list's header and the
      // whole first instrument walk as empty chunks up to the last one, so
      // that the form's items seem to agree with its size: they are no
      // items, and the last instrument, whole, is read into a list of its
      // own rather than passed over as a stray.
      {"SectorZeroedUpToTheLastInstrument",
       [&] {
         // The zeros must be whole chunk headers: a first instrument of a
         // size that makes them so.
         Bytes first = piano;
         for (std::string name = "Piano"; (kColh.size() + 12 + first.size()) % 8 != 0;) {
           name += 'o';
           first = instrument(name.c_str(), 2);
         }
         Bytes image = collection(instruments({first, drums}), kPool);
         std::fill_n(image.begin() + 12, kColh.size() + 12 + first.size(), 0);
         return image;
       }(),
       false,
       "ptbl:16 lins(" + kInstrument + ") " + kPoolShape,
       {1, 2},
       1},
      // A pool's waves keep their positions: none is read out of its place.
      {"PoolHeaderZeroed",
       untabled(kKit, headerZeroed(kPool)),
       false,
       "colh:4 " + kKitShape,
       {},
       1},
  };
}

// The item with the size of its first chunk of the id given declared as
// given.
Bytes resizedFirst(const Bytes& item, const char* id, u32 declared) {
  const Bytes tag = text(id);
  const auto at = std::search(item.begin(), item.end(), tag.begin(), tag.end());
  const Bytes header = resized(Bytes(at, at + 8), declared);
  Bytes out = item;
  std::copy(header.begin(), header.end(), out.begin() + (at - item.begin()));
  return out;
}

// An instrument holding the header and the regions given, its articulation
// and its name.
Bytes instrumentHolding(const Bytes& header, const std::vector<Bytes>& held) {
  return list("ins ",
              {header, list("lrgn", {joined(held)}), list("lart", {chunk("art1", le32({8, 0}))}),
               list("INFO", {chunk("INAM", text("Piano"))})});
}

// A chunk whose fields take a fixed size or give it, declaring another, is
// read at that size where the items after it, walked at their declared
// sizes, stand in its list and end at the list's end; its siblings are
// read after it. Elsewhere its declared size stands.
std::vector<OwnerCase> fixedSizeCases() {
  const Bytes piano = instrument("Piano", 2);
  const auto kitWith = [&](const Bytes& first) {
    return collection(instruments({first, instrument("Drums", 2)}), kPool);
  };
  const std::string read = kHead + " " + kKitShape + " " + kPoolShape;
  const Bytes longHeader = instrumentHolding(chunk("insh", le32({2, 0, 0, 0})), regions(2));
  return {
      // Grown over the instrument list into the first region.
      {"CollectionHeaderGrownOverTheInstruments",
       riff("DLS ", {resized(kColh, 260), kKit, kPtbl, kPool}),
       false,
       read,
       {1, 2},
       0},
      // Its declared end is the next item's start: the items after its
      // fields tell its size.
      {"CollectionHeaderGrownOverExactlyTheInstruments",
       riff("DLS ", {resized(kColh, 4 + static_cast<u32>(kKit.size())), kKit, kPtbl, kPool}),
       false,
       read,
       {1, 2},
       0},
      {"InstrumentHeaderGrownOverItsRegions",
       kitWith(resizedFirst(piano, "insh", 28)),
       false,
       read,
       {1, 2},
       0},
      {"InstrumentHeaderShrunkIntoItsFields",
       kitWith(resizedFirst(piano, "insh", 4)),
       false,
       read,
       {1, 2},
       0},
      // Of its two sizes, the one its wave link follows.
      {"RegionHeaderGrownOverItsWaveLink",
       kitWith(resizedFirst(piano, "rgnh", 46)),
       false,
       read,
       {1, 2},
       0},
      {"WaveLinkShrunkIntoItsFields",
       kitWith(resizedFirst(piano, "wlnk", 0)),
       false,
       read,
       {1, 2},
       0},
      // Fields that count their items give the size: the pool table's
      // cues, an articulation's connections.
      {"PoolTableGrownOverThePool",
       riff("DLS ", {kColh, kKit, resized(kPtbl, sizeOf(kPtbl) + 40), kPool}),
       false,
       read,
       {1, 2},
       0},
      {"ConnectionsRunningPastTheirList",
       kitWith(resizedFirst(piano, "art1", 100)),
       false,
       read,
       {1, 2},
       0},
      // The bytes after its fields are no item: its size stands.
      {"InstrumentHeaderLongerThanItsFields",
       kitWith(longHeader),
       true,
       kHead + " lins(ins (insh:16 lrgn(2*rgn2(rgnh:14 wlnk:12)) lart(art1:8) INFO(INAM:5)) " +
           kInstrument + ") " + kPoolShape,
       {1, 2},
       0},
  };
}

// A name shrunk by a few bytes, in a list whose own size its parent's items
// confirm, leaves fewer bytes than an item header before the list's end:
// that stretch is passed over, the name keeps the size it declares and the
// items after the list stand where they did.
std::vector<OwnerCase> shrunkNameCases() {
  const Bytes name = list("INFO", {chunk("INAM", text(std::string("Stereo\0", 7)))});
  const Bytes fmt = chunk("fmt ", Bytes(16, 1));
  const Bytes data = chunk("data", Bytes(6, 3));
  const Bytes nameFirst = list("wave", {fmt, name, data});
  const Bytes nameLast = list("wave", {fmt, data, name});
  const auto pooled = [](const Bytes& first) {
    const std::vector<Bytes> waves = {first, wave(2)};
    return cuedCollection(waves, {0, 1});
  };
  const auto read = [](u32 nameSize) {
    return "colh:4 ptbl:16 " + kKitShape +
           " wvpl(wave(fmt :16 data:6 INFO(INAM:" + std::to_string(nameSize) + ")) " + kWave + ")";
  };
  // The name list's size leaves its name's pad byte out.
  Bytes padLeftOut = name;
  std::copy_n(le32({static_cast<u32>(name.size() - 9)}).begin(), 4, padLeftOut.begin() + 4);
  return {
      {"WaveNameListLeavingItsPadByteOut",
       pooled(list("wave", {fmt, padLeftOut, data})),
       false,
       read(7),
       {3, 2},
       0},
      {"LastWaveNameListLeavingItsPadByteOut",
       pooled(list("wave", {fmt, data, padLeftOut})),
       false,
       read(7),
       {3, 2},
       0},
      // One byte short of its odd size: its terminator and pad byte are left.
      {"WaveNameShrunkIntoItsPad",
       pooled(resizedFirst(nameFirst, "INAM", 6)),
       false,
       read(6),
       {3, 2},
       1},
      {"WaveNameShrunkBySixBytes",
       pooled(resizedFirst(nameFirst, "INAM", 2)),
       false,
       read(2),
       {3, 2},
       1},
      {"WaveNameShrunkBeforeTheWavesEnd",
       pooled(resizedFirst(nameLast, "INAM", 6)),
       false,
       read(6),
       {3, 2},
       1},
      {"InstrumentNameShrunkIntoItsPad",
       collection(
           instruments({resizedFirst(instrument("Piano", 2), "INAM", 4), instrument("Drums", 2)}),
           kPool),
       false,
       kHead + " lins(ins (insh:12 lrgn(2*rgn2(rgnh:14 wlnk:12)) lart(art1:8) INFO(INAM:4)) " +
           kInstrument + ") " + kPoolShape,
       {1, 2},
       1},
  };
}

std::vector<OwnerCase> ownerCases() {
  std::vector<OwnerCase> all;
  for (auto part :
       {regionAndInstrumentCases, waveCases, cuedPoolCases, infoCases, chunkLastInANameCases,
        wholeCases, lostHeaderCases, fixedSizeCases, shrunkNameCases}) {
    for (OwnerCase& c : part()) all.push_back(std::move(c));
  }
  return all;
}

class ItemsKeepTheirOwner : public testing::TestWithParam<OwnerCase> {};

TEST_P(ItemsKeepTheirOwner, LenientReadKeepsEachWholeItemUnderItsOwner) {
  const OwnerCase& c = GetParam();
  cError_SetError(0);
  RootPtr strict = read(c.image, false);
  EXPECT_EQ(strict != nullptr, c.strictReads);
  EXPECT_EQ(cError_GetLastError(), c.strictReads ? 0u : kNotDls);
  if (strict) {
    EXPECT_EQ(shape(strict.get()), c.tree);
    EXPECT_EQ(waveFills(strict.get()), c.waves);
    EXPECT_EQ(strict->itemsPassedOver, 0u);
  }
  cError_SetError(0);
  RootPtr lenient = read(c.image, true);
  ASSERT_NE(lenient, nullptr);
  EXPECT_EQ(cError_GetLastError(), c.strictReads ? 0u : kBeyondEnd);
  EXPECT_EQ(shape(lenient.get()), c.tree);
  EXPECT_EQ(waveFills(lenient.get()), c.waves);
  EXPECT_EQ(lenient->itemsPassedOver, c.passedOver);
  unsigned checksum = 0;
  EXPECT_EQ(countChunks(lenient.get(), checksum), lenient->chunksRead);
}

INSTANTIATE_TEST_SUITE_P(Collections, ItemsKeepTheirOwner, testing::ValuesIn(ownerCases()),
                         [](const testing::TestParamInfo<OwnerCase>& info) {
                           return info.param.name;
                         });

// Each entry of the pool table is read at its own offset, or at the amount
// that makes a run of entries land on wave starts (each counted in
// poolEntriesMended): the table confirms a wave whose extent is the spacing
// to the next entry. Where two entries claim one wave, the one the table
// tells more for keeps it; where it tells as much for both, neither does.
// The one wave no entry claims fills the one entry left with none between
// entries that kept theirs (counted too); an entry left with no wave gets an
// empty one, so that no other wave changes index. A strict read fails where
// the table and the pool disagree.
struct EntriesCase {
  std::string name;
  Bytes image;
  bool strictReads;
  Bytes waves;  // the sample byte of each wave in the pools (see waveFills)
  u32 entriesMended;
};

void PrintTo(const EntriesCase& c, std::ostream* out) { *out << c.name; }

std::vector<Bytes> wavesFilled(u8 first, u8 last, u32 samples = 6) {
  std::vector<Bytes> out;
  for (u32 fill = first; fill <= last; ++fill) out.push_back(wave(static_cast<u8>(fill), samples));
  return out;
}

Bytes tabled(const std::vector<Bytes>& waves, const std::vector<u32>& offsets) {
  return riff("DLS ", {kColh, kKit, poolTable(offsets), pool(waves)});
}

// The image with `count` bytes zeroed from `at` bytes after the pool's type
// (the pool stands last in the image).
Bytes zeroedInPool(Bytes image, const std::vector<Bytes>& waves, size_t at, size_t count) {
  const size_t poolStart = image.size() - joined(waves).size();
  std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(poolStart + at), count, 0);
  return image;
}

// The image with `added` put `at` bytes after the pool's type, no size
// fixed (the pool stands last in the image, or `tail` bytes before its end).
Bytes addedInPool(Bytes image, const std::vector<Bytes>& waves, size_t at, const Bytes& added,
                  size_t tail = 0) {
  const size_t poolStart = image.size() - tail - joined(waves).size();
  image.insert(image.begin() + static_cast<std::ptrdiff_t>(poolStart + at), added.begin(),
               added.end());
  return image;
}

// The image with the `bytes` bytes cut out `at` bytes after the pool's type,
// no size fixed (the pool stands `tail` bytes before the image's end).
Bytes cutFromPool(Bytes image, const std::vector<Bytes>& waves, size_t at, size_t bytes,
                  size_t tail) {
  const auto start =
      image.begin() + static_cast<std::ptrdiff_t>(image.size() - tail - joined(waves).size() + at);
  image.erase(start, start + static_cast<std::ptrdiff_t>(bytes));
  return image;
}

const Bytes kCollectionName = list("INFO", {chunk("INAM", text("Set"))});

// The collection with its name after its pool.
Bytes tabledAndNamed(const std::vector<Bytes>& waves, const std::vector<u32>& offsets) {
  return riff("DLS ", {kColh, kKit, poolTable(offsets), pool(waves), kCollectionName});
}

// The image with the header size of its pool table set to `headerSize`.
Bytes withTableHeaderSize(Bytes image, u32 headerSize) {
  const Bytes id = {'p', 't', 'b', 'l'};
  const auto table = std::search(image.begin(), image.end(), id.begin(), id.end());
  const Bytes size = le32({headerSize});
  std::copy(size.begin(), size.end(), table + 8);
  return image;
}

// Five waves of sizes that differ, so that the spacing of the table tells
// each from its neighbours.
std::vector<Bytes> unevenWaves() {
  std::vector<Bytes> waves;
  for (u8 fill = 1; fill <= 5; ++fill) waves.push_back(wave(fill, 2 + 4 * fill));
  return waves;
}

// The waves with one left out or a copy of another put in, the table left
// as it was.
std::vector<Bytes> without(std::vector<Bytes> waves, size_t at) {
  waves.erase(waves.begin() + static_cast<std::ptrdiff_t>(at));
  return waves;
}

std::vector<Bytes> withACopy(std::vector<Bytes> waves, size_t at, size_t of) {
  const Bytes copy = waves[of];
  waves.insert(waves.begin() + static_cast<std::ptrdiff_t>(at), copy);
  return waves;
}

// The waves with an item put in before wave `at`.
std::vector<Bytes> withAnItem(std::vector<Bytes> waves, size_t at, const Bytes& item) {
  waves.insert(waves.begin() + static_cast<std::ptrdiff_t>(at), item);
  return waves;
}

// The waves with the first one's samples taken out, its size fixed.
std::vector<Bytes> firstWithoutSamples(std::vector<Bytes> waves) {
  waves[0] = list("wave", {chunk("fmt ", Bytes(16, 1))});
  return waves;
}

// Whole waves deleted or inserted by a writer that left the pool table as it
// was: the entries after the change are read at the size of what changed.
std::vector<EntriesCase> shiftedEntriesCases() {
  const std::vector<Bytes> five = unevenWaves();
  const std::vector<u32> fiveAt = offsetsOf(five, {0, 1, 2, 3, 4});
  const std::vector<Bytes> two = wavesFilled(1, 2);
  const std::vector<u32> twoAt = offsetsOf(two, {0, 1});
  // The same waves, the shortest last.
  const std::vector<Bytes> shortestLast(five.rbegin(), five.rend());
  const std::vector<u32> shortestLastAt = offsetsOf(shortestLast, {0, 1, 2, 3, 4});
  const Bytes longName = list("INFO", {chunk("INAM", text("Ensemble"))});
  const Bytes fiveWithALongName =
      riff("DLS ", {kColh, kKit, poolTable(fiveAt), pool(five), longName});
  std::vector<u32> twoOffsetsLost = fiveAt;
  twoOffsetsLost[1] += 3;
  twoOffsetsLost[2] += 5;
  std::vector<u32> oneOffsetLost = fiveAt;
  oneOffsetLost[2] += 3;
  // The third entry's offset moved by what the third wave is longer than
  // the second: the spacing from the second entry is the third wave's
  // extent, but no run of entries goes on at that amount.
  std::vector<u32> movedByTheDifference = fiveAt;
  movedByTheDifference[2] += static_cast<u32>(five[2].size() - five[1].size());
  // The same for the fourth entry: at that amount it lands on the last
  // wave, and the last entry within it, which no wave put in moved there.
  std::vector<u32> fourthMovedByTheDifference = fiveAt;
  fourthMovedByTheDifference[3] += static_cast<u32>(five[3].size() - five[2].size());
  // Of four waves, the second and third entries moved 4 bytes on, the last
  // 8: read 4 bytes back the two land on their waves one after the other,
  // as if the first wave had shrunk by 4 bytes after the table was
  // written; the last is the one entry left past them.
  const std::vector<Bytes> four(five.begin(), five.begin() + 4);
  std::vector<u32> pastAShrunkWave = offsetsOf(four, {0, 1, 2, 3});
  pastAShrunkWave[1] += 4;
  pastAShrunkWave[2] += 4;
  pastAShrunkWave[3] += 8;
  // The same of five waves: the last entry stands on its wave as the
  // table gives it, where a wave that shrank would have moved it too.
  std::vector<u32> offAndBack = fiveAt;
  std::copy(pastAShrunkWave.begin(), pastAShrunkWave.end(), offAndBack.begin());
  // The first three entries moved 4 bytes on: read 4 bytes back they land
  // on their waves, but no wave stands before the first to have shrunk,
  // and no whole waves take 4 bytes.
  std::vector<u32> firstThreeMovedBy4 = fiveAt;
  for (size_t e = 0; e < 3; ++e) firstThreeMovedBy4[e] += 4;
  // The first entry moved past the pool's end, the second 8 bytes on and
  // the fourth 8 bytes back: no wave was taken out where the first offset
  // would land back on the pool, whose waves are as many as the offsets,
  // and the second alone tells no amount. The two lose their waves; the
  // fourth is the one entry left between landings.
  std::vector<u32> threeEntriesMovedApart = fiveAt;
  threeEntriesMovedApart[0] = 0xFFFFFFF0;
  threeEntriesMovedApart[1] += 8;
  threeEntriesMovedApart[3] -= 8;
  // Lists put into the third wave with the sizes fixed, nested one in the
  // other: the wave grew by their bytes after the table was written, and
  // the entries past it are read that far on, from the wave after it.
  std::vector<Bytes> thirdGrown = five;
  thirdGrown[2] = list("wave", {Bytes(five[2].begin() + 12, five[2].end()),
                                list("wave", {list("wave", {list("wave", {})})})});
  return {
      {"ListsPutIntoAWaveSizesFixed", tabled(thirdGrown, fiveAt), false, {1, 2, 3, 4, 5}, 2},
      {"WaveDeletedAtTheStart", tabled(without(five, 0), fiveAt), false, {'-', 2, 3, 4, 5}, 4},
      {"WaveDeletedInTheMiddle", tabled(without(five, 2), fiveAt), false, {1, 2, '-', 4, 5}, 2},
      // The entries before it stand in a run at their own offsets; the last
      // one, brought onto the last wave, in none.
      {"WaveDeletedAtTheEnd", tabled(without(five, 4), fiveAt), false, {1, 2, 3, 4, '-'}, 0},
      // The last entry lies past the pool's end: the spacing to it still
      // tells the extent of the wave before, which the last wave does not
      // have; at the deleted wave's size, the last entry lands on it.
      {"WaveDeletedBeforeTheLast", tabled(without(five, 3), fiveAt), false, {1, 2, 3, '-', 5}, 1},
      // Every entry after the first lies past the pool's end; together
      // they land on the waves at the size of what was taken out.
      {"SamplesTakenOutOfTheFirstWave",
       tabled(firstWithoutSamples(five), fiveAt),
       false,
       {'-', 2, 3, 4, 5},
       4},
      {"CopyInsertedAtTheStart",
       tabled(withACopy(five, 0, 2), fiveAt),
       false,
       {1, 2, 3, 4, 5, 3},
       5},
      {"CopyInsertedInTheMiddle",
       tabled(withACopy(five, 2, 0), fiveAt),
       false,
       {1, 2, 3, 4, 5, 1},
       3},
      // The last entry's offset lies within the copy, longer than the wave
      // after it: it still tells the copy an extent of another size.
      {"LongerCopyInsertedBeforeTheLastTwo",
       tabled(withACopy(five, 3, 4), fiveAt),
       false,
       {1, 2, 3, 4, 5, 5},
       2},
      {"CopyInsertedAtTheEnd", tabled(withACopy(five, 5, 1), fiveAt), false, {1, 2, 3, 4, 5, 2}, 0},
      // Put in at the last entry's offset with no size fixed, the copy
      // leaves the pool and the form short by its size, not the last
      // wave's: the last entry is read at the copy's size. The pool's
      // declared end falls in the last wave's samples, or in its header.
      {"CopyInsertedAtTheLastEntryNoSizeFixed",
       addedInPool(tabledAndNamed(five, fiveAt), five, fiveAt[4], five[0], kCollectionName.size()),
       false,
       {1, 2, 3, 4, 5, 1},
       1},
      {"CopyCuttingTheLastWavesHeaderNoSizeFixed",
       addedInPool(tabledAndNamed(five, fiveAt), five, fiveAt[4], five[3], kCollectionName.size()),
       false,
       {1, 2, 3, 4, 5, 4},
       1},
      // A copy longer than the last wave, put in at its entry with no size
      // fixed: the pool's declared end falls in the copy, and the last wave
      // stands whole past it, up to the form's end or the name after it.
      {"LongerCopyInsertedAtTheLastEntryNoSizeFixed",
       addedInPool(tabled(shortestLast, shortestLastAt), shortestLast, shortestLastAt[4],
                   shortestLast[0]),
       false,
       {5, 4, 3, 2, 1, 5},
       1},
      // A copy of the last wave put in before the third with no size
      // fixed, in a pool that ends the form: the pool's and the form's
      // declared ends fall where the fourth wave ends, and the last one
      // stands whole past them, in the bytes after the form.
      {"CopyOfTheLastPushingItPastTheFormNoSizeFixed",
       addedInPool(tabled(five, fiveAt), five, fiveAt[2], five[4]),
       false,
       {1, 2, 3, 4, 5, 5},
       3},
      {"LongerCopyInsertedBeforeTheNameNoSizeFixed",
       addedInPool(tabledAndNamed(shortestLast, shortestLastAt), shortestLast, shortestLastAt[4],
                   shortestLast[0], kCollectionName.size()),
       false,
       {5, 4, 3, 2, 1, 5},
       1},
      // Put into the third wave after its format with no size fixed, a
      // loop chunk straddles the wave's declared end: the entries after it
      // are read on from where the wave's items end, at the chunk's size.
      {"ChunkPutIntoAWaveNoSizeFixed",
       addedInPool(tabled(five, fiveAt), five, fiveAt[2] + 12 + 24,
                   chunk("wsmp", le32({20, 60, 0, 0, 0}))),
       false,
       {1, 2, 3, 4, 5},
       2},
      // Cut out of a wave with no size fixed, a chunk leaves the wave, the
      // pool and the form long by its size: the wave's declared end falls in
      // the next wave, which starts where the wave's items end. The entries
      // after it are read back by the chunk's size, the last one on the wave
      // ending that far short of the pool's end, where the collection's
      // name (longer than the chunk) reaches past it.
      {"FormatCutOutOfAWaveNoSizeFixed",
       cutFromPool(fiveWithALongName, five, fiveAt[2] + 12, 24, longName.size()),
       false,
       {1, 2, 3, 4, 5},
       2},
      {"SamplesCutOutOfTheFirstWaveNoSizeFixed",
       cutFromPool(fiveWithALongName, five, fiveAt[0] + 12 + 24, five[0].size() - 36,
                   longName.size()),
       false,
       {'-', 2, 3, 4, 5},
       4},
      {"OneEntryAndOneWaveLeftBetweenLandings",
       tabled(five, oneOffsetLost),
       false,
       {1, 2, 3, 4, 5},
       1},
      {"OffsetMovedByTheDifferenceOfTwoSizes",
       tabled(five, movedByTheDifference),
       false,
       {1, 2, 3, 4, 5},
       1},
      {"FourthOffsetMovedByTheDifferenceOfTwoSizes",
       tabled(five, fourthMovedByTheDifference),
       false,
       {1, 2, 3, 4, 5},
       1},
      {"TwoEntriesPastAWaveThatShrank", tabled(four, pastAShrunkWave), false, {1, 2, 3, 4}, 3},
      {"TwoEntriesOffByAnAmountTheEntriesPastThemAreNot",
       tabled(five, offAndBack),
       false,
       {1, '-', '-', '-', 5, 2, 3, 4},
       0},
      // Nothing tells which wave is whose: they lose their waves, which
      // follow.
      {"FirstThreeEntriesMovedByFewerBytesThanAWave",
       tabled(five, firstThreeMovedBy4),
       false,
       {'-', '-', '-', 4, 5, 1, 2, 3},
       0},
      {"ThreeEntriesMovedApart",
       tabled(five, threeEntriesMovedApart),
       false,
       {'-', '-', 3, 4, 5, 1, 2},
       1},
      // No amount brings them onto a wave, and nothing tells which wave is
      // whose: both lose their waves, which follow.
      {"TwoEntriesLeftBetweenLandings",
       tabled(five, twoOffsetsLost),
       false,
       {1, '-', '-', 4, 5, 2, 3},
       0},
      // The wave left is the first one's at its own offset, or the second's
      // brought back by the first's size: nothing tells which.
      {"TwoWavePoolLosingItsSecondWave", tabled({two[0]}, twoAt), false, {'-', '-', 1}, 0},
      {"TwoWavePoolLosingItsFirstWave", tabled({two[1]}, twoAt), false, {'-', '-', 2}, 0},
      // Of another size than the first, the wave left is the second's.
      {"TwoWavePoolLosingItsFirstWaveOfAnotherSize",
       tabled({five[1]}, offsetsOf(five, {0, 1})),
       false,
       {'-', 2},
       1},
  };
}

std::vector<EntriesCase> entriesCases() {
  const std::vector<Bytes> five = wavesFilled(1, 5);
  const std::vector<u32> fiveAt = offsetsOf(five, {0, 1, 2, 3, 4});
  // Ten waves of 1044 bytes; the sector ends in wave 6's samples.
  const std::vector<Bytes> ten = wavesFilled(1, 10, 1000);
  const size_t sectorAt = 2 * 1044 + 500;
  // Wave 2 loses the end of its samples, waves 3 to 6 their headers.
  const Bytes zeroedSector = zeroedInPool(
      tabled(ten, offsetsOf(ten, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})), ten, sectorAt, 4096);
  std::vector<u32> movedBy8 = fiveAt;
  movedBy8[2] += 8;
  std::vector<u32> outOfThePool = fiveAt;
  outOfThePool[3] = 0xFFFFFF00;
  // A flipped bit moves an entry past the pool's end, by less than the
  // pool's size: the wave after its own is no wave it could be brought
  // back to, and the entry after it keeps that wave.
  std::vector<u32> justPastThePool = fiveAt;
  justPastThePool[3] |= 0x100;
  // A flipped bit moves the first entry into a wave's samples, between two
  // offsets or after every other: the entry before it keeps its wave (in
  // the last wave, the stray offset tells nothing of its extent), and the
  // first wave is the one left.
  std::vector<u32> intoTheLastWave = fiveAt;
  intoTheLastWave[0] = fiveAt[4] + 16;
  std::vector<u32> intoAMiddleWave = fiveAt;
  intoAMiddleWave[0] = fiveAt[2] + 16;
  // B and C change places in the pool; the table still gives the offsets
  // of A B C D.
  const std::vector<Bytes> abcd = {wave(1), wave(2, 20), wave(3), wave(4)};
  const std::vector<Bytes> acbd = {wave(1), wave(3), wave(2, 20), wave(4)};
  const Bytes big = wave(0x11, 3000);
  const std::vector<Bytes> shrunk = {wave(1), resized(big, sizeOf(big) - 2048), wave(3)};
  const std::vector<Bytes> two = wavesFilled(1, 2);
  // The table's count cut below the entries its chunk's size holds; the
  // last counted entry moved into its own wave, where the wave after it
  // would end the pool as that entry's.
  std::vector<u32> intoItsOwnWave = fiveAt;
  intoItsOwnWave[3] += 4;
  const auto countCut = [](const std::vector<Bytes>& waves, const std::vector<u32>& offsets,
                           u32 count) {
    return riff("DLS ", {kColh, kKit, poolTableCounting(offsets, count), pool(waves)});
  };
  return {
      {"WholeTable", tabled(five, fiveAt), true, {1, 2, 3, 4, 5}, 0},
      {"EntriesInAnyOrder",
       tabled(five, offsetsOf(five, {2, 0, 1, 4, 3})),
       true,
       {3, 1, 2, 5, 4},
       0},
      // The waves after it move off their entries, and the pool's size is
      // too short for the last one, which is read whole.
      {"AChunkAddedInTheFirstWave",
       addedInPool(tabled(five, fiveAt), five, five[0].size(), chunk("note", Bytes(4, 7))),
       false,
       {1, 2, 3, 4, 5},
       4},
      // A chunk put in between the last two waves, the sizes fixed: the
      // last entry is read at the chunk's size, and counted.
      {"AChunkPutInBeforeTheLastWave",
       tabled(withAnItem(five, 4, chunk("INAM", text("Stray"))), fiveAt),
       false,
       {1, 2, 3, 4, 5},
       1},
      {"ZeroedWaveHeader",
       zeroedInPool(tabled(five, fiveAt), five, fiveAt[1], 16),
       false,
       {1, '-', 3, 4, 5},
       0},
      {"ZeroedSectorOverFourWaveHeaders",
       zeroedSector,
       false,
       {1, 2, '?', '-', '-', '-', '-', 8, 9, 10},
       0},
      // A header size that leaves no room for the entries counted: they
      // follow the table's own 8-byte header, as the chunk's size tells,
      // and the waves after the zeroed ones keep their entries.
      {"ZeroedSectorUnderATableWithItsHeaderSizeZeroed",
       withTableHeaderSize(zeroedSector, 0),
       false,
       {1, 2, '?', '-', '-', '-', '-', 8, 9, 10},
       0},
      {"ZeroedSectorUnderATableWithItsHeaderSizeOutOfStep",
       withTableHeaderSize(zeroedSector, 12),
       false,
       {1, 2, '?', '-', '-', '-', '-', 8, 9, 10},
       0},
      {"OffsetMovedBy8", tabled(five, movedBy8), false, {1, 2, 3, 4, 5}, 1},
      {"OffsetOutOfThePool", tabled(five, outOfThePool), false, {1, 2, 3, 4, 5}, 1},
      {"OffsetJustPastThePool", tabled(five, justPastThePool), false, {1, 2, 3, 4, 5}, 1},
      {"OffsetIntoTheLastWave", tabled(five, intoTheLastWave), false, {1, 2, 3, 4, 5}, 1},
      {"OffsetIntoAWaveInTheMiddle", tabled(five, intoAMiddleWave), false, {1, 2, 3, 4, 5}, 1},
      // The entry of B finds C at its offset, of another size than the
      // table gives: read at C's size, it lands on B. The entry of C lands
      // inside B, and at that amount on D, which the table gives the last
      // entry: it loses its wave, and C, claimed by none, follows.
      {"TwoWavesSwappedWithoutTheTable",
       tabled(acbd, offsetsOf(abcd, {0, 1, 2, 3})),
       false,
       {1, 2, '-', 4, 3},
       1},
      {"FewerEntriesThanWaves",
       tabled(five, offsetsOf(five, {0, 1, 2})),
       false,
       {1, 2, 3, 4, 5},
       0},
      // Where the pool holds a wave for each entry the table's size holds,
      // and those past the count each land alone on a wave start, they are
      // the table's: the count is the damaged field.
      {"CountCutBelowTheEntriesItsSizeHolds", countCut(five, fiveAt, 3), false, {1, 2, 3, 4, 5}, 0},
      {"CountCutAndAnEntryMovedIntoItsOwnWave",
       countCut(five, intoItsOwnWave, 4),
       false,
       {1, 2, 3, 4, 5},
       1},
      // An entry within the count moved onto the wave of the last, past it:
      // the last lands on the wave at its own position in the pool and
      // keeps it, and the moved entry takes the one wave left between its
      // neighbours'. A word past the count on another entry's wave, not at
      // its own position, is none of the table's.
      {"CountCutAndAnEntryMovedOntoTheWaveOfOnePastIt",
       countCut(five, offsetsOf(five, {0, 4, 2, 3, 4}), 4),
       false,
       {1, 2, 3, 4, 5},
       1},
      {"CountCutAndAWordPastItOnAnotherEntrysWave",
       countCut(five, offsetsOf(five, {0, 1, 2, 3, 1}), 4),
       false,
       {1, 2, 3, 4, 5},
       0},
      // The pool holds fewer waves than the size gives entries: the word
      // past the count is none of the table's.
      {"WordPastTheCountOnAnEntrysWave",
       countCut(wavesFilled(1, 4), offsetsOf(five, {0, 1, 2, 3, 0}), 4),
       true,
       {1, 2, 3, 4},
       0},
      {"MoreEntriesThanWaves",
       tabled(two, {fiveAt[0], fiveAt[1], fiveAt[2], fiveAt[3]}),
       false,
       {1, 2, '-', '-'},
       0},
      {"TwoEntriesOnOneWave",
       tabled(five, offsetsOf(five, {0, 1, 1, 3, 4})),
       false,
       {1, 2, 3, 4, 5},
       1},
      // The entry whose index is the wave's position keeps it; the first,
      // landing on nothing, takes the wave no entry claims.
      {"AnEntryMovedOntoTheNextWave",
       tabled(five, offsetsOf(five, {0, 2, 2, 3, 4})),
       false,
       {1, 2, 3, 4, 5},
       1},
      {"AnEntryMovedOntoAWaveBeforeIt",
       tabled(five, offsetsOf(five, {0, 1, 2, 1, 4})),
       false,
       {1, 2, 3, 4, 5},
       1},
      // Its samples run past its declared end up to the next wave in the
      // pool, which its entry does not come before.
      {"EntriesReversedAroundAShrunkWave",
       tabled(shrunk, offsetsOf(shrunk, {2, 1, 0})),
       false,
       {3, 0x11, 1},
       0},
      // The table gives the offsets of the first pool; its third entry lands
      // past it, not in the second pool, which is read in order.
      {"SecondPool",
       riff("DLS ", {kColh, kKit, poolTable(offsetsOf(five, {0, 1, 2})), pool(two),
                     pool(wavesFilled(3, 4))}),
       false,
       {1, 2, '-', 3, 4},
       0},
      {"EmptyPool", riff("DLS ", {kColh, kKit, poolTable(fiveAt), pool({})}), false, {}, 0},
  };
}

class PoolEntries : public testing::TestWithParam<EntriesCase> {};

TEST_P(PoolEntries, KeepTheirWavesOneByOne) {
  const EntriesCase& c = GetParam();
  RootPtr strict = read(c.image, false);
  EXPECT_EQ(strict != nullptr, c.strictReads);
  if (strict) {
    EXPECT_EQ(waveFills(strict.get()), c.waves);
  }
  RootPtr lenient = read(c.image, true);
  ASSERT_NE(lenient, nullptr);
  EXPECT_EQ(waveFills(lenient.get()), c.waves);
  EXPECT_EQ(lenient->poolEntriesMended, c.entriesMended);
  EXPECT_EQ("lins(" + shape(lenient->lists[0]) + ")", kKitShape);
  unsigned checksum = 0;
  EXPECT_EQ(countChunks(lenient.get(), checksum), lenient->chunksRead);
}

INSTANTIATE_TEST_SUITE_P(Collections, PoolEntries, testing::ValuesIn(entriesCases()),
                         [](const testing::TestParamInfo<EntriesCase>& info) {
                           return info.param.name;
                         });
INSTANTIATE_TEST_SUITE_P(ShiftedByAWholeWave, PoolEntries, testing::ValuesIn(shiftedEntriesCases()),
                         [](const testing::TestParamInfo<EntriesCase>& info) {
                           return info.param.name;
                         });

// The pool table is the chunk among the form's items whose entries land on
// the most wave starts: of two "ptbl" that land on as many, the later one (a
// writer that appended a new table left the old one before it). The others
// are passed over. A chunk whose id or count is damaged, or whose size is
// short of its entries, is read as the table where most of its entries land
// on wave starts, and its id is set back; where no table can be read, the
// pool is read in order. Each case is tried on a pool that holds its waves in
// the table's order and on one that holds them the other way round, where
// pool order gives every region another wave.
struct PoolTableCase {
  std::string name;
  Bytes image;
  bool strictReads;
  Bytes waves;             // the sample byte of each wave in the pool (see waveFills)
  std::string rootChunks;  // the root's chunks, as shape() writes them
  u32 passedOver;
  u32 idsMended;
};

void PrintTo(const PoolTableCase& c, std::ostream* out) { *out << c.name; }

// The chunks the root holds, as shape() writes them.
std::string rootChunks(const cDlsRoot* root) {
  cDlsList chunks = *root;
  chunks.listCount = 0;
  return shape(&chunks);
}

// The item with its id replaced.
Bytes withId(Bytes item, const char* id) {
  std::copy(id, id + 4, item.begin());
  return item;
}

// Three waves of sizes that differ, held by the pool in the order given
// (`reversed`: the last first), and the offsets of a table that gives them
// in their own order.
struct ThreeWaves {
  std::vector<Bytes> pool;
  std::vector<u32> offsets;
};

ThreeWaves threeWaves(bool reversed) {
  const std::vector<Bytes> uneven = unevenWaves();
  ThreeWaves three{{uneven.begin(), uneven.begin() + 3}, {}};
  if (reversed) std::reverse(three.pool.begin(), three.pool.end());
  three.offsets = reversed ? offsetsOf(three.pool, {2, 1, 0}) : offsetsOf(three.pool, {0, 1, 2});
  return three;
}

// The collection of the three waves with the chunks given between its
// instruments and its pool.
Bytes withTables(const ThreeWaves& three, std::initializer_list<Bytes> tables) {
  return riff("DLS ", {kColh, kKit, joined(tables), pool(three.pool)});
}

std::vector<PoolTableCase> poolTableCases(bool reversed) {
  const ThreeWaves three = threeWaves(reversed);
  const Bytes right = poolTable(three.offsets);
  // Stale tables: the table of the pool before its last wave was added,
  // which lands on fewer waves, and the right one with two entries traded,
  // which lands on as many.
  const Bytes beforeTheLastWave = poolTable({three.offsets[0], three.offsets[1]});
  const Bytes traded = poolTable({three.offsets[1], three.offsets[0], three.offsets[2]});
  const Bytes unreadable = poolTable({7, 9, 11});
  const Bytes landingOnOne = poolTable({three.offsets[0], 7, 9});
  const std::string head = "colh:4 ";
  const Bytes inOrder = {1, 2, 3};
  const Bytes poolOrder = reversed ? Bytes{3, 2, 1} : inOrder;
  return {
      {"StaleTableBeforeTheRightOne", withTables(three, {beforeTheLastWave, right}), false, inOrder,
       head + "ptbl:20", 1, 0},
      {"StaleTableLandingOnAsManyBeforeTheRightOne", withTables(three, {traded, right}), false,
       inOrder, head + "ptbl:20", 1, 0},
      {"TwoStaleTablesBeforeTheRightOne", withTables(three, {beforeTheLastWave, traded, right}),
       false, inOrder, head + "ptbl:20", 2, 0},
      {"StaleTableAfterTheRightOne", withTables(three, {right, beforeTheLastWave}), false, inOrder,
       head + "ptbl:20", 1, 0},
      {"TableIdWithABitFlipped", withTables(three, {withId(right, "ptbm")}), false, inOrder,
       head + "ptbl:20", 0, 1},
      // Its sizes agree: the count is mended with the collection.
      {"TableCountingOneTooMany", withTables(three, {poolTableCounting(three.offsets, 4)}), true,
       inOrder, head + "ptbl:20", 0, 0},
      {"TableSizeFourBytesShort", withTables(three, {resized(right, sizeOf(right) - 4)}), false,
       inOrder, head + "ptbl:20", 0, 0},
      {"TableIdDamagedAndNoEntryLanding", withTables(three, {withId(unreadable, "ptbm")}), true,
       poolOrder, head + "ptbm:20", 0, 0},
      {"ChunkOfAnotherIdLandingOnOneWaveOfThree", withTables(three, {withId(landingOnOne, "junk")}),
       true, poolOrder, head + "junk:20", 0, 0},
  };
}

class PoolTables : public testing::TestWithParam<PoolTableCase> {};

TEST_P(PoolTables, AreTheChunksWhoseEntriesLandOnTheWaves) {
  const PoolTableCase& c = GetParam();
  cError_SetError(0);
  RootPtr strict = read(c.image, false);
  EXPECT_EQ(strict != nullptr, c.strictReads);
  cError_SetError(0);
  RootPtr lenient = read(c.image, true);
  ASSERT_NE(lenient, nullptr);
  EXPECT_EQ(cError_GetLastError(), c.strictReads ? 0u : kBeyondEnd);
  EXPECT_EQ(waveFills(lenient.get()), c.waves);
  EXPECT_EQ(rootChunks(lenient.get()), c.rootChunks);
  EXPECT_EQ(lenient->itemsPassedOver, c.passedOver);
  EXPECT_EQ(lenient->idsMended, c.idsMended);
  EXPECT_EQ("lins(" + shape(lenient->lists[0]) + ")", kKitShape);
  unsigned checksum = 0;
  EXPECT_EQ(countChunks(lenient.get(), checksum), lenient->chunksRead);
}

INSTANTIATE_TEST_SUITE_P(PoolInTheTablesOrder, PoolTables, testing::ValuesIn(poolTableCases(false)),
                         [](const testing::TestParamInfo<PoolTableCase>& info) {
                           return info.param.name;
                         });
INSTANTIATE_TEST_SUITE_P(PoolInTheOtherOrder, PoolTables, testing::ValuesIn(poolTableCases(true)),
                         [](const testing::TestParamInfo<PoolTableCase>& info) {
                           return info.param.name;
                         });

// Bytes lost or put in inside a wave, no size fixed (a short read, a text
// mode transfer, a download resumed at the wrong place): each wave is found
// where its header stands, so that none takes in the next one's header. The
// wave that lost or gained bytes keeps what it holds, its name among it,
// and is noted as read that much shorter or longer; the pool table's
// entries after it are read that much further back or on.
struct MovedBytesCase {
  std::string name;
  Bytes image;
  std::string pool;  // the pool's shape (see shape)
  Bytes waves;       // see waveFills
  u32 entriesMended;
  std::vector<std::pair<u32, s32>> resized;  // wave position in the pool, bytes more read
};

void PrintTo(const MovedBytesCase& c, std::ostream* out) { *out << c.name; }

Bytes namedWave(u8 fill, u32 samples) {
  return list("wave", {chunk("fmt ", Bytes(16, 1)), chunk("data", Bytes(samples, fill)),
                       list("INFO", {chunk("INAM", text("Wave"))})});
}

// Five named waves of sizes that differ.
std::vector<Bytes> namedWaves() {
  std::vector<Bytes> waves;
  for (u8 fill = 1; fill <= 5; ++fill) waves.push_back(namedWave(fill, 4 + 4 * fill));
  return waves;
}

// Where the samples of wave `w` begin in a collection of `waves`, named.
size_t samplesOf(const Bytes& image, const std::vector<Bytes>& waves, size_t w) {
  const size_t poolStart = image.size() - joined(waves).size() - kCollectionName.size();
  size_t at = poolStart;
  for (size_t i = 0; i < w; ++i) at += waves[i].size();
  return at + 12 + 24 + 8;
}

Bytes withBytesLost(Bytes image, size_t at, size_t count) {
  image.erase(image.begin() + static_cast<std::ptrdiff_t>(at),
              image.begin() + static_cast<std::ptrdiff_t>(at + count));
  return image;
}

Bytes withZerosPutIn(Bytes image, size_t at, size_t count) {
  image.insert(image.begin() + static_cast<std::ptrdiff_t>(at), count, 0);
  return image;
}

std::vector<MovedBytesCase> movedBytesCases() {
  const std::vector<Bytes> five = namedWaves();
  const std::vector<u32> fiveAt = offsetsOf(five, {0, 1, 2, 3, 4});
  const Bytes whole = tabledAndNamed(five, fiveAt);
  const Bytes inOrder = riff("DLS ", {kColh, kKit, pool(five), kCollectionName});
  const auto waveShape = [](u32 samples) {
    return "wave(fmt :16 data:" + std::to_string(samples) + " INFO(INAM:4))";
  };
  const auto poolShape = [&](u32 second, u32 third) {
    return "wvpl(" + waveShape(8) + " " + waveShape(second) + " " + waveShape(third) + " " +
           waveShape(20) + " " + waveShape(24) + ")";
  };
  // A byte lost inside each of the first four waves: each entry after one
  // is off by one more.
  Bytes oneInEach = whole;
  for (size_t w = 4; w-- > 0;) oneInEach = withBytesLost(oneInEach, samplesOf(whole, five, w), 1);
  const std::string eachShort = "wvpl(" + waveShape(7) + " " + waveShape(11) + " " + waveShape(15) +
                                " " + waveShape(19) + " " + waveShape(24) + ")";
  return {
      {"TwoBytesLostInsideASample",
       withBytesLost(whole, samplesOf(whole, five, 1) + 3, 2),
       poolShape(10, 16),
       {1, 2, 3, 4, 5},
       3,
       {{1, -2}}},
      {"ZerosPutIntoASample",
       withZerosPutIn(whole, samplesOf(whole, five, 1) + 3, 40),
       poolShape(52, 16),
       {1, '?', 3, 4, 5},
       3,
       {{1, 40}}},
      {"OneByteLostInsideEachWave",
       oneInEach,
       eachShort,
       {1, 2, 3, 4, 5},
       4,
       {{0, -1}, {1, -1}, {2, -1}, {3, -1}}},
      {"BytesLostInsideAWaveReadInOrder",
       withBytesLost(inOrder, samplesOf(inOrder, five, 1), 2),
       poolShape(10, 16),
       {1, 2, 3, 4, 5},
       0,
       {{1, -2}}},
  };
}

class MovedBytes : public testing::TestWithParam<MovedBytesCase> {};

TEST_P(MovedBytes, LeaveEveryOtherWaveWholeAtItsEntry) {
  const MovedBytesCase& c = GetParam();
  EXPECT_EQ(read(c.image, false), nullptr);
  RootPtr lenient = read(c.image, true);
  ASSERT_NE(lenient, nullptr);
  const cDlsList* wavePool = cDls_GetCollectionPool(lenient.get());
  ASSERT_NE(wavePool, nullptr);
  EXPECT_EQ("wvpl(" + shape(wavePool) + ")", c.pool);
  EXPECT_EQ(waveFills(lenient.get()), c.waves);
  EXPECT_EQ(lenient->poolEntriesMended, c.entriesMended);
  std::vector<std::pair<u32, s32>> resized;
  for (u32 n = 0; n < lenient->resizedCount; ++n) {
    cDlsList** const begin = wavePool->lists;
    const auto at = std::find(begin, begin + wavePool->listCount, lenient->resized[n].list);
    resized.emplace_back(static_cast<u32>(at - wavePool->lists), lenient->resized[n].by);
  }
  std::sort(resized.begin(), resized.end());
  EXPECT_EQ(resized, c.resized);
}

INSTANTIATE_TEST_SUITE_P(InsideAWave, MovedBytes, testing::ValuesIn(movedBytesCases()),
                         [](const testing::TestParamInfo<MovedBytesCase>& info) {
                           return info.param.name;
                         });

// An item copied in after itself with no size fixed (its list, the list's
// ancestors and the form keep their sizes) leaves its list too short for
// what it holds. The list reads on past its declared end while the next
// item is of a type named as standing in it but not in its parent, and so
// do its ancestors: the lenient read gives the tree of the same collection
// written with every size fixed, the copy inside its list, and no other
// instrument or wave loses anything.
struct GrownCase {
  std::string name;
  Bytes copied;  // an item the collection below holds once
};

void PrintTo(const GrownCase& c, std::ostream* out) { *out << c.name; }

Bytes keyedRegion(u16 low, u32 wave) {
  return list("rgn2", {chunk("rgnh", le16({low, static_cast<u16>(low + 10), 0, 127, 0, 0, 0})),
                       chunk("wlnk", concat({Bytes(4, 0), le32({1, wave})}))});
}

Bytes keyedInstrument(const char* name, u16 low) {
  return list("ins ", {chunk("insh", le32({2, 0, low})),
                       list("lrgn", {keyedRegion(low, 0), keyedRegion(low + 20, 1)}),
                       list("lart", {chunk("art1", le32({8, low}))}),
                       list("INFO", {chunk("INAM", text(name))})});
}

// Three instruments, two waves and the collection's name.
Bytes keyedCollection() {
  const std::vector<Bytes> waves = {wave(1), wave(2)};
  return riff("DLS ", {kColh,
                       list("lins", {keyedInstrument("Piano", 0), keyedInstrument("Strings", 40),
                                     keyedInstrument("Drums", 80)}),
                       poolTable(offsetsOf(waves, {0, 1})), pool(waves),
                       list("INFO", {chunk("INAM", text("Set"))})});
}

u32 sizeAt(const Bytes& image, size_t at) {
  return static_cast<u32>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 |
                          static_cast<u32>(image[at + 3]) << 24);
}

void setSizeAt(Bytes& image, size_t at, u32 size) {
  for (size_t i = 0; i < 4; ++i) image[at + i] = static_cast<u8>(size >> (8 * i));
}

// Adds `grow` to the declared size of each list among the items in
// [from, to) that holds the bytes [at, end), and of the lists within it.
void growListsHolding(Bytes& image, size_t from, size_t to, size_t at, size_t end, u32 grow) {
  for (size_t item = from; item + 8 <= to;) {
    const u32 size = sizeAt(image, item + 4);
    const size_t itemEnd = item + 8 + size;
    if (fourcc(C_FOURCC(image[item], image[item + 1], image[item + 2], image[item + 3])) ==
            "LIST" &&
        item < at && itemEnd >= end) {
      growListsHolding(image, item + 12, itemEnd, at, end, grow);
      setSizeAt(image, item + 4, size + grow);
    }
    item = itemEnd + (size & 1u);
  }
}

// The offset of the first copy of `item` in the image.
size_t offsetOf(const Bytes& image, const Bytes& item) {
  return static_cast<size_t>(std::search(image.begin(), image.end(), item.begin(), item.end()) -
                             image.begin());
}

// `image` with `inserted` put `into` bytes into the first copy of `item`
// (found by its bytes); the form and the lists holding `item` grow with it
// when `sized`.
Bytes insertedIn(Bytes image, const Bytes& item, size_t into, const Bytes& inserted, bool sized) {
  const size_t at = offsetOf(image, item);
  const u32 grow = static_cast<u32>(inserted.size());
  if (sized) {
    setSizeAt(image, 4, sizeAt(image, 4) + grow);
    growListsHolding(image, 12, image.size(), at, at + item.size(), grow);
  }
  image.insert(image.begin() + static_cast<std::ptrdiff_t>(at + into), inserted.begin(),
               inserted.end());
  return image;
}

// The collection with `inserted` put into `item`, as insertedIn.
Bytes insertedInto(const Bytes& item, size_t into, const Bytes& inserted, bool sized) {
  return insertedIn(keyedCollection(), item, into, inserted, sized);
}

// The collection with `inserted` inserted after `item`.
Bytes withInserted(const Bytes& item, const Bytes& inserted, bool sized) {
  return insertedInto(item, item.size(), inserted, sized);
}

// The collection with a copy of `item` inserted after it.
Bytes withCopy(const Bytes& item, bool sized) { return withInserted(item, item, sized); }

// `image` without `item` (found by its bytes); the form and the lists
// holding it shrink with it when `sized`.
Bytes withoutIn(Bytes image, const Bytes& item, bool sized) {
  const size_t at = offsetOf(image, item);
  const u32 shrink = 0u - static_cast<u32>(item.size());
  if (sized) {
    setSizeAt(image, 4, sizeAt(image, 4) + shrink);
    growListsHolding(image, 12, image.size(), at, at + item.size(), shrink);
  }
  image.erase(image.begin() + static_cast<std::ptrdiff_t>(at),
              image.begin() + static_cast<std::ptrdiff_t>(at + item.size()));
  return image;
}

// The collection without `item`, as withoutIn.
Bytes without(const Bytes& item, bool sized) { return withoutIn(keyedCollection(), item, sized); }

// Expects `image` to fail a strict read and a lenient read to give the
// tree and samples a lenient read of `reference` gives, `passedOver` items
// passed over.
void expectReadAs(const Bytes& image, const Bytes& reference, u32 passedOver) {
  RootPtr whole = read(reference, true);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(read(image, false), nullptr);
  RootPtr lenient = read(image, true);
  ASSERT_NE(lenient, nullptr);
  EXPECT_EQ(shape(lenient.get()), shape(whole.get()));
  EXPECT_EQ(waveFills(lenient.get()), waveFills(whole.get()));
  EXPECT_EQ(lenient->itemsPassedOver, passedOver);
}

// A list too short for its type takes its type's bytes: what follows them is
// the next item, no pad byte, though the list's size is odd.
TEST(ListsOfOddSize, TooShortForTheirTypeLeaveTheNextItemWhole) {
  const auto kit = [](u32 articulationSize) {
    const Bytes piano =
        list("ins ", {chunk("insh", le32({2, 0, 0})), list("lrgn", {joined(regions(2))}),
                      list("INFO", {chunk("INAM", text("Piano"))}),
                      resized(list("lar2", {}), articulationSize)});
    return collection(instruments({piano, instrument("Drums", 2)}), kPool);
  };
  expectReadAs(kit(3), kit(4), 0);
}

// A list one byte short of its last item, which ends with an even chunk:
// the byte past its declared end is that chunk's, no pad byte, and the
// item is read whole.
TEST(ListsOfOddSize, OneByteShortOfAnEvenLastChunkKeepItWhole) {
  const Bytes kit = instruments({instrument("Piano", 2), instrument("Drum", 2)});
  ASSERT_EQ(kit.size() % 2, 0u);
  const Bytes whole = collection(kit, kPool);
  expectReadAs(collection(resized(kit, static_cast<u32>(kit.size() - 9)), kPool), whole, 0);
}

class GrownLists : public testing::TestWithParam<GrownCase> {};

TEST_P(GrownLists, ReadOnToTheirLastItem) {
  const GrownCase& c = GetParam();
  const Bytes grown = withCopy(c.copied, false);
  const Bytes sized = withCopy(c.copied, true);
  ASSERT_NE(grown, keyedCollection()) << "the item is not in the collection";
  expectReadAs(grown, sized, 0);
}

INSTANTIATE_TEST_SUITE_P(
    CopiedItems, GrownLists,
    testing::Values(
        GrownCase{"LastRegionInItsRegionList", keyedRegion(60, 1)},
        GrownCase{"FirstRegionInItsRegionList", keyedRegion(40, 0)},
        GrownCase{"LinkInItsRegion", chunk("wlnk", concat({Bytes(4, 0), le32({1, 0})}))},
        GrownCase{"ConnectionsInTheirArticulation", chunk("art1", le32({8, 40}))},
        GrownCase{"ArticulationInItsInstrument", list("lart", {chunk("art1", le32({8, 40}))})},
        GrownCase{"InfoInItsInstrument", list("INFO", {chunk("INAM", text("Strings"))})},
        GrownCase{"InstrumentInItsList", keyedInstrument("Strings", 40)},
        GrownCase{"FirstInstrumentInItsList", keyedInstrument("Piano", 0)},
        GrownCase{"LastWaveInThePool", wave(2)},
        // Both regions copied: the copy of the last one reaches past its
        // instrument's declared end too, every ancestor short by as much.
        GrownCase{"RegionsPushedPastTheirInstrument",
                  concat({keyedRegion(40, 0), keyedRegion(60, 1)})},
        // A chunk copied in before the last chunk of its list: that one
        // straddles or follows the list's declared end.
        GrownCase{"HeaderInItsRegion", chunk("rgnh", le16({60, 70, 0, 127, 0, 0, 0}))},
        GrownCase{"HeaderInItsInstrument", chunk("insh", le32({2, 0, 40}))}),
    [](const testing::TestParamInfo<GrownCase>& info) { return info.param.name; });

// A region of another instrument put after an instrument's last region,
// its sizes fixed or not, is read into that instrument's region list, as
// the file stands; the mending tells from the instrument's count that it is
// a copy put there (see test_dls_mend.cpp).
TEST(RegionsCopiedFromAnotherInstrument, AreReadIntoTheRegionListWithSizesFixedOrNot) {
  RootPtr sized = read(withInserted(keyedRegion(60, 1), keyedRegion(80, 0), true), true);
  RootPtr grown = read(withInserted(keyedRegion(60, 1), keyedRegion(80, 0), false), true);
  ASSERT_NE(sized, nullptr);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(shape(cDls_GetCollectionInstruments(sized.get())->lists[1]),
            "insh:12 lrgn(3*rgn2(rgnh:14 wlnk:12)) lart(art1:8) INFO(INAM:7)");
  EXPECT_EQ(shape(grown.get()), shape(sized.get()));
  EXPECT_EQ(grown->itemsPassedOver, 0u);
}

// A chunk put in with no size fixed leaves its list and every ancestor
// short by its size, so that the last region runs past its region list's
// declared end, and past its instrument's too where the instrument's tail
// after its regions is shorter than the chunk (or ends there, its own last
// list at the instrument's declared end, where that tail is as long). A
// chunk put between two regions cannot stand there: it is a stray that
// costs itself only, never a second sample chunk unlike the one the region
// before it holds; one put inside a region is that region's. Either way the
// last region is read whole and the instrument keeps its tail.
struct ShortListCase {
  std::string name;
  Bytes image;
  Bytes reference;  // the collection read as the lenient read should read the image
  u32 passedOver;
};

void PrintTo(const ShortListCase& c, std::ostream* out) { *out << c.name; }

// A region with a sample chunk (of its own unity note) and an articulation.
Bytes sampledRegion(u16 low, u32 wave) {
  return list("rgn2", {chunk("rgnh", le16({low, static_cast<u16>(low + 10), 0, 127, 0, 0, 0})),
                       chunk("wsmp", le32({20, 60u + low, 0, 0, 0})),
                       chunk("wlnk", concat({Bytes(4, 0), le32({1, wave})})),
                       list("lar2", {chunk("art2", le32({8, 0}))})});
}

// Two instruments of two such regions each, whose last item, after their
// region lists, is `tail`.
Bytes sampledCollection(const Bytes& tail) {
  const auto instrument = [&](u16 low) {
    return list("ins ", {chunk("insh", le32({2, 0, low})),
                         list("lrgn", {sampledRegion(low, 0), sampledRegion(low + 20, 1)}), tail});
  };
  const std::vector<Bytes> waves = {wave(1), wave(2)};
  return riff("DLS ", {kColh, list("lins", {instrument(0), instrument(40)}),
                       poolTable(offsetsOf(waves, {0, 1})), pool(waves)});
}

// The keyed collection whose last instrument, "Kit", ends with its region
// list: the region list, the instrument and the instrument list end
// together.
Bytes kitLastCollection() {
  const Bytes kit = list("ins ", {chunk("insh", le32({2, 0x80000000u, 0})),
                                  list("lrgn", {keyedRegion(90, 0), keyedRegion(110, 1)})});
  const std::vector<Bytes> waves = {wave(1), wave(2)};
  return riff(
      "DLS ",
      {kColh, list("lins", {keyedInstrument("Piano", 0), keyedInstrument("Strings", 40), kit}),
       poolTable(offsetsOf(waves, {0, 1})), pool(waves),
       list("INFO", {chunk("INAM", text("Set"))})});
}

// An item put in with no size fixed where the lists holding it end
// together with the instrument list, or the instrument list holds it
// itself: no list's items but the form's tell that they are short, and the
// form, declared to end short of the image by as much, tells it. A chunk
// put after the middle instrument pushes the last one past the instrument
// list's end; a second link put before the link of the last instrument's
// first region pushes that link past the region's end, and the last region
// past the region list's, the instrument's and the instrument list's. The
// chunk after the region's declared end is the stray: the region keeps the
// link its size holds (the file reads the same whichever of the two was
// put in). Either way the stray costs itself only, and the next instrument
// or region is read whole.
std::vector<ShortListCase> putInWhereListsEndTogetherCases() {
  const Bytes middle = keyedInstrument("Strings", 40);
  const Bytes keyed = keyedCollection();
  const Bytes kitFirstRegion = keyedRegion(90, 0);
  const Bytes kitLast = kitLastCollection();
  const size_t afterTheHeader = 12 + chunk("rgnh", Bytes(14, 0)).size();
  return {
      {"HeaderAfterTheMiddleInstrument",
       insertedIn(keyed, middle, middle.size(), chunk("insh", le32({2, 0, 0})), false), keyed, 1},
      {"NameAfterTheMiddleInstrument",
       insertedIn(keyed, middle, middle.size(), chunk("INAM", text("Looped")), false), keyed, 1},
      {"LinkBeforeTheLinkOfARegionThatEndsWithItsLists",
       insertedIn(kitLast, kitFirstRegion, afterTheHeader,
                  chunk("wlnk", concat({Bytes(4, 0), le32({1, 1})})), false),
       kitLast, 1},
  };
}

std::vector<ShortListCase> shortListCases() {
  // As long as the articulation tail (28 bytes); the name tail is 24.
  const Bytes articulation = list("lar2", {chunk("art2", le32({8, 0}))});
  const Bytes name = list("INFO", {chunk("INAM", text("Bass"))});
  const Bytes unlike = chunk("wsmp", le32({20, 72, 0, 0, 0}));
  const Bytes firstRegion = sampledRegion(0, 0);
  const Bytes firstSample = chunk("wsmp", le32({20, 60, 0, 0, 0}));
  std::vector<ShortListCase> out;
  for (const auto& [tailName, tail] : {std::pair{"BeforeAnArticulationAsLong", articulation},
                                       std::pair{"BeforeAShorterName", name}}) {
    const Bytes whole = sampledCollection(tail);
    const std::string suffix = tailName;
    out.push_back({"SampleBetweenRegions" + suffix,
                   insertedIn(whole, firstRegion, firstRegion.size(), unlike, false), whole, 1});
    out.push_back({"SampleCopiedInARegion" + suffix,
                   insertedIn(whole, firstSample, firstSample.size(), firstSample, false),
                   insertedIn(whole, firstSample, firstSample.size(), firstSample, true), 0});
  }
  // A name put in after the instrument's name list, unlike the name that
  // list holds, runs past the instrument's declared end (its empty
  // articulation after the name is shorter): a stray that costs itself
  // only, the articulation read after it and the next instrument whole.
  const Bytes namedTail = concat({name, list("lar2", {})});
  const Bytes named = sampledCollection(namedTail);
  out.push_back({"NameAfterTheNameList",
                 insertedIn(named, name, name.size(), chunk("INAM", text("Looped")), false), named,
                 1});
  for (ShortListCase& endingTogether : putInWhereListsEndTogetherCases()) {
    out.push_back(std::move(endingTogether));
  }
  return out;
}

class ShortLists : public testing::TestWithParam<ShortListCase> {};

TEST_P(ShortLists, ReadTheirLastRegionWhole) {
  const ShortListCase& c = GetParam();
  expectReadAs(c.image, c.reference, c.passedOver);
}

INSTANTIATE_TEST_SUITE_P(ItemsPutIn, ShortLists, testing::ValuesIn(shortListCases()),
                         [](const testing::TestParamInfo<ShortListCase>& info) {
                           return info.param.name;
                         });

// Two instruments whose names are shorter than what stands before them:
// "Bass" has an articulation of two connections; "Kit" has none, and its
// name follows its last region, whose sample chunk and articulation are
// each longer than the name.
Bytes namesAfterLongerItems() {
  const Bytes region = list(
      "rgn2", {chunk("rgnh", le16({0, 127, 0, 127, 0, 0, 0})),
               chunk("wsmp", le32({20, 60, 0, 0, 0})), list("lar2", {chunk("art2", le32({8, 0}))}),
               chunk("wlnk", concat({Bytes(4, 0), le32({1, 1})}))});
  const Bytes kit = list("ins ", {chunk("insh", le32({1, 0x80000000u, 0})), list("lrgn", {region}),
                                  list("INFO", {chunk("INAM", text("Kit"))})});
  const Bytes bass =
      list("ins ", {chunk("insh", le32({1, 0, 33})), list("lrgn", {keyedRegion(0, 0)}),
                    list("lart", {chunk("art1", le32({8, 2, 0, 0, 0, 0, 0, 0}))}),
                    list("INFO", {chunk("INAM", text("Bass"))})});
  const std::vector<Bytes> waves = {wave(1), wave(2)};
  return riff("DLS ", {chunk("colh", le32({2})), list("lins", {bass, kit}),
                       poolTable(offsetsOf(waves, {0, 1})), pool(waves)});
}

// Two instruments whose long names stand right after their region lists,
// before their articulations: a region (54 bytes) is longer than a name
// list (46) and shorter than the name and articulation lists together.
Bytes namesBeforeArticulations() {
  const auto instrument = [](const char* name, u16 low) {
    return list("ins ", {chunk("insh", le32({2, 0, low})),
                         list("lrgn", {keyedRegion(low, 0), keyedRegion(low + 20, 1)}),
                         list("INFO", {chunk("INAM", text(name))}),
                         list("lart", {chunk("art1", le32({8, low}))})});
  };
  const std::vector<Bytes> waves = {wave(1), wave(2)};
  return riff("DLS ", {kColh,
                       list("lins", {instrument("Strings, bowed and plucked", 0),
                                     instrument("Winds, breathed and reeded", 40)}),
                       poolTable(offsetsOf(waves, {0, 1})), pool(waves)});
}

// An item deleted from a region with no size fixed leaves the region list
// and its ancestors declared longer than what they hold: the region list's
// declared bytes reach into its instrument's articulation and name, which
// stay the instrument's (the tail rule). From the last region, the
// instrument's articulation or name, which may stand in a region too, runs
// past the region's declared end or, shorter than the bytes lost, ends
// before it where the region's items from it do not end there: every
// ancestor long by as much tells it is the instrument's (the left-out rule).
// So with the connections of the region's articulation, which the name
// follows too, and those of the instrument's. A region deleted before the
// last one leaves the instrument's name, shorter than it, inside the region
// list's declared bytes, and the articulation after the name straddling
// their end: neither is grown into the last region, every ancestor long by
// the region's bytes (the left-out rule). A list standing astray
// among the regions, with every size fixed, is passed over: no region gains it. The lenient read
// gives the tree of the collection `reference` gives.
struct LeftOutCase {
  std::string name;
  Bytes image;
  Bytes reference;  // read leniently for the tree expected
  u32 passedOver;
};

void PrintTo(const LeftOutCase& c, std::ostream* out) { *out << c.name; }

std::vector<LeftOutCase> leftOutCases() {
  const Bytes firstLink = chunk("wlnk", concat({Bytes(4, 0), le32({1, 0})}));
  const Bytes firstHeader = chunk("rgnh", le16({0, 10, 0, 127, 0, 0, 0}));
  const Bytes lastPianoLink = chunk("wlnk", concat({Bytes(4, 0), le32({1, 1})}));
  const Bytes lastStringsHeader = chunk("rgnh", le16({60, 70, 0, 127, 0, 0, 0}));
  const Bytes lastKitRegion = keyedRegion(100, 1);
  const Bytes stray = list("lar2", {chunk("art2", le32({8, 0}))});
  const Bytes named = namesAfterLongerItems();
  const Bytes connections = chunk("art1", le32({8, 2, 0, 0, 0, 0, 0, 0}));
  const Bytes sample = chunk("wsmp", le32({20, 60, 0, 0, 0}));
  const Bytes articulation = list("lar2", {chunk("art2", le32({8, 0}))});
  const Bytes namedFirst = namesBeforeArticulations();
  return {
      {"LastRegionOfTheFirstInstrument", without(keyedRegion(20, 1), false),
       without(keyedRegion(20, 1), true), 0},
      {"LastRegionOfTheLastInstrument", without(lastKitRegion, false), without(lastKitRegion, true),
       0},
      {"FirstRegionOfTheMiddleInstrument", without(keyedRegion(40, 0), false),
       without(keyedRegion(40, 0), true), 0},
      {"LinkOfARegion", without(firstLink, false), without(firstLink, true), 0},
      {"HeaderOfARegion", without(firstHeader, false), without(firstHeader, true), 0},
      {"LinkOfTheLastRegion", without(lastPianoLink, false), without(lastPianoLink, true), 0},
      {"HeaderOfTheLastRegion", without(lastStringsHeader, false), without(lastStringsHeader, true),
       0},
      {"ArticulationAstrayAmongTheRegions", withInserted(keyedRegion(0, 0), stray, true),
       keyedCollection(), 1},
      {"SampleLongerThanTheNameAfterIt", withoutIn(named, sample, false),
       withoutIn(named, sample, true), 0},
      {"ArticulationLongerThanTheNameAfterIt", withoutIn(named, articulation, false),
       withoutIn(named, articulation, true), 0},
      {"ConnectionsOfTheLastRegionBeforeALongerName",
       withoutIn(named, chunk("art2", le32({8, 0})), false),
       withoutIn(named, chunk("art2", le32({8, 0})), true), 0},
      {"ConnectionsLongerThanTheNameAfterThem", withoutIn(named, connections, false),
       withoutIn(named, connections, true), 0},
      {"ConnectionsShorterThanTheNameAfterThem", without(chunk("art1", le32({8, 0})), false),
       without(chunk("art1", le32({8, 0})), true), 0},
      {"RegionBeforeAShorterNameOfTheFirstInstrument",
       withoutIn(namedFirst, keyedRegion(0, 0), false),
       withoutIn(namedFirst, keyedRegion(0, 0), true), 0},
      {"RegionBeforeAShorterNameOfTheLastInstrument",
       withoutIn(namedFirst, keyedRegion(40, 0), false),
       withoutIn(namedFirst, keyedRegion(40, 0), true), 0},
  };
}

class ItemsLeftOut : public testing::TestWithParam<LeftOutCase> {};

TEST_P(ItemsLeftOut, LeaveEveryOtherItemWithItsOwner) {
  const LeftOutCase& c = GetParam();
  ASSERT_NE(c.image, keyedCollection()) << "the item is not in the collection";
  expectReadAs(c.image, c.reference, c.passedOver);
}

INSTANTIATE_TEST_SUITE_P(Collections, ItemsLeftOut, testing::ValuesIn(leftOutCases()),
                         [](const testing::TestParamInfo<LeftOutCase>& info) {
                           return info.param.name;
                         });

// A well-formed item put where it does not stand, with every size fixed:
// its list's size agrees with its items, so the item is a stray that costs
// itself only, whatever its type (an INFO text or list among them), however
// deep its list stands and however deep it nests (the reader never goes
// into it: it is passed over by its declared size). It never
// ends its list or an ancestor, and a pool or instrument list inside another
// list is no list of the collection's. The lenient read gives the tree of
// the collection without it, and counts it passed over.
struct StrayCase {
  std::string name;
  Bytes image;
};

void PrintTo(const StrayCase& c, std::ostream* out) { *out << c.name; }

// Where a stray is put: `into` bytes into the first copy of `item`.
struct StrayPlace {
  std::string name;
  Bytes item;
  size_t into;
};

// `inner` nested `depth` lists of the type deep.
Bytes nestedIn(const char* type, Bytes inner, u32 depth) {
  for (u32 d = 0; d < depth; ++d) inner = list(type, {inner});
  return inner;
}

// A stray of a type whose place the reader knows, and the places (see
// strayPlaces) where it stands and so is no stray.
struct Stray {
  std::string kind;
  Bytes bytes;
  std::vector<std::string> standsAt;
};

// The strays, as the kinds of items they are: a pool holding a name (24
// bytes), an instrument, an instrument list, a region (which, last in a
// region, is no sibling of it: the instrument's header counts as many
// regions as the sizes hold without it), an identifier (which a region
// never holds; last in a list of an instrument that holds none, it reads as
// the instrument's own, that list's size grown over it), a version chunk, a
// name, a text list, a version chunk nested in pools deeper than the
// reader reads lists, and a named wave bare and nested in waves as deep
// (which, last in a wave, is no sibling of it either: the pool holds as
// many waves as its table counts without it).
std::vector<Stray> strays() {
  const Bytes bare = list("ins ", {chunk("insh", le32({0, 0, 0}))});
  const Bytes name = chunk("INAM", text("Bel"));
  return {{"Pool", list("wvpl", {name}), {}},
          {"Instrument", bare, {}},
          {"InstrumentList", list("lins", {bare}), {}},
          {"Region", keyedRegion(100, 1), {}},
          {"Identifier",
           chunk("dlid", Bytes(16, 7)),
           {"InTheFirstInstrument", "AfterAConnectionBlock", "InTheLastWaveBeforeItsSamples",
            "LastInTheFirstWave", "AfterTheFirstInstrumentsName"}},
          {"Version", chunk("vers", le32({1, 0})), {}},
          {"Name", name, {"InTheCollectionsName", "AfterTheFirstInstrumentsName"}},
          {"Texts",
           list("INFO", {name}),
           {"InTheFirstInstrument", "InARegion", "LastInARegion", "InTheLastWaveBeforeItsSamples",
            "LastInTheFirstWave"}},
          {"DeepPool", nestedIn("wvpl", chunk("vers", le32({1, 0})), 145), {}},
          {"Wave", list("wave", {list("INFO", {name})}), {}},
          {"DeepWave", nestedIn("wave", list("INFO", {name}), 145), {}}};
}

bool standsAt(const Stray& stray, const std::string& place) {
  return std::ranges::count(stray.standsAt, place) != 0;
}

std::vector<StrayPlace> strayPlaces() {
  const Bytes pianoHeader = chunk("insh", le32({2, 0, 0}));
  const Bytes regionHeader = chunk("rgnh", le16({0, 10, 0, 127, 0, 0, 0}));
  const Bytes connections = chunk("art1", le32({8, 40}));
  const Bytes firstSamples = chunk("data", Bytes(6, 1));
  const Bytes lastSamples = chunk("data", Bytes(6, 2));
  const Bytes pianoName = chunk("INAM", text("Piano"));
  const Bytes firstLink = chunk("wlnk", concat({Bytes(4, 0), le32({1, 0})}));
  return {
      // One deep: in an instrument.
      {"InTheFirstInstrument", pianoHeader, pianoHeader.size()},
      // Nested deep: in a region, last in a region, in an articulation
      // (last in its list), in the last wave before its samples, last in the
      // first wave (where the table's next entry lands), in the collection's
      // name.
      {"InARegion", regionHeader, regionHeader.size()},
      {"LastInARegion", firstLink, firstLink.size()},
      {"AfterAConnectionBlock", connections, connections.size()},
      {"InTheLastWaveBeforeItsSamples", lastSamples, 0},
      {"LastInTheFirstWave", firstSamples, firstSamples.size()},
      {"InTheCollectionsName", chunk("INAM", text("Set")), 0},
      // Last in the first instrument's name, its instrument's last list.
      {"AfterTheFirstInstrumentsName", pianoName, pianoName.size()},
  };
}

std::vector<StrayCase> strayCases() {
  std::vector<StrayCase> out;
  for (const Stray& stray : strays()) {
    for (const StrayPlace& place : strayPlaces()) {
      if (standsAt(stray, place.name)) continue;
      out.push_back(
          {stray.kind + place.name, insertedInto(place.item, place.into, stray.bytes, true)});
    }
  }
  return out;
}

class StraysInAgreeingLists : public testing::TestWithParam<StrayCase> {};

TEST_P(StraysInAgreeingLists, CostThemselvesOnly) {
  const StrayCase& c = GetParam();
  ASSERT_NE(c.image, keyedCollection()) << "the place is not in the collection";
  RootPtr whole = read(keyedCollection(), false);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(read(c.image, false), nullptr);
  RootPtr lenient = read(c.image, true);
  ASSERT_NE(lenient, nullptr);
  EXPECT_EQ(shape(lenient.get()), shape(whole.get()));
  EXPECT_EQ(waveFills(lenient.get()), waveFills(whole.get()));
  EXPECT_EQ(lenient->itemsPassedOver, 1u);
  EXPECT_EQ(lenient->bytesAfterForm, 0u);
}

INSTANTIATE_TEST_SUITE_P(Collections, StraysInAgreeingLists, testing::ValuesIn(strayCases()),
                         [](const testing::TestParamInfo<StrayCase>& info) {
                           return info.param.name;
                         });

// A region put into the instrument list with every size fixed, after an
// instrument whose region list is its last item (as some writers order an
// instrument's items): the region list and its instrument end where the
// region stands, but the instrument list's size agrees with its items, so
// the region is the instrument list's stray, not the region list's own.
struct StrayAfterARegionListCase {
  std::string name;
  size_t instrument;  // the instrument after which the region is put
  Bytes stray;
};

void PrintTo(const StrayAfterARegionListCase& c, std::ostream* out) { *out << c.name; }

Bytes regionsLastInstrument(const char* name, u16 low) {
  return list("ins ", {chunk("insh", le32({2, 0, low})), list("INFO", {chunk("INAM", text(name))}),
                       list("lrgn", {keyedRegion(low, 0), keyedRegion(low + 20, 1)})});
}

std::vector<Bytes> regionsLastInstruments() {
  return {regionsLastInstrument("Piano", 0), regionsLastInstrument("Strings", 40),
          regionsLastInstrument("Drums", 80)};
}

Bytes regionsLastCollection() {
  const std::vector<Bytes> waves = {wave(1), wave(2)};
  return riff("DLS ", {kColh, list("lins", {joined(regionsLastInstruments())}),
                       poolTable(offsetsOf(waves, {0, 1})), pool(waves)});
}

Bytes levelOneRegion() {
  return list("rgn ", {chunk("rgnh", le16({100, 110, 0, 127, 0, 0, 0})),
                       chunk("wlnk", concat({Bytes(4, 0), le32({1, 1})}))});
}

class StraysAfterARegionList : public testing::TestWithParam<StrayAfterARegionListCase> {};

TEST_P(StraysAfterARegionList, CostThemselvesOnly) {
  const StrayAfterARegionListCase& c = GetParam();
  const Bytes whole = regionsLastCollection();
  const Bytes instrument = regionsLastInstruments()[c.instrument];
  expectReadAs(insertedIn(whole, instrument, instrument.size(), c.stray, true), whole, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Collections, StraysAfterARegionList,
    testing::Values(
        StrayAfterARegionListCase{"RegionAfterTheFirstInstrument", 0, keyedRegion(100, 1)},
        StrayAfterARegionListCase{"LevelOneRegionAfterTheFirstInstrument", 0, levelOneRegion()},
        StrayAfterARegionListCase{"RegionAfterTheLastInstrument", 2, keyedRegion(100, 1)}),
    [](const testing::TestParamInfo<StrayAfterARegionListCase>& info) { return info.param.name; });

// A wave put last in the first wave of a pool of more waves than a walk of
// a list's items takes (kItemsWalked), every size fixed: the pool holds a
// wave for each entry of its table without it, so it is a stray of that
// wave's and no sibling the wave's size took in, however many waves follow.
TEST(StraysInAgreeingLists, LastInTheFirstOfManyWavesCostThemselvesOnly) {
  Bytes fills;
  std::vector<Bytes> strayed;
  for (u32 i = 0; i < 300; ++i) {
    fills.push_back(static_cast<u8>(1 + i % 250));
    strayed.push_back(wave(fills.back()));
  }
  strayed[0] = list("wave", {chunk("fmt ", Bytes(16, 1)), chunk("data", Bytes(6, 1)),
                             list("wave", {list("INFO", {chunk("INAM", text("Bel"))})})});
  std::vector<u32> offsets(1, 0);
  for (size_t i = 0; i + 1 < strayed.size(); ++i) {
    offsets.push_back(offsets.back() + static_cast<u32>(strayed[i].size()));
  }
  RootPtr lenient = read(tabled(strayed, offsets), true);
  ASSERT_NE(lenient, nullptr);
  EXPECT_EQ(waveFills(lenient.get()), fills);
  EXPECT_EQ(lenient->itemsPassedOver, 1u);
  EXPECT_EQ(lenient->poolEntriesMended, 0u);
}

// A wave's name list whose size agrees with its items, a loops chunk last
// in it (of a kind the wave holds no other of): the pool table tells whose
// the chunk is. Put in with the sizes fixed, the table left, the wave
// exceeds the extent the table gives it by exactly the chunk's bytes: the
// chunk is a stray of the name list's, passed over. With the name list's
// size grown over the wave's own loops chunk, the wave keeps the extent
// the table gives it: the chunk is the wave's.
struct TailOfANameCase {
  std::string name;
  Bytes middle;  // the middle wave of three
  Bytes tabled;  // the middle wave the pool table was written for
  std::string middleShape;
  u32 passedOver;
  u32 entriesMended;
};

void PrintTo(const TailOfANameCase& c, std::ostream* out) { *out << c.name; }

std::vector<TailOfANameCase> tailOfANameCases() {
  const Bytes format = chunk("fmt ", Bytes(16, 1));
  const Bytes samples = chunk("data", Bytes(6, 2));
  const Bytes name = chunk("INAM", text("Bel"));
  const Bytes loops = chunk("wsmp", le32({20, 60, 0, 0, 1, 16, 0, 4, 20}));
  const Bytes named = list("INFO", {name});
  const Bytes grown =
      list("wave", {format, samples, resized(named, sizeOf(named) + sizeOf(loops) + 8), loops});
  return {
      {"LoopsPutInWithTheSizesFixed", list("wave", {format, samples, list("INFO", {name, loops})}),
       list("wave", {format, samples, named}), "wave(fmt :16 data:6 INFO(INAM:3))", 1, 1},
      {"NameListGrownOverTheWavesLoops", grown, grown, "wave(fmt :16 data:6 wsmp:36 INFO(INAM:3))",
       0, 0},
  };
}

class TailsOfAWavesName : public testing::TestWithParam<TailOfANameCase> {};

TEST_P(TailsOfAWavesName, GoWhereThePoolTableTells) {
  const TailOfANameCase& c = GetParam();
  std::vector<Bytes> written = wavesFilled(1, 3);
  written[1] = c.tabled;
  std::vector<Bytes> waves = written;
  waves[1] = c.middle;
  const Bytes image = tabled(waves, offsetsOf(written, {0, 1, 2}));
  EXPECT_EQ(read(image, false), nullptr);
  RootPtr lenient = read(image, true);
  ASSERT_NE(lenient, nullptr);
  const cDlsList* wavePool = cDls_GetDlsList(lenient.get(), C_FOURCC('w', 'v', 'p', 'l'));
  ASSERT_NE(wavePool, nullptr);
  ASSERT_EQ(wavePool->listCount, 3u);
  EXPECT_EQ("wave(" + shape(wavePool->lists[1]) + ")", c.middleShape);
  EXPECT_EQ(waveFills(lenient.get()), Bytes({1, 2, 3}));
  EXPECT_EQ(lenient->itemsPassedOver, c.passedOver);
  EXPECT_EQ(lenient->poolEntriesMended, c.entriesMended);
}

INSTANTIATE_TEST_SUITE_P(Waves, TailsOfAWavesName, testing::ValuesIn(tailOfANameCases()),
                         [](const testing::TestParamInfo<TailOfANameCase>& info) {
                           return info.param.name;
                         });

// The same strays in an instrument whose size runs past the image: its
// size is in doubt, so the stray ends it, as any item that cannot stand in
// a list in doubt does, and the instrument keeps what stands before it.
TEST(StraysInListsInDoubt, EndTheirList) {
  const Bytes pianoHeader = chunk("insh", le32({2, 0, 0}));
  for (const Stray& stray : strays()) {
    if (standsAt(stray, "InTheFirstInstrument")) continue;
    SCOPED_TRACE(stray.kind);
    Bytes image = withInserted(pianoHeader, stray.bytes, true);
    setSizeAt(image, offsetOf(image, pianoHeader) - 8, 100000);
    RootPtr lenient = read(image, true);
    ASSERT_NE(lenient, nullptr);
    const cDlsList* instruments = cDls_GetDlsList(lenient.get(), C_FOURCC('l', 'i', 'n', 's'));
    ASSERT_NE(instruments, nullptr);
    ASSERT_NE(instruments->listCount, 0u);
    EXPECT_EQ(shape(instruments->lists[0]), "insh:12");
  }
}

// A chunk of a wave whose id a damaged byte made no code (a 0 in it), in a
// wave whose size agrees with its items: the chunk costs itself only. The
// wave keeps its format, its samples and its name, the next wave keeps
// its own, and the lenient read counts the chunk passed over.
struct DamagedIdCase {
  std::string name;
  Bytes chunk;    // a chunk that stands in a wave, before its samples
  size_t zeroed;  // the byte of its id made 0
};

void PrintTo(const DamagedIdCase& c, std::ostream* out) { *out << c.name; }

Bytes namedWave(u8 fill, const Bytes& beforeSamples) {
  return list("wave", {chunk("fmt ", Bytes(16, 1)), beforeSamples, chunk("data", Bytes(6, fill)),
                       list("INFO", {chunk("INAM", text("Bel"))})});
}

Bytes collectionWithNamedWave(const Bytes& beforeSamples) {
  return cuedCollection({namedWave(1, beforeSamples), wave(2)}, {0, 1});
}

std::vector<DamagedIdCase> damagedIdCases() {
  const std::vector<std::pair<std::string, Bytes>> chunks = {
      {"Loops", chunk("wsmp", le32({20, 0, 0, 0, 0}))},
      {"FrameCount", chunk("fact", le32({6}))},
      {"SamplerLoops", chunk("smpl", Bytes(36, 0))}};
  std::vector<DamagedIdCase> out;
  for (const auto& [kind, bytes] : chunks) {
    for (size_t zeroed = 0; zeroed < 4; ++zeroed) {
      out.push_back({kind + "IdByte" + std::to_string(zeroed), bytes, zeroed});
    }
  }
  return out;
}

class DamagedIdsInAgreeingWaves : public testing::TestWithParam<DamagedIdCase> {};

TEST_P(DamagedIdsInAgreeingWaves, CostTheirChunkOnly) {
  const DamagedIdCase& c = GetParam();
  RootPtr without = read(collectionWithNamedWave({}), false);
  ASSERT_NE(without, nullptr);
  RootPtr lenient = read(collectionWithNamedWave(patched(c.chunk, c.zeroed, 0)), true);
  ASSERT_NE(lenient, nullptr);
  EXPECT_EQ(shape(lenient.get()), shape(without.get()));
  EXPECT_EQ(waveFills(lenient.get()), (Bytes{1, 2}));
  EXPECT_EQ(lenient->itemsPassedOver, 1u);
}

INSTANTIATE_TEST_SUITE_P(Waves, DamagedIdsInAgreeingWaves, testing::ValuesIn(damagedIdCases()),
                         [](const testing::TestParamInfo<DamagedIdCase>& info) {
                           return info.param.name;
                         });

// A chunk of a wave whose size shrank by 8, the wave's left as it was:
// the 8 zero bytes past its new end read as an empty item whose id is no
// code, and the wave's size still agrees with its items. The chunk keeps
// what its size declares and costs those bytes only: the wave keeps its
// format, its samples and its name. A chunk whose fields give its size is
// read at that size, the samples standing right after it, and costs
// nothing.
struct ShrunkCase {
  std::string name;
  Bytes chunk;   // a chunk that stands in a wave, before its samples
  u32 declared;  // its shrunk size
  std::string wave;
};

void PrintTo(const ShrunkCase& c, std::ostream* out) { *out << c.name; }

class ShrunkChunksInWaves : public testing::TestWithParam<ShrunkCase> {};

TEST_P(ShrunkChunksInWaves, CostTheBytesTheyLeftOnly) {
  const ShrunkCase& c = GetParam();
  RootPtr lenient = read(collectionWithNamedWave(resized(c.chunk, c.declared)), true);
  ASSERT_NE(lenient, nullptr);
  const cDlsList* waves = cDls_GetDlsList(lenient.get(), C_FOURCC('w', 'v', 'p', 'l'));
  ASSERT_NE(waves, nullptr);
  ASSERT_EQ(waves->listCount, 2u);
  EXPECT_EQ(shape(waves->lists[0]), c.wave);
  EXPECT_EQ(waveFills(lenient.get()), (Bytes{1, 2}));
}

INSTANTIATE_TEST_SUITE_P(
    Waves, ShrunkChunksInWaves,
    testing::Values(ShrunkCase{"LoopsWithoutALoop", chunk("wsmp", le32({20, 0, 0, 0, 0})), 12,
                               "fmt :16 wsmp:20 data:6 INFO(INAM:3)"},
                    ShrunkCase{"CuePoint", chunk("cue ", le32({1, 0, 0, 0x61746164, 0, 0, 0})), 20,
                               "fmt :16 cue :20 data:6 INFO(INAM:3)"}),
    [](const testing::TestParamInfo<ShrunkCase>& info) { return info.param.name; });

// The samples a wave keeps at another size than they declare keep the
// declared size + 8 as sizeWithHeader, for the mending to see.
struct SamplesCase {
  std::string name;
  Bytes data;  // the data chunk, alone in its wave after the format
  u32 size;
  u32 sizeWithHeader;
};

void PrintTo(const SamplesCase& c, std::ostream* out) { *out << c.name; }

class SamplesKeptBySize : public testing::TestWithParam<SamplesCase> {};

TEST_P(SamplesKeptBySize, KeepTheDeclaredSizeBesideTheBytesKept) {
  const SamplesCase& c = GetParam();
  const Bytes image = riff("DLS ", {pool({list("wave", {chunk("fmt ", Bytes(16, 1)), c.data})})});
  RootPtr root = read(image, true);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(shape(root.get()), "wvpl(wave(fmt :16 data:" + std::to_string(c.size) + "))");
  const cDlsChunk* data = root->lists[0]->lists[0]->chunks[1];
  EXPECT_EQ(data->sizeWithHeader, c.sizeWithHeader);
  cDlsChunk copy{};
  ASSERT_TRUE(cDls_CopyChunk(data, &copy));
  EXPECT_EQ(copy.sizeWithHeader, c.sizeWithHeader);
  cMem_Free(copy.data);
}

INSTANTIATE_TEST_SUITE_P(
    Waves, SamplesKeptBySize,
    testing::Values(
        SamplesCase{"Whole", chunk("data", Bytes(10, 1)), 10, 18},
        SamplesCase{"DeclaredEmpty", concat({text("data"), le32({0}), Bytes(10, 1)}), 10, 8},
        SamplesCase{"DeclaredLonger", resized(chunk("data", Bytes(10, 1)), 300), 10, 308},
        SamplesCase{"DeclaredEndless", resized(chunk("data", Bytes(10, 1)), 0xFFFFFFFF), 10,
                    0xFFFFFFFF}),
    [](const testing::TestParamInfo<SamplesCase>& info) { return info.param.name; });

// A wave's name list grown past its wave (and the pool) by as much as the
// collection's name list header after the pool: the grown list rules read
// it up to its wave's end, so the samples before it keep their declared
// size, the wave its name, and the collection its own name list. A damaged
// samples id in a wave before it costs that chunk only.
struct GrownNameCase {
  std::string name;
  Bytes first;  // the wave before the one whose name list grew
  std::string shape;
};

void PrintTo(const GrownNameCase& c, std::ostream* out) { *out << c.name; }

Bytes collectionWithGrownName(const Bytes& first) {
  const Bytes name = list("INFO", {chunk("INAM", text("Kick"))});
  const Bytes last = list("wave", {chunk("fmt ", Bytes(16, 1)), chunk("data", Bytes(6, 2)),
                                   resized(name, static_cast<u32>(name.size()))});
  const std::vector<Bytes> waves = {first, last};
  return riff("DLS ", {kColh, kKit, poolTable(offsetsOf(waves, {0, 1})), pool(waves),
                       list("INFO", {chunk("INAM", text("Set"))})});
}

class GrownNamesOfAWave : public testing::TestWithParam<GrownNameCase> {};

TEST_P(GrownNamesOfAWave, AreReadUpToTheirWavesEnd) {
  const GrownNameCase& c = GetParam();
  RootPtr lenient = read(collectionWithGrownName(c.first), true);
  ASSERT_NE(lenient, nullptr);
  const cDlsList* waves = cDls_GetDlsList(lenient.get(), C_FOURCC('w', 'v', 'p', 'l'));
  ASSERT_NE(waves, nullptr);
  ASSERT_EQ(waves->listCount, 2u);
  EXPECT_EQ(shape(waves->lists[0]) + " | " + shape(waves->lists[1]), c.shape);
  const cDlsList* name = cDls_GetDlsList(lenient.get(), C_FOURCC('I', 'N', 'F', 'O'));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(shape(name), "INAM:3");
}

INSTANTIATE_TEST_SUITE_P(
    Waves, GrownNamesOfAWave,
    testing::Values(
        GrownNameCase{"AfterAWholeWave", wave(1), "fmt :16 data:6 | fmt :16 data:6 INFO(INAM:4)"},
        GrownNameCase{"AfterAWaveWhoseSamplesIdIsDamaged",
                      list("wave", {chunk("fmt ", Bytes(16, 1)), chunk("daxa", Bytes(6, 1))}),
                      "fmt :16 daxa:6 | fmt :16 data:6 INFO(INAM:4)"}),
    [](const testing::TestParamInfo<GrownNameCase>& info) { return info.param.name; });

}  // namespace
