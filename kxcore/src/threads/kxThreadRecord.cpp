// Thread records, their list by id, and the calling thread's slot.
#include "threads/kxThreadRecord.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <unordered_map>

#include "objects/kxLibraryStatic.h"
#include "port/kxKernelPlatform.h"

namespace {

// Ended threads whose records stay listed for late waiters.
constexpr size_t kEndedRecordsKept = 64;

class ThreadList {
 public:
  void Add(const kxThreadHandle& record) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_records[record->Id()] = record;
  }

  void Remove(const kxThreadHandle& record) {
    std::lock_guard<std::mutex> hold(m_mutex);
    EraseIfListed(record);
  }

  kxThreadHandle Find(int32 id) {
    std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_records.find(id);
    return found == m_records.end() ? nullptr : found->second;
  }

  // Keeps the record for late waiters, dropping the oldest ended one.
  void Ended(const kxThreadHandle& record) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_ended.push_back(record);
    if (m_ended.size() <= kEndedRecordsKept) return;
    EraseIfListed(m_ended.front());
    m_ended.pop_front();
  }

 private:
  void EraseIfListed(const kxThreadHandle& record) {
    const auto found = m_records.find(record->Id());
    if (found != m_records.end() && found->second == record) m_records.erase(found);
  }

  std::mutex m_mutex;
  std::unordered_map<int32, kxThreadHandle> m_records;
  std::deque<kxThreadHandle> m_ended;
};

ThreadList& Threads() {
  static kxLibraryStatic<ThreadList> list;
  return *list.Get();
}

// The slot is valid for a thread while the generation it was stored under is
// the current one; 0 means not allocated.
std::atomic<uint64> g_slotGeneration{0};
std::atomic<uint64> g_lastGeneration{0};

struct CallingThread {
  kxThread* object = nullptr;
  kxThreadRecord* record = nullptr;
  uint64 generation = 0;
  bool inStartRoutine = false;
};

thread_local CallingThread t_calling __attribute__((tls_model("initial-exec")));

bool StoredInCurrentSlot() {
  const uint64 current = g_slotGeneration.load();
  return current != 0 && t_calling.generation == current;
}

// The record of the calling thread; the start routine keeps its record alive
// while it runs, the main thread object keeps its own.
kxThreadRecord* CallingRecord() {
  if (t_calling.inStartRoutine || StoredInCurrentSlot()) return t_calling.record;
  return nullptr;
}

int64 MicrosUntil(int64 deadline) { return deadline - kxplat::MonotonicMicros(); }

}  // namespace

int32 kxThreadRecord::Id() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_id;
}

void kxThreadRecord::SetId(int32 id) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_id = id;
  m_changed.notify_all();
}

int32 kxThreadRecord::WaitForId() {
  std::unique_lock<std::mutex> hold(m_mutex);
  m_changed.wait(hold, [this] { return m_id != -1; });
  return m_id;
}

int32 kxThreadRecord::Suspend() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_suspendCount++;
}

int32 kxThreadRecord::Resume() {
  std::lock_guard<std::mutex> hold(m_mutex);
  const int32 previous = m_suspendCount;
  if (m_suspendCount > 0 && --m_suspendCount == 0) m_changed.notify_all();
  return previous;
}

void kxThreadRecord::ResumeFully() {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_suspendCount = 0;
  m_changed.notify_all();
}

void kxThreadRecord::RequestKill(int32 exitCode) {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_killRequested) return;
  m_killRequested = true;
  m_killCode = exitCode;
  m_changed.notify_all();
}

std::optional<int32> kxThreadRecord::Check() {
  std::unique_lock<std::mutex> hold(m_mutex);
  m_changed.wait(hold, [this] { return m_suspendCount == 0 || m_killRequested; });
  if (m_killRequested) return m_killCode;
  return std::nullopt;
}

void kxThreadRecord::Sleep(int64 microseconds) {
  std::unique_lock<std::mutex> hold(m_mutex);
  m_changed.wait_for(hold, std::chrono::microseconds(microseconds),
                     [this] { return m_killRequested; });
}

void kxThreadRecord::End(int32 exitCode) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_ended = true;
  m_exitCode = exitCode;
  m_changed.notify_all();
}

bool kxThreadRecord::HasEnded() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_ended;
}

bool kxThreadRecord::WaitForEnd(int64 deadline, int32* exitCode) {
  std::unique_lock<std::mutex> hold(m_mutex);
  if (deadline == kxplat::kNoDeadline) {
    m_changed.wait(hold, [this] { return m_ended; });
  } else {
    while (!m_ended && MicrosUntil(deadline) > 0) {
      m_changed.wait_for(hold, std::chrono::microseconds(MicrosUntil(deadline)));
    }
  }
  if (!m_ended) return false;
  if (exitCode != nullptr) *exitCode = m_exitCode;
  return true;
}

void kx_register_thread(const kxThreadHandle& record) { Threads().Add(record); }

void kx_forget_thread(const kxThreadHandle& record) { Threads().Remove(record); }

void kx_thread_ended(const kxThreadHandle& record, int32 exitCode) {
  record->End(exitCode);
  Threads().Ended(record);
}

kxThreadHandle kx_find_thread(int32 id) { return Threads().Find(id); }

void kx_allocate_thread_slot() { g_slotGeneration.store(++g_lastGeneration); }

void kx_free_thread_slot() { g_slotGeneration.store(0); }

bool kx_thread_slot_allocated() { return g_slotGeneration.load() != 0; }

void kx_store_calling_thread(kxThread* object, kxThreadRecord* record, bool startRoutine) {
  t_calling = CallingThread{object, record, g_slotGeneration.load(), startRoutine};
}

void kx_clear_calling_thread() { t_calling = CallingThread{}; }

kxThread* kx_calling_thread_object() { return StoredInCurrentSlot() ? t_calling.object : nullptr; }

void kx_check_calling_thread() {
  kxThreadRecord* record = CallingRecord();
  if (record == nullptr) return;
  const std::optional<int32> killed = record->Check();
  if (killed) kx_end_calling_thread(*killed);
}

void kx_sleep_calling_thread(int64 microseconds) {
  kxThreadRecord* record = CallingRecord();
  if (record == nullptr) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    return;
  }
  record->Sleep(microseconds);
  kx_check_calling_thread();
}

void kx_end_calling_thread(int32 exitCode) {
  if (t_calling.inStartRoutine) throw kxThreadEnd{exitCode};
  kxThreadRecord* record = CallingRecord();
  if (record != nullptr) {
    const kxThreadHandle listed = Threads().Find(record->Id());
    if (listed.get() == record) {
      kx_thread_ended(listed, exitCode);
    } else {
      record->End(exitCode);
    }
  }
  kx_clear_calling_thread();
  kxplat::EndThread();
}
