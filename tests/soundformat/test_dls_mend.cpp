// Mending a leniently read collection: what no RIFF reader takes back goes,
// with what it holds, and so do wave-pool entries that cannot be played,
// the links of the waves after them moving down, and instruments without
// header; each is told by its position as read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dls_images.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsFilter.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsMend.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cWavDec.h"

namespace {

using namespace dlstest;

// The tree as the image's bytes stand, whatever stands where: the collection
// reader would pass over the stray items these tests give the mending, and
// the wave file reader places nothing.
RootPtr readLeniently(const Bytes& image) {
  return RootPtr(cWavDec(image.data(), static_cast<u32>(image.size()), 1, nullptr));
}

// PCM, mono, 22050 Hz, 16 bits, in `size` bytes (16 is the whole format).
Bytes format(u32 size = 16, u16 tag = 1) {
  Bytes whole = concat({{static_cast<u8>(tag), 0, 1, 0}, le32({22050, 44100}), {2, 0, 16, 0}});
  whole.resize(size);
  return chunk("fmt ", whole);
}

// PCM with the given fields, at 22050 Hz.
Bytes pcm(u16 channels, u32 average, u16 align, u16 bits) {
  return chunk("fmt ", concat({le16({1, channels}), le32({22050, average}), le16({align, bits})}));
}

Bytes samples(u32 size = 8, u8 value = 3) { return chunk("data", Bytes(size, value)); }

// Notes the positions the mending tells.
void notePosition(void* context, cDlsList*, u32 position) {
  static_cast<std::vector<u32>*>(context)->push_back(position);
}

Bytes region(u32 wave) {
  return list("rgn ", {chunk("rgnh", Bytes(12, 0)),
                       chunk("wlnk", concat({{0, 0, 0, 0}, le32({1, wave})}))});
}

// One instrument whose regions link the given waves, and the pool.
Bytes collection(const std::vector<u32>& links, std::initializer_list<Bytes> pool) {
  Bytes regions;
  for (u32 link : links) regions = concat({regions, region(link)});
  const Bytes lrgn =
      concat({text("LIST"), le32({static_cast<u32>(regions.size() + 4)}), text("lrgn"), regions});
  return riff("DLS ", {chunk("colh", le32({1})),
                       list("lins", {list("ins ", {chunk("insh", le32({0, 0, 0})), lrgn})}),
                       list("wvpl", pool)});
}

std::vector<u32> links(cDlsRoot* root) {
  std::vector<u32> out;
  for (s32 r = 0; cDlsList* rgn = cDls_GetRegionList(root, 0, r); ++r) {
    u32 link = 0;
    cDlsRgn_GetWaveIndex(rgn, &link);
    out.push_back(link);
  }
  return out;
}

struct IdCase {
  const char* name;
  const char* id;
  bool kept;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

class RiffIds : public testing::TestWithParam<IdCase> {};

TEST_P(RiffIds, AChunkStaysOnlyWithAnIdEveryReaderTakes) {
  const IdCase& c = GetParam();
  const Bytes id(c.id, c.id + 4);
  RootPtr root = readLeniently(riff("DLS ", {list("lins", {concat({id, le32({2}), {7, 7}})})}));
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_RemoveUnreadableItems(root.get()), c.kept ? 0u : 1u);
  EXPECT_EQ(describe(root.get()), c.kept ? "lins(" + std::string(c.id, 4) + ":2)" : "lins()");
}

INSTANTIATE_TEST_SUITE_P(
    Ids, RiffIds,
    testing::Values(IdCase{"Letters", "wsmp", true}, IdCase{"Digits", "rgn2", true},
                    IdCase{"Capitals", "INAM", true}, IdCase{"EndingInASpace", "fmt ", true},
                    IdCase{"OneLetterAndSpaces", "a   ", true}, IdCase{"OnlySpaces", "    ", false},
                    IdCase{"StartingWithASpace", " abc", false},
                    IdCase{"SpaceInside", "ab d", false},
                    // Printable, yet libinstpatch refuses the whole file for it.
                    IdCase{"Punctuation", "a~c}", false},
                    IdCase{"ControlBytes", "\x01\x02\x03\x04", false},
                    IdCase{"ZeroPadded", "ab\0\0", false}),
    [](const testing::TestParamInfo<IdCase>& info) { return info.param.name; });

TEST(DlsMend, ItemsWithoutRiffIdGoAtEveryDepthWithWhatTheyHold) {
  const Bytes noId = text("\x01\x02\x03\x04");
  RootPtr root = readLeniently(riff(
      "DLS ", {chunk("colh", le32({1})), concat({noId, le32({2}), {0, 0}}),
               list("lins", {list("ins ", {chunk("insh", Bytes(12, 0)),
                                           list("\x00ns ", {chunk("insh", Bytes(12, 0))})})}),
               list("wvpl", {list("wave", {format(), samples(), chunk("a~c}", {1, 2})})}),
               list("INFO", {chunk("INAM", text("Kit")), concat({noId, le32({2}), {0, 0}})})}));
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_RemoveUnreadableItems(root.get()), 4u);
  EXPECT_EQ(describe(root.get()),
            "colh:4 lins(ins (insh:12)) wvpl(wave(fmt :16 data:8)) INFO(INAM:3)");
  EXPECT_EQ(cDlsMend_RemoveUnreadableItems(root.get()), 0u) << "nothing left to take";
}

struct HeaderCase {
  const char* name;
  const char* id;
  Bytes count;  // the header's bytes
  bool kept;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class CollectionHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(CollectionHeaders, AHeaderTooShortForItsCountGoes) {
  const HeaderCase& c = GetParam();
  RootPtr root = readLeniently(riff("DLS ", {chunk(c.id, c.count), list("lins", {})}));
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_RemoveUnreadableItems(root.get()), c.kept ? 0u : 1u);
  EXPECT_EQ(
      describe(root.get()),
      c.kept ? std::string(c.id) + ":" + std::to_string(c.count.size()) + " lins()" : "lins()");
}

INSTANTIATE_TEST_SUITE_P(Headers, CollectionHeaders,
                         testing::Values(HeaderCase{"TwoBytes", "colh", {1, 0}, false},
                                         // Odd: padded in the file, still short.
                                         HeaderCase{"ThreeBytes", "colh", {1, 0, 0}, false},
                                         HeaderCase{"WholeCount", "colh", le32({1}), true},
                                         HeaderCase{"VersionOfNoBytes", "vers", {}, false},
                                         HeaderCase{"WholeVersion", "vers", le32({1, 2}), true}),
                         [](const testing::TestParamInfo<HeaderCase>& info) {
                           return info.param.name;
                         });

struct PoolCase {
  const char* name;
  Bytes image;
  std::vector<u32> removed;  // the positions of the waves removed, as read
  std::vector<u32> links;    // after the mending
  std::string pool;          // what is left of it, as describe() tells it
};

void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

constexpr u32 kNone = cDLSMEND_NO_WAVE;

std::vector<PoolCase> poolCases() {
  const Bytes good = list("wave", {format(), samples()});
  const std::string goodLeft = "wave(fmt :16 data:8)";
  const auto withMiddle = [&](const Bytes& middle) {
    return collection({0, 1, 2}, {good, middle, good});
  };
  return {
      {"AllPlayable", collection({0, 1}, {good, good}), {}, {0, 1}, goodLeft + " " + goodLeft},
      {"WaveWithoutSamples",
       withMiddle(list("wave", {format()})),
       {1},
       {0, kNone, 1},
       goodLeft + " " + goodLeft},
      {"SamplesWithoutBytes",
       withMiddle(list("wave", {format(), samples(0)})),
       {1},
       {0, kNone, 1},
       goodLeft + " " + goodLeft},
      // Stereo, 16 bits: a frame is 4 bytes.
      {"SamplesShorterThanAFrame",
       withMiddle(list("wave", {pcm(2, 88200, 4, 16), samples(2)})),
       {1},
       {0, kNone, 1},
       goodLeft + " " + goodLeft},
      {"WaveWithoutFormat",
       collection({1, 0}, {list("wave", {samples()}), good}),
       {0},
       {0, kNone},
       goodLeft},
      {"FormatShorterThanItsFields",
       collection({0, 1}, {good, list("wave", {format(14), samples()})}),
       {1},
       {0, kNone},
       goodLeft},
      {"ThreeChannels",
       withMiddle(list("wave", {pcm(3, 132300, 6, 16), samples(12)})),
       {1},
       {0, kNone, 1},
       goodLeft + " " + goodLeft},
      // A mono wave whose channel count was damaged.
      {"ChannelCountOf2049",
       withMiddle(list("wave", {pcm(2049, 44100, 2, 16), samples()})),
       {1},
       {0, kNone, 1},
       goodLeft + " " + goodLeft},
      // The alignment and the average rate agree on 24-bit samples, the
      // sample size says 16: which one is damaged cannot be told.
      {"AlignmentAgreeingWithTheAverageNotTheSampleSize",
       withMiddle(list("wave", {pcm(1, 66150, 3, 16), samples(12)})),
       {1},
       {0, kNone, 1},
       goodLeft + " " + goodLeft},
      {"AlignmentAndAverageBothWrong",
       withMiddle(list("wave", {pcm(1, 5, 7, 16), samples()})),
       {1},
       {0, kNone, 1},
       goodLeft + " " + goodLeft},
      // Only the alignment disagrees: it is derived again, the wave stays.
      {"OnlyTheAlignmentWrong",
       withMiddle(list("wave", {pcm(1, 44100, 7, 16), samples()})),
       {},
       {0, 1, 2},
       goodLeft + " " + goodLeft + " " + goodLeft},
      // Even holding what a wave holds, a list of another type is no wave.
      {"ListOfAnotherTypeHoldingAWave",
       collection({0, 1}, {list("wavf", {format(), samples()}), good}),
       {0},
       {kNone, 0},
       goodLeft},
      {"EntryThatIsNoWave", collection({1}, {list("INFO", {}), good}), {0}, {0}, goodLeft},
      // Refused later as compressed, with its true reason.
      {"CompressedWaveStays",
       collection({0}, {list("wave", {format(20, 2), samples()})}),
       {},
       {0},
       "wave(fmt :20 data:8)"},
      {"CompressedWaveWithoutSampleBytesStays",
       collection({0}, {list("wave", {format(20, 2), samples(0)})}),
       {},
       {0},
       "wave(fmt :20 data:0)"},
      // An ADPCM format without the fields its decoder needs is no wave.
      {"AdpcmWithoutItsFieldsGoes",
       collection({0}, {list("wave", {format(18, 2), samples()})}),
       {0},
       {kNone},
       ""},
      {"LinkPastThePoolStaysPastIt",
       collection({5, 2}, {list("wave", {}), good, good}),
       {0},
       {4, 1},
       goodLeft + " " + goodLeft},
      {"EveryEntryUnplayable",
       collection({0, 1}, {list("wave", {}), list("wave", {format()})}),
       {0, 1},
       {kNone, kNone},
       ""},
  };
}

class UnplayableWaves : public testing::TestWithParam<PoolCase> {};

TEST_P(UnplayableWaves, GoAndTheLinksFollowTheirWaves) {
  const PoolCase& c = GetParam();
  RootPtr root = readLeniently(c.image);
  ASSERT_NE(root, nullptr);
  std::vector<u32> told;

  EXPECT_EQ(cDlsMend_RemoveUnplayableWaves(root.get(), notePosition, &told), c.removed.size());
  EXPECT_EQ(told, c.removed);
  EXPECT_EQ(links(root.get()), c.links);
  EXPECT_EQ(describe(cDls_GetDlsList(root.get(), C_FOURCC('w', 'v', 'p', 'l'))), c.pool);
  EXPECT_EQ(cDlsMend_RemoveUnplayableWaves(root.get(), nullptr, nullptr), 0u) << "removed once";
}

INSTANTIATE_TEST_SUITE_P(Pools, UnplayableWaves, testing::ValuesIn(poolCases()),
                         [](const testing::TestParamInfo<PoolCase>& info) {
                           return info.param.name;
                         });

// A region left without wave by one removal stays without it through the
// next: it is never moved under a wave of the pool.
TEST(DlsMend, ALinkToARemovedWaveNeverComesBackToThePool) {
  const Bytes good = list("wave", {format(), samples()});
  RootPtr root = readLeniently(collection({1, 2}, {good, list("wave", {}), good}));
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(cDlsMend_RemoveUnplayableWaves(root.get(), nullptr, nullptr), 1u);
  cDlsList* pool = cDls_GetDlsList(root.get(), C_FOURCC('w', 'v', 'p', 'l'));
  cDls_RemoveChunk(pool->lists[0], 1);

  EXPECT_EQ(cDlsMend_RemoveUnplayableWaves(root.get(), nullptr, nullptr), 1u);
  EXPECT_EQ(links(root.get()), (std::vector<u32>{kNone, 0}));
}

// Three waves of distinct bytes, the middle one unplayable: after the
// removal and the load-time filter, the regions of the others still play
// their bytes.
TEST(DlsMend, RegionsLeftPlayTheSamplesTheyPlayedBefore) {
  const Bytes image = collection({0, 1, 2, 0, 2}, {list("wave", {format(), samples(8, 10)}),
                                                   list("wave", {format(14), samples(8, 11)}),
                                                   list("wave", {format(), samples(8, 12)})});
  RootPtr root = readLeniently(image);
  ASSERT_NE(root, nullptr);

  ASSERT_EQ(cDlsMend_RemoveUnplayableWaves(root.get(), nullptr, nullptr), 1u);
  ASSERT_TRUE(cDlsFilter_Filter(root.get()));

  std::vector<int> played;
  for (u32 link : links(root.get())) {
    u8* data = nullptr;
    u32 size = 0;
    cDlsList* wave = cDls_GetWaveList(root.get(), static_cast<s32>(link));
    played.push_back(wave != nullptr && cDlsWav_GetData(wave, &data, &size) ? data[0] : -1);
  }
  EXPECT_EQ(played, (std::vector<int>{10, -1, 12, 10, 12}));
}

struct InstrumentCase {
  const char* name;
  Bytes instruments;  // the "lins" list
  std::vector<u32> removed;
  std::string left;  // the list after the mending, as describe() tells it
};

void PrintTo(const InstrumentCase& c, std::ostream* os) { *os << c.name; }

std::vector<InstrumentCase> instrumentCases() {
  const Bytes whole = list("ins ", {chunk("insh", le32({0, 0, 0})), list("lrgn", {})});
  const Bytes headerless = list("ins ", {list("lrgn", {region(0)})});
  const Bytes shortHeader = list("ins ", {chunk("insh", le32({0, 0})), list("lrgn", {})});
  return {
      {"EveryOneWithItsHeader",
       list("lins", {whole, whole}),
       {},
       "ins (insh:12 lrgn()) ins (insh:12 lrgn())"},
      {"WithoutHeader",
       list("lins", {whole, headerless, whole}),
       {1},
       "ins (insh:12 lrgn()) ins (insh:12 lrgn())"},
      {"HeaderTooShortForItsFields",
       list("lins", {shortHeader, whole}),
       {0},
       "ins (insh:12 lrgn())"},
      // Positions count the instruments only.
      {"AfterAnItemThatIsNoInstrument",
       list("lins", {list("lart", {}), whole, headerless, headerless}),
       {1, 2},
       "lart() ins (insh:12 lrgn())"},
      {"EveryOneHeaderless", list("lins", {headerless, headerless}), {0, 1}, ""},
  };
}

class HeaderlessInstruments : public testing::TestWithParam<InstrumentCase> {};

TEST_P(HeaderlessInstruments, GoAndAreToldByPosition) {
  const InstrumentCase& c = GetParam();
  RootPtr root = readLeniently(riff("DLS ", {c.instruments}));
  ASSERT_NE(root, nullptr);
  std::vector<u32> told;

  EXPECT_EQ(cDlsMend_RemoveHeaderlessInstruments(root.get(), notePosition, &told),
            c.removed.size());
  EXPECT_EQ(told, c.removed);
  EXPECT_EQ(describe(root->lists[0]), c.left);
  EXPECT_EQ(cDlsMend_RemoveHeaderlessInstruments(root.get(), nullptr, nullptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(Instruments, HeaderlessInstruments, testing::ValuesIn(instrumentCases()),
                         [](const testing::TestParamInfo<InstrumentCase>& info) {
                           return info.param.name;
                         });

// Taken out with the items without id, it would move the waves after it
// under the links of other regions.
TEST(DlsMend, AWaveWhoseTypeIsNoRiffIdGoesWithTheLinksToIt) {
  const Bytes good = list("wave", {format(), samples()});
  RootPtr root =
      readLeniently(collection({0, 1, 2}, {good, list("\x01ave", {format(), samples()}), good}));
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_RemoveUnreadableItems(root.get()), 0u);
  EXPECT_EQ(cDlsMend_RemoveUnplayableWaves(root.get(), nullptr, nullptr), 1u);
  EXPECT_EQ(links(root.get()), (std::vector<u32>{0, kNone, 1}));
}

// Only the first "lins" and "wvpl" in the root are the collection's: the
// lookups take them, and the mending removes the later ones.
TEST(DlsMend, TheFirstInstrumentListAndPoolAreTheCollectionsAndTheOthersGo) {
  const Bytes first = list("wave", {format(), samples(8, 1)});
  const Bytes later = list("wave", {format(), samples(8, 2)});
  RootPtr root = readLeniently(riff(
      "DLS ",
      {list("lins", {list("ins ", {chunk("insh", le32({0, 0, 1})), list("lrgn", {})})}),
       list("wvpl", {first}), list("lins", {}), list("wvpl", {later, later}), list("lins", {})}));
  ASSERT_NE(root, nullptr);
  cDlsRoot* r = root.get();

  EXPECT_EQ(cDls_GetCollectionInstruments(r), r->lists[0]);
  EXPECT_EQ(cDls_GetCollectionPool(r), r->lists[1]);
  EXPECT_EQ(cDls_GetInstrumentList(r, 0), r->lists[0]->lists[0]);
  EXPECT_EQ(cDls_GetWaveList(r, 0), r->lists[1]->lists[0]);
  EXPECT_EQ(cDls_GetWaveList(r, 1), nullptr) << "the later pool's second wave";

  EXPECT_EQ(cDlsMend_RemoveLaterCollectionLists(r), 3u);
  EXPECT_EQ(describe(r), "lins(ins (insh:12 lrgn())) wvpl(wave(fmt :16 data:8))");
  EXPECT_EQ(cDlsMend_RemoveLaterCollectionLists(r), 0u);
  EXPECT_EQ(cDls_GetCollectionPool(nullptr), nullptr);
  EXPECT_EQ(cDls_GetCollectionInstruments(nullptr), nullptr);
  EXPECT_EQ(cDlsMend_RemoveLaterCollectionLists(nullptr), 0u);
}

// A region told by the removal of regions without wave.
struct ToldRegion {
  u32 position;
  cDlsMendRegionLoss loss;
  bool operator==(const ToldRegion&) const = default;
};

void noteRegion(void* context, cDlsList*, u32 region, cDlsMendRegionLoss loss) {
  static_cast<std::vector<ToldRegion>*>(context)->push_back({region, loss});
}

struct RegionLossCase {
  const char* name;
  u32 announcedWaves;
  std::vector<ToldRegion> told;
  std::vector<u32> left;  // the links of the regions left
};

void PrintTo(const RegionLossCase& c, std::ostream* os) { *os << c.name; }

// Regions linking waves 0, 1, 3, cDLSMEND_NO_WAVE and 9 in a pool of two,
// and a last one without wave link.
const RegionLossCase kRegionLossCases[] = {
    {"PoolTableAnnouncingFour",
     4,
     {{2, cDLSMEND_REGION_WAVE_LOST},
      {3, cDLSMEND_REGION_WAVE_LOST},
      {4, cDLSMEND_REGION_DAMAGED},
      {5, cDLSMEND_REGION_DAMAGED}},
     {0, 1}},
    {"PoolTableAnnouncingTen",
     10,
     {{2, cDLSMEND_REGION_WAVE_LOST},
      {3, cDLSMEND_REGION_WAVE_LOST},
      {4, cDLSMEND_REGION_WAVE_LOST},
      {5, cDLSMEND_REGION_DAMAGED}},
     {0, 1}},
    // Without a pool table every link past the pool is to a lost wave.
    {"NoPoolTable",
     UINT32_MAX,
     {{2, cDLSMEND_REGION_WAVE_LOST},
      {3, cDLSMEND_REGION_WAVE_LOST},
      {4, cDLSMEND_REGION_WAVE_LOST},
      {5, cDLSMEND_REGION_DAMAGED}},
     {0, 1}},
};

class RegionsWithoutWave : public testing::TestWithParam<RegionLossCase> {};

TEST_P(RegionsWithoutWave, GoAndAreToldInOrderWithTheirLoss) {
  const RegionLossCase& c = GetParam();
  const Bytes wave = list("wave", {format(), samples()});
  const Bytes regions = concat({region(0), region(1), region(3), region(kNone), region(9),
                                list("rgn ", {chunk("rgnh", Bytes(12, 0))})});
  RootPtr root = readLeniently(
      riff("DLS ",
           {list("lins", {list("ins ", {chunk("insh", le32({6, 0, 0})), list("lrgn", {regions})})}),
            list("wvpl", {wave, wave})}));
  ASSERT_NE(root, nullptr);
  std::vector<ToldRegion> told;

  EXPECT_EQ(cDlsMend_RemoveRegionsWithoutWave(root.get(), c.announcedWaves, noteRegion, &told),
            c.told.size());
  EXPECT_EQ(told, c.told);
  EXPECT_EQ(links(root.get()), c.left);
  u32 count = 0;
  ASSERT_TRUE(cDlsIns_GetRegionCount(cDls_GetInstrumentList(root.get(), 0), &count));
  EXPECT_EQ(count, c.left.size());
  EXPECT_EQ(cDlsMend_RemoveRegionsWithoutWave(root.get(), c.announcedWaves, nullptr, nullptr), 0u);
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionsWithoutWave, testing::ValuesIn(kRegionLossCases),
                         [](const testing::TestParamInfo<RegionLossCase>& info) {
                           return info.param.name;
                         });

TEST(DlsMend, ACollectionWithoutPoolOrRootHasNothingToMend) {
  RootPtr root = readLeniently(riff("DLS ", {list("lins", {})}));
  EXPECT_EQ(cDlsMend_RemoveUnplayableWaves(root.get(), nullptr, nullptr), 0u);
  EXPECT_EQ(cDlsMend_RemoveUnplayableWaves(nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(cDlsMend_RemoveUnreadableItems(nullptr), 0u);
  EXPECT_EQ(cDlsMend_RemoveHeaderlessInstruments(nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(cDlsMend_RemoveRegionsWithoutWave(nullptr, 0, nullptr, nullptr), 0u);
}

// The one call: the mending runs its steps in their order and gives one
// account of what it read, removed, mended and could not read.

// An item named by an INFO list holding its INAM.
Bytes named(const char* type, const std::string& name, std::initializer_list<Bytes> items) {
  Bytes held = concat({list("INFO", {chunk("INAM", text(name + std::string(1, '\0')))})});
  for (const Bytes& item : items) held = concat({held, item});
  const Bytes body = concat({text(type), held});
  return concat({text("LIST"), le32({static_cast<u32>(body.size())}), body});
}

// A "wsmp" with one loop of `length` frames from `start`.
Bytes loopedSampleChunk(u32 start, u32 length) {
  return chunk("wsmp", concat({le32({20, 0, 0, 0, 1}), le32({16, 0, start, length})}));
}

Bytes poolTable(u32 count) {
  Bytes table = le32({8, count});
  table.resize(8 + 4 * size_t{count}, 0);
  return chunk("ptbl", table);
}

// A collection: its header counting the instruments given, the pool table
// announcing `announcedWaves` (none when kNone), the instruments, the pool.
Bytes mendable(std::initializer_list<Bytes> instruments, u32 announcedWaves,
               std::initializer_list<Bytes> pool) {
  const Bytes table = announcedWaves == kNone ? Bytes() : poolTable(announcedWaves);
  return riff("DLS ", {chunk("colh", le32({static_cast<u32>(instruments.size())})), table,
                       list("lins", instruments), list("wvpl", pool)});
}

// An instrument announcing `announced` regions, linking the waves given.
Bytes instrument(const std::string& name, u32 announced, const std::vector<u32>& waves) {
  Bytes regions;
  for (u32 wave : waves) regions = concat({regions, region(wave)});
  const Bytes lrgn =
      concat({text("LIST"), le32({static_cast<u32>(regions.size() + 4)}), text("lrgn"), regions});
  return named("ins ", name, {chunk("insh", le32({announced, 0, 0})), lrgn});
}

// An instrument whose regions play wave 0, each with its own "wsmp".
Bytes loopedInstrument(const std::vector<Bytes>& loops) {
  Bytes regions;
  for (const Bytes& wsmp : loops) {
    regions =
        concat({regions,
                list("rgn ", {chunk("rgnh", Bytes(12, 0)), wsmp, chunk("wlnk", le32({0, 1, 0}))})});
  }
  const Bytes lrgn =
      concat({text("LIST"), le32({static_cast<u32>(regions.size() + 4)}), text("lrgn"), regions});
  return named("ins ", "Piano",
               {chunk("insh", le32({static_cast<u32>(loops.size()), 0, 0})), lrgn});
}

// An instrument announcing one region: the chunks given, then a second
// region that plays wave 0.
Bytes instrumentOfRegion(std::initializer_list<Bytes> chunks) {
  const Bytes lrgn = list("lrgn", {list("rgn ", chunks), region(0)});
  return named("ins ", "Piano", {chunk("insh", le32({2, 0, 0})), lrgn});
}

Bytes link(u32 wave) { return chunk("wlnk", le32({0, 1, wave})); }

Bytes keys(u16 low, u16 high) { return chunk("rgnh", le16({low, high, 0, 127, 0, 0})); }

std::string itemText(const cDlsMendItem& item) {
  return std::to_string(item.position) + (item.name != nullptr ? std::string(" ") + item.name : "");
}

std::string itemsText(const char* label, const cDlsMendItems& items) {
  if (items.count == 0) return "";
  std::string out = std::string("\n") + label + ":";
  for (u32 i = 0; i < items.count; ++i) out += " [" + itemText(items.items[i]) + "]";
  return out;
}

std::string lossesText(const char* label, const cDlsMendRegionLosses& losses) {
  if (losses.count == 0) return "";
  std::string out = std::string("\n") + label + ":";
  for (u32 i = 0; i < losses.count; ++i) {
    const cDlsMendRegions& lost = losses.instruments[i];
    out += " [" + itemText(lost.instrument) + ":";
    for (u32 r = 0; r < lost.count; ++r) out += " " + std::to_string(lost.regions[r]);
    out += "]";
  }
  return out;
}

std::string countText(const char* label, u32 count) {
  return count != 0 ? std::string("\n") + label + ": " + std::to_string(count) : "";
}

std::string readText(const char* label, u32 read, cBool known, u32 announced) {
  return std::string(label) + " " + std::to_string(read) + " of " +
         (known ? std::to_string(announced) : "-");
}

// The account as lines: the counts read of those announced, then each count
// and list that is not empty.
std::string accountText(const cDlsMendAccount& a) {
  std::string out =
      readText("instruments", a.instrumentsRead, a.hasInstrumentCount, a.announcedInstruments) +
      "\n" + readText("waves", a.wavesRead, a.hasWaveCount, a.announcedWaves);
  if (a.unreadWaves != 0) {
    out +=
        "\nunread: " + std::to_string(a.unreadWaves) + " from " + std::to_string(a.firstUnreadWave);
  }
  out += countText("removed", a.itemsRemoved) + countText("mended", a.itemsMended) +
         countText("pool entries", a.poolEntriesMended) + countText("after", a.bytesAfterForm);
  for (u32 i = 0; i < a.shortInstrumentCount; ++i) {
    const cDlsMendShortInstrument& s = a.shortInstruments[i];
    out += "\nshort: [" + itemText(s.instrument) + ": " + std::to_string(s.held) + " of " +
           std::to_string(s.announced) + "]";
  }
  return out + itemsText("headerless", a.headerlessInstruments) +
         itemsText("left out", a.leftOutInstruments) + itemsText("unplayable", a.unplayableWaves) +
         itemsText("shortened", a.shortenedWaves) + itemsText("twice", a.twiceHeldWaves) +
         lossesText("damaged", a.damagedRegions) + lossesText("lost", a.lostRegions);
}

struct AccountCase {
  const char* name;
  Bytes image;
  std::string account;
  std::string pool;  // what the pool holds after the mending, as describe() tells it
  // What the reader counted on the root, given to it before the mending.
  u32 passedOver = 0;
  u32 entriesMended = 0;
  u32 bytesAfter = 0;
  bool readAtTheTable = false;  // read with the collection's rules, its pool at its table
};

void PrintTo(const AccountCase& c, std::ostream* os) { *os << c.name; }

std::vector<AccountCase> accountCases() {
  // 16-bit mono: 2 bytes a frame. The loop ends at frame 30.
  const Bytes loop = loopedSampleChunk(10, 20);
  const Bytes wave = list("wave", {format(), samples()});
  const Bytes damagedType = list("wXve", {format(), samples()});
  const std::string waveLeft = "wave(fmt :16 data:8)";
  const Bytes piano = instrument("Piano", 2, {0, 1});
  // 8 bytes of 16-bit mono: 4 frames. Each "wsmp" changed is mended once.
  const Bytes pastItsWave = loopedSampleChunk(1, 0xFFFFFFFF);
  const Bytes plainInstrument = instrument("Piano", 1, {0});
  return {
      {"Whole", mendable({piano}, 2, {wave, wave}), "instruments 1 of 1\nwaves 2 of 2",
       waveLeft + " " + waveLeft},
      {"WaveLoopEndingPastItsFrames",
       mendable({plainInstrument}, 1, {list("wave", {format(), pastItsWave, samples()})}),
       "instruments 1 of 1\nwaves 1 of 1\nmended: 1", "wave(fmt :16 wsmp:36 data:8)"},
      {"WaveLoopStartingPastItsFrames",
       mendable({plainInstrument}, 1,
                {list("wave", {format(), loopedSampleChunk(4, 0), samples()})}),
       "instruments 1 of 1\nwaves 1 of 1\nmended: 1", "wave(fmt :16 wsmp:20 data:8)"},
      {"RegionLoopsPastTheWaveTheyPlay",
       mendable({loopedInstrument({pastItsWave, loopedSampleChunk(9, 1)})}, 1, {wave}),
       "instruments 1 of 1\nwaves 1 of 1\nmended: 2", waveLeft},
      {"LoopsInsideTheirFrames",
       mendable({loopedInstrument({loopedSampleChunk(3, 0), loopedSampleChunk(0, 4)})}, 1,
                {list("wave", {format(), loopedSampleChunk(3, 1), samples()})}),
       "instruments 1 of 1\nwaves 1 of 1", "wave(fmt :16 wsmp:36 data:8)"},
      // The list at position 0 is no wave: it is the wave removed, none is
      // unread, and the region that played it lost it.
      {"DamagedWaveTypeAtTheStart", mendable({piano}, 3, {damagedType, wave, wave}),
       "instruments 1 of 1\nwaves 2 of 3\nunplayable: [0]\nlost: [0 Piano: 0]",
       waveLeft + " " + waveLeft},
      {"DamagedWaveTypeInTheMiddle",
       mendable({instrument("Piano", 3, {0, 1, 2})}, 3,
                {wave, named("wXve", "Organ", {format(), samples()}), wave}),
       "instruments 1 of 1\nwaves 2 of 3\nunplayable: [1 Organ]\nlost: [0 Piano: 1]",
       waveLeft + " " + waveLeft},
      // The waves past the pool are those the table announces past its
      // entries.
      {"PoolTableAnnouncingMore", mendable({piano}, 4, {wave, wave}),
       "instruments 1 of 1\nwaves 2 of 4\nunread: 2 from 2", waveLeft + " " + waveLeft},
      {"PoolTableAnnouncingMoreAndAnEntryRemoved", mendable({piano}, 4, {wave, damagedType}),
       "instruments 1 of 1\nwaves 1 of 4\nunread: 2 from 2\nunplayable: [1]\nlost: [0 Piano: 1]",
       waveLeft},
      {"PoolTableAnnouncingFewer", mendable({piano}, 1, {wave, wave}),
       "instruments 1 of 1\nwaves 2 of 1\nmended: 1", waveLeft + " " + waveLeft},
      // Its one entry lands past the pool, on no wave: a link past the
      // table takes a wave no entry took, but nothing tells which of the two.
      {"PoolTableAnnouncingFewerWithAnEntryOnNoWave",
       riff("DLS ", {chunk("colh", le32({1})), chunk("ptbl", le32({8, 1, 0xFFFFFFF0})),
                     list("lins", {piano}), list("wvpl", {wave, wave})}),
       "instruments 1 of 1\nwaves 2 of 1\nmended: 1\nunplayable: [0]\nlost: [0 Piano: 0 1]",
       waveLeft + " " + waveLeft, 0, 0, 0, true},
      // A table counting no entry: no word its chunk holds past that count
      // lands on a wave, so nothing tells whose each wave is, and no region
      // plays one by pool order.
      {"PoolTableCountingNoEntry",
       riff("DLS ", {chunk("colh", le32({1})), chunk("ptbl", le32({8, 0, 0xFFFFFFF0, 0xFFFFFFF0})),
                     list("lins", {piano}), list("wvpl", {wave, wave})}),
       "instruments 1 of 1\nwaves 2 of 0\nmended: 1\nlost: [0 Piano: 0 1]",
       waveLeft + " " + waveLeft, 0, 0, 0, true},
      // Each word past a count of none lands on its wave: the count is the
      // damaged field, mended once with the table's size.
      {"PoolTableCountingNoEntryWordsOnTheWaves",
       riff("DLS ", {chunk("colh", le32({1})),
                     chunk("ptbl", le32({8, 0, 0, static_cast<u32>(wave.size())})),
                     list("lins", {piano}), list("wvpl", {wave, wave})}),
       "instruments 1 of 1\nwaves 2 of 0\nmended: 1", waveLeft + " " + waveLeft, 0, 0, 0, true},
      // A count cut to 1, the words past it on no wave: the two waves no
      // entry took stand past the table in pool order, and nothing tells
      // which of the two links past it plays which.
      {"PoolTableCountCutWordsOnNoWave",
       riff("DLS ",
            {chunk("colh", le32({1})), chunk("ptbl", le32({8, 1, 0, 0xFFFFFFF0, 0xFFFFFFF0})),
             list("lins", {instrument("Piano", 3, {0, 1, 2})}), list("wvpl", {wave, wave, wave})}),
       "instruments 1 of 1\nwaves 3 of 1\nmended: 1\nlost: [0 Piano: 1 2]",
       waveLeft + " " + waveLeft + " " + waveLeft, 0, 0, 0, true},
      // One link past the table and one wave no entry took, after the last
      // entry's: the one entry left takes the one wave left.
      {"PoolTableCountCutOneWordOnNoWave",
       riff("DLS ", {chunk("colh", le32({1})), chunk("ptbl", le32({8, 1, 0, 0xFFFFFFF0})),
                     list("lins", {piano}), list("wvpl", {wave, wave})}),
       "instruments 1 of 1\nwaves 2 of 1\nmended: 1", waveLeft + " " + waveLeft, 0, 0, 0, true},
      // The account gives the header's own count, fewer than were read.
      {"CollectionHeaderAnnouncingFewer",
       riff("DLS ",
            {chunk("colh", le32({1})), poolTable(2),
             list("lins", {piano, instrument("Organ", 1, {1})}), list("wvpl", {wave, wave})}),
       "instruments 2 of 1\nwaves 2 of 2\nmended: 1", waveLeft + " " + waveLeft},
      // Without a pool table a link past the pool is to a lost wave.
      {"NoPoolTable", mendable({instrument("Piano", 2, {0, 5})}, kNone, {wave}),
       "instruments 1 of 1\nwaves 1 of -\nlost: [0 Piano: 1]", waveLeft},
      {"LinkPastTheAnnouncedWaves", mendable({instrument("Piano", 2, {0, 5})}, 1, {wave}),
       "instruments 1 of 1\nwaves 1 of 1\ndamaged: [0 Piano: 1]", waveLeft},
      {"FewerRegionsThanAnnounced",
       mendable({instrument("Piano", 2, {0, 1}), instrument("Organ", 4, {0})}, 2, {wave, wave}),
       "instruments 2 of 2\nwaves 2 of 2\nshort: [1 Organ: 1 of 4]", waveLeft + " " + waveLeft},
      {"HeaderlessInstrument",
       mendable({named("ins ", "Lost", {list("lrgn", {})}), piano}, 2, {wave, wave}),
       "instruments 1 of 2\nwaves 2 of 2\nheaderless: [0 Lost]", waveLeft + " " + waveLeft},
      {"UnreadableChunk",
       mendable({instrument("Piano", 1, {0})}, 1,
                {list("wave", {format(), chunk("d@ta", Bytes(4, 0)), samples()})}),
       "instruments 1 of 1\nwaves 1 of 1\nremoved: 1", waveLeft},
      // A pool whose type was damaged is the pool again.
      {"HiddenPool",
       riff("DLS ",
            {chunk("colh", le32({1})), poolTable(1), list("lins", {piano}), list("wvXl", {wave})}),
       "instruments 1 of 1\nwaves 1 of 1\nmended: 1\ndamaged: [0 Piano: 1]", waveLeft},
      {"CutShort",
       mendable({instrument("Piano", 1, {0})}, 1, {list("wave", {format(), samples(9)})}),
       "instruments 1 of 1\nwaves 1 of 1\nshortened: [0]", waveLeft},
      {"WhatTheReaderCounted", mendable({piano}, 2, {wave, wave}),
       "instruments 1 of 1\nwaves 2 of 2\nremoved: 3\npool entries: 2\nafter: 444",
       waveLeft + " " + waveLeft, 3, 2, 444},
      // A short "data" before the wave's own: the loop fits only the second.
      {"ShortSamplesBeforeTheWavesOwn",
       mendable({instrument("Piano", 1, {0})}, 1,
                {named("wave", "Bell", {format(), loop, samples(20, 1), samples(60, 2)})}),
       "instruments 1 of 1\nwaves 1 of 1\nremoved: 1\ntwice: [0 Bell]",
       "wave(fmt :16 wsmp:36 data:60 INFO(INAM:5))"},
      {"SamplesOfWholeFramesAfterHalfAFrame",
       mendable({instrument("Piano", 1, {0})}, 1,
                {list("wave", {format(), samples(61, 1), samples(60, 2)})}),
       "instruments 1 of 1\nwaves 1 of 1\nremoved: 1\ntwice: [0]", "wave(fmt :16 data:60)"},
      // Both fit the wave: the first stays, and the wave is named.
      {"TwoSamplesThatFitEqually",
       mendable({instrument("Piano", 1, {0})}, 1,
                {named("wave", "Bell", {format(), loop, samples(60, 1), samples(80, 2)})}),
       "instruments 1 of 1\nwaves 1 of 1\nremoved: 1\ntwice: [0 Bell]",
       "wave(fmt :16 wsmp:36 data:60 INFO(INAM:5))"},
      // The format no real wave has goes, though it stands first.
      {"DamagedFormatBeforeTheWavesOwn",
       mendable({instrument("Piano", 1, {0})}, 2,
                {wave, list("wave", {format(16, 0), format(), samples()})}),
       "instruments 1 of 1\nwaves 2 of 2\nremoved: 1\ntwice: [1]", waveLeft + " " + waveLeft},
      // A region holding two copies of a chunk it holds once that differ
      // plays what neither tells for sure: it goes as damaged. Copies alike
      // lose the later one.
      {"RegionLinkingTwoWaves",
       mendable({instrumentOfRegion({keys(0, 127), link(1), link(0)})}, 2, {wave, wave}),
       "instruments 1 of 1\nwaves 2 of 2\ndamaged: [0 Piano: 0]", waveLeft + " " + waveLeft},
      {"RegionOfTwoHeaders",
       mendable({instrumentOfRegion({keys(0, 59), link(1), keys(60, 127)})}, 2, {wave, wave}),
       "instruments 1 of 1\nwaves 2 of 2\ndamaged: [0 Piano: 0]", waveLeft + " " + waveLeft},
      {"RegionOfTwoSampleChunks",
       mendable({instrumentOfRegion(
                    {keys(0, 127), loopedSampleChunk(0, 2), loopedSampleChunk(1, 2), link(1)})},
                2, {wave, wave}),
       "instruments 1 of 1\nwaves 2 of 2\ndamaged: [0 Piano: 0]", waveLeft + " " + waveLeft},
      {"RegionHoldingItsLinkTwice",
       mendable({instrumentOfRegion({keys(0, 127), link(1), link(1)})}, 2, {wave, wave}),
       "instruments 1 of 1\nwaves 2 of 2\nremoved: 1", waveLeft + " " + waveLeft},
      // A rate no reader plays, where the average bytes a second tell one.
      {"RateTheAverageTells",
       mendable({instrument("Piano", 1, {0})}, 1,
                {list("wave", {chunk("fmt ", concat({le16({1, 1}), le32({0x805622, 44100}),
                                                     le16({2, 16})})),
                               samples()})}),
       "instruments 1 of 1\nwaves 1 of 1\nmended: 1", waveLeft},
      // Stereo leaves 15 frames of the 60 bytes: the loop fits mono only.
      {"FormatThatFitsTheLoop",
       mendable({instrument("Piano", 1, {0})}, 1,
                {list("wave", {pcm(2, 88200, 4, 16), format(), loop, samples(60)})}),
       "instruments 1 of 1\nwaves 1 of 1\nremoved: 1\ntwice: [0]", "wave(fmt :16 wsmp:36 data:60)"},
  };
}

class MendedCollection : public testing::TestWithParam<AccountCase> {};

TEST_P(MendedCollection, IsAccountedForInOneCall) {
  const AccountCase& c = GetParam();
  RootPtr root =
      c.readAtTheTable
          ? RootPtr(cDlsDec(c.image.data(), static_cast<u32>(c.image.size()), 1, nullptr))
          : readLeniently(c.image);
  ASSERT_NE(root, nullptr);
  root->itemsPassedOver = c.passedOver;
  root->poolEntriesMended = c.entriesMended;
  root->bytesAfterForm = c.bytesAfter;
  cDlsMendAccount account{};

  EXPECT_TRUE(cDlsMend_Collection(root.get(), &account));
  EXPECT_EQ(accountText(account), c.account);
  EXPECT_EQ(describe(cDls_GetCollectionPool(root.get())), c.pool);
  cDlsMend_ReleaseAccount(&account);
  EXPECT_EQ(accountText(account), "instruments 0 of -\nwaves 0 of -") << "released";
}

INSTANTIATE_TEST_SUITE_P(Collections, MendedCollection, testing::ValuesIn(accountCases()),
                         [](const testing::TestParamInfo<AccountCase>& info) {
                           return info.param.name;
                         });

// An instrument outside the collection's instrument list is none of the
// collection's: one the form holds after its lists (appended at the form's
// end with its size fixed) is passed over as the reader reads, and one in a
// later instrument list goes with that list. Each is named, or told as
// unnamed, and counted as removed with what held it.
struct LeftOutCase {
  const char* name;
  Bytes outside;  // what the form holds after the collection's lists
  std::string account;
};

void PrintTo(const LeftOutCase& c, std::ostream* os) { *os << c.name; }

std::vector<LeftOutCase> leftOutCases() {
  const Bytes bell = instrument("Bell", 1, {0});
  const Bytes unnamed = list("ins ", {chunk("insh", le32({0, 0, 2})), list("lrgn", {})});
  const std::string read = "instruments 1 of 1\nwaves 1 of 1\n";
  // Nested past the depth any reading goes to: told as the one it is.
  Bytes nested = bell;
  for (int depth = 0; depth < 100; ++depth) nested = list("ins ", {nested});
  return {
      {"NamedAfterTheInstrumentList", bell, read + "removed: 1\nleft out: [0 Bell]"},
      {"UnnamedAfterTheInstrumentList", unnamed, read + "removed: 1\nleft out: [0]"},
      {"NamedInASecondInstrumentList", list("lins", {bell}),
       read + "removed: 1\nleft out: [0 Bell]"},
      {"UnnamedInASecondInstrumentList", list("lins", {unnamed}),
       read + "removed: 1\nleft out: [0]"},
      {"AfterTheListThenTwoInASecondList",
       concat({bell, list("lins", {instrument("Organ", 1, {0}), unnamed})}),
       read + "removed: 2\nleft out: [0 Bell] [1 Organ] [2]"},
      {"NestedDeepAfterTheInstrumentList", nested, read + "removed: 1\nleft out: [0]"},
      // Only instruments are named: a wave is no instrument.
      {"WaveAfterThePool", list("wave", {format(), samples()}), read + "removed: 1"},
  };
}

class InstrumentsOutsideTheList : public testing::TestWithParam<LeftOutCase> {};

TEST_P(InstrumentsOutsideTheList, AreLeftOutAndNamed) {
  const LeftOutCase& c = GetParam();
  const Bytes image = riff(
      "DLS ", {chunk("colh", le32({1})), poolTable(1), list("lins", {instrument("Piano", 1, {0})}),
               list("wvpl", {list("wave", {format(), samples()})}), c.outside});
  RootPtr root(cDlsDec(image.data(), static_cast<u32>(image.size()), 1, nullptr));
  ASSERT_NE(root, nullptr);
  cDlsMendAccount account{};

  EXPECT_TRUE(cDlsMend_Collection(root.get(), &account));
  EXPECT_EQ(accountText(account), c.account);
  EXPECT_EQ(describe(root.get()),
            "colh:4 ptbl:12 lins(ins (insh:12 INFO(INAM:6) lrgn(rgn (rgnh:12 wlnk:12)))) "
            "wvpl(wave(fmt :16 data:8))");
  cDlsMend_ReleaseAccount(&account);
}

INSTANTIATE_TEST_SUITE_P(Collections, InstrumentsOutsideTheList, testing::ValuesIn(leftOutCases()),
                         [](const testing::TestParamInfo<LeftOutCase>& info) {
                           return info.param.name;
                         });

// A chunk the reader read at the size its fields take or give, though it
// declared another (its siblings follow its fields), has its size mended
// once in the account.
struct FixedSizeCase {
  const char* name;
  Bytes header;      // the collection's header
  Bytes instrument;  // its one instrument
};

void PrintTo(const FixedSizeCase& c, std::ostream* os) { *os << c.name; }

std::vector<FixedSizeCase> fixedSizeCases() {
  const Bytes colh = chunk("colh", le32({1}));
  const Bytes piano = instrument("Piano", 2, {0, 1});
  return {
      {"CollectionHeaderGrownOverTheItemsAfterIt", resized(colh, 60), piano},
      {"InstrumentHeaderGrownOverItsRegions", colh,
       named("ins ", "Piano",
             {resized(chunk("insh", le32({2, 0, 0})), 40), list("lrgn", {region(0), region(1)})})},
      {"RegionHeaderGrownOverItsWaveLink", colh,
       instrumentOfRegion({resized(keys(0, 127), 30), link(1)})},
      {"WaveLinkShrunkIntoItsFields", colh,
       instrumentOfRegion({keys(0, 127), resized(link(1), 4)})},
      // A size its loop count gives.
      {"LoopsGrownOverTheWaveLink", colh,
       instrumentOfRegion({keys(0, 127), resized(loopedSampleChunk(0, 2), 80), link(1)})},
  };
}

class ChunksReadAtTheirFixedSize : public testing::TestWithParam<FixedSizeCase> {};

TEST_P(ChunksReadAtTheirFixedSize, AreMendedOnce) {
  const FixedSizeCase& c = GetParam();
  const Bytes wave = list("wave", {format(), samples()});
  const u32 waveBytes = static_cast<u32>(wave.size());
  const Bytes image = riff("DLS ", {c.header, chunk("ptbl", le32({8, 2, 0, waveBytes})),
                                    list("lins", {c.instrument}), list("wvpl", {wave, wave})});
  RootPtr root(cDlsDec(image.data(), static_cast<u32>(image.size()), 1, nullptr));
  ASSERT_NE(root, nullptr);
  cDlsMendAccount account{};

  EXPECT_TRUE(cDlsMend_Collection(root.get(), &account));
  EXPECT_EQ(accountText(account), "instruments 1 of 1\nwaves 2 of 2\nmended: 1");
  cDlsMend_ReleaseAccount(&account);
  EXPECT_EQ(cDlsMend_FitFixedChunks(root.get()) + cDlsMend_FitCountedChunks(root.get()), 0u)
      << "mended once";
}

INSTANTIATE_TEST_SUITE_P(Collections, ChunksReadAtTheirFixedSize,
                         testing::ValuesIn(fixedSizeCases()),
                         [](const testing::TestParamInfo<FixedSizeCase>& info) {
                           return info.param.name;
                         });

// An instrument holding two headers keeps the one that fits it: first one
// naming a bank and program no other instrument's header names (a header
// copied in from another instrument names that one's), then one counting
// the regions it holds; else the first. The other goes, counted as removed,
// and the header kept tells whether regions are missing.
struct HeaderChoiceCase {
  const char* name;
  std::vector<u32> announced;  // the region count of each header, in order
  u32 othersProgram;           // the program of another instrument's header
  u32 keptProgram;             // each header's program is its place among them
};

void PrintTo(const HeaderChoiceCase& c, std::ostream* os) { *os << c.name; }

constexpr u32 kNoneOfThem = 5;

const HeaderChoiceCase kHeaderChoiceCases[] = {
    {"ForeignHeaderBeforeItsOwn", {3, 2}, kNoneOfThem, 1},
    {"OwnHeaderBeforeAForeignOne", {2, 3}, kNoneOfThem, 0},
    {"NeitherCountsTheRegions", {3, 1}, kNoneOfThem, 0},
    {"BothCountTheRegions", {2, 2}, kNoneOfThem, 0},
    {"AnothersHeaderBeforeItsOwn", {2, 2}, 0, 1},
    {"AnothersHeaderAfterItsOwn", {2, 2}, 1, 0},
    {"AnothersHeaderCountingTheRegionsItsOwnDoesNot", {2, 3}, 0, 1},
};

class InstrumentOfTwoHeaders : public testing::TestWithParam<HeaderChoiceCase> {};

TEST_P(InstrumentOfTwoHeaders, KeepsTheOneThatFitsIt) {
  const HeaderChoiceCase& c = GetParam();
  constexpr u32 kHeld = 2;
  const Bytes lrgn = list("lrgn", {region(0), region(0)});
  const Bytes ins = named("ins ", "Strings",
                          {chunk("insh", le32({c.announced[0], 0, 0})),
                           chunk("insh", le32({c.announced[1], 0, 1})), lrgn});
  const Bytes other = named(
      "ins ", "Kit", {chunk("insh", le32({1, 0, c.othersProgram})), list("lrgn", {region(0)})});
  RootPtr root = readLeniently(mendable({ins, other}, 1, {list("wave", {format(), samples()})}));
  ASSERT_NE(root, nullptr);
  cDlsMendAccount account{};

  EXPECT_TRUE(cDlsMend_Collection(root.get(), &account));
  cDlsList* mended = cDls_GetInstrumentList(root.get(), 0);
  ASSERT_NE(mended, nullptr);
  ASSERT_EQ(mended->chunkCount, 1u);
  const cDlsChunk* header = cDls_GetChunk(mended, C_FOURCC('i', 'n', 's', 'h'));
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(header->size, 12u);
  EXPECT_EQ(header->data[8], c.keptProgram);
  EXPECT_EQ(account.itemsRemoved, 1u);
  const bool missingRegions = c.announced[c.keptProgram] > kHeld;
  ASSERT_EQ(account.shortInstrumentCount, missingRegions ? 1u : 0u);
  if (missingRegions) {
    EXPECT_EQ(account.shortInstruments[0].announced, c.announced[c.keptProgram]);
  }
  cDlsMend_ReleaseAccount(&account);
}

INSTANTIATE_TEST_SUITE_P(Instruments, InstrumentOfTwoHeaders, testing::ValuesIn(kHeaderChoiceCases),
                         [](const testing::TestParamInfo<HeaderChoiceCase>& info) {
                           return info.param.name;
                         });

// A region list copied into another instrument's: the regions an
// instrument holds past its header's count that copy, byte for byte, a
// region another instrument holds as its own (within its count) go, where
// they are exactly as many as those past the count; else none goes, as
// nothing tells which region is extra.
struct KeyedRegion {
  u16 low;
  u16 high;
  u32 wave;
};

Bytes keyedInstrument(const std::string& name, u32 announced,
                      const std::vector<KeyedRegion>& regions) {
  Bytes held;
  for (const KeyedRegion& r : regions) {
    held = concat({held, list("rgn ", {keys(r.low, r.high), link(r.wave)})});
  }
  const Bytes lrgn =
      concat({text("LIST"), le32({static_cast<u32>(held.size() + 4)}), text("lrgn"), held});
  return named("ins ", name, {chunk("insh", le32({announced, 0, 0})), lrgn});
}

struct CopiedRegionCase {
  const char* name;
  std::vector<Bytes> instruments;
  u32 removed;
  u32 mended;
  std::string kept;  // each instrument's regions: low-high of each, by instrument
};

void PrintTo(const CopiedRegionCase& c, std::ostream* os) { *os << c.name; }

std::vector<CopiedRegionCase> copiedRegionCases() {
  const KeyedRegion low{0, 59, 0};
  const KeyedRegion high{60, 127, 1};
  const KeyedRegion organs{0, 127, 2};
  const KeyedRegion organsOther{30, 40, 3};
  const Bytes organ = keyedInstrument("Organ", 2, {organs, organsOther});
  return {
      {"ACopyPastTheCountGoes",
       {keyedInstrument("Piano", 2, {low, high, organs}), organ},
       1,
       0,
       "0-59 60-127 | 0-127 30-40"},
      {"ACopyBeforeTheOwnRegionsGoes",
       {organ, keyedInstrument("Piano", 2, {organs, low, high})},
       1,
       0,
       "0-127 30-40 | 0-59 60-127"},
      {"TwoCopiesForTwoPastTheCountGo",
       {keyedInstrument("Piano", 2, {low, organsOther, high, organs}), organ},
       2,
       0,
       "0-59 60-127 | 0-127 30-40"},
      {"ARegionAlikeWithinTheCountStays",
       {keyedInstrument("Piano", 3, {low, high, organs}), organ},
       0,
       0,
       "0-59 60-127 0-127 | 0-127 30-40"},
      {"TwoCopiesForOnePastTheCountStay",
       {keyedInstrument("Piano", 3, {low, organsOther, high, organs}), organ},
       0,
       1,
       "0-59 30-40 60-127 0-127 | 0-127 30-40"},
      {"NoCopyPastTheCountStays",
       {keyedInstrument("Piano", 1, {low, high}), organ},
       0,
       1,
       "0-59 60-127 | 0-127 30-40"},
      {"ACopyOfAListPastItsOwnCountStays",
       {keyedInstrument("Piano", 2, {low, high, organs}),
        keyedInstrument("Organ", 1, {organs, organsOther})},
       0,
       2,
       "0-59 60-127 0-127 | 0-127 30-40"},
  };
}

// The key ranges of every instrument's regions, instruments parted by "|".
std::string regionKeys(cDlsRoot* root) {
  std::string out;
  const cDlsList* instruments = cDls_GetCollectionInstruments(root);
  for (u32 i = 0; i < instruments->listCount; ++i) {
    out += i == 0 ? "" : " |";
    for (s32 r = 0; cDlsList* region = cDls_GetRegionList(root, static_cast<s32>(i), r); ++r) {
      u32 low = 0;
      u32 high = 0;
      cDlsRgn_GetRangeKey(region, &low, &high);
      out += (out.empty() ? "" : " ") + std::to_string(low) + "-" + std::to_string(high);
    }
  }
  return out;
}

class RegionsCopiedIntoAnotherInstrument : public testing::TestWithParam<CopiedRegionCase> {};

TEST_P(RegionsCopiedIntoAnotherInstrument, GoWhereTheCountTellsWhichAreExtra) {
  const CopiedRegionCase& c = GetParam();
  const Bytes wave = list("wave", {format(), samples()});
  Bytes instruments;
  for (const Bytes& instrument : c.instruments) instruments = concat({instruments, instrument});
  const Bytes lins = concat(
      {text("LIST"), le32({static_cast<u32>(instruments.size() + 4)}), text("lins"), instruments});
  RootPtr root =
      readLeniently(riff("DLS ", {chunk("colh", le32({static_cast<u32>(c.instruments.size())})),
                                  poolTable(4), lins, list("wvpl", {wave, wave, wave, wave})}));
  ASSERT_NE(root, nullptr);
  cDlsMendAccount account{};

  EXPECT_TRUE(cDlsMend_Collection(root.get(), &account));
  EXPECT_EQ(account.itemsRemoved, c.removed);
  EXPECT_EQ(account.itemsMended, c.mended) << "region counts fitted";
  EXPECT_EQ(regionKeys(root.get()), c.kept);
  EXPECT_EQ(account.damagedRegions.count + account.lostRegions.count, 0u);
  cDlsMend_ReleaseAccount(&account);
}

INSTANTIATE_TEST_SUITE_P(Instruments, RegionsCopiedIntoAnotherInstrument,
                         testing::ValuesIn(copiedRegionCases()),
                         [](const testing::TestParamInfo<CopiedRegionCase>& info) {
                           return info.param.name;
                         });

// An articulation list holds one articulation. An instrument and its region
// each hold the list given; what is left of it after the mending.
struct ArticulationCase {
  const char* name;
  Bytes list;
  u32 removed;       // of the instrument's and the region's
  std::string kept;  // of each list, as describe() tells it; empty when it goes
};

void PrintTo(const ArticulationCase& c, std::ostream* os) { *os << c.name; }

// An articulation of one connection block, each of its bytes `value`.
Bytes articulation(const char* id, u8 value) {
  return chunk(id, concat({le32({8, 1}), Bytes(12, value)}));
}

std::vector<ArticulationCase> articulationCases() {
  const Bytes level1 = articulation("art1", 1);
  return {
      {"One", list("lart", {level1}), 0, "lart(art1:20)"},
      {"CopiesAlike", list("lart", {level1, level1, level1}), 4, "lart(art1:20)"},
      {"CopyUnderTheOtherLevelsId", list("lar2", {articulation("art2", 1), level1}), 2,
       "lar2(art2:20)"},
      {"TwoThatDiffer", list("lart", {level1, articulation("art1", 2)}), 2, ""},
      {"CopyThenOneThatDiffers", list("lart", {level1, level1, articulation("art1", 2)}), 2, ""},
      {"StrayOfTheOtherLevelThatDiffers",
       list("lar2", {articulation("art2", 1), articulation("art1", 2)}), 2, ""},
  };
}

class ArticulationCopies : public testing::TestWithParam<ArticulationCase> {};

TEST_P(ArticulationCopies, LeaveOneArticulationOrNone) {
  const ArticulationCase& c = GetParam();
  const Bytes region = list("rgn ", {keys(0, 127), link(0), c.list});
  const Bytes piano =
      named("ins ", "Piano", {chunk("insh", le32({1, 0, 0})), list("lrgn", {region}), c.list});
  RootPtr root = readLeniently(mendable({piano}, 1, {list("wave", {format(), samples()})}));
  ASSERT_NE(root, nullptr);
  cDlsMendAccount account{};

  EXPECT_TRUE(cDlsMend_Collection(root.get(), &account));
  EXPECT_EQ(account.itemsRemoved, c.removed);
  const std::string kept = c.kept.empty() ? "" : " " + c.kept;
  EXPECT_EQ(describe(cDls_GetCollectionInstruments(root.get())->lists[0]),
            "insh:12 INFO(INAM:6) lrgn(rgn (rgnh:12 wlnk:12" + kept + "))" + kept);
  EXPECT_EQ(account.damagedRegions.count, 0u) << "the region keeps its wave";
  cDlsMend_ReleaseAccount(&account);
}

INSTANTIATE_TEST_SUITE_P(Lists, ArticulationCopies, testing::ValuesIn(articulationCases()),
                         [](const testing::TestParamInfo<ArticulationCase>& info) {
                           return info.param.name;
                         });

// An instrument holds one region list, one articulation list of each level
// and one INFO list, and so does a region but for the region list. Where it
// holds two, a list alike byte for byte to one another instrument or region
// holds alone is that one's put in and goes; of region lists neither of
// which is such a copy, the one holding as many regions as the header
// counts stays; else the first. The other lists go, counted as removed,
// and none of their regions is the instrument's.
struct SingleListCase {
  const char* name;
  Bytes held;  // the instrument at position 0, holding two of a list
  Bytes kept;  // that instrument as the mending leaves it
};

void PrintTo(const SingleListCase& c, std::ostream* os) { *os << c.name; }

Bytes info(const std::string& name) {
  return list("INFO", {chunk("INAM", text(name + std::string(1, '\0')))});
}

Bytes keyedRegions(std::initializer_list<KeyedRegion> regions) {
  Bytes held;
  for (const KeyedRegion& r : regions) {
    held = concat({held, list("rgn ", {keys(r.low, r.high), link(r.wave)})});
  }
  return concat({text("LIST"), le32({static_cast<u32>(held.size() + 4)}), text("lrgn"), held});
}

Bytes regionWith(const KeyedRegion& r, std::initializer_list<Bytes> lists) {
  Bytes held = concat({keys(r.low, r.high), link(r.wave)});
  for (const Bytes& item : lists) held = concat({held, item});
  return concat({text("LIST"), le32({static_cast<u32>(held.size() + 4)}), text("rgn "), held});
}

// The organ: the instrument at position 1 of every case.
const KeyedRegion kOrganLow{0, 59, 2};
const KeyedRegion kOrganHigh{60, 127, 3};
const Bytes kOrganRegions = keyedRegions({kOrganLow, kOrganHigh});
const Bytes kOrganArticulation = list("lart", {articulation("art1", 7)});
const Bytes kOrganRegionArticulation = list("lart", {articulation("art1", 9)});
const Bytes kOrgan = list(
    "ins ", {chunk("insh", le32({2, 0, 1})), info("Organ"), kOrganRegions, kOrganArticulation});
const Bytes kOrganOfRegionArticulation =
    list("ins ", {chunk("insh", le32({2, 0, 1})),
                  list("lrgn", {regionWith(kOrganLow, {kOrganRegionArticulation}),
                                regionWith(kOrganHigh, {})})});

std::vector<SingleListCase> singleListCases() {
  const Bytes header = chunk("insh", le32({2, 0, 0}));
  const Bytes own = keyedRegions({{0, 63, 0}, {64, 127, 1}});
  const Bytes ownArticulation = list("lart", {articulation("art1", 1)});
  const Bytes piano = list("ins ", {header, info("Piano"), own, ownArticulation});
  const Bytes three = keyedRegions({{0, 40, 0}, {41, 80, 1}, {81, 127, 0}});
  const Bytes other = keyedRegions({{0, 20, 1}, {21, 127, 0}});
  const Bytes ownRegionArticulation = list("lart", {articulation("art1", 4)});
  const auto regionsHolding = [](std::initializer_list<Bytes> lists) {
    return list("lrgn", {regionWith({0, 127, 0}, lists)});
  };
  const Bytes oneRegion = chunk("insh", le32({1, 0, 0}));
  return {
      {"RegionsOfAnotherBeforeItsOwn",
       list("ins ", {header, info("Piano"), kOrganRegions, own, ownArticulation}), piano},
      {"RegionsOfAnotherAfterItsOwn",
       list("ins ", {header, info("Piano"), own, kOrganRegions, ownArticulation}), piano},
      {"RegionsCountedOtherwiseBeforeItsOwn",
       list("ins ", {header, info("Piano"), three, own, ownArticulation}), piano},
      {"RegionsAlikeToItsOwn", list("ins ", {header, info("Piano"), own, own, ownArticulation}),
       piano},
      {"NothingTellsTheOwnRegions",
       list("ins ", {header, info("Piano"), other, own, ownArticulation}),
       list("ins ", {header, info("Piano"), other, ownArticulation})},
      {"NameOfAnotherBeforeItsOwn",
       list("ins ", {header, info("Organ"), info("Piano"), own, ownArticulation}), piano},
      {"ArticulationOfAnotherBeforeItsOwn",
       list("ins ", {header, info("Piano"), own, kOrganArticulation, ownArticulation}), piano},
      {"RegionArticulationOfAnotherBeforeItsOwn",
       list("ins ", {oneRegion, regionsHolding({kOrganRegionArticulation, ownRegionArticulation})}),
       list("ins ", {oneRegion, regionsHolding({ownRegionArticulation})})},
  };
}

// A list's type, then each chunk's id, size and bytes, then each list so.
std::string treeText(const cDlsList* list) {
  std::string out = fourcc(list->type) + "(";
  for (u32 i = 0; i < list->chunkCount; ++i) {
    const cDlsChunk* chunk = list->chunks[i];
    out += fourcc(chunk->id) + ":" + std::string(chunk->data, chunk->data + chunk->size) + ";";
  }
  for (u32 i = 0; i < list->listCount; ++i) out += treeText(list->lists[i]);
  return out + ")";
}

// The first instrument of the collection holding `piano` and the organs, as
// the mending leaves it; `removed` gives what the account counts removed.
std::string mendedPiano(const Bytes& piano, u32* removed) {
  const Bytes wave = list("wave", {format(), samples()});
  RootPtr root =
      readLeniently(riff("DLS ", {chunk("colh", le32({3})), poolTable(4),
                                  list("lins", {piano, kOrgan, kOrganOfRegionArticulation}),
                                  list("wvpl", {wave, wave, wave, wave})}));
  if (root == nullptr) return "unread";
  cDlsMendAccount account{};
  cDlsMend_Collection(root.get(), &account);
  *removed = account.itemsRemoved;
  cDlsMend_ReleaseAccount(&account);
  return treeText(cDls_GetCollectionInstruments(root.get())->lists[0]);
}

class ListsHeldOnce : public testing::TestWithParam<SingleListCase> {};

TEST_P(ListsHeldOnce, LeaveTheOwnerItsOwn) {
  const SingleListCase& c = GetParam();
  u32 removed = 0;
  u32 removedOfKept = 0;
  const std::string kept = mendedPiano(c.kept, &removedOfKept);

  EXPECT_EQ(mendedPiano(c.held, &removed), kept);
  EXPECT_EQ(removed, removedOfKept + 1);
}

INSTANTIATE_TEST_SUITE_P(Owners, ListsHeldOnce, testing::ValuesIn(singleListCases()),
                         [](const testing::TestParamInfo<SingleListCase>& info) {
                           return info.param.name;
                         });

// The loops of a wave and of a region that plays it, after the mending: each
// inside the wave's frames as players take it, or gone when it starts past
// them; a loop inside them stays as it is.
using Loops = std::vector<std::pair<u32, u32>>;  // start and length of each loop

Bytes loopsChunk(const Loops& loops) {
  Bytes data = le32({20, 0, 0, 0, static_cast<u32>(loops.size())});
  for (const auto& [start, length] : loops) data = concat({data, le32({16, 0, start, length})});
  return chunk("wsmp", data);
}

Loops loopsOf(const cDlsChunk* wsmp) {
  const auto at = [&](u32 offset) {
    const u8* field = wsmp->data + offset;
    return static_cast<u32>(field[0] | field[1] << 8 | field[2] << 16) | static_cast<u32>(field[3])
                                                                             << 24;
  };
  Loops loops;
  for (u32 loop = 20; loop + 16 <= wsmp->size; loop += 16) {
    loops.emplace_back(at(loop + 8), at(loop + 12));
  }
  EXPECT_EQ(at(16), loops.size()) << "the count follows the loops";
  return loops;
}

struct LoopCase {
  const char* name;
  Loops loops;
  Loops kept;  // in a wave of 4 frames
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

const LoopCase kLoopCases[] = {
    {"Inside", {{0, 4}}, {{0, 4}}},
    {"OfLengthZeroInside", {{3, 0}}, {{3, 0}}},
    {"EndingPast", {{1, 4}}, {{1, 3}}},
    {"OfTheLongestLength", {{1, 0xFFFFFFFF}}, {{1, 3}}},
    {"StartingAtTheEnd", {{4, 0}}, {}},
    {"StartingFarPast", {{0xFFFFFFFF, 24}}, {}},
    {"OneOfTwoStartingPast", {{9, 1}, {2, 9}}, {{2, 2}}},
};

class LoopsPastTheirWave : public testing::TestWithParam<LoopCase> {};

TEST_P(LoopsPastTheirWave, EndWithinItsFrames) {
  const LoopCase& c = GetParam();
  RootPtr root =
      readLeniently(mendable({loopedInstrument({loopsChunk(c.loops)})}, 1,
                             {list("wave", {format(), loopsChunk(c.loops), samples()})}));
  ASSERT_NE(root, nullptr);
  cDlsMendAccount account{};
  ASSERT_TRUE(cDlsMend_Collection(root.get(), &account));
  EXPECT_EQ(account.itemsMended, c.loops == c.kept ? 0u : 2u);
  cDlsMend_ReleaseAccount(&account);

  const u32 wsmp = C_FOURCC('w', 's', 'm', 'p');
  EXPECT_EQ(loopsOf(cDls_GetChunk(cDls_GetWaveList(root.get(), 0), wsmp)), c.kept) << "wave";
  EXPECT_EQ(loopsOf(cDls_GetChunk(cDls_GetRegionList(root.get(), 0, 0), wsmp)), c.kept) << "region";
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopsPastTheirWave, testing::ValuesIn(kLoopCases),
                         [](const testing::TestParamInfo<LoopCase>& info) {
                           return info.param.name;
                         });

// The loop of a wave that keeps the samples that fit it is left whole.
TEST(DlsMend, TheSamplesKeptHoldTheWavesLoop) {
  RootPtr root = readLeniently(mendable(
      {instrument("Piano", 1, {0})}, 1,
      {list("wave", {format(), loopedSampleChunk(10, 20), samples(20, 1), samples(60, 2)})}));
  ASSERT_NE(root, nullptr);
  cDlsMendAccount account{};
  ASSERT_TRUE(cDlsMend_Collection(root.get(), &account));
  cDlsMend_ReleaseAccount(&account);

  const cDlsChunk* kept =
      cDls_GetChunk(cDls_GetWaveList(root.get(), 0), C_FOURCC('d', 'a', 't', 'a'));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->data[0], 2);
  u32 start = 0;
  u32 length = 0;
  ASSERT_TRUE(cDlsWav_GetLoopStart(cDls_GetWaveList(root.get(), 0), &start));
  ASSERT_TRUE(cDlsWav_GetLoopLenght(cDls_GetWaveList(root.get(), 0), &length));
  EXPECT_EQ(start, 10u);
  EXPECT_EQ(length, 20u);
}

// Read by the collection reader: a wave whose loops' header size was zeroed
// (the chunk's size still fits its one loop) and whose name shrank into its
// pad byte stays whole, the name as long as it declares and the stretch left
// after it gone (removed); the loops' header is mended and counted. The
// lists whose size the stretch was part of keep sizes their parents
// confirm: saving leaves the stretch out, which mends none of them.
TEST(DlsMend, AWaveWithAZeroedLoopHeaderAndAShrunkNameStaysWhole) {
  const Bytes zeroedHeader = chunk("wsmp", concat({le32({0, 0, 0, 0, 1}), le32({16, 0, 1, 2})}));
  const Bytes shrunkName = resized(chunk("INAM", text(std::string("Stereo\0", 7))), 6);
  const Bytes image =
      mendable({instrument("Piano", 1, {0})}, 1,
               {list("wave", {format(), zeroedHeader, list("INFO", {shrunkName}), samples()})});
  RootPtr root(cDlsDec(image.data(), static_cast<u32>(image.size()), 1, nullptr));
  ASSERT_NE(root, nullptr);
  cDlsMendAccount account{};

  ASSERT_TRUE(cDlsMend_Collection(root.get(), &account));
  EXPECT_EQ(accountText(account), "instruments 1 of 1\nwaves 1 of 1\nremoved: 1\nmended: 1");
  cDlsMend_ReleaseAccount(&account);
  cDlsList* wave = cDls_GetWaveList(root.get(), 0);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(describe(wave), "fmt :16 wsmp:36 data:8 INFO(INAM:6)");
  const cDlsChunk* loops = cDls_GetChunk(wave, C_FOURCC('w', 's', 'm', 'p'));
  EXPECT_EQ(Bytes(loops->data, loops->data + 4), le32({20}));
  const cDlsChunk* name = cDls_GetChunk(cDls_GetDlsList(wave, C_FOURCC('I', 'N', 'F', 'O')),
                                        C_FOURCC('I', 'N', 'A', 'M'));
  EXPECT_EQ(Bytes(name->data, name->data + name->size), text("Stereo"));
}

TEST(DlsMend, NothingToMendWithoutRootOrAccount) {
  cDlsMendAccount account{};
  EXPECT_FALSE(cDlsMend_Collection(nullptr, &account));
  RootPtr root = readLeniently(mendable({}, 0, {}));
  EXPECT_FALSE(cDlsMend_Collection(root.get(), nullptr));
  cDlsMend_ReleaseAccount(nullptr);
}

}  // namespace
