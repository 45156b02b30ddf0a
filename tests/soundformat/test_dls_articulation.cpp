/*
 * Checks the DLS articulation code in three groups. The first compares the built-in template table
 * and its lookups with a tab-separated transcription, the second edits connection blocks inside
 * art1 and art2 chunks, and the third converts between stored scales and real units. Block tests
 * build a chunk image by hand, run one operation and compare the resulting bytes, so header, order
 * and count are checked together. The bipolar flags of some templates are process-wide state that
 * tests switch, so a test that depends on them must select the level first or start a fresh
 * process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "dls_model_fixture.h"
#include "sonakit/cDlsArt.h"

using namespace dlsfix;

namespace {

// ---------------------------------------------------------------------------
// Template table, checked against the transcription in art_templates.tsv.

using TsvRow = std::map<std::string, std::string>;

// Splits each line at tabs. A missing file only records a non-fatal failure and yields an empty
// table, so callers check the row count themselves. An empty cell after a trailing tab is not
// returned by getline: "a", tab, "b", tab gives two cells.
std::vector<std::vector<std::string>> ReadTsv(const std::string& name) {
  std::ifstream in(std::string(MELVANE_TEST_DATA) + "/dls/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// Row 0 holds the column names and becomes the key set of each later row. A row shorter than the
// header makes at() throw, while extra cells are ignored.
std::vector<TsvRow> Templates() {
  const auto table = ReadTsv("art_templates.tsv");
  std::vector<TsvRow> rows;
  for (size_t r = 1; r < table.size(); ++r) {
    TsvRow row;
    for (size_t c = 0; c < table[0].size(); ++c) row[table[0][c]] = table[r].at(c);
    rows.push_back(row);
  }
  return rows;
}

// Reads base 10, so a hexadecimal cell such as 0x8000 would come out as 0. A misspelt column or a
// cell without a leading number throws.
long Number(const TsvRow& row, const char* column) { return std::stol(row.at(column)); }

// Templates whose sourceBipolar flag is rewritten by cDlsArt_SetBasicArtType and
// cDlsArt_SetOptionalArtType. The list must agree with the library's own set, because
// LevelSwitchesTheFifteenBipolarFlags expects ids outside it to keep their value.
constexpr u32 kLevelBipolar[] = {25, 28, 29, 30, 35, 36, 37, 44, 45, 46, 47, 48, 49, 50, 53};

bool FollowsLevel(u32 id) {
  for (u32 level : kLevelBipolar) {
    if (level == id) return true;
  }
  return false;
}

TEST(ArtTemplateTable, EveryFieldMatchesTheTranscription) {
  const std::vector<TsvRow> rows = Templates();
  // Stops here when the table could not be read; otherwise the loop would run zero times and pass.
  ASSERT_EQ(rows.size(), 57u);
  for (const TsvRow& row : rows) {
    const u32 id = (u32)Number(row, "id");
    const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(id);
    ASSERT_NE(info, nullptr) << id;
    SCOPED_TRACE(info->name);
    EXPECT_EQ(info->index, id);
    EXPECT_EQ(info->group, row.at("group"));
    EXPECT_EQ(info->name, row.at("name"));
    EXPECT_EQ(info->level2Only, Number(row, "level2Only"));
    EXPECT_EQ(info->source, Number(row, "source"));
    // The value of these flags depends on which level an earlier test in the same process selected
    // last, so they are left to the death test below.
    if (!FollowsLevel(id)) {
      EXPECT_EQ(info->sourceBipolar, Number(row, "sourceBipolar"));
    }
    EXPECT_EQ(info->sourceInvert, Number(row, "sourceInvert"));
    EXPECT_EQ(info->sourceTransform, Number(row, "sourceTransform"));
    EXPECT_EQ(info->control, Number(row, "control"));
    // The three control fields are expected to be zero in each template, which is why they are
    // compared with constants and not with a column.
    EXPECT_EQ(info->controlBipolar, 0);
    EXPECT_EQ(info->controlInvert, 0);
    EXPECT_EQ(info->controlTransform, 0);
    EXPECT_EQ(info->destination, Number(row, "destination"));
    EXPECT_EQ(info->unitKind, Number(row, "unitKind"));
    EXPECT_EQ(info->defaultText, row.at("default"));
    EXPECT_EQ(info->minText, row.at("min"));
    EXPECT_EQ(info->maxText, row.at("max"));
    // Comparing pointers shows that the name leads back to the same table entry, which also
    // requires that no earlier template has the same name.
    EXPECT_EQ(cDlsArt_GetArtInfoByName(row.at("name").c_str()), info);
  }
}

// The flags as the library starts with them; checked in a fresh process, as
// other tests switch them.
TEST(ArtTemplateTableDeathTest, StartsWithTheListedBipolarFlags) {
  // The threadsafe style runs the test binary again for the child, so its globals are freshly
  // initialised. The fast style only forks and would inherit flags already switched by other
  // tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit status: the number of differing rows, where 0 is the pass.
  // With 57 templates the number stays well inside the 0 to 255 that an exit status can carry.
  EXPECT_EXIT(
      {
        int mismatches = 0;
        for (const TsvRow& row : Templates()) {
          const cDlsArtInfo* info = cDlsArt_GetArtInfoByID((u32)Number(row, "id"));
          if (info == nullptr || info->sourceBipolar != Number(row, "sourceBipolar")) ++mismatches;
        }
        std::exit(mismatches);
      },
      testing::ExitedWithCode(0), "");
}

// Different templates may share one source, control and destination, so the expected id is found
// by a scan in table order. The scan always ends in a hit, at the latest on the row itself.
TEST(ArtTemplateTable, LookupByConnectionFindsTheFirstMatchingRow) {
  const std::vector<TsvRow> rows = Templates();
  for (const TsvRow& row : rows) {
    const u16 source = (u16)Number(row, "source");
    const u16 control = (u16)Number(row, "control");
    const u16 destination = (u16)Number(row, "destination");
    u32 first = 0;
    for (const TsvRow& other : rows) {
      if (Number(other, "source") == source && Number(other, "control") == control &&
          Number(other, "destination") == destination) {
        first = (u32)Number(other, "id");
        break;
      }
    }
    const cDlsArtInfo* info = cDlsArt_GetArtInfo(source, control, destination);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->index, first);
    // The transform 0x1234 and the scale -5 are arbitrary. They show that a block is matched by
    // its first three fields alone.
    const Bytes block = Le({{2, source}, {2, control}, {2, destination}, {2, 0x1234}, {4, -5}});
    EXPECT_EQ(cDlsArt_GetArtInfoByBlock(block.data()), info);
    EXPECT_EQ(cDlsArt_IsOptionalBlock(block.data()), info->level2Only);
  }
}

// Valid ids run from 1 to 57, so 0 and 58 are the nearest misses. Name lookup is exact: another
// letter case or a trailing space finds nothing.
TEST(ArtTemplateTable, LookupMisses) {
  EXPECT_EQ(cDlsArt_GetArtInfoByID(0), nullptr);
  EXPECT_EQ(cDlsArt_GetArtInfoByID(58), nullptr);
  ASSERT_NE(cDlsArt_GetArtInfoByID(48), nullptr);
  EXPECT_STREQ(cDlsArt_GetArtInfoByID(48)->name, "Mod LFO to Pitch");
  EXPECT_EQ(cDlsArt_GetArtInfoByName("mod lfo to pitch"), nullptr);
  EXPECT_EQ(cDlsArt_GetArtInfoByName("Mod LFO to Pitch "), nullptr);
  EXPECT_EQ(cDlsArt_GetArtInfoByName(nullptr), nullptr);
  EXPECT_EQ(cDlsArt_GetArtInfo(0xFFFF, 0, 3), nullptr);
  EXPECT_EQ(cDlsArt_GetArtInfoByBlock(nullptr), nullptr);
  const Bytes unknown = Le({{2, 77}, {2, 77}, {2, 77}, {2, 0}, {4, 0}});
  EXPECT_FALSE(cDlsArt_IsOptionalBlock(unknown.data()));
  EXPECT_FALSE(cDlsArt_IsOptionalBlock(nullptr));
}

// Source flags occupy the upper bits and control flags the lower ones, with the transform fields
// merged in unshifted. Here 0x8000 for invert, 0x4000 for bipolar and 0x0400 make 0xC400; the two
// control flags add 0x0300 and the control transform 0x0010, giving 0xC710.
TEST(ArtTemplateTable, TransformWordCollectsTheFlags) {
  cDlsArtInfo info{};
  EXPECT_EQ(cDlsArt_GetusTransform(&info), 0);
  info.sourceInvert = 1;
  EXPECT_EQ(cDlsArt_GetusTransform(&info), 0x8000);
  info.sourceBipolar = 1;
  info.sourceTransform = 0x0400;
  EXPECT_EQ(cDlsArt_GetusTransform(&info), 0xC400);
  info.controlInvert = 1;
  info.controlBipolar = 1;
  info.controlTransform = 0x0010;
  EXPECT_EQ(cDlsArt_GetusTransform(&info), 0xC710);
  EXPECT_EQ(cDlsArt_GetusTransform(nullptr), 0);
  // Template 38 is inverted with source transform 0x0400, and template 42 is bipolar at either
  // level because it is not in kLevelBipolar.
  EXPECT_EQ(cDlsArt_GetusTransform(cDlsArt_GetArtInfoByID(38)), 0x8400);
  EXPECT_EQ(cDlsArt_GetusTransform(cDlsArt_GetArtInfoByID(42)), 0x4000);
}

TEST(ArtTemplateTable, LevelSwitchesTheFifteenBipolarFlags) {
  // Snapshot taken before any switching; entry id - 1 belongs to template id. Entries of templates
  // that follow the level are stored but not consulted.
  std::vector<u8> others;
  for (u32 id = 1; id <= 57; ++id) others.push_back(cDlsArt_GetArtInfoByID(id)->sourceBipolar);
  // The second 0 shows that the optional level can be undone, and it leaves the basic level
  // selected for tests that run later in this process.
  for (u8 level : {0, 1, 0}) {
    level == 0 ? cDlsArt_SetBasicArtType() : cDlsArt_SetOptionalArtType();
    for (u32 id = 1; id <= 57; ++id) {
      const cDlsArtInfo* info = cDlsArt_GetArtInfoByID(id);
      EXPECT_EQ(info->sourceBipolar, FollowsLevel(id) ? level : others[id - 1]) << id;
    }
    EXPECT_EQ(cDlsArt_GetusTransform(cDlsArt_GetArtInfoByID(45)), level ? 0x4000 : 0);
    EXPECT_EQ(cDlsArt_GetusTransform(cDlsArt_GetArtInfoByID(42)), 0x4000);

    // Blocks appended afterwards carry the transform of the current state.
    Tree tree;
    cDlsList* lar2 = AddList(tree.root, kLar2);
    ASSERT_TRUE(cDlsArt_SetArt2(lar2, 100, 45));
    // Offset 14 is the transform of the first block: 8 bytes of chunk header, then 2 each for
    // source, control and destination.
    EXPECT_EQ(Get16(cDls_GetChunk(lar2, kArt2)->data, 14), level ? 0x4000 : 0);
  }
}

// ---------------------------------------------------------------------------
// Connection blocks.

Bytes Block(u16 source, u16 control, u16 destination, u16 transform, s32 scale) {
  // Twelve bytes, little-endian. The cast keeps the bit pattern of a negative scale, so -65536 is
  // stored as 0xFFFF0000.
  return Le({{2, source}, {2, control}, {2, destination}, {2, transform}, {4, (u32)scale}});
}

// An articulation chunk image: header {8, count} and the blocks.
Bytes ArtBytes(u32 count, std::initializer_list<Bytes> blocks) {
  // The count is passed separately from the blocks so that a test can build a chunk whose header
  // claims more or fewer blocks than it holds.
  Bytes bytes = Le({{4, 8}, {4, count}});
  for (const Bytes& block : blocks) bytes.insert(bytes.end(), block.begin(), block.end());
  return bytes;
}

// size = 8 + 12 x count after every block operation.
void ExpectBlockInvariant(const cDlsChunk* chunk) {
  // Fatal checks come first because the count is read from bytes 4 to 7. With three blocks the
  // size is 8 + 36 = 44 and sizeWithHeader is 52. A fatal failure only leaves this helper; the
  // calling test goes on.
  ASSERT_NE(chunk, nullptr);
  ASSERT_GE(chunk->size, 8u);
  EXPECT_EQ(chunk->size, 8 + 12 * Get32(chunk->data, 4));
  EXPECT_EQ(chunk->sizeWithHeader, chunk->size + 8);
}

// Scales carry 16 fraction bits: 655360 is 10 x 65536, and 65536000 is 1000 x 65536, which reads
// as 100 percent because percentages are kept in tenths.
const Bytes kModLfoToPitch = Block(1, 0, 3, 0, 655360);         // template 48
const Bytes kTuning = Block(0, 0, 3, 0, -65536);                // template 41
const Bytes kVibLfoToPitch = Block(9, 0, 3, 0x4000, 1);         // template 45, level 2 only
const Bytes kUnknown = Block(77, 0, 77, 0, 5);                  // no template
const Bytes kSustainAtDefault = Block(0, 0, 522, 0, 65536000);  // template 9 at 100 %

// Lists and chunks are addressed by the order in which they were added, so moving one of the
// AddList or AddChunk calls changes what index 1 refers to.
TEST(ArtBlocks, TypeTests) {
  Tree tree;
  EXPECT_TRUE(cDlsArt_IsArtList(AddList(tree.root, kLart)));
  EXPECT_FALSE(cDlsArt_IsArtList(AddList(tree.root, kLar2)));
  EXPECT_TRUE(cDlsArt_IsArt2List(tree.root->lists[1]));
  EXPECT_FALSE(cDlsArt_IsArtList(nullptr));
  EXPECT_TRUE(cDlsArt_IsArt1Chunk(AddChunk(tree.root, kArt1, {})));
  EXPECT_TRUE(cDlsArt_IsArt2Chunk(AddChunk(tree.root, kArt2, {})));
  EXPECT_FALSE(cDlsArt_IsArt1Chunk(tree.root->chunks[1]));
  EXPECT_FALSE(cDlsArt_IsArt2Chunk(nullptr));
}

// An art1 chunk is only created in a lart list and an art2 chunk only in a lar2 list; the crossed
// combinations return null.
TEST(ArtBlocks, CreateChunkGivesAnEmptyHeader) {
  Tree tree;
  cDlsList* lart = AddList(tree.root, kLart);
  cDlsChunk* art1 = cDlsArt_CreateArt1Chunk(lart);
  ASSERT_NE(art1, nullptr);
  EXPECT_EQ(ChunkBytes(art1), ArtBytes(0, {}));
  ExpectBlockInvariant(art1);
  EXPECT_EQ(cDlsArt_CreateArt2Chunk(lart), nullptr);
  cDlsList* lar2 = AddList(tree.root, kLar2);
  ASSERT_NE(cDlsArt_CreateArt2Chunk(lar2), nullptr);
  EXPECT_EQ(cDls_GetChunk(lar2, kArt2)->size, 8u);
  EXPECT_EQ(cDlsArt_CreateArt1Chunk(lar2), nullptr);
  EXPECT_EQ(cDlsArt_CreateArt1Chunk(nullptr), nullptr);
}

TEST(ArtBlocks, SetCreatesTheChunkAndAppendsATemplateBlock) {
  // Template 48 is one of the level-dependent ones. Had an earlier test left the optional level
  // selected, the appended block would carry 0x4000 and the byte comparison would fail.
  cDlsArt_SetBasicArtType();
  Tree tree;
  cDlsList* lart = AddList(tree.root, kLart);
  ASSERT_TRUE(cDlsArt_SetArt(lart, 655360, 48));
  cDlsChunk* art1 = cDls_GetChunk(lart, kArt1);
  ASSERT_NE(art1, nullptr);
  EXPECT_EQ(ChunkBytes(art1), ArtBytes(1, {kModLfoToPitch}));
  ExpectBlockInvariant(art1);

  // The art1 pointer taken above is used again after the append, so growing a chunk must change
  // its contents and keep the same chunk object.
  ASSERT_TRUE(cDlsArt_SetArt(lart, -7, 38));
  EXPECT_EQ(ChunkBytes(art1), ArtBytes(2, {kModLfoToPitch, Block(2, 0, 1, 0x8400, -7)}));
  ExpectBlockInvariant(art1);
  EXPECT_EQ(lart->chunkCount, 1u);
}

// Setting an existing template's block changes its scale only.
TEST(ArtBlocks, SetKeepsTheTransformOfAnExistingBlock) {
  Tree tree;
  cDlsList* lar2 = AddList(tree.root, kLar2);
  // Transform 0x1234 differs from the one template 48 would write, so an overwritten transform
  // would show. The unknown block in front makes the search walk past a block without a template.
  cDlsChunk* art2 = AddChunk(lar2, kArt2, ArtBytes(2, {kUnknown, Block(1, 0, 3, 0x1234, 0)}));
  ASSERT_TRUE(cDlsArt_SetArt2(lar2, INT32_MIN, 48));
  EXPECT_EQ(ChunkBytes(art2), ArtBytes(2, {kUnknown, Block(1, 0, 3, 0x1234, INT32_MIN)}));
  s32 scale = 0;
  EXPECT_TRUE(cDlsArt_GetArt2(lar2, &scale, 48));
  EXPECT_EQ(scale, INT32_MIN);
}

// The result tells whether a block was found, but the scale is written in either case: the
// template default when the block is absent, and 0 for an unknown template id.
TEST(ArtBlocks, GetGivesTheBlockOrTheDefault) {
  Tree tree;
  cDlsList* lart = AddList(tree.root, kLart);
  s32 scale = 1;
  EXPECT_FALSE(cDlsArt_GetArt(lart, &scale, 9));
  EXPECT_EQ(scale, 65536000) << "100 percent";
  AddChunk(lart, kArt1, ArtBytes(2, {kTuning, kModLfoToPitch}));
  EXPECT_FALSE(cDlsArt_GetArt(lart, &scale, 9));
  EXPECT_EQ(scale, 65536000);
  EXPECT_TRUE(cDlsArt_GetArt(lart, &scale, 41));
  EXPECT_EQ(scale, -65536);
  EXPECT_TRUE(cDlsArt_GetArt(lart, &scale, 48));
  EXPECT_EQ(scale, 655360);
  EXPECT_FALSE(cDlsArt_GetArt2(lart, &scale, 48)) << "level-2 form on a level-1 list";
  EXPECT_EQ(scale, 0);
  EXPECT_FALSE(cDlsArt_GetArt(lart, &scale, 0));
  EXPECT_EQ(scale, 0);
  EXPECT_FALSE(cDlsArt_GetArt(nullptr, &scale, 9));
  EXPECT_EQ(scale, 65536000);
}

TEST(ArtBlocks, SetRefusesWrongListsAndUnknownTemplates) {
  Tree tree;
  cDlsList* lart = AddList(tree.root, kLart);
  EXPECT_FALSE(cDlsArt_SetArt2(lart, 1, 48));
  EXPECT_FALSE(cDlsArt_SetArt(lart, 1, 0));
  EXPECT_FALSE(cDlsArt_SetArt(lart, 1, 58));
  EXPECT_FALSE(cDlsArt_SetArt(nullptr, 1, 48));
  EXPECT_FALSE(cDlsArt_SetArt(AddList(tree.root, kRgn), 1, 48));
  // Refusal has to come before the chunk is created; otherwise a failed call would leave an empty
  // art1 behind.
  EXPECT_EQ(lart->chunkCount, 0u);
}

// A default is expressed by the absence of a block, so a list that has no chunk or no such block
// already counts as done and gives true. An unknown template or the wrong list type gives false.
TEST(ArtBlocks, SetDefaultDeletesTheTemplateBlock) {
  Tree tree;
  cDlsList* lart = AddList(tree.root, kLart);
  EXPECT_TRUE(cDlsArt_SetDefaultArt(lart, 48)) << "no chunk";
  cDlsChunk* art1 = AddChunk(lart, kArt1, ArtBytes(3, {kTuning, kModLfoToPitch, kUnknown}));
  EXPECT_TRUE(cDlsArt_SetDefaultArt(lart, 9)) << "no block";
  EXPECT_EQ(art1->size, 44u);
  ASSERT_TRUE(cDlsArt_SetDefaultArt(lart, 48));
  EXPECT_EQ(ChunkBytes(art1), ArtBytes(2, {kTuning, kUnknown}));
  ExpectBlockInvariant(art1);
  EXPECT_FALSE(cDlsArt_SetDefaultArt2(lart, 41));
  EXPECT_FALSE(cDlsArt_SetDefaultArt(lart, 99));
  cDlsList* lar2 = AddList(tree.root, kLar2);
  cDlsChunk* art2 = AddChunk(lar2, kArt2, ArtBytes(1, {kTuning}));
  ASSERT_TRUE(cDlsArt_SetDefaultArt2(lar2, 41));
  // Deleting the last block leaves the chunk in place with a count of 0.
  EXPECT_EQ(ChunkBytes(art2), ArtBytes(0, {}));
}

TEST(ArtBlocks, DeleteConnectionTakesOutExactlyThatBlock) {
  Tree tree;
  cDlsChunk* art = AddChunk(tree.root, kArt2, ArtBytes(3, {kTuning, kModLfoToPitch, kUnknown}));
  u8* middle = cDlsArt_GetConnectionBlock(art, 1);
  ASSERT_NE(middle, nullptr);
  // A pointer is accepted only if it is the start of a block in this very chunk. The valid starts
  // here are data + 8, + 20 and + 32; data + 44 is the end.
  EXPECT_FALSE(cDlsArt_DeleteConnection(art, middle + 1)) << "not at a block boundary";
  EXPECT_FALSE(cDlsArt_DeleteConnection(art, art->data)) << "the header";
  EXPECT_FALSE(cDlsArt_DeleteConnection(art, art->data + 44)) << "past the blocks";
  EXPECT_FALSE(cDlsArt_DeleteConnection(art, nullptr));
  Tree other;
  cDlsChunk* foreign = AddChunk(other.root, kArt2, ArtBytes(1, {kTuning}));
  EXPECT_FALSE(cDlsArt_DeleteConnection(art, foreign->data + 8));
  EXPECT_EQ(art->size, 44u);

  ASSERT_TRUE(cDlsArt_DeleteConnection(art, middle));
  EXPECT_EQ(ChunkBytes(art), ArtBytes(2, {kTuning, kUnknown}));
  ExpectBlockInvariant(art);
  // Each pointer is fetched anew, since a deletion moves the following blocks and makes earlier
  // block pointers stale.
  ASSERT_TRUE(cDlsArt_DeleteConnection(art, cDlsArt_GetConnectionBlock(art, 1)));
  ASSERT_TRUE(cDlsArt_DeleteConnection(art, cDlsArt_GetConnectionBlock(art, 0)));
  EXPECT_EQ(ChunkBytes(art), ArtBytes(0, {}));
  ExpectBlockInvariant(art);
  // With a count of 0 the pointer is not examined and the call reports success.
  EXPECT_TRUE(cDlsArt_DeleteConnection(art, art->data + 8)) << "no block: nothing to do";
  EXPECT_FALSE(cDlsArt_DeleteConnection(AddChunk(tree.root, kWsmp, Bytes(20, 0)), nullptr));
}

// Walks stop at what the chunk really holds, whatever count it claims; the
// next block operation leaves the chunk consistent.
TEST(ArtBlocks, BlockWalksAreBoundedByTheChunkSize) {
  // The visible number is the smaller of the claimed count and the whole blocks that fit. The
  // partial case has 8 + 24 - 1 = 31 bytes, and (31 - 8) / 12 leaves one block although the header
  // says two.
  const struct {
    const char* what;
    Bytes art;
    u32 visible;
  } cases[] = {
      {"count above the blocks", ArtBytes(1000, {kTuning, kUnknown}), 2},
      {"count 0xFFFFFFFF", ArtBytes(0xFFFFFFFF, {kTuning}), 1},
      {"partial block",
       [] {
         Bytes b = ArtBytes(2, {kTuning, kUnknown});
         b.resize(b.size() - 1);
         return b;
       }(),
       1},
      {"count below the blocks", ArtBytes(1, {kTuning, kUnknown}), 1},
      {"header only", ArtBytes(5, {}), 0},
      {"short header", Bytes{8, 0, 0}, 0},
      {"no data", Bytes{}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tree tree;
    cDlsList* lart = AddList(tree.root, kLart);
    cDlsChunk* art = AddChunk(lart, kArt1, c.art);
    for (u32 n = 0; n < c.visible; ++n) EXPECT_NE(cDlsArt_GetConnectionBlock(art, n), nullptr);
    EXPECT_EQ(cDlsArt_GetConnectionBlock(art, c.visible), nullptr);
    // Multiplied by 12 in 32 bits, this index would wrap to 0xFFFFFFF4, so a check on the byte
    // offset alone could let it through.
    EXPECT_EQ(cDlsArt_GetConnectionBlock(art, 0xFFFFFFFF), nullptr);
    s32 scale = 0;
    EXPECT_FALSE(cDlsArt_GetArt(lart, &scale, 9));
    // None of the cases holds template 48, so this appends right after the visible blocks and
    // rewrites the header. A claimed 1000 with two real blocks becomes 3; a second block hidden by
    // a count of 1 is dropped, and the count becomes 2.
    ASSERT_TRUE(cDlsArt_SetArt(lart, 3, 48));
    ExpectBlockInvariant(art);
    EXPECT_EQ(Get32(art->data, 4), c.visible + 1);
    EXPECT_EQ(Get32(art->data, 0), 8u);
    EXPECT_TRUE(cDlsArt_GetArt(lart, &scale, 48));
    EXPECT_EQ(scale, 3);
  }
}

TEST(ArtBlocks, RemoveOptionalKeepsLevelOneAndUnknownBlocks) {
  Tree tree;
  // Two removable blocks stand side by side at positions 2 and 3. A walk that advanced after a
  // deletion would skip the second, because it slides into the place of the first.
  cDlsChunk* art = AddChunk(
      tree.root, kArt2,
      ArtBytes(5, {kVibLfoToPitch, kTuning, kVibLfoToPitch, Block(0, 0, 1280, 0, 1), kUnknown}));
  ASSERT_TRUE(cDlsArt_RemoveOptionalBLock(art));
  EXPECT_EQ(ChunkBytes(art), ArtBytes(2, {kTuning, kUnknown}));
  ExpectBlockInvariant(art);
  EXPECT_FALSE(cDlsArt_RemoveOptionalBLock(AddChunk(tree.root, kData, Bytes(20, 0))));
  EXPECT_FALSE(cDlsArt_RemoveOptionalBLock(nullptr));
}

TEST(ArtBlocks, RemoveDefaultDropsDefaultBlocksAndEmptiedLists) {
  Tree tree;
  cDlsList* region = AddList(tree.root, kRgn2);
  cDlsList* lart = AddList(region, kLart);
  cDlsChunk* art1 = AddChunk(lart, kArt1, ArtBytes(3, {kSustainAtDefault, kTuning, kUnknown}));
  cDlsList* lar2 = AddList(region, kLar2);
  // Both blocks equal their template defaults, so art2 is emptied and the lar2 list goes with it.
  // That moves the info list from index 2 to index 1.
  AddChunk(lar2, kArt2, ArtBytes(2, {kSustainAtDefault, Block(0, 0, 3, 0, 0)}));
  AddList(region, kInfo);
  ASSERT_TRUE(cDlsArt_RemoveDefaultArt(region));
  EXPECT_EQ(ChunkBytes(art1), ArtBytes(2, {kTuning, kUnknown}));
  ExpectBlockInvariant(art1);
  ASSERT_EQ(region->listCount, 2u);
  EXPECT_EQ(region->lists[0], lart);
  EXPECT_EQ(region->lists[1]->type, kInfo);
  // A second run finds nothing left to remove and still succeeds.
  EXPECT_TRUE(cDlsArt_RemoveDefaultArt(region));

  cDlsList* instrument = AddList(tree.root, kIns);
  AddList(instrument, kLart);
  EXPECT_FALSE(cDlsArt_RemoveDefaultArt(instrument)) << "a lart without art1";
  EXPECT_FALSE(cDlsArt_RemoveDefaultArt(nullptr));
}

TEST(ArtBlocks, CopyAppendsTheSourceBlocks) {
  Tree tree;
  cDlsChunk* destination =
      AddChunk(tree.root, kArt1, ArtBytes(3, {kTuning, kModLfoToPitch, kUnknown}));
  const Bytes sourceBytes = ArtBytes(2, {kVibLfoToPitch, kSustainAtDefault});
  cDlsChunk* source = AddChunk(tree.root, kArt2, sourceBytes);
  ASSERT_TRUE(cDlsArt_CopyBlock(destination, source));
  // Three blocks plus two make 8 + 5 x 12 = 68 bytes. Source and destination may be of different
  // articulation types.
  EXPECT_EQ(destination->size, 68u);
  EXPECT_EQ(ChunkBytes(destination),
            ArtBytes(5, {kTuning, kModLfoToPitch, kUnknown, kVibLfoToPitch, kSustainAtDefault}));
  ExpectBlockInvariant(destination);
  EXPECT_EQ(ChunkBytes(source), sourceBytes);

  // Copying a chunk onto itself must fix the number of source blocks before growing, so two blocks
  // become four and the copy ends.
  ASSERT_TRUE(cDlsArt_CopyBlock(source, source));
  EXPECT_EQ(ChunkBytes(source),
            ArtBytes(4, {kVibLfoToPitch, kSustainAtDefault, kVibLfoToPitch, kSustainAtDefault}));
  // The header claims seven blocks but none are present. Nothing is copied from it, and as a
  // destination its false count is replaced by the true 5.
  cDlsChunk* empty = AddChunk(tree.root, kArt2, ArtBytes(7, {}));
  ASSERT_TRUE(cDlsArt_CopyBlock(destination, empty));
  EXPECT_EQ(destination->size, 68u);
  ASSERT_TRUE(cDlsArt_CopyBlock(empty, destination));
  EXPECT_EQ(empty->size, 68u);
  ExpectBlockInvariant(empty);
  EXPECT_FALSE(cDlsArt_CopyBlock(destination, AddChunk(tree.root, kWsmp, Bytes(20, 0))));
  EXPECT_FALSE(cDlsArt_CopyBlock(nullptr, source));
  EXPECT_EQ(destination->size, 68u);
}

// ---------------------------------------------------------------------------
// Conversions, checked against reference values in art_conversions.tsv.

using Forward = double (*)(s32);
using Inverse = s32 (*)(double);

const std::map<std::string, Forward> kForwards = {{"AbsolutePitch", cDlsArt_AbsolutePitch},
                                                  {"AbsoluteTime", cDlsArt_AbsoluteTime},
                                                  {"Percent", cDlsArt_Percent},
                                                  {"RelativePitch", cDlsArt_RelativePitch},
                                                  {"RelativeGain", cDlsArt_RelativeGain}};

// Functions listed under one name must give identical results, so each reference row is run
// through both of them.
const std::map<std::string, std::vector<Inverse>> kInverses = {
    {"InvAbsolutePitch", {cDlsArt_InvAbsolutePitch}},
    {"InvAbsoluteTime", {cDlsArt_InvAbsoluteTime}},
    {"InvPercent", {cDlsArt_InvPercent, cDlsArt_InvUnits01}},
    {"InvRelativePitch", {cDlsArt_InvRelativePitch, cDlsArt_InvRelativeTimeCents}},
    {"InvRelativeGain", {cDlsArt_InvRelativeGain}}};

// The first column selects the check. Inverse results are integers and must match exactly; forward
// results are doubles and get a relative tolerance of 1e-15, which becomes zero when the expected
// value is 0. A template row carries default, minimum and maximum in one cell, separated by white
// space.
TEST(ArtConversions, MatchHighPrecisionReferences) {
  const auto rows = ReadTsv("art_conversions.tsv");
  ASSERT_GT(rows.size(), 100u);
  size_t checked = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    SCOPED_TRACE(row[0] + " " + row[1]);
    if (kInverses.count(row[0])) {
      const double argument = std::strtod(row[1].c_str(), nullptr);
      for (Inverse inverse : kInverses.at(row[0])) {
        EXPECT_EQ(inverse(argument), std::stoll(row[2]));
      }
    } else if (kForwards.count(row[0])) {
      const double expected = std::strtod(row[2].c_str(), nullptr);
      const double actual = kForwards.at(row[0])((s32)std::stoll(row[1]));
      EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-15);
    } else {
      ASSERT_EQ(row[0], "template");
      const u32 id = (u32)std::stoul(row[1]);
      std::istringstream scales(row[2]);
      long long def = 0, min = 0, max = 0;
      scales >> def >> min >> max;
      EXPECT_EQ(cDlsArt_GetDefaultScale(id), def);
      EXPECT_EQ(cDlsArt_GetMinScale(id), min);
      EXPECT_EQ(cDlsArt_GetMaxScale(id), max);
    }
    ++checked;
  }
  EXPECT_EQ(checked, rows.size());
}

TEST(ArtConversions, ExactCases) {
  // 440 Hz lies at 6900 cents, and 6900 x 65536 = 452198400.
  EXPECT_EQ(cDlsArt_InvAbsolutePitch(440), 452198400);
  EXPECT_EQ(cDlsArt_AbsolutePitch(452198400), 440.0);
  EXPECT_EQ(cDlsArt_InvAbsoluteTime(1), 0);
  // Zero seconds has no logarithm, so INT32_MIN stands for it in both directions, while one second
  // is scale 0.
  EXPECT_EQ(cDlsArt_InvAbsoluteTime(0), INT32_MIN);
  EXPECT_EQ(cDlsArt_AbsoluteTime(INT32_MIN), 0.0);
  EXPECT_EQ(cDlsArt_AbsoluteTime(0), 1.0);
  EXPECT_EQ(cDlsArt_InvRelativeGain(6), 3932160);
  // Gain is kept in whole tenths: -0.05 is half a tenth and rounds away from zero to -1 tenth,
  // stored as -65536. In the other direction fractions round down, so scale -1 reads as -0.1 and
  // 65535 as 0.
  EXPECT_EQ(cDlsArt_InvRelativeGain(-0.05), -65536);
  EXPECT_DOUBLE_EQ(cDlsArt_RelativeGain(-1), -0.1);
  EXPECT_EQ(cDlsArt_RelativeGain(65535), 0.0);
  EXPECT_EQ(cDlsArt_InvPercent(100), 65536000);
  EXPECT_EQ(cDlsArt_Percent(65536000), 100.0);
  EXPECT_EQ(cDlsArt_GetDefaultScale(9), 65536000);
  // Away from zero: 1.2 gives 2, -1.2 gives -2, whole numbers stay.
  EXPECT_EQ(cDlsArt_InvRelativePitch(1.2 / 65536), 2);
  EXPECT_EQ(cDlsArt_InvRelativePitch(-1.2 / 65536), -2);
  EXPECT_EQ(cDlsArt_InvRelativePitch(2.0 / 65536), 2);
  EXPECT_EQ(cDlsArt_InvRelativePitch(0), 0);
}

// Each entry pairs a template with the conversion functions its unit must select. Expected values
// come from those functions, so this test covers the choice of unit and leaves the arithmetic to
// the reference table.
TEST(ArtConversions, ScaleAndValueFollowTheTemplateUnit) {
  const struct {
    u32 id;
    double value;
    s32 (*inverse)(double);
    double (*forward)(s32);
  } units[] = {{1, 5, cDlsArt_InvAbsolutePitch, cDlsArt_AbsolutePitch},
               {2, 0.5, cDlsArt_InvAbsoluteTime, cDlsArt_AbsoluteTime},
               {9, 50, cDlsArt_InvPercent, cDlsArt_Percent},
               {12, 1200, cDlsArt_InvRelativeTimeCents, cDlsArt_RelativeTimeCents},
               {41, -100, cDlsArt_InvRelativePitch, cDlsArt_RelativePitch},
               {27, 12.5, cDlsArt_InvRelativeGain, cDlsArt_RelativeGain},
               {52, -25, cDlsArt_InvPercent, cDlsArt_Percent}};
  for (const auto& u : units) {
    const s32 scale = cDlsArt_GetScale(u.value, u.id);
    EXPECT_EQ(scale, u.inverse(u.value)) << u.id;
    EXPECT_EQ(cDlsArt_GetValue(scale, u.id), u.forward(scale)) << u.id;
  }
  // Ids outside 1 to 57 have no unit to convert with and give 0.
  EXPECT_EQ(cDlsArt_GetScale(5, 0), 0);
  EXPECT_EQ(cDlsArt_GetScale(5, 58), 0);
  EXPECT_EQ(cDlsArt_GetValue(5, 0), 0.0);
  EXPECT_EQ(cDlsArt_GetDefaultScale(58), 0);
  EXPECT_EQ(cDlsArt_GetMinScale(0), 0);
  EXPECT_EQ(cDlsArt_GetMaxScale(0), 0);
}

}  // namespace
