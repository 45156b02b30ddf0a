// The kernel-style services of the base library: a microsecond clock, atomic
// operations, counting semaphores and memory areas addressed by 32-bit
// identifiers. Functions return status codes (kxStatus.h) or identifiers;
// a bad identifier or argument raises kxException where noted.
#ifndef KXCORE_KXKERNEL_H
#define KXCORE_KXKERNEL_H

#include <cstddef>

#include "kxcore/kxDefs.h"
#include "kxcore/kxStatus.h"

// Time-outs are microseconds from the start of the call; this one never ends.
constexpr int64 KX_INFINITE_TIMEOUT = INT64_MAX;

// Longest name of a semaphore or area, terminating NUL included.
constexpr int32 KX_OS_NAME_LENGTH = 32;

// Where an area may be placed: anywhere (the only one supported), or at a
// given base address (refused).
constexpr uint32 KX_ANY_ADDRESS = 0;
constexpr uint32 KX_BASE_ADDRESS = 2;

// How an area's memory is kept in physical memory.
constexpr uint32 KX_NO_LOCK = 0;
constexpr uint32 KX_LAZY_LOCK = 1;  // treated as KX_FULL_LOCK
constexpr uint32 KX_FULL_LOCK = 2;
constexpr uint32 KX_CONTIGUOUS = 3;  // refused
constexpr uint32 KX_LOMEM = 4;       // refused

// Area protection: read only, or read and write.
constexpr uint32 KX_READ_AREA = 1;
constexpr uint32 KX_WRITE_AREA = 2;

// What get_sem_info reports of a semaphore.
struct sem_info {
  int32 sem;
  int32 team;  // process that created it
  char name[KX_OS_NAME_LENGTH];
  int32 count;          // units available
  int32 latest_holder;  // thread that acquired it last, -1 before that
};

// What get_area_info reports of an area.
struct area_info {
  int32 area;
  char name[KX_OS_NAME_LENGTH];
  uint32 size;
  uint32 lock;
  uint32 protection;
  int32 team;  // process that created it
  void* address;
};

// ---- Clock, atomics, identity ---------------------------------------------

// Microseconds on the monotonic high-resolution clock; 0 when it is unusable.
KX_EXPORT int64 system_time();
// Each returns the value before the change.
KX_EXPORT int32 atomic_add(int32* value, int32 addend);
KX_EXPORT int32 atomic_and(int32* value, int32 mask);
KX_EXPORT int32 atomic_or(int32* value, int32 mask);
// The process identifier.
KX_EXPORT int32 kx_get_team_id();

// ---- Semaphores -------------------------------------------------------------
//
// Every function below looks the identifier up first: one of 10000 or more
// raises KX_BAD_VALUE, an unknown one KX_BAD_SEM_ID.

// A new semaphore with the initial count (not negative) and a name of at most
// 31 characters (null for none); its identifier, or KX_BAD_VALUE,
// KX_NO_MEMORY, KX_NO_MORE_SEMS.
KX_EXPORT int32 create_sem(int32 count, const char* name);
// Frees the semaphore; threads waiting on it return KX_BAD_SEM_ID.
KX_EXPORT int32 delete_sem(int32 id);
// Takes one unit, waiting without limit.
KX_EXPORT int32 acquire_sem(int32 id);
// Takes `count` units one after the other within the time-out; KX_TIMED_OUT
// keeps the units already taken. A count below 1 raises KX_BAD_VALUE.
KX_EXPORT int32 acquire_sem_etc(int32 id, int32 count, int64 timeout);
KX_EXPORT int32 release_sem(int32 id);
// Gives `count` units (at least 1) at once.
KX_EXPORT int32 release_sem_etc(int32 id, int32 count);
KX_EXPORT int32 get_sem_count(int32 id, int32* count);
// Copies at most sizeof(sem_info) bytes of the semaphore's record.
KX_EXPORT int32 get_sem_info(int32 id, sem_info* info, size_t size);

// ---- Areas ------------------------------------------------------------------

// A new area of `size` bytes mapped at *address; its identifier or
// KX_NO_MEMORY. Refused arguments and a full table raise.
KX_EXPORT int32 create_area(uint32 lock, const char* name, void** address, uint32 addressSpec,
                            uint32 size, uint32 protection);
// A second mapping of the source area's memory; its identifier,
// KX_BAD_AREA_ID or KX_NO_MEMORY.
KX_EXPORT int32 clone_area(int32 source, const char* name, void** address, uint32 addressSpec,
                           uint32 protection);
// The first area of that name, or KX_NAME_NOT_FOUND.
KX_EXPORT int32 find_area(const char* name);
// The area whose memory holds the address, or -1.
KX_EXPORT int32 area_for(const void* address);
KX_EXPORT int32 delete_area(int32 id);
// Copies at most sizeof(area_info) bytes of the area's record.
KX_EXPORT int32 get_area_info(int32 id, area_info* info, size_t size);
// Walks the areas of a team: *cookie starts at 0 and is advanced by each
// call; KX_BAD_VALUE once no area is left.
KX_EXPORT int32 get_next_area_info(int32 team, int32* cookie, area_info* info, size_t size);
// Not supported: both raise KX_NOT_IMPLEMENTED.
KX_EXPORT void resize_area(int32 id, uint32 newSize);
KX_EXPORT void set_area_protection(int32 id, uint32 protection);

// ---- Used by the library itself ----------------------------------------------

// The library's start-up, run when the library is loaded: the clock, the
// global kernel lock, the semaphore, area and port tables, the port message
// heap and the main thread object. Does nothing once started.
KX_EXPORT void _InitRoot();
// The library's shut-down, run when the library is unloaded: reports at the
// log what owners left behind (ports, areas, semaphores), frees it and takes
// the tables down. Does nothing unless started.
KX_EXPORT void _DestroyRoot();
// The library's own module: the base address at which it is loaded.
KX_EXPORT void* kxGetRootHandle();

// The global kernel lock, recursive per thread. Giving it back from a thread
// that does not hold it raises KX_ERROR.
KX_EXPORT void _GlobalSemLock();
KX_EXPORT void _GlobalSemUnlock();

#endif  // KXCORE_KXKERNEL_H
