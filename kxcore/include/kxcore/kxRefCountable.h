// Reference counting: objects shared by several owners carry an atomic count,
// and owners hold them through kxRef, which gives an object back to its
// recycler, or deletes it, when the last counted reference goes.
#ifndef KXCORE_KXREFCOUNTABLE_H
#define KXCORE_KXREFCOUNTABLE_H

#include <atomic>

#include "kxcore/kxDefs.h"
#include "kxcore/kxFlattenable.h"

class KX_EXPORT kxRefCountable {
 public:
  kxRefCountable() noexcept : m_refCount(0) {}
  // The count belongs to the object, never to its value: a copy starts at 0
  // and assignment leaves the count alone.
  kxRefCountable(const kxRefCountable&) noexcept : m_refCount(0) {}
  kxRefCountable& operator=(const kxRefCountable&) noexcept { return *this; }
  virtual ~kxRefCountable();

  void IncrementRefCount() const;
  // True when this call took the count from 1 to 0. The object is never
  // deleted here; that is the holder's decision.
  bool DecrementRefCount() const;

 private:
  mutable std::atomic<int32> m_refCount;
};

// A reference-counted object that is also flattenable.
class KX_EXPORT kxFlatCountable : public kxRefCountable, public kxFlattenable {
 public:
  kxFlatCountable() noexcept = default;
  kxFlatCountable(const kxFlatCountable& other) noexcept = default;
  kxFlatCountable& operator=(const kxFlatCountable& other) noexcept = default;
  ~kxFlatCountable() override;
};

// Hands out objects.
template <typename T>
class kxAbstractObjectGenerator {
 public:
  virtual T* ObtainObject() = 0;
  virtual ~kxAbstractObjectGenerator() = default;
};

// Takes objects back when their last counted reference goes.
template <typename T>
class kxAbstractObjectRecycler {
 public:
  virtual void RecycleObject(T* object) = 0;

 protected:
  ~kxAbstractObjectRecycler() = default;
};

template <typename T>
class kxAbstractObjectManager : public kxAbstractObjectGenerator<T>,
                                public kxAbstractObjectRecycler<T> {};

// Holds one object of a class derived from kxRefCountable. A counted holder
// owns one reference of the object's count; an uncounted one only points.
// One holder is used by one thread at a time; holders on different threads
// may share an object.
template <typename T>
class kxRef {
 public:
  kxRef() noexcept : m_object(nullptr), m_recycler(nullptr), m_counted(true) {}
  explicit kxRef(T* object, bool counted = true, kxAbstractObjectRecycler<T>* recycler = nullptr)
      : m_object(object), m_recycler(recycler), m_counted(counted) {
    if (m_counted && m_object != nullptr) m_object->IncrementRefCount();
  }
  kxRef(const kxRef& other) : kxRef() { SetTo(other.m_object, other.m_counted, other.m_recycler); }
  ~kxRef() { Release(); }

  kxRef& operator=(const kxRef& other) {
    if (&other != this) SetTo(other.m_object, other.m_counted, other.m_recycler);
    return *this;
  }

  void SetTo(T* object, bool counted, kxAbstractObjectRecycler<T>* recycler) {
    if (object == m_object) {
      if (counted && !m_counted && m_object != nullptr) m_object->IncrementRefCount();
      if (!counted && m_counted) Release();
    } else {
      Release();
      m_object = object;
      if (counted && m_object != nullptr) m_object->IncrementRefCount();
    }
    m_counted = counted;
    m_recycler = recycler;
  }

  // Drops the object: a counted holder that held the last reference hands it
  // to the recycler, or deletes it without one. The holder is then empty;
  // the recycler and the counted flag stay.
  void Release() {
    T* object = m_object;
    m_object = nullptr;
    if (object == nullptr || !m_counted || !object->DecrementRefCount()) return;
    if (m_recycler != nullptr) {
      m_recycler->RecycleObject(object);
    } else {
      delete object;
    }
  }

  T* Get() const { return m_object; }
  T* operator->() const { return m_object; }
  T& operator*() const { return *m_object; }
  bool IsCounted() const { return m_counted; }
  kxAbstractObjectRecycler<T>* Recycler() const { return m_recycler; }

 private:
  T* m_object;
  kxAbstractObjectRecycler<T>* m_recycler;
  bool m_counted;
};

#endif  // KXCORE_KXREFCOUNTABLE_H
