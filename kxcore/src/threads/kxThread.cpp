// kxThread, kxSpawnThread and kxMainThread.
#include "kxcore/kxThread.h"

#include <atomic>
#include <bit>

#include "kernel/kxKernelInternal.h"
#include "kxcore/kxException.h"
#include "kxcore/kxSemaphore.h"
#include "logging/kxLogInternal.h"
#include "port/kxKernelPlatform.h"
#include "threads/kxThreadRecord.h"

struct kxThreadData {
  explicit kxThreadData(kxThread* thread) : owner(thread) {}

  kxThread* owner;
  kxThreadHandle handle;  // null when there is no platform thread
  std::atomic<kx_thread_state> state{KX_THREAD_STATE_NEW};
  int32 priority = KX_NORMAL_PRIORITY;
  std::atomic<int32> id{-1};
  std::atomic<int32> references{1};
  kxSemaphore waitSem{0, "kxThread waitSem"};  // signalled when deletion is asked for
};

namespace {

// What the creator hands to the new thread.
struct StartArguments {
  kxThread* thread;
  kxThreadHandle record;
};

std::atomic<int32> g_mainThreadId{-1};
kxMainThread* g_mainThread = nullptr;

}  // namespace

kxplat::ThreadPriority kx_platform_priority(int32 priority) {
  if (priority < 2) return kxplat::ThreadPriority::kIdle;
  if (priority <= 5) return kxplat::ThreadPriority::kLowest;
  if (priority <= 9) return kxplat::ThreadPriority::kBelowNormal;
  if (priority == 10) return kxplat::ThreadPriority::kNormal;
  if (priority <= 14) return kxplat::ThreadPriority::kAboveNormal;
  if (priority <= 19) return kxplat::ThreadPriority::kHighest;
  return kxplat::ThreadPriority::kTimeCritical;
}

kxThread::kxThread(const char* name, kx_thread_kind kind)
    : m_detached(kind == KX_THREAD_DETACHED),
      m_lock("LockSem", true),
      m_data(new kxThreadData(this)),
      m_name(name != nullptr ? name : "") {}

kxThread::~kxThread() { delete m_data; }

void kxThread::Create(uint32 stackSize) {
  kxAutolock hold(m_lock);
  auto record = std::make_shared<kxThreadRecord>(1);
  auto* start = new StartArguments{this, record};
  if (!kxplat::StartThread(StartRoutine, start, stackSize)) {
    delete start;
    const int32 error = kxplat::LastError();
    kxLog(kKernelLogWarning, "Can't create thread");
    throw kxException(KX_THREAD_CREATE_FAILED, "Can't create thread (Windows error = %x)", error);
  }
  m_data->id.store(record->WaitForId());
  kx_register_thread(record);
  m_data->handle = record;
  if (m_data->priority != KX_NORMAL_PRIORITY) ApplyPriority();
}

void kxThread::StartRoutine(void* argument) {
  auto* start = static_cast<StartArguments*>(argument);
  kxThread* thread = start->thread;
  const bool detached = thread->m_detached;
  const kxThreadHandle record = std::move(start->record);
  delete start;
  kxplat::NameThread(thread->m_name.c_str());
  const bool slotReady = kx_thread_slot_allocated();
  kx_store_calling_thread(thread, record.get(), true);
  record->SetId(kxplat::ThreadId());

  int32 exitCode = -1;
  const std::optional<int32> killedBeforeStart = record->Check();
  if (killedBeforeStart) {
    exitCode = *killedBeforeStart;
    thread->SetState(KX_THREAD_STATE_EXITED);
  } else if (thread->State() == KX_THREAD_STATE_EXITED) {
    thread->OnExit();  // deleted before it ever ran
  } else if (!slotReady) {
    kxLog(KX_LOG_ERROR, "Can not start thread: error writing TLS.");
    thread->SetState(KX_THREAD_STATE_EXITED);
  } else {
    try {
      exitCode = thread->Entry();
      thread->OnExit();
    } catch (const kxThreadEnd& end) {
      exitCode = end.exitCode;
    }
    thread->SetState(KX_THREAD_STATE_EXITED);
  }
  if (detached) thread->DropReference();
  kx_clear_calling_thread();
  kx_thread_ended(record, exitCode);
}

void kxThread::ApplyPriority() {
  switch (kxplat::SetThreadPriority(m_data->id.load(), kx_platform_priority(m_data->priority))) {
    case kxplat::PriorityResult::kSet:
    case kxplat::PriorityResult::kDenied:
      return;
    case kxplat::PriorityResult::kNoThread:
    case kxplat::PriorityResult::kFailed:
      break;
  }
  const int32 error = kxplat::LastError();
  kxLog(kKernelLogWarning, "Can't set thread priority");
  throw kxException(KX_ERROR, "Can't set thread priority (Windows error = %x)", error);
}

void kxThread::SetState(kx_thread_state state) {
  kxAutolock hold(m_lock);
  m_data->state.store(state);
}

void kxThread::Run() {
  kxAutolock hold(m_lock);
  if (m_data->state.load() != KX_THREAD_STATE_NEW) {
    throw kxException(KX_ERROR, "Run() : Thread allready running.");
  }
  Resume();
}

int32 kxThread::Suspend() {
  int32 previous = 0;
  {
    kxAutolock hold(m_lock);
    if (m_data->handle == nullptr) {
      kxLog(KX_LOG_ERROR, "Can not suspend thread %d", GetId());
      throw kxException(KX_ERROR, "Can not suspend thread %d", GetId());
    }
    previous = m_data->handle->Suspend();
    m_data->state.store(KX_THREAD_STATE_PAUSED);
  }
  if (GetCurrentId() == GetId()) kx_check_calling_thread();
  return previous;
}

int32 kxThread::Resume() {
  kxAutolock hold(m_lock);
  if (m_data->handle == nullptr) {
    kxLog(KX_LOG_ERROR, "Can not resume thread %x", GetId());
    throw kxException(KX_ERROR, "Can not resume thread %d", GetId());
  }
  const int32 previous = m_data->handle->Resume();
  if (previous == 1 && m_data->state.load() != KX_THREAD_STATE_EXITED) {
    m_data->state.store(KX_THREAD_STATE_RUNNING);
  }
  return previous;
}

int32 kxThread::Delete(int32* exitCode, int64 timeout) {
  return EndAndWait(true, exitCode, timeout);
}

int32 kxThread::Wait(int64 /*timeout*/) {
  if (IsDetached()) {
    KX_DCHECK_FAILED("!IsDetached()_T(\"kxThread::Wait(): can't wait for detached thread\")");
    return KX_ERROR;
  }
  int32 exitCode = -1;
  const int32 status = EndAndWait(false, &exitCode, KX_INFINITE_TIMEOUT);
  return status != KX_OK ? status : exitCode;
}

// Deleting asks the thread to end and waits up to the time-out; waiting
// only collects the end. A joinable thread that has ended but was not waited
// for yet still gives its exit code to Wait.
int32 kxThread::EndAndWait(bool deleting, int32* exitCode, int64 timeout) {
  if (m_detached) m_data->references.fetch_add(1);
  kxThreadHandle handle;
  int32 status = KX_OK;
  bool resume = false;
  {
    kxAutolock hold(m_lock);
    handle = m_data->handle;
    const kx_thread_state state = m_data->state.load();
    if (handle == nullptr || (state == KX_THREAD_STATE_EXITED && deleting)) {
      status = KX_THREAD_NOT_RUNNING;
    } else if (state == KX_THREAD_STATE_NEW) {
      if (deleting) {
        m_data->state.store(KX_THREAD_STATE_EXITED);
        handle->Resume();
      } else {
        status = KX_THREAD_NOT_RUNNING;
      }
    } else if (state == KX_THREAD_STATE_CANCELED && deleting) {
      handle = nullptr;
    } else if (state == KX_THREAD_STATE_PAUSED) {
      resume = true;
    }
  }
  if (status != KX_OK || handle == nullptr) {
    if (m_detached) DropReference();
    return status;
  }
  if (resume) Resume();
  if (deleting && State() == KX_THREAD_STATE_RUNNING) {
    kxAutolock hold(m_lock);
    m_data->state.store(KX_THREAD_STATE_CANCELED);
    m_data->waitSem.Release();
  }
  int32 code = -1;
  if (State() == KX_THREAD_STATE_CANCELED &&
      (timeout == 0 || !handle->WaitForEnd(kxplat::DeadlineAfter(timeout), &code))) {
    status = KX_TIMED_OUT;
  } else {
    handle->WaitForEnd(kxplat::kNoDeadline, &code);
    if (exitCode != nullptr) *exitCode = code;
    kxAutolock hold(m_lock);
    if (m_data->handle == handle) m_data->handle.reset();
  }
  if (m_detached) DropReference();
  return status;
}

void kxThread::DropReference() {
  if (m_data->references.fetch_sub(1) == 1) delete this;
}

int32 kxThread::Kill() {
  kxThreadHandle handle;
  {
    kxAutolock hold(m_lock);
    if (m_data->state.load() != KX_THREAD_STATE_RUNNING) return KX_THREAD_NOT_RUNNING;
    handle = m_data->handle;
  }
  if (handle == nullptr) return KX_THREAD_NOT_RUNNING;
  handle->RequestKill(-1);
  if (GetCurrentId() == GetId()) kx_end_calling_thread(-1);
  return KX_OK;
}

void kxThread::SetPriority(int32 priority) {
  kxAutolock hold(m_lock);
  m_data->priority = priority;
  if (m_data->handle != nullptr) ApplyPriority();
}

int32 kxThread::GetPriority() {
  kxAutolock hold(m_lock);
  return m_data->priority;
}

kx_thread_state kxThread::State() const { return m_data->state.load(); }

bool kxThread::IsAlive() {
  kxAutolock hold(m_lock);
  const kx_thread_state state = m_data->state.load();
  return state >= 1 && state <= 6;
}

bool kxThread::IsRunning() const { return State() == KX_THREAD_STATE_RUNNING; }

bool kxThread::IsPaused() {
  kxAutolock hold(m_lock);
  const kx_thread_state state = m_data->state.load();
  return state == 4 || state == KX_THREAD_STATE_PAUSED;
}

int32 kxThread::GetId() const { return m_data->id.load(); }

bool kxThread::TestDestroy(int64 timeout) {
  kx_check_calling_thread();
  if (State() == KX_THREAD_STATE_CANCELED) return true;
  if (timeout > 0) m_data->waitSem.AcquireEx(1, 0, timeout);
  return State() == KX_THREAD_STATE_CANCELED;
}

void kxThread::Exit(int32 exitCode) { kx_end_calling_thread(exitCode); }

kxThread* kxThread::This() { return kx_calling_thread_object(); }

bool kxThread::IsMain() { return GetCurrentId() == g_mainThreadId.load(); }

void kxThread::Yield() {
  kxplat::YieldThread();
  kx_check_calling_thread();
}

void kxThread::Snooze(int64 microseconds) {
  const int64 milliseconds = microseconds > 0 ? (microseconds + 499) / 1000 : 0;
  kx_sleep_calling_thread(milliseconds * 1000);
}

int32 kxThread::GetCPUCount() { return kxplat::ProcessorCount(); }

int32 kxThread::GetCurrentId() { return kxplat::ThreadId(); }

bool kxThread::SetConcurrency(uint32 level) {
  if (!IsMain()) {
    throw kxException(KX_ERROR, "SetConcurrency() should only be called from the main thread");
  }
  if (level == 0) return false;
  uint64 processMask = 0;
  uint64 systemMask = 0;
  if (!kxplat::ProcessorMasks(&processMask, &systemMask)) {
    throw kxException(KX_ERROR, "GetProcessAffinityMask return (%x)", kxplat::LastError());
  }
  if (systemMask == 1) return level == 1;
  uint64 mask = processMask;
  for (uint64 rest = systemMask; rest != 0 && level > 0; rest &= rest - 1) {
    mask |= uint64{1} << std::countr_zero(rest);
    --level;
  }
  if (level > 0) {
    kxLog(kKernelLogWarning, "bad level %u in kxThread::SetConcurrency()", level);
    throw kxException(KX_BAD_VALUE, "bad level %u in kxThread::SetConcurrency()", level);
  }
  if (!kxplat::SetProcessorMask(mask)) {
    throw kxException(KX_ERROR, "SetProcessAffinityMask return %x", kxplat::LastError());
  }
  return true;
}

kxSpawnThread::kxSpawnThread(kx_thread_func function, void* argument, const char* name,
                             kx_thread_kind kind)
    : kxThread(name, kind), m_function(function), m_argument(argument) {}

kxSpawnThread::~kxSpawnThread() = default;

int32 kxSpawnThread::Entry() { return m_function(m_argument); }

kxMainThread::kxMainThread() : kxThread("Main Thread", KX_THREAD_DETACHED) {
  const int32 me = GetCurrentId();
  auto record = std::make_shared<kxThreadRecord>(0);
  record->SetId(me);
  kx_allocate_thread_slot();
  kx_store_calling_thread(this, record.get(), false);
  g_mainThreadId.store(me);
  kx_register_thread(record);
  m_data->handle = record;
  m_data->id.store(me);
  m_data->state.store(KX_THREAD_STATE_RUNNING);
}

kxMainThread::~kxMainThread() {
  kx_free_thread_slot();
  if (m_data->handle != nullptr) kx_forget_thread(m_data->handle);
}

void kx_init_threads() {
  if (g_mainThread == nullptr) g_mainThread = new kxMainThread;
}

void kx_exit_threads() {
  delete g_mainThread;
  g_mainThread = nullptr;
}
