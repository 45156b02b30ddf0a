/*
 * Checks the functions that read and change a wave held in memory as a tree of chunks: its format
 * record, sample data, sampler loops, duration, cutting and replacing. Well-formed waves mostly
 * come from MakeWave, while addChunk puts chosen bytes straight into a tree to build short or
 * contradictory chunks. Refused edits are checked by return value, last error code and unchanged
 * data. The error code is shared between calls, so several tests set it to 0 before a call that
 * should succeed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cInternal.h"
#include "sonakit/cError.h"
#include "sonakit/cWavDec.h"
#include "wav_support.h"

using namespace wavtest;

namespace {

constexpr u32 kFmt = C_FOURCC('f', 'm', 't', ' ');
constexpr u32 kData = C_FOURCC('d', 'a', 't', 'a');
// kBadArgument reports a missing tree or format, or a range that does not fit; kBadData reports a
// format that is present but gives no usable frame size or rate.
constexpr u32 kSuccess = 0x02300000;
constexpr u32 kBadArgument = 0x02300080;
constexpr u32 kBadData = 0x02300100;

// Appends a chunk without going through cWav_SetInfo or cWav_SetData, so its size and content are
// free to be wrong, such as a 15-byte fmt chunk. The bytes are copied into memory from
// cMem_Calloc, and sizeWithHeader is not set here.
cDlsChunk* addChunk(cDlsRoot* root, u32 id, const Bytes& bytes) {
  cDlsChunk* chunk = cWav_AddChunk(&root->chunks, &root->chunkCount);
  chunk->id = id;
  chunk->size = static_cast<u32>(bytes.size());
  chunk->data = static_cast<u8*>(cMem_Calloc(1, bytes.size()));
  std::copy(bytes.begin(), bytes.end(), chunk->data);
  return chunk;
}

Tree readImage(const Bytes& image) {
  return Tree(cWavDec(image.data(), static_cast<u32>(image.size()), 0, nullptr));
}

// Format record

TEST(WavFormat, SetInfoAppendsASixteenByteFmtChunkWhenThereIsNone) {
  Tree root(cWav_New());
  cWavFormat format{1, 2, 44100, 176400, 4, 16};
  ASSERT_TRUE(cWav_SetInfo(root.get(), &format));
  ASSERT_EQ(root->chunkCount, 1u);
  EXPECT_EQ(root->chunks[0]->id, kFmt);
  EXPECT_EQ(Bytes(root->chunks[0]->data, root->chunks[0]->data + root->chunks[0]->size),
            FmtBytes(2, 44100, 16));
  cWavFormat* read = cWav_GetInfo(root.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->formatTag, 1);
  EXPECT_EQ(read->channels, 2);
  EXPECT_EQ(read->samplesPerSec, 44100u);
  EXPECT_EQ(read->avgBytesPerSec, 176400u);
  EXPECT_EQ(read->blockAlign, 4);
  EXPECT_EQ(read->bitsPerSample, 16);
  cMem_Free(read);
}

TEST(WavFormat, SetInfoReplacesTheLastFmtChunkWithExactlySixteenBytes) {
  Tree root(cWav_New());
  addChunk(root.get(), kFmt, FmtBytes(1, 8000, 8));
  Bytes extended = FmtBytes(1, 8000, 8);
  // Two extra bytes make this chunk 18 long. cWav_SetInfo has to shrink it to 16 and leave the
  // earlier fmt chunk alone, because the last one counts.
  extended.insert(extended.end(), {0, 0});
  addChunk(root.get(), kFmt, extended);
  cWavFormat format{1, 1, 11025, 22050, 2, 16};
  ASSERT_TRUE(cWav_SetInfo(root.get(), &format));
  ASSERT_EQ(root->chunkCount, 2u);
  EXPECT_EQ(root->chunks[0]->size, 16u);
  EXPECT_EQ(Bytes(root->chunks[0]->data, root->chunks[0]->data + 16), FmtBytes(1, 8000, 8));
  EXPECT_EQ(Bytes(root->chunks[1]->data, root->chunks[1]->data + root->chunks[1]->size),
            FmtBytes(1, 11025, 16));
}

TEST(WavFormat, GetInfoNeedsAFmtChunkOfSixteenBytes) {
  Tree root(cWav_New());
  EXPECT_EQ(cWav_GetInfo(root.get()), nullptr);
  addChunk(root.get(), kFmt, Bytes(15, 1));
  EXPECT_EQ(cWav_GetInfo(root.get()), nullptr);
  EXPECT_EQ(cWav_GetInfo(nullptr), nullptr);
  EXPECT_FALSE(cWav_SetInfo(nullptr, nullptr));
}

TEST(WavFormat, CheckInfoFixesDerivedFields) {
  struct Case {
    cWavFormat in;
    bool consistent;
    u16 blockAlign;
    u32 bytesPerSec;
  };
  // blockAlign is channels * bits / 8 in whole numbers and bytesPerSec is rate * blockAlign: 2 *
  // 16 / 8 = 4 and 22050 * 4 = 88200. Twelve bits give 12 / 8 = 1. The result tells whether both
  // fields were already right; wrong ones are corrected in place.
  const Case cases[] = {
      {{1, 2, 22050, 0, 0, 16}, false, 4, 88200}, {{1, 2, 22050, 88200, 4, 16}, true, 4, 88200},
      {{1, 1, 8000, 8000, 1, 8}, true, 1, 8000},  {{1, 1, 8000, 8000, 1, 12}, true, 1, 8000},
      {{1, 0, 8000, 1, 1, 8}, false, 0, 0},
  };
  for (const Case& c : cases) {
    cWavFormat format = c.in;
    EXPECT_EQ(cWav_CheckInfo(&format), c.consistent ? 1 : 0);
    EXPECT_EQ(format.blockAlign, c.blockAlign);
    EXPECT_EQ(format.avgBytesPerSec, c.bytesPerSec);
  }
}

TEST(WavFormat, NewInfoIsZeroed) {
  cWavFormat* format = cWav_NewInfo();
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->channels + format->samplesPerSec + format->bitsPerSample, 0u);
  cMem_Free(format);
}

// Sample data

TEST(WavData, SetDataCopiesIntoTheLastDataChunkOrAppendsOne) {
  Tree root(cWav_New());
  EXPECT_EQ(cWav_GetData(root.get()), nullptr);
  EXPECT_EQ(cWav_GetDataSize(root.get()), 0u);
  const Bytes first{1, 2, 3};
  ASSERT_TRUE(cWav_SetData(root.get(), first.data(), 3));
  EXPECT_EQ(ReadBytes(root.get()), first);
  // A different address shows that the tree holds a copy, so the caller keeps ownership of its
  // buffer.
  EXPECT_NE(cWav_GetData(root.get()), first.data());
  const Bytes second{9, 8};
  ASSERT_TRUE(cWav_SetData(root.get(), second.data(), 2));
  EXPECT_EQ(root->chunkCount, 1u);
  EXPECT_EQ(ReadBytes(root.get()), second);
}

TEST(WavData, SetDataRefusesMissingArguments) {
  Tree root(cWav_New());
  const u8 byte = 1;
  EXPECT_FALSE(cWav_SetData(nullptr, &byte, 1));
  EXPECT_FALSE(cWav_SetData(root.get(), nullptr, 1));
  // A size of zero is refused like a null buffer, and no refused call leaves a new chunk behind.
  EXPECT_FALSE(cWav_SetData(root.get(), &byte, 0));
  EXPECT_EQ(root->chunkCount, 0u);
}

// Sample loops

Bytes smplBytes(u32 announcedLoops, const std::vector<std::vector<u32>>& loops) {
  // Nine header words take 36 bytes and each loop of six words takes 24. The announced count is
  // written separately from the loops, so a test can make them disagree.
  Image image;
  for (u32 field : {1u, 2u, 22676u, 60u, 0u, 0u, 0u}) image.U32(field);
  image.U32(announcedLoops).U32(0);
  for (const auto& loop : loops) {
    for (u32 field : loop) image.U32(field);
  }
  return image.bytes();
}

TEST(WavSmpl, ReadsHeaderAndLoops) {
  Tree root(cWav_New());
  addChunk(root.get(), C_FOURCC('s', 'm', 'p', 'l'), smplBytes(1, {{7, 0, 100, 200, 0, 3}}));
  cWavSmpl* smpl = cWav_GetSmpl(root.get());
  ASSERT_NE(smpl, nullptr);
  EXPECT_EQ(smpl->manufacturer, 1u);
  EXPECT_EQ(smpl->samplePeriod, 22676u);
  EXPECT_EQ(smpl->midiUnityNote, 60u);
  EXPECT_EQ(smpl->sampleLoops, 1u);
  ASSERT_NE(smpl->loops, nullptr);
  EXPECT_EQ(smpl->loops[0].cuePointId, 7u);
  EXPECT_EQ(smpl->loops[0].start, 100u);
  EXPECT_EQ(smpl->loops[0].end, 200u);
  EXPECT_EQ(smpl->loops[0].playCount, 3u);
  // The loop array is its own allocation, reached here through smpl, so it has to be freed first.
  cMem_Free(smpl->loops);
  cMem_Free(smpl);
}

TEST(WavSmpl, WithoutLoopsHasNoLoopArray) {
  Tree root(cWav_New());
  addChunk(root.get(), C_FOURCC('s', 'm', 'p', 'l'), smplBytes(0, {}));
  cWavSmpl* smpl = cWav_GetSmpl(root.get());
  ASSERT_NE(smpl, nullptr);
  EXPECT_EQ(smpl->loops, nullptr);
  cMem_Free(smpl);
}

TEST(WavSmpl, LoopCountMustFitTheChunk) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // 35 bytes is one short of the header. Two loops need 36 + 48 = 84 bytes, but only 60 are there.
  // With the count that wraps, a 32-bit sum would come to 36 + 8 = 44 and seem to fit in 60.
  const Case cases[] = {
      {"ShorterThanHeader", Bytes(35, 0)},
      {"MoreLoopsThanBytes", smplBytes(2, {{1, 0, 0, 10, 0, 0}})},
      // 24 x 0x0AAAAAAB wraps to 8 in 32 bits.
      {"CountThatWrapsAround", smplBytes(0x0AAAAAABu, {{1, 0, 0, 10, 0, 0}})},
      {"LargestCount", smplBytes(0xFFFFFFFFu, {{1, 0, 0, 10, 0, 0}})},
  };
  for (const Case& c : cases) {
    Tree root(cWav_New());
    addChunk(root.get(), C_FOURCC('s', 'm', 'p', 'l'), c.bytes);
    EXPECT_EQ(cWav_GetSmpl(root.get()), nullptr) << c.name;
  }
  Tree none(cWav_New());
  EXPECT_EQ(cWav_GetSmpl(none.get()), nullptr);
}

// Duration

TEST(WavDuration, IsFramesOverRateInMilliseconds) {
  // 88200 bytes at 2 per frame are 44100 frames, one second at this rate. The stereo wave below
  // has 4000 / 2 = 2000 frames, and at 8000 per second they last 250 ms.
  Tree root = MakeWave(1, 44100, 16, Bytes(88200, 0));
  cError_SetError(0);
  EXPECT_DOUBLE_EQ(cWav_GetDuration(root.get()), 1000.0);
  EXPECT_EQ(cError_GetLastError(), kSuccess);
  Tree stereo = MakeWave(2, 8000, 8, Bytes(4000, 128));
  EXPECT_DOUBLE_EQ(cWav_GetDuration(stereo.get()), 250.0);
}

struct BrokenFormat {
  const char* name;
  cWavFormat format;
};

// The first two have a frame size of zero, from 0 channels or from 1 * 4 / 8 = 0, so no frame
// count can be divided out. The last has frames of 2 bytes but no rate.
const BrokenFormat kFramelessFormats[] = {
    {"NoChannels", {1, 0, 8000, 0, 0, 16}},
    {"NarrowerThanAByte", {1, 1, 8000, 0, 0, 4}},
    {"ZeroRate", {1, 1, 0, 0, 0, 16}},
};

TEST(WavDuration, RefusesWavesWithoutFramesOrRate) {
  for (const BrokenFormat& c : kFramelessFormats) {
    Tree root(cWav_New());
    cWav_SetInfo(root.get(), &c.format);
    const u8 bytes[4] = {};
    cWav_SetData(root.get(), bytes, 4);
    EXPECT_EQ(cWav_GetDuration(root.get()), 0.0) << c.name;
    EXPECT_EQ(cError_GetLastError(), kBadData) << c.name;
  }
  Tree noFormat(cWav_New());
  EXPECT_EQ(cWav_GetDuration(noFormat.get()), 0.0);
  EXPECT_EQ(cError_GetLastError(), kBadArgument);
  EXPECT_EQ(cWav_GetDuration(nullptr), 0.0);
  EXPECT_EQ(cError_GetLastError(), kBadArgument);
}

// Cutting

TEST(WavCut, RemovesTheFramesInclusive) {
  struct Case {
    const char* name;
    u16 channels;
    u16 bits;
    Bytes data;
    u32 first;
    u32 last;
    Bytes expected;
  };
  // Both first and last are removed: 1 to 3 of five mono bytes leaves the outer two. In the last
  // row 5 bytes are two 2-byte frames and one odd byte, which moves up behind the frame that
  // remains.
  const Case cases[] = {
      {"FirstFrameOfStereo16", 2, 16, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, {5, 6, 7, 8}},
      {"MiddleOfMono8", 1, 8, {1, 2, 3, 4, 5}, 1, 3, {1, 5}},
      {"LastFrameOfMono16", 1, 16, {1, 2, 3, 4}, 1, 1, {1, 2}},
      {"Everything", 2, 8, {1, 2, 3, 4}, 0, 1, {}},
      {"PartialFrameStays", 1, 16, {1, 2, 3, 4, 5}, 0, 0, {3, 4, 5}},
  };
  for (const Case& c : cases) {
    Tree root = MakeWave(c.channels, 8000, c.bits, c.data);
    cError_SetError(0);
    EXPECT_TRUE(cWav_Cut(root.get(), c.first, c.last)) << c.name;
    EXPECT_EQ(cError_GetLastError(), kSuccess) << c.name;
    EXPECT_EQ(ReadBytes(root.get()), c.expected) << c.name;
    // chunks[1] is the data chunk. Its full size has to follow the cut, and it counts the 8 bytes
    // of id and size as well.
    EXPECT_EQ(root->chunks[1]->sizeWithHeader, c.expected.size() + 8) << c.name;
  }
}

TEST(WavCut, RefusesBadRanges) {
  struct Case {
    const char* name;
    u32 first;
    u32 last;
  };
  // The wave has 8 / 2 = 4 frames, so 3 is the largest valid index. In the last row, last + 1
  // would wrap to 0 in 32 bits and could pass a careless range check.
  const Case cases[] = {
      {"LastBelowFirst", 2, 1},
      {"LastIsFrameCount", 0, 4},
      {"FarBeyond", 0xFFFFFFFEu, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    Tree root = MakeWave(1, 8000, 16, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_FALSE(cWav_Cut(root.get(), c.first, c.last)) << c.name;
    EXPECT_EQ(cError_GetLastError(), kBadArgument) << c.name;
    EXPECT_EQ(ReadBytes(root.get()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8})) << c.name;
  }
  EXPECT_FALSE(cWav_Cut(nullptr, 0, 0));
  EXPECT_EQ(cError_GetLastError(), kBadArgument);
  Tree noFormat(cWav_New());
  EXPECT_FALSE(cWav_Cut(noFormat.get(), 0, 0));
  EXPECT_EQ(cError_GetLastError(), kBadArgument);
}

TEST(WavCut, RefusesWavesWithoutFrames) {
  for (const BrokenFormat& c : kFramelessFormats) {
    if (c.format.samplesPerSec == 0) continue;  // cutting needs no rate
    Tree root(cWav_New());
    cWav_SetInfo(root.get(), &c.format);
    const u8 bytes[4] = {1, 2, 3, 4};
    cWav_SetData(root.get(), bytes, 4);
    EXPECT_FALSE(cWav_Cut(root.get(), 0, 0)) << c.name;
    EXPECT_EQ(cError_GetLastError(), kBadData) << c.name;
    EXPECT_EQ(ReadBytes(root.get()), (Bytes{1, 2, 3, 4})) << c.name;
  }
}

// Replacing

TEST(WavReplaceAt, CopiesTheSourceFromTheFrameOffset) {
  struct Case {
    const char* name;
    u32 offset;
    bool fits;
    Bytes expected;
  };
  // Offsets count frames. The source has 2 and the destination 4, so offset 2 just fits, while
  // offset 3 would end at frame 5. A source that does not fit is not shortened: the call fails and
  // changes nothing.
  const Case cases[] = {
      {"AtStart", 0, true, {9, 9, 9, 9, 5, 6, 7, 8}},
      {"AtEnd", 2, true, {1, 2, 3, 4, 9, 9, 9, 9}},
      {"PastEnd", 3, false, {1, 2, 3, 4, 5, 6, 7, 8}},
      // 0x40000000 frames of 4 bytes wrap to offset 0 in 32 bits.
      {"OffsetThatWrapsAround", 0x40000000u, false, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    Tree source = MakeWave(1, 8000, 16, {9, 9, 9, 9});
    Tree destination = MakeWave(1, 8000, 16, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(cWav_ReplaceAt(source.get(), destination.get(), c.offset), c.fits ? 1 : 0) << c.name;
    EXPECT_EQ(cError_GetLastError(), c.fits ? kSuccess : kBadArgument) << c.name;
    EXPECT_EQ(ReadBytes(destination.get()), c.expected) << c.name;
  }
}

TEST(WavReplaceAt, RefusesDifferentLayouts) {
  Tree destination = MakeWave(1, 8000, 16, {1, 2, 3, 4});
  Tree wider = MakeWave(2, 8000, 16, {9, 9});
  Tree narrower = MakeWave(1, 8000, 8, {9, 9});
  Tree otherRate = MakeWave(1, 22050, 16, {9, 9});
  EXPECT_FALSE(cWav_ReplaceAt(wider.get(), destination.get(), 0));
  EXPECT_FALSE(cWav_ReplaceAt(narrower.get(), destination.get(), 0));
  EXPECT_FALSE(cWav_ReplaceAt(nullptr, destination.get(), 0));
  EXPECT_FALSE(cWav_ReplaceAt(otherRate.get(), nullptr, 0));
  EXPECT_EQ(cError_GetLastError(), kBadArgument);
  EXPECT_EQ(ReadBytes(destination.get()), (Bytes{1, 2, 3, 4}));
  // Channels and bits must agree, but the sample rate need not: the source bytes are copied as
  // they are, and offset 1 starts at byte 2.
  EXPECT_TRUE(cWav_ReplaceAt(otherRate.get(), destination.get(), 1));
  EXPECT_EQ(ReadBytes(destination.get()), (Bytes{1, 2, 9, 9}));
}

// Records

TEST(WavTree, NewTreeIsEmptyAndListsAppend) {
  Tree root(cWav_New());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->chunkCount + root->listCount + root->chunksRead + root->type, 0u);
  cDlsList* list = cWav_AddList(&root->lists, &root->listCount);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(root->listCount, 1u);
  cDlsChunk* chunk = cWav_AddChunk(&list->chunks, &list->chunkCount);
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(list->chunkCount, 1u);
  // These calls have no result to check; the test passes if deleting null simply returns.
  cWav_Delete(nullptr);
  cWav_DeleteChunk(nullptr, 0);
  cWav_DeleteList(nullptr, 0);
}

TEST(WavTree, EditsSurviveARoundTripThroughAnImage) {
  Tree root = MakeWave(2, 22050, 16, Samples16({1, -1, 2, -2, 3, -3}));
  // Frame 1 is the pair 2, -2. Without it 4 samples of 2 bytes remain, which is the chunk size of
  // 8 checked at the end.
  ASSERT_TRUE(cWav_Cut(root.get(), 1, 1));
  Tree again = readImage(WrittenImage(root.get()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ReadSamples16(again.get()), (std::vector<s16>{1, -1, 3, -3}));
  cWavFormat* format = cWav_GetInfo(again.get());
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->channels, 2);
  EXPECT_EQ(format->samplesPerSec, 22050u);
  cMem_Free(format);
  EXPECT_EQ(cDls_GetChunk(again.get(), kData)->size, 8u);
}

}  // namespace
