// Memory areas: the area table, whose entries sit packed in creation order,
// and the functions over it. Every use of the table, lookups included, runs
// under the area-table lock.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "kernel/kxKernelInternal.h"
#include "kernel/kxKernelTables.h"
#include "kxcore/kxException.h"
#include "logging/kxLogInternal.h"
#include "port/kxKernelPlatform.h"

namespace {

// InfoOf copies the leading bytes of an entry straight into an area_info, so a field inserted
// before address would shift what callers read; private fields belong behind it.
struct AreaEntry {
  int32 id;
  char name[KX_OS_NAME_LENGTH];
  uint32 size;
  uint32 lock;
  uint32 protection;
  int32 team;
  void* address;
  kxplat::Handle mapping;
  int32 owningProcess;
};

// The information record is the entry's start.
static_assert(offsetof(AreaEntry, name) == offsetof(area_info, name));
static_assert(offsetof(AreaEntry, size) == offsetof(area_info, size));
static_assert(offsetof(AreaEntry, team) == offsetof(area_info, team));
static_assert(offsetof(AreaEntry, address) == offsetof(area_info, address));

struct AreaTable {
  kxTableHeader header;
  AreaEntry entries[KX_KERNEL_TABLE_ENTRIES];
};

const kxTableTexts kAreaTexts = {
    KX_NO_MORE_AREAS, "Quarl Kernel : No more Areas.", "Quarl Kernel : No more free area ID.",
    KX_BAD_AREA_ID,   "Quarl Kernel : Bad area ID.",   "Quarl Kernel : Area index out of range.",
};

AreaTable* g_areas = nullptr;
// The area-table lock: a semaphore with count 1.
kxplat::Semaphore* g_areaLock = nullptr;
uint32 g_areaLockTicket = 0;

constexpr int32 kMaxLockCount = 2147483647;

// Holds the area-table lock for a scope and gives access to the table.
class LockedAreaTable {
 public:
  LockedAreaTable() { kxplat::WaitSemaphore(g_areaLock, g_areaLockTicket, kxplat::kNoDeadline); }
  ~LockedAreaTable() { kxplat::PostSemaphore(g_areaLock, g_areaLockTicket, 1); }
  LockedAreaTable(const LockedAreaTable&) = delete;
  LockedAreaTable& operator=(const LockedAreaTable&) = delete;

  kxPackedTable<AreaEntry>& operator*() { return m_table; }
  kxPackedTable<AreaEntry>* operator->() { return &m_table; }

 private:
  // Member initializers run before the constructor's body, so g_areas is used here before the
  // wait; kx_init_areas must have set it by then.
  kxPackedTable<AreaEntry> m_table{&g_areas->header, g_areas->entries, kAreaTexts};
};

[[noreturn]] void RaiseRefused(const char* text) {
  kxLog(kKernelLogWarning, "%s", text);
  throw kxException(KX_BAD_VALUE, "%s", text);
}

void CheckProtection(uint32 protection) {
  // Write access without read access is refused, and so is 0.
  if (protection != KX_READ_AREA && protection != (KX_READ_AREA | KX_WRITE_AREA)) {
    throw kxException(KX_BAD_VALUE, "Quarl Kernel : Bad area protection.");
  }
}

// Maps the memory object; KX_OK or KX_NO_MEMORY (the handle is then closed).
int32 MapOrClose(kxplat::Handle mapping, uint32 size, uint32 protection, void** address) {
  const bool writable = (protection & KX_WRITE_AREA) != 0;
  const kxplat::MapResult result = kxplat::MapMemoryObject(mapping, size, writable, address);
  if (result == kxplat::MapResult::kMapped) return KX_OK;
  kxplat::CloseMemoryObject(mapping);
  if (result == kxplat::MapResult::kNoMemory) return KX_NO_MEMORY;
  throw kxException(KX_ERROR, "Quarl Kernel : Unknown area error.");
}

// Keeps the area in physical memory when the lock kind asks for it; the lock
// that was obtained.
uint32 PinArea(uint32 lockKind, void* address, uint32 size) {
  if ((lockKind & KX_FULL_LOCK) == 0) return KX_NO_LOCK;
  switch (kxplat::PinMemory(address, size)) {
    case kxplat::PinResult::kPinned:
      return lockKind;
    case kxplat::PinResult::kQuotaExceeded:
      break;
    case kxplat::PinResult::kFailed:
      kxLog(KX_LOG_ERROR, "VirtualLock() : Unknown error ! (%x)",
            static_cast<unsigned>(kxplat::LastError()));
      break;
  }
  return KX_NO_LOCK;
}

// Enters the new area into the table and returns its id; when that raises,
// the mapping is given up.
int32 Register(AreaEntry& entry, void** address) {
  try {
    LockedAreaTable table;
    const int32 id = table->Add(entry);
    if (address != nullptr) *address = entry.address;
    return id;
  } catch (...) {
    kxplat::UnmapBlock(entry.address, entry.size);
    kxplat::CloseMemoryObject(entry.mapping);
    throw;
  }
}

area_info InfoOf(const AreaEntry& entry) {
  area_info info{};
  std::memcpy(&info, &entry, sizeof(info));
  return info;
}

void CopyInfo(const AreaEntry& entry, area_info* info, size_t size) {
  const area_info record = InfoOf(entry);
  // Copies no more than the caller's size: a shorter record gets just its leading fields, and
  // bytes beyond sizeof(area_info) are left alone.
  std::memcpy(info, &record, std::min(size, sizeof(record)));
}

}  // namespace

void kx_init_areas() {
  void* block = kxplat::MapPrivateBlock(sizeof(AreaTable));
  if (block == nullptr) throw kxException(KX_ERROR, "Quarl kernel : Can't map areas header");
  g_areaLock = kxplat::NewSemaphore(kMaxLockCount);
  if (g_areaLock == nullptr) {
    kxplat::UnmapBlock(block, sizeof(AreaTable));
    throw kxException(KX_ERROR, "Quarl kernel : Can't map areas header");
  }
  g_areaLockTicket = kxplat::OpenSemaphore(g_areaLock, 1);
  g_areas = new (block) AreaTable;
  // The temporary holds the lock until the end of this statement, so the semaphore and g_areas
  // must both be set up before it.
  LockedAreaTable()->Reset();
}

void kx_exit_areas() {
  if (g_areas == nullptr) throw kxException(KX_ERROR, "Quarl Kernel : Areas already destroyed.");
  {
    // The memory of areas left over stays mapped until the process ends;
    // only their handles go.
    LockedAreaTable table;
    while (table->Count() > 0) {
      // Index 0 is read again each round because the packed entries close up after a removal. The
      // log and the handle come before Remove, as the reference points into the table.
      const AreaEntry& entry = table->At(0);
      kxLog(kKernelLogWarning, "WARNING : Area [%s] wasn't deleted !", entry.name);
      kxplat::CloseMemoryObject(entry.mapping);
      table->Remove(entry.id);
    }
  }
  const bool unmapped = kxplat::UnmapBlock(g_areas, sizeof(AreaTable));
  g_areas = nullptr;
  kxplat::DeleteSemaphore(g_areaLock);
  g_areaLock = nullptr;
  // Raised last, so that the globals are cleared even when unmapping fails.
  if (!unmapped) throw kxException(KX_ERROR, "Quarl Kernel : Can't unmap areas.");
}

int32 create_area(uint32 lock, const char* name, void** address, uint32 addressSpec, uint32 size,
                  uint32 protection) {
  if (addressSpec != KX_ANY_ADDRESS) RaiseRefused("AREA : only KX_ANY_ADDRESS flag supported.");
  // Cleared before the remaining checks, so a later failure leaves the caller with null; Register
  // fills it in only once the area is in the table.
  if (address != nullptr) *address = nullptr;
  if (lock == KX_CONTIGUOUS) RaiseRefused("AREA : KX_CONTIGUOUS not supported.");
  if (lock == KX_LOMEM) RaiseRefused("AREA : KX_LOMEM not supported.");
  // A lazy lock is treated as a full one: the memory is pinned at creation, not at first use.
  if (lock == KX_LAZY_LOCK) lock = KX_FULL_LOCK;
  CheckProtection(protection);

  AreaEntry entry{};
  entry.mapping = kxplat::CreateMemoryObject(size);
  if (entry.mapping == kxplat::kNoHandle) {
    throw kxException(KX_ERROR, "Quarl kernel : Can't map new area");
  }
  const int32 mapped = MapOrClose(entry.mapping, size, protection, &entry.address);
  if (mapped != KX_OK) return mapped;
  // A null name is stored as an empty one, and a long name is cut to KX_OS_NAME_LENGTH - 1
  // characters.
  kx_copy_name(entry.name, name);
  entry.size = size;
  entry.lock = PinArea(lock, entry.address, size);
  entry.protection = protection;
  entry.team = kx_get_team_id();
  entry.owningProcess = kx_get_team_id();
  return Register(entry, address);
}

// Makes a second area over the source's memory object, with its own id, name, address and
// protection. The lock is held only for the lookup and the duplicate, because Register takes it
// again.
int32 clone_area(int32 source, const char* name, void** address, uint32 addressSpec,
                 uint32 protection) {
  if (addressSpec == KX_BASE_ADDRESS) {
    throw kxException(KX_BAD_VALUE, "Quarl Kernel : KX_BASE_ADDRESS flag not supported");
  }
  CheckProtection(protection);
  AreaEntry entry{};
  {
    LockedAreaTable table;
    const AreaEntry* original = table->Find(source);
    if (original == nullptr) return KX_BAD_AREA_ID;
    entry.size = original->size;
    entry.lock = original->lock;
    // Duplicated under the lock: the source cannot be deleted meanwhile.
    entry.mapping = kxplat::DuplicateMemoryObject(original->mapping);
  }
  if (entry.mapping == kxplat::kNoHandle) {
    throw kxException(KX_ERROR, "Quarl kernel : Can't map new area. Win32 error no %x.",
                      static_cast<unsigned>(kxplat::LastError()));
  }
  const int32 mapped = MapOrClose(entry.mapping, entry.size, protection, &entry.address);
  if (mapped != KX_OK) return mapped;
  kx_copy_name(entry.name, name);
  entry.protection = protection;
  entry.team = kx_get_team_id();
  entry.owningProcess = kx_get_team_id();
  return Register(entry, address);
}

int32 find_area(const char* name) {
  // Null searches for the empty name, matching how create_area stores a null one.
  const char* wanted = name != nullptr ? name : "";
  LockedAreaTable table;
  const AreaEntry* entry =
      table->FindIf([&](const AreaEntry& area) { return std::strcmp(area.name, wanted) == 0; });
  return entry != nullptr ? entry->id : KX_NAME_NOT_FOUND;
}

int32 area_for(const void* address) {
  const auto wanted = reinterpret_cast<uintptr_t>(address);
  LockedAreaTable table;
  const AreaEntry* entry = table->FindIf([&](const AreaEntry& area) {
    const auto start = reinterpret_cast<uintptr_t>(area.address);
    // The end is exclusive: an area at 0x10000 of size 0x1000 owns 0x10FFF but not 0x11000.
    // Comparing the distance avoids start + size, which could wrap at the top of the address
    // space.
    return wanted >= start && wanted - start < area.size;
  });
  return entry != nullptr ? entry->id : -1;
}

int32 delete_area(int32 id) {
  AreaEntry removed{};
  {
    LockedAreaTable table;
    const AreaEntry* entry = table->Find(id);
    if (entry == nullptr) return KX_BAD_AREA_ID;
    // Copied out because the entry is gone after Remove. Unmapping then needs no lock, and of two
    // threads deleting the same id only one finds it, so the memory is released once.
    removed = *entry;
    table->Remove(id);
  }
  kxplat::UnmapBlock(removed.address, removed.size);
  kxplat::CloseMemoryObject(removed.mapping);
  return KX_OK;
}

int32 get_area_info(int32 id, area_info* info, size_t size) {
  LockedAreaTable table;
  const AreaEntry* entry = table->Find(id);
  if (entry == nullptr) return KX_BAD_AREA_ID;
  CopyInfo(*entry, info, size);
  return KX_OK;
}

// Walks the areas of one team, one per call. The cookie is a table index, not an area id: start it
// at 0 and pass it back unchanged. KX_BAD_VALUE marks the end and leaves both the cookie and info
// as they were.
int32 get_next_area_info(int32 team, int32* cookie, area_info* info, size_t size) {
  LockedAreaTable table;
  for (int32 index = *cookie; index >= 0 && index < table->Count(); ++index) {
    const AreaEntry& entry = table->At(index);
    if (entry.team != team) continue;
    CopyInfo(entry, info, size);
    *cookie = index + 1;
    return KX_OK;
  }
  return KX_BAD_VALUE;
}

void resize_area(int32 /*id*/, uint32 /*newSize*/) {
  throw kxException(KX_NOT_IMPLEMENTED, "Quarl Kernel : resize_area() not yet implemented.");
}

void set_area_protection(int32 /*id*/, uint32 /*protection*/) {
  throw kxException(KX_NOT_IMPLEMENTED,
                    "Quarl Kernel : set_area_protection() not yet implemented.");
}
