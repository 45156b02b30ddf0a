// Mending what a collection holds where readers refuse it: chunks whose size
// disagrees with their own count or fields are fitted to it, instruments get
// the region list they lack, PCM formats get the fields their channels, bits
// and rate give, samples keep their whole frames and loops stay inside them;
// what cannot be mended (an item among the instruments that is no
// instrument, a counted chunk too short for its fields, a wave whose format
// no reader plays, a later copy of a chunk an owner holds once) goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dls_images.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsMend.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cWavDec.h"

namespace {

using namespace dlstest;

// The tree as the image's bytes stand, whatever stands where: the collection
// reader would pass over the stray items these tests give the mending, and
// the wave file reader places nothing.
RootPtr readLeniently(const Bytes& image) {
  return RootPtr(cWavDec(image.data(), static_cast<u32>(image.size()), 1, nullptr));
}

// One connection block of an articulation: LFO frequency, scale 100.
Bytes connection() { return concat({le16({0, 0, 0x0104, 0}), le32({100})}); }

// The fixed fields of a sample chunk: unity note 60, no fine tune, no gain,
// no options, then `loops`.
Bytes sampleFields(u32 headerSize, u32 loops) {
  return concat({le32({headerSize}), le16({60, 0}), le32({0, 0, loops})});
}

Bytes loop() { return le32({16, 0, 4, 8}); }

Bytes bytes(const cDlsChunk* chunk) { return Bytes(chunk->data, chunk->data + chunk->size); }

struct CountedCase {
  const char* name;
  const char* id;
  Bytes data;
  Bytes fitted;  // the chunk's data after the mending
};

void PrintTo(const CountedCase& c, std::ostream* os) { *os << c.name; }

std::vector<CountedCase> countedCases() {
  const Bytes block = connection();
  return {
      {"ArticulationAsCounted", "art1", concat({le32({8, 1}), block}),
       concat({le32({8, 1}), block})},
      {"ArticulationCountingMoreBlocksThanItHolds", "art1", concat({le32({8, 3}), block}),
       concat({le32({8, 1}), block})},
      {"ArticulationHoldingMoreBlocksThanItCounts", "art2", concat({le32({8, 1}), block, block}),
       concat({le32({8, 1}), block})},
      {"ArticulationWithBytesAfterItsBlocks", "art2", concat({le32({8, 1}), block, {1, 2, 3}}),
       concat({le32({8, 1}), block})},
      {"ArticulationHeaderSizePastTheChunk", "art1", concat({le32({200, 1}), block}),
       concat({le32({8, 1}), block})},
      {"ArticulationHeaderSizeBelowItsFields", "art1", concat({le32({4, 1}), block}),
       concat({le32({8, 1}), block})},
      // A longer header is the format's own way of growing.
      {"ArticulationWithALongerHeader", "art1", concat({le32({12, 1, 0}), block}),
       concat({le32({12, 1, 0}), block})},
      // A header size out of step with the blocks the chunk's size fits:
      // read as given, every block would start 4 bytes late.
      {"ArticulationHeaderSizeOutOfStepWithItsBlocks", "art2",
       concat({le32({12, 7}), block, block, block, block, block, block, block}),
       concat({le32({8, 7}), block, block, block, block, block, block, block})},
      {"ArticulationHeaderSizeAndCountDamaged", "art1", concat({le32({12, 0}), block, block}),
       concat({le32({8, 0})})},
      {"SampleAsCounted", "wsmp", concat({sampleFields(20, 1), loop()}),
       concat({sampleFields(20, 1), loop()})},
      {"SampleOneByteLong", "wsmp", concat({sampleFields(20, 0), {0}}), sampleFields(20, 0)},
      {"SampleCountingALoopItLacks", "wsmp", sampleFields(20, 1), sampleFields(20, 0)},
      {"SampleLoopCutShort", "wsmp", concat({sampleFields(20, 1), Bytes(10, 1)}),
       sampleFields(20, 0)},
      {"SampleHeaderSizeOutOfStepWithItsLoop", "wsmp", concat({sampleFields(24, 1), loop()}),
       concat({sampleFields(20, 1), loop()})},
      {"SampleWithTwoLoopsCountingOne", "wsmp", concat({sampleFields(20, 1), loop(), loop()}),
       concat({sampleFields(20, 1), loop()})},
      {"PoolTableAsCounted", "ptbl", le32({8, 2, 0, 100}), le32({8, 2, 0, 100})},
      {"PoolTableHeaderSizeOutOfStepWithItsOffsets", "ptbl", le32({12, 2, 0, 100}),
       le32({8, 2, 0, 100})},
      {"PoolTableHeaderSizePastTheChunk", "ptbl", le32({0xFFFFFFFF, 2, 0, 100}),
       le32({8, 2, 0, 100})},
      {"OtherChunkUntouched", "insh", Bytes(13, 5), Bytes(13, 5)},
  };
}

class CountedChunks : public testing::TestWithParam<CountedCase> {};

TEST_P(CountedChunks, TakeTheSizeTheirCountGives) {
  const CountedCase& c = GetParam();
  RootPtr root = readLeniently(
      riff("DLS ", {list("lins", {list("ins ", {list("lart", {chunk(c.id, c.data)})})})}));
  ASSERT_NE(root, nullptr);
  const cDlsChunk* counted = root->lists[0]->lists[0]->lists[0]->chunks[0];

  EXPECT_EQ(cDlsMend_FitCountedChunks(root.get()), c.fitted == c.data ? 0u : 1u);
  EXPECT_EQ(bytes(counted), c.fitted);
  EXPECT_EQ(counted->sizeWithHeader, counted->size + 8);
  EXPECT_EQ(cDlsMend_FitCountedChunks(root.get()), 0u) << "mended once";
  EXPECT_EQ(cDlsMend_RemoveStrayItems(root.get()), 0u) << "nothing of it goes";
}

INSTANTIATE_TEST_SUITE_P(Chunks, CountedChunks, testing::ValuesIn(countedCases()),
                         [](const testing::TestParamInfo<CountedCase>& info) {
                           return info.param.name;
                         });

struct StrayCase {
  const char* name;
  Bytes image;
  u32 removed;
  std::string left;  // the tree after the mending, as describe() tells it
};

void PrintTo(const StrayCase& c, std::ostream* os) { *os << c.name; }

std::vector<StrayCase> strayCases() {
  const Bytes instrument = list("ins ", {chunk("insh", Bytes(12, 0))});
  const Bytes articulation = chunk("art2", concat({le32({8, 1}), connection()}));
  return {
      {"InstrumentsOnly", riff("DLS ", {list("lins", {instrument, instrument})}), 0,
       "lins(ins (insh:12) ins (insh:12))"},
      {"ArticulationChunkAmongTheInstruments",
       riff("DLS ", {list("lins", {instrument, articulation})}), 1, "lins(ins (insh:12))"},
      {"ArticulationListAmongTheInstruments",
       riff("DLS ", {list("lins", {list("lart", {articulation}), instrument})}), 1,
       "lins(ins (insh:12))"},
      // A later instrument list is no part of the collection: it goes whole
      // (cDlsMend_RemoveLaterCollectionLists).
      {"OnlyTheCollectionsInstrumentListIsSwept",
       riff("DLS ",
            {list("lins", {list("lar2", {}), instrument}), list("lins", {list("lar2", {})})}),
       1, "lins(ins (insh:12)) lins(lar2())"},
      {"CountedChunksTooShortForTheirFields",
       riff("DLS ",
            {list("lins", {list("ins ", {chunk("insh", Bytes(12, 0)),
                                         list("lart", {chunk("art1", le32({8}))})})}),
             list("wvpl", {list("wave", {chunk("wsmp", Bytes(19, 0)), chunk("data", {1, 2})})})}),
       2, "lins(ins (insh:12 lart())) wvpl(wave(data:2))"},
      // A wave whose LIST header was damaged reads as one.
      {"ChunkHeldByThePool",
       riff("DLS ", {list("wvpl", {chunk("LtST", {1, 2}), list("wave", {chunk("data", {1, 2})})})}),
       1, "wvpl(wave(data:2))"},
      // What the lists of an instrument hold is left to the others.
      {"ArticulationsOfAnInstrumentStay",
       riff("DLS ", {list("lins", {list("ins ", {chunk("insh", Bytes(12, 0)),
                                                 list("lar2", {articulation})})})}),
       0, "lins(ins (insh:12 lar2(art2:20)))"},
  };
}

class StrayItems : public testing::TestWithParam<StrayCase> {};

TEST_P(StrayItems, GoAndAreCounted) {
  const StrayCase& c = GetParam();
  RootPtr root = readLeniently(c.image);
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_RemoveStrayItems(root.get()), c.removed);
  EXPECT_EQ(describe(root.get()), c.left);
  EXPECT_EQ(cDlsMend_RemoveStrayItems(root.get()), 0u) << "nothing left to take";
}

INSTANTIATE_TEST_SUITE_P(Items, StrayItems, testing::ValuesIn(strayCases()),
                         [](const testing::TestParamInfo<StrayCase>& info) {
                           return info.param.name;
                         });

struct CopyCase {
  const char* name;
  Bytes image;
  u32 removed;
  std::string left;  // the tree after the mending, as describe() tells it
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

std::vector<CopyCase> copyCases() {
  const Bytes header = chunk("insh", le32({1, 0, 0}));
  const Bytes link = chunk("wlnk", Bytes(12, 0));
  return {
      {"EachOnce",
       riff("DLS ", {chunk("colh", le32({1})),
                     list("lins", {list("ins ", {header, list("lrgn", {list("rgn ", {link})})})})}),
       0, "colh:4 lins(ins (insh:12 lrgn(rgn (wlnk:12))))"},
      {"CollectionHeaderTwice", riff("DLS ", {chunk("colh", le32({1})), chunk("colh", le32({2}))}),
       1, "colh:4"},
      {"InstrumentHeaderThrice",
       riff("DLS ", {list("lins", {list("ins ", {header, header, header})})}), 2,
       "lins(ins (insh:12))"},
      // The first stays, whatever the second holds.
      {"LinkTwiceInARegion",
       riff("DLS ",
            {list("lins",
                  {list("ins ",
                        {header,
                         list("lrgn", {list("rgn ", {link, chunk("wlnk", Bytes(14, 1))})})})})}),
       1, "lins(ins (insh:12 lrgn(rgn (wlnk:12))))"},
      {"FormatAndSamplesTwiceInAWave",
       riff("DLS ",
            {list("wvpl", {list("wave", {chunk("fmt ", Bytes(16, 0)), chunk("fmt ", Bytes(18, 0)),
                                         chunk("data", {1, 2}), chunk("data", {3, 4, 5, 6})})})}),
       2, "wvpl(wave(fmt :16 data:2))"},
      // Each owner holds its own: a wave's and a region's sample chunks.
      {"OneInEachOwner",
       riff("DLS ",
            {list("lins",
                  {list("ins ",
                        {header, list("lrgn", {list("rgn ", {chunk("wsmp", Bytes(20, 0))})})})}),
             list("wvpl", {list("wave", {chunk("wsmp", Bytes(20, 0))})})}),
       0, "lins(ins (insh:12 lrgn(rgn (wsmp:20)))) wvpl(wave(wsmp:20))"},
      // Texts and articulations may stand more than once.
      {"OthersStay",
       riff("DLS ", {list("INFO", {chunk("ICMT", text("a")), chunk("ICMT", text("b"))}),
                     list("lart", {chunk("art1", Bytes(8, 0)), chunk("art1", Bytes(8, 0))})}),
       0, "INFO(ICMT:1 ICMT:1) lart(art1:8 art1:8)"},
  };
}

class LaterCopies : public testing::TestWithParam<CopyCase> {};

TEST_P(LaterCopies, OfAChunkAnOwnerHoldsOnceGo) {
  const CopyCase& c = GetParam();
  RootPtr root = readLeniently(c.image);
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_RemoveLaterCopies(root.get(), nullptr, nullptr), c.removed);
  EXPECT_EQ(describe(root.get()), c.left);
  EXPECT_EQ(cDlsMend_RemoveLaterCopies(root.get(), nullptr, nullptr), 0u) << "nothing left to take";
}

INSTANTIATE_TEST_SUITE_P(Chunks, LaterCopies, testing::ValuesIn(copyCases()),
                         [](const testing::TestParamInfo<CopyCase>& info) {
                           return info.param.name;
                         });

struct ListSizeCase {
  const char* name;
  Bytes image;
  u32 counted;
};

void PrintTo(const ListSizeCase& c, std::ostream* os) { *os << c.name; }

// An instrument whose text list declares `more` bytes past its name, which
// its list holds after it, in a collection the strict reader takes.
Bytes instrumentNamed(u32 more) {
  // "Organ" is odd: its pad byte is the text list's own.
  const Bytes name = list("INFO", {chunk("INAM", text("Organ"))}, 18 + more);
  return riff(
      "DLS ",
      {list("lins", {list("ins ", {chunk("insh", le32({0, 0, 0})), name, Bytes(more, 0)})})});
}

// The text list is told, and so are the instrument's list and the list of
// instruments, which hold its bytes past the name as well.
std::vector<ListSizeCase> listSizeCases() {
  return {
      {"AsTheirItems", instrumentNamed(0), 0},
      {"PastTheLastItemByOneByte", instrumentNamed(1), 3},
      {"PastTheLastItemByThreeBytes", instrumentNamed(3), 3},
  };
}

class ListSizes : public testing::TestWithParam<ListSizeCase> {};

TEST_P(ListSizes, OtherThanTheirItemsTakeAreCounted) {
  const ListSizeCase& c = GetParam();
  RootPtr root(cDlsDec(c.image.data(), static_cast<u32>(c.image.size()), 0, nullptr));
  ASSERT_NE(root, nullptr) << "the strict reader takes it";

  EXPECT_EQ(cDlsMend_CountListsSizedOtherwise(root.get()), c.counted);
}

INSTANTIATE_TEST_SUITE_P(Lists, ListSizes, testing::ValuesIn(listSizeCases()),
                         [](const testing::TestParamInfo<ListSizeCase>& info) {
                           return info.param.name;
                         });

TEST(DlsContentMend, ListsBuiltInMemoryHaveNoSizeToCount) {
  RootPtr root(cDls_New());
  cDlsList* instruments = cDls_AddList(&root->lists, &root->listCount);
  ASSERT_NE(instruments, nullptr);
  instruments->type = C_FOURCC('l', 'i', 'n', 's');
  ASSERT_NE(cDls_AddList(&instruments->lists, &instruments->listCount), nullptr);

  EXPECT_EQ(cDlsMend_CountListsSizedOtherwise(root.get()), 0u);
}

struct RegionCountCase {
  const char* name;
  u32 announced;
  u32 held;
  u32 changed;
  u32 left;  // the count the header gives after the mending
};

void PrintTo(const RegionCountCase& c, std::ostream* os) { *os << c.name; }

constexpr RegionCountCase kRegionCountCases[] = {
    {"AsHeld", 2, 2, 0, 2},
    {"FewerThanHeld", 1, 3, 1, 3},
    {"NoneOfTwo", 0, 2, 1, 2},
    // The others could not be read: the count stays for the report.
    {"MoreThanHeld", 3, 2, 0, 3},
};

class RegionCounts : public testing::TestWithParam<RegionCountCase> {};

TEST_P(RegionCounts, BelowTheRegionsHeldRiseToThem) {
  const RegionCountCase& c = GetParam();
  Bytes regions;
  for (u32 r = 0; r < c.held; ++r)
    regions = concat({regions, list("rgn ", {chunk("rgnh", Bytes(12, 0))})});
  const Bytes lrgn =
      concat({text("LIST"), le32({static_cast<u32>(regions.size() + 4)}), text("lrgn"), regions});
  RootPtr root = readLeniently(riff(
      "DLS ", {list("lins", {list("ins ", {chunk("insh", le32({c.announced, 0, 0})), lrgn}),
                             list("ins ", {chunk("insh", le32({0, 0, 1})), list("lrgn", {})})})}));
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_FitFewerRegionCounts(root.get()), c.changed);
  u32 count = 0;
  ASSERT_TRUE(cDlsIns_GetRegionCount(cDls_GetInstrumentList(root.get(), 0), &count));
  EXPECT_EQ(count, c.left);
  EXPECT_EQ(cDlsMend_FitFewerRegionCounts(root.get()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Headers, RegionCounts, testing::ValuesIn(kRegionCountCases),
                         [](const testing::TestParamInfo<RegionCountCase>& info) {
                           return info.param.name;
                         });

TEST(DlsContentMend, AnInstrumentWithoutRegionListGetsAnEmptyOne) {
  RootPtr root = readLeniently(riff(
      "DLS ", {list("lins", {list("ins ", {chunk("insh", le32({2, 0, 0}))}),
                             list("ins ", {chunk("insh", le32({0, 0, 1})), list("lrgn", {})})})}));
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_AddMissingRegionLists(root.get()), 1u);
  EXPECT_EQ(describe(root.get()), "lins(ins (insh:12 lrgn()) ins (insh:12 lrgn()))");
  EXPECT_EQ(cDlsMend_AddMissingRegionLists(root.get()), 0u);
}

TEST(DlsContentMend, EmptyTextListsGoAtEveryDepth) {
  RootPtr root = readLeniently(
      riff("DLS ", {list("lins", {list("ins ", {chunk("insh", Bytes(12, 0)), list("INFO", {})}),
                                  list("ins ", {chunk("insh", Bytes(12, 0)),
                                                list("INFO", {chunk("INAM", text("Kit"))})})}),
                    list("INFO", {})}));
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_RemoveEmptyInfoLists(root.get()), 2u);
  EXPECT_EQ(describe(root.get()), "lins(ins (insh:12) ins (insh:12 INFO(INAM:3)))");
  EXPECT_EQ(cDlsMend_RemoveEmptyInfoLists(nullptr), 0u);
}

struct FormatCase {
  const char* name;
  u16 tag, channels;
  u32 rate, average;
  u16 align, bits;
  u32 fitted;       // formats changed
  u16 fittedAlign;  // after the mending
  u32 fittedAverage;
  u32 removed;         // waves that go as unplayable
  u32 fittedRate = 0;  // after the mending; 0 where it stays
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

Bytes formatOf(const FormatCase& c) {
  return chunk("fmt ", concat({le16({c.tag, c.channels}), le32({c.rate, c.average}),
                               le16({c.align, c.bits})}));
}

const FormatCase kFormatCases[] = {
    {"Whole", 1, 1, 22050, 44100, 2, 16, 0, 2, 44100, 0},
    {"StereoTwentyFourBits", 1, 2, 48000, 288000, 6, 24, 0, 6, 288000, 0},
    {"BlockAlignmentWrong", 1, 1, 22050, 44100, 7, 16, 1, 2, 44100, 0},
    {"AverageRateWrong", 1, 2, 11025, 5, 2, 8, 1, 2, 22050, 0},
    {"NoChannels", 1, 0, 22050, 44100, 2, 16, 0, 2, 44100, 1},
    {"ThreeChannels", 1, 3, 22050, 132300, 6, 16, 0, 6, 132300, 1},
    // A mono wave whose channel count was damaged.
    {"ChannelCountOf2049", 1, 2049, 22050, 44100, 2, 16, 0, 2, 44100, 1},
    // Alignment and average rate agree on 24-bit samples, the sample size
    // says 16: which one is damaged cannot be told.
    {"AlignmentAgreeingWithTheAverageNotTheSampleSize", 1, 1, 22050, 66150, 3, 16, 0, 3, 66150, 1},
    {"AlignmentAndAverageBothWrong", 1, 1, 22050, 5, 7, 16, 0, 7, 5, 1},
    {"NoBits", 1, 1, 22050, 44100, 2, 0, 0, 2, 44100, 1},
    {"TwelveBits", 1, 1, 22050, 44100, 2, 12, 0, 2, 44100, 1},
    // A rate readers do not play is the damaged field where the average
    // tells one they do: 44100 bytes a second of 2-byte frames.
    {"NoRate", 1, 1, 0, 44100, 2, 16, 1, 2, 44100, 0, 22050},
    // 22050 Hz with its top bit set: past what readers keep in a signed
    // 32-bit number.
    {"RateWithItsTopBitSet", 1, 1, 2147505698u, 44100, 2, 16, 1, 2, 44100, 0, 22050},
    {"RateWithABitOfItsThirdByteSet", 1, 1, 0x805622, 22050, 1, 8, 1, 1, 22050, 0, 22050},
    {"RateBelowWhatReadersPlay", 1, 1, 0x22, 44100, 2, 16, 1, 2, 44100, 0, 22050},
    // The average tells no rate readers play: the rate stays.
    {"RateNoReaderPlaysUntold", 1, 1, 0x805622, 44101, 2, 16, 1, 2, 16821316, 0},
    {"RateWithNoneTold", 1, 1, 0, 44101, 2, 16, 0, 2, 44101, 1},
    {"HighestRate", 1, 1, 0x7FFFFFFF, 0xFFFFFFFE, 2, 16, 0, 2, 0xFFFFFFFE, 0},
    // Headers no real wave has: the wave is damaged, not compressed.
    {"FormatTagZero", 0, 1, 22050, 44100, 2, 16, 0, 2, 44100, 1},
    {"FloatOfSixteenBits", 3, 1, 22050, 44100, 2, 16, 0, 2, 44100, 1},
    {"AdpcmWithoutItsFields", 2, 1, 22050, 11100, 512, 4, 0, 512, 11100, 1},
    {"ImaAdpcmWithoutItsFields", 0x11, 1, 22050, 11100, 512, 4, 0, 512, 11100, 1},
    {"ExtensibleWithoutItsFields", 0xFFFE, 1, 22050, 44100, 2, 16, 0, 2, 44100, 1},
    {"CompressedWithoutChannels", 0x55, 0, 22050, 16000, 1, 0, 0, 1, 16000, 1},
    {"CompressedWithoutRate", 0x55, 1, 0, 16000, 1, 0, 0, 1, 16000, 1},
    {"CompressedWithoutBlockAlignment", 0x55, 1, 22050, 16000, 0, 0, 0, 0, 16000, 1},
    // Sixteen bytes hold no size of the extra fields a compressed format gives.
    {"CompressedWithoutItsExtraSize", 0x55, 1, 22050, 16000, 1, 0, 0, 1, 16000, 1},
    // Refused later as compressed, with its true reason.
    {"FloatOfThirtyTwoBitsUntouched", 3, 1, 22050, 88200, 4, 32, 0, 4, 88200, 0},
};

class WaveFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(WaveFormats, GetTheirDerivedFieldsOrGoWhenUnplayable) {
  const FormatCase& c = GetParam();
  RootPtr root = readLeniently(
      riff("DLS ", {list("wvpl", {list("wave", {formatOf(c), chunk("data", Bytes(12, 1))})})}));
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_FitWaveFormats(root.get()), c.fitted);
  EXPECT_EQ(cDlsMend_RemoveUnplayableWaves(root.get(), nullptr, nullptr), c.removed);
  const cDlsList* pool = root->lists[0];
  ASSERT_EQ(pool->listCount, 1u - c.removed);
  if (c.removed != 0) return;
  const Bytes fitted = bytes(pool->lists[0]->chunks[0]);
  FormatCase expected = c;
  expected.align = c.fittedAlign;
  expected.average = c.fittedAverage;
  if (c.fittedRate != 0) expected.rate = c.fittedRate;
  const Bytes whole = formatOf(expected);
  EXPECT_EQ(fitted, Bytes(whole.begin() + 8, whole.end()));
}

INSTANTIATE_TEST_SUITE_P(Formats, WaveFormats, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                           return info.param.name;
                         });

struct FixedCase {
  const char* name;
  const char* id;
  Bytes data;
  u32 fitted;  // the chunk's size after the mending
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

// A whole format, then `extra` bytes.
Bytes pcmFormat(u16 tag, u32 extra) {
  Bytes format = concat({le16({tag, 1}), le32({22050, 44100}), le16({2, 16})});
  format.resize(format.size() + extra);
  return format;
}

const FixedCase kFixedCases[] = {
    {"RegionHeader", "rgnh", Bytes(12, 1), 12},
    {"RegionHeaderWithItsLayer", "rgnh", Bytes(14, 1), 14},
    {"RegionHeaderOneByteLong", "rgnh", Bytes(13, 1), 12},
    {"RegionHeaderPastItsLayer", "rgnh", Bytes(15, 1), 14},
    {"RegionHeaderFarPastItsLayer", "rgnh", Bytes(40, 1), 14},
    // Left to the region's removal as damaged.
    {"RegionHeaderTooShort", "rgnh", Bytes(10, 1), 10},
    {"InstrumentHeaderTooLong", "insh", Bytes(13, 1), 12},
    {"InstrumentHeaderTooShort", "insh", Bytes(8, 1), 8},
    {"WaveLinkTooLong", "wlnk", Bytes(16, 1), 12},
    // Readers refuse a longer version or identifier.
    {"VersionTooLong", "vers", Bytes(12, 1), 8},
    {"IdentifierTooLong", "dlid", Bytes(20, 1), 16},
    // Readers take these longer ones.
    {"CollectionHeaderTooLong", "colh", Bytes(8, 1), 8},
    {"PcmFormatWithAnExtensionSize", "fmt ", pcmFormat(1, 2), 18},
    {"CompressedFormat", "fmt ", pcmFormat(2, 4), 20},
    {"OtherChunk", "wsmq", Bytes(13, 1), 13},
};

class FixedChunks : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedChunks, TakeTheSizeTheirFieldsGive) {
  const FixedCase& c = GetParam();
  RootPtr root = readLeniently(riff("DLS ", {list("lins", {list("ins ", {chunk(c.id, c.data)})})}));
  ASSERT_NE(root, nullptr);
  const cDlsChunk* fixed = root->lists[0]->lists[0]->chunks[0];

  EXPECT_EQ(cDlsMend_FitFixedChunks(root.get()), c.fitted == c.data.size() ? 0u : 1u);
  EXPECT_EQ(bytes(fixed), Bytes(c.data.begin(), c.data.begin() + c.fitted));
  EXPECT_EQ(fixed->sizeWithHeader, fixed->size + 8);
  EXPECT_EQ(cDlsMend_FitFixedChunks(root.get()), 0u) << "mended once";
}

INSTANTIATE_TEST_SUITE_P(Chunks, FixedChunks, testing::ValuesIn(kFixedCases),
                         [](const testing::TestParamInfo<FixedCase>& info) {
                           return info.param.name;
                         });

using Loops = std::vector<std::pair<u32, u32>>;  // start and length of each loop

Bytes sampleChunk(const Loops& loops) {
  Bytes data = sampleFields(20, static_cast<u32>(loops.size()));
  for (const auto& [start, length] : loops) data = concat({data, le32({16, 0, start, length})});
  return chunk("wsmp", data);
}

Loops loopsOf(const cDlsChunk* wsmp) {
  Loops loops;
  const Bytes data = bytes(wsmp);
  const auto at = [&](size_t offset) {
    return static_cast<u32>(data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
                            static_cast<u32>(data[offset + 3]) << 24);
  };
  for (size_t loop = 20; loop + 16 <= data.size(); loop += 16) {
    loops.emplace_back(at(loop + 8), at(loop + 12));
  }
  EXPECT_EQ(at(16), loops.size()) << "the count follows the loops";
  return loops;
}

// Samples that hold `held` bytes, their chunk declaring `declared`, as the
// reader keeps samples cut by the end of the file; 0 when they declare what
// they hold.
struct FrameCase {
  const char* name;
  u16 channels;
  u32 held;
  u32 sizeWithHeader;
  u32 kept;        // bytes after the mending
  bool shortened;  // told as cut short; else counted as mended when changed
  Loops regionLoops;
  Loops keptRegionLoops;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

constexpr u32 kSaturated = 0xFFFFFFFF;

const FrameCase kFrameCases[] = {
    {"WholeFrames", 1, 40, 0, 40, false, {{4, 16}}, {{4, 16}}},
    // Mono, 16 bits: 20 frames kept.
    {"CutByTheEndOfTheFile", 1, 40, 108, 40, true, {{25, 5}, {2, 50}}, {{2, 18}}},
    {"CutWithTheSizeSaturated", 1, 40, kSaturated, 40, true, {{19, 1}}, {{19, 1}}},
    // Stereo, 16 bits: 10 frames kept.
    {"CutInsideAFrame", 2, 42, 108, 40, true, {{10, 2}, {9, 4}}, {{9, 1}}},
    {"NotAWholeNumberOfFrames", 1, 41, 49, 40, true, {{0, 21}}, {{0, 20}}},
    // The reader gave the samples the bytes their list holds.
    {"HoldingMoreThanDeclared", 1, 40, 38, 40, false, {{4, 16}}, {{4, 16}}},
    {"HoldingMoreThanDeclaredNotWholeFrames", 1, 41, 38, 40, false, {{4, 30}}, {{4, 16}}},
};

class WholeFrames : public testing::TestWithParam<FrameCase> {};

// Wave 1 holds the case's samples and a loop past any of them; region 0
// plays it, region 1 plays wave 0 with the same loops.
TEST_P(WholeFrames, AreKeptWithTheLoopsInsideThem) {
  const FrameCase& c = GetParam();
  const Bytes format =
      chunk("fmt ", concat({le16({1, c.channels}), le32({22050, 44100u * c.channels}),
                            le16({static_cast<u16>(2 * c.channels), 16})}));
  const auto region = [&](u32 wave) {
    return list("rgn ", {chunk("rgnh", Bytes(12, 0)), sampleChunk(c.regionLoops),
                         chunk("wlnk", le32({0, 1, wave}))});
  };
  RootPtr root = readLeniently(riff(
      "DLS ",
      {list("lins",
            {list("ins ", {chunk("insh", le32({2, 0, 0})), list("lrgn", {region(1), region(0)})})}),
       list("wvpl",
            {list("wave", {format, chunk("data", Bytes(200, 1))}),
             list("wave", {format, sampleChunk({{30, 1}}), chunk("data", Bytes(c.held, 2))})})}));
  ASSERT_NE(root, nullptr);
  cDlsChunk* samples = root->lists[1]->lists[1]->chunks[2];
  if (c.sizeWithHeader != 0) samples->sizeWithHeader = c.sizeWithHeader;
  std::vector<u32> told;
  const auto note = [](void* context, cDlsList*, u32 position) {
    static_cast<std::vector<u32>*>(context)->push_back(position);
  };

  const bool changed = c.kept != c.held || c.sizeWithHeader != 0;
  EXPECT_EQ(cDlsMend_KeepWholeFrames(root.get(), note, &told), changed && !c.shortened ? 1u : 0u);
  EXPECT_EQ(told, c.shortened ? std::vector<u32>{1} : std::vector<u32>{});
  EXPECT_EQ(samples->size, c.kept);
  EXPECT_EQ(samples->sizeWithHeader, c.kept + 8);
  const cDlsList* regions = root->lists[0]->lists[0]->lists[0];
  EXPECT_EQ(loopsOf(regions->lists[0]->chunks[1]), changed ? c.keptRegionLoops : c.regionLoops);
  EXPECT_EQ(loopsOf(regions->lists[1]->chunks[1]), c.regionLoops) << "another wave's";
  EXPECT_EQ(loopsOf(root->lists[1]->lists[1]->chunks[1]), (changed ? Loops{} : Loops{{30, 1}}));
  EXPECT_EQ(cDlsMend_KeepWholeFrames(root.get(), nullptr, nullptr), 0u) << "mended once";
}

INSTANTIATE_TEST_SUITE_P(Samples, WholeFrames, testing::ValuesIn(kFrameCases),
                         [](const testing::TestParamInfo<FrameCase>& info) {
                           return info.param.name;
                         });

// A compressed format with the fields its tag needs is a wave a reader may
// play: it stays, for the check for compressed waves to tell of.
TEST(DlsContentMend, WholeCompressedFormatsStay) {
  const Bytes adpcm = chunk("fmt ", concat({le16({2, 1}), le32({22050, 11100}), le16({512, 4}),
                                            le16({32, 1017, 7}), Bytes(28, 0)}));
  const Bytes ima = chunk(
      "fmt ", concat({le16({0x11, 1}), le32({22050, 11100}), le16({512, 4}), le16({2, 1017})}));
  const Bytes extensible =
      chunk("fmt ", concat({le16({0xFFFE, 1}), le32({22050, 44100}), le16({2, 16}), le16({22, 16}),
                            le32({4}), Bytes(16, 1)}));
  // A tag of no table here, with the size of its extra fields.
  const Bytes other = chunk("fmt ", concat({le16({0x55, 1}), le32({22050, 16000}), le16({1, 0}),
                                            le16({12}), Bytes(12, 0)}));
  const Bytes samples = chunk("data", Bytes(12, 1));
  RootPtr root = readLeniently(
      riff("DLS ",
           {list("wvpl", {list("wave", {adpcm, samples}), list("wave", {ima, samples}),
                          list("wave", {extensible, samples}), list("wave", {other, samples})})}));
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_RemoveUnplayableWaves(root.get(), nullptr, nullptr), 0u);
  EXPECT_EQ(cDlsMend_FitWaveFormats(root.get()), 0u);
  EXPECT_EQ(root->lists[0]->listCount, 4u);
}

struct RegionListCase {
  const char* name;
  Bytes items;  // what the region list holds
  u32 held;     // the regions cDlsMend_CountRegionsHeld gives
  u32 retyped;
  u32 removed;
  std::string left;  // the region list after the mending, as describe() tells it
};

void PrintTo(const RegionListCase& c, std::ostream* os) { *os << c.name; }

std::vector<RegionListCase> regionListCases() {
  const Bytes header = chunk("rgnh", Bytes(12, 0));
  const Bytes link = chunk("wlnk", Bytes(12, 0));
  const Bytes level2 = list("lar2", {chunk("art2", concat({le32({8, 1}), connection()}))});
  const Bytes whole = list("rgn ", {header, link});
  return {
      {"RegionsOnly", concat({whole, list("rgn2", {header, link})}), 2, 0, 0,
       "rgn (rgnh:12 wlnk:12) rgn2(rgnh:12 wlnk:12)"},
      {"RegionTypeDamaged", list("zgn ", {header, link}), 1, 1, 0, "rgn (rgnh:12 wlnk:12)"},
      {"RegionTypeNoRiffId", list("\x01gn ", {header, link}), 1, 1, 0, "rgn (rgnh:12 wlnk:12)"},
      {"LevelTwoRegionTypeDamaged", list("rgX2", {header, link, level2}), 1, 1, 0,
       "rgn2(rgnh:12 wlnk:12 lar2(art2:20))"},
      {"AmongLevelTwoRegions", concat({list("rgn2", {header, link}), list("zgn ", {link, header})}),
       2, 1, 0, "rgn2(rgnh:12 wlnk:12) rgn2(wlnk:12 rgnh:12)"},
      // Part of a region is a region still: the removal of regions without
      // wave names it.
      {"OnlyAWaveLink", concat({whole, list("zgn ", {link})}), 2, 1, 0,
       "rgn (rgnh:12 wlnk:12) rgn (wlnk:12)"},
      {"ArticulationListAmongTheRegions", concat({whole, level2}), 1, 0, 1,
       "rgn (rgnh:12 wlnk:12)"},
      {"ChunkAmongTheRegions", concat({link, whole}), 1, 0, 1, "rgn (rgnh:12 wlnk:12)"},
      {"EmptyListAmongTheRegions", concat({whole, list("zgn ", {})}), 1, 0, 1,
       "rgn (rgnh:12 wlnk:12)"},
  };
}

class RegionLists : public testing::TestWithParam<RegionListCase> {};

TEST_P(RegionLists, HoldOnlyRegionsAfterTheMending) {
  const RegionListCase& c = GetParam();
  RootPtr root = readLeniently(riff(
      "DLS ",
      {list("lins", {list("ins ", {chunk("insh", le32({1, 0, 0})), list("lrgn", {c.items})})})}));
  ASSERT_NE(root, nullptr);
  cDlsList* instrument = root->lists[0]->lists[0];

  EXPECT_EQ(cDlsMend_CountRegionsHeld(instrument), c.held);
  EXPECT_EQ(cDlsMend_RetypeRegionLists(root.get()), c.retyped);
  EXPECT_EQ(cDlsMend_RemoveUnreadableItems(root.get()) + cDlsMend_RemoveStrayItems(root.get()),
            c.removed);
  EXPECT_EQ(describe(instrument->lists[0]), c.left);
  EXPECT_EQ(cDlsMend_CountRegionsHeld(instrument), c.held) << "the regions held stay held";
  EXPECT_EQ(cDlsMend_RetypeRegionLists(root.get()), 0u) << "mended once";
}

INSTANTIATE_TEST_SUITE_P(Lists, RegionLists, testing::ValuesIn(regionListCases()),
                         [](const testing::TestParamInfo<RegionListCase>& info) {
                           return info.param.name;
                         });

struct RangeCase {
  const char* name;
  u16 keyLow, keyHigh, velocityLow, velocityHigh;
  u32 changed;
  u16 fittedKeyLow, fittedKeyHigh, fittedVelocityLow, fittedVelocityHigh;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

constexpr RangeCase kRangeCases[] = {
    {"Whole", 0, 127, 0, 127, 0, 0, 127, 0, 127},
    {"OneKey", 60, 60, 1, 1, 0, 60, 60, 1, 1},
    {"VelocityFrom4096", 0, 127, 4096, 127, 1, 0, 127, 127, 127},
    {"KeysUpsideDown", 63, 0, 0, 127, 1, 0, 63, 0, 127},
    {"HighKeyPast127", 64, 300, 0, 127, 1, 64, 127, 0, 127},
    {"BothPast127AndUpsideDown", 500, 20, 0xFFFF, 0xFFFE, 1, 20, 127, 127, 127},
};

class RegionRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(RegionRanges, ComeInsideTheMidiRangeLowNotAboveHigh) {
  const RangeCase& c = GetParam();
  const Bytes header =
      concat({le16({c.keyLow, c.keyHigh, c.velocityLow, c.velocityHigh}), le32({0})});
  RootPtr root = readLeniently(riff(
      "DLS ",
      {list("lins", {list("ins ", {chunk("insh", le32({1, 0, 0})),
                                   list("lrgn", {list("rgn ", {chunk("rgnh", header)})})})})}));
  ASSERT_NE(root, nullptr);

  EXPECT_EQ(cDlsMend_FitRegionRanges(root.get()), c.changed);
  cDlsList* region = cDls_GetRegionList(root.get(), 0, 0);
  u32 low = 0;
  u32 high = 0;
  ASSERT_TRUE(cDlsRgn_GetRangeKey(region, &low, &high));
  EXPECT_EQ(low, c.fittedKeyLow);
  EXPECT_EQ(high, c.fittedKeyHigh);
  ASSERT_TRUE(cDlsRgn_GetRangeVelocity(region, &low, &high));
  EXPECT_EQ(low, c.fittedVelocityLow);
  EXPECT_EQ(high, c.fittedVelocityHigh);
  EXPECT_EQ(cDlsMend_FitRegionRanges(root.get()), 0u) << "mended once";
}

INSTANTIATE_TEST_SUITE_P(Regions, RegionRanges, testing::ValuesIn(kRangeCases),
                         [](const testing::TestParamInfo<RangeCase>& info) {
                           return info.param.name;
                         });

TEST(DlsContentMend, NothingToMendWithoutARoot) {
  EXPECT_EQ(cDlsMend_FitFixedChunks(nullptr), 0u);
  EXPECT_EQ(cDlsMend_KeepWholeFrames(nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(cDlsMend_RemoveStrayItems(nullptr), 0u);
  EXPECT_EQ(cDlsMend_FitCountedChunks(nullptr), 0u);
  EXPECT_EQ(cDlsMend_AddMissingRegionLists(nullptr), 0u);
  EXPECT_EQ(cDlsMend_FitWaveFormats(nullptr), 0u);
  EXPECT_EQ(cDlsMend_RemoveLaterCopies(nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(cDlsMend_FitFewerRegionCounts(nullptr), 0u);
  EXPECT_EQ(cDlsMend_CountListsSizedOtherwise(nullptr), 0u);
  EXPECT_EQ(cDlsMend_RetypeRegionLists(nullptr), 0u);
  EXPECT_EQ(cDlsMend_FitRegionRanges(nullptr), 0u);
  EXPECT_EQ(cDlsMend_CountRegionsHeld(nullptr), 0u);
}

}  // namespace
