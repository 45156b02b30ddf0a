// Locks: kxLocker, a recursive lock over a kernel semaphore; kxAutolock, which
// holds a kxLocker for a scope; kxMutex, a recursive mutex of the platform.
#ifndef KXCORE_KXLOCKER_H
#define KXCORE_KXLOCKER_H

#include <atomic>

#include "kxcore/kxDefs.h"
#include "kxcore/kxKernel.h"

class kxSemaphore;

// Recursive per thread. In fast-path style an uncontended lock and unlock
// touch only the lock's own state word and the semaphore serves to let
// contending threads sleep; otherwise the semaphore, with count 1, is the
// lock itself. Not copyable.
class KX_EXPORT kxLocker {
 public:
  explicit kxLocker(bool fastPath = true);
  kxLocker(const char* name, bool fastPath);
  virtual ~kxLocker();
  kxLocker(const kxLocker&) = delete;
  kxLocker& operator=(const kxLocker&) = delete;

  // Waits without limit.
  void Lock();
  // KX_OK, or KX_TIMED_OUT when the lock could not be had within the
  // time-out (microseconds; KX_INFINITE_TIMEOUT waits without limit).
  int32 LockWithTimeout(int64 timeout);
  // Raises KX_ERROR when the calling thread does not hold the lock.
  void Unlock();

  // The calling thread holds the lock.
  bool IsLocked() const;
  // The holder's thread id, -1 when free.
  int32 LockingThread() const;
  // Nested acquisitions by the holder.
  int32 CountLocks() const;
  // Threads holding the lock or trying to take it.
  int32 CountLockRequests() const;
  kxSemaphore* Sem() const { return m_sem; }

 private:
  int32 LockFast(int64 deadline);
  int32 LockOnSemaphore(int64 deadline);
  bool TryTake();
  void Take(int32 thread);

  kxSemaphore* m_sem;
  std::atomic<int32> m_owner{-1};
  // Requests in the upper bits (one request adds 2); bit 0 marks the lock as
  // held in fast-path style.
  std::atomic<int32> m_state{0};
  std::atomic<int32> m_depth{0};
  bool m_fastPath;
};

// Holds a kxLocker for a scope. Not copyable.
class KX_EXPORT kxAutolock {
 public:
  // Locks when the locker is given.
  explicit kxAutolock(kxLocker* locker);
  explicit kxAutolock(kxLocker& locker);
  // Unlocks when locked; a failure is logged.
  ~kxAutolock();
  kxAutolock(const kxAutolock&) = delete;
  kxAutolock& operator=(const kxAutolock&) = delete;

  bool IsLocked() const { return m_locked; }

 private:
  kxLocker* m_locker;
  bool m_locked;
};

// A recursive mutex of the platform with a time-out. Not copyable.
class KX_EXPORT kxMutex {
 public:
  kxMutex();
  ~kxMutex();
  kxMutex(const kxMutex&) = delete;
  kxMutex& operator=(const kxMutex&) = delete;

  // KX_OK, KX_TIMED_OUT or KX_ERROR; KX_INFINITE_TIMEOUT waits without limit.
  int32 Lock(int64 timeout) const;
  // KX_OK, or KX_ERROR when the calling thread does not hold the mutex.
  int32 Unlock() const;

 private:
  void* m_handle;  // the platform mutex, null when it could not be made
};

#endif  // KXCORE_KXLOCKER_H
