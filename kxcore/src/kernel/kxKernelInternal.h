// What the kernel-style services share inside the library.
#ifndef KXCORE_SRC_KERNEL_KXKERNELINTERNAL_H
#define KXCORE_SRC_KERNEL_KXKERNELINTERNAL_H

#include <mutex>

#include "kxcore/kxDefs.h"
#include "kxcore/kxKernel.h"

// Holds the global kernel lock for a scope: taken at construction when asked,
// or later with Lock; given back at the end when held.
class kxGlobalLockGuard {
 public:
  explicit kxGlobalLockGuard(bool lockNow = true) {
    if (lockNow) Lock();
  }
  ~kxGlobalLockGuard();
  kxGlobalLockGuard(const kxGlobalLockGuard&) = delete;
  kxGlobalLockGuard& operator=(const kxGlobalLockGuard&) = delete;

  void Lock() {
    if (m_locked) return;
    _GlobalSemLock();
    m_locked = true;
  }

 private:
  bool m_locked = false;
};

// Level of the kernel's warnings in the library's log.
constexpr int32 kKernelLogWarning = 3;

// True when the calling thread took units of the semaphore and has not given
// them all back itself. A bad identifier raises as the lookups do.
bool kx_sem_held_by_caller(int32 id);

// Takes `count` units of the semaphore at once within the time-out, or none
// when the wait runs out: KX_OK, KX_TIMED_OUT, or KX_BAD_SEM_ID when the
// semaphore is deleted meanwhile. Raises as acquire_sem_etc does.
int32 kx_acquire_sem_all(int32 id, int32 count, int64 timeout);

// The process-wide lock of atomic_and and atomic_or, also held while the block
// FIFO changes its flags.
std::mutex& kx_atomic_lock();

// Start-up and shut-down of the pieces of the kernel layer, in the order in
// which _InitRoot and _DestroyRoot run them.
void kx_init_sems();
void kx_init_areas();
void kx_exit_areas();
void kx_exit_sems();
// The port table and the port message heap.
void kx_init_ports();
void kx_exit_ports();
// The root of the port's chain of masters; raises KX_ERROR "Attempt to use an
// invalid port id" when a port of the chain is missing.
int32 kx_port_root(int32 port);
// The main thread object, which also owns the slot that kxThread::This reads.
void kx_init_threads();
void kx_exit_threads();

// The library's load and unload hooks call these: start-up, which ends the
// process when it fails, and shut-down. Neither raises.
void kx_load_library(void* moduleHandle);
void kx_unload_library();

// Copies a kernel object's name: at most 31 characters, always terminated,
// empty for null.
void kx_copy_name(char (&target)[KX_OS_NAME_LENGTH], const char* name);

#endif  // KXCORE_SRC_KERNEL_KXKERNELINTERNAL_H
