// kxQueue: a growable ring buffer of values, used as a double-ended queue
// with access by position. Its first three items live inside the object.
#ifndef KXCORE_KXQUEUE_H
#define KXCORE_KXQUEUE_H

#include <cstdlib>
#include <new>

#include "kxcore/kxDefs.h"
#include "kxcore/kxTemplateSupport.h"

template <typename T>
class kxQueue {
 public:
  static constexpr uint32 kInlineCapacity = 3;

  // An empty queue without storage; no block is ever smaller than
  // minCapacity.
  explicit kxQueue(uint32 minCapacity)
      : m_storage(nullptr),
        m_capacity(0),
        m_count(0),
        m_head(0),
        m_tail(0),
        m_minCapacity(minCapacity) {}
  kxQueue(const kxQueue&) = delete;
  virtual ~kxQueue() { FreeBlock(); }

  // Makes this queue an item-by-item copy of other; unchanged when storage
  // cannot be had. The minimum capacity is not copied.
  kxQueue& operator=(const kxQueue& other) {
    if (&other == this) return *this;
    const uint32 n = other.m_count;
    if (EnsureSize(n, true, 0) != 0) return *this;
    for (uint32 i = 0; i < n; ++i) (*this)[i] = other[i];
    return *this;
  }

  // Appends after the last item; 0, or -1 with nothing stored when storage
  // cannot be had.
  int32 AddItem(const T& item) {
    if (!ReserveOneMore()) return -1;
    const uint32 slot = m_count == 0 ? 0 : Next(m_tail);
    if (!StoreInto(slot, item)) return -1;
    if (m_count == 0) m_head = slot;
    m_tail = slot;
    ++m_count;
    return 0;
  }

  // Inserts before item 0; results as AddItem.
  int32 PrependItem(const T& item) {
    if (!ReserveOneMore()) return -1;
    const uint32 slot = m_count == 0 ? 0 : Previous(m_head);
    if (!StoreInto(slot, item)) return -1;
    if (m_count == 0) m_tail = slot;
    m_head = slot;
    ++m_count;
    return 0;
  }

  // Removes item index, keeping the order of the others; the shorter side of
  // the ring moves. -1 when index is not below the count.
  int32 RemoveIndex(uint32 index) {
    if (index >= m_count) return -1;
    uint32 slot = SlotOf(index);
    uint32 vacated;
    if (index < m_count / 2) {
      while (slot != m_head) {
        const uint32 previous = Previous(slot);
        m_storage[slot] = m_storage[previous];
        slot = previous;
      }
      vacated = m_head;
      m_head = Next(m_head);
    } else {
      while (slot != m_tail) {
        const uint32 next = Next(slot);
        m_storage[slot] = m_storage[next];
        slot = next;
      }
      vacated = m_tail;
      m_tail = Previous(m_tail);
    }
    --m_count;
    m_storage[vacated] = T();
    return 0;
  }

  // Removes the last item; -1 when empty.
  int32 RemoveLastItem() {
    if (m_count == 0) return -1;
    DropLast();
    return 0;
  }

  // Copies the last item into out, then removes it; -1 when empty.
  int32 RemoveLastItem(T& out) {
    if (m_count == 0) return -1;
    out = m_storage[m_tail];
    DropLast();
    return 0;
  }

  // Assigns item to item index; -1 when index is not below the count.
  int32 ReplaceItem(uint32 index, const T& item) {
    if (index >= m_count) return -1;
    m_storage[SlotOf(index)] = item;
    return 0;
  }

  // Assigns item index to out; -1 with out untouched when index is not below
  // the count.
  int32 GetItem(uint32 index, T& out) const {
    if (index >= m_count) return -1;
    const T& item = m_storage[SlotOf(index)];
    if (&item != &out) out = item;
    return 0;
  }

  // The address of item index, unchecked: index must be below the count.
  T* ItemAt(uint32 index) { return &m_storage[SlotOf(index)]; }
  const T* ItemAt(uint32 index) const { return &m_storage[SlotOf(index)]; }

  // The item at index. A bad index is a fault of the caller: it is logged
  // and the process stops, since no item can be handed out for it.
  T& operator[](uint32 index) {
    if (index >= m_count) BadIndex(__FILE__, __LINE__);
    return m_storage[SlotOf(index)];
  }
  const T& operator[](uint32 index) const {
    if (index >= m_count) BadIndex(__FILE__, __LINE__);
    return m_storage[SlotOf(index)];
  }

  uint32 CountItems() const { return m_count; }
  // The number of slots of the storage in use (0 without storage, 3 inline).
  uint32 Capacity() const { return m_capacity; }

  // Removes every item. With freeStorage a heap block is given back at once;
  // otherwise the items are removed one by one and the storage stays.
  void MakeEmpty(bool freeStorage) {
    if (freeStorage && m_storage != nullptr && m_storage != m_inline) {
      FreeBlock();
      m_storage = nullptr;
      m_capacity = 0;
      m_count = 0;
      return;
    }
    while (m_count > 0) DropLast();
  }

  // Makes room for size items, with extra slots beyond when a new block is
  // needed; with setCount the count becomes size (items added at the tail
  // keep whatever their slots hold; surplus items are removed from the tail).
  // 0, or -1 with the queue unchanged when storage cannot be had.
  int32 EnsureSize(uint32 size, bool setCount, uint32 extra) {
    if (m_storage == nullptr || m_capacity < size) {
      if (!Grow(static_cast<uint64>(size) + extra)) return -1;
    }
    if (setCount) {
      if (m_count < size) {
        m_tail = static_cast<uint32>((static_cast<uint64>(m_head) + size - 1) % m_capacity);
        m_count = size;
      }
      while (m_count > size) DropLast();
    }
    return 0;
  }

 private:
  uint32 Next(uint32 slot) const { return slot + 1 == m_capacity ? 0 : slot + 1; }
  uint32 Previous(uint32 slot) const { return slot == 0 ? m_capacity - 1 : slot - 1; }
  uint32 SlotOf(uint32 index) const {
    return static_cast<uint32>((static_cast<uint64>(m_head) + index) % m_capacity);
  }

  // Room for one more item; a queue that must grow doubles.
  bool ReserveOneMore() {
    const uint32 wanted = m_count + 1;
    if (m_storage != nullptr && m_capacity >= wanted) return true;
    return Grow(2ull * wanted);
  }

  // Assigns item to an unused slot; false, with the slot reset, when the
  // copy ran out of memory.
  bool StoreInto(uint32 slot, const T& item) {
    m_storage[slot] = item;
    if (kxCopiedWhole(m_storage[slot], item)) return true;
    m_storage[slot] = T();
    return false;
  }

  // Moves the items, in order from slot 0, to storage of the largest of the
  // minimum capacity, 3 and wanted slots.
  bool Grow(uint64 wanted) {
    uint64 capacity = wanted;
    if (capacity < m_minCapacity) capacity = m_minCapacity;
    if (capacity < kInlineCapacity) capacity = kInlineCapacity;
    T* storage;
    if (m_storage == nullptr && capacity == kInlineCapacity) {
      storage = m_inline;
    } else {
      storage = capacity <= UINT32_MAX ? new (std::nothrow) T[capacity] : nullptr;
      if (storage == nullptr) {
        kxLogTemplateOutOfMemory(__FILE__, __LINE__);
        return false;
      }
    }
    for (uint32 i = 0; i < m_count; ++i) {
      const T& item = m_storage[SlotOf(i)];
      storage[i] = item;
      if (!kxCopiedWhole(storage[i], item)) {
        delete[] storage;  // never the inline storage: that is only taken empty
        kxLogTemplateOutOfMemory(__FILE__, __LINE__);
        return false;
      }
    }
    if (m_storage == m_inline) {
      for (T& item : m_inline) item = T();
    } else {
      delete[] m_storage;
    }
    m_storage = storage;
    m_capacity = static_cast<uint32>(capacity);
    m_head = 0;
    m_tail = m_count == 0 ? 0 : m_count - 1;
    return true;
  }

  void DropLast() {
    const uint32 slot = m_tail;
    m_tail = Previous(m_tail);
    --m_count;
    m_storage[slot] = T();
  }

  void FreeBlock() {
    if (m_storage != m_inline) delete[] m_storage;
  }

  [[noreturn]] static void BadIndex(const char* file, int32 line) {
    kxLogTemplateAssertion(file, line, "Invalid index to kxQueue::[]");
    abort();
  }

  T m_inline[kInlineCapacity];
  T* m_storage;  // null, m_inline or an owned block of m_capacity items
  uint32 m_capacity;
  uint32 m_count;
  uint32 m_head;  // slot of item 0
  uint32 m_tail;  // slot of the last item
  uint32 m_minCapacity;
};

#endif  // KXCORE_KXQUEUE_H
