// The platform layer under the kernel-style services: clock, process and
// thread identity, counting semaphores, a timed mutex, private and shareable
// memory blocks, and shared-library loading. Portable sources reach the
// operating system only through these functions; their implementation lives
// in the platform folder.
#ifndef KXCORE_SRC_PORT_KXKERNELPLATFORM_H
#define KXCORE_SRC_PORT_KXKERNELPLATFORM_H

#include <cstddef>
#include <cstdint>

namespace kxplat {

// A deadline on the monotonic clock, in microseconds; kNoDeadline waits
// without limit.
constexpr int64_t kNoDeadline = INT64_MAX;

// Monotonic microseconds since an arbitrary start.
int64_t MonotonicMicros();
// The deadline `timeoutMicros` after now. A time-out of INT64_MAX, or one that
// would pass the end of the clock's range, gives kNoDeadline; zero or less
// gives now (a single test without waiting).
int64_t DeadlineAfter(int64_t timeoutMicros);

// The high-resolution counter and its rate in ticks per second; false when the
// counter cannot be used.
bool CounterFrequency(int64_t* ticksPerSecond);
bool ReadCounter(int64_t* ticks);

int32_t ProcessId();
int32_t ThreadId();

// ---- Library start-up -------------------------------------------------------

// Shows the user why the library could not start: a caption and a text.
void ShowStartupError(const char* caption, const char* text);
// The start-up step (counted from 1) that the running program asks to fail,
// or 0. Only test programs of the failure paths ask; for every other program
// it is 0.
int32_t InjectedStartupFault();

// The platform's last error code for the calling thread.
int32_t LastError();

// ---- Counting semaphore ----------------------------------------------------
//
// A semaphore object is opened and closed again and again without being
// freed: each opening hands out a new ticket, and every operation names the
// ticket it was given. Once the semaphore is closed (or opened anew) the old
// ticket is refused, and threads waiting under it wake with kClosed. The
// object itself stays valid until DeleteSemaphore.
struct Semaphore;

enum class WaitResult { kAcquired, kTimedOut, kClosed };
enum class PostResult { kPosted, kClosed, kOverflow };

// A closed semaphore whose count may never exceed `maxCount`; null when memory
// or the platform's resources run out.
Semaphore* NewSemaphore(int32_t maxCount);
void DeleteSemaphore(Semaphore* sem);
// Opens the semaphore with the initial count and returns its ticket.
uint32_t OpenSemaphore(Semaphore* sem, int32_t initialCount);
// Closes the current ticket and wakes every thread waiting under it.
void CloseSemaphore(Semaphore* sem);
// Takes one unit, waiting until the deadline at most.
WaitResult WaitSemaphore(Semaphore* sem, uint32_t ticket, int64_t deadline);
// Takes `units` (at least 1) at once, waiting until the deadline at most for
// that many to be there; takes none when the wait runs out.
WaitResult WaitSemaphoreUnits(Semaphore* sem, uint32_t ticket, int32_t units, int64_t deadline);
// Gives `units` (at least 1) at once.
PostResult PostSemaphore(Semaphore* sem, uint32_t ticket, int32_t units);
// Units available now.
int32_t SemaphoreCount(const Semaphore* sem);

// ---- Mutex ----------------------------------------------------------------
//
// A recursive mutex: the thread that holds it may take it again and must give
// it back as often.
struct Mutex;

enum class LockResult { kLocked, kTimedOut, kFailed };

Mutex* NewMutex();
void DeleteMutex(Mutex* mutex);
LockResult LockMutex(Mutex* mutex, int64_t deadline);
// False when the calling thread does not hold the mutex.
bool UnlockMutex(Mutex* mutex);

// ---- Memory ---------------------------------------------------------------

// A zero-filled block of private memory; null on failure.
void* MapPrivateBlock(size_t size);
bool UnmapBlock(void* address, size_t size);

// Shareable memory: a handle to a memory object that can be mapped more than
// once. Handles are pointer-sized integers; kNoHandle marks none.
using Handle = intptr_t;
constexpr Handle kNoHandle = -1;

enum class MapResult { kMapped, kNoMemory, kFailed };

// A new zero-filled memory object of `size` bytes (more than 0).
Handle CreateMemoryObject(size_t size);
// Another handle to the same memory object.
Handle DuplicateMemoryObject(Handle handle);
bool CloseMemoryObject(Handle handle);
// Maps `size` bytes (at most the object's) of the memory object, writable or
// read-only.
MapResult MapMemoryObject(Handle handle, size_t size, bool writable, void** address);

enum class PinResult { kPinned, kQuotaExceeded, kFailed };
// Keeps the range in physical memory.
PinResult PinMemory(void* address, size_t size);

// ---- Threads --------------------------------------------------------------

using ThreadEntry = void (*)(void* argument);
// Starts a thread running entry(argument) with the stack size (0: the
// platform's default); nobody joins it. False when the platform refuses.
bool StartThread(ThreadEntry entry, void* argument, size_t stackSize);
// Ends the calling thread at once.
[[noreturn]] void EndThread();
// Whether a thread of this process has the id; false with `failed` set when
// the platform could not tell.
bool ThreadExists(int32_t threadId, bool* failed);

// Relative thread priorities, from idle to time critical.
enum class ThreadPriority {
  kIdle,
  kLowest,
  kBelowNormal,
  kNormal,
  kAboveNormal,
  kHighest,
  kTimeCritical
};
enum class PriorityResult { kSet, kDenied, kNoThread, kFailed };
// kDenied: the process may not raise the thread that far; it keeps its
// current priority.
PriorityResult SetThreadPriority(int32_t threadId, ThreadPriority priority);
// Gives the calling thread a name for debuggers (cut to what the platform takes).
void NameThread(const char* name);
void YieldThread();
int32_t ProcessorCount();
// Processor masks (bit n: processor n) of the process and of the system.
bool ProcessorMasks(uint64_t* processMask, uint64_t* systemMask);
bool SetProcessorMask(uint64_t mask);

// ---- Shared libraries -----------------------------------------------------

// The loaded library, or null; LibraryError then tells why.
void* LoadLibrary(const char* path);
// Another hold on a library already loaded; null on failure.
void* HoldLibrary(void* library);
bool UnloadLibrary(void* library);
void* FindSymbol(void* library, const char* name);
// The platform's text for the last failed library call of this thread.
const char* LibraryError();

}  // namespace kxplat

#endif  // KXCORE_SRC_PORT_KXKERNELPLATFORM_H
