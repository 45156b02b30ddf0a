/*
 * Exercises the accessors that work on a single "wsmp" chunk, without going through a wave list.
 * The parameterised suite settles which chunks count as usable, because getters and setters alike
 * depend on that check; the later tests look at offsets, signedness and loop records. The layout
 * they rely on has the note at offset 4, the tune at 6, the gain at 8, the options at 12 and the
 * loop count at 16, with the first loop record starting at 20. Raw reads at these offsets
 * accompany the getters, so an offset error shared by a getter and its setter still shows.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "dls_model_fixture.h"
#include "sonakit/cDlsWsmp.h"

using namespace dlsfix;

namespace {

struct UsabilityCase {
  const char* what;
  u32 id;
  Bytes bytes;
  bool usable;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the description instead
// of a dump of the struct's bytes.
void PrintTo(const UsabilityCase& c, std::ostream* out) { *out << c.what; }

class WsmpUsability : public testing::TestWithParam<UsabilityCase> {};

// A chunk is usable only when it is a "wsmp" holding 20 + 16 x count bytes;
// the sum must not wrap for huge counts.
TEST_P(WsmpUsability, GettersAndSettersFollowUsability) {
  const UsabilityCase& c = GetParam();
  Tree tree;
  cDlsChunk* chunk = AddChunk(tree.root, c.id, c.bytes);
  const Bytes before = ChunkBytes(chunk);

  u16 note = 0xBEEF;
  EXPECT_EQ(cDlsWsmp_GetOrigin(chunk, &note), c.usable);
  EXPECT_EQ(note, c.usable ? 60 : 0xBEEF) << "getters write only on success";
  u32 count = 0xBEEF;
  EXPECT_EQ(cDlsWsmp_GetLoopCount(chunk, &count), c.usable);
  // The setters run after the getters because they change a usable chunk.
  EXPECT_EQ(cDlsWsmp_SetOption(chunk, 7), c.usable);
  EXPECT_EQ(cDlsWsmp_SetGain(chunk, -5), c.usable);
  if (!c.usable) {
    EXPECT_EQ(ChunkBytes(chunk), before) << "a refused setter changes nothing";
  }
}

// For a count of 0x10000000 the records take 2^32 bytes, which is 0 in 32 bits, so a wrapped sum
// would be 20 and the chunk would pass. A count of 0xFFFFFFFF would wrap to 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, WsmpUsability,
    testing::Values(
        UsabilityCase{"fixed part, no loop", kWsmp, WsmpBytes(60, 0, 0, 0, 0), true},
        UsabilityCase{"one loop", kWsmp, WsmpBytes(60, 0, 0, 0, 1, {{0, 1, 2}}), true},
        UsabilityCase{"extra bytes", kWsmp,
                      [] {
                        Bytes b = WsmpBytes(60, 0, 0, 0, 0);
                        // Four bytes beyond the fixed part are tolerated: the required size is a
                        // minimum, not an exact match.
                        b.resize(24);
                        return b;
                      }(),
                      true},
        UsabilityCase{"empty", kWsmp, {}, false},
        UsabilityCase{"19 bytes", kWsmp,
                      [] {
                        Bytes b = WsmpBytes(60, 0, 0, 0, 0);
                        // One byte short of the fixed part, so the loop count at offset 16 has
                        // only three of its four bytes.
                        b.resize(19);
                        return b;
                      }(),
                      false},
        UsabilityCase{"count 1 without record", kWsmp, WsmpBytes(60, 0, 0, 0, 1), false},
        UsabilityCase{"count 2, one record", kWsmp, WsmpBytes(60, 0, 0, 0, 2, {{0, 1, 2}}), false},
        UsabilityCase{"count wrapping 20 + 16n to 20", kWsmp, WsmpBytes(60, 0, 0, 0, 0x10000000),
                      false},
        UsabilityCase{"count 0xFFFFFFFF", kWsmp, WsmpBytes(60, 0, 0, 0, 0xFFFFFFFF), false},
        UsabilityCase{"other id", kFmt, WsmpBytes(60, 0, 0, 0, 0), false}),
    [](const testing::TestParamInfo<UsabilityCase>& info) {
      // Test names may hold only letters, digits and underscores, so "19 bytes" becomes
      // "19_bytes". Descriptions must stay distinct after this replacement, since names in a suite
      // have to be unique.
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum((unsigned char)*p) ? *p : '_';
      return name;
    });

TEST(WsmpChunk, NullAndIdentity) {
  Tree tree;
  EXPECT_FALSE(cDlsWsmp_IsWsmp(nullptr));
  // Identity looks at the id alone, so an empty chunk passes here although no field of it can be
  // read.
  EXPECT_TRUE(cDlsWsmp_IsWsmp(AddChunk(tree.root, kWsmp, {})));
  EXPECT_FALSE(cDlsWsmp_IsWsmp(AddChunk(tree.root, kWlnk, {})));
  u16 note = 0;
  EXPECT_FALSE(cDlsWsmp_GetOrigin(nullptr, &note));
  EXPECT_FALSE(cDlsWsmp_SetLoopType(nullptr, 1));
}

// Each field at its boundaries, stored at its offset and read back with its
// own signedness.
TEST(WsmpChunk, FieldsRoundTripAtTheirBoundaries) {
  Tree tree;
  cDlsChunk* chunk = AddChunk(tree.root, kWsmp, WsmpBytes(60, 0, 0, 0, 0));
  // Notes above 127 are stored as given, without clamping.
  for (u16 note : {0, 60, 127, 0x8000, 0xFFFF}) {
    ASSERT_TRUE(cDlsWsmp_SetOrigin(chunk, note));
    u16 out = 0;
    ASSERT_TRUE(cDlsWsmp_GetOrigin(chunk, &out));
    EXPECT_EQ(out, note);
    EXPECT_EQ(Get16(chunk->data, 4), note);
  }
  for (s16 tune : {(s16)-32768, (s16)-1, (s16)0, (s16)1, (s16)32767}) {
    ASSERT_TRUE(cDlsWsmp_SetFineTune(chunk, tune));
    s16 out = 0;
    ASSERT_TRUE(cDlsWsmp_GetFineTune(chunk, &out));
    EXPECT_EQ(out, tune);
    // The cast compares bit patterns: a tune of -1 must be stored as 0xFFFF.
    EXPECT_EQ(Get16(chunk->data, 6), (u16)tune);
  }
  for (s32 gain : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
    ASSERT_TRUE(cDlsWsmp_SetGain(chunk, gain));
    s32 out = 0;
    ASSERT_TRUE(cDlsWsmp_GetGain(chunk, &out));
    EXPECT_EQ(out, gain);
    EXPECT_EQ(Get32(chunk->data, 8), (u32)gain);
  }
  for (u32 options : {0u, 1u, 3u, 0xFFFFFFFFu}) {
    ASSERT_TRUE(cDlsWsmp_SetOption(chunk, options));
    u32 out = 0;
    ASSERT_TRUE(cDlsWsmp_GetOption(chunk, &out));
    EXPECT_EQ(out, options);
    EXPECT_EQ(Get32(chunk->data, 12), options);
  }
  // Setting fields of the fixed part never resizes the chunk.
  EXPECT_EQ(chunk->size, 20u);
}

TEST(WsmpChunk, LoopGettersNeedALoop) {
  Tree tree;
  cDlsChunk* chunk = AddChunk(tree.root, kWsmp, WsmpBytes(60, 0, 0, 0, 0));
  // A count of 0 is usable but leaves no record to read, so the getters fail and the 77 must
  // survive.
  u32 value = 77;
  EXPECT_FALSE(cDlsWsmp_GetLoopType(chunk, &value));
  EXPECT_FALSE(cDlsWsmp_GetLoopStart(chunk, &value));
  EXPECT_FALSE(cDlsWsmp_GetLoopLength(chunk, &value));
  EXPECT_EQ(value, 77u);
}

TEST(WsmpChunk, LoopSetterAddsTheFirstRecord) {
  using Setter = cBool (*)(cDlsChunk*, u32);
  using Getter = cBool (*)(const cDlsChunk*, u32*);
  // A record begins with its own size at offset 20, which puts type, start and length at 24, 28
  // and 32.
  const struct {
    Setter set;
    Getter get;
    u32 offset;
  } fields[] = {{cDlsWsmp_SetLoopType, cDlsWsmp_GetLoopType, 24},
                {cDlsWsmp_SetLoopStart, cDlsWsmp_GetLoopStart, 28},
                {cDlsWsmp_SetLoopLength, cDlsWsmp_GetLoopLength, 32}};
  for (const auto& field : fields) {
    Tree tree;
    // The chunk starts at 20 bytes without a record. The setter grows it to 36, raises the count
    // to 1, writes 16 as the record's size and leaves the two fields it was not asked for at zero.
    cDlsChunk* chunk = AddChunk(tree.root, kWsmp, WsmpBytes(60, 5, 6, 7, 0));
    ASSERT_TRUE(field.set(chunk, 0xABCDEF01));
    ASSERT_EQ(chunk->size, 36u);
    EXPECT_EQ(Get32(chunk->data, 16), 1u);
    EXPECT_EQ(Get32(chunk->data, 20), 16u);
    for (u32 offset : {24u, 28u, 32u}) {
      EXPECT_EQ(Get32(chunk->data, offset), offset == field.offset ? 0xABCDEF01 : 0u);
    }
    u32 out = 0;
    EXPECT_TRUE(field.get(chunk, &out));
    EXPECT_EQ(out, 0xABCDEF01);
    EXPECT_EQ(Get16(chunk->data, 6), 5u) << "the fixed part stays";
  }
}

TEST(WsmpChunk, LoopSettersOnlyTouchRecordZero) {
  Tree tree;
  cDlsChunk* chunk =
      AddChunk(tree.root, kWsmp, WsmpBytes(60, 0, 0, 0, 2, {{1, 100, 50}, {0, 300, 40}}));
  ASSERT_TRUE(cDlsWsmp_SetLoopStart(chunk, 999));
  // Still 20 + 2 x 16 bytes: with a record present the setter writes in place and adds none.
  EXPECT_EQ(chunk->size, 52u);
  EXPECT_EQ(ChunkBytes(chunk), WsmpBytes(60, 0, 0, 0, 2, {{1, 999, 50}, {0, 300, 40}}));
}

// The count setter stores the number only: beyond the records present the
// chunk becomes unusable for every later operation.
TEST(WsmpChunk, LoopCountBeyondTheRecordsMakesTheChunkUnusable) {
  Tree tree;
  cDlsChunk* chunk = AddChunk(tree.root, kWsmp, WsmpBytes(60, 0, 0, 0, 1, {{0, 1, 2}}));
  // This succeeds because the chunk is usable when the call is made: 36 bytes are enough for count
  // 1. From then on the stored count of 2 calls for 52.
  ASSERT_TRUE(cDlsWsmp_SetLoopCount(chunk, 2));
  EXPECT_EQ(chunk->size, 36u);
  u32 value = 0;
  u16 note = 0;
  EXPECT_FALSE(cDlsWsmp_GetLoopCount(chunk, &value));
  EXPECT_FALSE(cDlsWsmp_GetLoopType(chunk, &value));
  EXPECT_FALSE(cDlsWsmp_GetOrigin(chunk, &note));
  EXPECT_FALSE(cDlsWsmp_SetLoopStart(chunk, 1));
  // Even lowering the count again is refused, since usability is judged by the stored count before
  // anything is written.
  EXPECT_FALSE(cDlsWsmp_SetLoopCount(chunk, 1));
  EXPECT_EQ(chunk->size, 36u);
}

}  // namespace
