// The handset player's limits (waves, regions, layers, release loops,
// articulation templates) and the conversions that bring a collection within
// them: every conversion is followed by its check, which must then pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dls_collection_fixture.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsTesk.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cDlsWsmp.h"

using namespace dlsfix;
using dlscoll::AddArtList;
using dlscoll::AddInstrument;
using dlscoll::AddRegion;
using dlscoll::AddWave;
using dlscoll::RegionShape;

namespace {

// Checks each limit on its own and then the conversions, mostly on one collection that breaks
// several of them. The limit tests build a small tree per table row, with values on both sides of
// the limit. MixedCollection is the usual starting point for conversions: a test builds its own,
// converts it in place and inspects it through the pointers kept in the struct. Template lookup
// depends on a setting made without naming a tree, so several tests choose it before building
// their blocks. cDlsTesk_IsTesk covers waves, region counts and articulation, but not layers or
// release loops.
cDlsList* Instruments(cDlsRoot* root) { return AddList(root, kLins); }
cDlsList* Pool(cDlsRoot* root) { return AddList(root, kWvpl); }

// The frame count follows from the other fields as bytes / (channels * bits / 8), so 32748 bytes
// of 16-bit mono are 16374 frames.
struct WaveCase {
  const char* name;
  u16 bits, channels;
  u32 bytes;
  bool fits;
};

TEST(TeskWaves, FrameAndChannelLimits) {
  // The limit is 16374 frames, not bytes: 32748 bytes pass at 16 bits, but only 16374 at 8 bits.
  // The stereo wave has just 100 frames and fails for its two channels alone. A width of 4 bits
  // gives no whole byte per sample, and such a wave is refused as well.
  const WaveCase cases[] = {
      {"16-bit mono at the limit", 16, 1, 16374 * 2, true},
      {"16-bit mono one frame over", 16, 1, 16375 * 2, false},
      {"8-bit mono at the limit", 8, 1, 16374, true},
      {"8-bit mono one frame over", 8, 1, 16375, false},
      {"short stereo", 16, 2, 400, false},
      {"width below a byte", 4, 1, 10, false},
  };
  for (const WaveCase& c : cases) {
    Tree tree;
    cDlsList* pool = Pool(tree.root);
    // A wave that fits comes first, so a check that stopped after the first wave would miss the
    // one under test.
    AddWave(pool, 8, 1, 100);
    AddWave(pool, c.bits, c.channels, c.bytes);
    EXPECT_EQ(cDlsTesk_IsTeskWaves(tree.root), c.fits) << c.name;
    EXPECT_EQ(cDlsTesk_IsTesk(tree.root), c.fits) << c.name;
  }
  Tree empty;
  // Having no wave pool at all counts as being within the limits.
  EXPECT_TRUE(cDlsTesk_IsTeskWaves(empty.root));
  EXPECT_TRUE(cDlsTesk_IsTesk(empty.root));
}

struct LayerCase {
  const char* name;
  std::vector<RegionShape> regions;
  bool fits;
};

// Call it once per tree, since Instruments adds another lins list each time.
cDlsList* InstrumentWith(cDlsRoot* root, const std::vector<RegionShape>& regions) {
  cDlsList* instrument = AddInstrument(Instruments(root), 0, {});
  for (const RegionShape& shape : regions) AddRegion(instrument, shape);
  return instrument;
}

TEST(TeskLayers, OverlappingKeyRanges) {
  // Ranges include both ends, so 0..60 and 60..127 share key 60 and fail, while 0..59 and 60..127
  // pass. In the case where the third meets the first (0..10, 20..30, 5..15), neighbours in the
  // list do not overlap, so comparing each region only with the next one would not be enough.
  const LayerCase cases[] = {
      {"share key 60", {{0, 60, 0}, {60, 127, 0}}, false},
      {"adjacent", {{0, 59, 0}, {60, 127, 0}}, true},
      {"adjacent, higher first", {{60, 127, 0}, {0, 59, 0}}, true},
      {"inside another", {{0, 127, 0}, {10, 20, 0}}, false},
      {"same single key", {{36, 36, 0}, {36, 36, 0}}, false},
      {"three apart", {{0, 10, 0}, {20, 30, 0}, {40, 50, 0}}, true},
      {"third meets the first", {{0, 10, 0}, {20, 30, 0}, {5, 15, 0}}, false},
      {"one region", {{0, 127, 0}}, true},
  };
  for (const LayerCase& c : cases) {
    Tree tree;
    InstrumentWith(tree.root, c.regions);
    EXPECT_EQ(cDlsTesk_IsTeskLayer(tree.root), c.fits) << c.name;
  }
}

TEST(TeskLayers, RegionWithoutHeaderComparesAsMinusOne) {
  Tree tree;
  cDlsList* instrument = InstrumentWith(tree.root, {{0, 127, 0}});
  // An rgn list without an rgnh chunk has no key range to read.
  cDlsList* bare = AddList(cDls_GetDlsList(instrument, kLrgn), kRgn);
  ASSERT_NE(bare, nullptr);
  EXPECT_TRUE(cDlsTesk_IsTeskLayer(tree.root));  // -1..-1 lies below 0..127
  AddList(cDls_GetDlsList(instrument, kLrgn), kRgn);
  EXPECT_FALSE(cDlsTesk_IsTeskLayer(tree.root));  // two ranges -1..-1 meet
}

TEST(TeskInstruments, SixteenRegionsPassSeventeenFail) {
  for (u32 count : {1u, 16u, 17u}) {
    Tree tree;
    std::vector<RegionShape> regions;
    // Each region gets a key of its own, so nothing overlaps and only the number of regions
    // decides the result.
    for (u32 i = 0; i < count; ++i) regions.push_back({(u16)i, (u16)i, 0});
    InstrumentWith(tree.root, regions);
    EXPECT_EQ(cDlsTesk_IsTeskInstruments(tree.root), count <= 16) << count;
    EXPECT_EQ(cDlsTesk_IsTesk(tree.root), count <= 16) << count;
  }
}

struct LoopCase {
  const char* name;
  bool onWave;
  u32 loopType;
  bool fits;
};

TEST(TeskReleaseLoops, AnyNonZeroLoopTypeFails) {
  const LoopCase cases[] = {
      {"region forward loop", false, 0, true},
      {"region release loop", false, 1, false},
      {"wave forward loop", true, 0, true},
      {"wave release loop", true, 1, false},
  };
  for (const LoopCase& c : cases) {
    Tree tree;
    // An instrument and a wave exist in every case, so the cases differ only in the owner and the
    // type of the loop.
    cDlsList* instrument = InstrumentWith(tree.root, {{0, 127, 0}});
    cDlsList* wave = AddWave(Pool(tree.root), 8, 1, 100);
    cDlsList* owner = c.onWave ? wave : cDls_GetDlsList(instrument, kLrgn)->lists[0];
    // One loop with the type of the case, starting at 2. Type 0 is a forward loop and type 1 a
    // release loop, and the limit holds for a region's wsmp as well as for the wave's own.
    AddChunk(owner, kWsmp, WsmpBytes(60, 0, 0, 0, 1, {{c.loopType, 2, 50}}));
    EXPECT_EQ(cDlsTesk_IsTeskReleaseWave(tree.root), c.fits) << c.name;
  }
}

struct TemplateCase {
  const char* name;
  bool onRegion;
  u32 listType, chunkId;
  u32 templateId;
  bool fits;
};

TEST(TeskArticulation, UnsupportedTemplatesInEitherLevelAndOwner) {
  // Selects the template table before any block is added or checked, so the result does not hang
  // on what an earlier test chose.
  cDlsArt_SetBasicArtType();
  const TemplateCase cases[] = {
      {"region lar2 supported", true, kLar2, kArt2, 51, true},
      {"region lar2 delay time", true, kLar2, kArt2, 5, false},
      {"region lart initial fc", true, kLart, kArt1, 26, false},
      {"instrument lart pan", false, kLart, kArt1, 52, false},
      {"instrument lar2 supported", false, kLar2, kArt2, 1, true},
  };
  for (const TemplateCase& c : cases) {
    Tree tree;
    cDlsList* instrument = InstrumentWith(tree.root, {{0, 127, 0}});
    cDlsList* owner = c.onRegion ? cDls_GetDlsList(instrument, kLrgn)->lists[0] : instrument;
    // A supported block goes first, so the check has to reach the second one to find an
    // unsupported template.
    AddArtList(owner, c.listType, c.chunkId, {dlscoll::kModLfoFrequency, c.templateId});
    EXPECT_EQ(cDlsTesk_IsTesk(tree.root), c.fits) << c.name;
  }
}

TEST(TeskArticulation, BlockOfNoTemplateCountsAsSupported) {
  Tree tree;
  cDlsList* instrument = InstrumentWith(tree.root, {{0, 127, 0}});
  cDlsList* lar2 = AddList(cDls_GetDlsList(instrument, kLrgn)->lists[0], kLar2);
  // The 8-byte header announces one connection block: source and destination 0x7777, control and
  // transform 0, scale 5. No template matches it, and the check lets it through, so only blocks
  // that are recognised can fail.
  AddChunk(lar2, kArt2, Le({{4, 8}, {4, 1}, {2, 0x7777}, {2, 0}, {2, 0x7777}, {2, 0}, {4, 5}}));
  EXPECT_TRUE(cDlsTesk_IsTesk(tree.root));
}

// One collection breaking every limit at once.
struct MixedCollection {
  // The tree owns everything; the pointers below lead into it and must not be freed on their own
  // or used after it is gone.
  Tree tree;
  cDlsList* instrument = nullptr;
  cDlsList* stereo = nullptr;
  cDlsList* longMono = nullptr;

  MixedCollection() {
    cDlsArt_SetBasicArtType();
    cDlsList* instruments = Instruments(tree.root);
    // Both later regions lie inside 0..127, so they give the layer check something to find.
    instrument = AddInstrument(instruments, 3, {{0, 127, 0}, {10, 20, 1}, {30, 40, 0}});
    cDlsList* first = Region(0);
    cDlsRgn_SetKeyGroup(first, 4);
    cDlsRgn_SetUsOption(first, 1);
    AddChunk(first, kWsmp, WsmpBytes(60, 0, 0, 0, 1, {{1, 2, 50}}));
    // Level 2 on the region: a lone unsupported block, Mod LFO to Gain at
    // 12 dB, Mod LFO to Pitch at -50 cents and a block at its default.
    cDlsList* lar2 = AddList(first, kLar2);
    // The InvRelative functions turn decibels or cents into the scale a block stores;
    // cDlsArt_RelativeGain is the way back for gain.
    cDlsArt_SetArt2(lar2, cDlsArt_InvRelativeGain(12), 35);
    cDlsArt_SetArt2(lar2, cDlsArt_InvRelativePitch(-50), 48);
    cDlsArt_SetArt2(lar2, cDlsArt_GetDefaultScale(9), 9);
    cDlsArt_SetArt2(lar2, cDlsArt_InvRelativePitch(300), 51);
    // Level 1 on the instrument: only unsupported blocks.
    AddArtList(instrument, kLart, kArt1, {dlscoll::kVolDelay, 26});
    AddInstrument(instruments, 4, {{0, 127, 1}});

    cDlsList* pool = Pool(tree.root);
    // 20000 frames of 4 bytes: too many frames and too many channels at once. The samples are
    // filled in separately because mixing can only be seen when left and right differ.
    stereo = AddWave(pool, 16, 2, 20000 * 4);
    StereoSamples();
    // 16400 frames in one channel, 26 over the limit, so this wave needs shortening but no mixing.
    longMono = AddWave(pool, 8, 1, 16400, 0x90);
    AddChunk(longMono, kWsmp, WsmpBytes(60, 0, 0, 0, 1, {{1, 0, 100}}));
  }

  // Looked up anew on each call, since a conversion may have taken regions out; after the layer
  // conversion only index 0 is valid.
  cDlsList* Region(u32 i) { return cDls_GetDlsList(instrument, kLrgn)->lists[i]; }

  // Left channel 1000, right 3000 in every frame.
  void StereoSamples() {
    u8* data = nullptr;
    u32 size = 0;
    // The pointer leads into the wave's own data, so the loop below changes the wave in place.
    cDlsWav_GetData(stereo, &data, &size);
    for (u32 at = 0; at + 4 <= size; at += 4) {
      // Low byte first: 1000 is 0x03E8 and is stored as E8 03, 3000 is 0x0BB8 and is stored as B8
      // 0B.
      data[at] = 1000 & 0xFF, data[at + 1] = 1000 >> 8;
      data[at + 2] = 3000 & 0xFF, data[at + 3] = 3000 >> 8;
    }
  }
};

TEST(TeskConversions, WavesBecomeMonoAndShortWithAMatchingFormat) {
  MixedCollection mixed;
  ASSERT_FALSE(cDlsTesk_IsTeskWaves(mixed.tree.root));
  EXPECT_TRUE(cDlsTesk_ConvertWave(mixed.tree.root));
  EXPECT_TRUE(cDlsTesk_IsTeskWaves(mixed.tree.root));

  u8* data = nullptr;
  u32 size = 0;
  // Fetched after the conversion, when 80000 bytes have become 16374 * 2 = 32748. Each mono sample
  // is the mean of its frame, (1000 + 3000) / 2 = 2000, checked at both the first and the last
  // one.
  ASSERT_TRUE(cDlsWav_GetData(mixed.stereo, &data, &size));
  EXPECT_EQ(size, 16374u * 2);
  EXPECT_EQ(Get16(data, 0), 2000);
  EXPECT_EQ(Get16(data, size - 2), 2000);
  // The format must follow the data: one channel of 2 bytes gives a block of 2 and 22050 * 2 =
  // 44100 bytes per second. The sample rate and the width stay as they were.
  EXPECT_EQ(cDlsWav_GetChannels(mixed.stereo), 1);
  EXPECT_EQ(cDlsWav_GetBlockAlign(mixed.stereo), 2);
  EXPECT_EQ(cDlsWav_GetAvgBytesPerSec(mixed.stereo), 22050 * 2);
  EXPECT_EQ(cDlsWav_GetBitsPerSample(mixed.stereo), 16);
  EXPECT_EQ(cDlsWav_GetSamplesPerSec(mixed.stereo), 22050);

  ASSERT_TRUE(cDlsWav_GetData(mixed.longMono, &data, &size));
  // The 8-bit mono wave only gets shorter; index 16373 is its last byte and still holds 0x90.
  EXPECT_EQ(size, 16374u);
  EXPECT_EQ(data[16373], 0x90);
  EXPECT_EQ(cDlsWav_GetBlockAlign(mixed.longMono), 1);
}

TEST(TeskConversions, LayersGoEarlierRegionsWin) {
  MixedCollection mixed;
  ASSERT_FALSE(cDlsTesk_IsTeskLayer(mixed.tree.root));
  EXPECT_TRUE(cDlsTesk_ConvertLayer(mixed.tree.root));
  EXPECT_TRUE(cDlsTesk_IsTeskLayer(mixed.tree.root));
  // Regions 10..20 and 30..40 each overlap the earlier 0..127 and go, although they do not overlap
  // each other.
  EXPECT_EQ(cDls_GetDlsList(mixed.instrument, kLrgn)->listCount, 1u);
  u32 low = 0, high = 0, count = 0;
  cDlsRgn_GetRangeKey(mixed.Region(0), &low, &high);
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(high, 127u);
  // The count reported for the instrument has to drop from 3 to 1 along with the list itself.
  ASSERT_TRUE(cDlsIns_GetRegionCount(mixed.instrument, &count));
  EXPECT_EQ(count, 1u);
}

TEST(TeskConversions, ReleaseLoopsBecomeForwardLoops) {
  MixedCollection mixed;
  ASSERT_FALSE(cDlsTesk_IsTeskReleaseWave(mixed.tree.root));
  EXPECT_TRUE(cDlsTesk_ConvertReleaseWave(mixed.tree.root));
  EXPECT_TRUE(cDlsTesk_IsTeskReleaseWave(mixed.tree.root));
  // 9 is neither of the loop types used here, so a getter that wrote nothing would be noticed.
  u32 type = 9, start = 0;
  EXPECT_TRUE(cDlsRgn_GetLoopType(mixed.Region(0), &type));
  EXPECT_EQ(type, 0u);
  EXPECT_TRUE(cDlsRgn_GetLoopStart(mixed.Region(0), &start));
  // Only the type is changed; the loop still starts at 2.
  EXPECT_EQ(start, 2u);
  EXPECT_TRUE(cDlsWav_GetLoopType(mixed.longMono, &type));
  EXPECT_EQ(type, 0u);
}

TEST(TeskConversions, RegionParametersCleared) {
  MixedCollection mixed;
  EXPECT_TRUE(cDlsTesk_ConvertRegionParam(mixed.tree.root));
  // Region 0 had key group 4 and option 1. Starting both variables at 9 makes sure that the zeros
  // come from the getters.
  for (u32 i = 0; i < 3; ++i) {
    u32 keyGroup = 9, options = 9;
    EXPECT_TRUE(cDlsRgn_GetKeyGroup(mixed.Region(i), &keyGroup));
    EXPECT_TRUE(cDlsRgn_GetUsOption(mixed.Region(i), &options));
    EXPECT_EQ(keyGroup, 0u);
    EXPECT_EQ(options, 0u);
  }
}

TEST(TeskConversions, ArticulationTemplatesAndValuesBroughtInRange) {
  MixedCollection mixed;
  ASSERT_FALSE(cDlsTesk_IsTesk(mixed.tree.root));
  EXPECT_TRUE(cDlsTesk_ConvertArticulation(mixed.tree.root));
  // The instrument's list held only unsupported blocks and is gone.
  EXPECT_EQ(cDls_GetDlsList(mixed.instrument, kLart), nullptr);
  cDlsList* lar2 = cDls_GetDlsList(mixed.Region(0), kLar2);
  ASSERT_NE(lar2, nullptr);
  s32 scale = 0;
  // The gain of 12 dB is cut to 6 dB, and the 300 cents of template 51 are within range and stay.
  // The getter returns false for a template whose value is at its default, which is how the
  // limited -50 cents show up below.
  EXPECT_TRUE(cDlsArt_GetArt2(lar2, &scale, 35));
  EXPECT_DOUBLE_EQ(cDlsArt_RelativeGain(scale), 6.0);
  EXPECT_FALSE(cDlsArt_GetArt2(lar2, &scale, 48));  // limited to 0, its default
  EXPECT_FALSE(cDlsArt_GetArt2(lar2, &scale, 9));
  EXPECT_TRUE(cDlsArt_GetArt2(lar2, &scale, 51));
  EXPECT_EQ(scale, cDlsArt_InvRelativePitch(300));

  // With the waves and the region count in range too, the whole check passes.
  cDlsTesk_ConvertWave(mixed.tree.root);
  // The overlapping regions and the release loops are still in place here, so this also shows that
  // cDlsTesk_IsTesk does not look at them; they need their own checks.
  EXPECT_TRUE(cDlsTesk_IsTesk(mixed.tree.root));
}

TEST(TeskConversions, LoneUnsupportedBlockTakesItsListAlong) {
  Tree tree;
  cDlsList* instrument = InstrumentWith(tree.root, {{0, 127, 0}});
  cDlsList* region = cDls_GetDlsList(instrument, kLrgn)->lists[0];
  // The only block is unsupported. Once it is dropped nothing remains in the list, so the lar2
  // list must leave the region too.
  AddArtList(region, kLar2, kArt2, {dlscoll::kVolDelay});
  EXPECT_TRUE(cDlsTesk_ConvertArticulation(tree.root));
  EXPECT_EQ(cDls_GetDlsList(region, kLar2), nullptr);
}

TEST(TeskConversions, AllConversionsThenEveryCheckPasses) {
  MixedCollection mixed;
  cDlsRoot* root = mixed.tree.root;
  // Each conversion works on the result of the one before, so none of them may undo what an
  // earlier one has brought within the limits.
  for (auto convert :
       {cDlsTesk_ConvertArticulation, cDlsTesk_ConvertLayer, cDlsTesk_ConvertRegionParam,
        cDlsTesk_ConvertReleaseWave, cDlsTesk_ConvertWave}) {
    EXPECT_TRUE(convert(root));
  }
  EXPECT_TRUE(cDlsTesk_IsTeskWaves(root));
  EXPECT_TRUE(cDlsTesk_IsTeskLayer(root));
  EXPECT_TRUE(cDlsTesk_IsTeskReleaseWave(root));
  EXPECT_TRUE(cDlsTesk_IsTeskInstruments(root));
  EXPECT_TRUE(cDlsTesk_IsTesk(root));
}

TEST(TeskConversions, EmptyCollectionIsLeftAlone) {
  Tree tree;
  // Checks and conversions share one signature, so a single list can hold both. The counts
  // afterwards show that no conversion creates a list or chunk where there is nothing to convert.
  for (auto operation :
       {cDlsTesk_IsTeskWaves, cDlsTesk_IsTeskLayer, cDlsTesk_IsTeskReleaseWave,
        cDlsTesk_IsTeskInstruments, cDlsTesk_IsTesk, cDlsTesk_ConvertArticulation,
        cDlsTesk_ConvertLayer, cDlsTesk_ConvertRegionParam, cDlsTesk_ConvertReleaseWave,
        cDlsTesk_ConvertWave, cDlsTesk_ConvertBipolarFlag}) {
    EXPECT_TRUE(operation(tree.root));
  }
  EXPECT_EQ(tree.root->listCount, 0u);
  EXPECT_EQ(tree.root->chunkCount, 0u);
}

// Blocks of the bipolar templates, with the chunk's other blocks around them.
TEST(TeskBipolar, BlocksFollowTheTableAndMoveToTheEnd) {
  for (bool optional : {false, true}) {
    // The blocks are written under the optional setting in both passes; the setting chosen after
    // them is the one the conversion works under.
    cDlsArt_SetOptionalArtType();
    Tree tree;
    cDlsList* instrument = InstrumentWith(tree.root, {{0, 127, 0}});
    cDlsList* region = cDls_GetDlsList(instrument, kLrgn)->lists[0];
    cDlsList* lart = AddList(region, kLart);
    cDlsArt_SetArt(lart, 111, 35);
    cDlsArt_SetArt(lart, 222, 1);
    cDlsArt_SetArt(lart, 333, 49);
    cDlsArt_SetArt(lart, 444, 6);
    optional ? cDlsArt_SetOptionalArtType() : cDlsArt_SetBasicArtType();
    EXPECT_TRUE(cDlsTesk_ConvertBipolarFlag(tree.root));

    cDlsChunk* art1 = cDls_GetChunk(lart, kArt1);
    // The blocks went in as 35, 1, 49, 6. Templates 1 and 6 move up and keep their order, then
    // come 35 and 49. Each scale travels with its block: 111 stays with 35 and 333 with 49.
    const u32 expectedIds[] = {1, 6, 35, 49};
    const s32 expectedScales[] = {222, 444, 111, 333};
    for (u32 n = 0; n < 4; ++n) {
      const u8* block = cDlsArt_GetConnectionBlock(art1, n);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(cDlsArt_GetArtInfoByBlock(block)->index, expectedIds[n]);
      EXPECT_EQ((s32)Get32(block, 8), expectedScales[n]);
      // The transform is the 16-bit field at byte 6 of a block, and 0x4000 is its bipolar bit. It
      // must be set on the last two blocks under the optional setting and be clear in all other
      // cases.
      const bool bipolarBit = (Get16(block, 6) & 0x4000) != 0;
      EXPECT_EQ(bipolarBit, optional && n >= 2) << n;
    }
  }
}

TEST(TeskBipolar, OwnerWithBothListsHasOnlyItsLevelOneListRewritten) {
  cDlsArt_SetOptionalArtType();
  Tree tree;
  cDlsList* instrument = InstrumentWith(tree.root, {});
  cDlsList* lart = AddList(instrument, kLart);
  cDlsList* lar2 = AddList(instrument, kLar2);
  cDlsArt_SetArt(lart, 5, 35);
  cDlsArt_SetArt2(lar2, 5, 35);
  // Both blocks were added under the optional setting. Converting under the basic one clears the
  // bit, so a list that was rewritten can be told from one that was passed over.
  cDlsArt_SetBasicArtType();
  cDlsTesk_ConvertBipolarFlag(tree.root);
  EXPECT_EQ(Get16(cDlsArt_GetConnectionBlock(cDls_GetChunk(lart, kArt1), 0), 6) & 0x4000, 0);
  EXPECT_NE(Get16(cDlsArt_GetConnectionBlock(cDls_GetChunk(lar2, kArt2), 0), 6) & 0x4000, 0);
}

}  // namespace
