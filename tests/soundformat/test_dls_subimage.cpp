// Sub-images: one instrument, one region or the regions of a key range cut
// out of a collection and written as a file of their own, with the waves
// they use renumbered in order of first use and the source left unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dls_collection_fixture.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cMem.h"

using namespace dlsfix;
using namespace dlscoll;

namespace {

// Builds one small collection in memory, has cDls_GetFileIns, cDls_GetFileRgn or cDls_GetFileKey
// write part of it to a buffer, decodes that buffer again and compares a text dump of the tree
// with the expected one. BuildSource gives the waves different sizes and fill bytes, so a dump
// shows which wave ended up where. The sub-image calls go through a common function type, so one
// table loop can drive all three. The failure test damages a fresh source first and then expects a
// false result, a null buffer and an unchanged tree.
constexpr u32 kVers = C_FOURCC('v', 'e', 'r', 's');
constexpr u32 kCdl = C_FOURCC('c', 'd', 'l', ' ');

cDlsList* Instrument(cDlsRoot* root, u32 i) { return cDls_GetDlsList(root, kLins)->lists[i]; }

// A collection with header chunks of every kind, an INFO list, and an
// instrument 1 whose regions use waves 5, 2 and 5 (key ranges 48..72,
// 73..96 and 0..10) and which carries articulation lists and INFO texts.
void BuildSource(cDlsRoot* root) {
  // colh holds 2, the number of instruments added below; in a sub-image it has to become 1.
  AddChunk(root, kColh, Le({{4, 2}}));
  AddChunk(root, kVers, Le({{4, 1}, {4, 2}}));
  AddChunk(root, kCdl, Le({{2, 1}, {2, 0}}));
  // The table starts with a count of 0 although six waves are added below; writing a file fills it
  // in.
  AddChunk(root, kPtbl, Le({{4, 8}, {4, 0}}));
  AddList(root, kInfo);
  cDls_SetDlsInfo(root, kInam, "Source");
  cDlsList* instruments = AddList(root, kLins);
  AddInstrument(instruments, 1, {{0, 127, 0}});
  // The second range is stored reversed, 96 down to 73, so the key lookup has to cope with a low
  // key above the high one. Waves 5, 2, 5 in this order become 0, 1, 0 when the whole instrument
  // is cut out.
  cDlsList* kit = AddInstrument(instruments, 7, {{48, 72, 5}, {96, 73, 2}, {0, 10, 5}});
  AddArtList(kit, kLart, kArt1, {kModLfoFrequency});
  AddArtList(kit, kLar2, kArt2, {kVolDelay});
  cDls_SetDlsInfo(kit, kInam, "Kit");
  AddChunk(kit, C_FOURCC('d', 'l', 'i', 'd'), Bytes(16, 7));
  cDlsList* pool = AddList(root, kWvpl);
  // Wave w is 10 + w bytes long and filled with 0x10 * w, so wave 5 shows as data:15 and wave 2 as
  // data:12 in a dump.
  for (u8 w = 0; w < 6; ++w) AddWave(pool, 8, 1, 10 + w, (u8)(0x10 * w));
}

// Writes the sub-image and reads it back strictly.
using SubImageCall = std::function<cBool(cDlsRoot*, u8**, u32*)>;

// Returns the dump of the decoded sub-image, or an empty string when the call or the decoding
// fails; made tells the two apart. It uses EXPECT because gtest's ASSERT macros can only return
// from void functions.
std::string ReadBack(const SubImageCall& call, cDlsRoot* source, bool* made) {
  u8* buffer = nullptr;
  u32 size = 0;
  *made = call(source, &buffer, &size);
  if (!*made) {
    EXPECT_EQ(buffer, nullptr);
    return {};
  }
  cDlsRoot* image = cDlsDec(buffer, size, 0, nullptr);
  // The buffer goes before the tree is read, so this works only if the decoded tree holds its own
  // copy of the data.
  cMem_Free(buffer);
  EXPECT_NE(image, nullptr);
  if (image == nullptr) return {};
  const std::string dump = Dump(image);
  cDls_Delete(image);
  return dump;
}

// The source's own image, to show that it did not change.
Bytes SourceImage(cDlsRoot* root) {
  u8* buffer = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cDls_GetFile(root, &buffer, &size, nullptr));
  Bytes bytes(buffer, buffer + size);
  cMem_Free(buffer);
  return bytes;
}

// The pool of a two-wave sub-image: wave 5 comes first because region 0 uses it, then wave 2.
const char* const kWaves520 = "wvpl(wave(fmt :16 data:15) wave(fmt :16 data:12))";

TEST(DlsSubImage, CutsOutWhatWasAskedWithWavesInOrderOfFirstUse) {
  struct Case {
    const char* name;
    SubImageCall call;
    std::string expected;
  };
  // The vers chunk and the root INFO list of the source are absent from the expected image. ptbl
  // takes 8 bytes plus 4 for each wave: 16 for two waves, 12 for one.
  const std::string header = "colh:4=1 cdl :4 ptbl:16 ";
  const std::string headerOneWave = "colh:4=1 cdl :4 ptbl:12 ";
  // Region and key cuts drop the instrument's dlid chunk and INFO texts but keep both articulation
  // lists; the whole-instrument cut keeps the texts and dlid too. The number after insh is the new
  // region count, the one after wlnk the renumbered wave.
  const std::string bareKit = "ins (insh:12=";
  const std::string arts = " lart(art1:20[1]) lar2(art2:20[1]))";
  // Both ends of a key range count as inside: keys 10..48 touch 0..10 at 10 and 48..72 at 48,
  // which gives two regions. Both use wave 5, so the pool holds it once and both links read 0.
  const Case cases[] = {
      {"whole instrument",
       [](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileIns(r, 1, b, s, nullptr); },
       header +
           "lins(ins (insh:12=3 dlid:16 lrgn(rgn (rgnh:12 wlnk:12=0) rgn (rgnh:12 "
           "wlnk:12=1) rgn (rgnh:12 wlnk:12=0)) lart(art1:20[1]) lar2(art2:20[1]) "
           "INFO(INAM:4))) " +
           kWaves520},
      {"one region",
       [](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileRgn(r, 1, 1, b, s, nullptr); },
       headerOneWave + "lins(" + bareKit + "1 lrgn(rgn (rgnh:12 wlnk:12=0))" + arts +
           ") wvpl(wave(fmt :16 data:12))"},
      {"key 60 meets 48..72 only",
       [](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileKey(r, 1, 60, 60, b, s, nullptr); },
       headerOneWave + "lins(" + bareKit + "1 lrgn(rgn (rgnh:12 wlnk:12=0))" + arts +
           ") wvpl(wave(fmt :16 data:15))"},
      {"key 73 meets the reversed range 96..73",
       [](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileKey(r, 1, 73, 80, b, s, nullptr); },
       headerOneWave + "lins(" + bareKit + "1 lrgn(rgn (rgnh:12 wlnk:12=0))" + arts +
           ") wvpl(wave(fmt :16 data:12))"},
      {"keys 10..48 meet both ends",
       [](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileKey(r, 1, 10, 48, b, s, nullptr); },
       headerOneWave + "lins(" + bareKit + "2 lrgn(rgn (rgnh:12 wlnk:12=0) rgn (rgnh:12 " +
           "wlnk:12=0))" + arts + ") wvpl(wave(fmt :16 data:15))"},
      {"the whole keyboard",
       [](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileKey(r, 1, 0, 127, b, s, nullptr); },
       header + "lins(" + bareKit + "3 lrgn(rgn (rgnh:12 wlnk:12=0) rgn (rgnh:12 wlnk:12=1) " +
           "rgn (rgnh:12 wlnk:12=0))" + arts + ") " + kWaves520},
  };
  for (const Case& c : cases) {
    Tree tree;
    BuildSource(tree.root);
    // Writing the source brings its pool table up to date first.
    const Bytes imageBefore = SourceImage(tree.root);
    // The dump has to come after SourceImage: ptbl grows there from 8 to 8 + 6 * 4 = 32 bytes, and
    // an earlier dump would differ for that reason alone.
    const std::string before = Dump(tree.root);
    bool made = false;
    EXPECT_EQ(ReadBack(c.call, tree.root, &made), c.expected) << c.name;
    EXPECT_TRUE(made) << c.name;
    EXPECT_EQ(Dump(tree.root), before) << c.name;
    EXPECT_EQ(SourceImage(tree.root), imageBefore) << c.name;
  }
}

TEST(DlsSubImage, CopiesTheInstrumentHeaderAndWaveBytes) {
  Tree tree;
  BuildSource(tree.root);
  u8* buffer = nullptr;
  u32 size = 0;
  // Region 2 of instrument 1 links wave 5, so the one wave left must be 15 bytes of 0x50.
  ASSERT_TRUE(cDls_GetFileRgn(tree.root, 1, 2, &buffer, &size, nullptr));
  cDlsRoot* image = cDlsDec(buffer, size, 0, nullptr);
  cMem_Free(buffer);
  ASSERT_NE(image, nullptr);
  cDlsList* instrument = Instrument(image, 0);
  u8 msb = 0, lsb = 0, program = 0, drum = 0;
  ASSERT_TRUE(cDlsIns_GetMidiLocale(instrument, &msb, &lsb, &program, &drum));
  EXPECT_EQ(msb, 7);
  EXPECT_EQ(program, 7);
  cDlsList* pool = cDls_GetDlsList(image, kWvpl);
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(pool->lists[0], kData)), Bytes(15, 0x50));
  // The written pool table describes the one wave.
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(image, kPtbl)), Le({{4, 8}, {4, 1}, {4, 0}}));
  cDls_Delete(image);
}

// Each damage function breaks one thing in a fresh source before the call; cases with none ask for
// something the source does not have. Valid instruments are 0 and 1; instrument 1 has regions 0 to
// 2, instrument 0 only region 0.
TEST(DlsSubImage, FailsWithoutWhatItNeeds) {
  struct Case {
    const char* name;
    std::function<void(cDlsRoot*)> damage;
    SubImageCall call;
  };
  const auto none = [](cDlsRoot*) {};
  const auto ins = [](u16 i) {
    return [i](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileIns(r, i, b, s, nullptr); };
  };
  const auto rgn = [](u16 i, u16 n) {
    return [i, n](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileRgn(r, i, n, b, s, nullptr); };
  };
  const auto key = [](u16 i, u16 low, u16 high) {
    return [=](cDlsRoot* r, u8** b, u32* s) {
      return cDls_GetFileKey(r, i, low, high, b, s, nullptr);
    };
  };
  const auto kitRegions = [](cDlsRoot* r) { return cDls_GetDlsList(Instrument(r, 1), kLrgn); };
  // Chunks are removed by position: in a region rgnh is 0 and wlnk 1, and in an instrument insh is
  // 0. Wave index 6 is the first one past the six waves of the pool. Keys 100..110 meet nothing
  // because the highest range ends at 96.
  const std::vector<Case> cases = {
      {"instrument past the end", none, ins(2)},
      {"region past the end", none, rgn(1, 3)},
      {"no key range met", none, key(1, 100, 110)},
      {"region past the end of another instrument", none, rgn(0, 1)},
      {"no wave pool (region)", [](cDlsRoot* r) { cDls_RemoveListByType(r, kWvpl); }, rgn(1, 0)},
      {"no wave pool (key)", [](cDlsRoot* r) { cDls_RemoveListByType(r, kWvpl); }, key(1, 0, 127)},
      {"no wave pool (instrument)", [](cDlsRoot* r) { cDls_RemoveListByType(r, kWvpl); }, ins(1)},
      {"no lrgn (instrument)", [](cDlsRoot* r) { cDls_RemoveListByType(Instrument(r, 1), kLrgn); },
       ins(1)},
      {"no lrgn (key)", [](cDlsRoot* r) { cDls_RemoveListByType(Instrument(r, 1), kLrgn); },
       key(1, 0, 127)},
      {"wave index outside the pool",
       [&](cDlsRoot* r) { cDlsRgn_SetWaveIndex(kitRegions(r)->lists[1], 6); }, ins(1)},
      {"region without wlnk", [&](cDlsRoot* r) { cDls_RemoveChunk(kitRegions(r)->lists[0], 1); },
       rgn(1, 0)},
      {"region without rgnh (key)",
       [&](cDlsRoot* r) { cDls_RemoveChunk(kitRegions(r)->lists[2], 0); }, key(1, 0, 127)},
      {"no insh", [](cDlsRoot* r) { cDls_RemoveChunk(Instrument(r, 1), 0); }, rgn(1, 0)},
      {"insh shorter than its 12 bytes",
       [](cDlsRoot* r) { cDls_GetChunk(Instrument(r, 1), kInsh)->size = 8; }, key(1, 0, 127)},
  };
  for (const Case& c : cases) {
    Tree tree;
    BuildSource(tree.root);
    c.damage(tree.root);
    // Taken after the damage, so it is the damaged tree that the failed call must leave as it was.
    const std::string before = Dump(tree.root);
    bool made = true;
    // The returned string does not matter here; ReadBack also checks that the buffer stayed null.
    ReadBack(c.call, tree.root, &made);
    EXPECT_FALSE(made) << c.name;
    EXPECT_EQ(Dump(tree.root), before) << c.name;
  }
  u8* buffer = nullptr;
  u32 size = 0;
  EXPECT_FALSE(cDls_GetFileIns(nullptr, 0, &buffer, &size, nullptr));
  EXPECT_FALSE(cDls_GetFileRgn(nullptr, 0, 0, &buffer, &size, nullptr));
  EXPECT_FALSE(cDls_GetFileKey(nullptr, 0, 0, 127, &buffer, &size, nullptr));
}

TEST(DlsSubImage, ProgressCountsTheChunksOfTheSubImage) {
  // The lambda below captures nothing, which lets it convert to a plain function pointer; a static
  // variable can be written without a capture. It is reset first because a static keeps its value
  // when the test is repeated in one process.
  static u32 last;
  last = 0;
  Tree tree;
  BuildSource(tree.root);
  u8* buffer = nullptr;
  u32 size = 0;
  ASSERT_TRUE(cDls_GetFileRgn(tree.root, 1, 0, &buffer, &size, [](u32 n) { last = n; }));
  cMem_Free(buffer);
  // colh, cdl, insh, rgnh, wlnk, art1, art2, ptbl, fmt, data.
  EXPECT_EQ(last, 10u);
}

}  // namespace
