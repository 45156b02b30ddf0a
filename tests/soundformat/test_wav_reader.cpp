#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sonakit/cBuffer.h"
#include "sonakit/cError.h"
#include "sonakit/cWavDec.h"
#include "wav_support.h"

using namespace wavtest;

namespace {

constexpr u32 kNotAWave = 0x02310800;
constexpr u32 kTruncatedHeader = 0x02310801;

Bytes minimalBody() {
  return Image().Chunk("fmt ", FmtBytes(1, 8000, 8)).Chunk("data", {}).bytes();
}

Tree decode(const Bytes& image, bool lenient) {
  return Tree(cWavDec(image.data(), static_cast<u32>(image.size()), lenient ? 1 : 0, nullptr));
}

struct ReaderCase {
  const char* name;
  Bytes image;
  const char* strict;   // tree read in strict mode, or nullptr when it fails
  const char* lenient;  // tree read in lenient mode, or nullptr when it fails
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

std::vector<ReaderCase> readerCases() {
  const Bytes fmt = Image().Chunk("fmt ", FmtBytes(1, 8000, 8)).bytes();
  const Bytes info = Image().Chunk("INAM", {'a', 'b', 'c', 'd', 'e', 0}).bytes();
  return {
      {"MinimalFile", Riff(minimalBody()), "fmt :16 data:0", "fmt :16 data:0"},
      {"RiffSizeTooLarge", Riff(minimalBody(), 40), nullptr, "fmt :16 data:0"},
      {"RiffSizeTooSmall", Riff(minimalBody(), 20), nullptr, "fmt :16 data:0"},
      {"OtherFormType", Riff(minimalBody(), -1, "AVI "), nullptr, "fmt :16 data:0"},
      {"NotRiff", Image().Code("RIFX").U32(36).Code("WAVE").Raw(minimalBody()).bytes(), nullptr,
       nullptr},
      {"ShorterThanHeader", Image().Code("RIFF").U32(0).bytes(), nullptr, nullptr},
      {"HeaderOnly", Riff({}), "", ""},
      {"OddChunkWithPadByte", Riff(Image().Raw(fmt).Chunk("data", {1, 2, 3}).bytes()),
       "fmt :16 data:3p", "fmt :16 data:3p"},
      {"OddChunkFollowedByNonZeroByte",
       Riff(Image().Chunk("junk", {1, 2, 3}, false).Chunk("data", {9}, false).bytes()),
       "junk:3 data:1", "junk:3 data:1"},
      {"DataLongerThanImage",
       Riff(Image().Raw(fmt).Code("data").U32(100).Raw({1, 2, 3, 4}).bytes()), "fmt :16 data:4",
       "fmt :16 data:4"},
      {"ListBetweenChunks", Riff(Image().Raw(fmt).List("INFO", info).Chunk("data", {5, 6}).bytes()),
       "fmt :16 data:2 LIST(INFO)[INAM:6]", "fmt :16 data:2 LIST(INFO)[INAM:6]"},
      {"NestedLists",
       Riff(Image().List("adtl", Image().List("INFO", info).Chunk("note", {1}).bytes()).bytes()),
       "LIST(adtl)[note:1p LIST(INFO)[INAM:6]]", "LIST(adtl)[note:1p LIST(INFO)[INAM:6]]"},
      {"ListLongerThanImageIsNotEntered",
       Riff(Image().Code("LIST").U32(1000).Chunk("data", {1, 2}).bytes()), "data:2", "data:2"},
      {"ListWithoutType", Riff(Image().Code("LIST").U32(0).bytes()), nullptr, ""},
      {"ListSizeBelowItsType",
       Riff(Image().Code("LIST").U32(2).Code("INFO").Chunk("data", {1, 2}).bytes()),
       "data:2 LIST(INFO)[]", "data:2 LIST(INFO)[]"},
      {"ChunkInListReachingPastIt",
       Riff(Image().Code("LIST").U32(12).Code("INFO").Chunk("INAM", {1, 2, 3, 4, 5, 6}).bytes()),
       "LIST(INFO)[INAM:6]", "LIST(INFO)[INAM:6]"},
      {"FmtChunkOfSizeZero", Riff(Image().Chunk("fmt ", {}).Chunk("data", {1, 2, 3, 4}).bytes()),
       nullptr, ""},
      {"FmtChunkShorterThanTheFormat",
       Riff(Image().Chunk("data", {1, 2}).Chunk("fmt ", Bytes(14, 1)).bytes()), nullptr, "data:2"},
      {"FmtChunkCutShortByTheImageEnd",
       Riff(Image().Code("fmt ").U32(16).Raw(Bytes(10, 1)).bytes()), nullptr, ""},
      {"ShortChunkNamedFmtInAList",
       Riff(Image().Raw(fmt).List("INFO", Image().Chunk("fmt ", {1, 2}).bytes()).bytes()),
       "fmt :16 LIST(INFO)[fmt :2]", "fmt :16 LIST(INFO)[fmt :2]"},
      {"TruncatedChunkHeader", Riff(Image().Raw(fmt).Code("data").U16(4).bytes()), nullptr,
       "fmt :16"},
      {"TruncatedListHeaderInList",
       Riff(Image().Code("LIST").U32(10).Code("INFO").Code("LIST").U16(1).bytes()), nullptr,
       "LIST(INFO)[]"},
  };
}

class WavReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(WavReaderCases, StrictMode) {
  const ReaderCase& c = GetParam();
  Tree root = decode(c.image, false);
  if (c.strict == nullptr) {
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(cError_GetLastError(), kNotAWave);
  } else {
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Describe(root.get()), c.strict);
    EXPECT_EQ(root->type, C_FOURCC('W', 'A', 'V', 'E'));
  }
}

TEST_P(WavReaderCases, LenientMode) {
  const ReaderCase& c = GetParam();
  Tree root = decode(c.image, true);
  if (c.lenient == nullptr) {
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(cError_GetLastError(), kNotAWave);
  } else {
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Describe(root.get()), c.lenient);
  }
}

INSTANTIATE_TEST_SUITE_P(Images, WavReaderCases, ::testing::ValuesIn(readerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WavReader, RecordsSizesAndCountsAsRead) {
  const Bytes image = Riff(Image()
                               .Chunk("fmt ", FmtBytes(2, 44100, 16))
                               .List("INFO", Image().Chunk("INAM", {'x', 0}).bytes())
                               .Chunk("data", {1, 2, 3, 4})
                               .bytes());
  Tree root = decode(image, false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->size, image.size() - 8 - 4);
  EXPECT_EQ(root->chunksRead, 3u);
  EXPECT_EQ(root->lists[0]->size, 4u + 10u + 8u);
  EXPECT_EQ(root->chunks[1]->sizeWithHeader, 12u);
  EXPECT_EQ(Bytes(root->chunks[1]->data, root->chunks[1]->data + 4), (Bytes{1, 2, 3, 4}));
}

TEST(WavReader, LenientTailKeepsTheFailingReadsCode) {
  const Bytes image = Riff(Image().Chunk("data", {1, 2}).Code("junk").bytes());
  cError_SetError(0);
  Tree root = decode(image, true);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Describe(root.get()), "data:2");
  EXPECT_EQ(cError_GetLastError(), kTruncatedHeader);
}

TEST(WavReader, DeeplyNestedListsAreBoundedNotOverflowed) {
  // A thousand nested lists: reading stays bounded and the tree is shallow
  // enough to walk and delete.
  const int depth = 1000;
  Bytes body = Image().Chunk("data", {1, 2}).bytes();
  for (int i = 0; i < depth; ++i) body = Image().List("deep", body).bytes();
  for (bool lenient : {false, true}) {
    Tree root = decode(Riff(body), lenient);
    ASSERT_NE(root, nullptr);
    int levels = 0;
    for (const cDlsList* list = root.get(); list->listCount > 0; list = list->lists[0]) ++levels;
    EXPECT_GT(levels, 8);
    EXPECT_LE(levels, 64);
  }
}

std::vector<u32> progressSeen;
void recordProgress(u32 value) { progressSeen.push_back(value); }

TEST(WavReader, ReportsBytesStillUnreadToTheCallback) {
  const Bytes image = Riff(minimalBody());
  progressSeen.clear();
  Tree root(cWavDec(image.data(), static_cast<u32>(image.size()), 0, recordProgress));
  cBuffer_SetCallBack(nullptr);
  ASSERT_NE(root, nullptr);
  ASSERT_FALSE(progressSeen.empty());
  for (size_t i = 1; i < progressSeen.size(); ++i) EXPECT_LT(progressSeen[i], progressSeen[i - 1]);
  EXPECT_EQ(progressSeen.back(), 0u);
}

TEST(WavReader, NullImageIsNotAWave) {
  EXPECT_EQ(cWavDec(nullptr, 44, 1, nullptr), nullptr);
  EXPECT_EQ(cError_GetLastError(), kNotAWave);
}

// Writer

TEST(WavWriter, RewritesAFileInCanonicalOrderByteForByte) {
  const Bytes image = Riff(Image()
                               .Chunk("fmt ", FmtBytes(1, 22050, 8))
                               .Chunk("data", {1, 2, 3})
                               .List("INFO", Image().Chunk("INAM", {'a', 0}).bytes())
                               .bytes());
  Tree root = decode(image, false);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(WrittenImage(root.get()), image);
}

TEST(WavWriter, PlacesChunksBeforeListsAndPadsOddChunks) {
  const Bytes info = Image().Chunk("INAM", {'a', 0}).bytes();
  const Bytes read = Riff(Image()
                              .Chunk("fmt ", FmtBytes(1, 22050, 8))
                              .List("INFO", info)
                              .Chunk("junk", {1}, false)
                              .Chunk("data", {1, 2, 3}, false)
                              .bytes(),
                          -1, "AVI ");
  const Bytes expected = Riff(Image()
                                  .Chunk("fmt ", FmtBytes(1, 22050, 8))
                                  .Chunk("junk", {1})
                                  .Chunk("data", {1, 2, 3})
                                  .List("INFO", info)
                                  .bytes());
  Tree root = decode(read, true);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(WrittenImage(root.get()), expected);
}

TEST(WavWriter, EditedChunkThatBecameEvenGetsNoPadByte) {
  const Bytes read =
      Riff(Image().Chunk("fmt ", FmtBytes(1, 8000, 8)).Chunk("data", {1, 2, 3}).bytes());
  Tree root = decode(read, false);
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(cWav_Cut(root.get(), 0, 0));
  const Bytes expected =
      Riff(Image().Chunk("fmt ", FmtBytes(1, 8000, 8)).Chunk("data", {2, 3}).bytes());
  EXPECT_EQ(WrittenImage(root.get()), expected);
}

TEST(WavWriter, WritesAMissingSublistAsAnEmptyList) {
  Tree root(cWav_New());
  cDlsList* list = cWav_AddList(&root->lists, &root->listCount);
  ASSERT_NE(list, nullptr);
  cMem_Free(list);
  root->lists[0] = nullptr;
  EXPECT_EQ(WrittenImage(root.get()), Riff(Image().Code("LIST").U32(0).bytes()));
}

std::vector<u32> chunksWritten;
void recordChunks(u32 value) { chunksWritten.push_back(value); }

TEST(WavWriter, CountsEveryChunkWrittenAtAnyLevel) {
  const Bytes image =
      Riff(Image()
               .Chunk("fmt ", FmtBytes(1, 8000, 8))
               .Chunk("data", {})
               .List("INFO", Image().Chunk("INAM", {'a', 0}).Chunk("ICMT", {'b', 0}).bytes())
               .bytes());
  Tree root = decode(image, false);
  ASSERT_NE(root, nullptr);
  chunksWritten.clear();
  u8* written = nullptr;
  u32 size = 0;
  ASSERT_TRUE(cWav_GetFile(root.get(), &written, &size, recordChunks));
  cMem_Free(written);
  EXPECT_EQ(chunksWritten, (std::vector<u32>{1, 2, 3, 4}));
}

TEST(WavWriter, RefusesAChunkWithASizeButNoData) {
  Tree root(cWav_New());
  cDlsList* list = cWav_AddList(&root->lists, &root->listCount);
  cDlsChunk* data = cWav_AddChunk(&list->chunks, &list->chunkCount);
  data->id = C_FOURCC('d', 'a', 't', 'a');
  data->size = 4;
  u8* image = nullptr;
  u32 size = 0;
  EXPECT_FALSE(cWav_GetFile(root.get(), &image, &size, nullptr));
  EXPECT_EQ(cError_GetLastError(), 0x02300100u);
  EXPECT_EQ(image, nullptr);
}

TEST(WavWriter, RefusesAMissingTree) {
  u8* image = nullptr;
  u32 size = 0;
  EXPECT_FALSE(cWav_GetFile(nullptr, &image, &size, nullptr));
  EXPECT_EQ(cError_GetLastError(), 0x02300080u);
}

}  // namespace
