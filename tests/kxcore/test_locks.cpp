// kxLocker, kxAutolock and kxMutex.
#include <atomic>
#include <thread>
#include <vector>

#include "kernel_fixture.h"
#include "kxcore/kxLocker.h"
#include "kxcore/kxSemaphore.h"

namespace {

// A waiter that starts later than this still leaves its status at 1, so a slow machine can't make
// the tests that pause here fail.
void Pause() {
  timespec pause{0, 20000000};  // lets another thread reach its wait
  nanosleep(&pause, nullptr);
}

const char* kWrongOwner =
    "kxLocker : Wrong owner. A thread has attempted to unlock a kxLocker that it didn't own.";

// Both styles of locker behave alike.
class LockerTest : public KernelTest, public testing::WithParamInterface<bool> {};

// The parameter is the locker's style argument: true selects the fast path, false the plain
// semaphore. The lambda puts the style into the test's name.
INSTANTIATE_TEST_SUITE_P(Styles, LockerTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "FastPath" : "Semaphore";
                         });

TEST_P(LockerTest, CreatesItsSemaphore) {
  kxLocker locker("MyLock", GetParam());
  ASSERT_NE(locker.Sem(), nullptr);
  EXPECT_STREQ(locker.Sem()->Name(), "MyLock");
  // The semaphore style starts with the one unit that a lock takes. A free fast-path locker starts
  // at 0, so its first lock can't come from the semaphore.
  EXPECT_EQ(locker.Sem()->Count(), GetParam() ? 0 : 1);
  kxLocker unnamed(GetParam());
  EXPECT_STREQ(unnamed.Sem()->Name(), "LockSem");
}

TEST_P(LockerTest, IsRecursivePerThread) {
  kxLocker locker(GetParam());
  EXPECT_FALSE(locker.IsLocked());
  EXPECT_EQ(locker.LockingThread(), -1);
  locker.Lock();
  EXPECT_EQ(locker.LockWithTimeout(0), KX_OK);
  EXPECT_TRUE(locker.IsLocked());
  EXPECT_EQ(locker.CountLocks(), 2);
  // The owner's nested lock raises the lock count to 2 but isn't a new request. The zero time-out
  // succeeds for the same reason: the owner never has to wait for itself.
  EXPECT_EQ(locker.CountLockRequests(), 1);
  EXPECT_GT(locker.LockingThread(), 0);
  locker.Unlock();
  EXPECT_TRUE(locker.IsLocked());
  locker.Unlock();
  EXPECT_FALSE(locker.IsLocked());
  EXPECT_EQ(locker.CountLocks(), 0);
  EXPECT_EQ(locker.CountLockRequests(), 0);
}

TEST_P(LockerTest, UnlockByAnotherThreadRaises) {
  kxLocker locker(GetParam());
  EXPECT_RAISES(locker.Unlock(), KX_ERROR, kWrongOwner);
  locker.Lock();
  // The first refusal was for a locker nobody held, this one is for a locker held by another
  // thread. The failed call must not release the holder's lock.
  std::thread other([&] { EXPECT_RAISES(locker.Unlock(), KX_ERROR, kWrongOwner); });
  other.join();
  EXPECT_TRUE(locker.IsLocked());
  locker.Unlock();
}

TEST_P(LockerTest, TimedOutLockLeavesTheLockWithItsHolder) {
  kxLocker locker(GetParam());
  locker.Lock();
  std::thread other([&] {
    EXPECT_EQ(locker.LockWithTimeout(0), KX_TIMED_OUT);
    EXPECT_EQ(locker.LockWithTimeout(5000), KX_TIMED_OUT);
    // IsLocked answers for the calling thread: false here, while the holder gets true for the same
    // locker after the join.
    EXPECT_FALSE(locker.IsLocked());
  });
  other.join();
  EXPECT_TRUE(locker.IsLocked());
  // The one request left is the holder's; both attempts that timed out have withdrawn theirs.
  EXPECT_EQ(locker.CountLockRequests(), 1);
  locker.Unlock();
  // The waits that ran out leave nothing that would let two threads in.
  std::thread next([&] {
    EXPECT_EQ(locker.LockWithTimeout(0), KX_OK);
    locker.Unlock();
  });
  next.join();
}

TEST_P(LockerTest, UnlimitedLockWaitsForTheHolder) {
  // A deadline computed as the current time plus INT64_MAX - 1 would overflow, and one that
  // wrapped into the past would end the wait at once.
  const int64 timeouts[] = {KX_INFINITE_TIMEOUT, INT64_MAX - 1, INT64_MAX / 2};
  for (int64 timeout : timeouts) {
    kxLocker locker(GetParam());
    locker.Lock();
    std::atomic<int32> status{1};
    std::thread waiter([&] {
      status = locker.LockWithTimeout(timeout);
      // Ownership belongs to the thread, so the waiter has to unlock what it locked; the main
      // thread would be refused.
      if (status == KX_OK) locker.Unlock();
    });
    Pause();
    EXPECT_EQ(status, 1) << "a lock with time-out " << timeout << " returned at once";
    locker.Unlock();
    waiter.join();
    EXPECT_EQ(status, KX_OK);
  }
}

// Threads that wait without limit and threads whose waits keep running out,
// all at once: never two inside, and no unlimited wait ever gives up.
TEST_P(LockerTest, KeepsMutualExclusionWithTimeOutsAndUnlimitedWaits) {
  kxLocker locker(GetParam());
  constexpr int kThreads = 6;
  constexpr int kRounds = 4000;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> unlimitedFailures{0};
  int64 unguarded = 0;  // a data race, seen by the thread checker, if exclusion fails
  std::atomic<int64> entered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const bool unlimited = t % 2 == 0;
      for (int i = 0; i < kRounds; ++i) {
        // Threads 0, 2 and 4 wait without limit. Threads 1, 3 and 5 cycle through time-outs of 0,
        // 20 and 40, so attempts without a wait and waits that run out mix with the unlimited
        // ones.
        const int64 timeout = unlimited ? KX_INFINITE_TIMEOUT : (i % 3) * 20;
        const int32 status = locker.LockWithTimeout(timeout);
        if (status != KX_OK) {
          if (unlimited) ++unlimitedFailures;
          continue;
        }
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++unguarded;
        if (i % 5 == 0) locker.Lock();  // nested
        if (i % 5 == 0) locker.Unlock();
        // Leaving is counted while the lock is still held. After the unlock, the next thread could
        // enter first, find `inside` at 1 and report an overlap that never was.
        inside.fetch_sub(1);
        ++entered;
        locker.Unlock();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(unlimitedFailures, 0);
  EXPECT_EQ(unguarded, entered.load());
  // The three unlimited threads enter in each of their 4000 rounds, which makes at least 12000
  // entries; those of the timed threads come on top.
  EXPECT_GE(entered.load(), int64{kThreads / 2 * kRounds});
  EXPECT_EQ(locker.CountLockRequests(), 0);
  EXPECT_EQ(locker.LockWithTimeout(0), KX_OK);
  locker.Unlock();
}

TEST_F(KernelTest, AutolockHoldsForItsScope) {
  kxLocker locker;
  {
    kxAutolock byReference(locker);
    EXPECT_TRUE(byReference.IsLocked());
    kxAutolock byPointer(&locker);
    EXPECT_TRUE(byPointer.IsLocked());
    EXPECT_EQ(locker.CountLocks(), 2);
  }
  EXPECT_FALSE(locker.IsLocked());
  kxAutolock none(nullptr);
  EXPECT_FALSE(none.IsLocked());
}

// The locker is free when the autolock ends, and unlocking a free locker raises. An exception
// leaving a destructor would by default end the process, so the autolock has to keep it in. The
// heap object makes the destruction an expression that can be checked.
TEST_F(KernelTest, AutolockWhoseLockerWasUnlockedMeanwhileDoesNotThrow) {
  kxLocker locker;
  auto* hold = new kxAutolock(locker);
  locker.Unlock();
  EXPECT_NO_THROW(delete hold);
}

TEST(Mutex, IsRecursiveAndRefusesForeignUnlock) {
  kxMutex mutex;
  EXPECT_EQ(mutex.Lock(KX_INFINITE_TIMEOUT), KX_OK);
  EXPECT_EQ(mutex.Lock(0), KX_OK);
  std::thread other([&] {
    EXPECT_EQ(mutex.Unlock(), KX_ERROR);
    EXPECT_EQ(mutex.Lock(0), KX_TIMED_OUT);
    EXPECT_EQ(mutex.Lock(2000), KX_TIMED_OUT);
  });
  other.join();
  EXPECT_EQ(mutex.Unlock(), KX_OK);
  EXPECT_EQ(mutex.Unlock(), KX_OK);
  // Two locks allow two unlocks. The third finds nothing held and is refused with a status, where
  // kxLocker would raise.
  EXPECT_EQ(mutex.Unlock(), KX_ERROR);
}

TEST(Mutex, UnlimitedLockWaitsForTheHolder) {
  kxMutex mutex;
  ASSERT_EQ(mutex.Lock(0), KX_OK);
  std::atomic<int32> status{1};
  std::thread waiter([&] {
    status = mutex.Lock(KX_INFINITE_TIMEOUT);
    mutex.Unlock();
  });
  Pause();
  EXPECT_EQ(status, 1);
  mutex.Unlock();
  waiter.join();
  EXPECT_EQ(status, KX_OK);
}

TEST(Mutex, KeepsMutualExclusionWithTimeOuts) {
  kxMutex mutex;
  constexpr int kThreads = 4;
  constexpr int kRounds = 3000;
  int64 unguarded = 0;
  std::atomic<int64> entered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if (mutex.Lock(t % 2 == 0 ? KX_INFINITE_TIMEOUT : 10) != KX_OK) continue;
        // Only a successful lock gets here, so both counters see the same entries. The plain one
        // loses updates if two threads are ever inside together, and then falls behind the atomic
        // one.
        ++unguarded;
        ++entered;
        mutex.Unlock();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(unguarded, entered.load());
}

}  // namespace
