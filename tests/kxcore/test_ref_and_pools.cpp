/*
 * Tests of counted references, the object pool that takes objects back from them, and the
 * library's byte buffer pool. A kxRef that is counted adds one to its object's count, and the
 * holder that brings it to zero hands the object to its recycler, or deletes it when there is
 * none. Since a pool can be that recycler, the last release puts the object on the pool's idle
 * list, from which a later obtain takes it. The live count in Tracked shows deletions and
 * RecordingRecycler shows returns. The stress tests run the same paths on eight threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "allocation_probe.h"
#include "kxcore/kxByteBuffer.h"
#include "kxcore/kxObjectPool.h"
#include "kxcore/kxQueue.h"
#include "kxcore/kxRefCountable.h"
#include "log_capture.h"

namespace {

// Counts how many objects of the class are alive.
class Tracked : public kxRefCountable {
 public:
  Tracked() { s_alive.fetch_add(1); }
  // A copy is a new object that the destructor will subtract, so it has to be added here or
  // s_alive would end too low.
  Tracked(const Tracked& other) : kxRefCountable(other) { s_alive.fetch_add(1); }
  // Assignment creates and destroys nothing, so it leaves s_alive alone.
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() override { s_alive.fetch_sub(1); }
  int value = 0;
  // Atomic because the stress test creates and deletes objects on several threads. Tests compare
  // it with a value read at their start, not with zero.
  static std::atomic<int> s_alive;
};
std::atomic<int> Tracked::s_alive{0};

// Records what it is given back, keeping the objects alive.
class RecordingRecycler : public kxAbstractObjectRecycler<Tracked> {
 public:
  // Nothing is deleted here, so tests can pass objects that live on the stack. An object returned
  // twice is listed twice, which lets the list size reveal a double release.
  void RecycleObject(Tracked* object) override { recycled.push_back(object); }
  std::vector<Tracked*> recycled;
};

// Three counted holders are made by construction, copying and assignment, so the count goes 3, 2,
// 1, 0 as they let go, and only the step to 0 may reach the recycler.
TEST(RefCounting, LastCountedReleaseRecyclesExactlyOnce) {
  Tracked object;
  RecordingRecycler recycler;
  kxRef<Tracked> first(&object, true, &recycler);
  kxRef<Tracked> second(first);
  kxRef<Tracked> third;
  third = second;
  first.Release();
  second.Release();
  EXPECT_TRUE(recycler.recycled.empty());
  third.Release();
  ASSERT_EQ(recycler.recycled.size(), 1u);
  EXPECT_EQ(recycler.recycled[0], &object);
  EXPECT_EQ(third.Get(), nullptr);
  EXPECT_EQ(third.Recycler(), &recycler);  // the recycler and the flag stay
  // The holder is already empty, so a further release must not lower the count or recycle again.
  third.Release();
  EXPECT_EQ(recycler.recycled.size(), 1u);
}

TEST(RefCounting, WithoutRecyclerTheLastReleaseDeletes) {
  const int before = Tracked::s_alive.load();
  {
    // With only the object given, the holder counts and has no recycler, so the object must come
    // from new.
    kxRef<Tracked> holder(new Tracked);
    kxRef<Tracked> copy = holder;
    EXPECT_EQ(Tracked::s_alive.load(), before + 1);
  }
  EXPECT_EQ(Tracked::s_alive.load(), before);
}

TEST(RefCounting, UncountedHoldersOnlyPoint) {
  const int before = Tracked::s_alive.load();
  Tracked* object = new Tracked;
  kxRef<Tracked> weak(object, false);
  {
    // This takes the count from 0 to 1, as the uncounted holder added nothing. Leaving the block
    // brings it back to 0 and deletes the object although two uncounted holders pointed at it.
    kxRef<Tracked> strong(object);
    kxRef<Tracked> weakCopy(weak);
    EXPECT_FALSE(weakCopy.IsCounted());
  }
  EXPECT_EQ(Tracked::s_alive.load(), before);  // the counted holder deleted it
  EXPECT_EQ(weak.Get(), object);               // the pointer is kept, dangling
  // The object is gone, so the stale pointer is dropped without any count being touched.
  weak.SetTo(nullptr, false, nullptr);
}

// The count belongs to the object's own holders and is not part of its value. Had the copy taken
// over the original's count of 1, its holder would raise it to 2 and the release would stop at 1,
// recycling nothing.
TEST(RefCounting, CopiesOfAnObjectStartUncounted) {
  RecordingRecycler recycler;
  Tracked original;
  kxRef<Tracked> holder(&original, true, &recycler);
  Tracked copy(original);
  // Assignment is checked besides construction, while the original has a holder, because it could
  // overwrite the count too.
  copy = original;
  kxRef<Tracked> copyHolder(&copy, true, &recycler);
  copyHolder.Release();
  ASSERT_EQ(recycler.recycled.size(), 1u);  // the copy's own count went 1 -> 0
  EXPECT_EQ(recycler.recycled[0], &copy);
  holder.Release();
  EXPECT_EQ(recycler.recycled.size(), 2u);
}

TEST(RefCounting, SelfAssignmentChangesNothing) {
  RecordingRecycler recycler;
  Tracked object;
  kxRef<Tracked> holder(&object, true, &recycler);
  kxRef<Tracked>& same = holder;
  // Releasing the old object before counting the new one would take the count from 1 to 0 here and
  // recycle an object that is still held.
  holder = same;
  EXPECT_EQ(holder.Get(), &object);
  EXPECT_TRUE(recycler.recycled.empty());
  holder.Release();
  EXPECT_EQ(recycler.recycled.size(), 1u);
}

// The second holder keeps the object alive during SetTo, so each row shows just the change in the
// holder's own share of the count. Going from counted to uncounted takes the count from 2 to 1,
// and the other holder's release then recycles. Going from uncounted to counted takes it from 1 to
// 2, so the other holder's release leaves 1.
TEST(RefCounting, SetToOnTheHeldObjectChangesOnlyWhatDiffers) {
  struct Case {
    const char* what;
    bool startCounted;
    bool newCounted;
    // True only for counted to uncounted: giving up the counted share also empties the holder.
    bool emptyAfter;
    int recycledAtSetTo;
    int recycledAfterOtherRelease;  // after the second holder lets go too
  };
  const Case cases[] = {
      {"counted to counted", true, true, false, 0, 0},
      {"counted to uncounted", true, false, true, 0, 1},
      {"uncounted to counted", false, true, false, 0, 0},
      {"uncounted to uncounted", false, false, false, 0, 1},
  };
  for (const Case& c : cases) {
    RecordingRecycler oldRecycler, newRecycler;
    Tracked object;
    kxRef<Tracked> other(&object, true, &oldRecycler);
    kxRef<Tracked> holder(&object, c.startCounted, &oldRecycler);
    holder.SetTo(&object, c.newCounted, &newRecycler);
    EXPECT_EQ(holder.Get() == nullptr, c.emptyAfter) << c.what;
    // The new recycler and flag are stored even when the object stays the same or the holder ends
    // up empty.
    EXPECT_EQ(holder.Recycler(), &newRecycler) << c.what;
    EXPECT_EQ(holder.IsCounted(), c.newCounted) << c.what;
    EXPECT_EQ(static_cast<int>(oldRecycler.recycled.size()), c.recycledAtSetTo) << c.what;
    other.Release();
    EXPECT_EQ(static_cast<int>(oldRecycler.recycled.size()), c.recycledAfterOtherRelease) << c.what;
    holder.Release();
    // Whichever holder lets go last, the object is given back once in total. In the two rows that
    // end counted it goes to the new recycler, since the old one had received nothing up to this
    // point.
    EXPECT_EQ(oldRecycler.recycled.size() + newRecycler.recycled.size(), 1u) << c.what;
  }
}

TEST(RefCounting, SetToAnotherObjectReleasesTheOldOne) {
  RecordingRecycler recycler;
  Tracked a, b;
  kxRef<Tracked> holder(&a, true, &recycler);
  holder.SetTo(&b, true, &recycler);
  ASSERT_EQ(recycler.recycled.size(), 1u);
  EXPECT_EQ(recycler.recycled[0], &a);
  // The old object still goes to the recycler it was held with, although the call passes a null
  // one, so the release has to come before the recycler is replaced.
  holder.SetTo(nullptr, true, nullptr);
  EXPECT_EQ(recycler.recycled.size(), 2u);
}

TEST(RefCounting, QueueRemovalReleasesTheReferenceAtOnce) {
  RecordingRecycler recycler;
  Tracked a, b;
  kxQueue<kxRef<Tracked>> queue(3);
  // The temporary holder lets go at the end of the statement, so the object stays out of the
  // recycler only because the queue keeps a counted copy.
  queue.AddItem(kxRef<Tracked>(&a, true, &recycler));
  queue.AddItem(kxRef<Tracked>(&b, true, &recycler));
  EXPECT_TRUE(recycler.recycled.empty());
  // The vacated slot must drop its reference during the removal. Left for a later overwrite, it
  // would keep the object from its recycler for as long as the queue lives.
  queue.RemoveIndex(0);
  ASSERT_EQ(recycler.recycled.size(), 1u);
  EXPECT_EQ(recycler.recycled[0], &a);
  queue.RemoveLastItem();
  EXPECT_EQ(recycler.recycled.size(), 2u);
}

// A pool of tracked objects whose hooks count their calls.
struct HookCounts {
  int obtained = 0;
  int recycled = 0;
};
// The pool passes back the data pointer given to its constructor, which must therefore point to a
// HookCounts that outlives the pool. The counters are plain ints, so these hooks suit
// single-threaded tests only.
void CountObtained(Tracked*, void* data) { ++static_cast<HookCounts*>(data)->obtained; }
void CountRecycled(Tracked*, void* data) { ++static_cast<HookCounts*>(data)->recycled; }

TEST(ObjectPool, KeepsAtMostItsCapacityOfIdleObjects) {
  const int before = Tracked::s_alive.load();
  HookCounts counts;
  {
    kxObjectPool<Tracked> pool(100, CountRecycled, &counts, CountObtained, &counts);
    std::vector<Tracked*> objects;
    // No object is idle yet, so each of the 101 calls makes a new one, and the obtain hook runs
    // for new objects as well.
    for (int i = 0; i < 101; ++i) objects.push_back(pool.ObtainObject());
    EXPECT_EQ(counts.obtained, 101);
    // The recycle hook runs for the object that finds the list full too, hence 101 calls but 100
    // idle objects.
    for (Tracked* object : objects) pool.RecycleObject(object);
    EXPECT_EQ(counts.recycled, 101);
    EXPECT_EQ(pool.CountIdle(), 100u);
    EXPECT_EQ(Tracked::s_alive.load(), before + 100);  // the 101st was deleted
    // A null object is ignored before the hook is reached.
    pool.RecycleObject(nullptr);
    EXPECT_EQ(counts.recycled, 101);
  }
  EXPECT_EQ(Tracked::s_alive.load(), before);  // destruction deleted the idle ones
}

TEST(ObjectPool, HandsOutTheMostRecentlyReturnedFirst) {
  kxObjectPool<Tracked> pool(100);
  Tracked* a = pool.ObtainObject();
  Tracked* b = pool.ObtainObject();
  pool.RecycleObject(a);
  pool.RecycleObject(b);
  EXPECT_EQ(pool.ObtainObject(), b);
  EXPECT_EQ(pool.ObtainObject(), a);
  // Objects handed out no longer belong to the pool, whose destructor deletes just the idle ones.
  delete a;
  delete b;
}

TEST(ObjectPool, OutOfMemoryGivesNullWithoutTheHook) {
  HookCounts counts;
  kxObjectPool<Tracked> pool(100, nullptr, nullptr, CountObtained, &counts);
  LogCapture capture;
  Tracked* object;
  {
    // The failure is limited to this block, so taking the log text and reporting results can
    // allocate again.
    AllocationFailure failing;
    object = pool.ObtainObject();
  }
  std::string log = capture.Take();
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(counts.obtained, 0);
  EXPECT_NE(log.find("ERROR--OUT OF MEMORY!  ("), std::string::npos) << log;
}

TEST(ObjectPool, ReferencesGiveObjectsBackToThePool) {
  kxObjectPool<Tracked> pool(100);
  Tracked* object = pool.ObtainObject();
  {
    // The pool itself is the recycler. Two holders share the object, yet it must appear on the
    // idle list once.
    kxRef<Tracked> holder(object, true, &pool);
    kxRef<Tracked> copy(holder);
  }
  EXPECT_EQ(pool.CountIdle(), 1u);
  EXPECT_EQ(pool.ObtainObject(), object);
  delete object;
}

// Threads share references to pooled objects, hand them to each other and
// give them back, while the pool's idle list stays within its capacity.
TEST(ObjectPoolStress, ThreadsShareReferencesAndPooledObjects) {
  const int before = Tracked::s_alive.load();
  {
    // Declared before the holders, so it is destroyed after them. The shared reference gives its
    // object back during that teardown and needs a living pool.
    kxObjectPool<Tracked> pool(100);
    kxRef<Tracked> shared(pool.ObtainObject(), true, &pool);
    std::mutex exchangeLock;
    std::vector<kxRef<Tracked>> exchange;
    std::atomic<bool> overCapacity{false};
    constexpr int kThreads = 8;
    constexpr int kRounds = 4000;
    // The locals are captured by reference, so the threads have to be joined before this block
    // ends.
    auto work = [&](int seed) {
      std::vector<kxRef<Tracked>> mine;
      for (int round = 0; round < kRounds; ++round) {
        kxRef<Tracked> copy(shared);  // many holders of one object at once
        mine.emplace_back(pool.ObtainObject(), true, &pool);
        // Written while this thread is the sole holder, before the reference may go into the
        // exchange.
        mine.back()->value = seed;
        if ((round + seed) % 3 == 0) {
          std::lock_guard<std::mutex> lock(exchangeLock);
          exchange.push_back(mine.back());
          // At 51 entries the oldest 25 go, leaving 26. Many of these references came from other
          // threads, so the last release of an object often happens on a thread that did not
          // obtain it.
          if (exchange.size() > 50) exchange.erase(exchange.begin(), exchange.begin() + 25);
        }
        // Each thread keeps between 2 and 8 references, for example 2 for seed 0 and 8 for seed 6.
        // The oldest goes first, and its object returns to the pool unless the exchange still
        // holds it.
        if (mine.size() > static_cast<size_t>(seed % 7 + 2)) mine.erase(mine.begin());
        if (pool.CountIdle() > 100) overCapacity = true;
      }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
    for (std::thread& thread : threads) thread.join();
    // The threads' own vectors are gone after the joins, so clearing the exchange drops the last
    // references except the shared one.
    exchange.clear();
    EXPECT_FALSE(overCapacity.load());
    EXPECT_LE(pool.CountIdle(), 100u);
    // Every object is idle in the pool or the shared one.
    EXPECT_EQ(Tracked::s_alive.load(), before + static_cast<int>(pool.CountIdle()) + 1);
  }
  EXPECT_EQ(Tracked::s_alive.load(), before);
}

TEST(ObjectPoolStress, ThreadsUseTheByteBufferPool) {
  std::atomic<bool> overCapacity{false};
  std::atomic<bool> badContents{false};
  auto work = [&](int seed) {
    for (int round = 0; round < 3000; ++round) {
      // Sizes run from 0 to 299, on both sides of the size up to which a recycled buffer keeps its
      // storage. Seed 3 gives 299 in round 8 and 36 in round 9.
      const uint32 size = static_cast<uint32>((round * 37 + seed) % 300);
      std::vector<uint8> bytes(size, static_cast<uint8>(seed));
      kxRef<kxByteBuffer> buffer = kxGetByteBufferFromPool(size, bytes.data());
      kxRef<kxByteBuffer> copy = kxGetByteBufferFromPool(*buffer);
      // Each thread fills its buffers with its own seed, so a buffer given to two threads at once
      // can show a foreign size or last byte. The size test comes first because size - 1 would
      // wrap around for an empty buffer.
      if (copy->Size() != size || (size > 0 && copy->Data()[size - 1] != seed)) badContents = true;
      if (kxGetByteBufferPool()->CountIdle() > 100) overCapacity = true;
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back(work, i);
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(overCapacity.load());
  EXPECT_FALSE(badContents.load());
}

TEST(ByteBufferPool, IsOneLibraryWidePool) {
  kxObjectPool<kxByteBuffer>* pool = kxGetByteBufferPool();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(kxGetByteBufferPool(), pool);
}

TEST(ByteBufferPool, RecycleHookKeepsStorageOnlyOfSmallBuffers) {
  struct Case {
    uint32 size;
    bool keepsStorage;
  };
  const Case cases[] = {{0, true}, {100, true}, {101, false}, {5000, false}};
  for (const Case& c : cases) {
    // The capacity is 5000 in each case and only the size varies, which shows that the hook
    // decides by the size at the time of return, with 100 as the largest that keeps its storage.
    kxByteBuffer buffer(5000, nullptr);
    buffer.Resize(c.size, false);
    kxByteBufferRecycleHook(&buffer, nullptr);
    EXPECT_EQ(buffer.Size(), 0u) << c.size;
    EXPECT_EQ(buffer.Capacity(), c.keepsStorage ? 5000u : 0u) << c.size;
    EXPECT_EQ(buffer.Data() != nullptr, c.keepsStorage) << c.size;
  }
}

TEST(ByteBufferPool, BuffersFromThePoolReturnToIt) {
  kxObjectPool<kxByteBuffer>* pool = kxGetByteBufferPool();
  const uint8 bytes[] = {1, 2, 3, 4};
  kxByteBuffer* first;
  {
    kxRef<kxByteBuffer> buffer = kxGetByteBufferFromPool(4, bytes);
    ASSERT_NE(buffer.Get(), nullptr);
    EXPECT_EQ(buffer.Recycler(), pool);
    ASSERT_EQ(buffer->Size(), 4u);
    EXPECT_EQ(memcmp(buffer->Data(), bytes, 4), 0);
    // Kept for comparing addresses only. The buffer belongs to the pool once the holder is gone.
    first = buffer.Get();
  }
  kxRef<kxByteBuffer> again = kxGetByteBufferFromPool(0, nullptr);
  EXPECT_EQ(again.Get(), first);  // the most recently returned buffer
  EXPECT_EQ(again->Size(), 0u);

  kxByteBuffer source(3, "abc");
  kxRef<kxByteBuffer> copy = kxGetByteBufferFromPool(source);
  ASSERT_NE(copy.Get(), nullptr);
  ASSERT_EQ(copy->Size(), 3u);
  EXPECT_EQ(memcmp(copy->Data(), "abc", 3), 0);
}

TEST(ByteBufferPool, NoBufferGivesAnEmptyHolder) {
  // Drain the library pool's idle buffers so that a new one must be made.
  std::vector<kxByteBuffer*> drained;
  // The pool is shared by the whole process, so earlier tests may have left idle buffers that
  // would satisfy the requests below without any allocation.
  kxObjectPool<kxByteBuffer>* pool = kxGetByteBufferPool();
  while (pool->CountIdle() > 0) drained.push_back(pool->ObtainObject());
  kxRef<kxByteBuffer> buffer, copy;
  {
    LogCapture quiet;
    // Declared after the log capture and so destroyed before it, which lets the capture finish
    // with allocation working again.
    AllocationFailure failing;
    buffer = kxGetByteBufferFromPool(10, nullptr);
    copy = kxGetByteBufferFromPool(kxByteBuffer());
  }
  EXPECT_EQ(buffer.Get(), nullptr);
  EXPECT_EQ(copy.Get(), nullptr);
  // Returns the drained buffers, which the test owns meanwhile, so they are not leaked.
  for (kxByteBuffer* idle : drained) pool->RecycleObject(idle);
}

TEST(ByteBufferPool, OutlivesHoldersReleasedAtExit) {
  // In this style the child process runs the test binary again for this test alone, so no earlier
  // test has used the pool before the static holder is built.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A holder built before the pool's first use is destroyed after anything
  // the pool's first use might have registered for the end of the process.
  EXPECT_EXIT(
      {
        static kxRef<kxByteBuffer> held;
        held = kxGetByteBufferFromPool(200, nullptr);
        exit(held.Get() != nullptr ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
