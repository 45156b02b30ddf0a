// Threads: the kxThread object's life, deletion and killing, suspension, the
// thread functions over ids, the calling thread's object and priorities.
#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "kernel_fixture.h"
#include "kxcore/kxThread.h"
#include "log_capture.h"

namespace {

// A thread object whose work is a function; it counts its OnExit calls.
class FunctionThread : public kxThread {
 public:
  // The destroyed counter may be null. When given, it must outlive the thread object, because the
  // destructor writes to it.
  FunctionThread(std::function<int32(FunctionThread&)> work,
                 kx_thread_kind kind = KX_THREAD_JOINABLE, std::atomic<int32>* destroyed = nullptr)
      : kxThread("function thread", kind), m_work(std::move(work)), m_destroyed(destroyed) {}
  ~FunctionThread() override {
    // Lets a test see that a detached object has deleted itself, when the object can no longer be
    // asked.
    if (m_destroyed != nullptr) ++*m_destroyed;
  }

  // Opens the thread's own cancellation test to the work functions, which are not members.
  bool Cancelled(int64 timeout = 0) { return TestDestroy(timeout); }
  [[noreturn]] void Leave(int32 code) { Exit(code); }

  // These are written on the new thread and read by the test, hence atomic.
  std::atomic<int32> exits{0};
  std::atomic<kxThread*> seenAsThis{nullptr};
  std::atomic<int32> seenId{0};

 protected:
  int32 Entry() override {
    // Recorded on the thread itself, so tests can compare what This() and GetCurrentId() give
    // there with the object they hold.
    seenAsThis = This();
    seenId = GetCurrentId();
    return m_work(*this);
  }
  void OnExit() override { ++exits; }

 private:
  std::function<int32(FunctionThread&)> m_work;
  std::atomic<int32>* m_destroyed;
};

// Works until deletion is asked for, then returns 42.
int32 UntilDeleted(FunctionThread& self) {
  // The loop body is empty because the wait happens inside Cancelled(), which takes the time in
  // microseconds.
  while (!self.Cancelled(1000)) {
  }
  return 42;
}

// Loops on the thread's checks until something ends it from outside.
int32 CheckForever(FunctionThread& /*self*/) {
  // Snooze() is one of the points where a kill or suspension takes effect. Without such a call the
  // loop could not be ended from outside.
  for (;;) kxThread::Snooze(500);
}

// Spins until the flag is set, passing a check each round.
void WaitForFlag(const std::atomic<bool>& flag) {
  while (!flag) kxThread::Yield();
}

class ThreadTest : public KernelTest {};

TEST_F(ThreadTest, RunWaitGivesTheExitCodeAndRunsOnExitOnTheThread) {
  FunctionThread thread([](FunctionThread&) { return 7; });
  EXPECT_EQ(thread.State(), KX_THREAD_STATE_NEW);
  EXPECT_EQ(thread.GetId(), -1);
  thread.Create();
  EXPECT_GT(thread.GetId(), 0);
  // Create() provides the id, but the thread counts as new until Run().
  EXPECT_EQ(thread.State(), KX_THREAD_STATE_NEW);
  thread.Run();
  EXPECT_EQ(thread.Wait(), 7);
  EXPECT_EQ(thread.exits, 1);
  EXPECT_EQ(thread.State(), KX_THREAD_STATE_EXITED);
  EXPECT_EQ(thread.seenAsThis, &thread);
  EXPECT_EQ(thread.seenId, thread.GetId());
  EXPECT_FALSE(thread.IsAlive());
  // The first Wait() took the exit code, so a second one finds no thread to wait for.
  EXPECT_EQ(thread.Wait(), KX_THREAD_NOT_RUNNING);  // collected once
}

TEST_F(ThreadTest, RunTwiceRaisesAndStatesFollowTheThread) {
  std::atomic<bool> release{false};
  FunctionThread thread([&](FunctionThread&) {
    // Holds the thread inside its work, so the state checks below cannot race with its end.
    WaitForFlag(release);
    return 0;
  });
  thread.Create();
  thread.Run();
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_TRUE(thread.IsAlive());
  EXPECT_RAISES(thread.Run(), KX_ERROR, "Run() : Thread allready running.");
  release = true;
  EXPECT_EQ(thread.Wait(), 0);
}

TEST_F(ThreadTest, DeleteBeforeRunEndsWithoutEntry) {
  std::atomic<bool> entered{false};
  FunctionThread thread([&](FunctionThread&) {
    entered = true;
    return 5;
  });
  thread.Create();
  int32 code = 0;
  EXPECT_EQ(thread.Delete(&code, KX_INFINITE_TIMEOUT), KX_OK);
  // The work never ran, so there is no code of its own to collect, and Delete() reports -1.
  EXPECT_EQ(code, -1);
  EXPECT_FALSE(entered);
  EXPECT_EQ(thread.State(), KX_THREAD_STATE_EXITED);
}

TEST_F(ThreadTest, DeleteAsksTheThreadToEndAndCollectsItsCode) {
  FunctionThread thread(UntilDeleted);
  thread.Create();
  thread.Run();
  int32 code = 0;
  EXPECT_EQ(thread.Delete(&code, KX_INFINITE_TIMEOUT), KX_OK);
  // The request makes Cancelled() return true, the work returns 42, and Delete() passes that on.
  // The work returned normally, so OnExit() has run too.
  EXPECT_EQ(code, 42);
  EXPECT_EQ(thread.exits, 1);
  EXPECT_EQ(thread.Delete(), KX_THREAD_NOT_RUNNING);  // exited
}

TEST_F(ThreadTest, DeleteWithoutTimeReturnsAtOnceAndASecondDeleteSucceeds) {
  std::atomic<bool> release{false};
  FunctionThread thread([&](FunctionThread& self) {
    WaitForFlag(release);
    return self.Cancelled() ? 1 : 0;
  });
  thread.Create();
  thread.Run();
  // The thread is held at the flag and does not look at the request yet. With no time to wait the
  // call reports a timeout, but the request stays in force.
  EXPECT_EQ(thread.Delete(nullptr, 0), KX_TIMED_OUT);
  EXPECT_EQ(thread.State(), KX_THREAD_STATE_CANCELED);
  EXPECT_EQ(thread.Delete(nullptr, 0), KX_OK);
  release = true;
  // Once released, the thread sees the earlier request and returns 1; the timeout did not withdraw
  // it.
  EXPECT_EQ(thread.Wait(), 1);
}

TEST_F(ThreadTest, DeleteOfAThreadNeverCreatedIsRefused) {
  FunctionThread thread([](FunctionThread&) { return 0; });
  EXPECT_EQ(thread.Delete(), KX_THREAD_NOT_RUNNING);
  EXPECT_EQ(thread.Kill(), KX_THREAD_NOT_RUNNING);
}

TEST_F(ThreadTest, KillEndsTheThreadAtItsNextCheckWithoutOnExit) {
  std::atomic<int32> unwound{0};
  std::atomic<bool> started{false};
  FunctionThread thread([&](FunctionThread& self) {
    // Its destructor counts, which shows whether the kill unwinds the stack or just stops the
    // thread.
    struct Guard {
      std::atomic<int32>& count;
      ~Guard() { ++count; }
    } guard{unwound};
    started = true;
    return CheckForever(self);
  });
  thread.Create();
  thread.Run();
  // Without this wait the kill could arrive before the guard exists, and the count would stay 0.
  WaitForFlag(started);
  EXPECT_EQ(thread.Kill(), KX_OK);
  // A killed thread object gives -1, and OnExit() is skipped, unlike after a normal return.
  EXPECT_EQ(thread.Wait(), -1);
  EXPECT_EQ(thread.exits, 0);
  EXPECT_EQ(unwound, 1);  // objects on the thread's stack were destroyed
  EXPECT_EQ(thread.State(), KX_THREAD_STATE_EXITED);
  EXPECT_EQ(thread.Kill(), KX_THREAD_NOT_RUNNING);
}

TEST_F(ThreadTest, ExitEndsTheThreadWithItsCodeWithoutOnExit) {
  // The return type is spelled out because the body has no return statement; Leave() does not come
  // back.
  FunctionThread thread([](FunctionThread& self) -> int32 { self.Leave(9); });
  thread.Create();
  thread.Run();
  EXPECT_EQ(thread.Wait(), 9);
  EXPECT_EQ(thread.exits, 0);
}

TEST_F(ThreadTest, SuspendedThreadStopsAtItsChecksUntilResumed) {
  std::atomic<int64> rounds{0};
  std::atomic<bool> stop{false};
  FunctionThread thread([&](FunctionThread&) {
    while (!stop) {
      ++rounds;
      kxThread::Yield();
    }
    return 0;
  });
  thread.Create();
  thread.Run();
  while (rounds < 10) std::this_thread::yield();
  EXPECT_EQ(thread.Suspend(), 0);
  EXPECT_TRUE(thread.IsPaused());
  // Suspend() only asks. The thread goes on until its next Yield(), so it is given 5 ms to get
  // there before the count is read.
  kxThread::Snooze(5000);  // the thread reaches its check meanwhile
  const int64 paused = rounds;
  kxThread::Snooze(20000);
  // One more round is tolerated, in case the thread had not quite reached its check when the count
  // was read.
  EXPECT_LE(rounds - paused, 1);
  EXPECT_EQ(thread.Resume(), 1);
  EXPECT_TRUE(thread.IsRunning());
  while (rounds < paused + 10) std::this_thread::yield();
  stop = true;
  EXPECT_EQ(thread.Wait(), 0);
}

TEST_F(ThreadTest, DeletingAPausedThreadResumesAndCancelsIt) {
  FunctionThread thread(UntilDeleted);
  thread.Create();
  thread.Run();
  thread.Suspend();
  int32 code = 0;
  // A paused thread could never notice the request by itself, so Delete() must also lift the
  // suspension, or this wait without limit would not end.
  EXPECT_EQ(thread.Delete(&code, KX_INFINITE_TIMEOUT), KX_OK);
  EXPECT_EQ(code, 42);
}

TEST_F(ThreadTest, DetachedObjectDeletesItselfAndCannotBeWaitedFor) {
  std::atomic<int32> destroyed{0};
  auto* thread =
      new FunctionThread([](FunctionThread&) { return 3; }, KX_THREAD_DETACHED, &destroyed);
  thread->Create();
  // The id is taken before Run(). From then on the object may delete itself at any moment, and the
  // pointer must not be used.
  const int32 id = thread->GetId();
  LogCapture log;
  EXPECT_EQ(thread->Wait(), KX_ERROR);
  EXPECT_NE(log.Take().find("DCHECK FAILED"), std::string::npos);
  thread->Run();
  int32 code = 0;
  // Waiting by id needs no object, so it works even when the object is already gone.
  EXPECT_EQ(wait_for_thread(id, &code, KX_INFINITE_TIMEOUT), KX_OK);
  EXPECT_EQ(code, 3);
  while (destroyed == 0) std::this_thread::yield();
  EXPECT_EQ(destroyed, 1);
}

// Reads the argument through the pointer it was given, so the variable must live until the thread
// has ended. The callers below wait for that.
int32 ReturnArgument(void* argument) { return *static_cast<int32*>(argument); }

int32 ExitWithArgument(void* argument) { exit_thread(*static_cast<int32*>(argument)); }

TEST_F(ThreadTest, SpawnedThreadsStartOnResumeAndGiveTheirCodeToLateWaiters) {
  struct Case {
    kx_thread_func function;
    int32 argument;
  };
  for (Case c : {Case{ReturnArgument, 11}, Case{ExitWithArgument, 12}}) {
    // A spawned thread does not start by itself, which is why the short wait below times out.
    const int32 id = spawn_thread(c.function, "spawned", KX_NORMAL_PRIORITY, &c.argument);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(is_valid_thread(id));
    int32 code = 0;
    EXPECT_EQ(wait_for_thread(id, &code, 2000), KX_TIMED_OUT);  // waits for resume_thread
    EXPECT_EQ(resume_thread(id), KX_OK);
    EXPECT_EQ(wait_for_thread(id, &code, KX_INFINITE_TIMEOUT), KX_OK);
    EXPECT_EQ(code, c.argument);
    EXPECT_EQ(wait_for_thread(id, &code, 0), KX_OK);  // the code stays for late waiters
    // The id stops being valid once the thread has ended, even though its exit code can still be
    // fetched.
    EXPECT_FALSE(is_valid_thread(id));
  }
}

TEST_F(ThreadTest, WaitWithoutLimitOutlastsAnyFiniteSlice) {
  // Static, because the thread function is a plain function pointer and its lambda cannot capture.
  static std::atomic<bool> release{false};
  const int32 id = spawn_thread(
      [](void*) -> int32 {
        while (!release) kxThread::Snooze(1000);
        return 1;
      },
      "slow", KX_NORMAL_PRIORITY, nullptr);
  resume_thread(id);
  std::thread releaser([] {
    // Keeps the thread busy for 50 ms, so the wait has to block and cannot just find a finished
    // thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  int32 code = 0;
  // The largest 64-bit value has to act as no limit. If it overflowed while a deadline was worked
  // out, the wait could end at once.
  EXPECT_EQ(wait_for_thread(id, &code, INT64_MAX), KX_OK);
  EXPECT_EQ(code, 1);
  releaser.join();
}

TEST_F(ThreadTest, WaitThenKillEndsAThreadThatDoesNotFinish) {
  const int32 id = spawn_thread(
      [](void*) -> int32 {
        for (;;) snooze(500);
      },
      "endless", KX_NORMAL_PRIORITY, nullptr);
  resume_thread(id);
  // The timeout tells that the thread did not finish by itself within 5 ms; the kill follows all
  // the same.
  EXPECT_EQ(wait_then_kill(id, 5000), KX_TIMED_OUT);
  // Starts at a value the thread cannot give, so the 0 below must have been written by the wait.
  int32 code = -5;
  EXPECT_EQ(wait_for_thread(id, &code, KX_INFINITE_TIMEOUT), KX_OK);
  EXPECT_EQ(code, 0);
  // A thread may not wait for and kill itself.
  EXPECT_EQ(wait_then_kill(get_current_thread(), 0), KX_NOT_ALLOWED);
  EXPECT_EQ(wait_then_kill(0, 0), KX_THREAD_NOT_RUNNING);
  EXPECT_EQ(wait_then_kill(-1, 0), KX_THREAD_NOT_RUNNING);
}

TEST_F(ThreadTest, SuspendAndKillByIdActAtTheThreadsChecks) {
  static std::atomic<int64> rounds{0};
  const int32 id = spawn_thread(
      [](void*) -> int32 {
        for (;;) {
          ++rounds;
          kxThread::Yield();
        }
      },
      "counting", KX_NORMAL_PRIORITY, nullptr);
  resume_thread(id);
  while (rounds < 10) std::this_thread::yield();
  EXPECT_EQ(suspend_thread(id), KX_OK);
  EXPECT_EQ(suspend_thread(id), KX_OK);
  snooze(5000);
  const int64 paused = rounds;
  snooze(20000);
  EXPECT_LE(rounds - paused, 1);
  EXPECT_EQ(resume_thread(id), KX_OK);  // lifts both suspensions
  while (rounds < paused + 10) std::this_thread::yield();
  EXPECT_EQ(kill_thread(id), KX_OK);
  int32 code = -5;
  EXPECT_EQ(wait_for_thread(id, &code, KX_INFINITE_TIMEOUT), KX_OK);
  // A killed spawned thread gives 0, where a killed thread object gives -1.
  EXPECT_EQ(code, 0);
}

TEST_F(ThreadTest, IdFunctionsTellUnknownAndForeignThreadsApart) {
  const int32 unknown = 0x7FFFFFF0;
  std::atomic<int32> foreign{0};
  std::atomic<bool> release{false};
  // A std::thread has a valid id but was not started through spawn_thread(), so the library can
  // name it but not control it.
  std::thread other([&] {
    foreign = get_current_thread();
    while (!release) std::this_thread::yield();
  });
  while (foreign == 0) std::this_thread::yield();
  // The two refusals differ: an id that belongs to no thread is a bad id, while a foreign thread
  // gives the general error.
  for (int32 (*function)(int32) : {resume_thread, suspend_thread, kill_thread}) {
    EXPECT_EQ(function(unknown), KX_BAD_THREAD_ID);
    EXPECT_EQ(function(foreign), KX_ERROR);
  }
  LogCapture log;
  int32 code = 0;
  EXPECT_EQ(wait_for_thread(unknown, &code, 0), KX_BAD_THREAD_ID);
  EXPECT_NE(log.Take().find("[wait_for_thread] error returned by OpenThread()"), std::string::npos);
  EXPECT_EQ(set_thread_priority(unknown, 10), KX_BAD_THREAD_ID);
  EXPECT_TRUE(is_valid_thread(foreign));
  EXPECT_TRUE(is_valid_thread(get_current_thread()));
  EXPECT_FALSE(is_valid_thread(unknown));
  // The foreign thread is kept alive until here, since its id has to be valid for the checks
  // above.
  release = true;
  other.join();
}

TEST_F(ThreadTest, ThisNamesTheMainThreadObjectAndNullOnForeignThreads) {
  kxThread* main = kxThread::This();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(std::string(main->Name().c_str()), "Main Thread");
  EXPECT_EQ(main->GetId(), get_current_thread());
  EXPECT_TRUE(main->IsRunning());
  EXPECT_TRUE(main->IsDetached());
  EXPECT_TRUE(kxThread::IsMain());
  // Both variables start with the opposite of the expected result, so the checks fail if the
  // thread leaves them unset.
  kxThread* seen = main;
  bool foreignIsMain = true;
  std::thread([&] {
    seen = kxThread::This();
    foreignIsMain = kxThread::IsMain();
  }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_FALSE(foreignIsMain);
}

TEST(ThreadStartup, ThisIsNullWhileTheLibraryIsNotStarted) {
  // Starting and then stopping the library gives a stopped state however the test began. The
  // second start leaves it running for the tests that follow.
  _InitRoot();
  _DestroyRoot();
  EXPECT_EQ(kxThread::This(), nullptr);
  _InitRoot();
  EXPECT_NE(kxThread::This(), nullptr);
}

TEST_F(ThreadTest, FindThreadKnowsOnlyTheCallingThread) {
  EXPECT_EQ(find_thread(nullptr), get_current_thread());
  EXPECT_EQ(kxThread::GetCurrentId(), get_current_thread());
  LogCapture log;
  // Looking up a thread by name is not supported; the call logs that and returns -1.
  EXPECT_EQ(find_thread("worker"), -1);
  EXPECT_NE(log.Take().find("find_thread() not implemented for name != NULL. Do not use..."),
            std::string::npos);
}

TEST_F(ThreadTest, SleepsLastAtLeastTheirRoundedTime) {
  struct Case {
    std::function<void()> sleep;
    int64 atLeast;  // microseconds
  };
  const Case cases[] = {
      {[] { kxThread::Snooze(1600); }, 2000},  // rounded up to 2 ms
      {[] { kxThread::Snooze(1500); }, 1000},
      {[] { EXPECT_EQ(snooze(1600), KX_OK); }, 1000},  // cut to 1 ms
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    c.sleep();
    const auto slept = std::chrono::steady_clock::now() - start;
    // Only the lower bound is checked, because the system may wake a sleeping thread late.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(slept).count(), c.atLeast);
  }
  EXPECT_EQ(snooze(-1), KX_ERROR);
}

// The nice value of a thread of this process.
int NiceOf(int32 id) { return getpriority(PRIO_PROCESS, static_cast<id_t>(id)); }

TEST_F(ThreadTest, PrioritiesMapOntoThePlatformScale) {
  static std::atomic<bool> release{false};
  // The static flag keeps its value if the test is repeated in one process, and the thread would
  // then end at once.
  release = false;
  const int32 id = spawn_thread(
      [](void*) -> int32 {
        while (!release) kxThread::Snooze(1000);
        return 0;
      },
      "priorities", KX_NORMAL_PRIORITY, nullptr);
  resume_thread(id);
  // Rising above normal needs a privilege; without it the thread keeps its
  // level and the call still succeeds.
  const int before = NiceOf(id);
  for (int32 priority : {20, 19, 14}) {
    const int expected = priority == 20 ? -20 : priority == 19 ? -10 : -5;
    EXPECT_EQ(set_thread_priority(id, priority), KX_OK);
    // On Linux each thread has its own nice value, and getpriority() accepts a thread id for it.
    const int nice = NiceOf(id);
    EXPECT_TRUE(nice == expected || nice == before) << priority << " gave " << nice;
  }
  // Lowering is always allowed: from normal down to idle (levels below the
  // process's own need the privilege again).
  struct Case {
    int32 priority;
    int nice;
  };
  // The levels go from higher to lower priority, so each step raises the nice value, which needs
  // no privilege. The pairs show ranges that share a value: 9 and 6 both give 5, and 5 and 2 both
  // give 10.
  for (const Case c :
       {Case{10, 0}, Case{9, 5}, Case{6, 5}, Case{5, 10}, Case{2, 10}, Case{1, 19}}) {
    // If the process itself runs at nice 7, for instance, the values 0 and 5 cannot be relied on
    // and are skipped.
    if (c.nice < before) continue;
    EXPECT_EQ(set_thread_priority(id, c.priority), KX_OK);
    EXPECT_EQ(NiceOf(id), c.nice) << c.priority;
  }
  release = true;
  EXPECT_EQ(wait_for_thread(id, nullptr, KX_INFINITE_TIMEOUT), KX_OK);
}

TEST_F(ThreadTest, ThreadObjectAppliesItsPriorityWhenCreated) {
  // The thread returns its own nice value as exit code, so the value is read while the thread is
  // still alive.
  FunctionThread thread([](FunctionThread&) { return NiceOf(kxThread::GetCurrentId()); });
  thread.SetPriority(5);
  EXPECT_EQ(thread.GetPriority(), 5);
  thread.Create();
  thread.Run();
  // Priority 5 corresponds to nice 10. It was set before the thread existed, so Create() or Run()
  // had to apply it.
  EXPECT_EQ(thread.Wait(), 10);
}

TEST_F(ThreadTest, ConcurrencyIsSetFromTheMainThreadOnly) {
  // Level 0 is refused with a plain false, while a level above the processor count raises an
  // error.
  EXPECT_FALSE(kxThread::SetConcurrency(0));
  EXPECT_TRUE(kxThread::SetConcurrency(1));
  const uint32 count = static_cast<uint32>(kxThread::GetCPUCount());
  ASSERT_GE(count, 1u);
  if (count > 1) {
    EXPECT_RAISES(kxThread::SetConcurrency(count + 3), KX_BAD_VALUE,
                  "bad level 3 in kxThread::SetConcurrency()");
  }
  Raised raised;
  // The error is caught on the thread and handed over as a value, because an exception leaving a
  // std::thread would end the program.
  std::thread([&] { raised = RaisedBy([] { kxThread::SetConcurrency(1); }); }).join();
  EXPECT_EQ(raised.code, KX_ERROR);
  EXPECT_EQ(raised.message, "SetConcurrency() should only be called from the main thread");
}

}  // namespace
