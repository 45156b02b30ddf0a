/*
 * Builds small trees by hand and checks the accessors that read and write a wave list's format,
 * samples, sample parameters and info texts. A typical test adds a wave list to the root, calls
 * one accessor and compares its result, or the raw bytes of the chunk it touched, with values
 * written out in the test. Comparing raw bytes matters for setters, because a getter and a setter
 * that share a mistake would agree with each other. Lists of other types and malformed chunks are
 * passed as well, and the calls on them have to fail without altering what is there.
 */
#include <gtest/gtest.h>

#include <string>

#include "dls_model_fixture.h"
#include "sonakit/cDlsWav.h"

using namespace dlsfix;

namespace {

// Lays out the 16 bytes of a format chunk, 2 + 2 + 4 + 4 + 2 + 2. Nothing checks that the values
// agree with each other, so tests can pass zero or extreme fields.
Bytes Fmt(u16 tag, u16 channels, u32 rate, u32 bytesPerSec, u16 align, u16 bits) {
  return Le({{2, tag}, {2, channels}, {4, rate}, {4, bytesPerSec}, {2, align}, {2, bits}});
}

struct FmtCase {
  const char* what;
  Bytes fmt;                    // empty: no "fmt " chunk
  // -1 stands for a field that cannot be read. Index 6 is past the last field, so it is -1 in
  // every row.
  std::array<s32, 7> expected;  // indexes 0 to 6
};

TEST(WaveFormat, FieldsByIndex) {
  // A tag other than 1 still gives index 0 but hides the fields behind it. At 15 bytes the chunk
  // is one short of a full format, and then not even the tag is read. Results are s32, so
  // 0x80000000 comes back as the negative number with the same bits.
  const FmtCase cases[] = {
      {"PCM", Fmt(1, 2, 44100, 176400, 4, 16), {1, 2, 44100, 176400, 4, 16, -1}},
      {"maximal fields",
       Fmt(1, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF, 0xFFFF),
       {1, 0xFFFF, 0x7FFFFFFF, (s32)0x80000000, 0xFFFF, 0xFFFF, -1}},
      {"not PCM", Fmt(2, 2, 44100, 176400, 4, 16), {2, -1, -1, -1, -1, -1, -1}},
      {"15 bytes", Bytes(15, 1), {-1, -1, -1, -1, -1, -1, -1}},
      {"no fmt", {}, {-1, -1, -1, -1, -1, -1, -1}},
  };
  for (const FmtCase& c : cases) {
    Tree tree;
    cDlsList* wave = AddList(tree.root, kWave);
    if (!c.fmt.empty()) AddChunk(wave, kFmt, c.fmt);
    for (u16 index = 0; index < 7; ++index) {
      EXPECT_EQ(cDlsWav_GetFmtInfo(wave, index), c.expected[index]) << c.what << " " << index;
    }
    // The largest index a u16 can carry has to be refused like 6, not turned into an offset.
    EXPECT_EQ(cDlsWav_GetFmtInfo(wave, 0xFFFF), -1);
    // The named getters must agree with indexes 1 to 5, including the -1 for a format that is not
    // PCM.
    EXPECT_EQ(cDlsWav_GetChannels(wave), c.expected[1]) << c.what;
    EXPECT_EQ(cDlsWav_GetSamplesPerSec(wave), c.expected[2]) << c.what;
    EXPECT_EQ(cDlsWav_GetAvgBytesPerSec(wave), c.expected[3]) << c.what;
    EXPECT_EQ(cDlsWav_GetBlockAlign(wave), c.expected[4]) << c.what;
    EXPECT_EQ(cDlsWav_GetBitsPerSample(wave), c.expected[5]) << c.what;
  }
}

TEST(WaveFormat, RequiresAWaveList) {
  Tree tree;
  cDlsList* region = AddList(tree.root, kRgn);
  // The region gets a complete format chunk, so the refusals below can only come from the type of
  // the list.
  AddChunk(region, kFmt, Fmt(1, 2, 44100, 176400, 4, 16));
  EXPECT_EQ(cDlsWav_GetChannels(region), -1);
  EXPECT_EQ(cDlsWav_GetChannels(nullptr), -1);
  EXPECT_FALSE(cDlsWav_SetChannels(region, 1));
  EXPECT_FALSE(cDlsWav_SetChannels(nullptr, 1));
  EXPECT_EQ(cDlsWav_AddFmtChunk(region), nullptr);
  // Only the chunk added above is left: neither the refused setter nor the refused add made a
  // second one.
  EXPECT_EQ(region->chunkCount, 1u);
}

TEST(WaveFormat, SettersCreateAPcmFormatAndStoreTheirField) {
  struct Setter {
    const char* what;
    // Lambdas without captures convert to this plain function pointer, so each row can carry its
    // own value and share one loop.
    cBool (*set)(cDlsList*);
    Bytes expected;
  };
  const Setter setters[] = {
      {"channels", [](cDlsList* w) { return cDlsWav_SetChannels(w, 0xFFFF); },
       Fmt(1, 0xFFFF, 0, 0, 0, 0)},
      {"rate", [](cDlsList* w) { return cDlsWav_SetSamplesPerSec(w, 0xFFFFFFFF); },
       Fmt(1, 0, 0xFFFFFFFF, 0, 0, 0)},
      {"bytes per second", [](cDlsList* w) { return cDlsWav_SetAvgBytesPerSec(w, 88200); },
       Fmt(1, 0, 0, 88200, 0, 0)},
      {"block align", [](cDlsList* w) { return cDlsWav_SetBlockAlign(w, 4); },
       Fmt(1, 0, 0, 0, 4, 0)},
      {"bits", [](cDlsList* w) { return cDlsWav_SetBitsPerSample(w, 16); }, Fmt(1, 0, 0, 0, 0, 16)},
  };
  for (const Setter& s : setters) {
    Tree tree;
    cDlsList* wave = AddList(tree.root, kWave);
    ASSERT_TRUE(s.set(wave)) << s.what;
    // A setter starts from tag 1 with the other fields zero. This differs from
    // cDlsWav_AddFmtChunk, whose new chunk has one channel and 8 bits.
    EXPECT_EQ(ChunkBytes(cDls_GetChunk(wave, kFmt)), s.expected) << s.what;

    // A format that is one byte short is neither extended nor replaced: the setter fails and the
    // 15 bytes stay.
    cDlsList* shortFmt = AddList(tree.root, kWave);
    cDlsChunk* fmt = AddChunk(shortFmt, kFmt, Bytes(15, 9));
    EXPECT_FALSE(s.set(shortFmt)) << s.what;
    EXPECT_EQ(ChunkBytes(fmt), Bytes(15, 9)) << s.what;
  }
}

TEST(WaveFormat, AddFmtChunkGivesTheDefaultFormatOnce) {
  Tree tree;
  cDlsList* wave = AddList(tree.root, kWave);
  cDlsChunk* fmt = cDlsWav_AddFmtChunk(wave);
  ASSERT_NE(fmt, nullptr);
  EXPECT_EQ(ChunkBytes(fmt), Fmt(1, 1, 0, 0, 0, 8));
  // The second call finds the chunk that is there and returns the same pointer instead of adding a
  // duplicate.
  EXPECT_EQ(cDlsWav_AddFmtChunk(wave), fmt);
  EXPECT_EQ(wave->chunkCount, 1u);
  EXPECT_EQ(cDlsWav_GetChannels(wave), 1);
  EXPECT_EQ(cDlsWav_GetSamplesPerSec(wave), 0);
  EXPECT_EQ(cDlsWav_GetBitsPerSample(wave), 8);
}

TEST(WaveData, SetThenGetGivesAnEqualCopy) {
  Tree tree;
  cDlsList* wave = AddList(tree.root, kWave);
  u8* data = nullptr;
  u32 size = 0;
  // Without a data chunk the getter fails. That is distinct from an empty chunk, which reads
  // successfully with size 0.
  EXPECT_FALSE(cDlsWav_GetData(wave, &data, &size));
  Bytes samples(1000);
  // The cast keeps the low 8 bits, so i = 37 gives 259, stored as 3. The pattern repeats only
  // after 256 bytes, which makes a shifted copy visible.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (u8)(i * 7);
  ASSERT_TRUE(cDlsWav_SetData(wave, samples.data(), 1000));
  ASSERT_TRUE(cDlsWav_GetData(wave, &data, &size));
  EXPECT_EQ(size, 1000u);
  // The wave must not keep a pointer into the caller's vector.
  EXPECT_NE(data, samples.data());
  EXPECT_EQ(Bytes(data, data + size), samples);
  // 1000 bytes of samples plus 8 for the id and the size field.
  EXPECT_EQ(cDls_GetChunk(wave, kData)->sizeWithHeader, 1008u);
}

// The new copy is made before the old samples go, so a wave can be given its
// own bytes (or a part of them) back.
TEST(WaveData, SetFromItsOwnBytes) {
  Tree tree;
  cDlsList* wave = AddList(tree.root, kWave);
  ASSERT_TRUE(cDlsWav_SetData(wave, (const u8*)"abcdef", 6));
  u8* data = nullptr;
  u32 size = 0;
  ASSERT_TRUE(cDlsWav_GetData(wave, &data, &size));
  ASSERT_TRUE(cDlsWav_SetData(wave, data + 2, 3));
  // The pointer has to be fetched again, because the set above replaced the samples it pointed
  // into.
  ASSERT_TRUE(cDlsWav_GetData(wave, &data, &size));
  EXPECT_EQ(std::string((const char*)data, size), "cde");
}

TEST(WaveData, RefusedSetLeavesTheSamples) {
  Tree tree;
  cDlsList* wave = AddList(tree.root, kWave);
  ASSERT_TRUE(cDlsWav_SetData(wave, (const u8*)"abc", 3));
  // Null with a size above zero is refused, while null with size 0, used further down, is a valid
  // way to empty the samples.
  EXPECT_FALSE(cDlsWav_SetData(wave, nullptr, 10));
  u8* data = nullptr;
  u32 size = 0;
  ASSERT_TRUE(cDlsWav_GetData(wave, &data, &size));
  EXPECT_EQ(std::string((const char*)data, size), "abc");
  EXPECT_EQ(wave->chunkCount, 1u);

  ASSERT_TRUE(cDlsWav_SetData(wave, nullptr, 0));
  ASSERT_TRUE(cDlsWav_GetData(wave, &data, &size));
  EXPECT_EQ(size, 0u);
}

TEST(WaveData, AddDataChunkAndWrongLists) {
  Tree tree;
  cDlsList* wave = AddList(tree.root, kWave);
  cDlsChunk* chunk = cDlsWav_AddDataChunk(wave);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(chunk->size, 0u);
  EXPECT_EQ(cDlsWav_AddDataChunk(wave), chunk);
  cDlsList* other = AddList(tree.root, kIns);
  EXPECT_EQ(cDlsWav_AddDataChunk(other), nullptr);
  EXPECT_FALSE(cDlsWav_SetData(other, (const u8*)"a", 1));
  u8* data = nullptr;
  u32 size = 0;
  // Data is really present here, so the failed read is due to the list's type.
  AddChunk(other, kData, {1, 2});
  EXPECT_FALSE(cDlsWav_GetData(other, &data, &size));
}

// Unity note and fine tune of a wave read zero-extended; without a usable
// "wsmp" the defaults stand in.
TEST(WaveSampleOfWave, GettersZeroExtendAndFallBackToDefaults) {
  // A tune of -1 is stored as 0xFFFF and reads as 65535, and -32768 is stored as 0x8000 and reads
  // as 32768, while the gain keeps its sign. The last row announces two loops but holds one
  // record, which makes it unusable.
  const struct {
    const char* what;
    Bytes wsmp;  // empty: none
    u32 note, tune;
    s32 gain;
  } cases[] = {
      {"no wsmp", {}, 64, 0, 0},
      {"plain", WsmpBytes(60, 12, -400, 0, 0), 60, 12, -400},
      {"negative tune", WsmpBytes(60, -1, 0, 0, 0), 60, 65535, 0},
      {"note 0xFFFF", WsmpBytes(0xFFFF, -32768, INT32_MIN, 0, 0), 65535, 32768, INT32_MIN},
      {"unusable", WsmpBytes(10, 10, 10, 0, 2, {{0, 1, 1}}), 64, 0, 0},
  };
  for (const auto& c : cases) {
    Tree tree;
    cDlsList* wave = AddList(tree.root, kWave);
    if (!c.wsmp.empty()) AddChunk(wave, kWsmp, c.wsmp);
    // No row expects 1, so a getter that reports success without writing is caught.
    u32 note = 1, tune = 1;
    s32 gain = 1;
    EXPECT_TRUE(cDlsWav_GetOrigin(wave, &note));
    EXPECT_TRUE(cDlsWav_GetFineTune(wave, &tune));
    EXPECT_TRUE(cDlsWav_GetGain(wave, &gain));
    EXPECT_EQ(note, c.note) << c.what;
    EXPECT_EQ(tune, c.tune) << c.what;
    EXPECT_EQ(gain, c.gain) << c.what;
    // No row offers a usable loop, so the getter fails, yet it replaces the 5 with 0. The
    // chunk-level loop getters leave their output alone on failure.
    u32 loop = 5;
    EXPECT_FALSE(cDlsWav_GetLoopStart(wave, &loop)) << c.what;
    EXPECT_EQ(loop, 0u) << c.what;
  }
}

TEST(WaveSampleOfWave, LoopGettersReadRecordZero) {
  Tree tree;
  cDlsList* wave = AddList(tree.root, kWave);
  // The second record differs in all three values, so a read from the wrong record would show.
  AddChunk(wave, kWsmp, WsmpBytes(60, 0, 0, 0, 2, {{1, 100, 50}, {0, 7, 8}}));
  u32 type = 0, start = 0, length = 0;
  EXPECT_TRUE(cDlsWav_GetLoopType(wave, &type));
  EXPECT_TRUE(cDlsWav_GetLoopStart(wave, &start));
  EXPECT_TRUE(cDlsWav_GetLoopLenght(wave, &length));
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(start, 100u);
  EXPECT_EQ(length, 50u);
}

TEST(WaveSampleOfWave, SettersCreateTheDefaultWsmp) {
  Tree tree;
  cDlsList* wave = AddList(tree.root, kWave);
  // The first setter creates the chunk with note 64, gain 0, options 3 and no loop, then stores
  // its own field. The setters after it edit that same chunk.
  ASSERT_TRUE(cDlsWav_SetFineTune(wave, -3));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(wave, kWsmp)), WsmpBytes(64, -3, 0, 3, 0));
  ASSERT_TRUE(cDlsWav_SetOrigin(wave, 72));
  ASSERT_TRUE(cDlsWav_SetGain(wave, -65536));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(wave, kWsmp)), WsmpBytes(72, -3, -65536, 3, 0));

  Tree other;
  cDlsList* looped = AddList(other.root, kWave);
  // A loop setter has to create both the chunk and its first record. Start and type then fill that
  // record, so the loop count stays 1 although the length came first.
  ASSERT_TRUE(cDlsWav_SetLoopLenght(looped, 500));
  ASSERT_TRUE(cDlsWav_SetLoopStart(looped, 20));
  ASSERT_TRUE(cDlsWav_SetLoopType(looped, 1));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(looped, kWsmp)), WsmpBytes(64, 0, 0, 3, 1, {{1, 20, 500}}));
  EXPECT_EQ(looped->chunkCount, 1u);
  EXPECT_EQ(cDlsWav_AddWsmpChunk(looped), cDls_GetChunk(looped, kWsmp));
}

TEST(WaveSampleOfWave, SettersRefuseAnUnusableWsmp) {
  Tree tree;
  cDlsList* wave = AddList(tree.root, kWave);
  // A count of 2 calls for 20 + 2 x 16 = 52 bytes, but one record gives only 36.
  const Bytes unusable = WsmpBytes(60, 0, 0, 0, 2, {{0, 1, 2}});
  cDlsChunk* wsmp = AddChunk(wave, kWsmp, unusable);
  EXPECT_FALSE(cDlsWav_SetOrigin(wave, 1));
  EXPECT_FALSE(cDlsWav_SetFineTune(wave, 1));
  EXPECT_FALSE(cDlsWav_SetGain(wave, 1));
  EXPECT_FALSE(cDlsWav_SetLoopType(wave, 1));
  EXPECT_FALSE(cDlsWav_SetLoopStart(wave, 1));
  EXPECT_FALSE(cDlsWav_SetLoopLenght(wave, 1));
  EXPECT_EQ(ChunkBytes(wsmp), unusable);
  EXPECT_EQ(wave->chunkCount, 1u);
}

TEST(WaveSampleOfWave, DefaultLoopAndRemoval) {
  Tree tree;
  cDlsList* wave = AddList(tree.root, kWave);
  // Clearing the loop needs a chunk to work on and fails without one, whereas removing a chunk
  // that is absent counts as success.
  EXPECT_FALSE(cDlsWav_SetDefaultLoop(wave));
  EXPECT_TRUE(cDlsWav_RemoveWsmpChunk(wave));
  // With two chunks of the same id, the calls work on the first. Clearing drops both of its
  // records and keeps note, tune, gain and options; removal then takes that chunk alone, and the
  // second moves to index 0.
  AddChunk(wave, kWsmp, WsmpBytes(60, 1, 2, 3, 2, {{1, 100, 50}, {0, 7, 8}}));
  AddChunk(wave, kWsmp, WsmpBytes(50, 0, 0, 0, 0));
  ASSERT_TRUE(cDlsWav_SetDefaultLoop(wave));
  EXPECT_EQ(ChunkBytes(cDls_GetChunk(wave, kWsmp)), WsmpBytes(60, 1, 2, 3, 0));
  ASSERT_TRUE(cDlsWav_RemoveWsmpChunk(wave));
  ASSERT_EQ(wave->chunkCount, 1u);
  EXPECT_EQ(ChunkBytes(wave->chunks[0]), WsmpBytes(50, 0, 0, 0, 0));

  cDlsList* region = AddList(tree.root, kRgn);
  AddChunk(region, kWsmp, WsmpBytes(60, 0, 0, 0, 0));
  EXPECT_FALSE(cDlsWav_SetDefaultLoop(region));
  EXPECT_FALSE(cDlsWav_RemoveWsmpChunk(region));
  EXPECT_EQ(cDlsWav_AddWsmpChunk(region), nullptr);
  EXPECT_EQ(region->chunkCount, 1u);
}

TEST(WaveInfo, TextsOfWavesOnly) {
  Tree tree;
  cDlsList* wave = AddList(tree.root, kWave);
  ASSERT_TRUE(cDlsWav_SetInfo(wave, kInam, "Flute C4"));
  s32 length = 0;
  const u8* text = cDlsWav_GetInfo(wave, kInam, &length);
  ASSERT_NE(text, nullptr);
  // The reported length may be more than the 8 characters, so only those are compared.
  EXPECT_EQ(std::string((const char*)text, 8), "Flute C4");
  EXPECT_GE(length, 8);

  cDlsList* region = AddList(tree.root, kRgn);
  EXPECT_FALSE(cDlsWav_SetInfo(region, kInam, "x"));
  // A refused set must not leave an empty sublist behind.
  EXPECT_EQ(region->listCount, 0u);
  length = 0;
  EXPECT_EQ(cDlsWav_GetInfo(region, kInam, &length), nullptr);
  // Failure writes -1 over the 0 given, rather than leaving the length alone.
  EXPECT_EQ(length, -1);
  // Being a wave is not enough: the id must also be one the setter accepts.
  EXPECT_FALSE(cDlsWav_SetInfo(wave, C_FOURCC('X', 'X', 'X', 'X'), "x"));
}

}  // namespace
