/*
 * Keeps an ordered list of caller-owned item pointers, each paired with a unique non-negative
 * identifier, and finds them by identifier, index or pointer. The array slots hold heap records
 * owned by the list, so removal frees the record and hands the item back without freeing it. New
 * identifiers come from a counter that runs upwards and, after its first wrap, is checked against
 * the identifiers in use. Lookups by identifier or pointer walk the list from the front.
 */
#include "kxcore/kxSingleIDList.h"

#include <memory>
#include <new>

#include "kxcore/kxException.h"
#include "kxcore/kxStatus.h"
#include "logging/kxLogInternal.h"

struct kxSingleIDList::Record {
  int32 id;
  void* item;
};

namespace {

// Identifiers run from 0 up to, but not including, this value.
constexpr int64 kIdLimit = 0x7FFFFFFF;

}  // namespace

kxSingleIDList::kxSingleIDList(int32 blockSize, kxReallocator reallocator)
    : m_records(blockSize, reallocator), m_neverWrapped(true), m_nextId(0) {}

kxSingleIDList::kxSingleIDList(const kxSingleIDList& other)
    : m_records(other.m_records), m_neverWrapped(other.m_neverWrapped), m_nextId(other.m_nextId) {
  CopyRecords(other);
}

kxSingleIDList& kxSingleIDList::operator=(const kxSingleIDList& other) {
  if (this == &other) return *this;
  // DeleteRecords leaves freed pointers in the slots, so the array is emptied at once; AddList
  // then fills it with other's pointers, which CopyRecords must replace.
  DeleteRecords();
  m_records.MakeEmpty();
  m_records.AddList(const_cast<kxArray*>(&other.m_records));
  CopyRecords(other);
  m_neverWrapped = other.m_neverWrapped;
  m_nextId = other.m_nextId;
  return *this;
}

kxSingleIDList::~kxSingleIDList() { DeleteRecords(); }

void kxSingleIDList::CopyRecords(const kxSingleIDList& other) {
  // The slots still point at other's records: replace each by a copy.
  for (int32 i = 0; i < CountItems(); ++i) {
    Record* copy = new (std::nothrow) Record(*other.RecordAt(i));
    if (copy == nullptr) {
      // Keep only the records copied so far, so that none is owned twice.
      m_records.RemoveItems(i, CountItems() - i);
      throw kxException(KX_NO_MEMORY, "kxSingleIDList : Can't copy the list.");
    }
    m_records.ReplaceItem(i, copy);
  }
}

void kxSingleIDList::DeleteRecords() {
  for (int32 i = 0; i < CountItems(); ++i) delete RecordAt(i);
}

kxSingleIDList::Record* kxSingleIDList::RecordAt(int32 index) const {
  return static_cast<Record*>(m_records.ItemAt(index));
}

int32 kxSingleIDList::ID2Index(int32 id) const {
  for (int32 i = 0; i < CountItems(); ++i) {
    if (RecordAt(i)->id == id) return i;
  }
  return KX_BAD_VALUE;
}

// The counter moves on before the candidate is tested, so an identifier in use is simply passed
// over. With m_nextId at 5 and no wrap yet it returns 5 and leaves 6; after 0x7FFFFFFE it goes
// back to 0, and from then on each candidate is looked up.
int32 kxSingleIDList::GetNextID() {
  bool wrappedNow = false;
  for (;;) {
    int32 id = m_nextId;
    int64 next = static_cast<int64>(id) + 1;
    if (next >= kIdLimit) {
      if (wrappedNow) return -1;  // one full pass found nothing free
      m_neverWrapped = false;
      wrappedNow = true;
      next = 0;
    }
    m_nextId = static_cast<int32>(next);
    // Before the first wrap, identifiers handed out in order are all free.
    if (m_neverWrapped || ID2Index(id) < 0) return id;
  }
}

// Keeps the counter ahead of an identifier chosen by the caller: AddID(7) on a new list sets it to
// 8. AddID has to insert the record first, because after a wrap GetNextID recognises a taken
// identifier only by finding it in the list.
void kxSingleIDList::AdvancePast(int32 id) {
  if (m_neverWrapped) {
    if (id >= m_nextId) {
      m_nextId = id;
      GetNextID();
    }
  } else if (id == m_nextId) {
    GetNextID();
  }
}

bool kxSingleIDList::IsInsertionIndex(int32 index) const {
  return index >= 0 && index <= CountItems();
}

kxSingleIDList::Record* kxSingleIDList::NewRecord(int32 id, void* item) {
  Record* record = new (std::nothrow) Record{id, item};
  if (record == nullptr) KX_LOG_OUT_OF_MEMORY();
  return record;
}

void kxSingleIDList::Insert(Record* record, int32 index) {
  // Frees the record if AddItem throws; once the array holds it, ownership is let go.
  std::unique_ptr<Record> owned(record);
  m_records.AddItem(record, index);  // the index is checked; growth failure throws
  owned.release();
}

int32 kxSingleIDList::AddItem(void* item) { return AddItem(item, CountItems()); }

int32 kxSingleIDList::AddItem(void* item, int32 index) {
  if (HasItem(item)) return KX_ERROR;
  // Refused before an identifier is used up.
  if (!IsInsertionIndex(index)) return KX_BAD_VALUE;
  // The record is allocated before an identifier is drawn, so running out of memory here doesn't
  // use one up.
  Record* record = NewRecord(0, item);
  if (record == nullptr) return KX_NO_MEMORY;
  record->id = GetNextID();
  if (record->id < 0) {
    delete record;
    return KX_NO_MEMORY;
  }
  Insert(record, index);
  return record->id;
}

int32 kxSingleIDList::AddID(int32 id, void* item) { return AddID(id, CountItems(), item); }

int32 kxSingleIDList::AddID(int32 id, int32 index, void* item) {
  if (HasItem(item)) return KX_ERROR;
  if (id < 0 || ID2Index(id) >= 0 || !IsInsertionIndex(index)) return KX_BAD_VALUE;
  Record* record = NewRecord(id, item);
  if (record == nullptr) return KX_NO_MEMORY;
  Insert(record, index);
  AdvancePast(id);
  return id;
}

// A null result also stands for a stored null item.
void* kxSingleIDList::GetItem(int32 id) const {
  int32 index = ID2Index(id);
  return index >= 0 ? RecordAt(index)->item : nullptr;
}

void* kxSingleIDList::ItemAt(int32 index) const {
  Record* record = RecordAt(index);  // logs a bad index
  return record != nullptr ? record->item : nullptr;
}

int32 kxSingleIDList::GetID(void* item) const {
  int32 index = IndexOf(item);
  return index >= 0 ? RecordAt(index)->id : KX_BAD_VALUE;
}

int32 kxSingleIDList::IndexOf(void* item) const {
  for (int32 i = 0; i < CountItems(); ++i) {
    if (RecordAt(i)->item == item) return i;
  }
  return KX_BAD_VALUE;
}

// The item stays the caller's; only the record is freed, after its item has been read.
void* kxSingleIDList::RemoveIndex(int32 index) {
  Record* record = RecordAt(index);  // logs a bad index
  if (record == nullptr) return nullptr;
  m_records.RemoveIndex(index);
  void* item = record->item;
  delete record;
  return item;
}

void* kxSingleIDList::RemoveID(int32 id) {
  int32 index = ID2Index(id);
  return index >= 0 ? RemoveIndex(index) : nullptr;
}

int32 kxSingleIDList::RemoveItem(void* item) {
  int32 index = IndexOf(item);
  if (index < 0) return KX_BAD_VALUE;
  RemoveIndex(index);
  return KX_OK;
}

bool kxSingleIDList::MoveItem(int32 from, int32 to) { return m_records.MoveItem(from, to); }

// Numbering starts again at 0, so identifiers given out earlier can come back for other items.
void kxSingleIDList::MakeEmpty() {
  DeleteRecords();
  m_records.MakeEmpty();
  m_neverWrapped = true;
  m_nextId = 0;
}

void kxSingleIDList::DoForEach(bool (*fn)(void* item)) {
  if (fn == nullptr) return;
  // The count is read afresh each round. If fn removes its own item, the next one moves into its
  // slot and is skipped.
  for (int32 i = 0; i < CountItems(); ++i) {
    if (fn(RecordAt(i)->item)) return;
  }
}

void kxSingleIDList::DoForEach(bool (*fn)(void* item, void* data), void* data) {
  if (fn == nullptr) return;
  for (int32 i = 0; i < CountItems(); ++i) {
    if (fn(RecordAt(i)->item, data)) return;
  }
}
