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

}  // namespace
