#include <gtest/gtest.h>

#include <string>

#include "dls_model_fixture.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"

using namespace dlsfix;

namespace {

Bytes Insh(u32 regions, u32 bank, u32 program) {
  return Le({{4, regions}, {4, bank}, {4, program}});
}

struct Locale {
  u8 msb, lsb, program, drum;
  bool operator==(const Locale&) const = default;
};

TEST(InstrumentHeader, MidiLocaleRoundTrips) {
  const struct {
    Locale given;
    u32 bankWord, programWord;
    Locale read;
  } cases[] = {
      {{0x79, 0, 0x83, 1}, 0x80007900, 3, {0x79, 0, 3, 1}},
      {{0, 0, 0, 0}, 0, 0, {0, 0, 0, 0}},
      {{0x7F, 0x7F, 0x7F, 0}, 0x7F7F, 0x7F, {0x7F, 0x7F, 0x7F, 0}},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0x80007F7F, 0x7F, {0x7F, 0x7F, 0x7F, 1}},
      {{0x80, 0x80, 0x80, 2}, 0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Tree tree;
    cDlsList* instrument = AddList(tree.root, kIns);
    cDlsChunk* insh = AddChunk(instrument, kInsh, Insh(5, 0xFFFFFFFF, 0xFFFFFFFF));
    ASSERT_TRUE(
        cDlsIns_SetMidiLocale(instrument, c.given.msb, c.given.lsb, c.given.program, c.given.drum));
    EXPECT_EQ(ChunkBytes(insh), Insh(5, c.bankWord, c.programWord));
    Locale read{};
    ASSERT_TRUE(cDlsIns_GetMidiLocale(instrument, &read.msb, &read.lsb, &read.program, &read.drum));
    EXPECT_EQ(read, c.read);
  }
}

TEST(InstrumentHeader, GetterMasksTheStoredWords) {
  Tree tree;
  cDlsList* instrument = AddList(tree.root, kIns);
  AddChunk(instrument, kInsh, Insh(0, 0xFFFFFFFF, 0xFFFFFF80));
  Locale read{};
  ASSERT_TRUE(cDlsIns_GetMidiLocale(instrument, &read.msb, &read.lsb, &read.program, &read.drum));
  EXPECT_EQ(read, (Locale{0x7F, 0x7F, 0, 1}));
}

// Every header operation refuses a missing or short "insh" and never reads
// past it.
TEST(InstrumentHeader, ShortOrMissingHeaderIsRefused) {
  for (size_t size : {0u, 4u, 8u, 11u}) {
    Tree tree;
    cDlsList* instrument = AddList(tree.root, kIns);
    const Bytes bytes(size, 0x55);
    cDlsChunk* insh = AddChunk(instrument, kInsh, bytes);
    Locale read{1, 2, 3, 4};
    EXPECT_FALSE(
        cDlsIns_GetMidiLocale(instrument, &read.msb, &read.lsb, &read.program, &read.drum));
    EXPECT_EQ(read, (Locale{1, 2, 3, 4}));
    EXPECT_FALSE(cDlsIns_SetMidiLocale(instrument, 1, 1, 1, 1));
    u32 count = 7;
    EXPECT_FALSE(cDlsIns_GetRegionCount(instrument, &count));
    EXPECT_EQ(count, 7u);
    EXPECT_FALSE(cDlsIns_SetRegionCount(instrument, 1));
    EXPECT_EQ(ChunkBytes(insh), bytes) << size;
    EXPECT_EQ(cDlsIns_AddRgnList(instrument), nullptr) << "its region count cannot be kept";
  }
  Tree tree;
  cDlsList* bare = AddList(tree.root, kIns);
  u8 msb = 0, lsb = 0, program = 0, drum = 0;
  EXPECT_FALSE(cDlsIns_GetMidiLocale(bare, &msb, &lsb, &program, &drum));
  EXPECT_FALSE(cDlsIns_SetRegionCount(bare, 1));
  EXPECT_FALSE(cDlsIns_GetMidiLocale(nullptr, &msb, &lsb, &program, &drum));
  EXPECT_EQ(bare->chunkCount, 0u);
}

TEST(InstrumentHeader, RegionCountAndAddInsh) {
  Tree tree;
  cDlsList* instrument = AddList(tree.root, kIns);
  cDlsChunk* insh = cDlsIns_AddInshChunk(instrument);
  ASSERT_NE(insh, nullptr);
  EXPECT_EQ(ChunkBytes(insh), Bytes(12, 0));
  EXPECT_EQ(cDlsIns_AddInshChunk(instrument), insh);
  for (u32 count : {0u, 1u, 0xFFFFFFFFu}) {
    ASSERT_TRUE(cDlsIns_SetRegionCount(instrument, count));
    u32 read = 0;
    ASSERT_TRUE(cDlsIns_GetRegionCount(instrument, &read));
    EXPECT_EQ(read, count);
  }
  EXPECT_EQ(cDlsIns_AddInshChunk(AddList(tree.root, kRgn)), nullptr);
}

TEST(InstrumentRegions, AddCountsTheRegions) {
  Tree tree;
  cDlsList* instrument = AddList(tree.root, kIns);
  AddChunk(instrument, kInsh, Insh(0, 0, 0));
  cDlsList* first = cDlsIns_AddRgnList(instrument);
  cDlsList* second = cDlsIns_AddRgn2List(instrument);
  cDlsList* third = cDlsIns_AddRgnList(instrument);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->type, kRgn);
  EXPECT_EQ(second->type, kRgn2);
  u32 count = 0;
  ASSERT_TRUE(cDlsIns_GetRegionCount(instrument, &count));
  EXPECT_EQ(count, 3u);
  const cDlsList* lrgn = cDls_GetDlsList(instrument, kLrgn);
  ASSERT_NE(lrgn, nullptr);
  EXPECT_EQ(lrgn->lists[2], third);
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(third, kRgnh)), Bytes(12, 0));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(third, kWlnk)), Bytes(12, 0));

  u32 low = 9, high = 9, index = 9;
  EXPECT_TRUE(cDlsRgn_GetRangeKey(third, &low, &high));
  EXPECT_EQ(low, 0u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(cDlsRgn_GetRangeVelocity(third, &low, &high));
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(cDlsRgn_GetWaveIndex(third, &index));
  EXPECT_EQ(index, 0u);
  s32 note = 0;
  cDlsRgn_GetOrigin(third, &note);
  EXPECT_EQ(note, 64);
  u32 loop = 0;
  EXPECT_FALSE(cDlsRgn_GetLoopType(third, &loop));
}

TEST(InstrumentRegions, AddCreatesTheHeaderWhenMissing) {
  Tree tree;
  cDlsList* instrument = AddList(tree.root, kIns);
  ASSERT_NE(cDlsIns_AddRgnList(instrument), nullptr);
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(instrument, kInsh)), Insh(1, 0, 0));
}

TEST(InstrumentRegions, InsertMovesTheNewRegion) {
  const struct {
    u32 position;
    bool moved;
    std::vector<int> order;  // region numbers by position; 9 is the new one
  } cases[] = {{0, true, {9, 0, 1}},
               {1, true, {0, 9, 1}},
               {2, true, {0, 1, 9}},
               {3, false, {0, 1, 9}},
               {0xFFFFFFFF, false, {0, 1, 9}}};
  for (const auto& c : cases) {
    Tree tree;
    cDlsList* instrument = AddList(tree.root, kIns);
    cDlsList* existing[] = {cDlsIns_AddRgnList(instrument), cDlsIns_AddRgnList(instrument)};
    cDlsList* inserted = cDlsIns_InsertRgn2List(instrument, c.position);
    EXPECT_EQ(inserted != nullptr, c.moved) << c.position;
    const cDlsList* lrgn = cDls_GetDlsList(instrument, kLrgn);
    ASSERT_EQ(lrgn->listCount, 3u);
    for (u32 i = 0; i < 3; ++i) {
      const cDlsList* expected = c.order[i] == 9 ? nullptr : existing[c.order[i]];
      if (expected != nullptr) {
        EXPECT_EQ(lrgn->lists[i], expected) << c.position << " " << i;
      } else {
        EXPECT_EQ(lrgn->lists[i]->type, kRgn2) << c.position << " " << i;
      }
    }
    u32 count = 0;
    cDlsIns_GetRegionCount(instrument, &count);
    EXPECT_EQ(count, 3u);
  }
  Tree tree;
  cDlsList* instrument = AddList(tree.root, kIns);
  ASSERT_NE(cDlsIns_InsertRgnList(instrument, 0), nullptr);
}

TEST(InstrumentRegions, RemoveSetsTheCountToTheRegionsLeft) {
  Tree tree;
  cDlsList* instrument = AddList(tree.root, kIns);
  cDlsList* a = cDlsIns_AddRgnList(instrument);
  cDlsIns_AddRgnList(instrument);
  cDlsList* c = cDlsIns_AddRgnList(instrument);
  ASSERT_TRUE(cDlsIns_RemoveRgnList(instrument, 1));
  const cDlsList* lrgn = cDls_GetDlsList(instrument, kLrgn);
  ASSERT_EQ(lrgn->listCount, 2u);
  EXPECT_EQ(lrgn->lists[0], a);
  EXPECT_EQ(lrgn->lists[1], c);
  u32 count = 0;
  cDlsIns_GetRegionCount(instrument, &count);
  EXPECT_EQ(count, 2u);
  EXPECT_FALSE(cDlsIns_RemoveRgnList(instrument, 2));
  cDlsIns_GetRegionCount(instrument, &count);
  EXPECT_EQ(count, 2u);
  EXPECT_FALSE(cDlsIns_RemoveRgnList(AddList(tree.root, kIns), 0));
}

TEST(InstrumentLists, OnlyInstrumentsTakeListsAndTexts) {
  Tree tree;
  cDlsList* instrument = AddList(tree.root, kIns);
  cDlsList* lart = cDlsIns_AddLartList(instrument);
  ASSERT_NE(lart, nullptr);
  EXPECT_EQ(cDlsIns_AddLartList(instrument), lart);
  ASSERT_NE(cDlsIns_AddLar2List(instrument), nullptr);
  EXPECT_TRUE(cDlsIns_RemoveLartList(instrument));
  EXPECT_TRUE(cDlsIns_RemoveLar2List(instrument));
  EXPECT_TRUE(cDlsIns_RemoveLar2List(instrument));
  EXPECT_EQ(instrument->listCount, 0u);
  ASSERT_TRUE(cDlsIns_SetInfo(instrument, kInam, "Grand Piano"));
  s32 length = 0;
  const u8* name = cDlsIns_GetInfo(instrument, kInam, &length);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string((const char*)name, 11), "Grand Piano");

  cDlsList* region = AddList(tree.root, kRgn);
  EXPECT_EQ(cDlsIns_AddLartList(region), nullptr);
  EXPECT_EQ(cDlsIns_AddLar2List(region), nullptr);
  EXPECT_FALSE(cDlsIns_RemoveLartList(region));
  EXPECT_EQ(cDlsIns_AddRgnList(region), nullptr);
  EXPECT_EQ(cDlsIns_InsertRgnList(region, 0), nullptr);
  EXPECT_FALSE(cDlsIns_SetInfo(region, kInam, "x"));
  EXPECT_EQ(cDlsIns_GetInfo(region, kInam, &length), nullptr);
  EXPECT_EQ(length, -1);
  EXPECT_EQ(region->listCount, 0u);
  EXPECT_EQ(region->chunkCount, 0u);
}

}  // namespace
