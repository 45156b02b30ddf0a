// kxSingleIDList: a list of items, each under a non-negative 32-bit
// identifier that stays the same while the item is listed.
#ifndef KXCORE_KXSINGLEIDLIST_H
#define KXCORE_KXSINGLEIDLIST_H

#include "kxcore/kxArray.h"
#include "kxcore/kxDefs.h"

// Identifiers are handed out in increasing order up to 0x7FFFFFFE, then the
// free ones are reused. An item is listed at most once; the list does not
// own the items. Failures are negative status codes.
class KX_EXPORT kxSingleIDList {
 public:
  explicit kxSingleIDList(int32 blockSize = 20, kxReallocator reallocator = nullptr);
  kxSingleIDList(const kxSingleIDList& other);
  kxSingleIDList& operator=(const kxSingleIDList& other);
  virtual ~kxSingleIDList();

  // The new item's identifier; KX_ERROR when the item is already listed,
  // KX_NO_MEMORY when no identifier (or no memory for the record) is left,
  // KX_BAD_VALUE for an index outside 0 to count.
  int32 AddItem(void* item);
  int32 AddItem(void* item, int32 index);
  // id itself; KX_ERROR when the item is already listed, KX_BAD_VALUE when
  // id is negative or taken (or the index is outside 0 to count).
  int32 AddID(int32 id, void* item);
  int32 AddID(int32 id, int32 index, void* item);

  // Null when no item has id.
  void* GetItem(int32 id) const;
  // Null for a bad index.
  void* ItemAt(int32 index) const;
  // KX_BAD_VALUE when the item is not listed.
  int32 GetID(void* item) const;
  int32 IndexOf(void* item) const;
  bool HasItem(void* item) const { return IndexOf(item) >= 0; }

  void* RemoveIndex(int32 index);
  void* RemoveID(int32 id);
  // 0, or KX_BAD_VALUE when the item is not listed.
  int32 RemoveItem(void* item);
  // Moves the item at from to index to; its identifier stays.
  bool MoveItem(int32 from, int32 to);

  int32 CountItems() const { return static_cast<int32>(m_records.CountItems()); }
  bool IsEmpty() const { return m_records.IsEmpty(); }
  // Forgets every item and starts the identifiers again at 0.
  void MakeEmpty();

  // Calls fn on the items in list order and stops after the first call that
  // returns true.
  void DoForEach(bool (*fn)(void* item));
  void DoForEach(bool (*fn)(void* item, void* data), void* data);

 private:
  struct Record;

  Record* RecordAt(int32 index) const;
  int32 GetNextID();
  int32 ID2Index(int32 id) const;
  bool IsInsertionIndex(int32 index) const;
  // A new record, or null (logged) when out of memory.
  static Record* NewRecord(int32 id, void* item);
  // Lists record at index, which must be an insertion index.
  void Insert(Record* record, int32 index);
  void AdvancePast(int32 id);
  void CopyRecords(const kxSingleIDList& other);
  void DeleteRecords();

  kxArray m_records;  // Record*, in list order
  bool m_neverWrapped;
  int32 m_nextId;
};

#endif  // KXCORE_KXSINGLEIDLIST_H
