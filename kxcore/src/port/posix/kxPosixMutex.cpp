// Recursive mutex with a deadline on the monotonic clock, built from a POSIX
// mutex and a condition variable (the timed lock of POSIX mutexes would run
// on the wall clock or escape the thread checkers).
#include <pthread.h>

#include <new>

#include "port/kxKernelPlatform.h"
#include "port/posix/kxPosixTime.h"

namespace kxplat {

struct Mutex {
  pthread_mutex_t guard;
  pthread_cond_t released;
  int32_t owner = 0;  // thread id of the holder, 0 when free
  int32_t depth = 0;
};

namespace {

// Waits for the next release; false once the deadline has passed.
bool AwaitRelease(Mutex* mutex, int64_t deadline) {
  if (deadline == kNoDeadline) return pthread_cond_wait(&mutex->released, &mutex->guard) == 0;
  const timespec until = ToTimespec(deadline);
  return pthread_cond_timedwait(&mutex->released, &mutex->guard, &until) == 0 ||
         MonotonicMicros() < deadline;
}

}  // namespace

Mutex* NewMutex() {
  auto* mutex = new (std::nothrow) Mutex;
  if (mutex == nullptr) return nullptr;
  if (!InitMonotonicWait(&mutex->guard, &mutex->released)) {
    delete mutex;
    return nullptr;
  }
  return mutex;
}

void DeleteMutex(Mutex* mutex) {
  if (mutex == nullptr) return;
  DestroyMonotonicWait(&mutex->guard, &mutex->released);
  delete mutex;
}

LockResult LockMutex(Mutex* mutex, int64_t deadline) {
  const int32_t me = ThreadId();
  if (pthread_mutex_lock(&mutex->guard) != 0) return LockResult::kFailed;
  LockResult result = LockResult::kLocked;
  while (mutex->owner != 0 && mutex->owner != me) {
    if (!AwaitRelease(mutex, deadline) && mutex->owner != 0) {
      result = LockResult::kTimedOut;
      break;
    }
  }
  if (result == LockResult::kLocked) {
    mutex->owner = me;
    ++mutex->depth;
  }
  pthread_mutex_unlock(&mutex->guard);
  return result;
}

bool UnlockMutex(Mutex* mutex) {
  const int32_t me = ThreadId();
  if (pthread_mutex_lock(&mutex->guard) != 0) return false;
  const bool held = mutex->owner == me;
  if (held && --mutex->depth == 0) {
    mutex->owner = 0;
    pthread_cond_signal(&mutex->released);
  }
  pthread_mutex_unlock(&mutex->guard);
  return held;
}

}  // namespace kxplat
