// Objects over the kernel's counting semaphores: kxSemaphore owns one (or
// attaches to one by identifier), kxAutoSem takes one for a scope unless the
// calling thread already holds it.
#ifndef KXCORE_KXSEMAPHORE_H
#define KXCORE_KXSEMAPHORE_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxKernel.h"

// Failures raise kxException. Not copyable: an owning object deletes its
// semaphore exactly once.
class KX_EXPORT kxSemaphore {
 public:
  // Creates a semaphore with the count (not negative) and the name.
  kxSemaphore(int32 count, const char* name);
  // Attaches to an existing semaphore; the object's end leaves it in place.
  explicit kxSemaphore(int32 id);
  // Deletes an owned semaphore; a failure is logged.
  ~kxSemaphore();
  kxSemaphore(const kxSemaphore&) = delete;
  kxSemaphore& operator=(const kxSemaphore&) = delete;

  void Acquire();
  // Takes `count` units within the time-out (microseconds); KX_OK or
  // KX_TIMED_OUT. The flags are not used.
  int32 AcquireEx(int32 count, int32 flags, int64 timeout);
  void Release();
  void ReleaseEx(int32 count, int32 flags);

  int32 ID() const { return m_info.sem; }
  const char* Name() const { return m_info.name; }
  // The units available now.
  int32 Count() const;
  // The process that created the semaphore.
  int32 Owner();
  // The thread that acquired the semaphore last, -1 before that.
  int32 LastestHolder();

 private:
  void Refresh();

  sem_info m_info;
  bool m_attached;
};

// Takes a semaphore for a scope. A thread that holds the semaphore already
// (it took a unit and has not given it back) passes without waiting, and the
// matching Unlock then gives nothing back.
class KX_EXPORT kxAutoSem : public kxSemaphore {
 public:
  explicit kxAutoSem(int32 id);
  // Unlocks when held; a failure is logged.
  ~kxAutoSem();

  void Lock();
  void Unlock();

 private:
  int32 m_reentered = 0;
  bool m_held = false;
};

#endif  // KXCORE_KXSEMAPHORE_H
