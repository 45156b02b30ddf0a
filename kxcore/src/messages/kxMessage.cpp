/*
 * Keeps values of many kinds under names, and turns the whole set into a byte image and back. One
 * table maps each name to an array whose items share a single type code. Adding goes through
 * GetOrCreateArray, which makes the array on first use; finding and replacing go through GetArray,
 * which refuses a field of another type. Items pass to the arrays by address, so the type behind
 * that address must match the code. FlattenedSize sizes the buffer for Flatten, and Unflatten
 * rebuilds the fields. Messages come from a shared pool. Failures are reported as -1, null or an
 * empty reference.
 */
#include "kxcore/kxMessage.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "logging/kxLogInternal.h"
#include "messages/kxMessageArrays.h"
#include "objects/kxLibraryStatic.h"
#include "objects/kxLittleEndian.h"

namespace {

// The temporary table in operator= starts at this size too, and becomes the message's own table
// through the swap.
constexpr uint32 kInitialFieldCapacity = 7;
constexpr uint32 kPoolCapacity = 100;
// Bytes of one number in the image. The header and the fixed part of an entry are each 3 * 4 = 12
// bytes, so a change here alters the layout that Flatten writes and UnflattenEntries reads.
constexpr uint32 kWordSize = 4;
// Tag, what and entry count.
constexpr uint32 kHeaderSize = 3 * kWordSize;
// Name size, type code and data size of an entry.
constexpr uint32 kEntryWords = 3 * kWordSize;

// How many messages this thread is reading at once, nested ones included.
thread_local uint32 t_unflattenDepth = 0;

// The cast is unchecked. It holds because the table is filled with arrays from kxObtainFieldArray
// and with clones of such arrays; anything else handed to PutField would break every reader.
AbstractDataArray* ArrayOf(const kxRef<kxRefCountable>& field) {
  return static_cast<AbstractDataArray*>(field.Get());
}

// Calls visit (name, array) for each field in order while it answers true;
// false when a visit answered false.
template <typename Visit>
bool VisitFields(const kxMessageFieldTable& fields, Visit visit) {
  kxMessageFieldTable::Iterator it = fields.GetIterator();
  const kxString* name = nullptr;
  kxRef<kxRefCountable>* field = nullptr;
  // The visit receives pointers into the table, so it must not add or remove fields of the message
  // being walked. An empty table answers true without a visit.
  while (it.GetNextKeyAndValue(name, field) == 0) {
    if (!visit(*name, ArrayOf(*field))) return false;
  }
  return true;
}

// Goes through a local array, so the number may start at an odd address in buffer. When ReadData
// refuses, value is left as it was.
int32 ReadWord(const uint8* buffer, uint32 size, uint32* offset, uint32* value) {
  uint8 bytes[kWordSize];
  if (kxFlattenable::ReadData(buffer, size, offset, bytes, kWordSize) != 0) return -1;
  *value = kxLoadLE32(bytes);
  return 0;
}

// Has no bounds check: the buffer must have been sized with FlattenedSize beforehand.
void WriteWord(uint8* buffer, uint32* offset, uint32 value) {
  kxStoreLE32(buffer + *offset, value);
  *offset += kWordSize;
}

// The item is read through its address only after the find has run.
template <typename T>
int32 CopyFound(int32 status, const void* const* item, T* out) {
  // C++ leaves the order of call arguments open, so a caller that passed the item itself could
  // pass it while still null. Passing its address makes the order irrelevant. T must be exactly
  // the type that the array stores for the code searched.
  if (status != 0 || out == nullptr) return -1;
  *out = *static_cast<const T*>(*item);
  return 0;
}

// The item is an address, and size is the size of the value there: for a string or a reference the
// size of that object, not of its text or target.
int32 AddOrPrepend(AbstractDataArray* array, const void* item, uint32 size, bool prepend) {
  return prepend ? array->PrependItem(item, size) : array->AddItem(item, size);
}

// A pooled byte buffer holding object's image; empty when none can be had.
kxRef<kxFlatCountable> ImageOf(const kxFlattenable& object) {
  // The buffer is obtained without contents, at exactly the size of the image, and CopyFrom then
  // fills it. A failure of either step gives the empty reference, which callers test before
  // storing anything.
  const kxRef<kxByteBuffer> buffer = kxGetByteBufferFromPool(object.FlattenedSize(), nullptr);
  if (buffer.Get() == nullptr || buffer->CopyFrom(object) != 0) return kxRef<kxFlatCountable>();
  return kxAsFlatCountable(buffer);
}

// A pooled byte buffer of raw bytes, logged when none can be had.
kxRef<kxFlatCountable> RawBuffer(const void* data, uint32 numBytes) {
  // The bytes are handed over together with the size, so no separate fill follows as in ImageOf.
  const kxRef<kxByteBuffer> buffer = kxGetByteBufferFromPool(numBytes, data);
  if (buffer.Get() == nullptr) {
    KX_LOG_OUT_OF_MEMORY();
    return kxRef<kxFlatCountable>();
  }
  return kxAsFlatCountable(buffer);
}

// Lets a null pointer stand for the empty string where raw data is taken as text.
const char* TextOrEmpty(const void* data) {
  return data != nullptr ? static_cast<const char*>(data) : "";
}

}  // namespace

// ---------------------------------------------------------------------------
// Lifetime, identity and comparison

kxMessage::kxMessage() : kxMessage(0) {}

kxMessage::kxMessage(uint32 whatCode) : what(whatCode), m_fields(kInitialFieldCapacity) {}

// The base is started afresh rather than copied from other, and the fields come through operator=,
// which needs m_fields to be built already.
kxMessage::kxMessage(const kxMessage& other)
    : kxFlatCountable(), what(0), m_fields(kInitialFieldCapacity) {
  *this = other;
}

kxMessage::~kxMessage() { m_fields.MakeEmpty(true); }

// The copies are made before this message lets its fields go: other may
// live inside one of them (a message nested in this one).
kxMessage& kxMessage::operator=(const kxMessage& other) {
  if (&other == this) return *this;
  // Read before the fields are emptied for the same reason as the copies: after message = nested,
  // with nested held in one of message's own fields, other may no longer exist.
  const uint32 otherWhat = other.what;
  kxMessageFieldTable copies(kInitialFieldCapacity);
  VisitFields(other.m_fields, [&copies](const kxString& name, AbstractDataArray* array) {
    // Each array is cloned, so the two messages can change their fields independently afterwards.
    // The visit answers true in either case, so one missing clone does not stop the rest from
    // being copied.
    const kxRef<kxRefCountable> clone = array->Clone();
    if (clone.Get() != nullptr) copies.Put(name, clone);
    return true;
  });
  // From here on other must not be touched. The old fields are released first, then the finished
  // copies are swapped in, and the local table takes the emptied one away with it.
  m_fields.MakeEmpty(false);
  m_fields.Swap(copies);
  what = otherWhat;
  return *this;
}

// Exchanges the tables themselves, so no array is cloned and array pointers obtained earlier now
// belong to the other message.
void kxMessage::SwapContents(kxMessage& other) {
  const uint32 kept = what;
  what = other.what;
  other.what = kept;
  m_fields.Swap(other.m_fields);
}

// Leaves the what code alone. With releaseStorage false the table is told to keep its storage,
// which suits a message that will be filled again.
void kxMessage::Clear(bool releaseStorage) { m_fields.MakeEmpty(releaseStorage); }

bool kxMessage::IsEmpty() const { return m_fields.CountItems() == 0; }

// Equal field counts plus "each of mine is in the other" prove that neither side has an extra
// field. The order of fields plays no part: a message with a then b equals one with b then a, if
// the values match.
bool kxMessage::operator==(const kxMessage& other) const {
  if (&other == this) return true;
  if (what != other.what) return false;
  if (CountNames(KX_ANY_TYPE_CODE) != other.CountNames(KX_ANY_TYPE_CODE)) return false;
  return FieldsAreSubsetOf(other, true);
}

// Type and item count must match even when values are not compared. With compareValues false, a
// field of three int32 items thus matches any other int32 field of that name with three items. A
// message without fields is a subset of every message.
bool kxMessage::FieldsAreSubsetOf(const kxMessage& other, bool compareValues) const {
  return VisitFields(m_fields, [&](const kxString& name, AbstractDataArray* array) {
    const AbstractDataArray* theirs = other.GetArray(name, KX_ANY_TYPE_CODE);
    return theirs != nullptr && theirs->TypeCode() == array->TypeCode() &&
           theirs->GetNumItems() == array->GetNumItems() &&
           (!compareValues || array->IsEqualTo(theirs));
  });
}

// Between two messages a direct assignment is used, which visits every field, pointers and tags
// included, whereas the flattened form leaves those out. Other targets take the route of the base
// class.
int32 kxMessage::CopyToImplementation(kxFlattenable& target) const {
  if (auto* message = dynamic_cast<kxMessage*>(&target)) {
    *message = *this;
    return 0;
  }
  return kxFlattenable::CopyToImplementation(target);
}

// The mirror of CopyToImplementation, with the same shortcut when the source is itself a message.
int32 kxMessage::CopyFromImplementation(const kxFlattenable& source) {
  if (const auto* message = dynamic_cast<const kxMessage*>(&source)) {
    *this = *message;
    return 0;
  }
  return kxFlattenable::CopyFromImplementation(source);
}

bool kxMessage::IsFixedSize() const { return false; }
uint32 kxMessage::TypeCode() const { return KX_MESSAGE_TYPE_CODE; }

// ---------------------------------------------------------------------------
// Fields

AbstractDataArray* kxMessage::GetArray(const kxString& name, uint32 code) const {
  // Null covers two cases that callers may need to tell apart: there is no such field, or there is
  // one of another type. GetOrCreateArray separates them with ContainsKey.
  if (m_fields.CountItems() == 0) return nullptr;
  const kxRef<kxRefCountable>* field = m_fields.Get(name);
  if (field == nullptr) return nullptr;
  AbstractDataArray* array = ArrayOf(*field);
  return code == KX_ANY_TYPE_CODE || code == array->TypeCode() ? array : nullptr;
}

// Gives a counted reference rather than a bare pointer, so the array outlives its removal from the
// table; Rename and MoveName depend on that.
kxRef<kxRefCountable> kxMessage::GetArrayRef(const kxString& name, uint32 code) {
  if (GetArray(name, code) == nullptr) return kxRef<kxRefCountable>();
  // The lookup cannot come back null here, since GetArray has just found the name.
  return *m_fields.Get(name);
}

// "ANYT" never creates a field: it names no kind.
AbstractDataArray* kxMessage::GetOrCreateArray(const kxString& name, uint32 code) {
  AbstractDataArray* array = GetArray(name, code);
  if (array != nullptr) return array;
  // If the name is present at this point, its field has another type. Creating an array now would
  // replace that field and lose its values, so the call is refused: adding a string to an int32
  // field fails and leaves the field as it was.
  if (code == KX_ANY_TYPE_CODE || m_fields.ContainsKey(name)) return nullptr;
  const kxRef<kxRefCountable> created = kxObtainFieldArray(code);
  if (created.Get() == nullptr || PutField(name, created) != 0) return nullptr;
  // The local reference ends with this call, but the table holds its own, so the returned pointer
  // stays good for as long as the field does.
  return ArrayOf(created);
}

// The reference must lead to an AbstractDataArray, although its type admits any counted object;
// ArrayOf casts without a check.
int32 kxMessage::PutField(const kxString& name, const kxRef<kxRefCountable>& array) {
  return m_fields.Put(name, array);
}

// Each out pointer may be null when its answer is not wanted. For an unknown name none of them is
// written.
int32 kxMessage::GetInfo(const kxString& name, uint32* code, uint32* count, bool* fixedSize) const {
  const AbstractDataArray* array = GetArray(name, KX_ANY_TYPE_CODE);
  if (array == nullptr) return -1;
  if (code != nullptr) *code = array->TypeCode();
  if (count != nullptr) *count = array->GetNumItems();
  if (fixedSize != nullptr) *fixedSize = array->IsFixedItemSize();
  return 0;
}

// Counting any type is a plain table lookup, while a given code walks all fields.
uint32 kxMessage::CountNames(uint32 code) const {
  if (code == KX_ANY_TYPE_CODE) return m_fields.CountItems();
  uint32 count = 0;
  VisitFields(m_fields, [&](const kxString&, AbstractDataArray* array) {
    if (array->TypeCode() == code) ++count;
    return true;
  });
  return count;
}

bool kxMessage::HasName(const kxString& name, uint32 code) const {
  return GetArray(name, code) != nullptr;
}

uint32 kxMessage::GetNumValuesInName(const kxString& name, uint32 code) const {
  const AbstractDataArray* array = GetArray(name, code);
  return array != nullptr ? array->GetNumItems() : 0;
}

// The code travels with the iterator and filters during the walk; KX_ANY_TYPE_CODE lets each field
// through.
kxMessageFieldNameIterator kxMessage::GetFieldNameIterator(uint32 code, bool reverse) const {
  return kxMessageFieldNameIterator(m_fields.GetIterator(reverse), code);
}

kxMessageFieldNameIterator kxMessage::GetFieldNameIteratorAt(const kxString& name, uint32 code,
                                                             bool reverse) const {
  return kxMessageFieldNameIterator(m_fields.GetIteratorAt(name, reverse), code);
}

// ---------------------------------------------------------------------------
// Typed values

int32 kxMessage::AddItemAux(const kxString& name, uint32 code, const void* item, uint32 size,
                            bool prepend) {
  // A first add creates the field, so a later refusal by the array itself can leave the field in
  // place without items.
  AbstractDataArray* array = GetOrCreateArray(name, code);
  if (array == nullptr) return -1;
  return AddOrPrepend(array, item, size, prepend);
}

// On success item points at the stored value rather than at a copy, so it must be used before the
// field is changed.
int32 kxMessage::FindItemAux(const kxString& name, uint32 index, uint32 code,
                             const void** item) const {
  const AbstractDataArray* array = GetArray(name, code);
  if (array == nullptr) return -1;
  return array->FindItem(index, item);
}

// Decides whether a replace turns into an add. With 3 items and index 7 the new value is appended
// and lands at index 3, not 7. A null array also covers a field of another type; the add that
// follows is then refused by GetOrCreateArray, so nothing is overwritten.
bool kxMessage::ReplaceAdds(bool add, const AbstractDataArray* array, uint32 index) const {
  return add && (array == nullptr || index >= array->GetNumItems());
}

// With add false, a missing field fails here, and an index past the end is left to the array's
// ReplaceItem to judge.
int32 kxMessage::ReplaceItemAux(bool add, const kxString& name, uint32 index, uint32 code,
                                const void* item, uint32 size) {
  AbstractDataArray* array = GetArray(name, code);
  if (ReplaceAdds(add, array, index)) return AddItemAux(name, code, item, size, false);
  if (array == nullptr) return -1;
  return array->ReplaceItem(index, item, size);
}

// The add, prepend, find and replace members of one kind of plain value.
#define KX_MESSAGE_VALUE_MEMBERS(Kind, T, code)                                           \
  int32 kxMessage::Add##Kind(const kxString& name, T value) {                             \
    return AddItemAux(name, code, &value, sizeof value, false);                           \
  }                                                                                       \
  int32 kxMessage::Prepend##Kind(const kxString& name, T value) {                         \
    return AddItemAux(name, code, &value, sizeof value, true);                            \
  }                                                                                       \
  int32 kxMessage::Find##Kind(const kxString& name, T* out) const {                       \
    return Find##Kind(name, 0, out);                                                      \
  }                                                                                       \
  int32 kxMessage::Find##Kind(const kxString& name, uint32 index, T* out) const {         \
    const void* item = nullptr;                                                           \
    return CopyFound(FindItemAux(name, index, code, &item), &item, out);                  \
  }                                                                                       \
  int32 kxMessage::Replace##Kind(bool add, const kxString& name, T value) {               \
    return Replace##Kind(add, name, 0, value);                                            \
  }                                                                                       \
  int32 kxMessage::Replace##Kind(bool add, const kxString& name, uint32 index, T value) { \
    return ReplaceItemAux(add, name, index, code, &value, sizeof value);                  \
  }

// In each line T must be the type stored for its code, because value travels as an untyped address
// and CopyFound reads it back as T. The forms without an index work on item 0. The object kinds
// further down follow the same pattern with references in place of values.
KX_MESSAGE_VALUE_MEMBERS(Int8, int8, KX_INT8_TYPE_CODE)
KX_MESSAGE_VALUE_MEMBERS(Int16, int16, KX_INT16_TYPE_CODE)
KX_MESSAGE_VALUE_MEMBERS(Int32, int32, KX_INT32_TYPE_CODE)
KX_MESSAGE_VALUE_MEMBERS(Int64, int64, KX_INT64_TYPE_CODE)
KX_MESSAGE_VALUE_MEMBERS(Bool, bool, KX_BOOL_TYPE_CODE)
KX_MESSAGE_VALUE_MEMBERS(Float, float, KX_FLOAT_TYPE_CODE)
KX_MESSAGE_VALUE_MEMBERS(Double, double, KX_DOUBLE_TYPE_CODE)

#undef KX_MESSAGE_VALUE_MEMBERS

// The add, prepend, find and replace members of one kind of object value,
// found into a reference.
#define KX_MESSAGE_OBJECT_MEMBERS(Kind, T, code)                                                 \
  int32 kxMessage::Add##Kind(const kxString& name, const T& value) {                             \
    return AddItemAux(name, code, &value, sizeof value, false);                                  \
  }                                                                                              \
  int32 kxMessage::Prepend##Kind(const kxString& name, const T& value) {                         \
    return AddItemAux(name, code, &value, sizeof value, true);                                   \
  }                                                                                              \
  int32 kxMessage::Find##Kind(const kxString& name, T& out) const {                              \
    return Find##Kind(name, 0, out);                                                             \
  }                                                                                              \
  int32 kxMessage::Find##Kind(const kxString& name, uint32 index, T& out) const {                \
    const void* item = nullptr;                                                                  \
    return CopyFound(FindItemAux(name, index, code, &item), &item, &out);                        \
  }                                                                                              \
  int32 kxMessage::Replace##Kind(bool add, const kxString& name, const T& value) {               \
    return Replace##Kind(add, name, 0, value);                                                   \
  }                                                                                              \
  int32 kxMessage::Replace##Kind(bool add, const kxString& name, uint32 index, const T& value) { \
    return ReplaceItemAux(add, name, index, code, &value, sizeof value);                         \
  }

KX_MESSAGE_OBJECT_MEMBERS(String, kxString, KX_STRING_TYPE_CODE)
KX_MESSAGE_OBJECT_MEMBERS(Point, kxPoint, KX_POINT_TYPE_CODE)
KX_MESSAGE_OBJECT_MEMBERS(Rect, kxRect, KX_RECT_TYPE_CODE)

#undef KX_MESSAGE_OBJECT_MEMBERS

int32 kxMessage::FindString(const kxString& name, const char** out) const {
  return FindString(name, 0, out);
}

// Hands out the text of the stored string itself. The pointer is good only while that item stays
// unchanged in the message; the form that fills a kxString makes a copy instead.
int32 kxMessage::FindString(const kxString& name, uint32 index, const char** out) const {
  const void* item = nullptr;
  if (FindItemAux(name, index, KX_STRING_TYPE_CODE, &item) != 0 || out == nullptr) return -1;
  *out = static_cast<const kxString*>(item)->c_str();
  return 0;
}

// The array wants the address of the item, and here the item is the pointer, so the address of a
// local holding it is passed. Only the pointer value is kept: what it points at is neither copied
// nor owned, and must outlive its use by whoever finds it.
int32 kxMessage::AddPointer(const kxString& name, const void* value) {
  const void* item = value;
  return AddItemAux(name, KX_POINTER_TYPE_CODE, &item, sizeof item, false);
}

int32 kxMessage::PrependPointer(const kxString& name, const void* value) {
  const void* item = value;
  return AddItemAux(name, KX_POINTER_TYPE_CODE, &item, sizeof item, true);
}

int32 kxMessage::FindPointer(const kxString& name, void** out) const {
  return FindPointer(name, 0, out);
}

// Gives back the pointer that was added, with its const removed; whether the target may be written
// is for the caller to know.
int32 kxMessage::FindPointer(const kxString& name, uint32 index, void** out) const {
  const void* item = nullptr;
  return CopyFound(FindItemAux(name, index, KX_POINTER_TYPE_CODE, &item), &item, out);
}

int32 kxMessage::ReplacePointer(bool add, const kxString& name, const void* value) {
  return ReplacePointer(add, name, 0, value);
}

int32 kxMessage::ReplacePointer(bool add, const kxString& name, uint32 index, const void* value) {
  const void* item = value;
  return ReplaceItemAux(add, name, index, KX_POINTER_TYPE_CODE, &item, sizeof item);
}

// A null tag is refused here and in the prepend and replace forms. What is stored is a reference,
// so the message shares the object with the caller and keeps it alive.
int32 kxMessage::AddTag(const kxString& name, kxRef<kxRefCountable> tag) {
  if (tag.Get() == nullptr) return -1;
  return AddItemAux(name, KX_TAG_TYPE_CODE, &tag, sizeof tag, false);
}

int32 kxMessage::PrependTag(const kxString& name, kxRef<kxRefCountable> tag) {
  if (tag.Get() == nullptr) return -1;
  return AddItemAux(name, KX_TAG_TYPE_CODE, &tag, sizeof tag, true);
}

int32 kxMessage::FindTag(const kxString& name, kxRef<kxRefCountable>& out) const {
  return FindTag(name, 0, out);
}

// The assignment to out takes a share in the tag, so it stays valid after the field is removed.
int32 kxMessage::FindTag(const kxString& name, uint32 index, kxRef<kxRefCountable>& out) const {
  const void* item = nullptr;
  return CopyFound(FindItemAux(name, index, KX_TAG_TYPE_CODE, &item), &item, &out);
}

int32 kxMessage::ReplaceTag(bool add, const kxString& name, kxRef<kxRefCountable> tag) {
  return ReplaceTag(add, name, 0, tag);
}

int32 kxMessage::ReplaceTag(bool add, const kxString& name, uint32 index,
                            kxRef<kxRefCountable> tag) {
  if (tag.Get() == nullptr) return -1;
  return ReplaceItemAux(add, name, index, KX_TAG_TYPE_CODE, &tag, sizeof tag);
}

// Shares the message rather than copying it: a change the caller makes later through its own
// reference shows up in this field too. The overload that takes a plain message stores a copy.
int32 kxMessage::AddMessage(const kxString& name, kxRef<kxMessage> message) {
  if (message.Get() == nullptr) return -1;
  return AddItemAux(name, KX_MESSAGE_TYPE_CODE, &message, sizeof message, false);
}

int32 kxMessage::PrependMessage(const kxString& name, kxRef<kxMessage> message) {
  if (message.Get() == nullptr) return -1;
  return AddItemAux(name, KX_MESSAGE_TYPE_CODE, &message, sizeof message, true);
}

// The copy comes from the pool. When none can be had the reference is empty, and the overload
// called here refuses it, so no separate check is needed.
int32 kxMessage::AddMessage(const kxString& name, const kxMessage& message) {
  return AddMessage(name, kxGetMessageFromPool(message));
}

int32 kxMessage::PrependMessage(const kxString& name, const kxMessage& message) {
  return PrependMessage(name, kxGetMessageFromPool(message));
}

int32 kxMessage::FindMessage(const kxString& name, kxRef<kxMessage>& out) const {
  return FindMessage(name, 0, out);
}

// The found reference leads to the stored message itself, so editing it edits this message's
// field. Use the form with a kxMessage target to get an independent copy.
int32 kxMessage::FindMessage(const kxString& name, uint32 index, kxRef<kxMessage>& out) const {
  const void* item = nullptr;
  return CopyFound(FindItemAux(name, index, KX_MESSAGE_TYPE_CODE, &item), &item, &out);
}

int32 kxMessage::FindMessage(const kxString& name, kxMessage& out) const {
  return FindMessage(name, 0, out);
}

// The copy goes through operator=, so out may even be this message: its clones are finished before
// the old fields, and the stored message with them, are let go.
int32 kxMessage::FindMessage(const kxString& name, uint32 index, kxMessage& out) const {
  const void* item = nullptr;
  if (FindItemAux(name, index, KX_MESSAGE_TYPE_CODE, &item) != 0) return -1;
  const kxMessage* stored = static_cast<const kxRef<kxMessage>*>(item)->Get();
  if (stored == nullptr) return -1;
  out = *stored;
  return 0;
}

int32 kxMessage::ReplaceMessage(bool add, const kxString& name, kxRef<kxMessage> message) {
  return ReplaceMessage(add, name, 0, message);
}

int32 kxMessage::ReplaceMessage(bool add, const kxString& name, uint32 index,
                                kxRef<kxMessage> message) {
  if (message.Get() == nullptr) return -1;
  return ReplaceItemAux(add, name, index, KX_MESSAGE_TYPE_CODE, &message, sizeof message);
}

int32 kxMessage::ReplaceMessage(bool add, const kxString& name, const kxMessage& message) {
  return ReplaceMessage(add, name, 0, message);
}

// The pooled copy is made before the field is looked up, so it is made even when the replace then
// fails. An exhausted pool ends as a null reference and -1.
int32 kxMessage::ReplaceMessage(bool add, const kxString& name, uint32 index,
                                const kxMessage& message) {
  return ReplaceMessage(add, name, index, kxGetMessageFromPool(message));
}

// ---------------------------------------------------------------------------
// Removing, moving and copying fields. Names are copied first: a caller may
// pass a name that lives in this message's own table.

int32 kxMessage::RemoveName(const kxString& name) {
  const kxString key(name);
  return m_fields.Remove(key);
}

int32 kxMessage::RemoveData(const kxString& name, uint32 index) {
  AbstractDataArray* array = GetArray(name, KX_ANY_TYPE_CODE);
  if (array == nullptr) return -1;
  const int32 status = array->RemoveItem(index);
  // A field whose last value goes is dropped with its name, so HasName turns false. The result is
  // then that of dropping the field, not of the item removal. RemoveName takes its own copy of the
  // name.
  if (array->GetNumItems() == 0) return RemoveName(name);
  return status;
}

// The reference keeps the array alive while the table lets go of it, and both names are copied
// before the first removal. A field already stored under newName is replaced. Renaming a field to
// its own name removes it once and puts it back.
int32 kxMessage::Rename(const kxString& oldName, const kxString& newName) {
  const kxRef<kxRefCountable> field = GetArrayRef(oldName, KX_ANY_TYPE_CODE);
  if (field.Get() == nullptr) return -1;
  const kxString oldKey(oldName);
  const kxString newKey(newName);
  m_fields.Remove(newKey);
  m_fields.Remove(oldKey);
  return PutField(newKey, field);
}

// The array itself changes hands, with no values copied. A field of that name in the destination
// is replaced, whatever its type. With the destination equal to this message the field is removed
// and put back, which works because the reference is held throughout.
int32 kxMessage::MoveName(const kxString& name, kxMessage& destination) {
  const kxRef<kxRefCountable> field = GetArrayRef(name, KX_ANY_TYPE_CODE);
  if (field.Get() == nullptr) return -1;
  const kxString key(name);
  destination.m_fields.Remove(key);
  m_fields.Remove(key);
  return destination.PutField(key, field);
}

int32 kxMessage::CopyName(const kxString& name, kxMessage& destination) const {
  const AbstractDataArray* array = GetArray(name, KX_ANY_TYPE_CODE);
  if (array == nullptr) return -1;
  // The clone is made before the destination is touched, so a failed clone leaves the
  // destination's field intact, and copying a message onto itself still has its source. The name
  // is copied too, as it may be the key about to be removed.
  const kxRef<kxRefCountable> clone = array->Clone();
  if (clone.Get() == nullptr) return -1;
  const kxString key(name);
  destination.m_fields.Remove(key);
  return destination.PutField(key, clone);
}

// ---------------------------------------------------------------------------
// Text form

void kxMessage::AddToString(kxString& out, bool recursive, int32 indent) const {
  kxAppendIndent(out, indent);
  // The texts from kxTypeCodeText are temporaries that live until the end of this statement, so
  // their c_str pointers may be used in this call but not kept. The entry count includes pointer
  // and tag fields, which flatSize does not.
  kxAppendFormat(out,
                 "kxMessage:  this=%p, what='%s' (%" PRId32 "/0x%" PRIx32 "), entryCount=%" PRIu32
                 ", flatSize=%" PRIu32 "\n",
                 static_cast<const void*>(this), kxTypeCodeText(what).c_str(),
                 static_cast<int32>(what), what, m_fields.CountItems(), FlattenedSize());
  // The same indent is passed on to the arrays, and recursive is left for them to act on.
  VisitFields(m_fields, [&](const kxString& name, AbstractDataArray* array) {
    kxAppendIndent(out, indent);
    kxAppendFormat(out,
                   "  Entry: Name=[%s], GetNumItems()=%" PRIu32 ", TypeCode()='%s' (%" PRId32
                   ") flatSize=%" PRIu32 "\n",
                   name.c_str(), array->GetNumItems(), kxTypeCodeText(array->TypeCode()).c_str(),
                   static_cast<int32>(array->TypeCode()), array->FlattenedSize());
    array->AddToString(out, recursive, indent);
    return true;
  });
}

kxString kxMessage::ToString(bool recursive, int32 indent) const {
  kxString text;
  AddToString(text, recursive, indent);
  return text;
}

void kxMessage::PrintToStream(bool recursive, int32 indent) const {
  // The text goes through "%s" because names and values in it may contain percent signs, which
  // would otherwise be taken as formats.
  printf("%s", ToString(recursive, indent).c_str());
}

// ---------------------------------------------------------------------------
// The flattened form

uint32 kxMessage::FlattenedSize() const {
  // Must count exactly what Flatten writes, field by field. A field named "ab" with 4 bytes of
  // data adds 12 + 3 + 4 = 19 bytes, the name taking 3 with its NUL, so a message with this field
  // alone needs 12 + 19 = 31.
  uint32 size = kHeaderSize;
  VisitFields(m_fields, [&](const kxString& name, AbstractDataArray* array) {
    if (array->IsFlattenable()) size += kEntryWords + name.FlattenedSize() + array->FlattenedSize();
    return true;
  });
  return size;
}

// The buffer must have FlattenedSize() bytes, and no field may change between that call and this
// one, since nothing here checks for space. Each entry is written as name size, name, type code,
// data size and data.
void kxMessage::Flatten(uint8* buffer) const {
  uint32 offset = 0;
  WriteWord(buffer, &offset, KX_MESSAGE_FLAT_TAG);
  WriteWord(buffer, &offset, what);
  offset += kWordSize;  // the entry count, written once the entries are
  uint32 count = 0;
  VisitFields(m_fields, [&](const kxString& name, AbstractDataArray* array) {
    // The same test as in FlattenedSize. If the two ever differed, the image would no longer fit
    // the size announced for it.
    if (!array->IsFlattenable()) return true;
    const uint32 nameSize = name.FlattenedSize();
    WriteWord(buffer, &offset, nameSize);
    name.Flatten(buffer + offset);
    offset += nameSize;
    WriteWord(buffer, &offset, array->TypeCode());
    const uint32 dataSize = array->FlattenedSize();
    WriteWord(buffer, &offset, dataSize);
    array->Flatten(buffer + offset);
    offset += dataSize;
    ++count;
    return true;
  });
  // Goes to offset 8, the slot left open after tag and what. The table's own item count would be
  // too high whenever a pointer or tag field was passed over, and the reader would then look for
  // entries that are not there.
  kxStoreLE32(buffer + 2 * kWordSize, count);
}

// Messages nest in an image no deeper than KX_MESSAGE_MAX_NESTING levels,
// the outermost one included, so that a hostile image cannot exhaust the
// stack.
int32 kxMessage::Unflatten(const uint8* buffer, uint32 size) {
  // Happens before any check, so even a null buffer or an image nested too deeply leaves the
  // message without its former fields.
  m_fields.MakeEmpty(false);
  if (buffer == nullptr || t_unflattenDepth >= KX_MESSAGE_MAX_NESTING) return -1;
  ++t_unflattenDepth;
  // The entries are read in a method of their own so that each of its early returns comes back
  // here and the depth is counted down again. A missed decrement would shrink the nesting limit of
  // this thread for good.
  const int32 status = UnflattenEntries(buffer, size);
  --t_unflattenDepth;
  return status;
}

int32 kxMessage::UnflattenEntries(const uint8* buffer, uint32 size) {
  uint32 offset = 0;
  uint32 tag = 0;
  // The tag is tested before anything is stored, so bytes of another format leave the what code as
  // it was.
  if (ReadWord(buffer, size, &offset, &tag) != 0 || tag != KX_MESSAGE_FLAT_TAG) return -1;
  uint32 whatCode = 0;
  if (ReadWord(buffer, size, &offset, &whatCode) != 0) return -1;
  // Set as soon as it has been read; a failure further on does not bring the old code back.
  what = whatCode;
  uint32 count = 0;
  if (ReadWord(buffer, size, &offset, &count) != 0) return -1;
  // Nothing is reserved on the strength of count. A count larger than the entries present fails at
  // the first word that cannot be read.
  for (uint32 k = 0; k < count; ++k) {
    uint32 nameSize = 0;
    if (ReadWord(buffer, size, &offset, &nameSize) != 0) return -1;
    // The name needs room for its NUL, and a length the string takes as such.
    if (nameSize == 0 || nameSize > size - offset || nameSize - 1 >= KX_STRING_MAXLEN) return -1;
    // The NUL is counted in the size but not in the length: a size of 3 gives a name of 2
    // characters. The zero test above comes first because nameSize - 1 would wrap around.
    const kxString name(reinterpret_cast<const char*>(buffer + offset), nameSize - 1);
    offset += nameSize;
    uint32 code = 0;
    uint32 dataSize = 0;
    if (ReadWord(buffer, size, &offset, &code) != 0) return -1;
    // Compares with the remaining bytes instead of adding to offset, since offset + dataSize could
    // overflow. With size 40 and offset 28, a data size of 12 passes and 13 is refused. The name
    // size is tested the same way.
    if (ReadWord(buffer, size, &offset, &dataSize) != 0 || dataSize > size - offset) return -1;
    // A name that appears twice with the same code reaches the same array again; with a different
    // code it gets null, and the image is refused.
    AbstractDataArray* array = GetOrCreateArray(name, code);
    if (array == nullptr) return -1;
    // Pointers and tags are never written; an image that holds them is
    // refused like data that an array refuses.
    if (!array->IsFlattenable() || array->Unflatten(buffer + offset, dataSize) != 0) {
      // The array may be partly filled at this point, so all fields are dropped rather than kept
      // half read. This also ends the array pointer.
      m_fields.MakeEmpty(false);
      return -1;
    }
    offset += dataSize;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Raw data

uint32 kxMessage::GetElementSize(uint32 code) const { return kxFieldElementSize(code); }

int32 kxMessage::AddDataAux(const kxString& name, const void* data, uint32 numBytes, uint32 code,
                            bool prepend) {
  if (numBytes == 0) return -1;
  if (code == KX_STRING_TYPE_CODE) {
    // Text is taken up to its NUL; beyond the zero test, numBytes has no say in its length. Null
    // data adds an empty string.
    const kxString text(TextOrEmpty(data));
    return AddItemAux(name, KX_STRING_TYPE_CODE, &text, sizeof text, prepend);
  }
  const uint32 elementSize = GetElementSize(code);
  if (elementSize == 0) {
    // One byte-buffer value, and only into a field that holds byte buffers.
    if (!kxIsByteBufferKind(code)) return -1;
    AbstractDataArray* array = GetOrCreateArray(name, code);
    if (array == nullptr) return -1;
    // The whole run of bytes becomes one item, unlike the plain kinds below, where it is split by
    // element size.
    const kxRef<kxFlatCountable> item = RawBuffer(data, numBytes);
    if (item.Get() == nullptr) return -1;
    return AddOrPrepend(array, &item, sizeof item, prepend);
  }
  // Tested before the field is created, so a refused size leaves no empty field behind. With
  // 4-byte elements, 12 bytes make 3 items, while 10 bytes are refused as 10 % 4 = 2.
  if (numBytes % elementSize != 0) return -1;
  AbstractDataArray* array = GetOrCreateArray(name, code);
  if (array == nullptr) return -1;
  const auto* bytes = static_cast<const uint8*>(data);
  // Items go in one at a time. Prepending 1, 2, 3 therefore leaves them at the front as 3, 2, 1.
  // If the array refuses one, those already added stay, and the call fails. Null data passes a
  // null item for each element.
  for (uint32 k = 0; k < numBytes / elementSize; ++k) {
    const void* item = bytes != nullptr ? bytes + static_cast<size_t>(k) * elementSize : nullptr;
    if (AddOrPrepend(array, item, elementSize, prepend) != 0) return -1;
  }
  return 0;
}

int32 kxMessage::AddData(const kxString& name, uint32 code, const void* data, uint32 numBytes) {
  return AddDataAux(name, data, numBytes, code, false);
}

int32 kxMessage::PrependData(const kxString& name, uint32 code, const void* data, uint32 numBytes) {
  return AddDataAux(name, data, numBytes, code, true);
}

int32 kxMessage::FindData(const kxString& name, uint32 code, const void** data,
                          uint32* numBytes) const {
  return FindData(name, code, 0, data, numBytes);
}

// Answers with a pointer into the message, so the data must not be used after the field changes.
// The outputs are written only on success, and numBytes may be null.
int32 kxMessage::FindData(const kxString& name, uint32 code, uint32 index, const void** data,
                          uint32* numBytes) const {
  const AbstractDataArray* array = GetArray(name, code);
  const void* item = nullptr;
  if (array == nullptr || data == nullptr || array->FindItem(index, &item) != 0) return -1;
  // The field's own code is used from here on, as the caller may have asked for any type.
  const uint32 fieldCode = array->TypeCode();
  uint32 size = 0;
  if (fieldCode == KX_STRING_TYPE_CODE) {
    const auto* text = static_cast<const kxString*>(item);
    *data = text->c_str();
    // Includes the NUL, so that the bytes given form a complete C string: "abc" reports 4.
    size = text->Length() + 1;
  } else if (GetElementSize(fieldCode) > 0) {
    *data = item;
    size = GetElementSize(fieldCode);
  } else {
    // Must come before the cast of the item below: message and tag fields hold references of other
    // types, and reading them as flat references would be invalid.
    if (dynamic_cast<const ByteBufferDataArray*>(array) == nullptr) return -1;
    const auto* buffer =
        dynamic_cast<const kxByteBuffer*>(static_cast<const kxRef<kxFlatCountable>*>(item)->Get());
    // A byte-buffer field can also share objects added by reference that are not byte buffers;
    // those have no raw bytes to point at, so the search fails.
    if (buffer == nullptr || buffer->Data() == nullptr) return -1;
    *data = buffer->Data();
    size = buffer->Size();
  }
  if (numBytes != nullptr) *numBytes = size;
  return 0;
}

int32 kxMessage::FindDataPointer(const kxString& name, uint32 code, void** data,
                                 uint32* numBytes) const {
  return FindDataPointer(name, code, 0, data, numBytes);
}

int32 kxMessage::FindDataPointer(const kxString& name, uint32 code, uint32 index, void** data,
                                 uint32* numBytes) const {
  const void* found = nullptr;
  // The null test stands first, so a call without a target does not set numBytes either.
  if (data == nullptr || FindData(name, code, index, &found, numBytes) != 0) return -1;
  *data = const_cast<void*>(found);
  return 0;
}

// Passes the array's own status on, where most finders turn a failure into -1.
int32 kxMessage::FindDataItemAux(const kxString& name, uint32 index, uint32 code, void* out,
                                 uint32 size) const {
  const AbstractDataArray* array = GetArray(name, code);
  if (array == nullptr) return -1;
  const void* item = nullptr;
  const int32 status = array->FindItem(index, &item);
  if (status != 0) return status;
  const uint32 stored = array->StoredItemSize();
  // Copies the smaller of the two sizes. For a stored size of 4, an out of 8 bytes gets 4 and
  // keeps its last 4 unchanged, while an out of 2 gets the first 2.
  memcpy(out, item, size < stored ? size : stored);
  return 0;
}

int32 kxMessage::ReplaceData(bool add, const kxString& name, uint32 code, const void* data,
                             uint32 numBytes) {
  return ReplaceData(add, name, code, 0, data, numBytes);
}

int32 kxMessage::ReplaceData(bool add, const kxString& name, uint32 code, uint32 index,
                             const void* data, uint32 numBytes) {
  if (code == KX_STRING_TYPE_CODE) return ReplaceString(add, name, index, TextOrEmpty(data));
  AbstractDataArray* array = GetArray(name, code);
  // The choice between adding and replacing is made once, from the first index, and then holds for
  // all of the data.
  if (ReplaceAdds(add, array, index)) return AddDataAux(name, data, numBytes, code, false);
  if (array == nullptr) return -1;
  const uint32 elementSize = GetElementSize(code);
  if (elementSize == 0) {
    // The plain kinds never reach this branch. The cast keeps a byte-buffer reference out of
    // message and tag arrays, which also have no element size but store other reference types.
    if (numBytes == 0 || dynamic_cast<ByteBufferDataArray*>(array) == nullptr) return -1;
    const kxRef<kxFlatCountable> item = RawBuffer(data, numBytes);
    if (item.Get() == nullptr) return -1;
    return array->ReplaceItem(index, &item, sizeof item) != 0 ? -1 : 0;
  }
  if (numBytes % elementSize != 0) return -1;
  const auto* bytes = static_cast<const uint8*>(data);
  for (uint32 k = 0; k < numBytes / elementSize; ++k) {
    // The sum is made in 64 bits so it cannot wrap to a low index. With 3 items, index 2 and two
    // elements given, item 2 is replaced, then target 3 is out of range: the call fails, with item
    // 2 already changed and nothing appended, even if add is true.
    const uint64 target = static_cast<uint64>(index) + k;
    if (target >= array->GetNumItems()) return -1;
    const void* item = bytes != nullptr ? bytes + static_cast<size_t>(k) * elementSize : nullptr;
    if (array->ReplaceItem(static_cast<uint32>(target), item, elementSize) != 0) return -1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Flattenable values

int32 kxMessage::AddFlat(const kxString& name, const kxFlattenable& object) {
  return AddFlatAux(name, object, false);
}

int32 kxMessage::PrependFlat(const kxString& name, const kxFlattenable& object) {
  return AddFlatAux(name, object, true);
}

// Shares the object instead of storing its image, so later changes to it are seen through the
// field. The overload that takes a plain object stores a copy or an image.
int32 kxMessage::AddFlat(const kxString& name, kxRef<kxFlatCountable> object) {
  return AddFlatRefAux(name, object, false);
}

int32 kxMessage::PrependFlat(const kxString& name, kxRef<kxFlatCountable> object) {
  return AddFlatRefAux(name, object, true);
}

// Kinds that have arrays of their own are stored as values, and other objects as a flattened
// image. The type code picks the branch, and the dynamic cast then confirms the class: an object
// may report the string code without being a kxString, and its address must not be read as one.
int32 kxMessage::AddFlatAux(const kxString& name, const kxFlattenable& object, bool prepend) {
  const uint32 code = object.TypeCode();
  if (code == KX_STRING_TYPE_CODE) {
    const auto* text = dynamic_cast<const kxString*>(&object);
    return text != nullptr ? AddItemAux(name, code, text, sizeof *text, prepend) : -1;
  }
  if (code == KX_MESSAGE_TYPE_CODE) {
    const auto* message = dynamic_cast<const kxMessage*>(&object);
    if (message == nullptr) return -1;
    return prepend ? PrependMessage(name, *message) : AddMessage(name, *message);
  }
  if (code == KX_POINT_TYPE_CODE) {
    const auto* point = dynamic_cast<const kxPoint*>(&object);
    return point != nullptr ? AddItemAux(name, code, point, sizeof *point, prepend) : -1;
  }
  if (code == KX_RECT_TYPE_CODE) {
    const auto* rect = dynamic_cast<const kxRect*>(&object);
    return rect != nullptr ? AddItemAux(name, code, rect, sizeof *rect, prepend) : -1;
  }
  return AddFlatBuffer(name, object, code, prepend);
}

// Codes of other kinds (numbers, tags, ...) cannot hold an object's image.
int32 kxMessage::AddFlatBuffer(const kxString& name, const kxFlattenable& object, uint32 code,
                               bool prepend) {
  // Tested first, so no buffer is taken from the pool for an object that cannot be stored.
  if (!kxIsByteBufferKind(code)) return -1;
  const kxRef<kxFlatCountable> image = ImageOf(object);
  if (image.Get() == nullptr) return -1;
  // The field carries the object's own type code, although what it holds is a byte buffer.
  return AddItemAux(name, code, &image, sizeof image, prepend);
}

int32 kxMessage::AddFlatRefAux(const kxString& name, kxRef<kxFlatCountable> object, bool prepend) {
  if (object.Get() == nullptr) return -1;
  const uint32 code = object->TypeCode();
  // String fields store kxString values, not references, so there is nothing a shared object could
  // be put into.
  if (code == KX_STRING_TYPE_CODE) return -1;
  if (code == KX_MESSAGE_TYPE_CODE) {
    // The same object is stored, seen as a message. If the conversion yields nothing, the add and
    // prepend forms refuse the null reference.
    kxRef<kxMessage> message = kxAsMessage(object);
    return prepend ? PrependMessage(name, message) : AddMessage(name, message);
  }
  return AddFlatRef(name, object, code, prepend);
}

// Only a byte-buffer field can share the object.
int32 kxMessage::AddFlatRef(const kxString& name, kxRef<kxFlatCountable> object, uint32 code,
                            bool prepend) {
  if (!kxIsByteBufferKind(code)) return -1;
  return AddItemAux(name, code, &object, sizeof object, prepend);
}

int32 kxMessage::FindFlat(const kxString& name, kxFlattenable& out) const {
  return FindFlat(name, 0, out);
}

// Works on a field of any type and leaves it to out to accept the code. Each kind of array stores
// something different behind item, so the branches must cast to exactly the stored type.
int32 kxMessage::FindFlat(const kxString& name, uint32 index, kxFlattenable& out) const {
  const AbstractDataArray* array = GetArray(name, KX_ANY_TYPE_CODE);
  const void* item = nullptr;
  if (array == nullptr || array->FindItem(index, &item) != 0) return -1;
  const uint32 code = array->TypeCode();
  // Asked before any conversion, so a refusal leaves out unchanged.
  if (!out.AllowsTypeCode(code)) return -1;
  if (code == KX_STRING_TYPE_CODE) return static_cast<const kxString*>(item)->CopyTo(out);
  if (code == KX_MESSAGE_TYPE_CODE) {
    const kxMessage* message = static_cast<const kxRef<kxMessage>*>(item)->Get();
    return message != nullptr ? message->CopyTo(out) : -1;
  }
  if (dynamic_cast<const ByteBufferDataArray*>(array) != nullptr) {
    // The item is a reference here, not the object, hence the extra step through Get and the test
    // for an empty one.
    const kxFlatCountable* object = static_cast<const kxRef<kxFlatCountable>*>(item)->Get();
    return object != nullptr ? object->CopyTo(out) : -1;
  }
  // Tags have no image.
  if (code == KX_TAG_TYPE_CODE) return -1;
  if (code == KX_POINT_TYPE_CODE || code == KX_RECT_TYPE_CODE) {
    // The stored address must first be cast back to its real class and only then to the base,
    // because casting a void pointer straight to the base would be wrong if the base part does not
    // start at the same address.
    const auto* object = static_cast<const kxFlattenable*>(
        code == KX_POINT_TYPE_CODE
            ? static_cast<const kxFlattenable*>(static_cast<const kxPoint*>(item))
            : static_cast<const kxRect*>(item));
    // Flatten is given no size, so this must be large enough for the image of a rectangle as well
    // as that of a point. A further kind added to this branch needs its image measured against it.
    uint8 image[16];
    object->Flatten(image);
    return out.Unflatten(image, object->FlattenedSize());
  }
  // What remains are plain values, whose stored bytes are handed to out directly.
  return out.Unflatten(static_cast<const uint8*>(item), array->ItemSize(index));
}

int32 kxMessage::FindFlat(const kxString& name, kxRef<kxFlatCountable>& out) const {
  return FindFlat(name, 0, out);
}

// Shares the stored object with the caller. Other kinds keep values rather than such objects, so
// there is no reference to give and the call fails.
int32 kxMessage::FindFlat(const kxString& name, uint32 index, kxRef<kxFlatCountable>& out) const {
  const AbstractDataArray* array = GetArray(name, KX_ANY_TYPE_CODE);
  const void* item = nullptr;
  if (array == nullptr || array->FindItem(index, &item) != 0) return -1;
  if (dynamic_cast<const ByteBufferDataArray*>(array) != nullptr) {
    out = *static_cast<const kxRef<kxFlatCountable>*>(item);
    return 0;
  }
  if (dynamic_cast<const MessageDataArray*>(array) != nullptr) {
    out = kxAsFlatCountable(*static_cast<const kxRef<kxMessage>*>(item));
    return 0;
  }
  return -1;
}

int32 kxMessage::ReplaceFlat(bool add, const kxString& name, const kxFlattenable& object) {
  return ReplaceFlat(add, name, 0, object);
}

// Takes the same branches as AddFlatAux, so a value is replaced in the form in which it would have
// been added.
int32 kxMessage::ReplaceFlat(bool add, const kxString& name, uint32 index,
                             const kxFlattenable& object) {
  const uint32 code = object.TypeCode();
  if (code == KX_STRING_TYPE_CODE) {
    const auto* text = dynamic_cast<const kxString*>(&object);
    return text != nullptr ? ReplaceString(add, name, index, *text) : -1;
  }
  if (code == KX_MESSAGE_TYPE_CODE) {
    const auto* message = dynamic_cast<const kxMessage*>(&object);
    return message != nullptr ? ReplaceMessage(add, name, index, *message) : -1;
  }
  if (code == KX_POINT_TYPE_CODE) {
    const auto* point = dynamic_cast<const kxPoint*>(&object);
    return point != nullptr ? ReplacePoint(add, name, index, *point) : -1;
  }
  if (code == KX_RECT_TYPE_CODE) {
    const auto* rect = dynamic_cast<const kxRect*>(&object);
    return rect != nullptr ? ReplaceRect(add, name, index, *rect) : -1;
  }
  if (!kxIsByteBufferKind(code)) return -1;
  // The image is complete before the stored item is touched, so a failure here leaves the old
  // value in the field.
  const kxRef<kxFlatCountable> image = ImageOf(object);
  if (image.Get() == nullptr) return -1;
  return ReplaceItemAux(add, name, index, code, &image, sizeof image);
}

int32 kxMessage::ReplaceFlat(bool add, const kxString& name, kxRef<kxFlatCountable>& object) {
  return ReplaceFlat(add, name, 0, object);
}

int32 kxMessage::ReplaceFlat(bool add, const kxString& name, uint32 index,
                             kxRef<kxFlatCountable> object) {
  if (object.Get() == nullptr) return -1;
  const uint32 code = object->TypeCode();
  AbstractDataArray* array = GetArray(name, code);
  // AddFlat applies its own checks again, so a type that cannot be shared is refused there as
  // well.
  if (ReplaceAdds(add, array, index)) return AddFlat(name, object);
  if (array == nullptr) return -1;
  if (code == KX_MESSAGE_TYPE_CODE) {
    const kxRef<kxMessage> message = kxAsMessage(object);
    return message.Get() != nullptr ? ReplaceMessage(add, name, index, message) : -1;
  }
  // The array was found under the object's own code, but that alone does not prove that it stores
  // flat references; the cast does.
  if (GetElementSize(code) > 0 || dynamic_cast<ByteBufferDataArray*>(array) == nullptr) return -1;
  return array->ReplaceItem(index, &object, sizeof object);
}

// ---------------------------------------------------------------------------
// The field-name iterator

kxMessageFieldNameIterator::kxMessageFieldNameIterator() : m_code(KX_ANY_TYPE_CODE) {}

kxMessageFieldNameIterator::kxMessageFieldNameIterator(const kxMessageFieldTable::Iterator& fields,
                                                       uint32 code)
    : m_fields(fields), m_code(code) {}

kxMessageFieldNameIterator::kxMessageFieldNameIterator(const kxMessageFieldNameIterator& other)
    : m_fields(other.m_fields), m_code(other.m_code) {}

kxMessageFieldNameIterator& kxMessageFieldNameIterator::operator=(
    const kxMessageFieldNameIterator& other) {
  m_fields = other.m_fields;
  m_code = other.m_code;
  return *this;
}

kxMessageFieldNameIterator::~kxMessageFieldNameIterator() = default;

// Moves m_fields although the method is const. It passes over only fields that the filter would
// hide, so the caller sees no change, and a second call in a row does nothing.
void kxMessageFieldNameIterator::SkipFilteredOut() const {
  for (;;) {
    const kxRef<kxRefCountable>* field = m_fields.PeekNextValue();
    if (field == nullptr || ArrayOf(*field)->TypeCode() == m_code) return;
    // Key and value are stepped together, so that the value tested next belongs to the key
    // returned next.
    m_fields.GetNextKey();
    m_fields.GetNextValue();
  }
}

// With fields a (int32), b (string) and c (int32) and a filter on int32, the calls give a, then c
// after passing b, then null.
const kxString* kxMessageFieldNameIterator::GetNextFieldNameString() {
  if (m_code == KX_ANY_TYPE_CODE) return m_fields.GetNextKey();
  SkipFilteredOut();
  // The end is tested before either step is taken, so asking again after the last field goes on
  // giving null.
  if (m_fields.PeekNextValue() == nullptr) return nullptr;
  m_fields.GetNextValue();
  return m_fields.GetNextKey();
}

// Skipping first makes the key that is next in the table also the next one that the filter admits;
// without it, a peek could show a name that the following get passes over.
const kxString* kxMessageFieldNameIterator::PeekNextFieldNameString() const {
  if (m_code != KX_ANY_TYPE_CODE) SkipFilteredOut();
  return m_fields.PeekNextKey();
}

bool kxMessageFieldNameIterator::HasMoreFieldNames() const {
  return PeekNextFieldNameString() != nullptr;
}

int32 kxMessageFieldNameIterator::GetNextFieldName(kxString& out) {
  const kxString* name = GetNextFieldNameString();
  if (name == nullptr) return -1;
  out = *name;
  return 0;
}

int32 kxMessageFieldNameIterator::PeekNextFieldName(kxString& out) const {
  const kxString* name = PeekNextFieldNameString();
  if (name == nullptr) return -1;
  out = *name;
  return 0;
}

// The text belongs to the name the iterator points at and is not copied; the form that fills a
// kxString is the one to use when the name must last.
const char* kxMessageFieldNameIterator::GetNextFieldName() {
  const kxString* name = GetNextFieldNameString();
  return name != nullptr ? name->c_str() : nullptr;
}

const char* kxMessageFieldNameIterator::PeekNextFieldName() const {
  const kxString* name = PeekNextFieldNameString();
  return name != nullptr ? name->c_str() : nullptr;
}

// ---------------------------------------------------------------------------
// The message pool

kxObjectPool<kxMessage>* kxGetMessagePool() {
  // Built on the first call, which C++ makes safe against threads arriving together; later calls
  // only fetch the pointer. The hook is given to the pool here, so messages need no resetting by
  // their users.
  static const kxLibraryStatic<kxObjectPool<kxMessage>> pool(kPoolCapacity, kxMessageRecycleHook);
  return pool.Get();
}

// Puts a message back into the state of a new one, with what 0 and no fields, but lets the table
// keep its storage for the next use. Without it, fields of one user could turn up with the next.
void kxMessageRecycleHook(kxMessage* message, void*) {
  message->what = 0;
  message->Clear(false);
}

// The pool goes into the reference along with the object. When no message can be had the result is
// an empty reference, which the caller must test before use.
kxRef<kxMessage> kxGetMessageFromPool(uint32 what) {
  kxObjectPool<kxMessage>* pool = kxGetMessagePool();
  kxRef<kxMessage> message(pool->ObtainObject(), true, pool);
  if (message.Get() != nullptr) message->what = what;
  return message;
}

kxRef<kxMessage> kxGetMessageFromPool(const kxMessage& source) {
  kxObjectPool<kxMessage>* pool = kxGetMessagePool();
  kxRef<kxMessage> message(pool->ObtainObject(), true, pool);
  // Assignment clones the fields, so the pooled message and source do not share their arrays.
  if (message.Get() != nullptr) *message = source;
  return message;
}
