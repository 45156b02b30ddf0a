// The core of the kernel-style layer: the clock, the atomic operations, team
// identity, the recursive global kernel lock, and the library's start-up and
// shut-down.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/kxKernelInternal.h"
#include "kxcore/kxException.h"
#include "logging/kxLogInternal.h"
#include "port/kxKernelPlatform.h"

namespace {

constexpr int32 kNoOwner = -1;

// Counter ticks per microsecond; 0 while the counter is unusable.
std::atomic<int64> g_ticksPerMicrosecond{0};
std::atomic<int32> g_teamId{0};
bool g_kernelStarted = false;
void* g_rootHandle = nullptr;

constexpr char kStartupErrorCaption[] = "kxcore library startup error";

// The global kernel lock: a recursive lock whose uncontended take and give
// touch only the contender count; contending threads sleep on the gate.
struct GlobalLock {
  std::atomic<int32> owner{kNoOwner};
  int32 depth = 0;  // only the owner reads or writes it
  std::atomic<int32> contenders{0};
  kxplat::Semaphore* gate = nullptr;
  uint32 gateTicket = 0;
};
GlobalLock g_globalLock;

// Reads the counter's rate; -1 when the counter cannot be used.
int32 kx_init_timer() {
  int64 frequency = 0;
  int64 ticks = 0;
  if (!kxplat::CounterFrequency(&frequency) || frequency < 1000000) return -1;
  g_ticksPerMicrosecond.store(frequency / 1000000);
  return kxplat::ReadCounter(&ticks) ? 0 : -1;
}

// Start-up steps are counted from 1 in the order of kKernelPieces; a test
// program can ask for one of them to fail.
constexpr int32 kGateStep = 1;

bool StepFails(int32 step) { return kxplat::InjectedStartupFault() == step; }

[[noreturn]] void EndProcess(int32 status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

// Nothing of the kernel layer works without the global lock: the failure is
// shown and the process ends with the system's code as its status (never 0,
// which would report success).
[[noreturn]] void FailWithoutGate(int32 code) {
  static const char kNoGate[] = "Can't create global semaphore!";
  const std::string systemText = kxSysErrorMsg(static_cast<uint32>(code));
  std::fprintf(stderr, "%s\n%s\n", systemText.c_str(), kNoGate);
  kxLogSysError(code, "%s", kNoGate);
  kxplat::ShowStartupError(kStartupErrorCaption, (systemText + "\n" + kNoGate).c_str());
  EndProcess(code != 0 ? code : EXIT_FAILURE);
}

// A library that cannot start cannot be used: the failure is shown and the
// process ends.
[[noreturn]] void FailStartUp(const char* reason) {
  kxplat::ShowStartupError(kStartupErrorCaption, reason);
  EndProcess(EXIT_FAILURE);
}

void CreateGlobalLockGate() {
  const bool injected = StepFails(kGateStep);
  g_globalLock.gate = injected ? nullptr : kxplat::NewSemaphore(1);
  if (g_globalLock.gate == nullptr) FailWithoutGate(injected ? ENOMEM : kxplat::LastError());
  g_globalLock.gateTicket = kxplat::OpenSemaphore(g_globalLock.gate, 0);
}

void DeleteGlobalLockGate() {
  kxplat::DeleteSemaphore(g_globalLock.gate);
  g_globalLock.gate = nullptr;
}

}  // namespace

int64 system_time() {
  const int64 ticksPerMicrosecond = g_ticksPerMicrosecond.load(std::memory_order_relaxed);
  int64 ticks = 0;
  if (ticksPerMicrosecond == 0 || !kxplat::ReadCounter(&ticks)) return 0;
  return ticks / ticksPerMicrosecond;
}

int32 atomic_add(int32* value, int32 addend) {
  return std::atomic_ref<int32>(*value).fetch_add(addend);
}

int32 atomic_and(int32* value, int32 mask) {
  std::lock_guard<std::mutex> hold(kx_atomic_lock());
  return std::atomic_ref<int32>(*value).fetch_and(mask);
}

int32 atomic_or(int32* value, int32 mask) {
  std::lock_guard<std::mutex> hold(kx_atomic_lock());
  return std::atomic_ref<int32>(*value).fetch_or(mask);
}

int32 kx_get_team_id() { return g_teamId.load(std::memory_order_relaxed); }

std::mutex& kx_atomic_lock() {
  static std::mutex lock;
  return lock;
}

void _GlobalSemLock() {
  const int32 me = kxplat::ThreadId();
  if (g_globalLock.owner.load(std::memory_order_relaxed) == me) {
    ++g_globalLock.depth;
    return;
  }
  if (g_globalLock.contenders.fetch_add(1) > 0) {
    const kxplat::WaitResult result =
        kxplat::WaitSemaphore(g_globalLock.gate, g_globalLock.gateTicket, kxplat::kNoDeadline);
    if (result != kxplat::WaitResult::kAcquired) {
      g_globalLock.contenders.fetch_sub(1);
      throw kxException(KX_BAD_SEM_ID, "Quarl Kernel : Bad global semaphore handle (Windows).");
    }
  }
  g_globalLock.owner.store(me, std::memory_order_relaxed);
  g_globalLock.depth = 1;
}

void _GlobalSemUnlock() {
  if (g_globalLock.owner.load(std::memory_order_relaxed) != kxplat::ThreadId()) {
    throw kxException(KX_ERROR,
                      "_GlobalSemUnlock() : Wrong owner. A thread has attempted to unlock a "
                      "locker that it didn't own.");
  }
  if (--g_globalLock.depth > 0) return;
  g_globalLock.owner.store(kNoOwner, std::memory_order_relaxed);
  g_globalLock.depth = 0;
  if (g_globalLock.contenders.fetch_sub(1) >= 2 &&
      kxplat::PostSemaphore(g_globalLock.gate, g_globalLock.gateTicket, 1) !=
          kxplat::PostResult::kPosted) {
    throw kxException(KX_ERROR, "Quarl Kernel : Unknown global semaphore error.");
  }
}

kxGlobalLockGuard::~kxGlobalLockGuard() {
  if (!m_locked) return;
  try {
    _GlobalSemUnlock();
  } catch (const kxException& e) {
    kxLog(KX_LOG_ERROR, "%s", e.what());
  }
}

void kx_copy_name(char (&target)[KX_OS_NAME_LENGTH], const char* name) {
  std::memset(target, 0, sizeof(target));
  if (name != nullptr) std::strncpy(target, name, sizeof(target) - 1);
}

namespace {

// The pieces of the kernel layer in the order of start-up; shut-down takes
// them down in reverse.
struct KernelPiece {
  void (*init)();
  void (*exit)();
};
constexpr KernelPiece kKernelPieces[] = {
    {CreateGlobalLockGate, DeleteGlobalLockGate},
    {kx_init_sems, kx_exit_sems},
    {kx_init_areas, kx_exit_areas},
    {kx_init_ports, kx_exit_ports},
    {kx_init_threads, kx_exit_threads},
};
constexpr size_t kKernelPieceCount = sizeof(kKernelPieces) / sizeof(kKernelPieces[0]);

void ExitPieces(size_t count) {
  while (count > 0) kKernelPieces[--count].exit();
}

void InitPiece(size_t index) {
  const int32 step = static_cast<int32>(index) + 1;
  if (step != kGateStep && StepFails(step)) {
    throw kxException(KX_ERROR, "Quarl Kernel : Start-up step failed.");
  }
  kKernelPieces[index].init();
}

}  // namespace

void _InitRoot() {
  if (g_kernelStarted) return;
  g_teamId.store(kxplat::ProcessId());
  if (kx_init_timer() != 0) std::fputs("Timer Error. Can't use accurate timer !\n", stdout);
  size_t started = 0;
  try {
    for (; started < kKernelPieceCount; ++started) InitPiece(started);
  } catch (...) {
    ExitPieces(started);
    throw;
  }
  g_kernelStarted = true;
}

void _DestroyRoot() {
  if (!g_kernelStarted) return;
  g_kernelStarted = false;
  ExitPieces(kKernelPieceCount);
}

void* kxGetRootHandle() { return g_rootHandle; }

void kx_load_library(void* moduleHandle) {
  g_rootHandle = moduleHandle;
  try {
    _InitRoot();
  } catch (const kxException& e) {
    FailStartUp(e.what());
  } catch (const std::exception& e) {
    FailStartUp(e.what());
  } catch (...) {
    FailStartUp("unknown failure");
  }
}

void kx_unload_library() {
  try {
    _DestroyRoot();
  } catch (const std::exception& e) {
    kxLog(KX_LOG_ERROR, "%s", e.what());
  } catch (...) {
    kxLog(KX_LOG_ERROR, "Quarl Kernel : Shut-down failed.");
  }
}
