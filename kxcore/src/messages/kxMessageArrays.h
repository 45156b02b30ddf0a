// The field arrays of kxMessage: one class per kind of value, each holding
// the values of one field in order, measuring, flattening, comparing and
// printing them. Arrays are only made, reused and destroyed through the pool
// of their class.
#ifndef KXCORE_SRC_MESSAGES_KXMESSAGEARRAYS_H
#define KXCORE_SRC_MESSAGES_KXMESSAGEARRAYS_H

#include "kxcore/kxByteBuffer.h"
#include "kxcore/kxMessage.h"
#include "kxcore/kxPoint.h"
#include "kxcore/kxQueue.h"
#include "kxcore/kxRefCountable.h"
#include "kxcore/kxString.h"
#include "objects/kxLibraryStatic.h"

// Arrays recycled with more items than this give their storage back.
constexpr uint32 KX_FIELD_ARRAY_KEPT_ITEMS = 100;

// Appends printf-style text to out; a piece that cannot be stored is logged
// by the string and left out.
void kxAppendFormat(kxString& out, const char* format, ...) KX_PRINTF_FORMAT(2, 3);
// Appends indent blanks (none for a negative indent).
void kxAppendIndent(kxString& out, int32 indent);
// The four characters of a code, most significant first, up to a zero byte.
kxString kxTypeCodeText(uint32 code);

class AbstractDataArray : public kxFlatCountable {
 public:
  ~AbstractDataArray() override;

  virtual int32 AddItem(const void* item, uint32 size) = 0;
  virtual int32 RemoveItem(uint32 index) = 0;
  virtual int32 PrependItem(const void* item, uint32 size) = 0;
  virtual void MakeEmpty(bool releaseStorage) = 0;
  // The address of item index, valid until the array changes; -1 when index
  // is not below the count.
  virtual int32 FindItem(uint32 index, const void** item) const = 0;
  virtual int32 ReplaceItem(uint32 index, const void* item, uint32 size) = 0;
  // The size of item index as it is flattened (fixed kinds: the item size).
  virtual uint32 ItemSize(uint32 index) const = 0;
  virtual uint32 GetNumItems() const = 0;
  virtual bool IsFixedItemSize() const = 0;
  // A pooled copy of this array; references are shared. Empty when no
  // array can be had.
  virtual kxRef<kxRefCountable> Clone() const = 0;
  virtual bool IsFlattenable() const = 0;
  virtual void AddToString(kxString& out, bool recursive, int32 indent) const = 0;
  // Compares the items of this array with as many items of other.
  virtual bool IsEqualTo(const AbstractDataArray* other) const = 0;
  // The in-memory size of one item, which AddItem and ReplaceItem require.
  virtual uint32 StoredItemSize() const = 0;

  bool IsFixedSize() const override;
};

// The recycle hook of every field-array pool.
void FieldArrayRecycleHook(AbstractDataArray* array, void* data);

// Item equality: values by value (floats as floats), references by the
// identity of the object they refer to.
template <typename T>
bool kxFieldItemsEqual(const T& a, const T& b) {
  return a == b;
}
template <typename T>
bool kxFieldItemsEqual(const kxRef<T>& a, const kxRef<T>& b) {
  return a.Get() == b.Get();
}

// Storage and index operations over a queue of T.
template <typename T>
class FixedSizeDataArray : public AbstractDataArray {
 public:
  FixedSizeDataArray() : m_items(3) {}
  FixedSizeDataArray(const FixedSizeDataArray&) = delete;
  FixedSizeDataArray& operator=(const FixedSizeDataArray& other) {
    m_items = other.m_items;
    return *this;
  }

  // The item is copied first: it may be one of this array's own items,
  // which move when the storage grows.
  int32 AddItem(const void* item, uint32 size) override {
    if (size != sizeof(T)) return -1;
    const T value = item != nullptr ? *static_cast<const T*>(item) : T();
    return m_items.AddItem(value);
  }
  int32 PrependItem(const void* item, uint32 size) override {
    if (size != sizeof(T)) return -1;
    const T value = item != nullptr ? *static_cast<const T*>(item) : T();
    return m_items.PrependItem(value);
  }
  int32 RemoveItem(uint32 index) override { return m_items.RemoveIndex(index); }
  void MakeEmpty(bool releaseStorage) override { m_items.MakeEmpty(releaseStorage); }
  int32 FindItem(uint32 index, const void** item) const override {
    if (index >= m_items.CountItems()) return -1;
    *item = m_items.ItemAt(index);
    return 0;
  }
  // A null item stores the default value.
  int32 ReplaceItem(uint32 index, const void* item, uint32 size) override {
    if (size != sizeof(T)) return -1;
    return item != nullptr ? m_items.ReplaceItem(index, *static_cast<const T*>(item))
                           : m_items.ReplaceItem(index, T());
  }
  uint32 ItemSize(uint32) const override { return sizeof(T); }
  uint32 GetNumItems() const override { return m_items.CountItems(); }
  bool IsFixedItemSize() const override { return true; }
  bool IsFlattenable() const override { return true; }
  uint32 StoredItemSize() const override { return sizeof(T); }

  bool IsEqualTo(const AbstractDataArray* other) const override {
    const auto* same = dynamic_cast<const FixedSizeDataArray<T>*>(other);
    if (same == nullptr || same->GetNumItems() < GetNumItems()) return false;
    for (uint32 i = GetNumItems(); i-- > 0;) {
      if (!kxFieldItemsEqual(Item(i), same->Item(i))) return false;
    }
    return true;
  }

  const T& Item(uint32 index) const { return *m_items.ItemAt(index); }

 protected:
  kxQueue<T> m_items;
};

// Obtains arrays of one class from the class's pool and hands them out as
// the counted references that messages hold, with the pool as recycler.
template <typename Leaf>
class FieldArrayPool : public kxAbstractObjectRecycler<kxRefCountable> {
 public:
  FieldArrayPool() : m_pool(100, &Recycle) {}

  // An empty array, or an empty reference when none can be had.
  kxRef<kxRefCountable> Obtain() {
    Leaf* array = m_pool.ObtainObject();
    return kxRef<kxRefCountable>(array, true, this);
  }
  void RecycleObject(kxRefCountable* object) override {
    m_pool.RecycleObject(static_cast<Leaf*>(object));
  }

  static FieldArrayPool& Instance();

 private:
  static void Recycle(Leaf* array, void* data) { FieldArrayRecycleHook(array, data); }

  kxObjectPool<Leaf> m_pool;
};

template <typename Leaf>
FieldArrayPool<Leaf>& FieldArrayPool<Leaf>::Instance() {
  static const kxLibraryStatic<FieldArrayPool<Leaf>> pool;
  return *pool.Get();
}

// A pooled array of the leaf class holding a copy of source.
template <typename Leaf>
kxRef<kxRefCountable> kxCloneFieldArray(const Leaf& source) {
  kxRef<kxRefCountable> clone = FieldArrayPool<Leaf>::Instance().Obtain();
  if (clone.Get() != nullptr) *static_cast<Leaf*>(clone.Get()) = source;
  return clone;
}

// ---------------------------------------------------------------------------
// Numbers, bools and pointers: flattened as the values one after the other,
// little-endian (a bool as one byte).

template <typename T>
struct PrimitiveTraits;

template <typename T>
class PrimitiveTypeDataArray final : public FixedSizeDataArray<T> {
 public:
  PrimitiveTypeDataArray& operator=(const PrimitiveTypeDataArray&) = default;

  uint32 TypeCode() const override { return PrimitiveTraits<T>::kCode; }
  bool IsFlattenable() const override { return PrimitiveTraits<T>::kFlattenable; }
  // Writes the image of *item at flat, and reads one item from its image.
  // The bool array writes and reads its bytes itself: its conversions only
  // report a failed check.
  void ConvertToNetworkByteOrder(void* flat, const void* item) const;
  void ConvertFromNetworkByteOrder(void* item, const void* flat) const;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  int32 Unflatten(const uint8* data, uint32 size) override;
  void AddToString(kxString& out, bool recursive, int32 indent) const override;
  kxRef<kxRefCountable> Clone() const override { return kxCloneFieldArray(*this); }
};

typedef PrimitiveTypeDataArray<int8> Int8DataArray;
typedef PrimitiveTypeDataArray<bool> BoolDataArray;
typedef PrimitiveTypeDataArray<int16> Int16DataArray;
typedef PrimitiveTypeDataArray<int32> Int32DataArray;
typedef PrimitiveTypeDataArray<int64> Int64DataArray;
typedef PrimitiveTypeDataArray<float> FloatDataArray;
typedef PrimitiveTypeDataArray<double> DoubleDataArray;
typedef PrimitiveTypeDataArray<void*> PointerDataArray;

template <>
void PrimitiveTypeDataArray<bool>::ConvertToNetworkByteOrder(void* flat, const void* item) const;
template <>
void PrimitiveTypeDataArray<bool>::ConvertFromNetworkByteOrder(void* item, const void* flat) const;

// Tags: references to any counted object, never flattened.
class TagDataArray final : public FixedSizeDataArray<kxRef<kxRefCountable>> {
 public:
  TagDataArray& operator=(const TagDataArray&) = default;

  uint32 TypeCode() const override;
  bool IsFlattenable() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  int32 Unflatten(const uint8* data, uint32 size) override;
  void AddToString(kxString& out, bool recursive, int32 indent) const override;
  kxRef<kxRefCountable> Clone() const override { return kxCloneFieldArray(*this); }
};

// ---------------------------------------------------------------------------
// Points and rectangles: flattened as each item's own image.

template <typename T>
class FixedSizeFlatObjectArray final : public FixedSizeDataArray<T> {
 public:
  FixedSizeFlatObjectArray& operator=(const FixedSizeFlatObjectArray&) = default;

  uint32 TypeCode() const override { return T().TypeCode(); }
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  int32 Unflatten(const uint8* data, uint32 size) override;
  void AddToString(kxString& out, bool recursive, int32 indent) const override;
  kxRef<kxRefCountable> Clone() const override { return kxCloneFieldArray(*this); }

 private:
  static uint32 FlatItemSize() { return T().FlattenedSize(); }
};

typedef FixedSizeFlatObjectArray<kxPoint> PointDataArray;
typedef FixedSizeFlatObjectArray<kxRect> RectDataArray;

// ---------------------------------------------------------------------------
// References to flattenable objects, flattened as sized records: byte
// buffers (and other objects kept under a code of their own) and messages.

template <typename R>
class FlatCountableRefDataArray : public FixedSizeDataArray<R> {
 public:
  uint32 ItemSize(uint32 index) const override {
    if (index >= this->GetNumItems()) return 0;
    const R& item = this->Item(index);
    return item.Get() != nullptr ? item->FlattenedSize() : 0;
  }
  bool IsFixedItemSize() const override { return false; }
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  virtual bool FlattensItemCount() const = 0;
};

class ByteBufferDataArray final : public FlatCountableRefDataArray<kxRef<kxFlatCountable>> {
 public:
  ByteBufferDataArray& operator=(const ByteBufferDataArray&) = default;

  void SetTypeCode(uint32 code) { m_code = code; }
  uint32 TypeCode() const override { return m_code; }
  bool FlattensItemCount() const override { return true; }
  int32 Unflatten(const uint8* data, uint32 size) override;
  void AddToString(kxString& out, bool recursive, int32 indent) const override;
  bool IsEqualTo(const AbstractDataArray* other) const override;
  kxRef<kxRefCountable> Clone() const override { return kxCloneFieldArray(*this); }

 private:
  uint32 m_code = 0;
};

class MessageDataArray final : public FlatCountableRefDataArray<kxRef<kxMessage>> {
 public:
  MessageDataArray& operator=(const MessageDataArray&) = default;

  uint32 TypeCode() const override { return KX_MESSAGE_TYPE_CODE; }
  bool FlattensItemCount() const override { return false; }
  int32 Unflatten(const uint8* data, uint32 size) override;
  void AddToString(kxString& out, bool recursive, int32 indent) const override;
  bool IsEqualTo(const AbstractDataArray* other) const override;
  kxRef<kxRefCountable> Clone() const override { return kxCloneFieldArray(*this); }
};

// ---------------------------------------------------------------------------
// Strings: a count, then per string its length + 1 and its text with a NUL.

class StringDataArray final : public FixedSizeDataArray<kxString> {
 public:
  StringDataArray& operator=(const StringDataArray&) = default;

  uint32 TypeCode() const override;
  uint32 ItemSize(uint32 index) const override;
  bool IsFixedItemSize() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  int32 Unflatten(const uint8* data, uint32 size) override;
  void AddToString(kxString& out, bool recursive, int32 indent) const override;
  kxRef<kxRefCountable> Clone() const override { return kxCloneFieldArray(*this); }
};

extern template class PrimitiveTypeDataArray<int8>;
extern template class PrimitiveTypeDataArray<bool>;
extern template class PrimitiveTypeDataArray<int16>;
extern template class PrimitiveTypeDataArray<int32>;
extern template class PrimitiveTypeDataArray<int64>;
extern template class PrimitiveTypeDataArray<float>;
extern template class PrimitiveTypeDataArray<double>;
extern template class PrimitiveTypeDataArray<void*>;
extern template class FixedSizeFlatObjectArray<kxPoint>;
extern template class FixedSizeFlatObjectArray<kxRect>;

// The type-code table of message fields.
// The size of one stored item as raw data counts it; 0 when raw data is one
// byte-buffer value per call (and for "ARCH", "MTAG" and "ANYT").
uint32 kxFieldElementSize(uint32 code);
// Whether code selects the byte-buffer kind (every code outside the table
// but "ANYT").
bool kxIsByteBufferKind(uint32 code);
// An empty pooled array of the kind code selects (every code without a kind
// of its own: a byte-buffer array carrying code); an empty reference when
// none can be had.
kxRef<kxRefCountable> kxObtainFieldArray(uint32 code);

// Counted references to byte buffers and messages as the flattenable objects
// that byte-buffer fields hold; a reference with a recycler gives the object
// back to the library's pool of its kind.
kxRef<kxFlatCountable> kxAsFlatCountable(const kxRef<kxByteBuffer>& buffer);
kxRef<kxFlatCountable> kxAsFlatCountable(const kxRef<kxMessage>& message);
// The message a flattenable reference holds; empty when it holds none.
kxRef<kxMessage> kxAsMessage(const kxRef<kxFlatCountable>& object);

#endif  // KXCORE_SRC_MESSAGES_KXMESSAGEARRAYS_H
