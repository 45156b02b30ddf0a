#include "hub/ListenerHub.h"

#include <algorithm>

void ListenerHub::AddListener(void* object, ViewCallback callback) {
  if (object == nullptr) return;
  m_listeners.push_back({{object, callback}, m_nextSerial++});
}

void ListenerHub::RemoveListener(void* object) {
  auto first = std::find_if(m_listeners.begin(), m_listeners.end(),
                            [object](const Entry& entry) { return entry.record.object == object; });
  if (first != m_listeners.end()) m_listeners.erase(first);
}

bool ListenerHub::IsRegistered(uint64 serial) const {
  return std::any_of(m_listeners.begin(), m_listeners.end(),
                     [serial](const Entry& entry) { return entry.serial == serial; });
}

void ListenerHub::Broadcast(kxMessage* message, void* exclude) {
  // Callbacks may change the list, so walk a copy and skip records removed
  // meanwhile: a view that went away is never called.
  const std::vector<Entry> snapshot = m_listeners;
  for (const Entry& entry : snapshot) {
    if (entry.record.object == exclude || !IsRegistered(entry.serial)) continue;
    entry.record.callback(entry.record.object, message);
  }
}
