// Kernel semaphores: the semaphore table, whose entries sit in the slot that
// their identifier names, and the functions over it. The table is guarded by
// the global kernel lock; waits run outside it. Acquiring and releasing look
// their identifier up without the lock: a live entry publishes its ticket in
// one atomic word once it is complete, and withdraws it before it is freed,
// so a lookup sees a whole live entry or none. Each slot keeps its platform
// semaphore for the table's whole life and opens it anew for every semaphore
// created in the slot, so a thread still holding the identifier of a deleted
// semaphore is refused by the platform semaphore instead of reaching freed
// memory.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "kernel/kxKernelInternal.h"
#include "kernel/kxKernelTables.h"
#include "kxcore/kxException.h"
#include "logging/kxLogInternal.h"
#include "port/kxKernelPlatform.h"

namespace {

constexpr int32 kSemSlots = KX_KERNEL_TABLE_ENTRIES;
constexpr int32 kMaxSemCount = 2147483647;

// Latest holder and the ticket of the semaphore it acquired, in one word, so
// that a holder recorded for a deleted semaphore is never reported for the
// next one in the same slot.
uint64 HolderStamp(uint32 ticket, int32 thread) {
  return (static_cast<uint64>(ticket) << 32) | static_cast<uint32>(thread);
}

// A word read and written atomically, kept as plain storage: the table
// then needs no construction, since a fresh mapping (all zeros) is a table
// of free entries, and start-up touches none of its pages.
class AtomicWord {
 public:
  uint64 load(std::memory_order order) const {
    return std::atomic_ref<uint64>(m_value).load(order);
  }
  void store(uint64 value, std::memory_order order) {
    std::atomic_ref<uint64>(m_value).store(value, order);
  }

 private:
  alignas(std::atomic_ref<uint64>::required_alignment) mutable uint64 m_value;
};

struct SemEntry {
  int32 id;  // the slot index while live
  int32 team;
  char name[KX_OS_NAME_LENGTH];
  AtomicWord holderStamp;     // written after each acquisition, without the lock
  kxplat::Semaphore* handle;  // null in a free slot
  uint32 ticket;
  int32 owningProcess;  // -1 in a slot freed after use
  // kPublished | ticket while live, 0 when free; read without the lock.
  AtomicWord published;
};

constexpr uint64 kPublished = uint64{1} << 32;

struct SemTable {
  kxTableHeader header;
  SemEntry entries[kSemSlots];
};
static_assert(std::is_trivially_default_constructible_v<SemTable>);

SemTable* g_sems = nullptr;
// The platform semaphore of each slot, kept while the slot is free.
kxplat::Semaphore* g_slotSemaphores[kSemSlots];

// What a lookup hands to an operation that then runs without the lock.
struct SemRef {
  int32 id;
  SemEntry* entry;
  kxplat::Semaphore* handle;
  uint32 ticket;
};

// Under the global kernel lock.
SemEntry& LookupLocked(int32 id) {
  if (id >= kSemSlots) throw kxException(KX_BAD_VALUE, "Quarl Kernel : Sem id out of range.");
  if (id < 0 || g_sems->entries[id].id != id || g_sems->entries[id].handle == nullptr) {
    throw kxException(KX_BAD_SEM_ID, "Quarl Kernel : Bad semaphore ID.");
  }
  return g_sems->entries[id];
}

SemRef Lookup(int32 id) {
  if (id >= kSemSlots) throw kxException(KX_BAD_VALUE, "Quarl Kernel : Sem id out of range.");
  if (id < 0) throw kxException(KX_BAD_SEM_ID, "Quarl Kernel : Bad semaphore ID.");
  SemEntry& entry = g_sems->entries[id];
  const uint64 published = entry.published.load(std::memory_order_acquire);
  if (published == 0) throw kxException(KX_BAD_SEM_ID, "Quarl Kernel : Bad semaphore ID.");
  // The slot's platform semaphore was set before the entry was published and
  // stays until shut-down; it refuses the ticket once the entry is deleted.
  return SemRef{id, &entry, g_slotSemaphores[id], static_cast<uint32>(published)};
}

// The slots handed out so far: all of them once the identifiers have
// wrapped around, else those below the next identifier. The others were
// never touched.
int32 UsedSlots() { return g_sems->header.neverWrapped != 0 ? g_sems->header.nextId : kSemSlots; }

bool IsLive(int32 id, uint32 ticket) {
  const SemEntry& entry = g_sems->entries[id];
  return entry.handle != nullptr && entry.id == id && entry.ticket == ticket;
}

// The units of each semaphore that the calling thread took and has not given
// back itself: the only ground on which a thread counts as holding one.
class HoldingsRecord {
 public:
  void Taken(const SemRef& sem, int32 units) {
    auto item = Find(sem);
    if (item == m_items.end()) {
      if (m_items.size() >= kPruneAt) PruneDeleted();
      m_items.push_back(Holding{sem.id, sem.ticket, 0});
      item = m_items.end() - 1;
    }
    item->units += units;
  }

  void Given(const SemRef& sem, int32 units) {
    auto item = Find(sem);
    if (item == m_items.end()) return;
    item->units -= units;
    if (item->units <= 0) m_items.erase(item);
  }

  bool Holds(const SemRef& sem) { return Find(sem) != m_items.end(); }

 private:
  static constexpr size_t kPruneAt = 8;

  struct Holding {
    int32 id;
    uint32 ticket;
    int64 units;
  };

  std::vector<Holding>::iterator Find(const SemRef& sem) {
    return std::find_if(m_items.begin(), m_items.end(), [&](const Holding& holding) {
      return holding.id == sem.id && holding.ticket == sem.ticket;
    });
  }

  // Forgets semaphores that were deleted meanwhile.
  void PruneDeleted() {
    kxGlobalLockGuard lock;
    std::erase_if(m_items,
                  [](const Holding& holding) { return !IsLive(holding.id, holding.ticket); });
  }

  std::vector<Holding> m_items;
};

thread_local HoldingsRecord t_holdings __attribute__((tls_model("initial-exec")));

void RecordAcquired(const SemRef& sem, int32 units) {
  sem.entry->holderStamp.store(HolderStamp(sem.ticket, kxplat::ThreadId()),
                               std::memory_order_relaxed);
  t_holdings.Taken(sem, units);
}

// Hands out slot numbers in rising order; once they have wrapped around, a
// slot is taken only when it is free.
int32 AllocateSemId() {
  kxTableHeader& header = g_sems->header;
  bool wrappedInThisCall = false;
  for (;;) {
    const int32 candidate = header.nextId++;
    if (header.nextId == kSemSlots) {
      if (wrappedInThisCall) {
        throw kxException(KX_NO_MORE_SEMS, "Quarl Kernel : No more free semaphore ID.");
      }
      wrappedInThisCall = true;
      header.nextId = 0;
      header.neverWrapped = 0;
    }
    if (header.neverWrapped != 0 || header.count == 0 ||
        g_sems->entries[candidate].handle == nullptr) {
      return candidate;
    }
  }
}

int32 ToStatus(kxplat::PostResult result) {
  switch (result) {
    case kxplat::PostResult::kPosted:
      return KX_OK;
    case kxplat::PostResult::kClosed:
      return KX_BAD_SEM_ID;
    case kxplat::PostResult::kOverflow:
      break;
  }
  return KX_ERROR;
}

int32 Release(int32 id, int32 count) {
  const SemRef sem = Lookup(id);
  if (count < 1) return KX_BAD_VALUE;
  t_holdings.Given(sem, count);
  return ToStatus(kxplat::PostSemaphore(sem.handle, sem.ticket, count));
}

void FreeSlot(SemEntry& entry) {
  entry.published.store(0, std::memory_order_release);
  kxplat::CloseSemaphore(entry.handle);
  entry.id = -1;
  entry.handle = nullptr;
  entry.owningProcess = -1;
  --g_sems->header.count;
}

}  // namespace

void kx_init_sems() {
  void* block = kxplat::MapPrivateBlock(sizeof(SemTable));
  if (block == nullptr) throw kxException(KX_ERROR, "Quarl kernel : Can't map semaphores header");
  // Default-initialised: the entries keep the mapping's zeros, those of a
  // free slot.
  g_sems = new (block) SemTable;
  g_sems->header.count = 0;
  g_sems->header.nextId = 0;
  g_sems->header.neverWrapped = 1;
}

void kx_exit_sems() {
  if (g_sems == nullptr)
    throw kxException(KX_ERROR, "Quarl Kernel : Semaphores already destroyed.");
  const int32 used = UsedSlots();
  {
    kxGlobalLockGuard lock;
    for (int32 slot = 0; slot < used; ++slot) {
      SemEntry& entry = g_sems->entries[slot];
      if (entry.handle == nullptr) continue;
      kxLog(kKernelLogWarning, "WARNING : Semaphore [%s] wasn't deleted !", entry.name);
      FreeSlot(entry);
    }
  }
  for (int32 slot = 0; slot < used; ++slot) {
    kxplat::DeleteSemaphore(g_slotSemaphores[slot]);
    g_slotSemaphores[slot] = nullptr;
  }
  g_sems->~SemTable();
  const bool unmapped = kxplat::UnmapBlock(g_sems, sizeof(SemTable));
  g_sems = nullptr;
  if (!unmapped) throw kxException(KX_ERROR, "Quarl Kernel : Can't unmap semaphores.");
}

int32 create_sem(int32 count, const char* name) {
  if (count < 0) return KX_BAD_VALUE;
  kxGlobalLockGuard lock;
  if (g_sems->header.count >= kSemSlots) {
    throw kxException(KX_NO_MORE_SEMS, "Quarl Kernel : No more semaphores.");
  }
  const int32 id = AllocateSemId();
  kxplat::Semaphore*& slotSemaphore = g_slotSemaphores[id];
  if (slotSemaphore == nullptr) slotSemaphore = kxplat::NewSemaphore(kMaxSemCount);
  if (slotSemaphore == nullptr) return KX_NO_MEMORY;
  SemEntry& entry = g_sems->entries[id];
  entry.ticket = kxplat::OpenSemaphore(slotSemaphore, count);
  entry.team = kx_get_team_id();
  kx_copy_name(entry.name, name);
  entry.holderStamp.store(HolderStamp(entry.ticket, -1), std::memory_order_relaxed);
  entry.handle = slotSemaphore;
  entry.owningProcess = kx_get_team_id();
  entry.id = id;
  entry.published.store(kPublished | entry.ticket, std::memory_order_release);
  ++g_sems->header.count;
  return id;
}

int32 delete_sem(int32 id) {
  kxGlobalLockGuard lock;
  FreeSlot(LookupLocked(id));
  return KX_OK;
}

namespace {

// The status of a wait for `units` units of the semaphore; units the wait
// got are recorded as the calling thread's.
int32 AfterWait(const SemRef& sem, int32 units, kxplat::WaitResult result) {
  switch (result) {
    case kxplat::WaitResult::kAcquired:
      RecordAcquired(sem, units);
      return KX_OK;
    case kxplat::WaitResult::kTimedOut:
      return KX_TIMED_OUT;
    case kxplat::WaitResult::kClosed:
      break;
  }
  return KX_BAD_SEM_ID;
}

void CheckAcquireCount(int32 count) {
  if (count < 1) {
    throw kxException(KX_BAD_VALUE, "Quarl Kernel : Semaphore count value must be greater than 0.");
  }
}

}  // namespace

int32 acquire_sem(int32 id) {
  const SemRef sem = Lookup(id);
  return AfterWait(sem, 1, kxplat::WaitSemaphore(sem.handle, sem.ticket, kxplat::kNoDeadline));
}

int32 acquire_sem_etc(int32 id, int32 count, int64 timeout) {
  const int64 deadline = kxplat::DeadlineAfter(timeout);
  CheckAcquireCount(count);
  const SemRef sem = Lookup(id);
  for (int32 unit = 0; unit < count; ++unit) {
    const int32 status = AfterWait(sem, 1, kxplat::WaitSemaphore(sem.handle, sem.ticket, deadline));
    if (status != KX_OK) return status;
  }
  return KX_OK;
}

int32 kx_acquire_sem_all(int32 id, int32 count, int64 timeout) {
  const int64 deadline = kxplat::DeadlineAfter(timeout);
  CheckAcquireCount(count);
  const SemRef sem = Lookup(id);
  return AfterWait(sem, count, kxplat::WaitSemaphoreUnits(sem.handle, sem.ticket, count, deadline));
}

int32 release_sem(int32 id) { return Release(id, 1); }

int32 release_sem_etc(int32 id, int32 count) { return Release(id, count); }

int32 get_sem_count(int32 id, int32* count) {
  kxGlobalLockGuard lock;
  *count = kxplat::SemaphoreCount(LookupLocked(id).handle);
  return KX_OK;
}

int32 get_sem_info(int32 id, sem_info* info, size_t size) {
  sem_info record{};
  {
    kxGlobalLockGuard lock;
    const SemEntry& entry = LookupLocked(id);
    const uint64 stamp = entry.holderStamp.load(std::memory_order_relaxed);
    record.sem = entry.id;
    record.team = entry.team;
    std::memcpy(record.name, entry.name, sizeof(record.name));
    record.count = kxplat::SemaphoreCount(entry.handle);
    record.latest_holder =
        static_cast<uint32>(stamp >> 32) == entry.ticket ? static_cast<int32>(stamp) : -1;
  }
  std::memcpy(info, &record, std::min(size, sizeof(record)));
  return KX_OK;
}

bool kx_sem_held_by_caller(int32 id) { return t_holdings.Holds(Lookup(id)); }
