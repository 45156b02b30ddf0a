// The kernel-style thread functions over platform thread ids.
#include "kernel/kxKernelInternal.h"
#include "kxcore/kxException.h"
#include "kxcore/kxThread.h"
#include "logging/kxLogInternal.h"
#include "port/kxKernelPlatform.h"
#include "threads/kxThreadRecord.h"

namespace {

// The status for an id without a record of the library: a live thread the
// library cannot act on, or none at all.
int32 StatusWithoutRecord(int32 id) {
  bool failed = false;
  return kxplat::ThreadExists(id, &failed) || failed ? KX_ERROR : KX_BAD_THREAD_ID;
}

// The record of a thread that has not ended, or null with the status.
kxThreadHandle LiveRecord(int32 id, int32* status) {
  kxThreadHandle record = kx_find_thread(id);
  if (record != nullptr && record->HasEnded()) record = nullptr;
  *status = record != nullptr ? KX_OK : StatusWithoutRecord(id);
  return record;
}

}  // namespace

int32 spawn_thread(kx_thread_func function, const char* name, int32 priority, void* argument) {
  kxSpawnThread* thread = nullptr;
  try {
    thread = new kxSpawnThread(function, argument, name, KX_THREAD_DETACHED);
    thread->SetPriority(priority);
    thread->Create(0);
    return thread->GetId();
  } catch (const kxException& e) {
    delete thread;
    kxLog(KX_LOG_ERROR, "spawn_thread exception : '%s' (error = 0x%x)", e.what(),
          static_cast<uint32>(e.ErrorCode()));
    return e.ErrorCode();
  } catch (...) {
    delete thread;
    return -1;
  }
}

int32 resume_thread(int32 id) {
  int32 status = KX_OK;
  const kxThreadHandle record = LiveRecord(id, &status);
  if (record != nullptr) record->ResumeFully();
  return status;
}

int32 suspend_thread(int32 id) {
  int32 status = KX_OK;
  const kxThreadHandle record = LiveRecord(id, &status);
  if (record == nullptr) return status;
  record->Suspend();
  if (id == get_current_thread()) kx_check_calling_thread();
  return KX_OK;
}

int32 kill_thread(int32 id) {
  int32 status = KX_OK;
  const kxThreadHandle record = LiveRecord(id, &status);
  if (record == nullptr) return status;
  record->RequestKill(0);
  if (id == get_current_thread()) kx_end_calling_thread(0);
  return KX_OK;
}

int32 set_thread_priority(int32 id, int32 priority) {
  switch (kxplat::SetThreadPriority(id, kx_platform_priority(priority))) {
    case kxplat::PriorityResult::kSet:
    case kxplat::PriorityResult::kDenied:
      return KX_OK;
    case kxplat::PriorityResult::kNoThread:
      return KX_BAD_THREAD_ID;
    case kxplat::PriorityResult::kFailed:
      break;
  }
  return KX_ERROR;
}

// A time-out of KX_INFINITE_TIMEOUT waits without limit.
int32 wait_for_thread(int32 id, int32* exitCode, int64 timeout) {
  const kxThreadHandle record = kx_find_thread(id);
  if (record == nullptr) {
    kxLog(KX_LOG_ERROR, "[wait_for_thread] error returned by OpenThread()");
    return StatusWithoutRecord(id);
  }
  int32 code = -1;
  if (!record->WaitForEnd(kxplat::DeadlineAfter(timeout), &code)) return KX_TIMED_OUT;
  if (exitCode != nullptr) *exitCode = code;
  return KX_OK;
}

int32 wait_then_kill(int32 id, int64 timeout) {
  if (id == 0 || id == -1) return KX_THREAD_NOT_RUNNING;
  if (id == get_current_thread()) return KX_NOT_ALLOWED;
  int32 exitCode = 0;
  const int32 status = wait_for_thread(id, &exitCode, timeout);
  if (status == KX_OK || status == KX_BAD_THREAD_ID) return status;
  kill_thread(id);
  return status == KX_TIMED_OUT ? KX_TIMED_OUT : KX_ERROR;
}

void exit_thread(int32 exitCode) { kx_end_calling_thread(exitCode); }

int32 find_thread(const char* name) {
  if (name == nullptr) return get_current_thread();
  kxLog(KX_LOG_ERROR, "find_thread() not implemented for name != NULL. Do not use...");
  return -1;
}

int32 get_current_thread() { return kxplat::ThreadId(); }

bool is_valid_thread(int32 id) {
  const kxThreadHandle record = kx_find_thread(id);
  if (record != nullptr) return !record->HasEnded();
  bool failed = false;
  const bool exists = kxplat::ThreadExists(id, &failed);
  if (failed) kxLog(KX_LOG_ERROR, "[is_valid_thread] Error returned by CreateThread()");
  return exists;
}

int32 snooze(int64 microseconds) {
  if (microseconds < 0) return KX_ERROR;
  kx_sleep_calling_thread(microseconds / 1000 * 1000);
  return KX_OK;
}
