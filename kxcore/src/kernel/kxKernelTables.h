// The kernel's object tables whose entries sit packed at the front in
// creation order (areas, ports): identifier allocation, add, lookup and
// removal. The table does no locking; every call runs under the table's lock.
#ifndef KXCORE_SRC_KERNEL_KXKERNELTABLES_H
#define KXCORE_SRC_KERNEL_KXKERNELTABLES_H

#include <cstring>

#include "kxcore/kxDefs.h"
#include "kxcore/kxException.h"

// Room of every kernel table.
constexpr int32 KX_KERNEL_TABLE_ENTRIES = 10000;

// The start of every table block.
struct kxTableHeader {
  int32 count;         // live entries
  int32 nextId;        // the next identifier to try
  uint8 neverWrapped;  // 1 until the identifiers have wrapped around
  uint8 padding[3];
};

// Codes and messages with which one table raises.
struct kxTableTexts {
  int32 fullCode;         // table full, or no identifier left
  const char* full;       // table full
  const char* noMoreIds;  // no identifier left
  int32 badIdCode;        // removing an identifier that is not there
  const char* badId;
  const char* indexOutOfRange;
};

// Entry must start with its int32 identifier and be trivially copyable.
template <class Entry>
class kxPackedTable {
 public:
  // Identifiers run from 0 to this value minus one.
  static constexpr int32 kIdLimit = 2147483647;

  kxPackedTable(kxTableHeader* header, Entry* entries, const kxTableTexts& texts)
      : m_header(header), m_entries(entries), m_texts(texts) {}

  // A fresh, empty table.
  void Reset() {
    m_header->count = 0;
    m_header->nextId = 0;
    m_header->neverWrapped = 1;
  }

  int32 Count() const { return m_header->count; }

  // Gives the entry a new identifier, appends it and returns the identifier.
  int32 Add(const Entry& entry) {
    if (m_header->count >= KX_KERNEL_TABLE_ENTRIES) {
      throw kxException(m_texts.fullCode, "%s", m_texts.full);
    }
    const int32 id = AllocateId();
    Entry& slot = m_entries[m_header->count];
    slot = entry;
    slot.id = id;
    ++m_header->count;
    return id;
  }

  // The entry with the identifier, or null.
  Entry* Find(int32 id) {
    const int32 index = IndexOf(id);
    return index < 0 ? nullptr : &m_entries[index];
  }

  // The first entry that satisfies the predicate, or null.
  template <class Predicate>
  Entry* FindIf(Predicate predicate) {
    for (int32 i = 0; i < m_header->count; ++i) {
      if (predicate(m_entries[i])) return &m_entries[i];
    }
    return nullptr;
  }

  // Removes the entry and closes the gap behind it.
  void Remove(int32 id) {
    const int32 index = IndexOf(id);
    if (index < 0) throw kxException(m_texts.badIdCode, "%s", m_texts.badId);
    std::memmove(&m_entries[index], &m_entries[index + 1],
                 sizeof(Entry) * static_cast<size_t>(m_header->count - index - 1));
    --m_header->count;
  }

  Entry& At(int32 index) {
    if (index < 0 || index >= m_header->count) {
      throw kxException(KX_BAD_VALUE, "%s", m_texts.indexOutOfRange);
    }
    return m_entries[index];
  }

 private:
  int32 IndexOf(int32 id) const {
    for (int32 i = 0; i < m_header->count; ++i) {
      if (m_entries[i].id == id) return i;
    }
    return -1;
  }

  // Hands out identifiers in rising order; once they have wrapped around, an
  // identifier is taken only when no live entry holds it.
  int32 AllocateId() {
    bool wrappedInThisCall = false;
    for (;;) {
      const int32 candidate = m_header->nextId++;
      if (m_header->nextId == kIdLimit) {
        if (wrappedInThisCall) throw kxException(m_texts.fullCode, "%s", m_texts.noMoreIds);
        wrappedInThisCall = true;
        m_header->nextId = 0;
        m_header->neverWrapped = 0;
      }
      if (m_header->neverWrapped != 0 || m_header->count == 0 || IndexOf(candidate) < 0) {
        return candidate;
      }
    }
  }

  kxTableHeader* m_header;
  Entry* m_entries;
  kxTableTexts m_texts;
};

#endif  // KXCORE_SRC_KERNEL_KXKERNELTABLES_H
