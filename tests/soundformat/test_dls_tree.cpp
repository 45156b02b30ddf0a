/*
 * Exercises the tree of lists and chunks on small hand-built trees: creating, searching, removing,
 * reordering and copying records, and the texts kept in INFO lists. The helpers append records
 * through the library's own calls, and the tests then compare the order of ids or types, or walk
 * two trees side by side. A unique_ptr with a custom deleter owns each root, and the root owns
 * what was added below it, so the raw pointers the helpers return must not be freed and end with
 * the root. Where two functions do the same job under different names, both go through the same
 * checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sonakit/cDls.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

constexpr u32 kInfo = C_FOURCC('I', 'N', 'F', 'O');
constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');

// Appends an empty chunk and fills it through cDls_CopyChunk. The chunk must get its own copy of
// the bytes, because the argument is usually a temporary string that is gone after the call.
cDlsChunk* addChunk(cDlsList* list, u32 id, const std::string& bytes) {
  cDlsChunk* chunk = cDls_AddChunk(&list->chunks, &list->chunkCount);
  EXPECT_NE(chunk, nullptr);
  // The size with header adds the 8 bytes of id and size in front of the data, so "abc" gives 11
  // and 3. The const_cast is needed because the data field points to non-const bytes.
  cDlsChunk source{id, static_cast<u32>(bytes.size() + 8), static_cast<u32>(bytes.size()),
                   reinterpret_cast<u8*>(const_cast<char*>(bytes.data())), 0};
  EXPECT_TRUE(cDls_CopyChunk(&source, chunk));
  return chunk;
}

cDlsList* addList(cDlsList* list, u32 type) {
  cDlsList* sublist = cDls_AddList(&list->lists, &list->listCount);
  EXPECT_NE(sublist, nullptr);
  sublist->type = type;
  return sublist;
}

// Returns the whole sequence, so one comparison covers the order and the number of the sublists.
std::vector<u32> sublistTypes(const cDlsList* list) {
  std::vector<u32> types;
  for (u32 i = 0; i < list->listCount; ++i) types.push_back(list->lists[i]->type);
  return types;
}

std::vector<u32> chunkIds(const cDlsList* list) {
  std::vector<u32> ids;
  for (u32 i = 0; i < list->chunkCount; ++i) ids.push_back(list->chunks[i]->id);
  return ids;
}

// Releases the tree even when a failed ASSERT leaves the test early.
struct RootDeleter {
  void operator()(cDlsRoot* root) const { cDls_Delete(root); }
};
using RootPtr = std::unique_ptr<cDlsRoot, RootDeleter>;

RootPtr newRoot() {
  RootPtr root(cDls_New());
  EXPECT_NE(root, nullptr);
  return root;
}

// Each tag serves as a chunk id or as a list type, depending on the test. Four equal letters read
// the same in either byte order.
constexpr u32 A = C_FOURCC('A', 'A', 'A', 'A');
constexpr u32 B = C_FOURCC('B', 'B', 'B', 'B');
constexpr u32 C = C_FOURCC('C', 'C', 'C', 'C');

TEST(DlsTreeRecords, NewRecordsAreZeroAndDeleteReleasesEverythingBelow) {
  RootPtr root = newRoot();
  EXPECT_EQ(root->type, 0u);
  EXPECT_EQ(root->chunkCount, 0u);
  EXPECT_EQ(root->listCount, 0u);
  EXPECT_EQ(root->chunks, nullptr);
  EXPECT_EQ(root->chunksRead, 0u);
  // Chunks on three levels, one of them without data, give the deletion something to release at
  // each depth.
  cDlsList* outer = addList(root.get(), A);
  addChunk(outer, B, "xyz");
  addChunk(addList(outer, C), B, "");
  addChunk(root.get(), C, "data");
  // Deleting the root releases every record; the leak checker confirms it.
  cDls_Delete(nullptr);
  // Null is accepted even together with a count of 3, so the count must not be followed in that
  // case.
  cDls_DeleteList(nullptr, 3);
  cDls_DeleteChunk(nullptr, 3);
  cDlsChunk* loose = cDls_NewChunk();
  cDlsList* looseList = cDls_NewList();
  ASSERT_TRUE(loose && looseList);
  EXPECT_EQ(loose->size, 0u);
  EXPECT_EQ(loose->data, nullptr);
  EXPECT_EQ(looseList->listCount, 0u);
  // These records have no data, chunks or sublists, so freeing the single block is enough; with a
  // filled record this would leak what hangs on it.
  cMem_Free(loose);
  cMem_Free(looseList);
}

TEST(DlsTreeSearch, GetFindsTheFirstMatchAndAliasesAgree) {
  RootPtr root = newRoot();
  // Both chunks have id A and both lists type B, so only the order of adding tells the right
  // answer from the wrong one.
  cDlsChunk* first = addChunk(root.get(), A, "1");
  addChunk(root.get(), A, "2");
  cDlsList* firstList = addList(root.get(), B);
  addList(root.get(), B);
  EXPECT_EQ(cDls_GetChunk(root.get(), A), first);
  EXPECT_EQ(cDls_GetDlsChunk(root.get(), A), first);
  EXPECT_EQ(cDls_GetDlsList(root.get(), B), firstList);
  EXPECT_EQ(cDls_GetList(root.get(), B), firstList);
  EXPECT_EQ(cDls_GetChunk(root.get(), C), nullptr);
  EXPECT_EQ(cDls_GetDlsList(root.get(), C), nullptr);
  EXPECT_EQ(cDls_GetChunk(nullptr, A), nullptr);
  EXPECT_EQ(cDls_GetDlsList(nullptr, B), nullptr);
}

// The four functions share one signature, so the table needs only a flag that tells whether the
// records are lists or chunks.
TEST(DlsTreeRemoval, RemoveByIndexShiftsTheRestAndRejectsBadIndexes) {
  using Remove = cBool (*)(cDlsList*, u32);
  struct Case {
    const char* name;
    Remove remove;
    bool lists;
  } cases[] = {{"RemoveChunk", cDls_RemoveChunk, false},
               {"RemoveDlsChunk", cDls_RemoveDlsChunk, false},
               {"RemoveDlsList", cDls_RemoveDlsList, true},
               {"RemoveList", cDls_RemoveList, true}};
  for (const auto& c : cases) {
    RootPtr root = newRoot();
    for (u32 id : {A, B, C}) {
      if (c.lists) {
        // The sublist gets a chunk of its own, so removing it must also release what lies below.
        addChunk(addList(root.get(), id), id, "content");
      } else {
        addChunk(root.get(), id, "content");
      }
    }
    auto order = [&] { return c.lists ? sublistTypes(root.get()) : chunkIds(root.get()); };
    // Index 3 is one past the last of three records. A refused call must leave the order as it
    // was.
    EXPECT_FALSE(c.remove(root.get(), 3)) << c.name;
    EXPECT_FALSE(c.remove(nullptr, 0)) << c.name;
    EXPECT_EQ(order(), (std::vector<u32>{A, B, C})) << c.name;
    EXPECT_TRUE(c.remove(root.get(), 1)) << c.name;
    EXPECT_EQ(order(), (std::vector<u32>{A, C})) << c.name;
    // After B has gone, index 1 means C; index 0 then takes A, and the last call finds nothing
    // left and returns false.
    EXPECT_TRUE(c.remove(root.get(), 1)) << c.name;
    EXPECT_TRUE(c.remove(root.get(), 0)) << c.name;
    EXPECT_FALSE(c.remove(root.get(), 0)) << c.name;
  }
}

TEST(DlsTreeRemoval, RemoveListByTypeTakesTheFirstAndIsTrueWhenThereIsNone) {
  RootPtr root = newRoot();
  addList(root.get(), A);
  addList(root.get(), B);
  addList(root.get(), A);
  // With no list of type C the wanted state already holds, so the call returns true and changes
  // nothing. The result therefore does not tell whether something was removed.
  EXPECT_TRUE(cDls_RemoveListByType(root.get(), C));
  EXPECT_EQ(sublistTypes(root.get()), (std::vector<u32>{A, B, A}));
  EXPECT_TRUE(cDls_RemoveListByType(root.get(), A));
  EXPECT_EQ(sublistTypes(root.get()), (std::vector<u32>{B, A}));
}

TEST(DlsTreeOrder, MoveLastListInsertsTheLastSublistAtAPosition) {
  // C is the last sublist and the one that moves: position 0 gives C, A, B and position 1 gives A,
  // C, B. Position 2 is where C already stands, which succeeds; 3 equals the count and is refused.
  struct Case {
    u32 position;
    cBool result;
    std::vector<u32> order;
  } cases[] = {{0, 1, {C, A, B}}, {1, 1, {A, C, B}}, {2, 1, {A, B, C}}, {3, 0, {A, B, C}}};
  for (const auto& c : cases) {
    RootPtr root = newRoot();
    for (u32 type : {A, B, C}) addList(root.get(), type);
    EXPECT_EQ(cDls_MoveLastList(root.get(), c.position), c.result) << c.position;
    EXPECT_EQ(sublistTypes(root.get()), c.order) << c.position;
  }
  EXPECT_FALSE(cDls_MoveLastList(nullptr, 0));
}

// Walks two trees in step and requires equal contents in separate records. A failed ASSERT leaves
// only the current call and not the whole test, but the counts are compared before the loops, so b
// is not indexed past its own records.
void expectSameTree(const cDlsList* a, const cDlsList* b) {
  ASSERT_EQ(a->type, b->type);
  ASSERT_EQ(a->size, b->size);
  ASSERT_EQ(a->chunkCount, b->chunkCount);
  ASSERT_EQ(a->listCount, b->listCount);
  for (u32 i = 0; i < a->chunkCount; ++i) {
    const cDlsChunk* x = a->chunks[i];
    const cDlsChunk* y = b->chunks[i];
    EXPECT_NE(x, y);
    EXPECT_EQ(x->id, y->id);
    EXPECT_EQ(x->size, y->size);
    EXPECT_EQ(x->sizeWithHeader, y->sizeWithHeader);
    EXPECT_EQ(x->padded, y->padded);
    // An empty chunk may have a null data pointer; two of those would be equal and fail the test
    // for separate blocks.
    if (x->size != 0) {
      EXPECT_NE(x->data, y->data);
      EXPECT_EQ(std::memcmp(x->data, y->data, x->size), 0);
    }
  }
  for (u32 i = 0; i < a->listCount; ++i) {
    EXPECT_NE(a->lists[i], b->lists[i]);
    expectSameTree(a->lists[i], b->lists[i]);
  }
}

TEST(DlsTreeCopies, CopyListMakesADeepCopyInNewBlocks) {
  RootPtr root = newRoot();
  cDlsList* source = addList(root.get(), A);
  // The size here and the padded flag below are set by hand, so that a copy which left these
  // fields at zero would be noticed.
  source->size = 40;
  addChunk(source, B, "abc")->padded = 1;
  addChunk(source, C, "");
  cDlsList* inner = addList(source, C);
  addChunk(inner, A, "deep");
  addList(inner, B);

  // Added with type 0, so type A can only come from the copy.
  cDlsList* copy = addList(root.get(), 0);
  ASSERT_TRUE(cDls_CopyList(source, copy));
  expectSameTree(source, copy);
  EXPECT_EQ(copy->chunkCount, 2u);
  EXPECT_EQ(copy->listCount, 1u);

  // Creates the new record itself and appends it to the given array, which already holds the
  // source and the first copy; hence the count of 3.
  cDlsList* appended = cDlsEdit_CopyList(source, &root->lists, &root->listCount);
  ASSERT_NE(appended, nullptr);
  EXPECT_EQ(root->listCount, 3u);
  expectSameTree(source, appended);

  cDlsChunk* chunkCopy = cDlsEdit_CopyChunk(source->chunks[0], &root->chunks, &root->chunkCount);
  ASSERT_NE(chunkCopy, nullptr);
  EXPECT_EQ(root->chunkCount, 1u);
  EXPECT_EQ(std::memcmp(chunkCopy->data, "abc", 3), 0);
  EXPECT_EQ(chunkCopy->padded, 1);

  EXPECT_FALSE(cDls_CopyList(nullptr, copy));
  EXPECT_FALSE(cDls_CopyList(source, nullptr));
  EXPECT_EQ(cDlsEdit_CopyList(nullptr, &root->lists, &root->listCount), nullptr);
  // A refused copy must not leave an empty record behind in the array.
  EXPECT_EQ(root->listCount, 3u);
}

TEST(DlsInfoTexts, OnlyTheSeventeenIdsAreInfoIds) {
  const char* infoIds[] = {"IARL", "IART", "ICMS", "ICMT", "ICOP", "ICRD", "IENG", "IGNR", "IKEY",
                           "IMED", "INAM", "IPRD", "ISBJ", "ISFT", "ISRC", "ISRF", "ITCH"};
  for (const char* id : infoIds) {
    EXPECT_TRUE(cDls_IsInfoChunk(C_FOURCC(id[0], id[1], id[2], id[3]))) << id;
  }
  // INFO is the type of the list and not the id of a text, and inam shows that upper and lower
  // case matter.
  for (const char* id : {"INFO", "inam", "ISTR", "IPRT", "wsmp", "    "}) {
    EXPECT_FALSE(cDls_IsInfoChunk(C_FOURCC(id[0], id[1], id[2], id[3]))) << id;
  }
}

TEST(DlsInfoTexts, SetStoresTheTextWithItsTerminatorAndGetHandsOutTheChunk) {
  RootPtr root = newRoot();
  cDlsList* instrument = addList(root.get(), A);
  // The list has no INFO sublist yet, so this call has to create it as well as the chunk inside.
  ASSERT_TRUE(cDls_SetDlsInfo(instrument, kInam, "Piano"));
  ASSERT_EQ(instrument->listCount, 1u);
  cDlsList* info = instrument->lists[0];
  EXPECT_EQ(info->type, kInfo);
  ASSERT_EQ(info->chunkCount, 1u);
  // Five letters and the terminating zero make 6 bytes, and the length handed out below counts the
  // zero too.
  EXPECT_EQ(info->chunks[0]->size, 6u);
  EXPECT_EQ(std::memcmp(info->chunks[0]->data, "Piano", 6), 0);

  s32 length = 0;
  const u8* text = cDls_GetListInfo(instrument, kInam, &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(length, 6);
  EXPECT_STREQ(reinterpret_cast<const char*>(text), "Piano");
  // All three getters return the same pointer. The text is not copied for the caller, so it
  // belongs to the chunk and must not be freed.
  EXPECT_EQ(cDls_GetDlsInfo(instrument, kInam, &length), text);
  EXPECT_EQ(cDls_GetInfo(info, kInam, &length), text);

  // Setting again replaces the text in the same chunk.
  ASSERT_TRUE(cDls_SetListInfo(instrument, kInam, "Organ 2"));
  EXPECT_EQ(info->chunkCount, 1u);
  EXPECT_EQ(instrument->listCount, 1u);
  // Fetched again, because an earlier pointer need not survive a change of the text.
  text = cDls_GetListInfo(instrument, kInam, &length);
  EXPECT_EQ(length, 8);
  EXPECT_STREQ(reinterpret_cast<const char*>(text), "Organ 2");

  // A null text and an empty one are stored alike, as a lone terminator: the length is 1 and the
  // pointer is not null.
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    ASSERT_TRUE(cDls_SetInfo(info, kInam, empty));
    text = cDls_GetInfo(info, kInam, &length);
    EXPECT_EQ(length, 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], 0);
  }
}

TEST(DlsInfoTexts, RejectsWrongListsAndIdsAndReportsMissingTexts) {
  RootPtr root = newRoot();
  cDlsList* notInfo = addList(root.get(), A);
  cDlsList* info = addList(root.get(), kInfo);
  EXPECT_FALSE(cDls_SetInfo(notInfo, kInam, "x"));
  EXPECT_FALSE(cDls_SetInfo(info, C_FOURCC('I', 'S', 'T', 'R'), "x"));
  EXPECT_FALSE(cDls_SetInfo(nullptr, kInam, "x"));
  // The info list must still be empty, as the lookup without the id in the table below depends on
  // it.
  EXPECT_EQ(info->chunkCount, 0u);
  // A bad id does not leave an empty INFO list behind.
  EXPECT_FALSE(cDls_SetDlsInfo(notInfo, A, "x"));
  EXPECT_EQ(notInfo->listCount, 0u);
  EXPECT_FALSE(cDls_SetDlsInfo(nullptr, kInam, "x"));

  struct Case {
    const char* name;
    const u8* (*get)(cDlsList*, u32, s32*);
    cDlsList* list;
    s32 lengthAfter;
  } cases[] = {
      {"GetInfo on a list that is not INFO", cDls_GetInfo, notInfo, -1},
      {"GetInfo without the id", cDls_GetInfo, info, -1},
      {"GetInfo on NULL", cDls_GetInfo, nullptr, -1},
      {"GetListInfo without INFO", cDls_GetListInfo, notInfo, -1},
      {"GetListInfo on NULL", cDls_GetListInfo, nullptr, -1},
      {"GetDlsInfo without INFO", cDls_GetDlsInfo, notInfo, -1},
      {"GetDlsInfo on NULL keeps the length", cDls_GetDlsInfo, nullptr, 77},
  };
  for (const auto& c : cases) {
    // 77 marks a length nobody has written. A miss sets it to -1, except in cDls_GetDlsInfo with a
    // null list, which leaves it alone; callers should therefore test the returned pointer and not
    // the length.
    s32 length = 77;
    EXPECT_EQ(c.get(c.list, kInam, &length), nullptr) << c.name;
    EXPECT_EQ(length, c.lengthAfter) << c.name;
  }
}

}  // namespace
