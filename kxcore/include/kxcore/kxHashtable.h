// kxHashtable: a hash table whose entries live in one array that also serves
// as the bucket index, linked into a list that gives the iteration order
// (insertion order, or kept sorted by key or value). Iterators register with
// their table and stay valid while entries are added or removed and while
// the table grows.
#ifndef KXCORE_KXHASHTABLE_H
#define KXCORE_KXHASHTABLE_H

#include <new>

#include "kxcore/kxDefs.h"
#include "kxcore/kxRefCountable.h"
#include "kxcore/kxString.h"
#include "kxcore/kxTemplateSupport.h"

// The hash of a key.
template <typename K>
struct kxHashFunctor;

template <>
struct kxHashFunctor<kxString> {
  uint32 operator()(const kxString& key) const { return kxStringHashFunc(key); }
};

template <>
struct kxHashFunctor<int32> {
  uint32 operator()(int32 key) const { return static_cast<uint32>(key); }
};

// One record of a table's entry array.
template <typename K, typename V>
struct kxHashtableEntry {
  static constexpr uint32 kFree = 0xFFFFFFFFu;

  uint32 hash = kFree;
  K key{};
  V value{};
  kxHashtableEntry* chainPrevious = nullptr;  // bucket chain, or the free list
  kxHashtableEntry* chainNext = nullptr;
  kxHashtableEntry* orderPrevious = nullptr;  // iteration list
  kxHashtableEntry* orderNext = nullptr;
  // The bucket-head designation of array position b names the head of
  // bucket b; the designations form a permutation of the array.
  kxHashtableEntry* bucketHead = nullptr;
  kxHashtableEntry* bucketOwner = nullptr;  // the position designating this entry
};

template <typename K, typename V, typename H>
class kxHashtable;

// Walks a table's keys and values in iteration order (or backwards). The
// key and value cursors advance independently. A detached iterator (one
// made by the default constructor, or whose table was emptied or destroyed)
// yields nothing.
template <typename K, typename V, typename H>
class kxHashtableIterator {
 public:
  kxHashtableIterator();
  kxHashtableIterator(const kxHashtableIterator& other);
  ~kxHashtableIterator();
  kxHashtableIterator& operator=(const kxHashtableIterator& other);

  // The next key's address (null when none), and the cursor moves on.
  const K* GetNextKey();
  // Assigns the next key; -1, with nothing assigned, when none.
  int32 GetNextKey(K& key);
  const K* PeekNextKey() const;
  int32 PeekNextKey(K& key) const;
  V* GetNextValue();
  int32 GetNextValue(V& value);
  V* PeekNextValue() const;
  int32 PeekNextValue(V& value) const;
  // The next key and the next value: 0 when both were there, else -1.
  int32 GetNextKeyAndValue(const K*& key, const V*& value);
  int32 GetNextKeyAndValue(const K*& key, V*& value);
  int32 GetNextKeyAndValue(const K*& key, V& value);
  int32 GetNextKeyAndValue(K& key, const V*& value);
  int32 GetNextKeyAndValue(K& key, V*& value);
  int32 GetNextKeyAndValue(K& key, V& value);
  bool HasMoreKeys() const;
  bool HasMoreValues() const;

 private:
  typedef kxHashtable<K, V, H> Table;
  typedef kxHashtableEntry<K, V> Entry;
  friend class kxHashtable<K, V, H>;

  kxHashtableIterator(const Table& table, void* start, bool backwards);
  // Kept out of line: inlined into a caller, the compiler sees a local
  // iterator's address stored in the table without seeing that the
  // iterator's destructor takes it out again, and warns.
  __attribute__((noinline)) void Register(const Table* owner);
  void Unregister();
  // The cursor's entry, moving the cursor one step; null when none.
  Entry* Take(Entry*& cursor);
  Entry* Peek(Entry* cursor) const;
  Entry* StepFrom(const Entry* entry) const;

  Entry* m_keyRelink;    // written while the table grows
  Entry* m_valueRelink;  // written while the table grows
  Entry* m_keyCursor;
  Entry* m_valueCursor;
  bool m_backwards;
  kxHashtableIterator* m_previousIterator;
  kxHashtableIterator* m_nextIterator;
  const Table* m_owner;
};

template <typename K, typename V, typename H = kxHashFunctor<K>>
class kxHashtable {
 public:
  typedef int32 (*KeyCompare)(const K* a, const K* b, void* cookie);
  typedef int32 (*ValueCompare)(const V* a, const V* b, void* cookie);
  typedef kxHashtableIterator<K, V, H> Iterator;

  // Iteration orders.
  static constexpr uint32 kInsertionOrder = 0;
  static constexpr uint32 kKeyOrder = 1;
  static constexpr uint32 kValueOrder = 2;

  // No storage until the first insertion; initialCapacity (at least 1) is
  // also the capacity the table returns to when emptied with its storage.
  explicit kxHashtable(uint32 initialCapacity)
      : m_initialCapacity(initialCapacity),
        m_count(0),
        m_capacity(initialCapacity),
        m_entries(nullptr),
        m_first(nullptr),
        m_last(nullptr),
        m_freeList(nullptr),
        m_keyCompare(nullptr),
        m_valueCompare(nullptr),
        m_sortMode(kInsertionOrder),
        m_cookie(nullptr),
        m_iterators(nullptr) {}
  kxHashtable(const kxHashtable&) = delete;
  kxHashtable& operator=(const kxHashtable&) = delete;
  ~kxHashtable() {
    MakeEmpty(false);
    delete[] m_entries;
  }

  // Stores a copy of value under key; 0, or -1 with the table unchanged
  // when no storage can be had.
  int32 Put(const K& key, const V& value) {
    const uint32 hash = HashOf(key);
    if (m_entries == nullptr && !AllocateEntries()) return -1;
    Entry* entry = Lookup(hash, key);
    if (entry != nullptr) {
      entry->value = value;
      if (!kxCopiedWhole(entry->value, value)) return -1;
      KeepValueOrder(entry);
      return 0;
    }
    if (m_count == m_capacity && Grow(2ull * m_capacity) != 0) return -1;
    return InsertAbsent(key, value, hash, true) != nullptr ? 0 : -1;
  }

  // Copies the value of key into out; -1 when the key is absent.
  int32 Get(const K& key, V& out) const {
    const Entry* entry = Find(key);
    if (entry == nullptr) return -1;
    if (&entry->value != &out) out = entry->value;
    return 0;
  }
  // The stored value of key, or null.
  V* Get(const K& key) {
    Entry* entry = Find(key);
    return entry != nullptr ? &entry->value : nullptr;
  }
  const V* Get(const K& key) const {
    const Entry* entry = Find(key);
    return entry != nullptr ? &entry->value : nullptr;
  }
  bool ContainsKey(const K& key) const { return Find(key) != nullptr; }

  // Removes key; the second form first copies its value into out when out
  // is given. -1 when the key is absent.
  int32 Remove(const K& key) { return Remove(key, nullptr); }
  int32 Remove(const K& key, V* out) {
    Entry* entry = Find(key);
    if (entry == nullptr) return -1;
    RemoveEntry(entry, out);
    return 0;
  }

  uint32 CountItems() const { return m_count; }
  // The number of entries of the entry array (or of the array to come).
  uint32 Capacity() const { return m_capacity; }

  // Removes every key and detaches every iterator; with freeStorage the
  // entry array is freed and the capacity goes back to the initial one.
  void MakeEmpty(bool freeStorage) {
    DetachIterators();
    if (!freeStorage) {
      for (Entry* entry = m_first; entry != nullptr;) {
        Entry* next = entry->orderNext;
        ResetEntry(entry);
        PushFree(entry);
        entry = next;
      }
    }
    m_first = nullptr;
    m_last = nullptr;
    m_count = 0;
    if (freeStorage) {
      delete[] m_entries;
      m_entries = nullptr;
      m_freeList = nullptr;
      m_capacity = m_initialCapacity;
    }
  }

  // An iterator from the first entry, or from the last one backwards.
  Iterator GetIterator(bool backwards = false) const {
    return Iterator(*this, backwards ? m_last : m_first, backwards);
  }
  // An iterator from the entry of key; it yields nothing when key is absent.
  Iterator GetIteratorAt(const K& key, bool backwards = false) const {
    return Iterator(*this, Find(key), backwards);
  }

  // Exchanges the whole contents of two tables, iterators included; the
  // initial capacities stay.
  void Swap(kxHashtable& other) {
    SwapField(m_count, other.m_count);
    SwapField(m_capacity, other.m_capacity);
    SwapField(m_entries, other.m_entries);
    SwapField(m_first, other.m_first);
    SwapField(m_last, other.m_last);
    SwapField(m_freeList, other.m_freeList);
    SwapField(m_keyCompare, other.m_keyCompare);
    SwapField(m_valueCompare, other.m_valueCompare);
    SwapField(m_sortMode, other.m_sortMode);
    SwapField(m_cookie, other.m_cookie);
    SwapField(m_iterators, other.m_iterators);
    for (Iterator* it = m_iterators; it != nullptr; it = it->m_nextIterator) it->m_owner = this;
    for (Iterator* it = other.m_iterators; it != nullptr; it = it->m_nextIterator) {
      it->m_owner = &other;
    }
  }

  // With a key compare set, it alone decides key equality (0 means equal)
  // and the order of kKeyOrder. None of these reorders existing entries.
  void SetKeyCompare(KeyCompare compare) { m_keyCompare = compare; }
  void SetValueCompare(ValueCompare compare) { m_valueCompare = compare; }
  void SetCompareCookie(void* cookie) { m_cookie = cookie; }
  void SetSortMode(uint32 mode, bool sortNow) {
    m_sortMode = mode;
    if (sortNow) Sort();
  }

  // Sorts the iteration list once, stably, with the compare of the sort
  // mode (in insertion order: the value compare, else the key compare);
  // -1 when there is none.
  int32 Sort() {
    const uint32 by = SortKind();
    if (by == kInsertionOrder) return -1;
    if (m_first != nullptr) MergeSort(by);
    return 0;
  }

  // Moves key's entry just before (after) the other key's entry in the
  // iteration list; -1 when either key is absent or both are the same entry.
  int32 MoveBefore(const K& key, const K& beforeKey) { return MoveNextTo(key, beforeKey, true); }
  int32 MoveAfter(const K& key, const K& afterKey) { return MoveNextTo(key, afterKey, false); }

 private:
  typedef kxHashtableEntry<K, V> Entry;
  friend class kxHashtableIterator<K, V, H>;

  template <typename T>
  static void SwapField(T& a, T& b) {
    T kept = a;
    a = b;
    b = kept;
  }

  static uint32 HashOf(const K& key) {
    const uint32 hash = H()(key);
    return hash == Entry::kFree ? 0 : hash;
  }

  bool KeysEqual(const K& stored, const K& sought) const {
    if (m_keyCompare != nullptr) return m_keyCompare(&stored, &sought, m_cookie) == 0;
    return stored == sought;
  }

  Entry* Find(const K& key) const {
    if (m_count == 0) return nullptr;
    return Lookup(HashOf(key), key);
  }

  Entry* Lookup(uint32 hash, const K& key) const {
    if (m_count == 0) return nullptr;
    const uint32 bucket = hash % m_capacity;
    Entry* entry = m_entries[bucket].bucketHead;
    if (entry->hash == Entry::kFree || entry->hash % m_capacity != bucket) return nullptr;
    for (; entry != nullptr; entry = entry->chainNext) {
      if (entry->hash == hash && KeysEqual(entry->key, key)) return entry;
    }
    return nullptr;
  }

  // A new array of m_capacity free entries, each designating itself, chained
  // into the free list in array order.
  bool AllocateEntries() {
    Entry* entries = new (std::nothrow) Entry[m_capacity];
    if (entries == nullptr) {
      kxLogTemplateOutOfMemory(__FILE__, __LINE__);
      return false;
    }
    for (uint32 i = 0; i < m_capacity; ++i) {
      entries[i].bucketHead = &entries[i];
      entries[i].bucketOwner = &entries[i];
      entries[i].chainPrevious = i > 0 ? &entries[i - 1] : nullptr;
      entries[i].chainNext = i + 1 < m_capacity ? &entries[i + 1] : nullptr;
    }
    m_entries = entries;
    m_freeList = entries;
    return true;
  }

  // Stores an absent key in a free entry (the table has one); with sorted
  // the entry takes its place in a kept order, else it goes last. Null, with
  // the table unchanged, when the key or value could not be copied.
  Entry* InsertAbsent(const K& key, const V& value, uint32 hash, bool sorted) {
    const uint32 bucket = hash % m_capacity;
    Entry* designated = m_entries[bucket].bucketHead;
    Entry* entry = designated->hash == Entry::kFree ? designated : m_freeList;
    entry->key = key;
    entry->value = value;
    if (!kxCopiedWhole(entry->key, key) || !kxCopiedWhole(entry->value, value)) {
      entry->key = K();
      entry->value = V();
      return nullptr;
    }
    TakeFromFreeList(entry);
    if (designated == entry) {
      // The designated entry was free: it alone makes up the bucket.
    } else if (designated->hash % m_capacity == bucket) {
      entry->chainPrevious = designated;
      entry->chainNext = designated->chainNext;
      if (designated->chainNext != nullptr) designated->chainNext->chainPrevious = entry;
      designated->chainNext = entry;
    } else {
      // The bucket is empty but its position designates an entry of another
      // bucket: the position takes over the free entry's designation.
      ExchangeDesignations(&m_entries[bucket], entry->bucketOwner);
    }
    entry->hash = hash;
    if (sorted) {
      LinkInOrder(entry);
    } else {
      LinkBefore(entry, nullptr);
    }
    ++m_count;
    return entry;
  }

  void TakeFromFreeList(Entry* entry) {
    if (entry->chainPrevious != nullptr) {
      entry->chainPrevious->chainNext = entry->chainNext;
    } else {
      m_freeList = entry->chainNext;
    }
    if (entry->chainNext != nullptr) entry->chainNext->chainPrevious = entry->chainPrevious;
    entry->chainPrevious = nullptr;
    entry->chainNext = nullptr;
  }

  void PushFree(Entry* entry) {
    entry->chainPrevious = nullptr;
    entry->chainNext = m_freeList;
    if (m_freeList != nullptr) m_freeList->chainPrevious = entry;
    m_freeList = entry;
  }

  static void ExchangeDesignations(Entry* positionA, Entry* positionB) {
    Entry* a = positionA->bucketHead;
    Entry* b = positionB->bucketHead;
    positionA->bucketHead = b;
    b->bucketOwner = positionA;
    positionB->bucketHead = a;
    a->bucketOwner = positionB;
  }

  void ResetEntry(Entry* entry) {
    entry->hash = Entry::kFree;
    entry->key = K();
    entry->value = V();
    entry->orderPrevious = nullptr;
    entry->orderNext = nullptr;
  }

  void RemoveEntry(Entry* entry, V* out) {
    Unlink(entry);
    if (out != nullptr && out != &entry->value) *out = entry->value;
    if (entry->chainPrevious != nullptr) {
      entry->chainPrevious->chainNext = entry->chainNext;
      if (entry->chainNext != nullptr) entry->chainNext->chainPrevious = entry->chainPrevious;
    } else if (entry->chainNext != nullptr) {
      Entry* newHead = entry->chainNext;
      newHead->chainPrevious = nullptr;
      ExchangeDesignations(entry->bucketOwner, newHead->bucketOwner);
    }
    ResetEntry(entry);
    PushFree(entry);
    --m_count;
  }

  // Grows the entry array to the smallest odd prime of at least
  // max(count, wanted), keeping the iteration order and moving iterators
  // to the new entries. -1, with the table and its iterators untouched,
  // when storage cannot be had.
  int32 Grow(uint64 wanted) {
    if (m_capacity >= wanted) return 0;
    const uint64 capacity = NextOddPrime(wanted > m_count ? wanted : m_count);
    if (capacity > UINT32_MAX) {
      kxLogTemplateOutOfMemory(__FILE__, __LINE__);
      return -1;
    }
    kxHashtable grown(static_cast<uint32>(capacity));
    if (!grown.AllocateEntries()) return -1;
    grown.m_keyCompare = m_keyCompare;
    grown.m_valueCompare = m_valueCompare;
    grown.m_sortMode = m_sortMode;
    grown.m_cookie = m_cookie;
    for (Iterator* it = m_iterators; it != nullptr; it = it->m_nextIterator) {
      it->m_keyRelink = nullptr;
      it->m_valueRelink = nullptr;
    }
    for (Entry* entry = m_first; entry != nullptr; entry = entry->orderNext) {
      Entry* copy = grown.InsertAbsent(entry->key, entry->value, entry->hash, false);
      if (copy == nullptr) return -1;
      for (Iterator* it = m_iterators; it != nullptr; it = it->m_nextIterator) {
        if (it->m_keyCursor == entry) it->m_keyRelink = copy;
        if (it->m_valueCursor == entry) it->m_valueRelink = copy;
      }
    }
    Iterator* iterators = m_iterators;
    m_iterators = nullptr;
    Swap(grown);  // grown now holds the old entries and frees them
    m_iterators = iterators;
    for (Iterator* it = m_iterators; it != nullptr; it = it->m_nextIterator) {
      it->m_keyCursor = it->m_keyRelink;
      it->m_valueCursor = it->m_valueRelink;
    }
    return 0;
  }

  static uint64 NextOddPrime(uint64 n) {
    if (n % 2 == 0) ++n;
    while (n >= 9 && !IsOddPrime(n)) n += 2;
    return n;
  }

  static bool IsOddPrime(uint64 n) {
    for (uint64 d = 3; d * d <= n; d += 2) {
      if (n % d == 0) return false;
    }
    return true;
  }

  // ---- The iteration list.

  // What the list is kept sorted by: kKeyOrder, kValueOrder, or
  // kInsertionOrder when it is not kept sorted.
  uint32 KeptOrder() const {
    if (m_sortMode == kKeyOrder && m_keyCompare != nullptr) return kKeyOrder;
    if (m_sortMode == kValueOrder && m_valueCompare != nullptr) return kValueOrder;
    return kInsertionOrder;
  }

  // What Sort sorts by; kInsertionOrder when there is no usable compare.
  uint32 SortKind() const {
    if (m_sortMode == kKeyOrder) return m_keyCompare != nullptr ? kKeyOrder : kInsertionOrder;
    if (m_sortMode == kValueOrder) {
      return m_valueCompare != nullptr ? kValueOrder : kInsertionOrder;
    }
    if (m_valueCompare != nullptr) return kValueOrder;
    return m_keyCompare != nullptr ? kKeyOrder : kInsertionOrder;
  }

  int32 Compare(const Entry* a, const Entry* b, uint32 by) const {
    if (by == kKeyOrder) return m_keyCompare(&a->key, &b->key, m_cookie);
    return m_valueCompare(&a->value, &b->value, m_cookie);
  }

  // Links a new entry: in a kept order before the first entry that compares
  // greater (so equal entries keep their insertion order), else last.
  void LinkInOrder(Entry* entry) {
    const uint32 by = KeptOrder();
    if (by == kInsertionOrder || m_first == nullptr) return LinkBefore(entry, nullptr);
    if (Compare(entry, m_first, by) < 0) return LinkBefore(entry, m_first);
    if (Compare(entry, m_last, by) >= 0) return LinkBefore(entry, nullptr);
    Entry* next = m_first;
    while (Compare(entry, next, by) >= 0) next = next->orderNext;
    LinkBefore(entry, next);
  }

  // Links entry just before next, or last when next is null.
  void LinkBefore(Entry* entry, Entry* next) {
    Entry* previous = next != nullptr ? next->orderPrevious : m_last;
    entry->orderPrevious = previous;
    entry->orderNext = next;
    if (previous != nullptr) {
      previous->orderNext = entry;
    } else {
      m_first = entry;
    }
    if (next != nullptr) {
      next->orderPrevious = entry;
    } else {
      m_last = entry;
    }
  }

  // Takes entry out of the list; iterators standing on it move one step on.
  void Unlink(Entry* entry) {
    for (Iterator* it = m_iterators; it != nullptr; it = it->m_nextIterator) {
      if (it->m_keyCursor == entry) it->m_keyCursor = it->StepFrom(entry);
      if (it->m_valueCursor == entry) it->m_valueCursor = it->StepFrom(entry);
    }
    if (entry->orderPrevious != nullptr) {
      entry->orderPrevious->orderNext = entry->orderNext;
    } else {
      m_first = entry->orderNext;
    }
    if (entry->orderNext != nullptr) {
      entry->orderNext->orderPrevious = entry->orderPrevious;
    } else {
      m_last = entry->orderPrevious;
    }
    entry->orderPrevious = nullptr;
    entry->orderNext = nullptr;
  }

  // After a new value under a key kept in value order: the entry moves back
  // past the entries that compare greater, or else forward past those that
  // compare smaller.
  void KeepValueOrder(Entry* entry) {
    if (m_sortMode != kValueOrder || m_valueCompare == nullptr) return;
    Entry* target = nullptr;
    for (Entry* p = entry->orderPrevious; p != nullptr && Compare(entry, p, kValueOrder) < 0;
         p = p->orderPrevious) {
      target = p;
    }
    if (target != nullptr) {
      Unlink(entry);
      LinkBefore(entry, target);
      return;
    }
    for (Entry* n = entry->orderNext; n != nullptr && Compare(entry, n, kValueOrder) > 0;
         n = n->orderNext) {
      target = n;
    }
    if (target != nullptr) {
      Unlink(entry);
      LinkBefore(entry, target->orderNext);
    }
  }

  int32 MoveNextTo(const K& key, const K& otherKey, bool before) {
    Entry* entry = Find(key);
    Entry* other = Find(otherKey);
    if (entry == nullptr || other == nullptr || entry == other) return -1;
    if ((before ? entry->orderNext : entry->orderPrevious) == other) return 0;
    Unlink(entry);
    LinkBefore(entry, before ? other : other->orderNext);
    return 0;
  }

  // Bottom-up merge sort of the list: runs of 1, 2, 4, ... are merged in
  // pairs until a pass makes at most one merge. Stable; allocates nothing.
  void MergeSort(uint32 by) {
    Entry* list = m_first;
    for (uint32 run = 1;; run *= 2) {
      Entry* left = list;
      Entry* tail = nullptr;
      list = nullptr;
      uint32 merges = 0;
      while (left != nullptr) {
        ++merges;
        Entry* right = left;
        uint32 leftSize = 0;
        while (leftSize < run && right != nullptr) {
          ++leftSize;
          right = right->orderNext;
        }
        uint32 rightSize = run;
        while (leftSize > 0 || (rightSize > 0 && right != nullptr)) {
          Entry* next;
          if (leftSize > 0 &&
              (rightSize == 0 || right == nullptr || Compare(left, right, by) <= 0)) {
            next = left;
            left = left->orderNext;
            --leftSize;
          } else {
            next = right;
            right = right->orderNext;
            --rightSize;
          }
          if (tail != nullptr) {
            tail->orderNext = next;
          } else {
            list = next;
          }
          tail = next;
        }
        left = right;
      }
      tail->orderNext = nullptr;
      if (merges <= 1) break;
    }
    Entry* previous = nullptr;
    for (Entry* entry = list; entry != nullptr; entry = entry->orderNext) {
      entry->orderPrevious = previous;
      previous = entry;
    }
    m_first = list;
    m_last = previous;
  }

  void DetachIterators() {
    for (Iterator* it = m_iterators; it != nullptr;) {
      Iterator* next = it->m_nextIterator;
      it->m_owner = nullptr;
      it->m_keyCursor = nullptr;
      it->m_valueCursor = nullptr;
      it->m_previousIterator = nullptr;
      it->m_nextIterator = nullptr;
      it = next;
    }
    m_iterators = nullptr;
  }

  uint32 m_initialCapacity;
  uint32 m_count;
  uint32 m_capacity;
  Entry* m_entries;
  Entry* m_first;
  Entry* m_last;
  Entry* m_freeList;
  KeyCompare m_keyCompare;
  ValueCompare m_valueCompare;
  uint32 m_sortMode;
  void* m_cookie;
  mutable Iterator* m_iterators;  // the most recently registered first
};

// ---------------------------------------------------------------------------
// kxHashtableIterator

template <typename K, typename V, typename H>
kxHashtableIterator<K, V, H>::kxHashtableIterator()
    : m_keyRelink(nullptr),
      m_valueRelink(nullptr),
      m_keyCursor(nullptr),
      m_valueCursor(nullptr),
      m_backwards(false),
      m_previousIterator(nullptr),
      m_nextIterator(nullptr),
      m_owner(nullptr) {}

template <typename K, typename V, typename H>
kxHashtableIterator<K, V, H>::kxHashtableIterator(const Table& table, void* start, bool backwards)
    : kxHashtableIterator() {
  m_keyCursor = static_cast<Entry*>(start);
  m_valueCursor = m_keyCursor;
  m_backwards = backwards;
  Register(&table);
}

template <typename K, typename V, typename H>
kxHashtableIterator<K, V, H>::kxHashtableIterator(const kxHashtableIterator& other)
    : kxHashtableIterator() {
  *this = other;
}

template <typename K, typename V, typename H>
kxHashtableIterator<K, V, H>::~kxHashtableIterator() {
  Unregister();
}

template <typename K, typename V, typename H>
kxHashtableIterator<K, V, H>& kxHashtableIterator<K, V, H>::operator=(
    const kxHashtableIterator& other) {
  if (&other == this) return *this;
  if (other.m_owner != m_owner) {
    Unregister();
    if (other.m_owner != nullptr) Register(other.m_owner);
  }
  m_backwards = other.m_backwards;
  m_keyCursor = other.m_keyCursor;
  m_valueCursor = other.m_valueCursor;
  return *this;
}

template <typename K, typename V, typename H>
void kxHashtableIterator<K, V, H>::Register(const Table* owner) {
  m_owner = owner;
  m_previousIterator = nullptr;
  m_nextIterator = owner->m_iterators;
  if (m_nextIterator != nullptr) m_nextIterator->m_previousIterator = this;
  owner->m_iterators = this;
}

template <typename K, typename V, typename H>
void kxHashtableIterator<K, V, H>::Unregister() {
  if (m_owner == nullptr) return;
  if (m_previousIterator != nullptr) {
    m_previousIterator->m_nextIterator = m_nextIterator;
  } else {
    m_owner->m_iterators = m_nextIterator;
  }
  if (m_nextIterator != nullptr) m_nextIterator->m_previousIterator = m_previousIterator;
  m_previousIterator = nullptr;
  m_nextIterator = nullptr;
  m_owner = nullptr;
}

template <typename K, typename V, typename H>
typename kxHashtableIterator<K, V, H>::Entry* kxHashtableIterator<K, V, H>::StepFrom(
    const Entry* entry) const {
  return m_backwards ? entry->orderPrevious : entry->orderNext;
}

template <typename K, typename V, typename H>
typename kxHashtableIterator<K, V, H>::Entry* kxHashtableIterator<K, V, H>::Take(Entry*& cursor) {
  Entry* entry = Peek(cursor);
  if (entry != nullptr) cursor = StepFrom(entry);
  return entry;
}

template <typename K, typename V, typename H>
typename kxHashtableIterator<K, V, H>::Entry* kxHashtableIterator<K, V, H>::Peek(
    Entry* cursor) const {
  return m_owner != nullptr ? cursor : nullptr;
}

template <typename K, typename V, typename H>
const K* kxHashtableIterator<K, V, H>::GetNextKey() {
  Entry* entry = Take(m_keyCursor);
  return entry != nullptr ? &entry->key : nullptr;
}

template <typename K, typename V, typename H>
int32 kxHashtableIterator<K, V, H>::GetNextKey(K& key) {
  const K* next = GetNextKey();
  if (next == nullptr) return -1;
  if (next != &key) key = *next;
  return 0;
}

template <typename K, typename V, typename H>
const K* kxHashtableIterator<K, V, H>::PeekNextKey() const {
  Entry* entry = Peek(m_keyCursor);
  return entry != nullptr ? &entry->key : nullptr;
}

template <typename K, typename V, typename H>
int32 kxHashtableIterator<K, V, H>::PeekNextKey(K& key) const {
  const K* next = PeekNextKey();
  if (next == nullptr) return -1;
  if (next != &key) key = *next;
  return 0;
}

template <typename K, typename V, typename H>
V* kxHashtableIterator<K, V, H>::GetNextValue() {
  Entry* entry = Take(m_valueCursor);
  return entry != nullptr ? &entry->value : nullptr;
}

template <typename K, typename V, typename H>
int32 kxHashtableIterator<K, V, H>::GetNextValue(V& value) {
  V* next = GetNextValue();
  if (next == nullptr) return -1;
  if (next != &value) value = *next;
  return 0;
}

template <typename K, typename V, typename H>
V* kxHashtableIterator<K, V, H>::PeekNextValue() const {
  Entry* entry = Peek(m_valueCursor);
  return entry != nullptr ? &entry->value : nullptr;
}

template <typename K, typename V, typename H>
int32 kxHashtableIterator<K, V, H>::PeekNextValue(V& value) const {
  V* next = PeekNextValue();
  if (next == nullptr) return -1;
  if (next != &value) value = *next;
  return 0;
}

template <typename K, typename V, typename H>
int32 kxHashtableIterator<K, V, H>::GetNextKeyAndValue(const K*& key, const V*& value) {
  key = GetNextKey();
  if (key == nullptr) return -1;
  value = GetNextValue();
  return value != nullptr ? 0 : -1;
}

template <typename K, typename V, typename H>
int32 kxHashtableIterator<K, V, H>::GetNextKeyAndValue(const K*& key, V*& value) {
  key = GetNextKey();
  if (key == nullptr) return -1;
  value = GetNextValue();
  return value != nullptr ? 0 : -1;
}

template <typename K, typename V, typename H>
int32 kxHashtableIterator<K, V, H>::GetNextKeyAndValue(const K*& key, V& value) {
  key = GetNextKey();
  if (key == nullptr) return -1;
  return GetNextValue(value);
}

template <typename K, typename V, typename H>
int32 kxHashtableIterator<K, V, H>::GetNextKeyAndValue(K& key, const V*& value) {
  value = GetNextValue();
  if (value == nullptr) return -1;
  return GetNextKey(key);
}

template <typename K, typename V, typename H>
int32 kxHashtableIterator<K, V, H>::GetNextKeyAndValue(K& key, V*& value) {
  value = GetNextValue();
  if (value == nullptr) return -1;
  return GetNextKey(key);
}

template <typename K, typename V, typename H>
int32 kxHashtableIterator<K, V, H>::GetNextKeyAndValue(K& key, V& value) {
  if (GetNextKey(key) != 0) return -1;
  return GetNextValue(value);
}

template <typename K, typename V, typename H>
bool kxHashtableIterator<K, V, H>::HasMoreKeys() const {
  return Peek(m_keyCursor) != nullptr;
}

template <typename K, typename V, typename H>
bool kxHashtableIterator<K, V, H>::HasMoreValues() const {
  return Peek(m_valueCursor) != nullptr;
}

// The iterator of the message's field table is part of the library.
extern template class KX_EXPORT
    kxHashtableIterator<kxString, kxRef<kxRefCountable>, kxHashFunctor<kxString>>;

#endif  // KXCORE_KXHASHTABLE_H
