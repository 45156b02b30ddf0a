// Threads of the base library: the kxThread object (a subclass supplies
// Entry), kxSpawnThread over a plain function, kxMainThread for the thread
// that started the library, and the kernel-style thread functions, which take
// platform thread ids.
//
// On this platform no thread can be stopped or ended safely from outside.
// Suspension and killing are therefore cooperative: suspend_thread,
// kxThread::Suspend, kill_thread, kxThread::Kill and wait_then_kill record the
// request, and the target thread pauses or ends at its next check:
// kxThread::TestDestroy, kxThread::Snooze, kxThread::Yield, snooze (a kill
// also cuts a sleep short), or before it first runs. A thread that suspends
// or kills itself does so at once. A thread that never reaches a check keeps
// running; Kill returns without waiting for it. A killed thread ends without
// OnExit, and the destructors of its objects on the stack run.
//
// Priorities: 10 is normal. Raising a thread above normal needs a privilege
// of the process; without it the thread keeps its current priority and the
// call still succeeds.
#ifndef KXCORE_KXTHREAD_H
#define KXCORE_KXTHREAD_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxLocker.h"
#include "kxcore/kxString.h"

// Thread kinds: a detached object deletes itself when its thread ends and
// nobody may wait for it; any other value is joinable.
typedef int32 kx_thread_kind;
constexpr kx_thread_kind KX_THREAD_DETACHED = 0;
constexpr kx_thread_kind KX_THREAD_JOINABLE = 1;

typedef int32 kx_thread_state;
constexpr kx_thread_state KX_THREAD_STATE_NEW = 0;  // created, never run
constexpr kx_thread_state KX_THREAD_STATE_RUNNING = 1;
constexpr kx_thread_state KX_THREAD_STATE_PAUSED = 5;
constexpr kx_thread_state KX_THREAD_STATE_CANCELED = 7;  // asked to end
constexpr kx_thread_state KX_THREAD_STATE_EXITED = 8;

constexpr int32 KX_NORMAL_PRIORITY = 10;

// A thread function: one untyped argument, an exit code.
typedef int32 (*kx_thread_func)(void* argument);

struct kxThreadData;

// Failures raise kxException. Not copyable.
class KX_EXPORT kxThread {
 public:
  kxThread(const char* name, kx_thread_kind kind);
  // Never raises; a failure is logged.
  virtual ~kxThread();
  kxThread(const kxThread&) = delete;
  kxThread& operator=(const kxThread&) = delete;

  // Creates the platform thread, which waits until Run or Resume; stack size
  // 0 takes the platform's default.
  void Create(uint32 stackSize = 0);
  // Starts a created thread; raises KX_ERROR when it ran before.
  void Run();
  // Both return the suspend count before the call.
  int32 Suspend();
  int32 Resume();
  // Asks the thread to end (it must notice through TestDestroy) and waits up
  // to the time-out (microseconds; KX_INFINITE_TIMEOUT: without limit).
  // KX_OK with the exit code stored, KX_TIMED_OUT, KX_THREAD_NOT_RUNNING.
  int32 Delete(int32* exitCode = nullptr, int64 timeout = INT64_MAX);
  // Waits for a joinable thread's end: its exit code, or KX_ERROR (detached),
  // KX_THREAD_NOT_RUNNING (never run or already waited for). The time-out is
  // not used.
  int32 Wait(int64 timeout = INT64_MAX);
  // Asks a running thread to end at its next check; KX_OK or
  // KX_THREAD_NOT_RUNNING.
  int32 Kill();

  void SetPriority(int32 priority);
  int32 GetPriority();
  kx_thread_state State() const;
  bool IsAlive();
  bool IsRunning() const;
  bool IsPaused();
  bool IsDetached() const { return m_detached; }
  // The platform thread id, -1 before Create.
  int32 GetId() const;
  const kxString& Name() const { return m_name; }

  // The calling thread's object; null on a thread the library did not make
  // and while the library is not started.
  static kxThread* This();
  static bool IsMain();
  static void Yield();
  // Sleeps microseconds / 1000 milliseconds, rounded to the nearest (a half
  // downward).
  static void Snooze(int64 microseconds);
  static int32 GetCPUCount();
  static int32 GetCurrentId();
  // Only on the main thread: lets the process run on at least `level` more
  // of the system's processors; false for level 0.
  static bool SetConcurrency(uint32 level);

 protected:
  // The thread's work; its result is the exit code.
  virtual int32 Entry() = 0;
  // Runs on the thread after Entry returned.
  virtual void OnExit() {}
  // True once deletion was asked for; with a time-out above 0 waits up to
  // that long for the request. A check for suspension and killing.
  bool TestDestroy(int64 timeout = 0);
  // Ends the calling thread, which must be this object's, without OnExit.
  [[noreturn]] void Exit(int32 exitCode);

 private:
  friend class kxMainThread;

  static void StartRoutine(void* argument);
  void ApplyPriority();
  void SetState(kx_thread_state state);
  int32 EndAndWait(bool deleting, int32* exitCode, int64 timeout);
  void DropReference();

  bool m_detached;
  kxLocker m_lock;
  kxThreadData* m_data;
  kxString m_name;
};

// Runs a plain function with its argument.
class KX_EXPORT kxSpawnThread : public kxThread {
 public:
  kxSpawnThread(kx_thread_func function, void* argument, const char* name, kx_thread_kind kind);
  ~kxSpawnThread() override;

  using kxThread::TestDestroy;

 protected:
  int32 Entry() override;

 private:
  kx_thread_func m_function;
  void* m_argument;
};

// Stands for the thread that started the library; the library's start-up
// makes the one object. It owns the slot that kxThread::This reads.
class KX_EXPORT kxMainThread : public kxThread {
 public:
  kxMainThread();
  ~kxMainThread() override;

 protected:
  int32 Entry() override { return 0; }
};

// ---- Thread functions --------------------------------------------------------
//
// Thread ids are platform ids. The functions that act on a thread (resume,
// suspend, kill, wait) reach the threads the library made and the main
// thread; any other live thread gives KX_ERROR, an unknown id
// KX_BAD_THREAD_ID.

// A detached thread running function(argument), created waiting; it starts
// with resume_thread. Its id, or a status.
KX_EXPORT int32 spawn_thread(kx_thread_func function, const char* name, int32 priority,
                             void* argument);
// Lifts every suspension of the thread.
KX_EXPORT int32 resume_thread(int32 id);
KX_EXPORT int32 suspend_thread(int32 id);
// The thread ends with exit code 0 at its next check.
KX_EXPORT int32 kill_thread(int32 id);
KX_EXPORT int32 set_thread_priority(int32 id, int32 priority);
// Waits up to the time-out (KX_INFINITE_TIMEOUT: without limit) for the
// thread's end: KX_OK with the exit code stored, KX_TIMED_OUT, or a status.
KX_EXPORT int32 wait_for_thread(int32 id, int32* exitCode, int64 timeout);
// Waits, then kills a thread that did not end: KX_OK, KX_TIMED_OUT (killed),
// KX_NOT_ALLOWED (the caller itself), KX_THREAD_NOT_RUNNING (id 0 or -1).
KX_EXPORT int32 wait_then_kill(int32 id, int64 timeout);
[[noreturn]] KX_EXPORT void exit_thread(int32 exitCode);
// Null: the calling thread's id; a name is not supported (-1).
KX_EXPORT int32 find_thread(const char* name);
KX_EXPORT int32 get_current_thread();
KX_EXPORT bool is_valid_thread(int32 id);
// Sleeps microseconds / 1000 milliseconds; KX_ERROR for a negative time.
KX_EXPORT int32 snooze(int64 microseconds);

#endif  // KXCORE_KXTHREAD_H
