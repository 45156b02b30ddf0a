// Growable arrays of pointer-sized items: the untyped base, the typed
// wrapper, kxArray and the sorted array. The arrays never own their items.
#ifndef KXCORE_KXARRAY_H
#define KXCORE_KXARRAY_H

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "kxcore/kxDefs.h"

// A reallocation function with the contract of the standard realloc.
typedef void* (*kxReallocator)(void* block, uint32 bytes);

// Items live in one block of slots that grows and shrinks in whole blocks of
// blockSize slots, with a hysteresis of one block. Growth failures throw
// kxException; bad indexes in the modifying operations give false or null.
class KX_EXPORT kxArrayBase {
 public:
  // Throws KX_BAD_VALUE for a block size below 1. A null reallocator means
  // the standard realloc.
  explicit kxArrayBase(int32 blockSize = 20, kxReallocator reallocator = nullptr);
  kxArrayBase(const kxArrayBase& other);
  kxArrayBase& operator=(const kxArrayBase& other);
  virtual ~kxArrayBase();

  bool AddItem(void* item);
  bool AddItem(void* item, int32 index);
  bool AddList(kxArrayBase* other);
  bool AddList(kxArrayBase* other, int32 index);
  void* RemoveIndex(int32 index);
  bool RemoveItem(void* item);
  bool RemoveItems(int32 index, int32 count);
  bool ReplaceItem(int32 index, void* item);
  bool SwapItems(int32 a, int32 b);
  bool MoveItem(int32 from, int32 to);
  void MakeEmpty();

  void* ItemAt(int32 index) const;
  void* operator[](int32 index) const { return ItemAt(index); }
  void*& operator[](int32 index);
  void* FirstItem() const;
  void* LastItem() const;
  bool HasItem(void* item) const { return IndexOf(item) >= 0; }
  int32 IndexOf(void* item) const;
  uint32 CountItems() const { return static_cast<uint32>(m_numItems); }
  uint32 GetCount() const { return static_cast<uint32>(m_numItems); }
  bool IsEmpty() const { return m_numItems == 0; }
  void* Items() const { return m_items; }

  // Sorts with qsort; compare receives the addresses of two slots.
  void SortItems(int32 (*compare)(const void* a, const void* b));
  // Calls fn on the items from the first on and stops after the first call
  // that returns true.
  void DoForEach(bool (*fn)(void* item));
  void DoForEach(bool (*fn)(void* item, void* data), void* data);

  int32 GetBlockSize() const { return m_blockSize; }

 protected:
  kxReallocator GetReallocator() const { return m_reallocator; }
  // The index check of the typed wrappers: logs their own assertion line and
  // answers whether index is valid.
  bool CheckTypedIndex(int32 index) const;

 private:
  bool IsValidIndex(int32 index) const { return index >= 0 && index < m_numItems; }
  // Sizes the storage for count items, in whole blocks; throws KX_NO_MEMORY.
  void Resize(int64 count);
  void ShrinkIfMoreThanOneBlockFree();
  void CopyItemsFrom(const kxArrayBase& other);

  int32 m_blockSize;
  int32 m_capacity;
  int32 m_numItems;
  void** m_items;
  kxReallocator m_reallocator;
};

// Typed view over kxArrayBase. T is stored in a slot as a pointer-sized value.
template <typename T>
class KX_EXPORT kxArrayTemplate : public kxArrayBase {
  static_assert(std::is_pointer_v<T> || std::is_integral_v<T> || std::is_enum_v<T>,
                "items are pointers or integral values");
  static_assert(sizeof(T) <= sizeof(void*), "items must fit a slot");

 public:
  // For pointer items the reallocator is typed like them; other items are
  // stored in untyped slots and take the untyped reallocator.
  typedef std::conditional_t<std::is_pointer_v<T>, T (*)(T block, uint32 bytes), kxReallocator>
      Reallocator;

  explicit kxArrayTemplate(int32 blockSize = 20, Reallocator reallocator = nullptr)
      : kxArrayBase(blockSize, reinterpret_cast<kxReallocator>(reallocator)) {}
  kxArrayTemplate(const kxArrayTemplate& other) = default;
  explicit kxArrayTemplate(const kxArrayBase& other) : kxArrayBase(other) {}
  kxArrayTemplate& operator=(const kxArrayTemplate& other) = default;
  ~kxArrayTemplate() override = default;

  bool AddItem(T item) { return kxArrayBase::AddItem(ToSlot(item)); }
  bool AddItem(T item, int32 index) { return kxArrayBase::AddItem(ToSlot(item), index); }
  bool RemoveItem(T item) { return kxArrayBase::RemoveItem(ToSlot(item)); }
  T RemoveIndex(int32 index) { return FromSlot(kxArrayBase::RemoveIndex(index)); }
  bool ReplaceItem(int32 index, T item) { return kxArrayBase::ReplaceItem(index, ToSlot(item)); }

  T ItemAt(int32 index) const {
    CheckTypedIndex(index);
    return FromSlot(kxArrayBase::ItemAt(index));
  }
  T operator[](int32 index) const { return ItemAt(index); }
  T& operator[](int32 index) requires(sizeof(T) == sizeof(void*)) {
    CheckTypedIndex(index);
    return reinterpret_cast<T&>(kxArrayBase::operator[](index));
  }
  T FirstItem() const { return FromSlot(kxArrayBase::FirstItem()); }
  T LastItem() const { return FromSlot(kxArrayBase::LastItem()); }
  T* Items() const requires(sizeof(T) == sizeof(void*)) {
    return static_cast<T*>(kxArrayBase::Items());
  }
  bool HasItem(T item) const { return kxArrayBase::HasItem(ToSlot(item)); }
  int32 IndexOf(T item) const { return kxArrayBase::IndexOf(ToSlot(item)); }

  // Sorts with qsort: compare receives the addresses of two slots, passed as
  // T values (the slots hold pointer-sized values).
  void SortItems(int32 (*compare)(T, T)) {
    kxArrayBase::SortItems(reinterpret_cast<int32 (*)(const void*, const void*)>(compare));
  }
  void DoForEach(bool (*fn)(T item)) {
    kxArrayBase::DoForEach(reinterpret_cast<bool (*)(void*)>(fn));
  }
  void DoForEach(bool (*fn)(T item, T data), void* data) {
    kxArrayBase::DoForEach(reinterpret_cast<bool (*)(void*, void*)>(fn), data);
  }

 protected:
  static void* ToSlot(T item) {
    if constexpr (std::is_pointer_v<T>) {
      return const_cast<void*>(static_cast<const void*>(item));
    } else {
      return reinterpret_cast<void*>(static_cast<intptr_t>(item));
    }
  }
  static T FromSlot(void* slot) {
    if constexpr (std::is_pointer_v<T>) {
      return static_cast<T>(slot);
    } else {
      return static_cast<T>(reinterpret_cast<intptr_t>(slot));
    }
  }
};

// The untyped array under a class name of its own.
class KX_EXPORT kxArray : public kxArrayTemplate<void*> {
 public:
  explicit kxArray(int32 blockSize = 20, kxReallocator reallocator = nullptr)
      : kxArrayTemplate<void*>(blockSize, reallocator) {}
  kxArray(const kxArray& other) = default;
  kxArray& operator=(const kxArray& other) = default;
  ~kxArray() override;
};

// An array that keeps its items ordered by compare (negative when a sorts
// before b). Equal items stay in insertion order.
template <typename T>
class KX_EXPORT kxSortedArray : public kxArrayTemplate<T> {
  typedef kxArrayTemplate<T> Base;

 public:
  typedef int32 (*Compare)(T a, T b);

  explicit kxSortedArray(Compare compare, int32 blockSize = 20,
                         typename Base::Reallocator reallocator = nullptr)
      : Base(blockSize, reallocator), m_compare(compare) {}
  kxSortedArray(const kxSortedArray& other) = default;
  kxSortedArray& operator=(const kxSortedArray& other) = default;
  ~kxSortedArray() override = default;

  // Inserts item after every item that does not sort after it; appends when
  // there is no compare function.
  bool AddItem(T item) {
    int32 count = static_cast<int32>(this->GetCount());
    int32 index = 0;
    if (m_compare == nullptr) {
      index = count;
    } else {
      while (index < count && m_compare(item, Base::FromSlot(kxArrayBase::ItemAt(index))) >= 0) {
        ++index;
      }
    }
    return Base::AddItem(item, index);
  }
  // Appends other's items, then sorts everything.
  bool AddList(kxSortedArray* other) {
    if (!kxArrayBase::AddList(other)) return false;
    SortItems();
    return true;
  }
  void SortItems() {
    if (m_compare == nullptr || this->GetCount() < 2) return;
    T* first = this->Items();
    std::stable_sort(first, first + this->GetCount(),
                     [this](T a, T b) { return m_compare(a, b) < 0; });
  }

  // Positional insertions would break the order: refused.
  bool AddItem(T, int32) { return false; }
  bool AddList(kxArrayBase*, int32) { return false; }

 private:
  Compare m_compare;
};

#endif  // KXCORE_KXARRAY_H
