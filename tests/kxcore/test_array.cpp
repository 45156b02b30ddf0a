/*
 * Exercises the pointer arrays: kxArrayBase for storage and editing, and the typed and sorted
 * arrays built for particular items. The storage tests hand the array RecordingRealloc and work
 * out its capacity from the last size requested, through globals that ArrayStorage resets around
 * each test. Items are mostly small integers cast to pointers, which Contents turns back into
 * numbers so that a whole array can be compared at once. Tests of bad indexes read the log as
 * well, since such reads report there and do not throw.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kxcore/kxArray.h"
#include "kxcore/kxException.h"
#include "kxcore/kxStatus.h"
#include "log_capture.h"

namespace {

// Records the size of the last block the array asked for, so that the tests
// can read its capacity in slots.
uint32 g_lastRequestBytes = 0;
// While set, RecordingRealloc refuses every request. It has to be off again before another test
// builds an array.
bool g_refuseGrowth = false;

// A refusal returns before the size is recorded and leaves the old block alone, as a failed
// realloc does, so the array can go on using it.
void* RecordingRealloc(void* block, uint32 bytes) {
  if (g_refuseGrowth) return nullptr;
  g_lastRequestBytes = bytes;
  return realloc(block, bytes);
}

// Turns bytes into slots: with 8-byte pointers, 160 bytes are 20 slots. The figure belongs to
// whichever array made the last request, so read it before another array using RecordingRealloc
// allocates.
int32 LastCapacity() { return static_cast<int32>(g_lastRequestBytes / sizeof(void*)); }

// The tests number items from 1, because Item(0) would look the same as the null returned for a
// missing item.
void* Item(intptr_t n) { return reinterpret_cast<void*>(n); }

std::vector<intptr_t> Contents(const kxArrayBase& array) {
  std::vector<intptr_t> items;
  for (int32 i = 0; i < static_cast<int32>(array.CountItems()); ++i) {
    items.push_back(reinterpret_cast<intptr_t>(array.ItemAt(i)));
  }
  return items;
}

// Appends 1 to count, so in an empty array item n lands at index n - 1. A failed ASSERT_TRUE
// leaves only this function; the calling test carries on with a shorter array.
void Fill(kxArrayBase& array, int count) {
  for (int i = 1; i <= count; ++i) ASSERT_TRUE(array.AddItem(Item(i)));
}

class ArrayStorage : public testing::Test {
 protected:
  void SetUp() override {
    g_lastRequestBytes = 0;
    g_refuseGrowth = false;
  }
  // Clears the flag even when a test returns early, as FAIL does in the growth test before it
  // reaches its own reset.
  void TearDown() override { g_refuseGrowth = false; }
};

TEST_F(ArrayStorage, GrowsByOneBlockWhenFull) {
  kxArrayBase array(20, RecordingRealloc);
  EXPECT_EQ(LastCapacity(), 20);
  EXPECT_EQ(g_lastRequestBytes, 20 * sizeof(void*));  // a slot holds a pointer
  Fill(array, 20);
  EXPECT_EQ(LastCapacity(), 20);
  // The 21st item finds all 20 slots taken, and one more block of 20 makes 40.
  array.AddItem(Item(21));
  EXPECT_EQ(LastCapacity(), 40);
  EXPECT_EQ(array.CountItems(), 21u);
}

// The spare block keeps an array that hovers around a block boundary from reallocating on each add
// and remove.
TEST_F(ArrayStorage, ShrinksOnlyWhenMoreThanOneBlockIsFree) {
  kxArrayBase array(20, RecordingRealloc);
  Fill(array, 21);
  ASSERT_EQ(LastCapacity(), 40);
  // Zeroed so that a value still at 0 after the removal proves that no request was made.
  g_lastRequestBytes = 0;
  array.RemoveIndex(0);  // count 20, exactly one block free
  EXPECT_EQ(g_lastRequestBytes, 0u);
  array.RemoveIndex(0);  // count 19, 21 slots free
  EXPECT_EQ(LastCapacity(), 20);
  EXPECT_EQ(array.CountItems(), 19u);
}

TEST_F(ArrayStorage, MakeEmptyKeepsAtMostOneBlock) {
  kxArrayBase large(20, RecordingRealloc);
  Fill(large, 45);
  // 45 items need three blocks of 20, hence 60 slots.
  ASSERT_EQ(LastCapacity(), 60);
  large.MakeEmpty();
  EXPECT_EQ(LastCapacity(), 20);
  EXPECT_TRUE(large.IsEmpty());

  kxArrayBase small(20, RecordingRealloc);
  Fill(small, 5);
  g_lastRequestBytes = 0;
  small.MakeEmpty();
  // The small array already holds just one block, so emptying it changes the count and requests
  // nothing.
  EXPECT_EQ(g_lastRequestBytes, 0u);
  EXPECT_EQ(small.CountItems(), 0u);
}

TEST_F(ArrayStorage, CopyIsSizedForTheItemsInWholeBlocks) {
  kxArrayBase empty(20, RecordingRealloc);
  g_lastRequestBytes = 0;
  kxArrayBase emptyCopy(empty);
  EXPECT_EQ(g_lastRequestBytes, 0u);  // no storage for an empty copy
  // The request shows up in the recorded size, so the copy must have taken over the realloc
  // function along with the block size.
  emptyCopy.AddItem(Item(1));
  EXPECT_EQ(LastCapacity(), 20);  // its first item takes one block

  kxArrayBase full(8, RecordingRealloc);
  Fill(full, 9);
  kxArrayBase copy(full);
  // Nine items round up to two blocks of 8, which is 16 slots.
  EXPECT_EQ(LastCapacity(), 16);
  EXPECT_EQ(Contents(copy), Contents(full));
  EXPECT_EQ(copy.GetBlockSize(), 8);
}

TEST_F(ArrayStorage, ListInsertionSizesForTheNewCount) {
  kxArrayBase array(10, RecordingRealloc);
  Fill(array, 3);
  // Built without RecordingRealloc, so filling it does not disturb the recorded size.
  kxArrayBase other(10);
  Fill(other, 25);
  ASSERT_TRUE(array.AddList(&other, 1));
  // 3 + 25 = 28 items, rounded up to whole blocks of 10, give 30 slots.
  EXPECT_EQ(LastCapacity(), 30);
  EXPECT_EQ(array.CountItems(), 28u);
  EXPECT_EQ(array.ItemAt(0), Item(1));
  EXPECT_EQ(array.ItemAt(1), Item(1));
  EXPECT_EQ(array.ItemAt(25), Item(25));
  // The list fills indexes 1 to 25, so the old item 2 moves from index 1 to 1 + 25 = 26.
  EXPECT_EQ(array.ItemAt(26), Item(2));
}

TEST_F(ArrayStorage, FailedGrowthThrowsAndKeepsTheArray) {
  kxArrayBase array(2, RecordingRealloc);
  Fill(array, 2);
  g_refuseGrowth = true;
  try {
    // Both slots are taken, so this add has to grow the storage and meets the refusal.
    array.AddItem(Item(3));
    FAIL() << "no exception";
  } catch (const kxException& e) {
    EXPECT_EQ(e.ErrorCode(), KX_NO_MEMORY);
    EXPECT_STREQ(e.what(), "kxArrayBase : Can't resize array.");
  }
  g_refuseGrowth = false;
  // The count must not have been raised before the growth failed, or a third item would show here.
  // The add that follows proves the array is still usable.
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{1, 2}));
  EXPECT_TRUE(array.AddItem(Item(3)));
}

TEST(ArrayConstruction, RefusesABlockSizeBelowOne) {
  for (int32 blockSize : {0, -1, INT32_MIN}) {
    // Thrown inside the shared library and caught here by type.
    try {
      kxArrayBase array(blockSize);
      FAIL() << blockSize;
    } catch (const kxException& e) {
      EXPECT_EQ(e.ErrorCode(), KX_BAD_VALUE);
      EXPECT_STREQ(e.what(), "kxArrayBase : count must be a positive number");
    }
  }
}

// Catching by value copies the exception, so its copy constructor is needed here as well as a type
// match across the library boundary.
TEST(ArrayConstruction, ExceptionIsCaughtByValueAcrossTheLibrary) {
  bool caught = false;
  try {
    kxArray array(0);
  } catch (kxException e) {
    caught = e.ErrorCode() == KX_BAD_VALUE;
  }
  EXPECT_TRUE(caught);
}

TEST(ArrayEditing, InsertsOnlyWithinTheArray) {
  struct Case {
    int32 index;
    bool accepted;
    std::vector<intptr_t> after;
  };
  // With three items, index 3 is the append position and the last one accepted. A refused
  // insertion returns false and changes nothing.
  const Case cases[] = {
      {0, true, {9, 1, 2, 3}}, {1, true, {1, 9, 2, 3}}, {3, true, {1, 2, 3, 9}},
      {4, false, {1, 2, 3}},   {-1, false, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    kxArrayBase array;
    Fill(array, 3);
    EXPECT_EQ(array.AddItem(Item(9), c.index), c.accepted) << c.index;
    EXPECT_EQ(Contents(array), c.after) << c.index;
  }
}

TEST(ArrayEditing, RemovesRangesWithinTheArray) {
  struct Case {
    int32 index;
    int32 count;
    bool accepted;
    std::vector<intptr_t> after;
  };
  // A count that runs past the end is cut short: {2, 100} removes items 3, 4 and 5. At a valid
  // index a count of zero or less succeeds and removes nothing, while index 5, just past the last
  // item, is refused.
  const Case cases[] = {
      {2, 100, true, {1, 2}},         {1, 2, true, {1, 4, 5}},
      {0, 0, true, {1, 2, 3, 4, 5}},  {0, -3, true, {1, 2, 3, 4, 5}},
      {5, 1, false, {1, 2, 3, 4, 5}}, {-1, 1, false, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    kxArrayBase array;
    Fill(array, 5);
    EXPECT_EQ(array.RemoveItems(c.index, c.count), c.accepted) << c.index << "," << c.count;
    EXPECT_EQ(Contents(array), c.after) << c.index << "," << c.count;
  }
}

TEST(ArrayEditing, RemovesSingleItems) {
  kxArrayBase array;
  Fill(array, 4);
  EXPECT_EQ(array.RemoveIndex(1), Item(2));
  // The removal above left three items, so index 3 is now out of range and gives null.
  EXPECT_EQ(array.RemoveIndex(3), nullptr);
  EXPECT_EQ(array.RemoveIndex(-1), nullptr);
  EXPECT_TRUE(array.RemoveItem(Item(4)));
  EXPECT_FALSE(array.RemoveItem(Item(4)));
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{1, 3}));
}

TEST(ArrayEditing, ReplacesSwapsAndMoves) {
  kxArrayBase array;
  Fill(array, 5);
  EXPECT_FALSE(array.ReplaceItem(5, Item(9)));
  EXPECT_TRUE(array.ReplaceItem(4, Item(9)));
  EXPECT_FALSE(array.SwapItems(0, 5));
  EXPECT_TRUE(array.SwapItems(0, 4));
  // Replacing index 4 gave 1, 2, 3, 4, 9, and swapping the two ends then gives this order.
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{9, 2, 3, 4, 1}));

  struct Case {
    int32 from;
    int32 to;
    bool accepted;
    std::vector<intptr_t> after;
  };
  // The target is the index the item has after the move. For {1, 3}, item 2 is taken out, leaving
  // 1, 3, 4, 5, and goes back in at index 3. Index 5 is refused as a target, since a move cannot
  // lengthen the array.
  const Case moves[] = {
      {0, 4, true, {2, 3, 4, 5, 1}},   {4, 0, true, {5, 1, 2, 3, 4}},
      {1, 3, true, {1, 3, 4, 2, 5}},   {2, 2, true, {1, 2, 3, 4, 5}},
      {0, 5, false, {1, 2, 3, 4, 5}},  {5, 0, false, {1, 2, 3, 4, 5}},
      {-1, 0, false, {1, 2, 3, 4, 5}}, {0, -1, false, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : moves) {
    kxArrayBase moved;
    Fill(moved, 5);
    EXPECT_EQ(moved.MoveItem(c.from, c.to), c.accepted) << c.from << "->" << c.to;
    EXPECT_EQ(Contents(moved), c.after) << c.from << "->" << c.to;
  }
}

TEST(ArrayEditing, InsertsAListIntoItself) {
  kxArrayBase array(2);
  Fill(array, 3);
  // The array is source and destination at once, so its items have to survive both the growth from
  // 3 to 6 and the shift of the tail. The full list 1, 2, 3 lands between 1 and 2.
  ASSERT_TRUE(array.AddList(&array, 1));
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{1, 1, 2, 3, 2, 3}));
  // The array now holds six items, so 6 would be the append position and 7 lies beyond it.
  EXPECT_FALSE(array.AddList(&array, 7));
}

TEST(ArrayEditing, AssignmentCopiesItemsAndBlockSize) {
  kxArrayBase source(3);
  Fill(source, 4);
  kxArrayBase target(50);
  Fill(target, 2);
  target = source;
  EXPECT_EQ(Contents(target), Contents(source));
  EXPECT_EQ(target.GetBlockSize(), 3);

  kxArrayBase& alias = target;
  // Self-assignment: clearing the target before reading the source would lose the items.
  target = alias;
  EXPECT_EQ(Contents(target), (std::vector<intptr_t>{1, 2, 3, 4}));
}

TEST(ArrayReading, SearchesAndEnds) {
  kxArrayBase array;
  EXPECT_EQ(array.FirstItem(), nullptr);
  EXPECT_EQ(array.LastItem(), nullptr);
  Fill(array, 3);
  array.AddItem(Item(2));
  EXPECT_EQ(array.FirstItem(), Item(1));
  EXPECT_EQ(array.LastItem(), Item(2));
  // Item 2 is at indexes 1 and 3; the search returns the first.
  EXPECT_EQ(array.IndexOf(Item(2)), 1);
  EXPECT_EQ(array.IndexOf(Item(7)), -1);
  EXPECT_TRUE(array.HasItem(Item(3)));
  EXPECT_FALSE(array.HasItem(Item(7)));
}

TEST(ArrayReading, BadIndexLogsAndReadsNothing) {
  kxArrayBase array;
  Fill(array, 2);
  LogCapture log;
  EXPECT_EQ(array.ItemAt(2), nullptr);
  EXPECT_EQ(array[-1], nullptr);
  std::string lines = log.Take();
  EXPECT_NE(lines.find("ASSERT FAILED: index >= 0 && index < m_numItems"), std::string::npos);

  LogCapture writeLog;
  // The index operator returns a reference, so even a bad index must yield something that can be
  // written to.
  array[5] = Item(9);  // goes to a scratch slot, not past the array
  writeLog.Take();
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{1, 2}));
}

// The typed array checks the index and the base array checks it again, so one bad read logs two
// lines, the typed one first.
TEST(ArrayReading, TypedBadIndexLogsBothChecksInOrder) {
  kxArrayTemplate<int*> array;
  LogCapture log;
  EXPECT_EQ(array.ItemAt(0), nullptr);
  std::string lines = log.Take();
  size_t typed = lines.find("ASSERT FAILED: index >= 0 && index < (int32)GetCount()");
  size_t base = lines.find("ASSERT FAILED: index >= 0 && index < m_numItems");
  ASSERT_NE(typed, std::string::npos);
  ASSERT_NE(base, std::string::npos);
  EXPECT_LT(typed, base);
}

// Gets the addresses of two slots, not the items, so each argument is dereferenced once, as with
// qsort. It compares and does not subtract, because the difference of two intptr_t values may not
// fit in an int32.
int32 CompareSlots(const void* a, const void* b) {
  intptr_t x = reinterpret_cast<intptr_t>(*static_cast<void* const*>(a));
  intptr_t y = reinterpret_cast<intptr_t>(*static_cast<void* const*>(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}

TEST(ArrayOrder, SortsWithTheSlotComparison) {
  kxArrayBase array;
  for (intptr_t n : {5, 3, 9, 1}) array.AddItem(Item(n));
  // Without a comparison function the order is left as it is.
  array.SortItems(nullptr);
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{5, 3, 9, 1}));
  array.SortItems(CompareSlots);
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{1, 3, 5, 9}));
}

// Counts calls of both callbacks below, so it has to be zeroed before each DoForEach.
int g_calls = 0;
bool StopAtOnce(void*) {
  ++g_calls;
  return true;
}
bool StopAtData(void* item, void* data) {
  ++g_calls;
  return item == data;
}

TEST(ArrayOrder, ForEachStopsAfterTheFirstTrue) {
  kxArrayBase array;
  Fill(array, 4);
  g_calls = 0;
  array.DoForEach(StopAtOnce);
  EXPECT_EQ(g_calls, 1);
  g_calls = 0;
  array.DoForEach(StopAtData, Item(3));
  // Items 1 and 2 return false and item 3 returns true, so item 4 is not visited.
  EXPECT_EQ(g_calls, 3);
}

// Takes the items themselves, unlike CompareSlots. The sign survives the cast only while the
// difference fits in 32 bits, as it does for the small numbers here.
int32 SubtractIntegers(intptr_t a, intptr_t b) { return static_cast<int32>(a - b); }

TEST(SortedArray, KeepsItemsOrderedAndEqualItemsInInsertionOrder) {
  kxSortedArray<intptr_t> array(SubtractIntegers);
  for (intptr_t n : {3, 1, 2}) EXPECT_TRUE(array.AddItem(n));
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{1, 2, 3}));

  // Equal items: the compare function sees only the values, so the order of
  // equal entries is told apart through a second array of tagged pairs.
  struct Entry {
    int key;
    int tag;
  };
  Entry first{2, 1}, second{2, 2}, low{1, 0};
  kxSortedArray<Entry*> entries([](Entry* a, Entry* b) { return a->key - b->key; });
  // Added as first, low, second: low has the smaller key and moves to the front, while second ties
  // with first on key 2 and must land after it.
  entries.AddItem(&first);
  entries.AddItem(&low);
  entries.AddItem(&second);
  ASSERT_EQ(entries.CountItems(), 3u);
  EXPECT_EQ(entries.ItemAt(0), &low);
  EXPECT_EQ(entries.ItemAt(1), &first);
  EXPECT_EQ(entries.ItemAt(2), &second);
}

TEST(SortedArray, RefusesPositionalInsertion) {
  kxSortedArray<intptr_t> array(SubtractIntegers);
  array.AddItem(5);
  // A caller's choice of position could break the order, so it is refused even at index 0, where 1
  // would have been in place.
  EXPECT_FALSE(array.AddItem(1, 0));
  kxArray other;
  EXPECT_FALSE(array.AddList(&other, 0));
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{5}));
}

TEST(SortedArray, ListInsertionSortsEverything) {
  kxSortedArray<intptr_t> array(SubtractIntegers);
  kxSortedArray<intptr_t> other(SubtractIntegers);
  for (intptr_t n : {4, 8}) array.AddItem(n);
  for (intptr_t n : {6, 1, 9}) other.AddItem(n);
  EXPECT_TRUE(array.AddList(&other));
  EXPECT_EQ(Contents(array), (std::vector<intptr_t>{1, 4, 6, 8, 9}));

  kxSortedArray<intptr_t> copy(array);
  // 5 lands between 4 and 6, so the copy has kept the comparison function too.
  copy.AddItem(5);
  EXPECT_EQ(Contents(copy), (std::vector<intptr_t>{1, 4, 5, 6, 8, 9}));
}

}  // namespace
