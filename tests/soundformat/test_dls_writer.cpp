/*
 * Checks how a tree becomes a file image, how the predicted size relates to it, and how the pool
 * table of wave offsets is built. Trees are decoded from a ready image or put together with the
 * helpers below, then written and compared byte for byte or by the order of their top-level items.
 * Writing can change the tree, because a missing "ptbl" chunk is added to it, so a size asked for
 * before writing may differ from one asked for afterwards. Tests that read the error word clear it
 * before the failing call, so that an earlier code cannot pass for the expected one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dls_images.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsPtbl.h"
#include "sonakit/cError.h"

namespace {

using namespace dlstest;

constexpr u32 kPtbl = C_FOURCC('p', 't', 'b', 'l');
constexpr u32 kWvpl = C_FOURCC('w', 'v', 'p', 'l');

RootPtr read(const Bytes& image, bool lenient = false) {
  return RootPtr(cDlsDec(image.data(), static_cast<u32>(image.size()), lenient ? 1 : 0, nullptr));
}

Bytes write(cDlsRoot* root, cProgressCallback callback = nullptr) {
  u8* buffer = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cDls_GetFile(root, &buffer, &size, callback));
  // Frees the buffer once the copy below is made. A failed write is only recorded by the EXPECT
  // above; the null buffer and zero size then give an empty result.
  BlockPtr owner(buffer);
  return Bytes(buffer, buffer + size);
}

// The ids of the image's top-level items, "LIST type" for lists.
std::vector<std::string> topLevelItems(const Bytes& image) {
  std::vector<std::string> items;
  // Skips "RIFF", the size field and the form type, 4 bytes each.
  size_t at = 12;
  while (at + 8 <= image.size()) {
    const std::string id(image.begin() + at, image.begin() + at + 4);
    const u32 size = image[at + 4] | image[at + 5] << 8 | image[at + 6] << 16 | image[at + 7] << 24;
    items.push_back(
        id == "LIST" ? "LIST " + std::string(image.begin() + at + 8, image.begin() + at + 12) : id);
    // An odd chunk is followed by a pad byte that its size leaves out, so size 3 advances by 8 + 3
    // + 1 = 12. A list needs no such step, because its size already counts the pads inside it.
    at += 8 + size + (id == "LIST" ? 0 : size % 2);
  }
  return items;
}

cDlsChunk* addChunk(cDlsList* list, const char* id, const Bytes& data) {
  // This chunk merely points at the caller's bytes, hence the const_cast. The list receives a
  // copy, so callers can pass temporaries.
  cDlsChunk source{C_FOURCC(id[0], id[1], id[2], id[3]), static_cast<u32>(data.size() + 8),
                   static_cast<u32>(data.size()), const_cast<u8*>(data.data()), 0};
  return cDlsEdit_CopyChunk(&source, &list->chunks, &list->chunkCount);
}

cDlsList* addList(cDlsList* list, const char* type) {
  cDlsList* sublist = cDls_AddList(&list->lists, &list->listCount);
  sublist->type = C_FOURCC(type[0], type[1], type[2], type[3]);
  return sublist;
}

// The callback has no context argument, so the counts go into this shared vector, which a test
// must clear before it writes.
std::vector<u32> progress;
void recordProgress(u32 count) { progress.push_back(count); }

TEST(DlsWriterRoundTrip, ACanonicalCollectionIsWrittenBackByteForByte) {
  const Bytes image = collectionFixture();
  for (bool lenient : {false, true}) {
    RootPtr root = read(image, lenient);
    ASSERT_NE(root, nullptr);
    u32 predicted = 0;
    ASSERT_TRUE(cDls_GetFileSize(root.get(), &predicted));
    EXPECT_EQ(predicted, image.size());
    progress.clear();
    EXPECT_EQ(write(root.get(), recordProgress), image) << "lenient " << lenient;
    ASSERT_EQ(progress.size(), 32u);
    // The callback receives a running count, 1, 2, 3 and so on up to 32 for this collection, not a
    // percentage.
    for (u32 i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], i + 1);
  }
}

TEST(DlsWriterOrder, RootItemsAreWrittenChunksListsPoolTableWavePoolAndInfo) {
  // The items are added in an order unlike the file's, so the writer's own order shows: "vers"
  // moves ahead of the lists, and the pool table lands between "lins" and "INFO", with the wave
  // pool last.
  RootPtr root(cDls_New());
  addChunk(root.get(), "colh", le32({0}));
  addChunk(root.get(), "ptbl", le32({8, 0}));
  addChunk(root.get(), "vers", le32({1, 2}));
  addList(root.get(), "INFO");
  addList(root.get(), "lins");
  addList(root.get(), "wvpl");
  const Bytes image = write(root.get());
  EXPECT_EQ(topLevelItems(image), (std::vector<std::string>{"colh", "vers", "LIST lins", "ptbl",
                                                            "LIST INFO", "LIST wvpl"}));
  // The size field leaves out the 8 bytes of "RIFF" and itself.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 12),
            concat({text("RIFF"), le32({static_cast<u32>(image.size() - 8)}), text("DLS ")}));
}

TEST(DlsWriterOrder, FormTypeIsAlwaysDlsAndOnlyTheFirstPoolTableIsWritten) {
  RootPtr root(cDls_New());
  root->type = C_FOURCC('W', 'A', 'V', 'E');
  addChunk(root.get(), "ptbl", le32({8, 0}));
  addChunk(root.get(), "ptbl", le32({8, 0, 0}));
  addList(root.get(), "wvpl");
  u32 predicted = 0;
  // Asked before writing, while the tree holds both tables. The second takes 8 + 12 = 20 bytes
  // that the image will not have.
  ASSERT_TRUE(cDls_GetFileSize(root.get(), &predicted));
  const Bytes image = write(root.get());
  EXPECT_EQ(std::string(image.begin() + 8, image.begin() + 12), "DLS ");
  EXPECT_EQ(topLevelItems(image), (std::vector<std::string>{"ptbl", "LIST wvpl"}));
  // The size counts every table as the tree stands.
  EXPECT_EQ(predicted, image.size() + 8 + 12);
}

TEST(DlsWriterItems, OddChunksArePaddedAndListSizesCountThePads) {
  RootPtr root(cDls_New());
  cDlsList* lins = addList(root.get(), "lins");
  addChunk(lins, "abcd", text("xyz"));
  addChunk(addList(lins, "ins "), "efgh", text("q"));
  const Bytes image = write(root.get());
  // The inner list's size is 4 + 8 + 1 + 1 = 14, and the outer one's is 4 + 12 + 22 = 38, pads
  // included. The table at the end was never added by the test: the writer supplies an empty one
  // even when there is no wave pool.
  const Bytes expected = riff(
      "DLS ", {list("lins", {chunk("abcd", text("xyz")), list("ins ", {chunk("efgh", text("q"))})}),
               chunk("ptbl", le32({8, 0}))});
  EXPECT_EQ(image, expected);
  // "abcd": 8 + 3 + 1 bytes with size field 3.
  EXPECT_EQ(Bytes(image.begin() + 24, image.begin() + 36),
            concat({text("abcd"), le32({3}), text("xyz"), Bytes{0}}));
}

TEST(DlsWriterErrors, MissingArgumentsFailAndHandNothingOut) {
  cError_SetError(0);
  u8* buffer = nullptr;
  // An arbitrary value that has to survive the failing call.
  u32 size = 7;
  EXPECT_FALSE(cDls_GetFile(nullptr, &buffer, &size, nullptr));
  EXPECT_EQ(cError_GetLastError(), 0x2100080u);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 7u);
  EXPECT_FALSE(cDls_GetFileSize(nullptr, &size));
  RootPtr root(cDls_New());
  EXPECT_FALSE(cDls_GetFileSize(root.get(), nullptr));
  EXPECT_TRUE(cDls_GetFileSize(root.get(), &size));
  // A new root is just the 12-byte header; no pool table is counted, because nothing has been
  // written yet.
  EXPECT_EQ(size, 12u);
}

TEST(DlsWriterErrors, AChunkWithASizeButNoDataIsRefused) {
  RootPtr root(cDls_New());
  cDlsList* wave = addList(addList(root.get(), "wvpl"), "wave");
  cDlsChunk* data = cDls_AddChunk(&wave->chunks, &wave->chunkCount);
  data->id = C_FOURCC('d', 'a', 't', 'a');
  data->size = 16;
  cError_SetError(0);
  u8* buffer = nullptr;
  u32 size = 7;
  EXPECT_FALSE(cDls_GetFile(root.get(), &buffer, &size, nullptr));
  EXPECT_EQ(cError_GetLastError(), 0x2100100u);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 7u);
  // Without a size, the missing data pointer is acceptable and the same tree can be written.
  data->size = 0;
  // The file header, then the pool table with one entry (8 + 12), the "wvpl" and "wave" list
  // headers, and the empty data chunk: 64 bytes.
  EXPECT_EQ(write(root.get()).size(), 12u + 8 + 12 + 12 + 12 + 8u);
}

TEST(DlsWriterErrors, ImagesBeyondFourGigabytesAreRefusedWithoutWrapping) {
  // The chunk claims far more bytes than it holds; the writer must refuse
  // from the sizes alone, before touching the data.
  u8 few[4] = {};
  RootPtr root(cDls_New());
  cDlsList* lins = addList(root.get(), "lins");
  // Together the two sizes pass 2^32, and a 32-bit sum of them would wrap to 0x10, a small and
  // plausible number.
  for (u32 size : {0xFFFFFFF0u, 0x20u}) {
    cDlsChunk* chunk = cDls_AddChunk(&lins->chunks, &lins->chunkCount);
    chunk->id = C_FOURCC('b', 'i', 'g', ' ');
    chunk->size = size;
    chunk->data = few;
  }
  u32 size = 7;
  EXPECT_FALSE(cDlsPtbl_GetBufferSize(lins, &size));
  EXPECT_FALSE(cDls_GetFileSize(root.get(), &size));
  EXPECT_EQ(size, 7u);
  cError_SetError(0);
  u8* buffer = nullptr;
  EXPECT_FALSE(cDls_GetFile(root.get(), &buffer, &size, nullptr));
  // The same word as C_ERROR(cMODULE_DLS, cKIND_NO_MEMORY).
  EXPECT_EQ(cError_GetLastError(), 0x2100001u);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 7u);
  // The array lives on the stack, so it has to be detached before the root releases its chunks.
  for (u32 i = 0; i < lins->chunkCount; ++i) lins->chunks[i]->data = nullptr;
}

TEST(DlsPoolTable, TheWriterAddsACurrentTableBeforeTheWavePool) {
  RootPtr root(cDls_New());
  addChunk(root.get(), "colh", le32({0}));
  cDlsList* pool = addList(root.get(), "wvpl");
  cDlsList* first = addList(pool, "wave");
  addChunk(first, "data", Bytes(80, 1));  // 12 + 8 + 80 = 100 bytes
  cDlsList* second = addList(pool, "wave");
  addChunk(second, "data", Bytes(37, 2));  // 12 + 8 + 37 + 1 = 58 bytes
  u32 length = 0;
  ASSERT_TRUE(cDlsPtbl_GetBufferSize(first, &length));
  EXPECT_EQ(length, 100u);
  ASSERT_TRUE(cDlsPtbl_GetBufferSize(second, &length));
  EXPECT_EQ(length, 58u);

  const Bytes image = write(root.get());
  EXPECT_EQ(topLevelItems(image), (std::vector<std::string>{"colh", "ptbl", "LIST wvpl"}));
  // The table starts at 24, after the 12-byte header and the 12 bytes of "colh". Its 16 data bytes
  // are the header size 8, the cue count 2 and the offsets 0 and 100; the second offset is the
  // length of the first wave.
  EXPECT_EQ(Bytes(image.begin() + 24, image.begin() + 24 + 24),
            concat({text("ptbl"), le32({16, 8, 2, 0, 100})}));
  // The tree now holds the table, so the size matches the image.
  u32 predicted = 0;
  ASSERT_TRUE(cDls_GetFileSize(root.get(), &predicted));
  EXPECT_EQ(predicted, image.size());
  // Offsets lead from the byte after the pool's type to each wave's LIST.
  const size_t poolStart = 48 + 12;
  // The table ends at 24 + 8 + 16 = 48, and 12 more bytes pass the pool's "LIST", size and type.
  EXPECT_EQ(std::string(image.begin() + poolStart + 100, image.begin() + poolStart + 104), "LIST");
}

TEST(DlsPoolTable, UpdateResizesTheTableAndCountsOnlyWaveLists) {
  RootPtr root(cDls_New());
  EXPECT_FALSE(cDlsPtbl_UpdatePtbl(nullptr));
  // Without a wave pool the update fails but leaves an empty table.
  EXPECT_FALSE(cDlsPtbl_UpdatePtbl(root.get()));
  cDlsChunk* ptbl = cDls_GetChunk(root.get(), kPtbl);
  ASSERT_NE(ptbl, nullptr);
  EXPECT_EQ(Bytes(ptbl->data, ptbl->data + ptbl->size), le32({8, 0}));

  cDlsList* pool = addList(root.get(), "wvpl");
  addChunk(pool, "junk", Bytes(10, 0));
  for (int i = 0; i < 3; ++i) addChunk(addList(pool, "wave"), "data", Bytes(4, 0));
  ASSERT_TRUE(cDlsPtbl_UpdatePtbl(root.get()));
  // Fetched again instead of trusting the pointer from before the table grew from 8 to 20 bytes.
  ptbl = cDls_GetChunk(root.get(), kPtbl);
  // Each wave takes 12 + 8 + 4 = 24 bytes, which spaces the offsets; the "junk" chunk gets no
  // entry.
  EXPECT_EQ(Bytes(ptbl->data, ptbl->data + ptbl->size), le32({8, 3, 0, 24, 48}));
  EXPECT_EQ(ptbl->sizeWithHeader, 28u);
  EXPECT_EQ(root->chunkCount, 1u);
  EXPECT_EQ(cDls_GetDlsList(root.get(), kWvpl), pool);
}

TEST(DlsPoolTable, EntriesAreReadAndWrittenOnlyInsideTheChunk) {
  struct Case {
    const char* name;
    const char* id;
    Bytes data;
    u32 index;
    // Reading the cue count needs only the 8 header bytes. An entry needs an index below that
    // count and also its own four bytes inside the chunk.
    bool cueOk;
    bool entryOk;
  } cases[] = {
      {"first of two", "ptbl", le32({8, 2, 11, 22}), 0, true, true},
      {"last of two", "ptbl", le32({8, 2, 11, 22}), 1, true, true},
      {"index equal to the cue count", "ptbl", le32({8, 2, 11, 22}), 2, true, false},
      {"cue count beyond the chunk", "ptbl", le32({8, 5, 11}), 1, true, false},
      {"huge cue count", "ptbl", le32({8, 0xFFFFFFFF, 11}), 0x40000000, true, false},
      {"header only", "ptbl", le32({8, 0}), 0, true, false},
      {"short chunk", "ptbl", Bytes(7, 0), 0, false, false},
      {"other id", "pbtl", le32({8, 2, 11, 22}), 0, false, false},
  };
  // With a count of 5 in 12 bytes, entry 1 would start at 8 + 4 = 12, just past the end. Index
  // 0x40000000 times 4 wraps to 0 in 32 bits and would land on entry 0 if the product were not
  // guarded.
  for (const auto& c : cases) {
    // The setter writes through this copy, which leaves c.data as the reference for the refused
    // cases.
    Bytes data = c.data;
    cDlsChunk ptbl{C_FOURCC(c.id[0], c.id[1], c.id[2], c.id[3]), 0, static_cast<u32>(data.size()),
                   data.data(), 0};
    u32 cue = 0;
    EXPECT_EQ(cDlsPtbl_GetCue(&ptbl, &cue), c.cueOk) << c.name;
    u32 offset = 0;
    EXPECT_EQ(cDlsPtbl_GetOffset(&ptbl, c.index, &offset), c.entryOk) << c.name;
    EXPECT_EQ(cDlsPtbl_SetOffset(&ptbl, c.index, 0xABCD), c.entryOk) << c.name;
    if (c.entryOk) {
      EXPECT_EQ(offset, c.index == 0 ? 11u : 22u) << c.name;
      ASSERT_TRUE(cDlsPtbl_GetOffset(&ptbl, c.index, &offset));
      EXPECT_EQ(offset, 0xABCDu) << c.name;
    } else {
      EXPECT_EQ(data, c.data) << c.name;
    }
  }
  EXPECT_FALSE(cDlsPtbl_GetCue(nullptr, nullptr));
  EXPECT_FALSE(cDlsPtbl_SetOffset(nullptr, 0, 0));
  u32 size = 0;
  EXPECT_FALSE(cDlsPtbl_GetBufferSize(nullptr, &size));
}

}  // namespace
