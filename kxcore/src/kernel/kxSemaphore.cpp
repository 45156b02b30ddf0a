// kxSemaphore and kxAutoSem over the kernel semaphores.
#include "kxcore/kxSemaphore.h"

#include "kernel/kxKernelInternal.h"
#include "kxcore/kxException.h"
#include "logging/kxLogInternal.h"

namespace {

[[noreturn]] void RaiseBadId() {
  throw kxException(KX_BAD_SEM_ID, "kxSemaphore : Bad semaphore ID.");
}

[[noreturn]] void RaiseUnknown() {
  throw kxException(KX_ERROR, "kxSemaphore : Unknown semaphore error.");
}

// Turns a failed status of a semaphore call into the class's exception.
void RaiseOnFailure(int32 status) {
  // KX_BAD_SEM_ID keeps its own code and any other failure ends as KX_ERROR, so callers that need
  // a finer distinction must test for it before calling this.
  if (status == KX_OK) return;
  if (status == KX_BAD_SEM_ID) RaiseBadId();
  RaiseUnknown();
}

int32 CreateOrRaise(int32 count, const char* name) {
  const int32 id = create_sem(count, name);
  // Zero is a valid identifier; a negative result is the error code itself.
  if (id >= 0) return id;
  switch (id) {
    case KX_BAD_VALUE:
      throw kxException(KX_BAD_VALUE,
                        "kxSemaphore : Bad value, %d must be positive in create_sem().", count);
    case KX_NO_MEMORY:
      throw kxException(KX_NO_MEMORY, "kxSemaphore : Not enough memory to create semaphore.");
    case KX_NO_MORE_SEMS:
      throw kxException(KX_NO_MORE_SEMS, "kxSemaphore : Too many semaphores.");
    default:
      RaiseUnknown();
  }
}

}  // namespace

kxSemaphore::kxSemaphore(int32 count, const char* name) : m_info{}, m_attached(false) {
  const int32 id = CreateOrRaise(count, name);
  // No separate copy of the identifier is kept: the other methods read it from m_info.sem, which
  // this call fills.
  get_sem_info(id, &m_info, sizeof(m_info));
}

// Wraps a semaphore that already exists; m_attached makes the destructor leave it alone.
kxSemaphore::kxSemaphore(int32 id) : m_info{}, m_attached(true) {
  get_sem_info(id, &m_info, sizeof(m_info));
}

kxSemaphore::~kxSemaphore() {
  if (m_attached) return;
  try {
    // A failure is only logged, because an exception leaving a destructor would end the program.
    const int32 status = delete_sem(m_info.sem);
    if (status != KX_OK) kxLog(KX_LOG_ERROR, "ERROR deleting semaphore(%d).", m_info.sem);
  } catch (const kxException& e) {
    kxLog(KX_LOG_ERROR, "kxSemaphore : %s", e.what());
  }
}

void kxSemaphore::Acquire() { RaiseOnFailure(acquire_sem(m_info.sem)); }

int32 kxSemaphore::AcquireEx(int32 count, int32 /*flags*/, int64 timeout) {
  const int32 status = acquire_sem_etc(m_info.sem, count, timeout);
  // A time-out is an expected outcome and is returned, as kxLocker's timed locking needs; other
  // failures raise. The flags are ignored.
  if (status != KX_TIMED_OUT) RaiseOnFailure(status);
  return status;
}

void kxSemaphore::Release() { RaiseOnFailure(release_sem(m_info.sem)); }

void kxSemaphore::ReleaseEx(int32 count, int32 /*flags*/) {
  const int32 status = release_sem_etc(m_info.sem, count);
  // Tested first, since RaiseOnFailure would report it as an unknown error.
  if (status == KX_BAD_VALUE) {
    throw kxException(KX_BAD_VALUE, "kxSemaphore : Semaphore count value must be greater than 0.");
  }
  RaiseOnFailure(status);
}

int32 kxSemaphore::Count() const {
  int32 count = 0;
  get_sem_count(m_info.sem, &count);
  return count;
}

void kxSemaphore::Refresh() { get_sem_info(m_info.sem, &m_info, sizeof(m_info)); }

int32 kxSemaphore::Owner() {
  // m_info is a snapshot, so it is read anew before a field that may have changed.
  Refresh();
  return m_info.team;
}

int32 kxSemaphore::LastestHolder() {
  Refresh();
  return m_info.latest_holder;
}

kxAutoSem::kxAutoSem(int32 id) : kxSemaphore(id) {}

// Gives back what is still held; after an explicit Unlock this does nothing. The base destructor
// then leaves the attached semaphore in place.
kxAutoSem::~kxAutoSem() {
  try {
    Unlock();
  } catch (const kxException& e) {
    kxLog(KX_LOG_ERROR, "kxAutoSem : %s", e.what());
  }
}

void kxAutoSem::Lock() {
  if (kx_sem_held_by_caller(ID())) {
    // No second unit is taken here, and the mark tells Unlock to give none back.
    m_reentered = 1;
  } else {
    Acquire();
  }
  // Reached only if Acquire did not throw, so a failed Lock leaves nothing to release.
  m_held = true;
}

void kxAutoSem::Unlock() {
  const bool release = m_held && m_reentered == 0;
  // The state is cleared before Release, so if that throws, the destructor's Unlock does not
  // release again.
  m_reentered = 0;
  m_held = false;
  if (release) Release();
}
