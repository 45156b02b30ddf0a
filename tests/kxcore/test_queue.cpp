/*
 * Checks kxQueue, a ring buffer that starts in three inline slots and moves to heap blocks as it
 * grows. The helpers read a queue's contents and the positions of its items, so the tests can
 * check order, layout and capacity together. Allocation probes show when storage is requested and
 * make requests fail, after which the queue must be unchanged. The last test drives a queue and a
 * std::deque through the same random operations, predicts the capacity from the growth rules and
 * compares both after each step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "allocation_probe.h"
#include "kxcore/kxQueue.h"
#include "kxcore/kxString.h"
#include "log_capture.h"

namespace {

// The slot of item index, counted from the storage's first slot: the storage
// of a queue is reached only through item addresses, so the first slot is
// found by walking back from item 0 to the lowest address.
template <typename T>
std::vector<ptrdiff_t> SlotsOf(kxQueue<T>& queue) {
  std::vector<ptrdiff_t> slots;
  if (queue.CountItems() == 0) return slots;
  // Offsets count from the lowest occupied slot, which is the storage's first slot only when an
  // item stands there. A single item gives 0 wherever it is.
  const T* lowest = queue.ItemAt(0);
  for (uint32 i = 1; i < queue.CountItems(); ++i)
    lowest = std::min<const T*>(lowest, queue.ItemAt(i));
  for (uint32 i = 0; i < queue.CountItems(); ++i) slots.push_back(queue.ItemAt(i) - lowest);
  return slots;
}

std::vector<int> ItemsOf(const kxQueue<int>& queue) {
  std::vector<int> items;
  for (uint32 i = 0; i < queue.CountItems(); ++i) items.push_back(queue[i]);
  return items;
}

kxQueue<int>& Fill(kxQueue<int>& queue, int n) {
  // Appends 0 to n - 1 without clearing first, so a queue that already holds items keeps them in
  // front.
  for (int i = 0; i < n; ++i) queue.AddItem(i);
  return queue;
}

TEST(QueueGrowth, AppendsGrowFromInlineStorageByDoubling) {
  kxQueue<int> queue(3);
  // The inline slots do not count as capacity until the first item takes them.
  EXPECT_EQ(queue.Capacity(), 0u);
  struct Step {
    int items;
    uint32 capacity;
    bool allocates;
  };
  // The item count whose append grows the storage, and the capacity after it.
  const Step steps[] = {{1, 3, false},  {4, 8, true},   {9, 18, true},
                        {19, 38, true}, {39, 78, true}, {79, 158, true}};
  int added = 0;
  for (const Step& step : steps) {
    while (added < step.items - 1) queue.AddItem(added++);
    // Created after the filler appends, so it records only the one append under test.
    AllocationLog log;
    ASSERT_EQ(queue.AddItem(added++), 0);
    EXPECT_EQ(queue.Capacity(), step.capacity) << step.items;
    EXPECT_EQ(!log.Sizes().empty(), step.allocates) << step.items;
    // After growth the items stand in order from the block's first slot.
    std::vector<ptrdiff_t> slots = SlotsOf(queue);
    for (size_t i = 0; i < slots.size(); ++i) ASSERT_EQ(slots[i], static_cast<ptrdiff_t>(i));
  }
  std::vector<int> expected(added);
  for (int i = 0; i < added; ++i) expected[i] = i;
  EXPECT_EQ(ItemsOf(queue), expected);
}

TEST(QueueGrowth, MinimumCapacityBoundsEveryBlock) {
  kxQueue<int> queue(20);
  queue.AddItem(1);
  // One item would ask for 2 slots, but the minimum given to the constructor raises that to 20.
  EXPECT_EQ(queue.Capacity(), 20u);
  // Twenty more items follow the one already there, so it is the 21st that outgrows the block.
  Fill(queue, 20);
  EXPECT_EQ(queue.Capacity(), 42u);  // 2 x 21
}

TEST(QueueGrowth, EnsureSizeReservesWithoutCounting) {
  kxQueue<int> queue(3);
  // With false as the second argument only room is made. No extra slots are asked for, so the
  // capacity is exactly 10 and the ten appends below need no further memory.
  ASSERT_EQ(queue.EnsureSize(10, false, 0), 0);
  EXPECT_EQ(queue.Capacity(), 10u);
  EXPECT_EQ(queue.CountItems(), 0u);
  AllocationLog log;
  Fill(queue, 10);
  EXPECT_TRUE(log.Sizes().empty());
  EXPECT_EQ(queue.Capacity(), 10u);
}

TEST(QueueGrowth, EnsureSizeWithCountAddsOrDropsAtTheTail) {
  kxQueue<int> queue(3);
  Fill(queue, 5);
  // With true the item count itself becomes 3: the last two items go, while the block of 8 made by
  // the 4th append stays.
  ASSERT_EQ(queue.EnsureSize(3, true, 0), 0);
  EXPECT_EQ(ItemsOf(queue), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(queue.Capacity(), 8u);
  // Six items fit in the 8 slots, so the count rises without new storage and the kept items stay
  // as they were.
  ASSERT_EQ(queue.EnsureSize(6, true, 0), 0);
  EXPECT_EQ(queue.CountItems(), 6u);
  EXPECT_EQ(queue[2], 2);
}

TEST(QueueEnds, PrependFillsTheRingFromTheBack) {
  kxQueue<int> queue(3);
  // With a single item there is nothing to wrap around yet; the next one has to go in front of it
  // and lands at the far end of the storage.
  queue.PrependItem(1);
  EXPECT_EQ(SlotsOf(queue), (std::vector<ptrdiff_t>{0}));
  queue.PrependItem(2);
  // The newer item went to the last slot of the inline storage.
  EXPECT_EQ(queue.ItemAt(0) - queue.ItemAt(1), 2);
  EXPECT_EQ(ItemsOf(queue), (std::vector<int>{2, 1}));
  queue.PrependItem(3);
  queue.PrependItem(4);  // grows: items in order from slot 0, then one before
  EXPECT_EQ(ItemsOf(queue), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(queue.Capacity(), 8u);
}

TEST(QueueEnds, RemoveLastItemHandsOutInStackOrder) {
  kxQueue<kxString> queue(3);
  queue.AddItem("A");
  queue.AddItem("B");
  kxString out;
  ASSERT_EQ(queue.RemoveLastItem(out), 0);
  EXPECT_EQ(out, "B");
  ASSERT_EQ(queue.RemoveLastItem(out), 0);
  EXPECT_EQ(out, "A");
  // An empty queue returns -1 and leaves the output as it was, so out still holds the "A" from the
  // last successful call.
  EXPECT_EQ(queue.RemoveLastItem(out), -1);
  EXPECT_EQ(out, "A");
  EXPECT_EQ(queue.RemoveLastItem(), -1);
}

TEST(QueueRemoval, RemoveIndexMovesTheShorterSide) {
  struct Case {
    int items;
    uint32 index;
    // An index below half the count shifts the items before it and the head steps forward, so item
    // 0 then has the address of the old item 1. Otherwise the items behind it close the gap and
    // item 0 stays put. For 4 items, index 1 is below 2 and the head moves; for 1 item, 0 is not
    // below 0.
    bool headMoves;  // else the tail moves
    std::vector<int> after;
  };
  const Case cases[] = {
      {5, 2, false, {0, 1, 3, 4}},  // 2 is not below 5 / 2
      {4, 1, true, {0, 2, 3}},     {5, 1, true, {0, 2, 3, 4}}, {5, 4, false, {0, 1, 2, 3}},
      {1, 0, false, {}},           {2, 0, true, {1}},
  };
  for (const Case& c : cases) {
    kxQueue<int> queue(3);
    Fill(queue, c.items);
    // The addresses are taken before the removal, because afterwards they show which side moved.
    // With one item there is no second address, but then nothing is left to compare.
    const int* first = queue.ItemAt(0);
    const int* second = c.items > 1 ? queue.ItemAt(1) : nullptr;
    ASSERT_EQ(queue.RemoveIndex(c.index), 0);
    EXPECT_EQ(ItemsOf(queue), c.after) << c.items << "/" << c.index;
    if (!c.after.empty()) {
      EXPECT_EQ(queue.ItemAt(0), c.headMoves ? second : first) << c.items;
    }
  }
}

TEST(QueueRemoval, VacatedSlotsHoldTheDefaultValue) {
  kxQueue<kxString> queue(3);
  queue.AddItem("one");
  queue.AddItem("two");
  queue.AddItem("three");
  // Removing does not reallocate, so the pointer stays valid and shows what the slot holds after
  // its item has left.
  kxString* last = queue.ItemAt(2);
  queue.RemoveLastItem();
  EXPECT_TRUE(last->IsEmpty());
  kxString* first = queue.ItemAt(0);
  queue.RemoveIndex(0);  // 0 is below 2 / 2: the head steps forward
  EXPECT_TRUE(first->IsEmpty());
  EXPECT_EQ(queue[0], "two");
}

TEST(QueueRemoval, BadIndexesChangeNothing) {
  kxQueue<int> queue(3);
  Fill(queue, 4);
  int out = 77;
  struct Case {
    const char* what;
    int32 result;
  };
  // The calls run in this order while the table is built, before the first check. The queue holds
  // 4 items, so index 4 is the first bad one, and the largest unsigned value must not wrap round
  // to a good one.
  const Case cases[] = {
      {"RemoveIndex(count)", queue.RemoveIndex(4)},
      {"ReplaceItem(count)", queue.ReplaceItem(4, 9)},
      {"GetItem(count)", queue.GetItem(4, out)},
      {"RemoveIndex(huge)", queue.RemoveIndex(0xFFFFFFFFu)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, -1) << c.what;
  EXPECT_EQ(out, 77);
  EXPECT_EQ(ItemsOf(queue), (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(queue.ReplaceItem(3, 9), 0);
  ASSERT_EQ(queue.GetItem(3, out), 0);
  EXPECT_EQ(out, 9);
}

TEST(QueueRemoval, GetItemIntoTheItemItselfAssignsNothing) {
  kxQueue<kxString> queue(3);
  queue.AddItem("same");
  // The destination is the very item being read, and its text must survive that.
  ASSERT_EQ(queue.GetItem(0, *queue.ItemAt(0)), 0);
  EXPECT_EQ(queue[0], "same");
}

TEST(QueueEmptying, FreeingStorageReturnsToTheInlineSlots) {
  kxQueue<int> queue(3);
  // The 4th item moved the queue to a heap block of 8, which gives MakeEmpty something to free.
  Fill(queue, 5);
  queue.MakeEmpty(true);
  EXPECT_EQ(queue.CountItems(), 0u);
  // After its block is freed the queue reports no capacity, like a new one, and the next append
  // takes the inline slots without allocating.
  EXPECT_EQ(queue.Capacity(), 0u);
  AllocationLog log;
  queue.AddItem(7);
  EXPECT_TRUE(log.Sizes().empty());
  EXPECT_EQ(queue.Capacity(), 3u);
  EXPECT_EQ(ItemsOf(queue), (std::vector<int>{7}));
}

TEST(QueueEmptying, InlineStorageAndKeptBlocksOnlyLoseTheirItems) {
  struct Case {
    int items;
    bool freeStorage;
    uint32 capacity;
  };
  // Two items never left the inline slots, so a request to free storage has nothing to release and
  // the capacity stays 3. Five items sit in a block of 8, which is kept because freeing was not
  // asked for.
  const Case cases[] = {{2, true, 3}, {2, false, 3}, {5, false, 8}};
  for (const Case& c : cases) {
    kxQueue<int> queue(3);
    Fill(queue, c.items);
    queue.MakeEmpty(c.freeStorage);
    EXPECT_EQ(queue.CountItems(), 0u);
    EXPECT_EQ(queue.Capacity(), c.capacity) << c.items << c.freeStorage;
  }
}

TEST(QueueCopy, AssignmentCopiesItemsIntoExactStorage) {
  kxQueue<int> source(3);
  Fill(source, 10);
  kxQueue<int> target(3);
  target = source;
  // The source got 18 slots from its 9th append, but the copy reserves just the 10 it needs.
  EXPECT_EQ(target.Capacity(), 10u);
  EXPECT_EQ(ItemsOf(target), ItemsOf(source));

  kxQueue<int> shorter(3);
  shorter.AddItem(42);
  target = shorter;
  EXPECT_EQ(ItemsOf(target), (std::vector<int>{42}));
  // A shorter source replaces the items but does not shrink the block.
  EXPECT_EQ(target.Capacity(), 10u);

  kxQueue<int>& self = target;
  // Assigning a queue to itself must keep its items; emptying the target first would destroy the
  // source too.
  target = self;
  EXPECT_EQ(ItemsOf(target), (std::vector<int>{42}));
}

TEST(QueueCopy, AssignmentOfStringsCopiesThem) {
  kxQueue<kxString> source(3);
  for (const char* text : {"a", "bb", "ccc", "dddd"}) source.AddItem(text);
  source.RemoveIndex(0);
  source.PrependItem("z");
  kxQueue<kxString> target(3);
  // The target starts with an item of its own, which the assignment must replace and not append
  // to.
  target.AddItem("old");
  target = source;
  ASSERT_EQ(target.CountItems(), 4u);
  const char* expected[] = {"z", "bb", "ccc", "dddd"};
  for (uint32 i = 0; i < 4; ++i) EXPECT_EQ(target[i], expected[i]);
}

TEST(QueueOutOfMemory, FailedGrowthLeavesTheQueueAsItWas) {
  kxQueue<int> queue(3);
  // Three items fill the inline slots, so each of the calls below needs a heap block and must
  // fail.
  Fill(queue, 3);
  LogCapture capture;
  // The results are kept and checked after the block has ended, when allocations work again for
  // the checks and the log text.
  int32 added, prepended, reserved;
  {
    AllocationFailure failing;
    added = queue.AddItem(3);
    prepended = queue.PrependItem(3);
    reserved = queue.EnsureSize(50, true, 0);
  }
  std::string log = capture.Take();
  EXPECT_EQ(added, -1);
  EXPECT_EQ(prepended, -1);
  EXPECT_EQ(reserved, -1);
  EXPECT_NE(log.find("ERROR--OUT OF MEMORY!  ("), std::string::npos) << log;
  EXPECT_EQ(queue.Capacity(), 3u);
  EXPECT_EQ(ItemsOf(queue), (std::vector<int>{0, 1, 2}));

  kxQueue<int> source(3);
  Fill(source, 10);
  {
    LogCapture quiet;
    AllocationFailure failing;
    // Assignment returns no status, so the unchanged items are the only sign that it gave up
    // before touching them.
    queue = source;
  }
  EXPECT_EQ(ItemsOf(queue), (std::vector<int>{0, 1, 2}));
}

TEST(QueueOutOfMemory, AStringThatCannotBeCopiedIsNotStored) {
  kxQueue<kxString> queue(3);
  queue.AddItem("kept");
  // Both strings are built before allocations start to fail. The queue has two free slots, so it
  // is the copy of the text that fails and not the queue's own growth.
  const kxString longer("a text that needs storage"), another("another text");
  int32 added, prepended;
  {
    LogCapture quiet;
    AllocationFailure failing;
    added = queue.AddItem(longer);
    prepended = queue.PrependItem(another);
  }
  EXPECT_EQ(added, -1);
  EXPECT_EQ(prepended, -1);
  ASSERT_EQ(queue.CountItems(), 1u);
  EXPECT_EQ(queue[0], "kept");
  kxString out;
  // Taking the item from the tail shows that the failed appends and prepends did not leave the
  // ends of the ring shifted.
  EXPECT_EQ(queue.RemoveLastItem(out), 0);
  EXPECT_EQ(out, "kept");
}

using QueueDeathTest = testing::Test;

TEST_F(QueueDeathTest, BadIndexOfTheSubscriptIsLoggedAndStops) {
  // In this style the child process runs the test again from its start instead of continuing from
  // a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  kxQueue<int> queue(3);
  queue.AddItem(1);
  // The expected text is matched against what the child writes to stderr, so the log has to be
  // echoed there inside the statement that dies.
  EXPECT_DEATH(
      {
        LogToStderr echo;
        queue[1] = 5;
      },
      "ASSERTION FAILED: \\(.*kxQueue.h:[0-9]+\\) Invalid index to kxQueue::\\[\\]");
  // A const reference selects the const subscript, which needs the same index check as the one
  // that can be written through.
  const kxQueue<int>& view = queue;
  EXPECT_DEATH(
      {
        LogToStderr echo;
        (void)view[7];
      },
      "Invalid index to kxQueue::\\[\\]");
}

// Runs a long random sequence of operations on a queue and on a std::deque,
// checking after every step the items, the ring layout and the capacity the
// growth rules give.
class QueueModel {
 public:
  explicit QueueModel(uint32 minCapacity) : m_queue(minCapacity), m_minCapacity(minCapacity) {}

  // Draws one operation by weight, such as 30 in 100 for an append and 20 for a prepend, applies
  // it to the queue and the deque alike, then compares the two. The expected capacity must be
  // worked out before the call that may grow the queue.
  void Step(std::mt19937& random) {
    std::uniform_int_distribution<int> operation(0, 99);
    const int op = operation(random);
    const int value = static_cast<int>(random());
    const uint32 count = static_cast<uint32>(m_model.size());
    // The range includes count itself, so an index just past the end turns up regularly. On an
    // empty queue the index is 0, which is just as bad.
    const uint32 index = count == 0 ? 0 : static_cast<uint32>(random() % (count + 1));
    if (op < 30) {
      Grow(count + 1, 2ull * (count + 1));
      ASSERT_EQ(m_queue.AddItem(value), 0);
      m_model.push_back(value);
    } else if (op < 50) {
      Grow(count + 1, 2ull * (count + 1));
      ASSERT_EQ(m_queue.PrependItem(value), 0);
      m_model.push_front(value);
    } else if (op < 65) {
      const bool valid = index < count;
      ASSERT_EQ(m_queue.RemoveIndex(index), valid ? 0 : -1);
      if (valid) m_model.erase(m_model.begin() + index);
    } else if (op < 75) {
      int out = -1;
      ASSERT_EQ(m_queue.RemoveLastItem(out), count > 0 ? 0 : -1);
      if (count > 0) {
        ASSERT_EQ(out, m_model.back());
        m_model.pop_back();
      }
    } else if (op < 85) {
      const bool valid = index < count;
      ASSERT_EQ(m_queue.ReplaceItem(index, value), valid ? 0 : -1);
      if (valid) m_model[index] = value;
    } else if (op < 92) {
      // A value that a refused call must leave untouched, so the check below covers both the item
      // read and the output that was not written.
      int out = 12345;
      ASSERT_EQ(m_queue.GetItem(index, out), index < count ? 0 : -1);
      ASSERT_EQ(out, index < count ? m_model[index] : 12345);
    } else if (op < 95) {
      const uint32 size = static_cast<uint32>(random() % 40);
      const uint32 extra = static_cast<uint32>(random() % 5);
      // Reserving asks for size plus extra slots and does not double: 10 with 4 extra gives 14 on
      // a queue without storage.
      Grow(size, static_cast<uint64>(size) + extra);
      ASSERT_EQ(m_queue.EnsureSize(size, false, extra), 0);
    } else if (op < 97) {
      const bool freeStorage = (random() & 1) != 0;
      m_queue.MakeEmpty(freeStorage);
      // A capacity above 3 means a heap block, which is given up and leaves 0. With 3 the items
      // stand inline and there is nothing to free.
      if (freeStorage && m_capacity > 3) m_capacity = 0;
      m_model.clear();
    } else {
      kxQueue<int> copy(3);
      copy = m_queue;
      ASSERT_EQ(ItemsOf(copy), std::vector<int>(m_model.begin(), m_model.end()));
      // A copy gets exactly the slots it needs but never fewer than the three inline ones, even
      // when the source is empty.
      ASSERT_EQ(copy.Capacity(), std::max(count, 3u));
    }
    Check();
  }

 private:
  // The capacity the queue must have after making room for size items,
  // growing to wanted slots when it must.
  void Grow(uint32 size, uint64 wanted) {
    // A queue without storage goes on even for a size of 0, so reserving nothing on a new queue
    // still gives it its first slots.
    if (m_capacity != 0 && m_capacity >= size) return;
    // The largest of the three wins: a first append wants 2 slots, which becomes 5 with a minimum
    // of 5, and 3 with a minimum of 1.
    uint64 capacity = std::max<uint64>({wanted, m_minCapacity, 3});
    m_capacity = static_cast<uint32>(capacity);
  }

  void Check() {
    ASSERT_EQ(m_queue.CountItems(), m_model.size());
    ASSERT_EQ(m_queue.Capacity(), m_capacity);
    for (uint32 i = 0; i < m_model.size(); ++i) ASSERT_EQ(m_queue[i], m_model[i]) << i;
    // Consecutive items stand in consecutive slots of the ring.
    for (uint32 i = 1; i < m_model.size(); ++i) {
      // The next item is one slot on, or back at the first slot after the last: with 8 slots the
      // step from slot 7 to slot 0 is -7, which is 1 - 8.
      ptrdiff_t step = m_queue.ItemAt(i) - m_queue.ItemAt(i - 1);
      ASSERT_TRUE(step == 1 || step == 1 - static_cast<ptrdiff_t>(m_capacity)) << i;
    }
  }

  kxQueue<int> m_queue;
  std::deque<int> m_model;
  uint32 m_minCapacity;
  // The capacity the rules predict, kept apart from what the queue reports so that Check can
  // compare the two.
  uint32 m_capacity = 0;
};

TEST(QueueModelCheck, RandomOperationsAgreeWithADeque) {
  // The minimums equal, undercut and exceed the three inline slots; with 5 even the first append
  // needs a heap block.
  for (uint32 minCapacity : {3u, 1u, 5u}) {
    // A fixed seed for each minimum makes a run repeatable, so the step number printed on failure
    // leads to the same state again.
    std::mt19937 random(20261214 + minCapacity);
    QueueModel model(minCapacity);
    for (int step = 0; step < 60000; ++step) {
      model.Step(random);
      // A failed ASSERT inside Step only returns from that function. Without this check the loop
      // would go on with a queue and a deque that no longer match.
      if (testing::Test::HasFatalFailure()) {
        FAIL() << "step " << step << " with minimum capacity " << minCapacity;
      }
    }
  }
}

}  // namespace
