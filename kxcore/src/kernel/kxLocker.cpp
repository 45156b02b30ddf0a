// kxLocker, kxAutolock and kxMutex.
//
// Fast-path style: the state word holds the number of requests (threads
// holding the lock or trying to take it) and a held bit. The lock is taken
// only by setting the held bit, so mutual exclusion never depends on the
// semaphore: the semaphore merely wakes sleeping contenders, which then try
// for the bit again. A contender whose wait times out withdraws its request;
// a wake-up meant for it stays in the semaphore for the next contender.
#include "kxcore/kxLocker.h"

#include <algorithm>
#include <new>

#include "kxcore/kxException.h"
#include "kxcore/kxSemaphore.h"
#include "logging/kxLogInternal.h"
#include "port/kxKernelPlatform.h"

namespace {

constexpr int32 kHeld = 1;
constexpr int32 kOneRequest = 2;
constexpr int32 kNoOwner = -1;
// The flags that a lock passes to the semaphore's wait (not used there).
constexpr int32 kLockWaitFlags = 8;

// The time left until the deadline, as a time-out for a semaphore wait.
int64 TimeLeft(int64 deadline) {
  if (deadline == kxplat::kNoDeadline) return KX_INFINITE_TIMEOUT;
  return std::max<int64>(0, deadline - kxplat::MonotonicMicros());
}

kxSemaphore* NewLockSemaphore(const char* name, bool fastPath) {
  auto* sem = new (std::nothrow) kxSemaphore(fastPath ? 0 : 1, name);
  if (sem == nullptr) {
    throw kxException(KX_NO_MEMORY, "kxSemaphore : Not enough memory to create semaphore.");
  }
  return sem;
}

}  // namespace

kxLocker::kxLocker(bool fastPath) : kxLocker("LockSem", fastPath) {}

kxLocker::kxLocker(const char* name, bool fastPath)
    : m_sem(NewLockSemaphore(name, fastPath)), m_fastPath(fastPath) {}

kxLocker::~kxLocker() { delete m_sem; }

void kxLocker::Lock() { LockWithTimeout(KX_INFINITE_TIMEOUT); }

int32 kxLocker::LockWithTimeout(int64 timeout) {
  const int32 me = kxplat::ThreadId();
  if (m_owner.load(std::memory_order_relaxed) == me) {
    m_depth.store(m_depth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return KX_OK;
  }
  int32 unlocked = 0;
  if (m_fastPath && m_state.compare_exchange_strong(unlocked, kOneRequest | kHeld)) {
    Take(me);
    return KX_OK;
  }
  const int64 deadline = kxplat::DeadlineAfter(timeout);
  const int32 status = m_fastPath ? LockFast(deadline) : LockOnSemaphore(deadline);
  if (status == KX_OK) Take(me);
  return status;
}

bool kxLocker::TryTake() {
  int32 state = m_state.load();
  while ((state & kHeld) == 0) {
    if (m_state.compare_exchange_weak(state, state | kHeld)) return true;
  }
  return false;
}

int32 kxLocker::LockFast(int64 deadline) {
  m_state.fetch_add(kOneRequest);
  try {
    for (;;) {
      if (TryTake()) return KX_OK;
      if (m_sem->AcquireEx(1, kLockWaitFlags, TimeLeft(deadline)) == KX_TIMED_OUT) {
        if (TryTake()) return KX_OK;
        m_state.fetch_sub(kOneRequest);
        return KX_TIMED_OUT;
      }
    }
  } catch (...) {
    m_state.fetch_sub(kOneRequest);
    throw;
  }
}

int32 kxLocker::LockOnSemaphore(int64 deadline) {
  m_state.fetch_add(kOneRequest);
  int32 status = KX_ERROR;
  try {
    status = m_sem->AcquireEx(1, kLockWaitFlags, TimeLeft(deadline));
  } catch (...) {
    m_state.fetch_sub(kOneRequest);
    throw;
  }
  if (status != KX_OK) m_state.fetch_sub(kOneRequest);
  return status;
}

void kxLocker::Take(int32 thread) {
  m_owner.store(thread, std::memory_order_relaxed);
  m_depth.store(1, std::memory_order_relaxed);
}

void kxLocker::Unlock() {
  if (m_owner.load(std::memory_order_relaxed) != kxplat::ThreadId()) {
    throw kxException(KX_ERROR,
                      "kxLocker : Wrong owner. A thread has attempted to unlock a kxLocker that "
                      "it didn't own.");
  }
  const int32 depth = m_depth.load(std::memory_order_relaxed) - 1;
  m_depth.store(depth, std::memory_order_relaxed);
  if (depth > 0) return;
  m_owner.store(kNoOwner, std::memory_order_relaxed);
  if (!m_fastPath) {
    m_state.fetch_sub(kOneRequest);
    m_sem->Release();
    return;
  }
  const int32 before = m_state.fetch_sub(kOneRequest | kHeld);
  // Contenders are left: wake one, unless a wake-up is pending already.
  if (before - (kOneRequest | kHeld) >= kOneRequest && m_sem->Count() == 0) m_sem->Release();
}

bool kxLocker::IsLocked() const {
  return m_owner.load(std::memory_order_relaxed) == kxplat::ThreadId();
}

int32 kxLocker::LockingThread() const { return m_owner.load(std::memory_order_relaxed); }

int32 kxLocker::CountLocks() const { return m_depth.load(std::memory_order_relaxed); }

int32 kxLocker::CountLockRequests() const { return m_state.load() / kOneRequest; }

kxAutolock::kxAutolock(kxLocker* locker) : m_locker(locker), m_locked(false) {
  if (m_locker == nullptr) return;
  m_locker->Lock();
  m_locked = true;
}

kxAutolock::kxAutolock(kxLocker& locker) : kxAutolock(&locker) {}

kxAutolock::~kxAutolock() {
  if (!m_locked) return;
  try {
    m_locker->Unlock();
  } catch (const kxException& e) {
    kxLog(KX_LOG_ERROR, "kxAutolock : %s", e.what());
  }
}

kxMutex::kxMutex() : m_handle(kxplat::NewMutex()) {}

kxMutex::~kxMutex() { kxplat::DeleteMutex(static_cast<kxplat::Mutex*>(m_handle)); }

int32 kxMutex::Lock(int64 timeout) const {
  if (m_handle == nullptr) return KX_ERROR;
  auto* mutex = static_cast<kxplat::Mutex*>(m_handle);
  switch (kxplat::LockMutex(mutex, kxplat::DeadlineAfter(timeout))) {
    case kxplat::LockResult::kLocked:
      return KX_OK;
    case kxplat::LockResult::kTimedOut:
      return KX_TIMED_OUT;
    case kxplat::LockResult::kFailed:
      break;
  }
  return KX_ERROR;
}

int32 kxMutex::Unlock() const {
  if (m_handle == nullptr) return KX_ERROR;
  return kxplat::UnlockMutex(static_cast<kxplat::Mutex*>(m_handle)) ? KX_OK : KX_ERROR;
}
