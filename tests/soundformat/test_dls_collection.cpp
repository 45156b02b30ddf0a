// Collection structure: lookups, the collection header, adding, inserting,
// copying and removing instruments, regions and waves with the header counts
// kept right, the Basic and Optional profiles with their conversions, and
// merging one collection into another.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dls_collection_fixture.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsEdit.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"

using namespace dlsfix;
using namespace dlscoll;

namespace {

cDlsList* Instruments(cDlsRoot* root) { return cDls_GetDlsList(root, kLins); }
// The index is not checked, so callers must stay below listCount. Lists are looked up again on
// each call, which lets a test use these helpers after an operation has moved instruments.
cDlsList* Instrument(cDlsRoot* root, u32 i) { return Instruments(root)->lists[i]; }
cDlsList* Regions(cDlsRoot* root, u32 i) { return cDls_GetDlsList(Instrument(root, i), kLrgn); }
cDlsList* Pool(cDlsRoot* root) { return cDls_GetDlsList(root, kWvpl); }

// Key ranges and wave indexes of every region, instrument by instrument.
std::string RegionMap(cDlsRoot* root) {
  // The tiny collection comes out as "[0-59@0 60-127@1] [36-36@2]": one bracket per instrument,
  // and low-high@wave for each region. An instrument without regions, or without a region list,
  // prints as [].
  std::string out;
  const cDlsList* instruments = Instruments(root);
  for (u32 i = 0; i < instruments->listCount; ++i) {
    out += i == 0 ? "[" : " [";
    const cDlsList* regions = cDls_GetDlsList(instruments->lists[i], kLrgn);
    for (u32 r = 0; regions != nullptr && r < regions->listCount; ++r) {
      // Reset for each region so that a failed read cannot show the values of the region before
      // it.
      u32 low = 0, high = 0, wave = 0;
      cDlsRgn_GetRangeKey(regions->lists[r], &low, &high);
      cDlsRgn_GetWaveIndex(regions->lists[r], &wave);
      if (r != 0) out += ' ';
      out += std::to_string(low) + '-' + std::to_string(high) + '@' + std::to_string(wave);
    }
    out += ']';
  }
  return out;
}

u8 Program(cDlsRoot* root, u32 i) {
  // The third 32-bit word of the 12-byte header, cut down to its lowest byte by the return type.
  return Get32(cDls_GetChunk(Instrument(root, i), kInsh)->data, 8);
}

TEST(DlsCollectionLookup, FindsInstrumentsRegionsArticulationsAndWaves) {
  Tree tree;
  BuildTiny(tree.root);
  cDlsRoot* root = tree.root;
  // One articulation list sits on an instrument and another on a region, so the cases below can
  // tell the two owners apart.
  cDlsList* instrumentLart = AddArtList(Instrument(root, 0), kLart, kArt1, {kModLfoFrequency});
  cDlsList* regionLar2 = AddArtList(Regions(root, 0)->lists[1], kLar2, kArt2, {kVolDelay});
  // These strangers take index 2 among the instruments and index 1 among the second instrument's
  // regions. Positions count sublists of any type, and the type is checked afterwards, so both
  // lookups must give null.
  AddList(Instruments(root), C_FOURCC('j', 'u', 'n', 'k'));
  AddList(Regions(root, 1), C_FOURCC('j', 'u', 'n', 'k'));

  struct Case {
    const char* name;
    cDlsList* found;
    cDlsList* expected;
  };
  // In the articulation lookups a region of -1 means the instrument itself. Any lower number names
  // no owner and gives null.
  const Case cases[] = {
      {"instrument 0", cDls_GetInstrumentList(root, 0), Instrument(root, 0)},
      {"instrument 1", cDls_GetInstrumentList(root, 1), Instrument(root, 1)},
      {"negative instrument", cDls_GetInstrumentList(root, -1), nullptr},
      {"sublist that is no instrument", cDls_GetInstrumentList(root, 2), nullptr},
      {"instrument past the end", cDls_GetInstrumentList(root, 3), nullptr},
      {"region", cDls_GetRegionList(root, 0, 1), Regions(root, 0)->lists[1]},
      {"sublist that is no region", cDls_GetRegionList(root, 1, 1), nullptr},
      {"negative region", cDls_GetRegionList(root, 0, -1), nullptr},
      {"region of a missing instrument", cDls_GetRegionList(root, 5, 0), nullptr},
      {"instrument lart", cDls_GetArtList(root, 0, -1), instrumentLart},
      {"instrument without lar2", cDls_GetArt2List(root, 0, -1), nullptr},
      {"region lar2", cDls_GetArt2List(root, 0, 1), regionLar2},
      {"region without lart", cDls_GetArtList(root, 0, 1), nullptr},
      {"region -2 is no owner", cDls_GetArtList(root, 0, -2), nullptr},
      {"wave", cDls_GetWaveList(root, 2), Pool(root)->lists[2]},
      {"wave past the end", cDls_GetWaveList(root, 3), nullptr},
      {"negative wave", cDls_GetWaveList(root, -1), nullptr},
      {"no root", cDls_GetInstrumentList(nullptr, 0), nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.name;
}

TEST(DlsCollectionHeader, CountIsReadStoredAndCreated) {
  Tree tree;
  u32 count = 7;
  // A failed read leaves the caller's variable alone, hence the 7 that must survive.
  EXPECT_FALSE(cDls_GetInsCount(tree.root, &count));
  EXPECT_EQ(count, 7u);
  ASSERT_TRUE(cDls_SetInsCount(tree.root, 3));
  // The dump shows a chunk as name, size and value, so this is a 4-byte colh holding 3. Storing a
  // count creates the chunk when there is none.
  EXPECT_EQ(Dump(tree.root), "colh:4=3");
  ASSERT_TRUE(cDls_GetInsCount(tree.root, &count));
  EXPECT_EQ(count, 3u);

  // Unlike cDls_SetInsCount, this does not look for an existing header: a second call adds a
  // second colh.
  cDlsChunk* created = cDls_CreateColh(tree.root);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(ChunkBytes(created), Bytes(4, 0));
  EXPECT_EQ(Dump(tree.root), "colh:4=3 colh:4=0");

  Tree shortHeader;
  // Two bytes cannot hold the 32-bit count, so both reading and storing are refused and the chunk
  // is not enlarged.
  AddChunk(shortHeader.root, kColh, {1, 0});
  EXPECT_FALSE(cDls_SetInsCount(shortHeader.root, 1));
  EXPECT_FALSE(cDls_GetInsCount(shortHeader.root, &count));
  EXPECT_FALSE(cDls_SetInsCount(nullptr, 1));
  EXPECT_EQ(cDls_CreateColh(nullptr), nullptr);
}

TEST(DlsCollectionStructure, AddInsOnAnEmptyRootBuildsTheWholePath) {
  Tree tree;
  cDlsList* instrument = cDls_AddIns(tree.root);
  ASSERT_NE(instrument, nullptr);
  // One call creates the header, the instrument list, the instrument, its insh and an empty region
  // list, and already counts the new instrument.
  EXPECT_EQ(Dump(tree.root), "colh:4=1 lins(ins (insh:12=0 lrgn()))");
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(instrument, kInsh)), Bytes(12, 0));
  EXPECT_EQ(cDls_AddIns(nullptr), nullptr);
}

TEST(DlsCollectionStructure, AddWaveHoldsTheDefaultFormatAndNoSamples) {
  Tree tree;
  cDlsList* wave = cDls_AddWave(tree.root);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(Dump(tree.root), "wvpl(wave(fmt :16 data:0))");
  // The 16 bytes are format tag 1, one channel, sample rate 0, byte rate 0, block size 0 and 8
  // bits per sample.
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(wave, kFmt)),
            Le({{2, 1}, {2, 1}, {4, 0}, {4, 0}, {2, 0}, {2, 8}}));
}

// Every operation succeeds on the tiny collection and leaves the collection
// header counting the instruments and every "insh" counting its regions.
TEST(DlsCollectionStructure, HeaderCountsStayRightAfterEveryOperation) {
  // The operation reports its own success, and the region map then shows what was done to which
  // instrument. Positions in the cases refer to a tiny collection of two instruments, three
  // regions and three waves.
  struct Case {
    const char* name;
    std::function<bool(cDlsRoot*)> operation;
    std::string regions;  // RegionMap afterwards
  };
  const std::vector<Case> cases = {
      {"add instrument", [](cDlsRoot* r) { return cDls_AddIns(r) != nullptr; },
       "[0-59@0 60-127@1] [36-36@2] []"},
      {"insert instrument first",
       [](cDlsRoot* r) { return cDls_InsertIns(r, 0) == Instrument(r, 0); },
       "[] [0-59@0 60-127@1] [36-36@2]"},
      {"insert instrument in the middle",
       [](cDlsRoot* r) { return cDls_InsertIns(r, 1) == Instrument(r, 1); },
       "[0-59@0 60-127@1] [] [36-36@2]"},
      {"insert instrument after the last",
       [](cDlsRoot* r) { return cDls_InsertIns(r, 2) == Instrument(r, 2); },
       "[0-59@0 60-127@1] [36-36@2] []"},
      {"remove first instrument", [](cDlsRoot* r) { return cDls_RemoveIns(r, 0) != 0; },
       "[36-36@2]"},
      {"remove both instruments",
       [](cDlsRoot* r) { return cDls_RemoveIns(r, 1) && cDls_RemoveIns(r, 0); }, ""},
      {"copy instrument to the end",
       [](cDlsRoot* r) { return cDls_CopyIns(r, 0, 2) == Instrument(r, 2); },
       "[0-59@0 60-127@1] [36-36@2] [0-59@0 60-127@1]"},
      {"copy instrument before itself",
       [](cDlsRoot* r) { return cDls_CopyIns(r, 1, 0) == Instrument(r, 0); },
       "[36-36@2] [0-59@0 60-127@1] [36-36@2]"},
      {"remove region", [](cDlsRoot* r) { return cDls_RemoveRegion(r, 0, 0) != 0; },
       "[60-127@1] [36-36@2]"},
      {"remove the only region", [](cDlsRoot* r) { return cDls_RemoveRegion(r, 1, 0) != 0; },
       "[0-59@0 60-127@1] []"},
      {"copy region to another instrument",
       [](cDlsRoot* r) { return cDls_CopyRegion(r, 0, 1, 1, 0) == Regions(r, 0)->lists[1]; },
       "[0-59@0 60-127@1] [60-127@1 36-36@2]"},
      {"copy region within its instrument",
       [](cDlsRoot* r) { return cDls_CopyRegion(r, 0, 0, 0, 2) != nullptr; },
       "[0-59@0 60-127@1 0-59@0] [36-36@2]"},
      {"append a new region, then remove another",
       [](cDlsRoot* r) {
         // Appending leaves the stored count at 1 while two regions exist. Removing one must then
         // store the true number, 1; merely subtracting from the stored count would give 0.
         return cDls_AppendNewRegion(r, 1) != nullptr && cDls_RemoveRegion(r, 1, 0);
       },
       "[0-59@0 60-127@1] [4294967295-4294967295@0]"},
      {"insert a new region, then remove it",
       [](cDlsRoot* r) {
         // Here too the count is stale for a moment: it says 2 while three regions exist, and the
         // removal makes both agree again.
         return cDls_InsertNewRegion(r, 0, 1) == Regions(r, 0)->lists[1] &&
                cDls_RemoveRegion(r, 0, 1);
       },
       "[0-59@0 60-127@1] [36-36@2]"},
      {"add wave", [](cDlsRoot* r) { return cDls_AddWave(r) != nullptr; },
       "[0-59@0 60-127@1] [36-36@2]"},
      {"remove wave", [](cDlsRoot* r) { return cDls_RemoveWave(r, 0) != 0; },
       "[0-59@0 60-127@1] [36-36@2]"},
      {"merge a collection into it",
       [](cDlsRoot* r) {
         // The three waves already in the pool push the incoming ones to indexes 3 to 5, so the
         // copied regions change from 0, 1, 2 to 3, 4, 5.
         Tree other;
         BuildTiny(other.root);
         return cDlsEdit_CopyAllInstrument(r, other.root) != 0;
       },
       "[0-59@0 60-127@1] [36-36@2] [0-59@3 60-127@4] [36-36@5]"},
      {"convert to Optional and back",
       [](cDlsRoot* r) { return cDls_ConvertBasicToOptional(r) && cDls_ConvertOptionalToBasic(r); },
       "[0-59@0 60-127@1] [36-36@2]"},
  };
  // A fresh collection per case keeps one operation from influencing the next.
  for (const Case& c : cases) {
    Tree tree;
    BuildTiny(tree.root);
    EXPECT_TRUE(c.operation(tree.root)) << c.name;
    EXPECT_TRUE(CountsAgree(tree.root)) << c.name;
    EXPECT_EQ(RegionMap(tree.root), c.regions) << c.name;
  }
}

// Operations that cannot be done leave the tree exactly as it was: no
// half-made instrument, no empty region list, no changed count.
TEST(DlsCollectionStructure, RefusedOperationsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(cDlsRoot*)> damage;  // makes the collection irregular first
    // Returns true if the call went through, which is the failure here; the previous test reads
    // its operations the other way round.
    std::function<bool(cDlsRoot*)> operation;
  };
  const auto none = [](cDlsRoot*) {};
  // An "insh" of 4 bytes cannot hold a region count.
  const auto shortInsh = [](cDlsRoot* r) {
    cDlsChunk* insh = cDls_GetChunk(Instrument(r, 1), kInsh);
    // Only the recorded size shrinks. The library judges by that size, so the region count is out
    // of reach although the chunk is still there.
    insh->size = 4;
  };
  const auto shortColh = [](cDlsRoot* r) { cDls_GetChunk(r, kColh)->size = 2; };
  // With two instruments, position 2 is still a valid place to insert and 3 is the first that is
  // not. For regions the limit follows the target: instrument 1 has one region, so position 2 is
  // already too far.
  const std::vector<Case> cases = {
      {"insert at a negative position", none,
       [](cDlsRoot* r) { return cDls_InsertIns(r, -1) != nullptr; }},
      {"insert past the end", none, [](cDlsRoot* r) { return cDls_InsertIns(r, 3) != nullptr; }},
      {"remove a missing instrument", none, [](cDlsRoot* r) { return cDls_RemoveIns(r, 2) != 0; }},
      {"remove a negative instrument", none,
       [](cDlsRoot* r) { return cDls_RemoveIns(r, -1) != 0; }},
      {"copy a missing instrument", none,
       [](cDlsRoot* r) { return cDls_CopyIns(r, 2, 0) != nullptr; }},
      {"copy an instrument past the end", none,
       [](cDlsRoot* r) { return cDls_CopyIns(r, 0, 3) != nullptr; }},
      {"copy an instrument when the count cannot be stored", shortColh,
       [](cDlsRoot* r) { return cDls_CopyIns(r, 0, 1) != nullptr; }},
      {"add an instrument when the count cannot be stored", shortColh,
       [](cDlsRoot* r) { return cDls_AddIns(r) != nullptr; }},
      {"remove a missing region", none,
       [](cDlsRoot* r) { return cDls_RemoveRegion(r, 1, 1) != 0; }},
      {"copy a missing region", none,
       [](cDlsRoot* r) { return cDls_CopyRegion(r, 1, 1, 0, 0) != nullptr; }},
      {"copy a region past the end", none,
       [](cDlsRoot* r) { return cDls_CopyRegion(r, 0, 0, 1, 2) != nullptr; }},
      {"copy a region into a missing instrument", none,
       [](cDlsRoot* r) { return cDls_CopyRegion(r, 0, 0, 2, 0) != nullptr; }},
      {"copy a region into an instrument whose count cannot be stored", shortInsh,
       [](cDlsRoot* r) { return cDls_CopyRegion(r, 0, 0, 1, 0) != nullptr; }},
      {"append a region to a missing instrument", none,
       [](cDlsRoot* r) { return cDls_AppendNewRegion(r, -1) != nullptr; }},
      {"remove a missing wave", none, [](cDlsRoot* r) { return cDls_RemoveWave(r, 3) != 0; }},
      {"merge a collection without instruments", none,
       [](cDlsRoot* r) {
         Tree empty;
         return cDlsEdit_CopyAllInstrument(r, empty.root) != 0;
       }},
  };
  for (const Case& c : cases) {
    Tree tree;
    BuildTiny(tree.root);
    c.damage(tree.root);
    // Taken after the damage, so the comparison covers only what the refused call did. Where a
    // count cannot be stored, this requires the check to come before the copy, or the copy to be
    // taken back.
    const std::string before = Dump(tree.root);
    EXPECT_FALSE(c.operation(tree.root)) << c.name;
    EXPECT_EQ(Dump(tree.root), before) << c.name;
  }
}

TEST(DlsCollectionStructure, NewRegionIsEmptyAndLeavesTheCountToTheCaller) {
  Tree tree;
  BuildTiny(tree.root);
  cDlsList* region = cDls_AppendNewRegion(tree.root, 1);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(Dump(region), "rgnh:0 wlnk:0");
  EXPECT_EQ(region->type, kRgn);
  u32 count = 0;
  ASSERT_TRUE(cDlsIns_GetRegionCount(Instrument(tree.root, 1), &count));
  // The second instrument now holds two regions but still states one. Whoever appends a region has
  // to store the new count, for example with cDlsIns_SetRegionCount.
  EXPECT_EQ(count, 1u);
  // A position that does not exist leaves the new region last.
  EXPECT_EQ(cDls_InsertNewRegion(tree.root, 1, 5), nullptr);
  // One region from the tiny collection, one appended and one left over from the failed insert. A
  // null result therefore does not mean an unchanged tree, in contrast to cDls_InsertIns.
  EXPECT_EQ(Regions(tree.root, 1)->listCount, 3u);
  EXPECT_EQ(Dump(Regions(tree.root, 1)->lists[2]), "rgnh:0 wlnk:0");
}

TEST(DlsCollectionStructure, RemovingAWaveKeepsEveryWaveIndex) {
  Tree tree;
  BuildTiny(tree.root);
  ASSERT_TRUE(cDls_RemoveWave(tree.root, 0));
  EXPECT_EQ(Pool(tree.root)->listCount, 2u);
  // The former wave 1, recognised by its 33 bytes of 0x20, has moved up to index 0.
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(Pool(tree.root)->lists[0], kData)), Bytes(33, 0x20));
  // Region links keep their numbers: @0 now reaches what was wave 1, and @2 lies past the two
  // waves that are left. A caller who wants the old links has to renumber them.
  EXPECT_EQ(RegionMap(tree.root), "[0-59@0 60-127@1] [36-36@2]");
}

TEST(DlsCollectionStructure, MidiLocaleGoesThroughTheInstrument) {
  Tree tree;
  BuildTiny(tree.root);
  ASSERT_TRUE(cDls_SetMidiLocale(tree.root, 1, 3, 4, 5, 1));
  // 9 is used as a marker that differs from the values written, so untouched outputs can be
  // recognised.
  u8 msb = 9, lsb = 9, program = 9, drum = 9;
  ASSERT_TRUE(cDls_GetMidiLocale(tree.root, 1, &msb, &lsb, &program, &drum));
  EXPECT_EQ((std::vector<u8>{msb, lsb, program, drum}), (std::vector<u8>{3, 4, 5, 1}));
  msb = lsb = program = drum = 9;
  EXPECT_FALSE(cDls_GetMidiLocale(tree.root, 2, &msb, &lsb, &program, &drum));
  EXPECT_EQ((std::vector<u8>{msb, lsb, program, drum}), (std::vector<u8>{9, 9, 9, 9}));
  EXPECT_FALSE(cDls_SetMidiLocale(tree.root, -1, 0, 0, 0, 0));
  // Both writes, the one to instrument 1 and the refused one to -1, must leave the program of
  // instrument 0 as it was built.
  EXPECT_EQ(Program(tree.root, 0), 1);
}

// ----- Profiles and conversions -----

// Builds a one-instrument collection whose instrument (and one region of
// the given type) hold the articulation lists that `fill` adds.
struct ProfileTree {
  Tree tree;
  // Both point into the tree and stay usable through a conversion, because the tests expect the
  // conversions to change these lists in place.
  cDlsList* instrument;
  cDlsList* region;
  // The region is added by hand after the instrument was made with no regions, so its count has to
  // be stored separately. The fill function runs last, when both owners exist.
  ProfileTree(u32 regionType, const std::function<void(cDlsList*, cDlsList*)>& fill) {
    dlsfix::AddChunk(tree.root, kColh, Le({{4, 1}}));
    instrument = AddInstrument(AddList(tree.root, kLins), 0, {});
    region = AddRegion(instrument, {0, 127, 0}, regionType);
    cDlsIns_SetRegionCount(instrument, 1);
    fill(instrument, region);
  }
};

// One level-2 sign is enough: a rgn2 region or a lar2 list on either owner, even when that list is
// empty. Articulation contents are not needed for the decision.
TEST(DlsCollectionProfile, BasicUnlessAnyLevel2PartIsThere) {
  const auto nothing = [](cDlsList*, cDlsList*) {};
  struct Case {
    const char* name;
    u32 regionType;
    std::function<void(cDlsList*, cDlsList*)> fill;
    bool basic;
  };
  const Case cases[] = {
      {"rgn regions with lart lists", kRgn,
       [](cDlsList* i, cDlsList* r) {
         AddArtList(i, kLart, kArt1, {kModLfoFrequency});
         AddArtList(r, kLart, kArt1, {kVolAttack});
       },
       true},
      {"no articulation at all", kRgn, nothing, true},
      {"rgn2 region without articulation", kRgn2, nothing, false},
      {"instrument lar2", kRgn,
       [](cDlsList* i, cDlsList*) { AddArtList(i, kLar2, kArt2, {kVolDelay}); }, false},
      {"region lar2", kRgn,
       [](cDlsList*, cDlsList* r) { AddArtList(r, kLar2, kArt2, {kVolDelay}); }, false},
      {"empty lar2 list", kRgn, [](cDlsList* i, cDlsList*) { AddList(i, kLar2); }, false},
  };
  for (const Case& c : cases) {
    ProfileTree p(c.regionType, c.fill);
    EXPECT_EQ(cDls_IsBasic(p.tree.root), c.basic) << c.name;
    EXPECT_EQ(cDls_IsOptionnal(p.tree.root), !c.basic) << c.name;
  }
  // A collection without instruments, and even no collection, counts as Basic. The conversions
  // have nothing to do there and report success.
  Tree empty;
  EXPECT_TRUE(cDls_IsBasic(empty.root));
  EXPECT_TRUE(cDls_IsBasic(nullptr));
  EXPECT_TRUE(cDls_ConvertBasicToOptional(empty.root));
  EXPECT_TRUE(cDls_ConvertOptionalToBasic(nullptr));
}

// One articulation setup with the direction of the conversion and the expected state of both
// owners. The region type is given separately because it marks the level independently of any
// articulation list.
struct ConversionCase {
  const char* name;
  bool toOptional;
  u32 regionType;
  std::function<void(cDlsList*, cDlsList*)> fill;
  std::string instrumentAfter;  // Dump of the instrument's articulation lists
  std::string regionAfter;      // Dump of the region
};

// Leaves out the instrument's other lists, since a full dump would also include the region list
// and so repeat the region's own expectation.
std::string ArticulationDump(cDlsList* owner) {
  std::string out;
  for (u32 i = 0; i < owner->listCount; ++i) {
    const u32 type = owner->lists[i]->type;
    if (type != kLart && type != kLar2) continue;
    if (!out.empty()) out += ' ';
    out += FourCC(type) + '(' + Dump(owner->lists[i]) + ')';
  }
  return out;
}

TEST(DlsCollectionProfile, ConversionsMoveEveryArticulationToTheOtherLevel) {
  const auto nothing = [](cDlsList*, cDlsList*) {};
  // In the expected text, the number after the colon is the chunk size and the one in brackets the
  // block count: art2:44[3] is 8 + 3 x 12 bytes.
  const std::vector<ConversionCase> cases = {
      {"level-1 lists become level 2", true, kRgn,
       [](cDlsList* i, cDlsList* r) {
         AddArtList(i, kLart, kArt1, {kModLfoFrequency, kModLfoDelay, kVolAttack});
         AddArtList(r, kLart, kArt1, {kVolAttack});
       },
       "lar2(art2:44[3])", "rgnh:12 wlnk:12=0 lar2(art2:20[1])"},
      {"lart blocks join an existing lar2", true, kRgn,
       [](cDlsList* i, cDlsList*) {
         AddArtList(i, kLart, kArt1, {kModLfoFrequency, kModLfoDelay, kVolAttack});
         // Three blocks from the lart and two already here make five, and 8 + 5 x 12 = 68. One
         // merged list remains.
         AddArtList(i, kLar2, kArt2, {kVolDelay, kVibLfoFrequency});
       },
       "lar2(art2:68[5])", "rgnh:12 wlnk:12=0"},
      {"an empty lar2 gives way to the lart", true, kRgn,
       [](cDlsList* i, cDlsList*) {
         // This list has no art2 chunk that could take the blocks, so the converted lart has to
         // replace it.
         AddList(i, kLar2);
         AddArtList(i, kLart, kArt1, {kModLfoFrequency});
       },
       "lar2(art2:20[1])", "rgnh:12 wlnk:12=0"},
      {"an empty lart goes", true, kRgn,
       [](cDlsList* i, cDlsList*) {
         AddList(i, kLart);
         AddArtList(i, kLar2, kArt2, {kVolDelay});
       },
       "lar2(art2:20[1])", "rgnh:12 wlnk:12=0"},
      {"level-2 lists become level 1 without their level-2-only blocks", false, kRgn2,
       [](cDlsList* i, cDlsList* r) {
         // The vibrato block exists at level 2 only and is dropped, which leaves one block and 20
         // bytes.
         AddArtList(i, kLar2, kArt2, {kModLfoFrequency, kVibLfoFrequency});
         AddArtList(r, kLar2, kArt2, {kVolDelay, kVolAttack});
       },
       "lart(art1:20[1])", "rgnh:12 wlnk:12=0 lart(art1:20[1])"},
      {"lar2 blocks join an existing lart", false, kRgn,
       [](cDlsList* i, cDlsList*) {
         AddArtList(i, kLart, kArt1, {kModLfoFrequency, kModLfoDelay});
         // Three blocks arrive, the level-2-only one is dropped, and two join the two already
         // present: 8 + 4 x 12 = 56. The repeated kModLfoFrequency is kept, so merging does not
         // remove duplicates.
         AddArtList(i, kLar2, kArt2, {kVolAttack, kVolDelay, kModLfoFrequency});
       },
       "lart(art1:56[4])", "rgnh:12 wlnk:12=0"},
      {"an empty lar2 beside a lart goes", false, kRgn,
       [](cDlsList* i, cDlsList*) {
         AddArtList(i, kLart, kArt1, {kModLfoFrequency, kModLfoDelay});
         AddList(i, kLar2);
       },
       "lart(art1:32[2])", "rgnh:12 wlnk:12=0"},
      {"two lar2 lists both reach the lart", false, kRgn,
       [](cDlsList* i, cDlsList*) {
         // The first lar2 has no lart to join, and the second must then add to the result of the
         // first. One block plus two, less the level-2-only one, gives 32 bytes.
         AddArtList(i, kLar2, kArt2, {kModLfoFrequency});
         AddArtList(i, kLar2, kArt2, {kVolAttack, kVolDelay});
       },
       "lart(art1:32[2])", "rgnh:12 wlnk:12=0"},
      {"a rgn2 region without articulation becomes rgn", false, kRgn2, nothing, "",
       "rgnh:12 wlnk:12=0"},
  };
  for (const ConversionCase& c : cases) {
    ProfileTree p(c.regionType, c.fill);
    const bool converted = c.toOptional ? cDls_ConvertBasicToOptional(p.tree.root)
                                        : cDls_ConvertOptionalToBasic(p.tree.root);
    EXPECT_TRUE(converted) << c.name;
    EXPECT_EQ(ArticulationDump(p.instrument), c.instrumentAfter) << c.name;
    EXPECT_EQ(Dump(p.region), c.regionAfter) << c.name;
    // The region type has to change even where the region has no articulation; a rgn2 left behind
    // would still make the collection Optional.
    EXPECT_EQ(p.region->type, c.toOptional ? kRgn2 : kRgn) << c.name;
    EXPECT_EQ(cDls_IsBasic(p.tree.root), !c.toOptional) << c.name;
  }
}

TEST(DlsCollectionProfile, ConversionFailsWhenBlocksCannotBeMerged) {
  // The lart's chunk is no articulation chunk, so the lar2's blocks have
  // nowhere to go.
  ProfileTree p(kRgn, [](cDlsList* i, cDlsList*) {
    cDlsList* lart = AddList(i, kLart);
    AddChunk(lart, C_FOURCC('j', 'u', 'n', 'k'), {1, 2, 3, 4});
    AddArtList(i, kLar2, kArt2, {kModLfoFrequency});
  });
  // Only the reported failure is fixed here; the test makes no promise about the state of the tree
  // afterwards.
  EXPECT_FALSE(cDls_ConvertOptionalToBasic(p.tree.root));
}

TEST(DlsCollectionProfile, BasicToOptionalToBasicKeepsTheLevel1Blocks) {
  // The fills cover blocks on both owners, on the instrument alone, an art1 chunk without blocks
  // on the region, and no articulation at all.
  const std::vector<std::function<void(cDlsList*, cDlsList*)>> fills = {
      [](cDlsList* i, cDlsList* r) {
        AddArtList(i, kLart, kArt1, {kModLfoFrequency, kModLfoDelay, kVolAttack});
        AddArtList(r, kLart, kArt1, {kVolAttack, kModLfoDelay});
      },
      [](cDlsList* i, cDlsList*) { AddArtList(i, kLart, kArt1, {kModLfoDelay}); },
      [](cDlsList*, cDlsList* r) { AddArtList(r, kLart, kArt1, {}); },
      [](cDlsList*, cDlsList*) {},
  };
  for (size_t n = 0; n < fills.size(); ++n) {
    ProfileTree p(kRgn, fills[n]);
    // Reads the level-1 chunk afresh on each call, because the round trip may replace the list or
    // chunk that held it.
    auto blocks = [&](cDlsList* owner) {
      return ChunkBytes(cDls_GetChunk(cDls_GetDlsList(owner, kLart), kArt1));
    };
    // The dump gives only size and block count for articulation chunks, so changed block contents
    // would go unnoticed without the two byte copies taken next.
    const std::string before = Dump(p.tree.root);
    const Bytes instrumentBlocks = blocks(p.instrument);
    const Bytes regionBlocks = blocks(p.region);
    ASSERT_TRUE(cDls_ConvertBasicToOptional(p.tree.root)) << n;
    // Checked halfway, since two conversions that did nothing would also restore the original
    // dump.
    EXPECT_FALSE(cDls_IsBasic(p.tree.root)) << n;
    ASSERT_TRUE(cDls_ConvertOptionalToBasic(p.tree.root)) << n;
    EXPECT_TRUE(cDls_IsBasic(p.tree.root)) << n;
    EXPECT_EQ(Dump(p.tree.root), before) << n;
    EXPECT_EQ(blocks(p.instrument), instrumentBlocks) << n;
    EXPECT_EQ(blocks(p.region), regionBlocks) << n;
  }
}

// ----- Merging collections -----

TEST(DlsCollectionMerge, CopiesInstrumentsAndWavesAndShiftsWaveIndexes) {
  Tree destination;
  BuildTiny(destination.root);
  // A fourth wave makes the pool larger than the source's three, so a shift taken from the wrong
  // collection would give 3 where 4 is expected.
  AddWave(Pool(destination.root), 8, 1, 4, 0x40);  // four waves now
  Tree source;
  BuildTiny(source.root);
  const std::string sourceBefore = Dump(source.root);
  ASSERT_TRUE(cDlsEdit_CopyAllInstrument(destination.root, source.root));
  // Source indexes 0, 1 and 2 become 4, 5 and 6, and the regions that were already there keep
  // theirs.
  EXPECT_EQ(RegionMap(destination.root), "[0-59@0 60-127@1] [36-36@2] [0-59@4 60-127@5] [36-36@6]");
  EXPECT_EQ(Pool(destination.root)->listCount, 7u);
  // Index 4 is the first wave that came from the source, recognised by its 64 bytes of 0x10.
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(Pool(destination.root)->lists[4], kData)), Bytes(64, 0x10));
  EXPECT_TRUE(CountsAgree(destination.root));
  // The shift may touch only the copied regions; applied to the originals, it would break the
  // links of the source collection.
  EXPECT_EQ(Dump(source.root), sourceBefore);
}

TEST(DlsCollectionMerge, CreatesTheDestinationListsAndMergesACollectionIntoItself) {
  Tree empty;
  Tree source;
  BuildTiny(source.root);
  // With no waves in the destination the shift is 0, so the copied regions keep their indexes, and
  // the missing lists are created on the way.
  ASSERT_TRUE(cDlsEdit_CopyAllInstrument(empty.root, source.root));
  EXPECT_EQ(RegionMap(empty.root), "[0-59@0 60-127@1] [36-36@2]");
  EXPECT_TRUE(CountsAgree(empty.root));

  // Source and destination are the same tree here. The numbers of instruments and waves to copy
  // must be fixed before anything is added, or the loop would run after its own copies. Two
  // instruments become four and three waves become six.
  ASSERT_TRUE(cDlsEdit_CopyAllInstrument(source.root, source.root));
  EXPECT_EQ(RegionMap(source.root), "[0-59@0 60-127@1] [36-36@2] [0-59@3 60-127@4] [36-36@5]");
  EXPECT_EQ(Pool(source.root)->listCount, 6u);
}

TEST(DlsCollectionMerge, SourceWithoutWavePoolFailsAfterTheInstruments) {
  Tree destination;
  BuildTiny(destination.root);
  Tree source;
  BuildTiny(source.root);
  cDls_RemoveListByType(source.root, kWvpl);
  EXPECT_FALSE(cDlsEdit_CopyAllInstrument(destination.root, source.root));
  // Two instruments plus the two copied ones: the merge handles instruments before waves and does
  // not take them back when the pool is missing. A caller that gets false may therefore hold a
  // partly merged collection, though its header counts still agree.
  EXPECT_EQ(Instruments(destination.root)->listCount, 4u);
  EXPECT_TRUE(CountsAgree(destination.root));
  EXPECT_FALSE(cDlsEdit_CopyAllInstrument(nullptr, source.root));
}

}  // namespace
