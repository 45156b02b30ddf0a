// Kernel semaphores and the kxSemaphore and kxAutoSem objects over them.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "kernel_fixture.h"
#include "kxcore/kxSemaphore.h"

namespace {

class SemaphoreTest : public KernelTest {
 protected:
  void TearDown() override {
    for (int32 id : m_made) {
      try {
        delete_sem(id);
      } catch (const kxException&) {
        // deleted by the test itself
      }
    }
  }
  int32 Make(int32 count, const char* name = nullptr) {
    const int32 id = create_sem(count, name);
    EXPECT_GE(id, 0);
    m_made.push_back(id);
    return id;
  }
  static int32 CountOf(int32 id) {
    int32 count = -1;
    EXPECT_EQ(get_sem_count(id, &count), KX_OK);
    return count;
  }
  static void Pause() {
    timespec pause{0, 20000000};  // lets other threads reach their wait
    nanosleep(&pause, nullptr);
  }

 private:
  std::vector<int32> m_made;
};

TEST_F(SemaphoreTest, CreateRecordsCountNameTeamAndNoHolder) {
  struct Case {
    const char* name;
    const char* stored;
  };
  const Case cases[] = {
      {"ViewSem", "ViewSem"},
      {nullptr, ""},
      {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
  };
  for (const Case& c : cases) {
    const int32 id = Make(3, c.name);
    sem_info info{};
    ASSERT_EQ(get_sem_info(id, &info, sizeof(info)), KX_OK);
    EXPECT_EQ(info.sem, id);
    EXPECT_EQ(info.team, kx_get_team_id());
    EXPECT_STREQ(info.name, c.stored);
    EXPECT_EQ(info.count, 3);
    EXPECT_EQ(info.latest_holder, -1);
  }
}

TEST_F(SemaphoreTest, InfoCopiesNoMoreThanAsked) {
  const int32 id = Make(1, "partial");
  sem_info info;
  std::memset(&info, 0x5A, sizeof(info));
  ASSERT_EQ(get_sem_info(id, &info, sizeof(int32)), KX_OK);
  EXPECT_EQ(info.sem, id);
  EXPECT_EQ(info.team, 0x5A5A5A5A);
}

TEST_F(SemaphoreTest, NegativeCountIsRefused) { EXPECT_EQ(create_sem(-1, "bad"), KX_BAD_VALUE); }

TEST_F(SemaphoreTest, IdentifiersCountUpAndSkipLiveOnesAfterTheWrap) {
  const int32 kept = Make(0, "kept");
  int32 previous = kept;
  bool wrapped = false;
  for (int i = 0; i < 10100; ++i) {  // more than one turn of the 10000 slots
    const int32 id = create_sem(0, nullptr);
    ASSERT_GE(id, 0);
    ASSERT_NE(id, kept);
    if (id < previous) wrapped = true;
    previous = id;
    ASSERT_EQ(delete_sem(id), KX_OK);
  }
  EXPECT_TRUE(wrapped);
}

TEST_F(SemaphoreTest, BadIdentifiersRaise) {
  const int32 deleted = create_sem(1, nullptr);
  ASSERT_EQ(delete_sem(deleted), KX_OK);
  const char* badId = "Quarl Kernel : Bad semaphore ID.";
  const char* outOfRange = "Quarl Kernel : Sem id out of range.";
  struct Case {
    int32 id;
    int32 code;
    const char* message;
  };
  const Case cases[] = {
      {deleted, KX_BAD_SEM_ID, badId},
      {-1, KX_BAD_SEM_ID, badId},
      {10000, KX_BAD_VALUE, outOfRange},
      {INT32_MAX, KX_BAD_VALUE, outOfRange},
  };
  for (const Case& c : cases) {
    int32 count = 0;
    sem_info info{};
    EXPECT_RAISES(acquire_sem(c.id), c.code, c.message);
    EXPECT_RAISES(acquire_sem_etc(c.id, 1, 0), c.code, c.message);
    EXPECT_RAISES(release_sem(c.id), c.code, c.message);
    EXPECT_RAISES(release_sem_etc(c.id, 2), c.code, c.message);
    EXPECT_RAISES(get_sem_count(c.id, &count), c.code, c.message);
    EXPECT_RAISES(get_sem_info(c.id, &info, sizeof(info)), c.code, c.message);
    EXPECT_RAISES(delete_sem(c.id), c.code, c.message);
  }
}

TEST_F(SemaphoreTest, AcquireAndReleaseMoveTheCount) {
  const int32 id = Make(2);
  EXPECT_EQ(acquire_sem(id), KX_OK);
  EXPECT_EQ(CountOf(id), 1);
  EXPECT_EQ(release_sem_etc(id, 5), KX_OK);
  EXPECT_EQ(CountOf(id), 6);
  EXPECT_EQ(acquire_sem_etc(id, 4, KX_INFINITE_TIMEOUT), KX_OK);
  EXPECT_EQ(CountOf(id), 2);
  EXPECT_EQ(release_sem(id), KX_OK);
  EXPECT_EQ(CountOf(id), 3);
  EXPECT_EQ(release_sem_etc(id, 0), KX_BAD_VALUE);
  EXPECT_EQ(release_sem_etc(id, -3), KX_BAD_VALUE);
  EXPECT_EQ(CountOf(id), 3);
}

TEST_F(SemaphoreTest, ReleasingPastTheMaximumFails) {
  const int32 id = Make(INT32_MAX - 1);
  EXPECT_EQ(release_sem_etc(id, 2), KX_ERROR);
  EXPECT_EQ(release_sem(id), KX_OK);
  EXPECT_EQ(release_sem(id), KX_ERROR);
  EXPECT_EQ(CountOf(id), INT32_MAX);
}

TEST_F(SemaphoreTest, AcquireRecordsTheLatestHolder) {
  const int32 id = Make(2);
  int32 helperThread = 0;
  std::thread helper([&] {
    EXPECT_EQ(acquire_sem(id), KX_OK);
    sem_info info{};
    get_sem_info(id, &info, sizeof(info));
    helperThread = info.latest_holder;
  });
  helper.join();
  EXPECT_GT(helperThread, 0);
  EXPECT_EQ(acquire_sem_etc(id, 1, 0), KX_OK);
  sem_info info{};
  get_sem_info(id, &info, sizeof(info));
  EXPECT_NE(info.latest_holder, helperThread);
  EXPECT_GT(info.latest_holder, 0);
}

TEST_F(SemaphoreTest, AcquireEtcRefusesACountBelowOne) {
  const int32 id = Make(5);
  const char* message = "Quarl Kernel : Semaphore count value must be greater than 0.";
  EXPECT_RAISES(acquire_sem_etc(id, 0, 0), KX_BAD_VALUE, message);
  EXPECT_RAISES(acquire_sem_etc(id, -1, KX_INFINITE_TIMEOUT), KX_BAD_VALUE, message);
  EXPECT_EQ(CountOf(id), 5);
}

TEST_F(SemaphoreTest, TimeOutsKeepTheUnitsAlreadyTaken) {
  struct Case {
    int32 initial;
    int32 wanted;
    int64 timeout;
    int32 status;
    int32 countAfter;
  };
  const Case cases[] = {
      {0, 1, 0, KX_TIMED_OUT, 0}, {0, 1, -5, KX_TIMED_OUT, 0},     {2, 3, 1000, KX_TIMED_OUT, 0},
      {3, 3, 0, KX_OK, 0},        {4, 2, INT64_MAX - 1, KX_OK, 2}, {1, 1, INT64_MAX / 2, KX_OK, 0},
  };
  for (const Case& c : cases) {
    const int32 id = Make(c.initial);
    EXPECT_EQ(acquire_sem_etc(id, c.wanted, c.timeout), c.status) << c.initial << "/" << c.wanted;
    EXPECT_EQ(CountOf(id), c.countAfter);
  }
}

TEST_F(SemaphoreTest, TimedWaitEndsAfterItsTimeOut) {
  const int32 id = Make(0);
  const int64 start = system_time();
  EXPECT_EQ(acquire_sem_etc(id, 1, 20000), KX_TIMED_OUT);
  EXPECT_GE(system_time() - start, 20000);
}

TEST_F(SemaphoreTest, LongAndUnlimitedWaitsEndWithARelease) {
  const int64 timeouts[] = {KX_INFINITE_TIMEOUT, INT64_MAX - 1, INT64_MAX / 2, 60000000};
  for (int64 timeout : timeouts) {
    const int32 id = Make(0);
    std::atomic<int32> status{1};
    std::thread waiter([&] { status = acquire_sem_etc(id, 1, timeout); });
    Pause();
    EXPECT_EQ(status, 1) << "a wait of " << timeout << " ended at once";
    release_sem(id);
    waiter.join();
    EXPECT_EQ(status, KX_OK);
  }
}

// Units handed back and forth at once, and now and then only after a pause
// long enough for the waiter to stop spinning and sleep: every one arrives.
TEST_F(SemaphoreTest, HandOversArriveWhetherTheWaiterSpinsOrSleeps) {
  const int32 ping = Make(0);
  const int32 pong = Make(0);
  constexpr int kRounds = 2000;
  constexpr int64 kTimeout = 10000000;
  std::thread partner([&] {
    for (int round = 0; round < kRounds; ++round) {
      if (acquire_sem_etc(ping, 1, kTimeout) != KX_OK) return;
      if (round % 7 == 0) {
        timespec pause{0, 200000};
        nanosleep(&pause, nullptr);
      }
      release_sem(pong);
    }
  });
  int arrived = 0;
  for (int round = 0; round < kRounds; ++round) {
    release_sem(ping);
    if (acquire_sem_etc(pong, 1, kTimeout) != KX_OK) break;
    ++arrived;
  }
  partner.join();
  EXPECT_EQ(arrived, kRounds);
  EXPECT_EQ(CountOf(ping), 0);
  EXPECT_EQ(CountOf(pong), 0);
}

TEST_F(SemaphoreTest, DeletingWakesEveryWaiterWithBadId) {
  const int32 id = create_sem(0, "doomed");
  constexpr int kWaiters = 6;
  std::atomic<int> started{0};
  std::vector<int32> results(kWaiters, 0);
  std::vector<std::thread> waiters;
  for (int w = 0; w < kWaiters; ++w) {
    waiters.emplace_back([&, w] {
      ++started;
      // A waiter that arrives after the deletion meets the lookup's exception,
      // which carries the same code.
      try {
        results[w] = w % 2 == 0 ? acquire_sem(id) : acquire_sem_etc(id, 2, 60000000);
      } catch (const kxException& e) {
        results[w] = e.ErrorCode();
      }
    });
  }
  while (started < kWaiters) std::this_thread::yield();
  Pause();
  EXPECT_EQ(delete_sem(id), KX_OK);
  for (std::thread& waiter : waiters) waiter.join();
  for (int32 result : results) EXPECT_EQ(result, KX_BAD_SEM_ID);
}

TEST_F(SemaphoreTest, DeletingWhileThreadsAcquireAndReleaseIsSafe) {
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    const int32 id = create_sem(1, "churn");
    std::atomic<bool> stop{false};
    std::vector<std::thread> users;
    for (int u = 0; u < 3; ++u) {
      users.emplace_back([&] {
        try {
          while (!stop) {
            if (acquire_sem_etc(id, 1, 1000) == KX_OK) release_sem(id);
          }
        } catch (const kxException& e) {
          EXPECT_EQ(e.ErrorCode(), KX_BAD_SEM_ID);
        }
      });
    }
    std::this_thread::yield();
    delete_sem(id);
    stop = true;
    for (std::thread& user : users) user.join();
  }
}

// With every other slot taken, each new semaphore gets the identifier of the
// one just deleted. Threads blocked on the identifier wake at each deletion
// and go on with the semaphore that holds it next; each semaphore's single
// unit is taken at most once, whichever semaphore a waiter started on.
TEST_F(SemaphoreTest, WaitersOnAReusedIdentifierTakeEachUnitOnce) {
  std::vector<int32> fillers;
  Raised raised;
  while (raised.code == 0) {
    raised = RaisedBy([&] { fillers.push_back(create_sem(0, nullptr)); });
  }
  const int32 id = fillers.back();
  fillers.pop_back();
  ASSERT_EQ(delete_sem(id), KX_OK);
  ASSERT_EQ(create_sem(1, "reused"), id);
  std::atomic<bool> stop{false};
  std::atomic<int> taken{0};
  std::vector<std::thread> waiters;
  for (int w = 0; w < 3; ++w) {
    waiters.emplace_back([&] {
      while (!stop) {
        try {
          const int32 status = acquire_sem(id);
          if (status == KX_OK) ++taken;
          EXPECT_TRUE(status == KX_OK || status == KX_BAD_SEM_ID) << status;
        } catch (const kxException& e) {
          EXPECT_EQ(e.ErrorCode(), KX_BAD_SEM_ID);
        }
      }
    });
  }
  while (taken == 0) std::this_thread::yield();  // the waiters run
  constexpr int kSemaphores = 200;
  for (int made = 1; made < kSemaphores; ++made) {
    if (made % 2 == 0) std::this_thread::yield();
    ASSERT_EQ(delete_sem(id), KX_OK);
    ASSERT_EQ(create_sem(1, "reused"), id);
  }
  stop = true;
  ASSERT_EQ(delete_sem(id), KX_OK);
  for (std::thread& waiter : waiters) waiter.join();
  EXPECT_LE(taken, kSemaphores);
  for (int32 filler : fillers) EXPECT_EQ(delete_sem(filler), KX_OK);
}

TEST_F(SemaphoreTest, TheTableHoldsTenThousandSemaphores) {
  std::vector<int32> ids;
  Raised raised;
  while (raised.code == 0 && ids.size() <= 10000) {
    raised = RaisedBy([&] { ids.push_back(create_sem(0, nullptr)); });
  }
  EXPECT_EQ(raised.code, KX_NO_MORE_SEMS);
  EXPECT_EQ(raised.message, "Quarl Kernel : No more semaphores.");
  for (int32 id : ids) EXPECT_EQ(delete_sem(id), KX_OK);
  EXPECT_GE(create_sem(0, nullptr), 0);
}

// ---- kxSemaphore ----

TEST_F(SemaphoreTest, ObjectOwnsItsSemaphore) {
  int32 id = -1;
  {
    kxSemaphore sem(1, "ViewSem");
    id = sem.ID();
    EXPECT_EQ(sem.Count(), 1);
    EXPECT_STREQ(sem.Name(), "ViewSem");
    EXPECT_EQ(sem.Owner(), kx_get_team_id());
    EXPECT_EQ(sem.LastestHolder(), -1);
    sem.Acquire();
    EXPECT_EQ(sem.Count(), 0);
    EXPECT_GT(sem.LastestHolder(), 0);
    EXPECT_EQ(sem.AcquireEx(1, 0, 0), KX_TIMED_OUT);
    sem.ReleaseEx(3, 0);
    EXPECT_EQ(sem.AcquireEx(2, 0, 0), KX_OK);
    sem.Release();
    EXPECT_EQ(sem.Count(), 2);
    kxSemaphore attached(id);
    EXPECT_STREQ(attached.Name(), "ViewSem");
  }
  EXPECT_RAISES(kxSemaphore attached(id), KX_BAD_SEM_ID, "Quarl Kernel : Bad semaphore ID.");
}

TEST_F(SemaphoreTest, ObjectFailuresRaiseTheClassTexts) {
  EXPECT_RAISES(kxSemaphore sem(-1, "x"), KX_BAD_VALUE,
                "kxSemaphore : Bad value, -1 must be positive in create_sem().");
  kxSemaphore sem(1, "released");
  EXPECT_RAISES(sem.ReleaseEx(0, 0), KX_BAD_VALUE,
                "kxSemaphore : Semaphore count value must be greater than 0.");
  EXPECT_RAISES(sem.AcquireEx(0, 0, 0), KX_BAD_VALUE,
                "Quarl Kernel : Semaphore count value must be greater than 0.");
}

TEST_F(SemaphoreTest, ObjectWaitingOnADeletedSemaphoreRaisesBadId) {
  const int32 id = create_sem(0, "gone");
  kxSemaphore attached(id);
  Raised raised;
  std::thread waiter([&] { raised = RaisedBy([&] { attached.Acquire(); }); });
  Pause();
  delete_sem(id);
  waiter.join();
  EXPECT_EQ(raised.code, KX_BAD_SEM_ID);
}

TEST_F(SemaphoreTest, DestroyingAnObjectWhoseSemaphoreIsGoneDoesNotThrow) {
  auto* sem = new kxSemaphore(1, "early");
  delete_sem(sem->ID());
  EXPECT_NO_THROW(delete sem);
}

// ---- kxAutoSem ----

TEST_F(SemaphoreTest, AutoSemTakesAndGivesBack) {
  const int32 id = Make(1);
  {
    kxAutoSem guard(id);
    guard.Lock();
    EXPECT_EQ(CountOf(id), 0);
  }
  EXPECT_EQ(CountOf(id), 1);
}

TEST_F(SemaphoreTest, AutoSemPassesForTheThreadThatHoldsTheSemaphore) {
  const int32 id = Make(1);
  ASSERT_EQ(acquire_sem(id), KX_OK);
  {
    kxAutoSem guard(id);
    guard.Lock();  // returns at once
    guard.Unlock();
    EXPECT_EQ(CountOf(id), 0);  // gave nothing back
    kxAutoSem nested(id);
    nested.Lock();
  }
  EXPECT_EQ(CountOf(id), 0);
  EXPECT_EQ(release_sem(id), KX_OK);
}

TEST_F(SemaphoreTest, AutoSemNeverAdmitsASecondThread) {
  const int32 id = Make(1);
  ASSERT_EQ(acquire_sem(id), KX_OK);  // this thread holds it
  std::atomic<bool> tried{false};
  std::atomic<bool> admitted{false};
  std::thread intruder([&] {
    // A timed-out try leaves no claim on the semaphore.
    EXPECT_EQ(acquire_sem_etc(id, 1, 0), KX_TIMED_OUT);
    tried = true;
    kxAutoSem guard(id);
    guard.Lock();
    admitted = true;
  });
  while (!tried) std::this_thread::yield();
  Pause();
  EXPECT_FALSE(admitted);
  release_sem(id);
  intruder.join();
  EXPECT_TRUE(admitted);
  EXPECT_EQ(CountOf(id), 1);
}

TEST_F(SemaphoreTest, AutoSemKeepsMutualExclusionUnderContention) {
  const int32 id = Make(1);
  constexpr int kThreads = 4;
  constexpr int kRounds = 3000;
  int64 unguarded = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        // Failed tries must leave no claim that would let this thread pass.
        if (i % 7 == 0 && acquire_sem_etc(id, 1, 0) == KX_OK) release_sem(id);
        kxAutoSem guard(id);
        guard.Lock();
        ++unguarded;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(unguarded, kThreads * kRounds);
  EXPECT_EQ(CountOf(id), 1);
}

}  // namespace
