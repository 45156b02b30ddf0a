#include "kxcore/kxRefCountable.h"

kxRefCountable::~kxRefCountable() = default;

void kxRefCountable::IncrementRefCount() const {
  m_refCount.fetch_add(1, std::memory_order_relaxed);
}

bool kxRefCountable::DecrementRefCount() const {
  // Release the holder's writes, and acquire every other holder's before the
  // object is recycled or deleted.
  return m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

kxFlatCountable::~kxFlatCountable() = default;
