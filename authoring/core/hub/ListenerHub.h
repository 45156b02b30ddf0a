// The hub through which every view learns what happened elsewhere: views
// register a callback, and Broadcast hands a view message synchronously to
// every registered callback but the one the sender names. GUI thread only.
#ifndef MELVANE_CORE_HUB_LISTENERHUB_H
#define MELVANE_CORE_HUB_LISTENERHUB_H

#include <kxcore/kxMessage.h>

#include <vector>

using ViewCallback = void (*)(void* object, kxMessage* message);

struct ListenerRecord {
  void* object;
  ViewCallback callback;
};

class ListenerHub {
 public:
  // Appends a record; a null object is ignored. Registering twice delivers twice.
  void AddListener(void* object, ViewCallback callback);
  // Removes the first record of `object`, if any.
  void RemoveListener(void* object);
  // Calls every record whose object differs from `exclude`, in registration
  // order. A callback may broadcast again or add and remove listeners; a
  // listener removed during a broadcast is not called afterwards.
  void Broadcast(kxMessage* message, void* exclude);

  size_t ListenerCount() const { return m_listeners.size(); }

 private:
  struct Entry {
    ListenerRecord record;
    uint64 serial;  // tells a removed record from a later one of the same object
  };
  bool IsRegistered(uint64 serial) const;

  std::vector<Entry> m_listeners;
  uint64 m_nextSerial = 0;
};

#endif  // MELVANE_CORE_HUB_LISTENERHUB_H
