/*
 * Checks how the cDlsRgn functions read and edit a region's header, wave link, wave sample data,
 * articulation lists and info text. Most tests build a small tree with the fixture, add a region
 * list to its root, call the setters or getters, and compare the raw chunk bytes with an expected
 * image. The getters report twice, through the return value and through the output variable, so
 * the tests check both. Lists that are not regions, and chunks too short to hold their fields,
 * must be refused and left as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include "dls_model_fixture.h"
#include "sonakit/cDlsRgn.h"

using namespace dlsfix;

namespace {

// Builds the 12-byte header image, six fields of two bytes each, in the order in which the getters
// below are expected to find them.
Bytes Rgnh(u16 keyLow, u16 keyHigh, u16 velLow, u16 velHigh, u16 options, u16 keyGroup) {
  return Le({{2, keyLow}, {2, keyHigh}, {2, velLow}, {2, velHigh}, {2, options}, {2, keyGroup}});
}

struct HeaderGetters {
  bool ok[4];
  u32 values[6];  // key low, high, velocity low, high, options, key group
};

HeaderGetters ReadHeader(cDlsList* region) {
  // Values start at zero, so an expected ~0u can only come from the getter writing its failure
  // value.
  HeaderGetters h{};
  h.ok[0] = cDlsRgn_GetRangeKey(region, &h.values[0], &h.values[1]);
  h.ok[1] = cDlsRgn_GetRangeVelocity(region, &h.values[2], &h.values[3]);
  h.ok[2] = cDlsRgn_GetUsOption(region, &h.values[4]);
  h.ok[3] = cDlsRgn_GetKeyGroup(region, &h.values[5]);
  return h;
}

// Each 16-bit field must widen without its sign: 0xFFFF reads as 65535, which stays distinct from
// the failure value ~0u. Eleven bytes are one short of the header, and then even the fields that
// would fit are reported as missing. The kIns case has a complete header, so only the list type
// can cause its failure.
TEST(RegionHeader, GettersZeroExtendOrGiveMinusOne) {
  const struct {
    const char* what;
    u32 type;
    Bytes rgnh;  // empty: none
    bool ok;
    std::array<u32, 6> values;
  } cases[] = {
      {"rgn ", kRgn, Rgnh(36, 96, 1, 127, 1, 3), true, {36, 96, 1, 127, 1, 3}},
      {"rgn2 with layer",
       kRgn2,
       [] {
         Bytes b = Rgnh(0, 127, 0, 127, 0, 0);
         b.push_back(5);
         b.push_back(0);
         return b;
       }(),
       true,
       {0, 127, 0, 127, 0, 0}},
      {"u16 maxima",
       kRgn,
       Rgnh(0xFFFF, 0x8000, 0xFFFF, 0x8000, 0xFFFF, 0x8000),
       true,
       {0xFFFF, 0x8000, 0xFFFF, 0x8000, 0xFFFF, 0x8000}},
      {"11 bytes", kRgn, Bytes(11, 1), false, {~0u, ~0u, ~0u, ~0u, ~0u, ~0u}},
      {"0 bytes", kRgn, Bytes(), false, {~0u, ~0u, ~0u, ~0u, ~0u, ~0u}},
      {"not a region", kIns, Rgnh(1, 2, 3, 4, 5, 6), false, {~0u, ~0u, ~0u, ~0u, ~0u, ~0u}},
  };
  for (const auto& c : cases) {
    Tree tree;
    cDlsList* region = AddList(tree.root, c.type);
    AddChunk(region, kRgnh, c.rgnh);
    const HeaderGetters h = ReadHeader(region);
    for (bool ok : h.ok) EXPECT_EQ(ok, c.ok) << c.what;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(h.values[i], c.values[i]) << c.what << " " << i;
  }
  const HeaderGetters none = ReadHeader(nullptr);
  EXPECT_FALSE(none.ok[0]);
  EXPECT_EQ(none.values[0], ~0u);
}

// Each setter must write only its own two or four bytes. The header here is 14 bytes long, and the
// trailing 9 and 0 have to survive all four calls. The velocity pair 0xFFFF, 0 is stored as given,
// neither clamped nor put in order.
TEST(RegionHeader, SettersStoreTheirFieldsAndKeepTheLayer) {
  Tree tree;
  cDlsList* region = AddList(tree.root, kRgn2);
  Bytes fourteen = Rgnh(0, 0, 0, 0, 0, 0);
  fourteen.push_back(9);
  fourteen.push_back(0);
  cDlsChunk* rgnh = AddChunk(region, kRgnh, fourteen);
  ASSERT_TRUE(cDlsRgn_SetRangeKey(region, 21, 108));
  ASSERT_TRUE(cDlsRgn_SetRangeVelocity(region, 0xFFFF, 0));
  ASSERT_TRUE(cDlsRgn_SetUsOption(region, 1));
  ASSERT_TRUE(cDlsRgn_SetKeyGroup(region, 15));
  Bytes expected = Rgnh(21, 108, 0xFFFF, 0, 1, 15);
  expected.push_back(9);
  expected.push_back(0);
  EXPECT_EQ(ChunkBytes(rgnh), expected);
}

// A missing header and a short one are treated differently. With no chunk, a setter creates 12
// zero bytes and fills in its field; with a chunk of size 0, it fails and does not enlarge it.
TEST(RegionHeader, SettersCreateAZeroHeaderOrRefuseAShortOne) {
  Tree tree;
  cDlsList* fresh = AddList(tree.root, kRgn);
  ASSERT_TRUE(cDlsRgn_SetKeyGroup(fresh, 2));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(fresh, kRgnh)), Rgnh(0, 0, 0, 0, 0, 2));
  // Adding when the chunk exists returns that same chunk, so the key group just stored is not
  // lost.
  EXPECT_EQ(cDlsRgn_AddRgnhChunk(fresh), cDls_GetChunk(fresh, kRgnh));

  cDlsList* empty = AddList(tree.root, kRgn);
  AddChunk(empty, kRgnh, {});
  u32 low = 0, high = 0;
  EXPECT_FALSE(cDlsRgn_GetRangeKey(empty, &low, &high));
  EXPECT_EQ(low, ~0u);
  EXPECT_EQ(high, ~0u);
  EXPECT_FALSE(cDlsRgn_SetRangeKey(empty, 1, 2));
  EXPECT_FALSE(cDlsRgn_SetRangeVelocity(empty, 1, 2));
  EXPECT_FALSE(cDlsRgn_SetUsOption(empty, 1));
  EXPECT_FALSE(cDlsRgn_SetKeyGroup(empty, 1));
  EXPECT_EQ(cDls_GetChunk(empty, kRgnh)->size, 0u);

  // The type check has to come before creation, otherwise the refused calls would leave a stray
  // chunk in the wave list.
  cDlsList* wave = AddList(tree.root, kWave);
  EXPECT_FALSE(cDlsRgn_SetRangeKey(wave, 1, 2));
  EXPECT_EQ(cDlsRgn_AddRgnhChunk(wave), nullptr);
  EXPECT_EQ(wave->chunkCount, 0u);
}

// The index follows fields of 2, 2 and 4 bytes, hence offset 8 in a 12-byte chunk. A failed read
// gives 0 here, not ~0u as for the header.
TEST(RegionWaveLink, TableIndexAtOffsetEight) {
  Tree tree;
  cDlsList* region = AddList(tree.root, kRgn);
  u32 index = 9;
  EXPECT_FALSE(cDlsRgn_GetWaveIndex(region, &index));
  EXPECT_EQ(index, 0u);
  // The largest value is stored like any other index, so callers must look at the return value to
  // recognise a failure.
  ASSERT_TRUE(cDlsRgn_SetWaveIndex(region, 0xFFFFFFFF));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(region, kWlnk)),
            Le({{2, 0}, {2, 0}, {4, 0}, {4, 0xFFFFFFFF}}));
  EXPECT_TRUE(cDlsRgn_GetWaveIndex(region, &index));
  EXPECT_EQ(index, 0xFFFFFFFFu);
  EXPECT_EQ(cDlsRgn_AddWlnkChunk(region), cDls_GetChunk(region, kWlnk));

  cDlsList* shortLink = AddList(tree.root, kRgn2);
  // With 11 bytes the last byte of the index, at offset 11, is absent, so reading and writing both
  // fail and the bytes stay unchanged.
  AddChunk(shortLink, kWlnk, Bytes(11, 0xFF));
  index = 9;
  EXPECT_FALSE(cDlsRgn_GetWaveIndex(shortLink, &index));
  EXPECT_EQ(index, 0u);
  EXPECT_FALSE(cDlsRgn_SetWaveIndex(shortLink, 1));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(shortLink, kWlnk)), Bytes(11, 0xFF));
  EXPECT_EQ(cDlsRgn_AddWlnkChunk(nullptr), nullptr);
}

// Unity note and fine tune of a region read sign-extended.
TEST(WaveSampleOfRegion, GettersSignExtendAndFallBackToDefaults) {
  // In the unusable case the chunk announces two loops but carries one record. Its note, tune and
  // gain are all 1, so the expected 64, 0, 0 shows that nothing is taken from it. 0xFFFF reads as
  // -1 and 0x8000 as -32768.
  const struct {
    const char* what;
    Bytes wsmp;
    s32 note, tune, gain;
  } cases[] = {
      {"no wsmp", {}, 64, 0, 0},
      {"plain", WsmpBytes(60, 12, -400, 0, 0), 60, 12, -400},
      {"negative", WsmpBytes(0xFFFF, -12, 0, 0, 0), -1, -12, 0},
      {"extremes", WsmpBytes(0x8000, -32768, INT32_MAX, 0, 0), -32768, -32768, INT32_MAX},
      {"unusable", WsmpBytes(1, 1, 1, 0, 2, {{0, 1, 1}}), 64, 0, 0},
  };
  for (const auto& c : cases) {
    Tree tree;
    cDlsList* region = AddList(tree.root, kRgn);
    // Empty bytes mean that no chunk is added at all. The getters still succeed then, because the
    // defaults count as an answer.
    if (!c.wsmp.empty()) AddChunk(region, kWsmp, c.wsmp);
    s32 note = 1, tune = 1, gain = 1;
    EXPECT_TRUE(cDlsRgn_GetOrigin(region, &note));
    EXPECT_TRUE(cDlsRgn_GetFineTune(region, &tune));
    EXPECT_TRUE(cDlsRgn_GetGain(region, &gain));
    EXPECT_EQ(note, c.note) << c.what;
    EXPECT_EQ(tune, c.tune) << c.what;
    EXPECT_EQ(gain, c.gain) << c.what;
  }
}

// Setting one loop field on a bare region creates the default header of 20 bytes plus one 16-byte
// loop record, 36 in total. The later setters must reuse that record: the start stays 1234 and the
// size stays 36.
TEST(WaveSampleOfRegion, LoopSetterCreatesA36ByteWsmp) {
  Tree tree;
  cDlsList* region = AddList(tree.root, kRgn);
  u32 value = 3;
  EXPECT_FALSE(cDlsRgn_GetLoopType(region, &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(cDlsRgn_SetLoopStart(region, 1234));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(region, kWsmp)), WsmpBytes(64, 0, 0, 3, 1, {{0, 1234, 0}}));
  s32 note = 0;
  EXPECT_TRUE(cDlsRgn_GetOrigin(region, &note));
  EXPECT_EQ(note, 64);
  EXPECT_TRUE(cDlsRgn_GetLoopLenght(region, &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(cDlsRgn_SetLoopLenght(region, 99));
  ASSERT_TRUE(cDlsRgn_SetLoopType(region, 1));
  EXPECT_TRUE(cDlsRgn_GetLoopStart(region, &value));
  EXPECT_EQ(value, 1234u);
  EXPECT_TRUE(cDlsRgn_GetLoopType(region, &value));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(cDls_GetChunk(region, kWsmp)->size, 36u);
}

// The first setter creates the chunk with defaults and the next two change it in place, so the
// final bytes hold all three values and no loop.
TEST(WaveSampleOfRegion, SettersStoreAndRefuseUnusable) {
  Tree tree;
  cDlsList* region = AddList(tree.root, kRgn2);
  ASSERT_TRUE(cDlsRgn_SetFineTune(region, -12));
  s32 tune = 0;
  cDlsRgn_GetFineTune(region, &tune);
  EXPECT_EQ(tune, -12);
  ASSERT_TRUE(cDlsRgn_SetOrigin(region, 48));
  ASSERT_TRUE(cDlsRgn_SetGain(region, INT32_MIN));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(region, kWsmp)), WsmpBytes(48, -12, INT32_MIN, 3, 0));

  cDlsList* broken = AddList(tree.root, kRgn);
  // Two loops are announced with one present, so every setter must fail, including those whose
  // fields lie in the intact header.
  const Bytes unusable = WsmpBytes(60, 0, 0, 0, 2, {{0, 1, 2}});
  AddChunk(broken, kWsmp, unusable);
  EXPECT_FALSE(cDlsRgn_SetOrigin(broken, 1));
  EXPECT_FALSE(cDlsRgn_SetFineTune(broken, 1));
  EXPECT_FALSE(cDlsRgn_SetGain(broken, 1));
  EXPECT_FALSE(cDlsRgn_SetLoopType(broken, 1));
  EXPECT_FALSE(cDlsRgn_SetLoopStart(broken, 1));
  EXPECT_FALSE(cDlsRgn_SetLoopLenght(broken, 1));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(broken, kWsmp)), unusable);

  cDlsList* wave = AddList(tree.root, kWave);
  EXPECT_FALSE(cDlsRgn_SetOrigin(wave, 1));
  EXPECT_EQ(cDlsRgn_AddWsmpChunk(wave), nullptr);
  EXPECT_EQ(wave->chunkCount, 0u);
}

// Resetting the loop needs an existing chunk, while removing the chunk succeeds even when there is
// none.
TEST(WaveSampleOfRegion, DefaultLoopAndRemoval) {
  Tree tree;
  cDlsList* region = AddList(tree.root, kRgn);
  EXPECT_FALSE(cDlsRgn_SetDefaultLoop(region));
  EXPECT_TRUE(cDlsRgn_RemoveWsmpChunk(region));
  AddChunk(region, kWsmp, WsmpBytes(60, 0, 0, 0, 2, {{1, 100, 50}, {0, 7, 8}}));
  ASSERT_TRUE(cDlsRgn_SetDefaultLoop(region));
  // Both loop records go and the count falls from 2 to 0, but note 60 and the other header fields
  // are kept.
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(region, kWsmp)), WsmpBytes(60, 0, 0, 0, 0));
  ASSERT_TRUE(cDlsRgn_RemoveWsmpChunk(region));
  EXPECT_EQ(cDls_GetChunk(region, kWsmp), nullptr);
  cDlsChunk* created = cDlsRgn_AddWsmpChunk(region);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(ChunkBytes(created), WsmpBytes(64, 0, 0, 3, 0));
}

// Adding a list twice returns the first one, and removing it twice succeeds both times. After the
// first removal the remaining list moves down to index 0.
TEST(RegionLists, ArticulationListsAndInfo) {
  Tree tree;
  cDlsList* region = AddList(tree.root, kRgn);
  cDlsList* lart = cDlsRgn_AddLartList(region);
  ASSERT_NE(lart, nullptr);
  EXPECT_EQ(lart->type, kLart);
  EXPECT_EQ(cDlsRgn_AddLartList(region), lart);
  cDlsList* lar2 = cDlsRgn_AddLar2List(region);
  ASSERT_NE(lar2, nullptr);
  EXPECT_EQ(region->listCount, 2u);
  EXPECT_TRUE(cDlsRgn_RemoveLartList(region));
  EXPECT_TRUE(cDlsRgn_RemoveLartList(region));
  ASSERT_EQ(region->listCount, 1u);
  EXPECT_EQ(region->lists[0]->type, kLar2);
  EXPECT_TRUE(cDlsRgn_RemoveLar2List(region));
  EXPECT_EQ(region->listCount, 0u);

  ASSERT_TRUE(cDlsRgn_SetInfo(region, kInam, "Low"));
  s32 length = 0;
  const u8* text = cDlsRgn_GetInfo(region, kInam, &length);
  ASSERT_NE(text, nullptr);
  // The length 3 is passed explicitly, so the comparison does not depend on a terminator after the
  // text.
  EXPECT_EQ(std::string((const char*)text, 3), "Low");

  cDlsList* instrument = AddList(tree.root, kIns);
  EXPECT_EQ(cDlsRgn_AddLartList(instrument), nullptr);
  // Removal fails on a list of the wrong type, unlike on a region that merely has no such list.
  EXPECT_FALSE(cDlsRgn_RemoveLar2List(instrument));
  EXPECT_FALSE(cDlsRgn_SetInfo(instrument, kInam, "x"));
  EXPECT_EQ(cDlsRgn_GetInfo(instrument, kInam, &length), nullptr);
  EXPECT_EQ(length, -1);
  EXPECT_EQ(instrument->listCount, 0u);
}

}  // namespace
