// Kernel ports: the port table, kept in an area, with every queue and message
// in the port message heap, all under one lock.
//
// The queue's fields (queued, capacity) say whether a reader or writer may go
// on; the two semaphores of a queue only let waiting threads sleep until a
// message or a free place may be there. A thread that wakes looks again under
// the lock, so a place or message that somebody else took meanwhile, or that
// linking moved away, makes it wait again instead of overrunning the queue.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "kernel/kxKernelInternal.h"
#include "kernel/kxKernelTables.h"
#include "kxcore/kxArea.h"
#include "kxcore/kxException.h"
#include "kxcore/kxPort.h"
#include "logging/kxLogInternal.h"
#include "port/kxKernelPlatform.h"

namespace {

constexpr uint32 kGuardFront = 0x31323334;
constexpr uint32 kGuardBack = 0x34333231;
constexpr uint32 kPortTableBytes = 800016;
constexpr uint32 kMessageHeapBytes = 163840;
constexpr int32 kNoPort = -1;
constexpr int32 kNoSem = -1;

struct PortEntry {
  int32 id;
  int32 owner;
  char name[KX_OS_NAME_LENGTH];
  int32 capacity;
  int32 readSem;   // counts queued messages; -1 without a queue or once closed
  int32 writeSem;  // counts free places; -1 without a queue
  uint8 closed;
  uint8 padding[3];
  int32 head;   // ring index of the oldest message
  uint32 ring;  // heap offset of the ring of capacity headers; 0 when none
  uint32 guardFront;
  uint32 guardBack;
  int32 master;  // -1 when not linked
  int32 queued;
};
static_assert(sizeof(PortEntry) == 80);

struct MessageHeader {
  uint32 guardFront;
  int32 code;
  int32 target;  // the linked port the message was written to, -1 otherwise
  uint32 size;
  uint32 data;  // heap offset of the data; 0 when size is 0
  uint32 guardBack;
};
static_assert(sizeof(MessageHeader) == 24);

struct PortTableHeader {
  kxTableHeader table;
  int32 messageArea;
};
static_assert(sizeof(PortTableHeader) == 16);

const kxTableTexts kPortTexts = {
    KX_NO_MORE_PORTS, "Quarl Kernel : No more Ports.", "Quarl Kernel : No more free port ID.",
    KX_BAD_PORT_ID,   "Quarl Kernel : Bad port ID.",   "Quarl Kernel : Port index out of range."};

// The unit of a semaphore that a waiting thread took for a given port.
struct HeldUnit {
  int32 port = kNoPort;
  int32 sem = kNoSem;
  bool For(const PortEntry& entry, int32 sem) const { return port == entry.id && this->sem == sem; }
};

class PortSystem {
 public:
  PortSystem(std::unique_ptr<kxArea> tableArea, std::unique_ptr<kxArea> messageArea)
      : m_tableArea(std::move(tableArea)),
        m_messageArea(std::move(messageArea)),
        m_header(static_cast<PortTableHeader*>(m_tableArea->Address())),
        m_table(&m_header->table,
                reinterpret_cast<PortEntry*>(static_cast<uint8*>(m_tableArea->Address()) +
                                             sizeof(PortTableHeader)),
                kPortTexts) {
    m_table.Reset();
    m_header->messageArea = m_messageArea->ID();
    m_messageArea->CreateHeap(m_messageArea->Address(), kMessageHeapBytes);
  }

  std::mutex& Lock() { return m_lock; }
  kxPackedTable<PortEntry>& Table() { return m_table; }

  // The first port along the master chain that has no master; null when a
  // port of the chain is missing.
  PortEntry* Root(int32 id) {
    for (int32 step = 0; step <= KX_KERNEL_TABLE_ENTRIES; ++step) {
      PortEntry* entry = m_table.Find(id);
      if (entry == nullptr || entry->master == kNoPort) return entry;
      id = entry->master;
    }
    return nullptr;
  }

  // Gives the entry a ring and two semaphores; KX_NO_MEMORY when any is
  // missing (the entry then has none).
  int32 CreateQueue(PortEntry& entry) {
    entry.head = 0;
    entry.queued = 0;
    if (static_cast<uint32>(entry.capacity) > kMessageHeapBytes / sizeof(MessageHeader)) {
      return KX_NO_MEMORY;
    }
    entry.readSem = NewSem(0, entry.name);
    entry.writeSem = NewSem(entry.capacity, entry.name);
    void* ring = m_messageArea->Malloc(static_cast<uint32>(entry.capacity) * sizeof(MessageHeader));
    entry.ring = ring != nullptr ? OffsetOf(ring) : 0;
    if (entry.readSem >= 0 && entry.writeSem >= 0 && entry.ring != 0) return KX_OK;
    FreeQueue(entry);
    return KX_NO_MEMORY;
  }

  // Deletes the semaphores (waiters wake), the data of every queued message
  // and the ring.
  void FreeQueue(PortEntry& entry) {
    DeleteSem(entry.readSem);
    DeleteSem(entry.writeSem);
    if (entry.ring != 0) {
      for (int32 i = 0; i < entry.queued; ++i) FreeData(At(entry, i));
      m_messageArea->Free(Address(entry.ring));
    }
    if (entry.queued < 0 || entry.head < 0) {
      kxLog(KX_LOG_DEBUG, "IIIRRRGGGGGGHHHH  !!!! (%d, %d)", entry.queued, entry.head);
    }
    entry.ring = 0;
    entry.queued = 0;
    entry.head = 0;
  }

  bool HasRoom(const PortEntry& entry, int32 count = 1) const {
    return entry.ring != 0 && entry.queued <= entry.capacity - count;
  }

  // Queued message number i (0 = oldest).
  MessageHeader& At(PortEntry& entry, int32 i) {
    auto* ring = static_cast<MessageHeader*>(Address(entry.ring));
    return ring[(entry.head + i) % entry.capacity];
  }

  // Appends a message; the caller made sure there is room. `placeTaken`:
  // the caller already holds a unit of the write semaphore for it.
  void Append(PortEntry& entry, const MessageHeader& header, bool placeTaken) {
    At(entry, entry.queued) = header;
    ++entry.queued;
    if (!placeTaken) TryTakeUnit(entry.writeSem);
    GiveUnit(entry.readSem);
  }

  // Takes message number i off the queue, leaving its data block alone.
  // `messageTaken`: the caller already holds a unit of the read semaphore.
  MessageHeader Remove(PortEntry& entry, int32 i, bool messageTaken) {
    const MessageHeader header = At(entry, i);
    for (int32 later = i; later + 1 < entry.queued; ++later) {
      At(entry, later) = At(entry, later + 1);
    }
    --entry.queued;
    if (!messageTaken) TryTakeUnit(entry.readSem);
    GiveUnit(entry.writeSem);
    return header;
  }

  // Copies the data into a new heap block; its offset, 0 for no data, or
  // false when the heap has no room.
  bool StoreData(const void* buffer, uint32 size, uint32* data) {
    *data = 0;
    if (size == 0) return true;
    void* block = m_messageArea->Malloc(size);
    if (block == nullptr) return false;
    std::memcpy(block, buffer, size);
    *data = OffsetOf(block);
    return true;
  }

  void CopyData(const MessageHeader& header, void* buffer, uint32 size) {
    if (header.size == 0 || buffer == nullptr || size == 0) return;
    std::memcpy(buffer, Address(header.data), std::min(size, header.size));
  }

  void FreeData(const MessageHeader& header) {
    if (header.data != 0) m_messageArea->Free(Address(header.data));
  }

  static void GiveUnit(int32 sem) {
    if (sem >= 0) release_sem(sem);
  }

  static void TryTakeUnit(int32 sem) {
    if (sem >= 0) acquire_sem_etc(sem, 1, 0);
  }

  static void DeleteSem(int32& sem) {
    if (sem >= 0) delete_sem(sem);
    sem = kNoSem;
  }

 private:
  static int32 NewSem(int32 count, const char* name) {
    try {
      return create_sem(count, name);
    } catch (const kxException&) {
      return KX_NO_MORE_SEMS;
    }
  }

  uint8* Base() const { return static_cast<uint8*>(m_messageArea->Address()); }
  void* Address(uint32 offset) const { return Base() + offset; }
  uint32 OffsetOf(const void* block) const {
    return static_cast<uint32>(static_cast<const uint8*>(block) - Base());
  }

  std::mutex m_lock;
  std::unique_ptr<kxArea> m_tableArea;
  std::unique_ptr<kxArea> m_messageArea;
  PortTableHeader* m_header;
  kxPackedTable<PortEntry> m_table;
};

std::atomic<PortSystem*> g_ports{nullptr};

MessageHeader NewHeader(int32 code, int32 target, uint32 size, uint32 data) {
  return MessageHeader{kGuardFront, code, target, size, data, kGuardBack};
}

// The time left until the deadline, as a time-out for a semaphore wait.
int64 TimeLeft(int64 deadline) {
  if (deadline == kxplat::kNoDeadline) return KX_INFINITE_TIMEOUT;
  return std::max<int64>(0, deadline - kxplat::MonotonicMicros());
}

// Waits for a unit of the semaphore with the port lock released; KX_OK, or
// the status a reader or writer reports.
int32 WaitForUnit(std::unique_lock<std::mutex>& hold, int32 sem, int64 deadline) {
  hold.unlock();
  int32 status = KX_OK;
  try {
    status = acquire_sem_etc(sem, 1, TimeLeft(deadline));
  } catch (const kxException& e) {
    status = e.ErrorCode();
  }
  hold.lock();
  return status == KX_BAD_SEM_ID ? KX_PORT_CLOSED : status;
}

// What one look at a queue under the port lock decided: the result, or to
// wait for a unit of one of the queue's semaphores (`wait.port` set).
struct Step {
  int32 result;
  HeldUnit wait;
};

Step Done(int32 result) { return Step{result, HeldUnit{}}; }
Step WaitFor(const PortEntry& queue, int32 sem) { return Step{KX_OK, HeldUnit{queue.id, sem}}; }

// Looks at a queue under the port lock until `look` decides, waiting with
// the lock released whenever it asks to. `look` is told which unit the
// thread took in its last wait, so that it uses it or gives it back.
template <class Look>
int32 LookUntilDone(int64 timeout, Look look) {
  const int64 deadline = kxplat::DeadlineAfter(timeout);
  PortSystem* ports = g_ports.load();
  if (ports == nullptr) return KX_BAD_PORT_ID;
  std::unique_lock<std::mutex> hold(ports->Lock());
  HeldUnit held;
  for (;;) {
    const Step step = look(*ports, held);
    if (step.wait.port == kNoPort) return step.result;
    held = step.wait;
    const int32 status = WaitForUnit(hold, held.sem, deadline);
    if (status != KX_OK) return status;
  }
}

[[noreturn]] void RaiseLinkProblem() { throw kxException(KX_ERROR, "[link_port] TODO"); }

PortEntry* OpenPort(PortSystem& ports, int32 id) {
  PortEntry* entry = ports.Table().Find(id);
  return entry != nullptr && entry->closed == 0 ? entry : nullptr;
}

}  // namespace

void kx_init_ports() {
  auto tableArea =
      std::make_unique<kxArea>("__Quarl_Ports__", kPortTableBytes, nullptr, KX_ANY_ADDRESS,
                               KX_NO_LOCK, KX_READ_AREA | KX_WRITE_AREA);
  auto messageArea =
      std::make_unique<kxArea>("__Quarl_Ports_Messages__", kMessageHeapBytes, nullptr,
                               KX_ANY_ADDRESS, KX_NO_LOCK, KX_READ_AREA | KX_WRITE_AREA);
  g_ports.store(new PortSystem(std::move(tableArea), std::move(messageArea)));
}

void kx_exit_ports() {
  PortSystem* ports = g_ports.exchange(nullptr);
  if (ports == nullptr) throw kxException(KX_ERROR, "Quarl Kernel : Ports already destroyed.");
  {
    std::lock_guard<std::mutex> hold(ports->Lock());
    kxPackedTable<PortEntry>& table = ports->Table();
    while (table.Count() > 0) {
      const PortEntry& entry = table.At(0);
      kxLog(KX_LOG_DEBUG, "WARNING : Port [%s] wasn't deleted !", entry.name);
      table.Remove(entry.id);
    }
  }
  delete ports;
}

int32 create_port(int32 capacity, const char* name) {
  if (capacity < 1 || name == nullptr) return KX_BAD_VALUE;
  PortSystem* ports = g_ports.load();
  if (ports == nullptr) return KX_NO_MEMORY;
  std::lock_guard<std::mutex> hold(ports->Lock());
  PortEntry entry{};
  entry.id = kNoPort;
  entry.owner = kx_get_team_id();
  kx_copy_name(entry.name, name);
  entry.capacity = capacity;
  entry.guardFront = kGuardFront;
  entry.guardBack = kGuardBack;
  entry.master = kNoPort;
  entry.closed = 1;
  if (ports->CreateQueue(entry) != KX_OK) return KX_NO_MEMORY;
  entry.closed = 0;
  try {
    return ports->Table().Add(entry);
  } catch (...) {
    ports->FreeQueue(entry);
    throw;
  }
}

int32 find_port(const char* name) {
  PortSystem* ports = g_ports.load();
  if (ports == nullptr || name == nullptr) return kNoPort;
  std::lock_guard<std::mutex> hold(ports->Lock());
  const PortEntry* entry = ports->Table().FindIf(
      [name](const PortEntry& candidate) { return std::strcmp(candidate.name, name) == 0; });
  return entry != nullptr ? entry->id : kNoPort;
}

int32 write_port(int32 port, int32 code, const void* buffer, uint32 size) {
  return write_port_etc(port, code, buffer, size, 0, KX_INFINITE_TIMEOUT);
}

int32 write_port_etc(int32 port, int32 code, const void* buffer, uint32 size, int32 /*flags*/,
                     int64 timeout) {
  if (size > 0 && buffer == nullptr) return KX_BAD_VALUE;
  return LookUntilDone(timeout, [&](PortSystem& ports, const HeldUnit& held) {
    PortEntry* entry = ports.Table().Find(port);
    if (entry == nullptr) return Done(KX_BAD_PORT_ID);
    PortEntry* target = ports.Root(port);
    if (target == nullptr) return Done(KX_BAD_PORT_ID);
    if (entry->closed != 0 || target->closed != 0) return Done(KX_PORT_CLOSED);
    const bool placeTaken = held.For(*target, target->writeSem);
    if (!ports.HasRoom(*target)) return WaitFor(*target, target->writeSem);
    if (target->queued < 0 || target->head < 0) {
      kxLog(KX_LOG_DEBUG, "ARRRGGGGGGHHHH  !!!! (%d, %d)", target->queued, target->head);
    }
    uint32 data = 0;
    if (!ports.StoreData(buffer, size, &data)) {
      if (placeTaken) PortSystem::GiveUnit(target->writeSem);
      return Done(KX_NO_MEMORY);
    }
    const int32 addressed = entry->master != kNoPort ? entry->id : kNoPort;
    ports.Append(*target, NewHeader(code, addressed, size, data), placeTaken);
    return Done(KX_OK);
  });
}

int32 read_port(int32 port, int32* code, void* buffer, uint32 size) {
  return read_port_etc(port, code, buffer, size, 0, KX_INFINITE_TIMEOUT, nullptr);
}

int32 read_port_etc(int32 port, int32* code, void* buffer, uint32 size, int32 /*flags*/,
                    int64 timeout, int32* target) {
  return LookUntilDone(timeout, [&](PortSystem& ports, const HeldUnit& held) {
    PortEntry* entry = ports.Table().Find(port);
    if (entry == nullptr) return Done(KX_BAD_PORT_ID);
    if (entry->master != kNoPort) {
      throw kxException(KX_NOT_ALLOWED, "[read_port_etc] Linked port !");
    }
    const bool messageTaken = held.For(*entry, entry->readSem);
    if (entry->queued == 0) {
      if (entry->closed != 0) return Done(KX_PORT_CLOSED);
      return WaitFor(*entry, entry->readSem);
    }
    if (target == nullptr && ports.At(*entry, 0).target != kNoPort) {
      if (messageTaken) PortSystem::GiveUnit(entry->readSem);  // the message stays
      throw kxException(KX_NOT_ALLOWED,
                        "read_port_etc : attempt to read a message desined to linked port "
                        "without taking care of this.");
    }
    const MessageHeader header = ports.Remove(*entry, 0, messageTaken);
    if (entry->queued < 0 || entry->head < 0) {
      kxLog(KX_LOG_DEBUG, "OUURRRGGGGGGHHHH  !!!! (queue_count = %d, next_message = %d)",
            entry->queued, entry->head);
    }
    if (code != nullptr) *code = header.code;
    if (target != nullptr) *target = header.target;
    ports.CopyData(header, buffer, size);
    ports.FreeData(header);
    return Done(static_cast<int32>(header.size));
  });
}

int32 port_buffer_size(int32 port) { return port_buffer_size_etc(port, 0, KX_INFINITE_TIMEOUT); }

int32 port_buffer_size_etc(int32 port, int32 /*flags*/, int64 timeout) {
  return LookUntilDone(timeout, [&](PortSystem& ports, const HeldUnit& held) {
    PortEntry* entry = ports.Table().Find(port);
    if (entry == nullptr) return Done(KX_BAD_PORT_ID);
    // The message stays for a reader. A semaphore that is no longer the
    // port's was deleted with its units.
    if (held.For(*entry, entry->readSem)) PortSystem::GiveUnit(entry->readSem);
    if (entry->queued > 0) return Done(static_cast<int32>(ports.At(*entry, 0).size));
    if (entry->closed != 0 || entry->readSem < 0) return Done(KX_PORT_CLOSED);
    return WaitFor(*entry, entry->readSem);
  });
}

int32 port_count(int32 port) {
  PortSystem* ports = g_ports.load();
  if (ports == nullptr) return KX_BAD_PORT_ID;
  std::lock_guard<std::mutex> hold(ports->Lock());
  const PortEntry* entry = ports->Table().Find(port);
  return entry != nullptr ? entry->queued : KX_BAD_PORT_ID;
}

int32 close_port(int32 port) {
  PortSystem* ports = g_ports.load();
  if (ports == nullptr) return KX_BAD_PORT_ID;
  std::lock_guard<std::mutex> hold(ports->Lock());
  PortEntry* entry = ports->Table().Find(port);
  if (entry == nullptr) return KX_BAD_PORT_ID;
  if (entry->closed != 0) return KX_OK;
  if (entry->master == kNoPort) PortSystem::DeleteSem(entry->readSem);  // readers wake
  entry->closed = 1;
  return KX_OK;
}

int32 delete_port(int32 port) {
  PortSystem* ports = g_ports.load();
  if (ports == nullptr) return KX_BAD_PORT_ID;
  std::lock_guard<std::mutex> hold(ports->Lock());
  PortEntry* entry = ports->Table().Find(port);
  if (entry == nullptr) return KX_BAD_PORT_ID;
  entry->closed = 1;
  if (entry->master == kNoPort) ports->FreeQueue(*entry);
  ports->Table().Remove(port);
  return KX_OK;
}

int32 get_port_info(int32 port, port_info* info, size_t size) {
  PortSystem* ports = g_ports.load();
  if (ports == nullptr) return KX_BAD_PORT_ID;
  std::lock_guard<std::mutex> hold(ports->Lock());
  const PortEntry* entry = ports->Table().Find(port);
  if (entry == nullptr) return KX_BAD_PORT_ID;
  std::memcpy(info, entry, std::min(size, sizeof(PortEntry)));
  return KX_OK;
}

int32 get_next_port_info(int32* position, port_info* info, size_t size) {
  PortSystem* ports = g_ports.load();
  if (ports == nullptr) return KX_BAD_VALUE;
  std::lock_guard<std::mutex> hold(ports->Lock());
  if (*position < 0 || *position >= ports->Table().Count()) return KX_BAD_VALUE;
  std::memcpy(info, &ports->Table().At(*position), std::min(size, sizeof(PortEntry)));
  return KX_OK;
}

int32 set_port_owner(int32 port, int32 owner) {
  PortSystem* ports = g_ports.load();
  if (ports == nullptr) return KX_BAD_PORT_ID;
  std::lock_guard<std::mutex> hold(ports->Lock());
  PortEntry* entry = ports->Table().Find(port);
  if (entry == nullptr) return KX_BAD_PORT_ID;
  entry->owner = owner;
  return KX_OK;
}

// Messages keep the linked port they were addressed to; those addressed to
// the port's own queue become addressed to the port.
int32 link_port(int32 port, int32 master) {
  if (port == kNoPort || master == kNoPort) {
    KX_ASSERT_FAILED("(port != port_invalid_id) && (masterPort != port_invalid_id)");
  }
  PortSystem* ports = g_ports.load();
  if (ports == nullptr) RaiseLinkProblem();
  std::lock_guard<std::mutex> hold(ports->Lock());
  PortEntry* entry = OpenPort(*ports, port);
  PortEntry* root = ports->Root(master);
  if (entry == nullptr || root == nullptr || root->closed != 0) RaiseLinkProblem();
  const bool wasLinked = entry->master != kNoPort;
  PortEntry* source = wasLinked ? ports->Root(port) : entry;
  if (source == nullptr || source->closed != 0) RaiseLinkProblem();
  if (source == root) {
    kxLog(KX_LOG_ERROR, "[link_port] Trying to link a master port with itself !");
    return -1;
  }
  if (source->id == master) {
    kxLog(KX_LOG_ERROR, "[link_port] Trying to link a port with itself !");
    return -1;
  }
  const auto movesWith = [&](const MessageHeader& header) {
    return !wasLinked || header.target == port;
  };
  int32 moving = 0;
  for (int32 i = 0; i < source->queued; ++i) moving += movesWith(ports->At(*source, i)) ? 1 : 0;
  if (!ports->HasRoom(*root, moving)) return KX_NO_MEMORY;
  for (int32 i = 0; i < source->queued;) {
    if (!movesWith(ports->At(*source, i))) {
      ++i;
      continue;
    }
    MessageHeader header = ports->Remove(*source, i, false);
    if (header.target == kNoPort) header.target = port;
    ports->Append(*root, header, false);
  }
  if (!wasLinked) ports->FreeQueue(*entry);
  entry->master = root->id;
  return KX_OK;
}

// The messages addressed to the port move into its new queue as its own.
int32 unlink_port(int32 port) {
  PortSystem* ports = g_ports.load();
  if (ports == nullptr) return KX_BAD_PORT_ID;
  std::lock_guard<std::mutex> hold(ports->Lock());
  PortEntry* entry = OpenPort(*ports, port);
  if (entry == nullptr) return KX_BAD_PORT_ID;
  if (entry->master == kNoPort) return KX_NOT_LINKED;
  PortEntry* root = ports->Root(port);
  if (root == nullptr || root->closed != 0) return KX_BAD_PORT_ID;
  int32 moving = 0;
  for (int32 i = 0; i < root->queued; ++i) moving += ports->At(*root, i).target == port ? 1 : 0;
  if (moving > entry->capacity) return KX_NO_MEMORY;
  if (ports->CreateQueue(*entry) != KX_OK) {
    throw kxException(KX_ERROR, "[unlink_port] Problem !");
  }
  for (int32 i = 0; i < root->queued;) {
    if (ports->At(*root, i).target != port) {
      ++i;
      continue;
    }
    MessageHeader header = ports->Remove(*root, i, false);
    header.target = kNoPort;
    ports->Append(*entry, header, false);
  }
  entry->master = kNoPort;
  return KX_OK;
}

int32 kx_port_root(int32 port) {
  PortSystem* ports = g_ports.load();
  if (ports != nullptr) {
    std::lock_guard<std::mutex> hold(ports->Lock());
    const PortEntry* root = ports->Root(port);
    if (root != nullptr) return root->id;
  }
  throw kxException(KX_ERROR, "Attempt to use an invalid port id");
}
