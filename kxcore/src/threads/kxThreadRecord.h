// What the library knows of each thread it made (and of the main thread):
// suspension, kill requests and the exit code, shared by the thread itself,
// its kxThread object and every waiter. The records of live threads are
// listed by platform id, with those of the latest ended threads, so that a
// waiter that comes late still finds the exit code.
#ifndef KXCORE_SRC_THREADS_KXTHREADRECORD_H
#define KXCORE_SRC_THREADS_KXTHREADRECORD_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "kxcore/kxDefs.h"
#include "port/kxKernelPlatform.h"

class kxThread;

// The platform priority for a priority of the library's scale (10 normal).
kxplat::ThreadPriority kx_platform_priority(int32 priority);

class kxThreadRecord {
 public:
  explicit kxThreadRecord(int32 suspendCount) : m_suspendCount(suspendCount) {}
  kxThreadRecord(const kxThreadRecord&) = delete;
  kxThreadRecord& operator=(const kxThreadRecord&) = delete;

  int32 Id();
  // Called once by the thread itself; WaitForId returns it to the creator.
  void SetId(int32 id);
  int32 WaitForId();

  // Each returns the suspend count before the call.
  int32 Suspend();
  int32 Resume();
  void ResumeFully();
  void RequestKill(int32 exitCode);

  // The thread's own check: waits while it is suspended; the exit code when
  // it is asked to end.
  std::optional<int32> Check();
  // The thread's own sleep, cut short by a kill request.
  void Sleep(int64 microseconds);

  void End(int32 exitCode);
  bool HasEnded();
  // Waits until the thread has ended or the deadline (monotonic
  // microseconds) has passed; true with the exit code stored when it ended.
  bool WaitForEnd(int64 deadline, int32* exitCode);

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int32 m_id = -1;
  int32 m_suspendCount;
  bool m_killRequested = false;
  int32 m_killCode = 0;
  bool m_ended = false;
  int32 m_exitCode = -1;
};

using kxThreadHandle = std::shared_ptr<kxThreadRecord>;

// The list of records by platform id.
void kx_register_thread(const kxThreadHandle& record);
void kx_forget_thread(const kxThreadHandle& record);
// Records the thread's end; its record stays listed for a while.
void kx_thread_ended(const kxThreadHandle& record, int32 exitCode);
// The record of the id, or null.
kxThreadHandle kx_find_thread(int32 id);

// The calling thread's entry in the thread-local slot that kxThread::This
// reads. The slot counts as allocated while the main thread object lives.
void kx_allocate_thread_slot();
void kx_free_thread_slot();
bool kx_thread_slot_allocated();
void kx_store_calling_thread(kxThread* object, kxThreadRecord* record, bool startRoutine);
void kx_clear_calling_thread();
kxThread* kx_calling_thread_object();

// The calling thread's check for suspension and kill requests; a requested
// end happens here.
void kx_check_calling_thread();
// Sleeps the calling thread; a kill request cuts the sleep short and ends
// the thread.
void kx_sleep_calling_thread(int64 microseconds);
// Ends the calling thread: a thread of the library unwinds to its start
// routine, any other ends at once.
[[noreturn]] void kx_end_calling_thread(int32 exitCode);

// What kx_end_calling_thread throws on a thread of the library; only its
// start routine catches it.
struct kxThreadEnd {
  int32 exitCode;
};

#endif  // KXCORE_SRC_THREADS_KXTHREADRECORD_H
