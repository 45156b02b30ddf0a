// The optimiser: unlinked waves, duplicate articulation chunks, region wave
// samples and articulation lists that repeat what they inherit, instruments
// and regions a song never plays, patch clashes; the optimised collection
// read back by libinstpatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dls_collection_fixture.h"
#include "instpatch_probe.h"
#include "midi_support.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsOpt.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsTesk.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cMem.h"

using namespace dlsfix;
using dlscoll::AddArtList;
using dlscoll::AddInstrument;
using dlscoll::AddRegion;
using dlscoll::AddWave;
using dlscoll::ArtBytes;
using dlscoll::Dump;
using dlscoll::kModLfoFrequency;
using dlscoll::kVolAttack;

namespace {

// Both lookups go through the root at the time of the call, and the callers dereference the result
// at once. The list must therefore exist already, which is why BuildLinks adds lins before it asks
// for the instruments.
cDlsList* Instruments(cDlsRoot* root) { return cDls_GetDlsList(root, kLins); }
cDlsList* Pool(cDlsRoot* root) { return cDls_GetDlsList(root, kWvpl); }

// Waves 0 to 3 whose data bytes (0x10 + index) tell them apart, and one
// instrument whose regions link the given waves.
void BuildLinks(cDlsRoot* root, std::initializer_list<u32> links) {
  AddList(root, kLins);
  cDlsList* pool = AddList(root, kWvpl);
  // The fill byte is the wave's identity. Pool indices change when waves go, so the tests
  // recognise a survivor by 0x10 to 0x13 and not by its position.
  for (u8 w = 0; w < 4; ++w) AddWave(pool, 8, 1, 4, (u8)(0x10 + w));
  cDlsList* instrument = AddInstrument(Instruments(root), 1, {});
  for (u32 link : links) AddRegion(instrument, {0, 127, link});
}

// The first data byte of every wave, in pool order.
std::vector<u8> WaveFills(cDlsRoot* root) {
  std::vector<u8> fills;
  cDlsList* pool = Pool(root);
  for (u32 w = 0; w < pool->listCount; ++w) {
    // Relies on each wave in the pool having a non-empty data chunk, as BuildLinks gives them. An
    // emptied pool yields an empty vector.
    fills.push_back(cDls_GetChunk(pool->lists[w], kData)->data[0]);
  }
  return fills;
}

// Reads the first instrument only. A region whose link can't be read fails the test but still
// pushes 0, so the vector keeps one entry per region and later positions stay comparable.
std::vector<u32> Links(cDlsRoot* root) {
  std::vector<u32> links;
  cDlsList* regions = cDls_GetDlsList(Instruments(root)->lists[0], kLrgn);
  for (u32 r = 0; r < regions->listCount; ++r) {
    u32 link = 0;
    EXPECT_TRUE(cDlsRgn_GetWaveIndex(regions->lists[r], &link));
    links.push_back(link);
  }
  return links;
}

TEST(UnlinkedWaves, GoAndTheLinksAboveThemMoveDown) {
  Tree tree;
  // Waves 1 and 2 have no link. Once they go, wave 3 becomes index 1, so links 3, 0, 3 must turn
  // into 1, 0, 1 while 0x10 and 0x13 remain in their old order.
  BuildLinks(tree.root, {3, 0, 3});
  ASSERT_TRUE(cDlsOpt_DeleteUnlinkedWave(tree.root));
  EXPECT_EQ(WaveFills(tree.root), (std::vector<u8>{0x10, 0x13}));
  EXPECT_EQ(Links(tree.root), (std::vector<u32>{1, 0, 1}));

  // The counterpart: the links come in mixed order but cover all four waves, so the step has
  // nothing to delete and must report success with the tree unchanged.
  Tree linked;
  BuildLinks(linked.root, {2, 1, 0, 3});
  const std::string before = Dump(linked.root);
  ASSERT_TRUE(cDlsOpt_DeleteUnlinkedWave(linked.root));
  EXPECT_EQ(Dump(linked.root), before);
}

TEST(UnlinkedWaves, AnUnreadableCollectionIsLeftAlone) {
  struct Case {
    const char* name;
    // Damages a well-formed tree in one place, so a refusal can be traced to that one cause.
    std::function<void(cDlsRoot*)> spoil;
  };
  const Case cases[] = {
      {"link past the last wave",
       [](cDlsRoot* root) {
         // The pool holds waves 0 to 3, so 4 is the smallest link that points past its end.
         AddRegion(Instruments(root)->lists[0], {0, 1, 4});
       }},
      {"short wlnk",
       [](cDlsRoot* root) {
         cDlsList* region = AddRegion(Instruments(root)->lists[0], {0, 1, 0});
         // A whole wlnk chunk is 12 bytes. Lowering the stored size is enough to make the link
         // unreadable, and the region otherwise stays as it was.
         cDls_GetChunk(region, kWlnk)->size = 8;
       }},
      {"instrument without lrgn", [](cDlsRoot* root) { AddList(Instruments(root), kIns); }},
      {"no wave pool", [](cDlsRoot* root) { cDls_RemoveListByType(root, kWvpl); }},
  };
  for (const Case& c : cases) {
    Tree tree;
    // Linking wave 0 alone leaves waves 1 to 3 free to delete. A step that overlooked the damage,
    // or noticed it after it had begun deleting, would change the dump.
    BuildLinks(tree.root, {0});
    c.spoil(tree.root);
    const std::string before = Dump(tree.root);
    EXPECT_FALSE(cDlsOpt_DeleteUnlinkedWave(tree.root)) << c.name;
    EXPECT_EQ(Dump(tree.root), before) << c.name;
    // Without a song Optimize still has to pass on the refusal of its wave step. The tree is
    // compared before this call, not after it.
    EXPECT_FALSE(cDlsOpt_Optimize(tree.root, nullptr)) << c.name;
  }
}

// Unlike cDlsOpt_DeleteUnlinkedWave, this pair of functions works on a collection with a link past
// the pool's end or an instrument without regions, and still succeeds.
TEST(UnusedWaves, SkipUnreadableLinksAndKeepTheirDistance) {
  Tree tree;
  BuildLinks(tree.root, {2, 9});
  AddList(Instruments(tree.root), kIns);  // no lrgn: passed over
  EXPECT_TRUE(cDlsOpt_IsUsedWave(tree.root, 2));
  // The answer depends on the links alone: a region names 9, so 9 counts as used although the pool
  // has four waves.
  EXPECT_TRUE(cDlsOpt_IsUsedWave(tree.root, 9));
  EXPECT_FALSE(cDlsOpt_IsUsedWave(tree.root, 0));
  ASSERT_TRUE(cDlsOpt_RemoveUnusedWave(tree.root));
  // Waves 0, 1 and 3 go. Wave 2 has two removed waves below it and moves to 0; link 9 has three
  // below it and becomes 6, which is still outside a pool of one.
  EXPECT_EQ(WaveFills(tree.root), (std::vector<u8>{0x12}));
  // The link past the end stays past the end.
  EXPECT_EQ(Links(tree.root), (std::vector<u32>{0, 6}));
  // After renumbering the links are 0 and 6, so index 2 no longer has a user.
  EXPECT_FALSE(cDlsOpt_IsUsedWave(tree.root, 2));
}

TEST(ArtChunks, OneChunkStaysInEveryList) {
  Tree tree;
  AddList(tree.root, kLins);
  cDlsList* instrument = AddInstrument(Instruments(tree.root), 1, {{0, 127, 0}});
  cDlsList* lart = AddArtList(instrument, kLart, kArt1, {dlscoll::kVolAttack});
  AddChunk(lart, kArt1, ArtBytes({dlscoll::kModLfoDelay}));
  AddChunk(lart, kArt1, ArtBytes({dlscoll::kModLfoFrequency}));
  // Taken as a copy of the bytes, because the step rearranges the list's chunks and an index or
  // pointer from before would not prove which one survived.
  const Bytes first = ChunkBytes(lart->chunks[0]);
  // A region list whose articulation chunk comes after another chunk keeps
  // the articulation chunk, which is the one readers take.
  cDlsList* region = cDls_GetDlsList(cDls_GetDlsList(instrument, kLrgn), kRgn);
  cDlsList* lar2 = AddList(region, kLar2);
  AddChunk(lar2, kWsmp, Bytes(20, 0));
  AddChunk(lar2, kArt2, ArtBytes({dlscoll::kVolDelay}));
  AddChunk(lar2, kArt2, ArtBytes({dlscoll::kVolAttack}));
  // Index 1 is the first art2, behind the wsmp. Keeping simply the first chunk of the list would
  // leave the wsmp and lose the articulation, so the step has to choose by chunk type.
  const Bytes articulation = ChunkBytes(lar2->chunks[1]);

  ASSERT_TRUE(cDlsOpt_DeleteUselessArtChunk(tree.root));
  ASSERT_EQ(lart->chunkCount, 1u);
  EXPECT_EQ(ChunkBytes(lart->chunks[0]), first);
  ASSERT_EQ(lar2->chunkCount, 1u);
  EXPECT_EQ(ChunkBytes(lar2->chunks[0]), articulation);

  // An instrument without a region list makes the step report failure, even though the lists
  // checked above were already in order.
  AddList(Instruments(tree.root), kIns);
  EXPECT_FALSE(cDlsOpt_DeleteUselessArtChunk(tree.root)) << "instrument without lrgn";
}

// Wave-sample chunk: unity note, fine tune, attenuation, options and loops
// (type, start, length).
struct WaveSample {
  // Left at these defaults the chunk is a bare 20-byte header without loops. WsmpBytes({}) writes
  // exactly that where a test needs a wave sample but not its values.
  u16 unity = 60;
  s16 fineTune = 0;
  s32 attenuation = 0;
  u32 options = 0;
  std::vector<std::array<u32, 3>> loops;
};

Bytes WsmpBytes(const WaveSample& w) {
  // Each pair is a width in bytes and a value. The leading 20 is the size of this fixed header,
  // 4+2+2+4+4+4, and excludes the loops. Each loop adds a 16-byte record that starts with its own
  // size, so one loop makes a chunk of 36 bytes.
  Bytes bytes = Le({{4, 20},
                    {2, w.unity},
                    {2, w.fineTune},
                    {4, w.attenuation},
                    {4, w.options},
                    {4, (long long)w.loops.size()}});
  for (const auto& loop : w.loops) {
    const Bytes record = Le({{4, 16}, {4, loop[0]}, {4, loop[1]}, {4, loop[2]}});
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

// A region's wave sample is redundant when unity note, fine tune, attenuation and loops equal
// those of the wave it links. The options don't take part in the comparison, so a difference there
// alone must not keep the chunk.
TEST(RegionWaveSamples, GoWhenTheyRepeatTheirWaves) {
  const WaveSample wave = {60, 5, -10, 0, {{0, 4, 20}}};
  struct Case {
    const char* name;
    WaveSample region;
    bool removed;
  };
  // Copies the wave's own sample and alters one field, so a case that keeps its chunk shows that
  // this very field is compared.
  auto changed = [&](auto change) {
    WaveSample w = wave;
    change(w);
    return w;
  };
  const Case cases[] = {
      {"equal", wave, true},
      {"other options", changed([](WaveSample& w) { w.options = 3; }), true},
      {"other fine tune", changed([](WaveSample& w) { w.fineTune = 6; }), false},
      {"other unity note", changed([](WaveSample& w) { w.unity = 61; }), false},
      {"other attenuation", changed([](WaveSample& w) { w.attenuation = 0; }), false},
      {"other loop type", changed([](WaveSample& w) { w.loops[0][0] = 1; }), false},
      {"other loop start", changed([](WaveSample& w) { w.loops[0][1] = 5; }), false},
      {"other loop length", changed([](WaveSample& w) { w.loops[0][2] = 21; }), false},
      {"no loop", changed([](WaveSample& w) { w.loops.clear(); }), false},
  };
  for (const Case& c : cases) {
    Tree tree;
    // The region links wave 1, not 0, and only wave 1 gets a wave sample. The step must follow the
    // link to find what to compare with.
    BuildLinks(tree.root, {1});
    AddChunk(Pool(tree.root)->lists[1], kWsmp, WsmpBytes(wave));
    cDlsList* region =
        cDls_GetDlsList(cDls_GetDlsList(Instruments(tree.root)->lists[0], kLrgn), kRgn);
    AddChunk(region, kWsmp, WsmpBytes(c.region));
    ASSERT_TRUE(cDlsOpt_DeleteUselessWsmp(tree.root)) << c.name;
    EXPECT_EQ(cDls_GetChunk(region, kWsmp) == nullptr, c.removed) << c.name;
  }

  // The same rule without loops: region 0 differs from its wave in the options alone and loses its
  // chunk. Region 1 has nothing to repeat, since wave 1 carries no wave sample, so its chunk must
  // stay.
  Tree unlooped;
  BuildLinks(unlooped.root, {0, 1});
  const WaveSample plain = {60, 0, 0, 0, {}};
  AddChunk(Pool(unlooped.root)->lists[0], kWsmp, WsmpBytes(plain));
  cDlsList* regions = cDls_GetDlsList(Instruments(unlooped.root)->lists[0], kLrgn);
  WaveSample otherOptions = plain;
  otherOptions.options = 1;
  AddChunk(regions->lists[0], kWsmp, WsmpBytes(otherOptions));
  AddChunk(regions->lists[1], kWsmp, WsmpBytes(plain));  // its wave has no wsmp
  ASSERT_TRUE(cDlsOpt_DeleteUselessWsmp(unlooped.root));
  EXPECT_EQ(cDls_GetChunk(regions->lists[0], kWsmp), nullptr);
  EXPECT_NE(cDls_GetChunk(regions->lists[1], kWsmp), nullptr);
}

// Two refusals: an empty wave pool, and a region with a wave sample whose link is cut to 4 bytes,
// so that the wave to compare with can't be found.
TEST(RegionWaveSamples, NeedWavesAndReadableLinks) {
  Tree empty;
  AddList(empty.root, kLins);
  AddList(empty.root, kWvpl);
  EXPECT_FALSE(cDlsOpt_DeleteUselessWsmp(empty.root)) << "no wave";

  Tree tree;
  BuildLinks(tree.root, {0});
  cDlsList* region = AddRegion(Instruments(tree.root)->lists[0], {0, 1, 0});
  AddChunk(region, kWsmp, WsmpBytes({}));
  cDls_GetChunk(region, kWlnk)->size = 4;
  EXPECT_FALSE(cDlsOpt_DeleteUselessWsmp(tree.root));
}

// An instrument and one region with the given articulation chunks (absent
// when the list of ids is empty); the region's lists after the step.
struct ArtCase {
  const char* name;
  // Articulation block ids for level 1 (art1 in lart) and level 2 (art2 in lar2). An empty vector
  // means the list is absent, not present and empty.
  std::vector<u32> instrumentArt1, instrumentArt2, regionArt1, regionArt2;
  bool regionKeepsLists;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name when a
// test fails, in place of a raw dump of the struct.
void PrintTo(const ArtCase& c, std::ostream* out) { *out << c.name; }

// A case's name as a test name: its letters and digits, '_' for the rest.
template <typename Case>
std::string CaseTestName(const ::testing::TestParamInfo<Case>& info) {
  // GoogleTest accepts only letters, digits and underscores here and wants the names unique within
  // a suite. "same level-1 blocks" becomes "same_level_1_blocks", so two cases must not differ in
  // punctuation alone. The cast matters because isalnum is undefined for negative char values.
  std::string name = info.param.name;
  for (char& ch : name) ch = std::isalnum((unsigned char)ch) ? ch : '_';
  return name;
}

// Holds no state of its own. The parameterised suite is registered under the prefix "Cases/",
// which keeps it apart from the plain TEST that uses the same suite name further down.
class RegionArtLists : public ::testing::TestWithParam<ArtCase> {};

// Builds an 8-byte header (its size, then the block count) followed by one 12-byte block per id.
// ArtBytes makes a complete chunk for a single id, so its first 8 bytes are dropped before the
// block is appended. Two ids give 8 + 24 = 32 bytes.
Bytes BlocksOf(const std::vector<u32>& ids) {
  Bytes bytes = Le({{4, 8}, {4, (long long)ids.size()}});
  for (u32 id : ids) {
    const Bytes one = ArtBytes({id});
    bytes.insert(bytes.end(), one.begin() + 8, one.end());
  }
  return bytes;
}

// Adds no list at all for an empty id vector. That difference counts: a region that has any
// articulation list stops inheriting from its instrument.
void AddArt(cDlsList* owner, u32 listType, u32 chunkId, const std::vector<u32>& ids) {
  if (!ids.empty()) AddChunk(AddList(owner, listType), chunkId, BlocksOf(ids));
}

TEST_P(RegionArtLists, GoOnlyWhenTheyRepeatTheInstrumentsWhole) {
  const ArtCase& c = GetParam();
  Tree tree;
  BuildLinks(tree.root, {0});
  cDlsList* instrument = Instruments(tree.root)->lists[0];
  cDlsList* region = cDls_GetDlsList(cDls_GetDlsList(instrument, kLrgn), kRgn);
  AddArt(instrument, kLart, kArt1, c.instrumentArt1);
  AddArt(instrument, kLar2, kArt2, c.instrumentArt2);
  AddArt(region, kLart, kArt1, c.regionArt1);
  AddArt(region, kLar2, kArt2, c.regionArt2);
  const bool hadLists = !c.regionArt1.empty() || !c.regionArt2.empty();
  // Writes both lists of the instrument into one string, with "-" for a missing one. Comparing it
  // before and after catches a list that was changed, removed or added while the step worked on
  // the region.
  auto instrumentArt = [&] {
    std::string out;
    for (u32 type : {kLart, kLar2}) {
      const cDlsList* list = cDls_GetDlsList(instrument, type);
      out += list != nullptr ? Dump(list) + ";" : "-;";
    }
    return out;
  };
  const std::string instrumentBefore = instrumentArt();
  ASSERT_TRUE(cDlsOpt_DeleteUselessArtList(tree.root));
  EXPECT_EQ(instrumentArt(), instrumentBefore);
  // A region's two levels stand or fall together: as long as either list remains, the region
  // counts as having articulation of its own.
  const bool hasLists =
      cDls_GetDlsList(region, kLart) != nullptr || cDls_GetDlsList(region, kLar2) != nullptr;
  EXPECT_EQ(hasLists, hadLists && c.regionKeepsLists);
  if (!hasLists) {
    // With the lists gone, just the 12-byte rgnh and the 12-byte wlnk with link 0 may be left, so
    // an emptied list that stayed behind would show here.
    EXPECT_EQ(Dump(region), "rgnh:12 wlnk:12=0");
  }
}

// The comparison ignores order but counts repeats. Region {1, 1} against instrument {1, 6} has the
// same length, and each of its blocks occurs in the instrument, yet the lists differ because 1
// stands there once. Both levels must match: one equal level is not enough when the other exists
// on one side only.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionArtLists,
    ::testing::Values(ArtCase{"same level-1 blocks", {1, 6}, {}, {1, 6}, {}, false},
                      ArtCase{"same blocks in another order", {1, 6, 3}, {}, {3, 1, 6}, {}, false},
                      ArtCase{"same at both levels", {1}, {5}, {1}, {5}, false},
                      ArtCase{"other block", {1, 6}, {}, {1, 3}, {}, true},
                      ArtCase{"fewer blocks", {1, 6}, {}, {1}, {}, true},
                      ArtCase{"repeated block counts twice", {1, 6}, {}, {1, 1}, {}, true},
                      // The region's art1 repeats the instrument's, but its
                      // articulation replaces the instrument's level-2 part.
                      ArtCase{"instrument has more levels", {1}, {5}, {1}, {}, true},
                      ArtCase{"region has more levels", {1}, {}, {1}, {5}, true},
                      ArtCase{"instrument without articulation", {}, {}, {1}, {}, true}),
    CaseTestName<ArtCase>);

TEST(RegionArtLists, ScalesCountAndInstrumentsWithoutArticulationNeedNoRegions) {
  Tree tree;
  BuildLinks(tree.root, {0});
  cDlsList* instrument = Instruments(tree.root)->lists[0];
  cDlsList* region = cDls_GetDlsList(cDls_GetDlsList(instrument, kLrgn), kRgn);
  AddArt(instrument, kLart, kArt1, {1});
  AddArt(region, kLart, kArt1, {1});
  // The offset is the 8-byte chunk header plus the 8 bytes before the scale in the first block.
  // Flipping the lowest bit changes the scale by one, so the blocks agree in everything else and
  // the region's list must still stay.
  cDls_GetChunk(cDls_GetDlsList(region, kLart), kArt1)->data[8 + 8] ^= 1;  // scale
  ASSERT_TRUE(cDlsOpt_DeleteUselessArtList(tree.root));
  EXPECT_NE(cDls_GetDlsList(region, kLart), nullptr);

  // The missing region list matters only once there is articulation to compare with. The same
  // empty instrument passes at first and makes the step fail as soon as it gets a lart.
  AddList(Instruments(tree.root), kIns);  // no articulation, no lrgn
  EXPECT_TRUE(cDlsOpt_DeleteUselessArtList(tree.root));
  AddArt(Instruments(tree.root)->lists[1], kLart, kArt1, {1});
  EXPECT_FALSE(cDlsOpt_DeleteUselessArtList(tree.root));
}

TEST(DefaultArticulation, LeavesInstrumentsAndRegions) {
  Tree tree;
  BuildLinks(tree.root, {0});
  cDlsList* instrument = Instruments(tree.root)->lists[0];
  cDlsList* region = cDls_GetDlsList(cDls_GetDlsList(instrument, kLrgn), kRgn);
  // Vol EG Sustain Level at 100 %, its default, beside a tuned Mod LFO.
  const Bytes sustainAtDefault = Le({{2, 0}, {2, 0}, {2, 522}, {2, 0}, {4, 65536000}});
  for (cDlsList* owner : {instrument, region}) {
    Bytes art = BlocksOf({1});
    // BlocksOf wrote a count of 1 at offset 4. It has to become 2 before the second block is
    // appended, or readers would stop after the first.
    art[4] = 2;
    art.insert(art.end(), sustainAtDefault.begin(), sustainAtDefault.end());
    AddChunk(AddList(owner, kLart), kArt1, art);
  }
  ASSERT_TRUE(cDlsOpt_DeleteDefaultArt(tree.root));
  for (cDlsList* owner : {instrument, region}) {
    // Equality with the one-block chunk shows that the default block is gone, that the count went
    // back to 1 and that the tuned block kept its bytes.
    EXPECT_EQ(ChunkBytes(cDls_GetChunk(cDls_GetDlsList(owner, kLart), kArt1)), BlocksOf({1}));
  }

  // Both an instrument without regions and a collection without an instrument list make the step
  // report failure.
  AddList(Instruments(tree.root), kIns);
  EXPECT_FALSE(cDlsOpt_DeleteDefaultArt(tree.root));
  Tree none;
  EXPECT_FALSE(cDlsOpt_DeleteDefaultArt(none.root));
}

// An articulation chunk whose blocks for the given templates hold their
// defaults.
Bytes DefaultBlocksOf(const std::vector<u32>& ids) {
  Bytes bytes = BlocksOf(ids);
  for (size_t i = 0; i < ids.size(); ++i) {
    const Bytes scale = Le({{4, cDlsArt_GetDefaultScale(ids[i])}});
    // Block i starts at 8 + 12 * i and its scale 8 bytes further on. For the second id this is
    // offset 28, so bytes 28 to 31 are overwritten and the rest of the block stays.
    std::copy(scale.begin(), scale.end(), bytes.begin() + 8 + 12 * i + 8);
  }
  return bytes;
}

// What plays for the region: per template and level, the scale that its own
// articulation gives when it has a list of its own, else its instrument's.
std::vector<s32> EffectiveArticulation(cDlsList* instrument, cDlsList* region) {
  // A region list of either level replaces the instrument's articulation at both levels, so a
  // region with just a lart doesn't inherit the instrument's lar2.
  const bool own =
      cDls_GetDlsList(region, kLart) != nullptr || cDls_GetDlsList(region, kLar2) != nullptr;
  cDlsList* owner = own ? region : instrument;
  std::vector<s32> scales;
  for (u32 id = 1; id <= cDLSART_TEMPLATES; ++id) {
    // Starting from the default makes a template without a block count the same as one whose block
    // holds its default. That is what lets the result stay equal when default blocks are deleted.
    s32 level1 = cDlsArt_GetDefaultScale(id);
    s32 level2 = level1;
    if (cDlsList* lart = cDls_GetDlsList(owner, kLart)) cDlsArt_GetArt(lart, &level1, id);
    if (cDlsList* lar2 = cDls_GetDlsList(owner, kLar2)) cDlsArt_GetArt2(lar2, &level2, id);
    scales.push_back(level1);
    scales.push_back(level2);
  }
  return scales;
}

struct DefaultArtCase {
  const char* name;
  // The tuned ids get scales other than their defaults, the last vector gets the defaults
  // themselves. The first and the last both go into a lart, so a case fills at most one of the
  // two.
  std::vector<u32> instrumentTuned1, instrumentTuned2, instrumentDefaults;
  bool regionKeepsItsList;
};

void PrintTo(const DefaultArtCase& c, std::ostream* out) { *out << c.name; }

class DefaultArtOfRegions : public ::testing::TestWithParam<DefaultArtCase> {};

// A region whose articulation stands wholly at its defaults.
TEST_P(DefaultArtOfRegions, KeepWhatTheRegionPlays) {
  const DefaultArtCase& c = GetParam();
  // The optimiser and the Tesk conversion must keep to the same rule. Each gets a freshly built
  // tree, because the step changes it.
  for (bool tesk : {false, true}) {
    Tree tree;
    BuildLinks(tree.root, {0});
    cDlsList* instrument = Instruments(tree.root)->lists[0];
    cDlsList* region = cDls_GetDlsList(cDls_GetDlsList(instrument, kLrgn), kRgn);
    AddArt(instrument, kLart, kArt1, c.instrumentTuned1);
    AddArt(instrument, kLar2, kArt2, c.instrumentTuned2);
    if (!c.instrumentDefaults.empty()) {
      AddChunk(AddList(instrument, kLart), kArt1, DefaultBlocksOf(c.instrumentDefaults));
    }
    // These blocks look superfluous, but the list holding them also hides the instrument's
    // articulation. If the instrument tunes kModLfoFrequency and the region's list went, the
    // region would start to play the tuned scale.
    AddChunk(AddList(region, kLart), kArt1, DefaultBlocksOf({kModLfoFrequency, kVolAttack}));
    const std::vector<s32> before = EffectiveArticulation(instrument, region);
    ASSERT_TRUE(tesk ? cDlsTesk_ConvertArticulation(tree.root)
                     : cDlsOpt_DeleteDefaultArt(tree.root));
    EXPECT_EQ(EffectiveArticulation(instrument, region), before) << (tesk ? "Tesk" : "optimiser");
    // The list may go only where the instrument plays defaults as well, either because it has no
    // articulation or because its own blocks stand at their defaults.
    EXPECT_EQ(cDls_GetDlsList(region, kLart) != nullptr, c.regionKeepsItsList)
        << (tesk ? "Tesk" : "optimiser");
  }
}

// The names are valid test names already, so they are passed through without CaseTestName. The
// level-2 case shows that a region's level-1 list must stay even when the instrument is tuned at
// the other level alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultArtOfRegions,
    ::testing::Values(
        DefaultArtCase{"InstrumentTunedAtLevel1", {kModLfoFrequency, kVolAttack}, {}, {}, true},
        DefaultArtCase{"InstrumentTunedAtLevel2", {}, {kModLfoFrequency}, {}, true},
        DefaultArtCase{"InstrumentWithoutArticulation", {}, {}, {}, false},
        DefaultArtCase{"InstrumentAtItsDefaults", {}, {}, {kModLfoFrequency}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeleteAllItem, ReachesEveryDepth) {
  Tree tree;
  // One function removes chunks and lists alike by their id. The targets are placed at the root,
  // inside lins, ins and lrgn, and two lart lists stand side by side, which catches a scan that
  // skips the item after a removed one.
  AddChunk(tree.root, kWsmp, {});
  AddChunk(tree.root, kData, {});
  AddChunk(tree.root, kWsmp, {});
  cDlsList* outer = AddList(tree.root, kLins);
  AddList(outer, kLart);
  AddList(outer, kLart);
  cDlsList* inner = AddList(outer, kIns);
  AddChunk(inner, kWsmp, {});
  AddList(AddList(inner, kLrgn), kLart);
  AddList(tree.root, kLart);
  ASSERT_TRUE(cDlsOpt_DeleteAllItem(tree.root, kWsmp));
  ASSERT_TRUE(cDlsOpt_DeleteAllItem(tree.root, kLart));
  // Lists that become empty stay: lrgn loses its only child and is still in the dump.
  EXPECT_EQ(Dump(tree.root), "data:0 lins(ins (lrgn()))");
  EXPECT_FALSE(cDlsOpt_DeleteAllItem(nullptr, kLart));
}

// Two instruments clash when bank MSB, bank LSB and program agree. The drum flag doesn't separate
// them, and the clash must be found between instruments that are not neighbours.
TEST(PatchAssignment, FindsTwoInstrumentsOnOnePatch) {
  struct Locale {
    u8 msb, lsb, program, drum;
  };
  struct Case {
    const char* name;
    std::vector<Locale> instruments;
    bool correct;
  };
  const Case cases[] = {
      {"no instrument", {}, true},
      {"all distinct", {{0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}}, true},
      {"drum flag aside", {{0, 0, 0, 0}, {0, 0, 0, 1}}, false},
      {"first and last", {{2, 3, 4, 0}, {0, 0, 0, 0}, {2, 3, 4, 0}}, false},
  };
  for (const Case& c : cases) {
    Tree tree;
    AddList(tree.root, kLins);
    for (const Locale& l : c.instruments) {
      // The patch given to AddInstrument is a placeholder that this call replaces with the case's
      // own values.
      ASSERT_TRUE(cDlsIns_SetMidiLocale(AddInstrument(Instruments(tree.root), 0, {}), l.msb, l.lsb,
                                        l.program, l.drum));
    }
    EXPECT_EQ(cDlsOpt_IsPatchAssignementCorrect(tree.root), c.correct) << c.name;
  }
  // A collection without an instrument list has no two instruments to clash and counts as correct.
  Tree bare;
  EXPECT_TRUE(cDlsOpt_IsPatchAssignementCorrect(bare.root));
}

// ---- Songs ----

using midi_test::Event;
using midi_test::Song;
using midi_test::Track;

// Channels are zero-based in the status byte, so channel 9 here is the one the drum cases call
// channel 10. Notes come 10 ticks after the event before them; the other events use a delta of 0
// and take effect in the order they are listed.
Event Note(u8 channel, u8 key) { return {10, {(u8)(0x90 | channel), key, 0x40}}; }
Event Program(u8 channel, u8 number) { return {0, {(u8)(0xC0 | channel), number}}; }
// Controllers 0x00 and 0x20 are the MSB and LSB of the MIDI bank select.
Event BankMsb(u8 channel, u8 value) { return {0, {(u8)(0xB0 | channel), 0x00, value}}; }
Event BankLsb(u8 channel, u8 value) { return {0, {(u8)(0xB0 | channel), 0x20, value}}; }
const Event kEndOfTrack = {0, {0xFF, 0x2F, 0x00}};

// Takes the events by value and closes the track itself, so the cases list only what matters to
// them. Songs with several tracks don't go through here and must add kEndOfTrack on their own.
Song OneTrack(Track events, u16 format = 0) {
  events.push_back(kEndOfTrack);
  return Song{format, 96, {events}};
}

struct InstrumentShape {
  const char* name;
  u8 bankMsb, bankLsb, program;
  std::vector<std::pair<std::pair<u16, u16>, const char*>> regions;  // keys, wave
  // Comes last with a default, so melodic instruments can leave it out.
  u8 drum = 0;
};

// Waves w0 to w5 and four instruments: program 0 and 5 and 6 at bank 0/0,
// program 5 at bank MSB 1.
const std::vector<const char*> kWaveNames = {"w0", "w1", "w2", "w3", "w4", "w5"};
// The regions of "Five" overlap and leave a gap. Key 60 plays w1 alone, 72 plays w2 alone, 75
// plays both w2 and w3, and 66 to 69 play nothing. w1 is also used by "FiveBank1", so it may have
// to stay for either instrument.
const std::vector<InstrumentShape> kInstruments = {
    {"Zero", 0, 0, 0, {{{0, 127}, "w5"}}},
    {"Five", 0, 0, 5, {{{0, 59}, "w0"}, {{55, 65}, "w1"}, {{70, 80}, "w2"}, {{73, 127}, "w3"}}},
    {"Six", 0, 0, 6, {{{0, 127}, "w4"}}},
    {"FiveBank1", 1, 0, 5, {{{0, 127}, "w1"}}},
};

void BuildSongCollection(cDlsRoot* root,
                         const std::vector<InstrumentShape>& instruments = kInstruments) {
  // The function returns void because the ASSERT macros need it. A failed one leaves this function
  // but not the calling test.
  for (size_t w = 0; w < kWaveNames.size(); ++w) {
    cDlsList* wave = cDls_AddWave(root);
    ASSERT_NE(wave, nullptr);
    ASSERT_TRUE(cDlsWav_SetSamplesPerSec(wave, 8000));
    ASSERT_TRUE(cDlsWav_SetBitsPerSample(wave, 16));
    ASSERT_TRUE(cDlsWav_SetBlockAlign(wave, 2));
    ASSERT_TRUE(cDlsWav_SetAvgBytesPerSec(wave, 16000));
    // Length and content both depend on the index, so no two waves are alike: w0 has 40 bytes of 0
    // and w5 has 50 bytes of 5. The lengths are even to fit the 2-byte block alignment.
    const Bytes samples(40 + 2 * w, (u8)w);
    ASSERT_TRUE(cDlsWav_SetData(wave, samples.data(), (u32)samples.size()));
    ASSERT_TRUE(cDlsWav_SetInfo(wave, kInam, kWaveNames[w]));
  }
  for (const InstrumentShape& shape : instruments) {
    cDlsList* instrument = cDls_AddIns(root);
    ASSERT_NE(instrument, nullptr);
    ASSERT_TRUE(cDlsIns_SetInfo(instrument, kInam, shape.name));
    ASSERT_TRUE(
        cDlsIns_SetMidiLocale(instrument, shape.bankMsb, shape.bankLsb, shape.program, shape.drum));
    for (const auto& [keys, waveName] : shape.regions) {
      cDlsList* region = cDlsIns_AddRgnList(instrument);
      ASSERT_NE(region, nullptr);
      ASSERT_TRUE(cDlsRgn_SetRangeKey(region, keys.first, keys.second));
      ASSERT_TRUE(cDlsRgn_SetRangeVelocity(region, 0, 127));
      // Turns the wave's name into its pool index, which works because the waves were added in the
      // order of kWaveNames. The name must be one of that list, since the search ends only at a
      // match.
      u32 wave = 0;
      while (std::string(kWaveNames[wave]) != waveName) ++wave;
      ASSERT_TRUE(cDlsRgn_SetWaveIndex(region, wave));
    }
  }
}

// An INFO text of an instrument or a wave, "?" when there is none.
template <typename GetInfo>
std::string Name(GetInfo getInfo, cDlsList* owner) {
  s32 length = 0;
  const u8* text = getInfo(owner, kInam, &length);
  if (text == nullptr || length <= 0) return "?";
  // The stored length may include a terminating zero, so the text ends at the first zero byte or
  // at the length, whichever comes first.
  return std::string((const char*)text, strnlen((const char*)text, (size_t)length));
}

// "instrument keys=low-high -> wave" per region, as the tree says.
std::string RegionLinks(cDlsRoot* root) {
  // Waves appear by name and not by index, so the text of a surviving region is the same before
  // and after the pool is renumbered. A wrongly adjusted link shows up as another wave's name.
  // Each instrument must have an lrgn list.
  std::string out;
  cDlsList* instruments = Instruments(root);
  for (u32 i = 0; i < instruments->listCount; ++i) {
    cDlsList* instrument = instruments->lists[i];
    cDlsList* regions = cDls_GetDlsList(instrument, kLrgn);
    for (u32 r = 0; r < regions->listCount; ++r) {
      u32 low = 0, high = 0, link = 0;
      cDlsRgn_GetRangeKey(regions->lists[r], &low, &high);
      cDlsRgn_GetWaveIndex(regions->lists[r], &link);
      cDlsList* wave = cDls_GetWaveList(root, (s32)link);
      out += Name(cDlsIns_GetInfo, instrument) + " keys=" + std::to_string(low) + '-' +
             std::to_string(high) + " -> " + (wave != nullptr ? Name(cDlsWav_GetInfo, wave) : "?") +
             "\n";
    }
  }
  return out;
}

struct SongCase {
  const char* name;
  Song song;
  std::string links;  // what stays
  // Checked apart from the links, because a wave that no region uses any more would not appear in
  // them.
  size_t waves;
};

void PrintTo(const SongCase& c, std::ostream* out) { *out << c.name; }

class SongOptimisation : public ::testing::TestWithParam<SongCase> {};

TEST_P(SongOptimisation, KeepsWhatTheSongPlays) {
  const SongCase& c = GetParam();
  Tree tree;
  BuildSongCollection(tree.root);
  midi_test::SongPtr song = midi_test::makeSong(c.song);
  // A marker value set beforehand: if it is still there afterwards, the successful call stored no
  // error on the way.
  cError_SetError(0x12345678);
  ASSERT_TRUE(cDlsOpt_RemoveUselessInstrument(tree.root, song.get()));
  EXPECT_EQ(cError_GetLastError(), 0x12345678u) << "no error code is stored";
  EXPECT_EQ(RegionLinks(tree.root), c.links);
  EXPECT_EQ(Pool(tree.root)->listCount, c.waves);
  EXPECT_TRUE(dlscoll::CountsAgree(tree.root));
  // The optimiser has to interpret the song, and whatever conversion it needs for that must not
  // show in the caller's copy.
  EXPECT_EQ(midi_test::toPlain(*song), c.song) << "the song is left as it was";
}

// What remains of "Five" for keys 60 and 72: the regions 0-59 and 73-127 just miss them and go,
// along with w0 and w3.
const std::string kFivePlayed = "Five keys=55-65 -> w1\nFive keys=70-80 -> w2\n";

// The expected links follow the order of the collection, not that of the song: with channels
// sharing a track, "Zero" comes first although channel 0 plays "FiveBank1". Key ranges include
// both ends, as key 80 still plays 70-80 in the two-track case. A program change without a note
// keeps nothing.
INSTANTIATE_TEST_SUITE_P(
    Songs, SongOptimisation,
    ::testing::Values(
        SongCase{"bank 0/0 program 5 keys 60 to 72",
                 OneTrack({BankMsb(0, 0), BankLsb(0, 0), Program(0, 5), Note(0, 60), Note(0, 64),
                           Note(0, 72)}),
                 kFivePlayed, 2},
        // Without bank selects a channel plays bank 0/0.
        SongCase{"no bank select", OneTrack({Program(0, 5), Note(0, 60), Note(0, 72)}), kFivePlayed,
                 2},
        SongCase{"no program change", OneTrack({Note(3, 40)}), "Zero keys=0-127 -> w5\n", 1},
        SongCase{"bank MSB 1 only", OneTrack({BankMsb(0, 1), Program(0, 5), Note(0, 10)}),
                 "FiveBank1 keys=0-127 -> w1\n", 1},
        // A bank the collection lacks plays the program at bank 0/0.
        SongCase{"bank MSB 1 LSB 1",
                 OneTrack({BankMsb(0, 1), BankLsb(0, 1), Program(0, 5), Note(0, 10)}),
                 "Five keys=0-59 -> w0\n", 1},
        SongCase{"bank MSB 121 without a bank 121",
                 OneTrack({BankMsb(0, 121), Program(0, 5), Note(0, 75)}),
                 "Five keys=70-80 -> w2\nFive keys=73-127 -> w3\n", 2},
        SongCase{"program the collection lacks", OneTrack({Program(0, 9), Note(0, 60)}), "", 0},
        // Bank selects and program changes hold for their own channel, also
        // when channels share a track of a format 1 song.
        SongCase{
            "channels sharing a track",
            OneTrack({BankMsb(0, 1), BankLsb(0, 0), Program(0, 5), Note(0, 60), Note(1, 40)}, 1),
            "Zero keys=0-127 -> w5\nFiveBank1 keys=0-127 -> w1\n", 2},
        SongCase{"two tracks",
                 Song{1,
                      96,
                      {{Program(2, 6), Note(2, 0), kEndOfTrack},
                       {BankMsb(4, 0), BankLsb(4, 0), Program(4, 5), Note(4, 80), kEndOfTrack}}},
                 "Five keys=70-80 -> w2\nFive keys=73-127 -> w3\nSix keys=0-127 -> w4\n", 3},
        // Bank selects take effect at the channel's next program change.
        SongCase{"program change before the bank selects",
                 OneTrack({Program(0, 0), BankMsb(0, 0), BankLsb(0, 0), Note(0, 60)}),
                 "Zero keys=0-127 -> w5\n", 1},
        SongCase{"bank select between program change and note",
                 OneTrack({Program(0, 5), BankMsb(0, 1), Note(0, 10)}), "Five keys=0-59 -> w0\n",
                 1},
        SongCase{"bank select before the next program change",
                 OneTrack({Program(0, 0), BankMsb(0, 1), Note(0, 10), Program(0, 5), Note(0, 20)}),
                 "Zero keys=0-127 -> w5\nFiveBank1 keys=0-127 -> w1\n", 2},
        SongCase{"program change but no note", OneTrack({Program(0, 6)}), "", 0},
        SongCase{"nothing played", OneTrack({}), "", 0}),
    CaseTestName<SongCase>);

// A melodic instrument and a drum kit at program 0, bank 0/0; a kit at
// program 16, bank MSB 120.
const std::vector<InstrumentShape> kKits = {
    {"Piano", 0, 0, 0, {{{0, 127}, "w0"}}},
    {"Kit", 0, 0, 0, {{{35, 37}, "w1"}, {{38, 40}, "w2"}, {{41, 60}, "w3"}}, 1},
    {"Kit16", 120, 0, 16, {{{35, 81}, "w4"}}, 1},
};

// Reuses SongCase with the drum collection and runs the whole of cDlsOpt_Optimize in place of the
// instrument step alone.
class DrumKits : public ::testing::TestWithParam<SongCase> {};

TEST_P(DrumKits, StayForTheNotesThatPlayThem) {
  const SongCase& c = GetParam();
  Tree tree;
  // "Piano" and "Kit" have the same bank and program and differ in the drum flag.
  // cDlsOpt_IsPatchAssignementCorrect would report that as a clash, yet Optimize must succeed and
  // tell the two apart by channel and bank.
  BuildSongCollection(tree.root, kKits);
  midi_test::SongPtr song = midi_test::makeSong(c.song);
  ASSERT_TRUE(cDlsOpt_Optimize(tree.root, song.get()));
  EXPECT_EQ(RegionLinks(tree.root), c.links);
  EXPECT_EQ(Pool(tree.root)->listCount, c.waves);
  EXPECT_TRUE(dlscoll::CountsAgree(tree.root));
}

// The keys are chosen so that one instrument can answer. Key 90 lies outside all kit regions, so
// with bank MSB 121 on channel 10 only "Piano" can keep it. Program 16 on channel 4 without a bank
// select finds no melodic instrument, and the kit of that number must not step in.
INSTANTIATE_TEST_SUITE_P(
    Songs, DrumKits,
    ::testing::Values(
        // A program the collection has no kit for plays its kit at program 0.
        SongCase{"channel 10 selects program 74", OneTrack({Program(9, 74), Note(9, 36)}),
                 "Kit keys=35-37 -> w1\n", 1},
        SongCase{"channel 10 selects bank MSB 120",
                 OneTrack({BankMsb(9, 120), Program(9, 16), Note(9, 39), Note(9, 70)}),
                 "Kit16 keys=35-81 -> w4\n", 1},
        SongCase{"channel 10 without program change", OneTrack({Note(9, 36)}),
                 "Kit keys=35-37 -> w1\n", 1},
        SongCase{"bank MSB 120 on another channel",
                 OneTrack({BankMsb(3, 120), Program(3, 16), Note(3, 36)}),
                 "Kit16 keys=35-81 -> w4\n", 1},
        SongCase{"bank MSB 121 on channel 10 is melodic",
                 OneTrack({BankMsb(9, 121), Program(9, 0), Note(9, 90)}),
                 "Piano keys=0-127 -> w0\n", 1},
        SongCase{"channel 10 silent", OneTrack({Program(9, 16), Program(0, 74), Note(0, 36)}), "",
                 0},
        SongCase{"another channel plays drum keys", OneTrack({Program(3, 16), Note(3, 36)}), "", 0},
        // Nothing of the collection would sound: it goes whole.
        SongCase{"channel 10 notes outside every kit region",
                 OneTrack({Program(9, 74), Note(9, 90), Note(9, 20)}), "", 0}),
    CaseTestName<SongCase>);

// The song plays its notes with an instrument of the collection, outside
// every region: nothing of the collection sounds, and nothing stays.
TEST(SongOptimisation, NotesOutsideEveryRegionLeaveNothing) {
  Tree tree;
  BuildSongCollection(tree.root);
  // Key 67 falls into the gap of "Five" between 55-65 and 70-80, so the patch is found but none of
  // its regions sounds.
  midi_test::SongPtr song =
      midi_test::makeSong(OneTrack({BankMsb(0, 0), BankLsb(0, 0), Program(0, 5), Note(0, 67)}));
  ASSERT_TRUE(cDlsOpt_RemoveUselessInstrument(tree.root, song.get()));
  EXPECT_EQ(Instruments(tree.root)->listCount, 0u);
  EXPECT_EQ(Pool(tree.root)->listCount, 0u);
  EXPECT_TRUE(dlscoll::CountsAgree(tree.root));
}

TEST(SongOptimisation, RefusesWhatItCannotRead) {
  Tree tree;
  BuildSongCollection(tree.root);
  const std::string before = Dump(tree.root);
  midi_test::SongPtr song = midi_test::makeSong(OneTrack({Program(0, 5), Note(0, 60)}));
  // A null song is refused here, whereas cDlsOpt_Optimize takes null to mean that there is no song
  // to go by.
  EXPECT_FALSE(cDlsOpt_RemoveUselessInstrument(tree.root, nullptr));
  Tree bare;
  EXPECT_FALSE(cDlsOpt_RemoveUselessInstrument(bare.root, song.get()));
  // A song the format conversion refuses.
  midi_test::SongPtr headless(cMidi_New());
  EXPECT_FALSE(cDlsOpt_RemoveUselessInstrument(tree.root, headless.get()));
  EXPECT_FALSE(cDlsOpt_Optimize(tree.root, headless.get()));
  // One comparison covers the three refused calls on this tree: none of them may have removed
  // anything before it gave up.
  EXPECT_EQ(Dump(tree.root), before);
}

TEST(SongOptimisation, KeepsAnInstrumentWhosePatchCannotBeRead) {
  Tree tree;
  BuildSongCollection(tree.root);
  // Shortens the header of "Six", so its bank and program can't be compared with what the song
  // plays. It must then stay with its region and w4, while "Five" is still reduced to the region
  // that key 60 plays.
  cDls_GetChunk(Instruments(tree.root)->lists[2], kInsh)->size = 8;
  midi_test::SongPtr song = midi_test::makeSong(OneTrack({Program(0, 5), Note(0, 60)}));
  ASSERT_TRUE(cDlsOpt_RemoveUselessInstrument(tree.root, song.get()));
  EXPECT_EQ(RegionLinks(tree.root), "Five keys=55-65 -> w1\nSix keys=0-127 -> w4\n");
}

TEST(Optimize, RunsEveryStepAndLibinstpatchReadsTheResult) {
  Tree tree;
  BuildSongCollection(tree.root);
  // A region wave sample repeating its wave's, and a region articulation
  // repeating its instrument's, both go.
  cDlsList* five = Instruments(tree.root)->lists[1];
  // The region 70-80 with w2. Key 72 below keeps it alive, so this pointer can still be used after
  // the optimiser has run.
  cDlsList* kept = cDls_GetDlsList(five, kLrgn)->lists[2];
  AddChunk(cDls_GetWaveList(tree.root, 2), kWsmp, WsmpBytes({}));
  AddChunk(kept, kWsmp, WsmpBytes({}));
  AddArt(five, kLart, kArt1, {1, 6});
  // The same blocks as the instrument's in another order, which still counts as a repeat.
  AddArt(kept, kLart, kArt1, {6, 1});
  // A second articulation chunk behind the matching one. The duplicate has to be dropped and the
  // list still recognised as a repeat, so this needs two steps to work together.
  AddChunk(cDls_GetDlsList(kept, kLart), kArt1, BlocksOf({3}));
  midi_test::SongPtr song = midi_test::makeSong(
      OneTrack({Program(0, 5), Note(0, 60), Note(0, 72), Program(1, 6), Note(1, 1)}));

  ASSERT_TRUE(cDlsOpt_Optimize(tree.root, song.get()));
  const std::string expected = kFivePlayed + "Six keys=0-127 -> w4\n";
  EXPECT_EQ(RegionLinks(tree.root), expected);
  EXPECT_EQ(cDls_GetChunk(kept, kWsmp), nullptr);
  EXPECT_EQ(cDls_GetDlsList(kept, kLart), nullptr);

  u8* image = nullptr;
  u32 size = 0;
  ASSERT_TRUE(cDls_GetFile(tree.root, &image, &size, nullptr));
  // The image is read back independently of the tree, and the links are copied into a string, so
  // the buffer can be freed before the comparison.
  const std::string seen = probe::RegionLinks(probe::Run(image, size));
  cMem_Free(image);
  EXPECT_EQ(seen, expected);
}

TEST(Optimize, WithoutASongKeepsEveryInstrument) {
  Tree tree;
  BuildSongCollection(tree.root);
  // Brings the pool to seven waves. The six built ones are all linked by some region, so going
  // back to six shows that the unlinked wave went while the instruments were left alone.
  ASSERT_NE(cDls_AddWave(tree.root), nullptr);  // linked by nobody
  ASSERT_TRUE(cDlsOpt_Optimize(tree.root, nullptr));
  EXPECT_EQ(Instruments(tree.root)->listCount, kInstruments.size());
  EXPECT_EQ(Pool(tree.root)->listCount, kWaveNames.size());
}

}  // namespace
