// Counting semaphore on POSIX threads. The count and the ticket share one
// atomic word so that an uncontended take or give is a single compare and
// swap. A thread that must wait first spins briefly, since a unit handed over
// by a thread running on another processor often comes within microseconds,
// and only then sleeps on a condition variable that runs on the monotonic
// clock. Each semaphore learns whether spinning pays: every spin that ends
// empty halves the next one, one that gets its unit restores the full spin,
// and every few waits spin fully to find out whether it pays again.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "port/kxKernelPlatform.h"
#include "port/posix/kxPosixTime.h"

namespace kxplat {

struct Semaphore {
  // Ticket in the upper 32 bits, count in the lower 32 bits.
  std::atomic<uint64_t> state{0};
  // Threads inside the slow path of a wait, and those of them that wait for
  // more than one unit.
  std::atomic<int32_t> sleepers{0};
  std::atomic<int32_t> greedySleepers{0};
  // The spin of the next wait in microseconds, and the waits that spun.
  std::atomic<int32_t> spinMicros{0};
  std::atomic<uint32_t> spins{0};
  int32_t maxCount = 0;
  pthread_mutex_t mutex;
  pthread_cond_t wakeup;
};

namespace {

constexpr uint64_t kCountMask = 0xFFFFFFFFu;

uint32_t TicketOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }
int32_t CountOf(uint64_t state) { return static_cast<int32_t>(state & kCountMask); }
uint64_t MakeState(uint32_t ticket, int32_t count) {
  return (static_cast<uint64_t>(ticket) << 32) | static_cast<uint32_t>(count);
}

enum class TakeResult { kTaken, kEmpty, kClosed };

TakeResult TryTake(Semaphore* sem, uint32_t ticket, int32_t units) {
  uint64_t state = sem->state.load();
  for (;;) {
    if (TicketOf(state) != ticket) return TakeResult::kClosed;
    if (CountOf(state) < units) return TakeResult::kEmpty;
    if (sem->state.compare_exchange_weak(state, state - static_cast<uint64_t>(units))) {
      return TakeResult::kTaken;
    }
  }
}

// The longest spin: about the cost of putting a thread to sleep and waking it
// again. A semaphore whose spins end empty spins fully every kProbeEvery
// waits only.
constexpr int32_t kFullSpinMicros = 20;
constexpr uint32_t kProbeEvery = 8;
constexpr int kSpinsPerClockRead = 64;

void PauseProcessor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spinning only pays when the thread that gives the unit can run meanwhile.
bool SpinningPays() {
  static const bool pays = ProcessorCount() > 1;
  return pays;
}

// Tries to take the units until the spin time or the deadline has passed.
TakeResult Spin(Semaphore* sem, uint32_t ticket, int32_t units, int64_t spinEnd) {
  for (;;) {
    for (int spin = 0; spin < kSpinsPerClockRead; ++spin) {
      PauseProcessor();
      const uint64_t state = sem->state.load(std::memory_order_relaxed);
      if (TicketOf(state) == ticket && CountOf(state) < units) continue;
      const TakeResult taken = TryTake(sem, ticket, units);
      if (taken != TakeResult::kEmpty) return taken;
    }
    if (MonotonicMicros() >= spinEnd) return TakeResult::kEmpty;
  }
}

// Spins as long as the semaphore plans, or fully on a probe, and plans the
// next spin by the outcome.
TakeResult SpinTake(Semaphore* sem, uint32_t ticket, int32_t units, int64_t deadline) {
  if (!SpinningPays()) return TakeResult::kEmpty;
  const int32_t planned = sem->spinMicros.load(std::memory_order_relaxed);
  const bool probe = sem->spins.fetch_add(1, std::memory_order_relaxed) % kProbeEvery == 0;
  const int32_t micros = probe ? kFullSpinMicros : planned;
  if (micros == 0) return TakeResult::kEmpty;
  const TakeResult taken = Spin(sem, ticket, units, std::min(deadline, MonotonicMicros() + micros));
  sem->spinMicros.store(taken == TakeResult::kEmpty ? planned / 2 : kFullSpinMicros,
                        std::memory_order_relaxed);
  return taken;
}

WaitResult ToWaitResult(TakeResult taken) {
  return taken == TakeResult::kTaken ? WaitResult::kAcquired : WaitResult::kClosed;
}

// Sleeps until the condition is signalled or the deadline passes; false once
// the deadline has passed.
bool Sleep(Semaphore* sem, int64_t deadline) {
  if (deadline == kNoDeadline) {
    pthread_cond_wait(&sem->wakeup, &sem->mutex);
    return true;
  }
  const timespec until = ToTimespec(deadline);
  return pthread_cond_timedwait(&sem->wakeup, &sem->mutex, &until) == 0 ||
         MonotonicMicros() < deadline;
}

WaitResult WaitSlowly(Semaphore* sem, uint32_t ticket, int32_t units, int64_t deadline) {
  // A waiter for several units must see every post: a single wake-up that
  // reached it without enough units would be lost for a waiter that could go.
  const int32_t greedy = units > 1 ? 1 : 0;
  pthread_mutex_lock(&sem->mutex);
  sem->greedySleepers.fetch_add(greedy);
  sem->sleepers.fetch_add(1);
  TakeResult taken = TryTake(sem, ticket, units);
  while (taken == TakeResult::kEmpty) {
    const bool inTime = Sleep(sem, deadline);
    taken = TryTake(sem, ticket, units);
    if (!inTime) break;
  }
  sem->sleepers.fetch_sub(1);
  sem->greedySleepers.fetch_sub(greedy);
  pthread_mutex_unlock(&sem->mutex);
  return taken == TakeResult::kEmpty ? WaitResult::kTimedOut : ToWaitResult(taken);
}

// Passing through the mutex waits until a sleeper that may have missed the
// new count sleeps on the condition; the signal comes after the mutex is
// free, so that the woken thread does not at once block on it.
void WakeSleepers(Semaphore* sem, bool all) {
  pthread_mutex_lock(&sem->mutex);
  pthread_mutex_unlock(&sem->mutex);
  if (all) {
    pthread_cond_broadcast(&sem->wakeup);
  } else {
    pthread_cond_signal(&sem->wakeup);
  }
}

}  // namespace

Semaphore* NewSemaphore(int32_t maxCount) {
  auto* sem = new (std::nothrow) Semaphore;
  if (sem == nullptr) return nullptr;
  sem->maxCount = maxCount;
  if (!InitMonotonicWait(&sem->mutex, &sem->wakeup)) {
    delete sem;
    return nullptr;
  }
  return sem;
}

void DeleteSemaphore(Semaphore* sem) {
  if (sem == nullptr) return;
  DestroyMonotonicWait(&sem->mutex, &sem->wakeup);
  delete sem;
}

uint32_t OpenSemaphore(Semaphore* sem, int32_t initialCount) {
  pthread_mutex_lock(&sem->mutex);
  const uint32_t ticket = TicketOf(sem->state.load()) + 1;
  sem->state.store(MakeState(ticket, initialCount));
  pthread_cond_broadcast(&sem->wakeup);
  pthread_mutex_unlock(&sem->mutex);
  return ticket;
}

void CloseSemaphore(Semaphore* sem) {
  pthread_mutex_lock(&sem->mutex);
  sem->state.store(MakeState(TicketOf(sem->state.load()) + 1, 0));
  pthread_cond_broadcast(&sem->wakeup);
  pthread_mutex_unlock(&sem->mutex);
}

WaitResult WaitSemaphore(Semaphore* sem, uint32_t ticket, int64_t deadline) {
  return WaitSemaphoreUnits(sem, ticket, 1, deadline);
}

WaitResult WaitSemaphoreUnits(Semaphore* sem, uint32_t ticket, int32_t units, int64_t deadline) {
  const TakeResult taken = TryTake(sem, ticket, units);
  if (taken != TakeResult::kEmpty) return ToWaitResult(taken);
  if (deadline != kNoDeadline && MonotonicMicros() >= deadline) return WaitResult::kTimedOut;
  const TakeResult spun = SpinTake(sem, ticket, units, deadline);
  if (spun != TakeResult::kEmpty) return ToWaitResult(spun);
  return WaitSlowly(sem, ticket, units, deadline);
}

PostResult PostSemaphore(Semaphore* sem, uint32_t ticket, int32_t units) {
  uint64_t state = sem->state.load();
  for (;;) {
    if (TicketOf(state) != ticket) return PostResult::kClosed;
    if (units > sem->maxCount - CountOf(state)) return PostResult::kOverflow;
    if (sem->state.compare_exchange_weak(state, MakeState(ticket, CountOf(state) + units))) break;
  }
  if (sem->sleepers.load() > 0) WakeSleepers(sem, units > 1 || sem->greedySleepers.load() > 0);
  return PostResult::kPosted;
}

int32_t SemaphoreCount(const Semaphore* sem) { return CountOf(sem->state.load()); }

}  // namespace kxplat
