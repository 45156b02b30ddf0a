// kxObjectPool: a thread-safe free list of at most a fixed number of idle
// objects, handed out most recently returned first.
#ifndef KXCORE_KXOBJECTPOOL_H
#define KXCORE_KXOBJECTPOOL_H

#include <mutex>
#include <new>

#include "kxcore/kxDefs.h"
#include "kxcore/kxQueue.h"
#include "kxcore/kxRefCountable.h"
#include "kxcore/kxTemplateSupport.h"

template <typename T>
class kxObjectPool : public kxAbstractObjectManager<T> {
 public:
  // Called on every object handed out (obtain hook) or given back (recycle
  // hook), with the data given at construction.
  typedef void (*Hook)(T* object, void* data);

  explicit kxObjectPool(uint32 capacity, Hook recycleHook = nullptr, void* recycleData = nullptr,
                        Hook obtainHook = nullptr, void* obtainData = nullptr)
      : m_obtainHook(obtainHook),
        m_obtainData(obtainData),
        m_recycleHook(recycleHook),
        m_recycleData(recycleData),
        m_freeList(3),
        m_capacity(capacity) {}
  kxObjectPool(const kxObjectPool&) = delete;
  kxObjectPool& operator=(const kxObjectPool&) = delete;

  // Deletes the idle objects, the most recently returned first.
  ~kxObjectPool() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    T* object;
    while (m_freeList.RemoveLastItem(object) == 0) delete object;
    m_freeList.MakeEmpty(true);
  }

  // An idle object, or a new one when none is idle; null, logged, when no
  // memory is left for a new one.
  T* ObtainObject() override {
    T* object = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_freeList.RemoveLastItem(object);
    }
    if (object == nullptr) {
      object = new (std::nothrow) T;
      if (object == nullptr) {
        kxLogTemplateOutOfMemory(__FILE__, __LINE__);
        return nullptr;
      }
    }
    if (m_obtainHook != nullptr) m_obtainHook(object, m_obtainData);
    return object;
  }

  // Keeps the object for later use, or deletes it when the pool already
  // holds its capacity of idle objects.
  void RecycleObject(T* object) override {
    if (object == nullptr) return;
    if (m_recycleHook != nullptr) m_recycleHook(object, m_recycleData);
    bool kept = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      kept = m_freeList.CountItems() < m_capacity && m_freeList.AddItem(object) == 0;
    }
    if (!kept) delete object;
  }

  // The number of idle objects.
  uint32 CountIdle() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_freeList.CountItems();
  }

 private:
  mutable std::mutex m_mutex;  // guards the free list only
  Hook m_obtainHook;
  void* m_obtainData;
  Hook m_recycleHook;
  void* m_recycleData;
  kxQueue<T*> m_freeList;  // a stack: the back goes out first
  uint32 m_capacity;
};

#endif  // KXCORE_KXOBJECTPOOL_H
