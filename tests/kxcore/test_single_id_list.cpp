/*
 * Checks kxSingleIDList, which keeps item pointers by position and ties a non-negative int32
 * identifier to each. AddItem takes the identifier from an internal counter, while AddID takes it
 * from the caller and may push that counter on, so the expected numbers depend on the order of
 * calls within a test. The wrap tests jump to the top of the range with AddID instead of adding
 * billions of items. Refused calls come back as a status code or null, and LogCapture collects the
 * log text that some of them produce.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_probe.h"
#include "kxcore/kxException.h"
#include "kxcore/kxSingleIDList.h"
#include "kxcore/kxStatus.h"
#include "log_capture.h"

namespace {

// Distinct items: addresses of the elements of a fixed array.
int g_items[16];
// The same n gives the same pointer, which is how the tests offer an item twice. n must stay
// within 0..15.
void* Item(int n) { return &g_items[n]; }

// One below the int32 maximum: the last identifier AddItem gives out before its counter restarts
// at 0.
constexpr int32 kTopId = 0x7FFFFFFE;

TEST(SingleIDList, HandsOutIdentifiersInOrder) {
  kxSingleIDList list;
  EXPECT_EQ(list.AddItem(Item(0)), 0);
  EXPECT_EQ(list.AddItem(Item(1)), 1);
  EXPECT_EQ(list.AddItem(Item(2)), 2);
  EXPECT_EQ(list.CountItems(), 3);
  // An explicit identifier above the counter drags it along: 10 moves it from 3 to 11, which the
  // next AddItem returns.
  EXPECT_EQ(list.AddID(10, Item(3)), 10);
  EXPECT_EQ(list.AddItem(Item(4)), 11);
  EXPECT_EQ(list.AddID(5, Item(5)), 5);  // below the counter: the counter stays
  EXPECT_EQ(list.AddItem(Item(6)), 12);
}

TEST(SingleIDList, RefusesDuplicatesAndBadIdentifiers) {
  kxSingleIDList list;
  list.AddID(5, Item(0));
  struct Case {
    const char* what;
    int32 got;
    int32 expected;
  };
  // Braced initialisers are evaluated from left to right, so these calls run in table order on one
  // list that holds just Item(0) under 5.
  const Case cases[] = {
      {"taken id", list.AddID(5, Item(1)), KX_BAD_VALUE},
      {"negative id", list.AddID(-1, Item(1)), KX_BAD_VALUE},
      {"listed item by AddID", list.AddID(7, Item(0)), KX_ERROR},
      {"listed item by AddItem", list.AddItem(Item(0)), KX_ERROR},
      {"bad index by AddItem", list.AddItem(Item(1), 3), KX_BAD_VALUE},
      {"bad index by AddID", list.AddID(8, 2, Item(1)), KX_BAD_VALUE},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_EQ(list.CountItems(), 1);
  // The counter still stands one past 5; neither the refused 7 nor the refused 8 moved it.
  EXPECT_EQ(list.AddItem(Item(1)), 6);  // the refused calls used up nothing
}

TEST(SingleIDList, LooksUpByIdentifierPositionAndItem) {
  kxSingleIDList list;
  list.AddItem(Item(0));
  list.AddID(7, Item(1));
  list.AddItem(Item(2), 0);  // inserted in front, id 8
  EXPECT_EQ(list.ItemAt(0), Item(2));
  EXPECT_EQ(list.ItemAt(2), Item(1));
  EXPECT_EQ(list.GetItem(7), Item(1));
  EXPECT_EQ(list.GetItem(8), Item(2));
  EXPECT_EQ(list.GetItem(3), nullptr);
  EXPECT_EQ(list.GetID(Item(2)), 8);
  EXPECT_EQ(list.IndexOf(Item(1)), 2);
  EXPECT_TRUE(list.HasItem(Item(0)));
  EXPECT_EQ(list.GetID(Item(9)), KX_BAD_VALUE);
  EXPECT_EQ(list.IndexOf(Item(9)), KX_BAD_VALUE);
  EXPECT_FALSE(list.HasItem(Item(9)));
  // The three-argument form takes the identifier first and the position second. 3 is below the
  // counter but free, so it is accepted.
  EXPECT_EQ(list.AddID(3, 1, Item(3)), 3);
  EXPECT_EQ(list.ItemAt(1), Item(3));
}

TEST(SingleIDList, BadIndexIsLoggedAndGivesNull) {
  kxSingleIDList list;
  list.AddItem(Item(0));
  LogCapture log;
  EXPECT_EQ(list.ItemAt(1), nullptr);
  EXPECT_EQ(list.RemoveIndex(-1), nullptr);
  std::string lines = log.Take();
  size_t typed = lines.find("ASSERT FAILED: index >= 0 && index < (int32)GetCount()");
  size_t base = lines.find("ASSERT FAILED: index >= 0 && index < m_numItems");
  // Both positions must be real before they are compared: npos is the largest size_t, so a missing
  // base line would satisfy the EXPECT_LT.
  ASSERT_NE(typed, std::string::npos);
  ASSERT_NE(base, std::string::npos);
  EXPECT_LT(typed, base);
  EXPECT_EQ(list.CountItems(), 1);
}

TEST(SingleIDList, RemovesByEveryKey) {
  kxSingleIDList list;
  for (int i = 0; i < 4; ++i) list.AddItem(Item(i));
  // Removing position 0 leaves the identifiers 1, 2 and 3 untouched, so RemoveID(2) still finds
  // Item(2) although it now sits at position 1.
  EXPECT_EQ(list.RemoveIndex(0), Item(0));
  EXPECT_EQ(list.RemoveID(2), Item(2));
  EXPECT_EQ(list.RemoveID(2), nullptr);
  EXPECT_EQ(list.RemoveItem(Item(3)), KX_OK);
  EXPECT_EQ(list.RemoveItem(Item(3)), KX_BAD_VALUE);
  EXPECT_EQ(list.CountItems(), 1);
  EXPECT_EQ(list.GetID(Item(1)), 1);
}

TEST(SingleIDList, FreedIdentifiersAreNotReusedBeforeTheWrap) {
  kxSingleIDList list;
  list.AddItem(Item(0));
  list.AddItem(Item(1));
  list.RemoveID(1);
  EXPECT_EQ(list.AddItem(Item(2)), 2);
}

TEST(SingleIDList, ReusesFreeIdentifiersAfterTheWrap) {
  kxSingleIDList list;
  EXPECT_EQ(list.AddItem(Item(0)), 0);
  EXPECT_EQ(list.AddItem(Item(1)), 1);
  EXPECT_EQ(list.AddItem(Item(2)), 2);
  // Puts the counter at kTopId, so the next AddItem uses the last identifier before the restart.
  EXPECT_EQ(list.AddID(kTopId - 1, Item(3)), kTopId - 1);
  list.RemoveID(1);
  // The last identifier of the first run, checked against those in use.
  EXPECT_EQ(list.AddItem(Item(4)), kTopId);
  // From here on each new id is the first free one from the counter on,
  // which restarted at 0.
  EXPECT_EQ(list.AddItem(Item(5)), 1);
  // 2 is still held by Item(2), so the search steps over it to 3.
  EXPECT_EQ(list.AddItem(Item(6)), 3);
  list.RemoveID(0);
  EXPECT_EQ(list.AddItem(Item(7)), 4);  // 0 is behind the counter now
  list.RemoveID(kTopId);
  list.RemoveID(kTopId - 1);
  EXPECT_EQ(list.AddItem(Item(8)), 5);
}

TEST(SingleIDList, WrapsPastTakenIdentifiersAtTheTop) {
  kxSingleIDList list;
  EXPECT_EQ(list.AddID(kTopId, Item(0)), kTopId);  // the counter wraps past it
  EXPECT_EQ(list.AddItem(Item(1)), 1);             // 0 was passed over by that wrap
  EXPECT_EQ(list.AddID(2, Item(2)), 2);            // at the counter: moved past it
  EXPECT_EQ(list.AddItem(Item(3)), 4);

  // The int32 maximum is accepted when the caller names it. Counting one past it would overflow,
  // so the next identifier is only required to be non-negative and different.
  kxSingleIDList highest;
  EXPECT_EQ(highest.AddID(0x7FFFFFFF, Item(0)), 0x7FFFFFFF);
  int32 next = highest.AddItem(Item(1));
  EXPECT_GE(next, 0);
  EXPECT_NE(next, 0x7FFFFFFF);
}

TEST(SingleIDList, MakeEmptyStartsTheIdentifiersAgain) {
  kxSingleIDList list;
  list.AddID(kTopId, Item(0));
  list.AddItem(Item(1));
  // Emptying also ends the wrapped state: the identifiers run 0, 1 again, as in a new list.
  list.MakeEmpty();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.AddItem(Item(2)), 0);
  EXPECT_EQ(list.AddItem(Item(3)), 1);
}

TEST(SingleIDList, MovesItemsKeepingTheirIdentifiers) {
  kxSingleIDList list;
  for (int i = 0; i < 3; ++i) list.AddItem(Item(i));
  EXPECT_TRUE(list.MoveItem(0, 2));
  EXPECT_FALSE(list.MoveItem(0, 3));
  EXPECT_EQ(list.ItemAt(2), Item(0));
  EXPECT_EQ(list.GetID(Item(0)), 0);
  EXPECT_EQ(list.IndexOf(Item(0)), 2);
}

TEST(SingleIDList, CopiesAreIndependent) {
  auto* original = new kxSingleIDList;
  original->AddItem(Item(0));
  original->AddID(9, Item(1));
  kxSingleIDList copy(*original);
  kxSingleIDList assigned;
  assigned.AddItem(Item(5));
  assigned = *original;
  // The source is gone before the copies are used, so storage shared with it would show up here.
  delete original;
  for (kxSingleIDList* list : {&copy, &assigned}) {
    EXPECT_EQ(list->CountItems(), 2);
    EXPECT_EQ(list->GetItem(9), Item(1));
    // 10 proves that the counter was copied with the items; a copy that restarted it would answer
    // with a lower number.
    EXPECT_EQ(list->AddItem(Item(2)), 10);
    EXPECT_EQ(list->RemoveID(0), Item(0));
  }
  // Self-assignment through a reference. Clearing the target before copying would lose the two
  // items left after the loop (two copied, one added, one removed).
  kxSingleIDList& alias = assigned;
  assigned = alias;
  EXPECT_EQ(assigned.CountItems(), 2);
}

int g_calls = 0;
// Returning true ends the iteration; target is the extra argument given to DoForEach. With Item(1)
// sought, the calls for Item(0) and Item(1) make two.
bool StopAt(void* item, void* target) {
  ++g_calls;
  return item == target;
}

TEST(SingleIDList, ForEachStopsAfterTheFirstTrue) {
  kxSingleIDList list;
  for (int i = 0; i < 4; ++i) list.AddItem(Item(i));
  g_calls = 0;
  list.DoForEach(StopAt, Item(1));
  EXPECT_EQ(g_calls, 2);
  g_calls = 0;
  list.DoForEach([](void*) {
    ++g_calls;
    return false;
  });
  EXPECT_EQ(g_calls, 4);
}

TEST(SingleIDList, RefusesABlockSizeBelowOne) { EXPECT_THROW(kxSingleIDList list(0), kxException); }

}  // namespace

namespace {

TEST(SingleIDListMemory, RecordAllocationFailureIsReportedNotThrown) {
  kxSingleIDList list;
  list.AddItem(Item(0));
  LogCapture log;
  // The results are kept in plain integers and checked after the block, so the test's own log
  // search and assertions do not run while allocations fail.
  int32 byItem;
  int32 byId;
  {
    AllocationFailure failing;
    byItem = list.AddItem(Item(1));
    byId = list.AddID(40, Item(2));
  }
  EXPECT_NE(log.Take().find("ERROR--OUT OF MEMORY!"), std::string::npos);
  EXPECT_EQ(byItem, KX_NO_MEMORY);
  EXPECT_EQ(byId, KX_NO_MEMORY);
  EXPECT_EQ(list.CountItems(), 1);
  // Item(1) is accepted now, so the failed call left no trace of it, and the identifier is 1
  // rather than 41, so the failed AddID(40) did not move the counter.
  EXPECT_EQ(list.AddItem(Item(1)), 1);  // no identifier was used up
}

}  // namespace
