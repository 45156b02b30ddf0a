/*
 * Tests what surrounds a message: the pool it is taken from, iterators over its field names, point
 * and rectangle values, and use across threads. Dropping the last reference to a pooled message
 * gives it back for a later request. An iterator stays tied to its message, so removing fields
 * changes what it yields next. The last test sends pooled messages through a locked queue to a
 * reader that checks and drops them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kxcore/kxMessage.h"
#include "message_test_support.h"

namespace {

TEST(MessagePool, ReturnedMessagesComeBackEmpty) {
  kxMessage* first = nullptr;
  {
    kxRef<kxMessage> message = kxGetMessageFromPool(7);
    ASSERT_NE(message.Get(), nullptr);
    EXPECT_EQ(message->what, 7u);
    EXPECT_TRUE(message->IsEmpty());
    message->AddInt32("x", 1);
    // Kept for comparing addresses only; the object returns to the pool at the end of the block,
    // and the next request must give the same one, emptied.
    first = message.Get();
  }
  kxRef<kxMessage> again = kxGetMessageFromPool(0u);
  EXPECT_EQ(again.Get(), first);
  EXPECT_EQ(again->what, 0u);
  EXPECT_TRUE(again->IsEmpty());
}

TEST(MessagePool, CopiesAreEqualButDistinct) {
  kxMessage source(3);
  source.AddString("s", kxString("v"));
  kxRef<kxMessage> copy = kxGetMessageFromPool(source);
  ASSERT_NE(copy.Get(), nullptr);
  EXPECT_NE(copy.Get(), &source);
  EXPECT_TRUE(*copy == source);
}

TEST(MessagePool, KeepsAtMostAHundredIdleMessages) {
  std::vector<kxRef<kxMessage>> held;
  // All 150 are held at once, so they are distinct objects. Clearing the vector returns them
  // together, and 50 exceed what the pool keeps.
  for (int i = 0; i < 150; ++i) held.push_back(kxGetMessageFromPool(0u));
  held.clear();
  EXPECT_EQ(kxGetMessagePool()->CountIdle(), 100u);
}

// Takes the iterator by value, so the caller's own does not move.
std::vector<std::string> Walk(kxMessageFieldNameIterator it) {
  std::vector<std::string> names;
  while (const kxString* name = it.GetNextFieldNameString()) names.push_back(name->c_str());
  return names;
}

typedef std::vector<std::string> Names;

TEST(MessageFieldNames, FiltersAndDirections) {
  kxMessage message;
  message.AddInt32("a", 1);
  message.AddString("b", kxString("x"));
  message.AddInt32("c", 3);
  EXPECT_EQ(Walk(message.GetFieldNameIterator(KX_INT32_TYPE_CODE, false)), (Names{"a", "c"}));
  EXPECT_EQ(Walk(message.GetFieldNameIterator(KX_ANY_TYPE_CODE, false)), (Names{"a", "b", "c"}));
  EXPECT_EQ(Walk(message.GetFieldNameIterator(KX_ANY_TYPE_CODE, true)), (Names{"c", "b", "a"}));
  EXPECT_EQ(Walk(message.GetFieldNameIterator(KX_STRING_TYPE_CODE, true)), (Names{"b"}));
  // The start field belongs to the walk only if it passes the filter: b holds a string, so the
  // backward int32 walk begins at a. An unknown start name gives nothing, not a walk from the
  // first field.
  EXPECT_EQ(Walk(message.GetFieldNameIteratorAt("b", KX_ANY_TYPE_CODE, false)), (Names{"b", "c"}));
  EXPECT_EQ(Walk(message.GetFieldNameIteratorAt("b", KX_INT32_TYPE_CODE, true)), (Names{"a"}));
  EXPECT_EQ(Walk(message.GetFieldNameIteratorAt("none", KX_ANY_TYPE_CODE, false)), Names{});
}

TEST(MessageFieldNames, PeekDoesNotGiveTheNameAway) {
  kxMessage message;
  message.AddString("b", kxString("x"));
  message.AddInt32("c", 3);
  // The filter applies from the start, so b is passed over and both peeks show c.
  kxMessageFieldNameIterator it = message.GetFieldNameIterator(KX_INT32_TYPE_CODE, false);
  kxString peeked;
  ASSERT_EQ(it.PeekNextFieldName(peeked), 0);
  EXPECT_EQ(peeked, "c");
  EXPECT_STREQ(it.PeekNextFieldName(), "c");
  EXPECT_TRUE(it.HasMoreFieldNames());
  kxString name;
  ASSERT_EQ(it.GetNextFieldName(name), 0);
  EXPECT_EQ(name, "c");
  EXPECT_FALSE(it.HasMoreFieldNames());
  EXPECT_EQ(it.GetNextFieldName(name), -1);
  EXPECT_EQ(name, "c");
  EXPECT_EQ(it(), nullptr);
}

TEST(MessageFieldNames, DetachedIteratorsYieldNothing) {
  kxMessageFieldNameIterator idle;
  EXPECT_FALSE(idle.HasMoreFieldNames());
  EXPECT_EQ(idle.GetNextFieldName(), nullptr);
  kxMessage empty;
  EXPECT_FALSE(empty.GetFieldNameIterator(KX_ANY_TYPE_CODE, false).HasMoreFieldNames());

  kxMessage message;
  message.AddInt32("a", 1);
  message.AddInt32("b", 2);
  kxMessageFieldNameIterator it = message.GetFieldNameIterator(KX_ANY_TYPE_CODE, false);
  kxMessageFieldNameIterator copy = it;
  // Clear cuts off the iterator and its copy for good: the field c added next is not found by
  // either.
  message.Clear(false);
  message.AddInt32("c", 3);
  EXPECT_EQ(it.GetNextFieldNameString(), nullptr);
  EXPECT_EQ(copy.GetNextFieldNameString(), nullptr);
}

TEST(MessageFieldNames, RemovingTheCurrentFieldMovesTheIteratorOn) {
  kxMessage message;
  message.AddInt32("a", 1);
  message.AddInt32("b", 2);
  message.AddInt32("c", 3);
  kxMessageFieldNameIterator it = message.GetFieldNameIterator(KX_ANY_TYPE_CODE, false);
  EXPECT_STREQ(it.GetNextFieldName(), "a");
  // Having given out a, the iterator stands on b and must move to c, or it would be left on a
  // field that is gone.
  message.RemoveName("b");
  EXPECT_STREQ(it.GetNextFieldName(), "c");
  EXPECT_EQ(it.GetNextFieldName(), nullptr);
}

TEST(PointAndRect, ImagesAndDefaults) {
  EXPECT_EQ(FlattenToBytes(kxRect()),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xBF, 0, 0, 0x80, 0xBF}));
  EXPECT_EQ(FlattenToBytes(kxPoint(1, 2)), (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}));
  EXPECT_EQ(kxPoint().TypeCode(), KX_POINT_TYPE_CODE);
  EXPECT_EQ(kxRect().TypeCode(), KX_RECT_TYPE_CODE);

  kxPoint point(5, 6);
  const Bytes seven(7, 0);
  // A point needs 8 bytes: 7 are refused and change nothing, while of 12 the last 4 are ignored.
  // Those 12 are too few for a rectangle's 16.
  EXPECT_EQ(point.Unflatten(seven.data(), 7), -1);
  EXPECT_EQ(point, kxPoint(5, 6));
  const Bytes twelve = Concat({FlattenToBytes(kxPoint(1, 2)), Bytes{1, 2, 3, 4}});
  EXPECT_EQ(point.Unflatten(twelve.data(), 12), 0);
  EXPECT_EQ(point, kxPoint(1, 2));

  kxRect rect;
  EXPECT_EQ(rect.Unflatten(twelve.data(), 12), -1);
  const Bytes image = FlattenToBytes(kxRect(1, 2, 3, 4));
  EXPECT_EQ(rect.Unflatten(image.data(), 16), 0);
  EXPECT_EQ(rect.right(), 3.0f);
  rect.left() = 9;
  rect.Set(rect.left(), 0, 0, 0);
  EXPECT_EQ(rect, kxRect(9, 0, 0, 0));
}

TEST(PointAndRect, EqualityComparesCoordinatesAsFloats) {
  // The zeros differ in their sign bit, so equality does not compare images. A point with NaN
  // differs from its copy, yet equals itself.
  EXPECT_EQ(kxPoint(0.0f, 1), kxPoint(-0.0f, 1));
  const kxPoint nan(std::nanf(""), 0);
  EXPECT_NE(nan, kxPoint(nan));
  EXPECT_EQ(nan, nan);  // the same object
  EXPECT_NE(kxRect(), kxRect(0, 0, 0, -1));
}

// Messages built on one thread, handed over by reference and read and
// dropped on another, while both take from and give back to the pools.
TEST(MessageThreads, MessagesHandedBetweenThreads) {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<kxRef<kxMessage>> queue;
  constexpr int kCount = 2000;
  // Both counters are changed by the reader alone and read after join, so they need no lock.
  int received = 0;
  int wrong = 0;
  std::thread reader([&] {
    for (int i = 0; i < kCount; ++i) {
      kxRef<kxMessage> message;
      {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition is tested under the lock, so an early notification or a spurious wake-up
        // does no harm.
        ready.wait(lock, [&] { return !queue.empty(); });
        message = queue.front();
        queue.pop_front();
      }
      int32 index = -1;
      // Index 4 is the fifth value, the i added after 0 to 3; with one reader the queue keeps the
      // order.
      if (message->FindDataItemAux("INDEX", 4, KX_INT32_TYPE_CODE, &index, 4) != 0 || index != i) {
        ++wrong;
      }
      kxMessage copy;
      Bytes image = FlattenToBytes(*message);
      if (copy.Unflatten(image.data(), static_cast<uint32>(image.size())) != 0 ||
          copy != *message) {
        ++wrong;
      }
      ++received;
    }
  });
  for (int i = 0; i < kCount; ++i) {
    kxRef<kxMessage> message = kxGetMessageFromPool(4104);
    for (int32 k = 0; k < 4; ++k) message->AddInt32("INDEX", k);
    message->AddInt32("INDEX", i);
    message->AddString("s", kxString("text"));
    message->AddMessage("m", kxMessage(1));
    // Declared after message and so destroyed first: the mutex is free before this thread drops
    // its reference, and either thread may drop the last one.
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(message);
    ready.notify_one();
  }
  reader.join();
  EXPECT_EQ(received, kCount);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
