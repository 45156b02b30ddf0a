/*
 * Implements the typed arrays that hold a message's field values, and turns them into flat
 * little-endian bytes, back again, and into readable text. Numbers, points and rectangles are
 * packed end to end with no count, while strings, byte buffers and messages are written as
 * records, a size word followed by that many bytes. Flattening relies on the caller having sized
 * the buffer from FlattenedSize(), and unflattening empties the array first and returns -1 on bad
 * input. References to buffers and messages can be recast as flattenable references that still go
 * back to their own pools. A table at the end maps a type code to its element size and to the pool
 * its array comes from, with codes outside the table served by byte-buffer arrays.
 */
#include "messages/kxMessageArrays.h"

#include <cinttypes>
#include <cstdarg>
#include <cstring>

#include "logging/kxLogInternal.h"
#include "objects/kxLittleEndian.h"

namespace {

// Width of the size words and item counts in the record layouts; both are stored as little-endian
// 32-bit values.
constexpr uint32 kWordSize = 4;
// Bytes of a byte-buffer value shown in the text form.
constexpr uint32 kShownBytes = 10;

// The bytes that remain after offset.
uint32 Remaining(uint32 size, uint32 offset) { return offset < size ? size - offset : 0; }

// Reads a size word at *offset and checks that as many bytes follow it;
// -1 when the word or its bytes run past the end.
int32 ReadRecordSize(const uint8* data, uint32 size, uint32* offset, uint32* recordSize) {
  // Remaining() gives 0 for an offset at or past the end, so this test also holds there and the
  // subtraction can't wrap.
  if (Remaining(size, *offset) < kWordSize) return -1;
  // The load is allowed only after the check above has proved that four bytes are present.
  const uint32 n = kxLoadLE32(data + *offset);
  *offset += kWordSize;
  // Comparing n with what is left avoids computing offset + n, which could wrap for a huge n. With
  // size 10 and offset 0, the word leaves 6 bytes, so n = 6 passes and n = 7 fails. On this
  // failure *offset has already moved past the word, so callers give up rather than retry.
  if (n > Remaining(size, *offset)) return -1;
  *recordSize = n;
  return 0;
}

// Leaves the line open: the caller appends the item's text and the newline.
void AppendItemNumber(kxString& out, int32 indent, uint32 index) {
  kxAppendIndent(out, indent);
  kxAppendFormat(out, "    %" PRIu32 ". ", index);
}

// The overload is picked by the array's element type. An int8 goes through %i, so it shows as a
// number and not as a character.
kxString FormatItem(int8 value) { return kxString::Format("%i", value); }
kxString FormatItem(bool value) { return kxString::Format("%i", value ? 1 : 0); }
kxString FormatItem(int16 value) { return kxString::Format("%i", value); }
kxString FormatItem(int32 value) { return kxString::Format("%" PRId32, value); }
kxString FormatItem(int64 value) { return kxString::Format("%" PRId64, value); }
kxString FormatItem(float value) { return kxString::Format("%f", static_cast<double>(value)); }
kxString FormatItem(double value) { return kxString::Format("%f", value); }
kxString FormatItem(void* value) { return kxString::Format("%p", value); }

// Finishes the line that AppendItemNumber() began, so the newline belongs here.
void AddItemText(kxString& out, const kxPoint& point) {
  kxAppendFormat(out, "kxPoint: %f %f\n", static_cast<double>(point.x()),
                 static_cast<double>(point.y()));
}

void AddItemText(kxString& out, const kxRect& rect) {
  kxAppendFormat(out, "kxRect: leftTop=(%f,%f) rightBottom=(%f,%f)\n",
                 static_cast<double>(rect.left()), static_cast<double>(rect.top()),
                 static_cast<double>(rect.right()), static_cast<double>(rect.bottom()));
}

// Byte buffers and messages given back through a flattenable reference go
// to their own pools.
template <typename Derived>
class FlatRecycler : public kxAbstractObjectRecycler<kxFlatCountable> {
 public:
  // Keeps a plain pointer to the target pool and doesn't own it, so the pool must outlive the
  // adapter.
  explicit FlatRecycler(kxAbstractObjectRecycler<Derived>* target) : m_target(target) {}
  void RecycleObject(kxFlatCountable* object) override {
    // The downcast is unchecked. It holds because kxAsFlatCountable() picks the adapter from the
    // static type of the reference it converts, so a buffer never meets the message adapter.
    m_target->RecycleObject(static_cast<Derived*>(object));
  }

 private:
  kxAbstractObjectRecycler<Derived>* m_target;
};

// The adapter is built on the first call and shared from then on, so converted references to
// pooled buffers carry the same recycler pointer.
FlatRecycler<kxByteBuffer>* ByteBufferRecycler() {
  static const kxLibraryStatic<FlatRecycler<kxByteBuffer>> recycler(kxGetByteBufferPool());
  return recycler.Get();
}

FlatRecycler<kxMessage>* MessageRecycler() {
  static const kxLibraryStatic<FlatRecycler<kxMessage>> recycler(kxGetMessagePool());
  return recycler.Get();
}

// The bytes of a flattenable object: a byte buffer's own, else its image
// made in scratch. False when there are none to show or compare.
bool ImageOf(const kxFlatCountable& object, kxByteBuffer& scratch, const uint8** bytes,
             uint32* count) {
  // For a byte buffer the result points into the object itself and scratch stays unused; otherwise
  // it points into scratch. Either way *bytes is borrowed, so both object and scratch must outlive
  // its use.
  if (const auto* buffer = dynamic_cast<const kxByteBuffer*>(&object)) {
    *bytes = buffer->Data();
    *count = buffer->Size();
    // True even for a buffer of 0 bytes, so an empty buffer is told apart from an object without
    // an image.
    return true;
  }
  // Flatten() needs real storage to write to, so a failed allocation or a missing data pointer
  // ends here, before anything is written.
  if (scratch.SetBuffer(object.FlattenedSize(), nullptr) != 0 || scratch.Data() == nullptr) {
    return false;
  }
  object.Flatten(scratch.Data());
  *bytes = scratch.Data();
  *count = scratch.Size();
  return true;
}

// Each object gets its own scratch buffer, since both images must exist at the same time for the
// comparison.
bool SameImage(const kxFlatCountable& a, const kxFlatCountable& b) {
  kxByteBuffer scratchA;
  kxByteBuffer scratchB;
  const uint8* bytesA = nullptr;
  const uint8* bytesB = nullptr;
  uint32 countA = 0;
  uint32 countB = 0;
  const bool hasA = ImageOf(a, scratchA, &bytesA, &countA);
  const bool hasB = ImageOf(b, scratchB, &bytesB, &countB);
  // With only one image available the objects differ. With neither, the flattened sizes are all
  // that is left to compare.
  if (!hasA || !hasB) return hasA == hasB && a.FlattenedSize() == b.FlattenedSize();
  // The zero count is tested before memcmp, which must not be given null pointers even for a
  // length of 0.
  return countA == countB && (countA == 0 || memcmp(bytesA, bytesB, countA) == 0);
}

}  // namespace

// The text is formatted into a string of its own and then appended, so what out already holds is
// kept.
void kxAppendFormat(kxString& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  out.Append(kxString::FormatV(format, args));
  va_end(args);
}

// Zero and negative indents add nothing. The test also guards the cast, which would turn -1 into
// 4294967295 spaces.
void kxAppendIndent(kxString& out, int32 indent) {
  if (indent > 0) out.Append(kxString(static_cast<uint32>(indent), ' '));
}

// Takes the bytes from the highest down, with shifts of 24, 16, 8 and 0, so 0x41424344 reads
// "ABCD" on any host. The fifth element of the array stays 0 and ends the text.
kxString kxTypeCodeText(uint32 code) {
  char text[5] = {};
  for (uint32 i = 0; i < 4; ++i) text[i] = static_cast<char>(code >> (24 - 8 * i));
  return kxString(text);
}

AbstractDataArray::~AbstractDataArray() = default;
bool AbstractDataArray::IsFixedSize() const { return false; }

// The item count is read before MakeEmpty() runs, because it decides the flag: true only for
// arrays that held more than KX_FIELD_ARRAY_KEPT_ITEMS items.
void FieldArrayRecycleHook(AbstractDataArray* array, void*) {
  array->MakeEmpty(array->GetNumItems() > KX_FIELD_ARRAY_KEPT_ITEMS);
}

// ---------------------------------------------------------------------------
// Numbers, bools and pointers

// The type code of each primitive and whether its items are flattened.
template <uint32 Code, bool Flattenable = true>
struct PrimitiveCode {
  // Both values are compile-time constants that the traits below inherit, so an array type gets
  // its code and flattenable flag without storing them.
  static constexpr uint32 kCode = Code;
  static constexpr bool kFlattenable = Flattenable;
};

template <>
struct PrimitiveTraits<int8> : PrimitiveCode<KX_INT8_TYPE_CODE> {};
template <>
struct PrimitiveTraits<bool> : PrimitiveCode<KX_BOOL_TYPE_CODE> {};
template <>
struct PrimitiveTraits<int16> : PrimitiveCode<KX_INT16_TYPE_CODE> {};
template <>
struct PrimitiveTraits<int32> : PrimitiveCode<KX_INT32_TYPE_CODE> {};
template <>
struct PrimitiveTraits<int64> : PrimitiveCode<KX_INT64_TYPE_CODE> {};
template <>
struct PrimitiveTraits<float> : PrimitiveCode<KX_FLOAT_TYPE_CODE> {};
template <>
struct PrimitiveTraits<double> : PrimitiveCode<KX_DOUBLE_TYPE_CODE> {};
// The one primitive marked as not flattenable: an address means nothing outside the process that
// holds it.
template <>
struct PrimitiveTraits<void*> : PrimitiveCode<KX_POINTER_TYPE_CODE, false> {};

// Despite the name, the flat form is little-endian, and the matching load below reads the same
// order. Changing one without the other would break the round trip.
template <typename T>
void PrimitiveTypeDataArray<T>::ConvertToNetworkByteOrder(void* flat, const void* item) const {
  kxStoreNumberLE(static_cast<uint8*>(flat), *static_cast<const T*>(item));
}

template <typename T>
void PrimitiveTypeDataArray<T>::ConvertFromNetworkByteOrder(void* item, const void* flat) const {
  *static_cast<T*>(item) = kxLoadNumberLE<T>(static_cast<const uint8*>(flat));
}

constexpr const char* kBoolConversionCheck =
    "\"BoolDataArray::ConvertToNetworkByteOrder should never be called\"";

// Flatten() and Unflatten() handle bools inline and don't call these two. The specializations must
// stand before the explicit instantiation of the bool array further down, or the program is
// ill-formed.
template <>
void PrimitiveTypeDataArray<bool>::ConvertToNetworkByteOrder(void*, const void*) const {
  KX_DCHECK_FAILED(kBoolConversionCheck);
}

template <>
void PrimitiveTypeDataArray<bool>::ConvertFromNetworkByteOrder(void*, const void*) const {
  KX_DCHECK_FAILED(kBoolConversionCheck);
}

// There is no count word: three int32 items take exactly 12 bytes, and Unflatten() gets the count
// back by division.
template <typename T>
uint32 PrimitiveTypeDataArray<T>::FlattenedSize() const {
  return this->GetNumItems() * static_cast<uint32>(sizeof(T));
}

template <typename T>
void PrimitiveTypeDataArray<T>::Flatten(uint8* buffer) const {
  for (uint32 i = 0; i < this->GetNumItems(); ++i) {
    // A bool is written as exactly 0 or 1, whatever its representation in memory. The branch is
    // chosen at compile time, so the conversion call isn't built for bool.
    if constexpr (std::is_same_v<T, bool>) {
      buffer[i] = this->Item(i) ? 1 : 0;
    } else {
      ConvertToNetworkByteOrder(buffer + i * sizeof(T), &this->Item(i));
    }
  }
}

template <typename T>
int32 PrimitiveTypeDataArray<T>::Unflatten(const uint8* data, uint32 size) {
  // Old items go first, so after a failure the array holds at most the items decoded before it,
  // never the earlier contents.
  this->MakeEmpty(false);
  // Only whole items are accepted: for int32, 12 bytes give 3 items and 10 bytes are refused.
  // Empty input passes and leaves the array empty.
  if (size % sizeof(T) != 0) return -1;
  const uint32 n = size / static_cast<uint32>(sizeof(T));
  if (this->m_items.EnsureSize(n, false, 0) != 0) return -1;
  for (uint32 i = 0; i < n; ++i) {
    T value;
    if constexpr (std::is_same_v<T, bool>) {
      // Any nonzero byte reads as true, not just the 1 that Flatten() writes.
      value = data[i] != 0;
    } else {
      ConvertFromNetworkByteOrder(&value, data + i * sizeof(T));
    }
    if (this->m_items.AddItem(value) != 0) return -1;
  }
  return 0;
}

template <typename T>
void PrimitiveTypeDataArray<T>::AddToString(kxString& out, bool, int32 indent) const {
  for (uint32 i = 0; i < this->GetNumItems(); ++i) {
    kxAppendIndent(out, indent);
    kxAppendFormat(out, "    %" PRIu32 ". [%s]\n", i, FormatItem(this->Item(i)).c_str());
  }
}

// The member templates are defined in this source file, so other files can link only to the
// element types instantiated here. A new element type needs its own line, its traits and a
// FormatItem() overload.
template class PrimitiveTypeDataArray<int8>;
template class PrimitiveTypeDataArray<bool>;
template class PrimitiveTypeDataArray<int16>;
template class PrimitiveTypeDataArray<int32>;
template class PrimitiveTypeDataArray<int64>;
template class PrimitiveTypeDataArray<float>;
template class PrimitiveTypeDataArray<double>;
template class PrimitiveTypeDataArray<void*>;

// ---------------------------------------------------------------------------
// Tags

uint32 TagDataArray::TypeCode() const { return KX_TAG_TYPE_CODE; }
// Tags live only in memory: the array reports itself as not flattenable with size 0, and callers
// must test this before they flatten, since Flatten() and Unflatten() trip a debug check.
bool TagDataArray::IsFlattenable() const { return false; }
uint32 TagDataArray::FlattenedSize() const { return 0; }

void TagDataArray::Flatten(uint8*) const {
  KX_DCHECK_FAILED("\"kxMessage::TagDataArray:Flatten()  This method should never be called!\"");
}

int32 TagDataArray::Unflatten(const uint8*, uint32) {
  KX_DCHECK_FAILED("\"kxMessage::TagDataArray:Unflatten()  This method should never be called!\"");
  return 0;
}

// Only the address of the tagged object is printed, as nothing here looks inside it.
void TagDataArray::AddToString(kxString& out, bool, int32 indent) const {
  for (uint32 i = 0; i < GetNumItems(); ++i) {
    kxAppendIndent(out, indent);
    kxAppendFormat(out, "    %" PRIu32 ". %p\n", i, static_cast<void*>(Item(i).Get()));
  }
}

// ---------------------------------------------------------------------------
// Points and rectangles

template <typename T>
uint32 FixedSizeFlatObjectArray<T>::FlattenedSize() const {
  return this->GetNumItems() * FlatItemSize();
}

// Items sit at multiples of FlatItemSize() and not of sizeof(T), so padding or layout in memory
// doesn't reach the flat form.
template <typename T>
void FixedSizeFlatObjectArray<T>::Flatten(uint8* buffer) const {
  const uint32 itemSize = FlatItemSize();
  for (uint32 i = 0; i < this->GetNumItems(); ++i) this->Item(i).Flatten(buffer + i * itemSize);
}

template <typename T>
int32 FixedSizeFlatObjectArray<T>::Unflatten(const uint8* data, uint32 size) {
  this->MakeEmpty(false);
  const uint32 itemSize = FlatItemSize();
  // The size must be a whole multiple of the item size; the item count isn't stored and comes from
  // the division below.
  if (size % itemSize != 0) return -1;
  const uint32 n = size / itemSize;
  if (this->m_items.EnsureSize(n, false, 0) != 0) return -1;
  for (uint32 i = 0; i < n; ++i) {
    T item;
    // Each item decodes its own slice and may refuse it, which ends the read with the earlier
    // items still in the array.
    if (item.Unflatten(data + i * itemSize, itemSize) != 0) return -1;
    if (this->m_items.AddItem(item) != 0) return -1;
  }
  return 0;
}

template <typename T>
void FixedSizeFlatObjectArray<T>::AddToString(kxString& out, bool, int32 indent) const {
  for (uint32 i = 0; i < this->GetNumItems(); ++i) {
    AppendItemNumber(out, indent, i);
    AddItemText(out, this->Item(i));
  }
}

template class FixedSizeFlatObjectArray<kxPoint>;
template class FixedSizeFlatObjectArray<kxRect>;

// ---------------------------------------------------------------------------
// References: byte buffers and messages

template <typename R>
uint32 FlatCountableRefDataArray<R>::FlattenedSize() const {
  // The leading count is optional per array type. ByteBufferDataArray::Unflatten() expects it,
  // while MessageDataArray::Unflatten() reads records until the data ends. With a count, buffers
  // of 3 and 0 bytes take 4 + (4 + 3) + (4 + 0) = 15 bytes.
  uint32 size = FlattensItemCount() ? kWordSize : 0;
  for (uint32 i = 0; i < this->GetNumItems(); ++i) size += kWordSize + ItemSize(i);
  return size;
}

// Must walk the items just as FlattenedSize() does, with the same optional count and the same
// ItemSize(), or it would write past the buffer sized from it.
template <typename R>
void FlatCountableRefDataArray<R>::Flatten(uint8* buffer) const {
  uint32 offset = 0;
  if (FlattensItemCount()) {
    kxStoreLE32(buffer, this->GetNumItems());
    offset = kWordSize;
  }
  for (uint32 i = 0; i < this->GetNumItems(); ++i) {
    const uint32 n = ItemSize(i);
    kxStoreLE32(buffer + offset, n);
    offset += kWordSize;
    // A record of size 0 has no body, and its reference may be null, so the item is touched only
    // when there are bytes to write.
    if (n != 0) this->Item(i)->Flatten(buffer + offset);
    offset += n;
  }
}

template class FlatCountableRefDataArray<kxRef<kxFlatCountable>>;
template class FlatCountableRefDataArray<kxRef<kxMessage>>;

int32 ByteBufferDataArray::Unflatten(const uint8* data, uint32 size) {
  MakeEmpty(false);
  // Even an empty array is written with its count word, so fewer than 4 bytes can't be a valid
  // image.
  if (size < kWordSize) return -1;
  const uint32 count = kxLoadLE32(data);
  uint32 offset = kWordSize;
  // The count comes from the data, so no room is reserved from it. Each record is checked as it is
  // read, and a count larger than the data supports fails at the first missing record.
  for (uint32 k = 0; k < count; ++k) {
    uint32 n = 0;
    if (ReadRecordSize(data, size, &offset, &n) != 0) return -1;
    const kxRef<kxByteBuffer> buffer = kxGetByteBufferFromPool(n, data + offset);
    if (buffer.Get() == nullptr) return -1;
    // The conversion keeps the link to the byte-buffer pool, which a bare flattenable reference to
    // the same object would lose.
    if (m_items.AddItem(kxAsFlatCountable(buffer)) != 0) return -1;
    offset += n;
  }
  return 0;
}

void ByteBufferDataArray::AddToString(kxString& out, bool, int32 indent) const {
  for (uint32 i = 0; i < GetNumItems(); ++i) {
    AppendItemNumber(out, indent, i);
    kxByteBuffer scratch;
    const uint8* bytes = nullptr;
    uint32 count = 0;
    // A null reference and an object whose image can't be made print the same. The null test must
    // come first, because the next call dereferences the item.
    if (Item(i).Get() == nullptr || !ImageOf(*Item(i), scratch, &bytes, &count)) {
      out.Append("[NULL]\n");
      continue;
    }
    kxAppendFormat(out, "[flattenedSize=%" PRIu32 "] ", count);
    if (count > 0) {
      // At most kShownBytes bytes are printed, while the size above shows the full count. A
      // 12-byte buffer gives ten hex pairs and then " ...", and a 10-byte one gives ten pairs
      // alone.
      const uint32 shown = count < kShownBytes ? count : kShownBytes;
      out.Append("[");
      for (uint32 b = 0; b < shown; ++b) {
        kxAppendFormat(out, "%02x%s", bytes[b], b + 1 < shown ? " " : "");
      }
      if (count > kShownBytes) out.Append(" ...");
      out.Append("]");
    }
    out.Append("\n");
  }
}

// Byte buffers compare by their bytes, other objects by their images.
bool ByteBufferDataArray::IsEqualTo(const AbstractDataArray* other) const {
  const auto* same = dynamic_cast<const ByteBufferDataArray*>(other);
  if (same == nullptr || same->GetNumItems() < GetNumItems()) return false;
  // Testing i before decrementing it lets an unsigned index run from the last item down to 0
  // without wrapping.
  for (uint32 i = GetNumItems(); i-- > 0;) {
    const kxFlatCountable* a = Item(i).Get();
    const kxFlatCountable* b = same->Item(i).Get();
    // The same object, or null on both sides, matches at once without building images. Past this
    // line at most one side is null, and that counts as a difference.
    if (a == b) continue;
    if (a == nullptr || b == nullptr || !SameImage(*a, *b)) return false;
  }
  return true;
}

int32 MessageDataArray::Unflatten(const uint8* data, uint32 size) {
  MakeEmpty(false);
  uint32 offset = 0;
  // There is no count word, so the records must fill the data exactly: 4 zero bytes give one empty
  // reference, while 3 stray bytes at the end fail. Empty input is a valid empty array.
  while (offset < size) {
    uint32 n = 0;
    if (ReadRecordSize(data, size, &offset, &n) != 0) return -1;
    // A record of 0 bytes is how an empty reference is written.
    kxRef<kxMessage> message;
    if (n != 0) {
      message = kxGetMessageFromPool(0);
      // The nested message sees only its own n bytes, so it can't read into the next record. If it
      // refuses them, the whole array fails.
      if (message.Get() == nullptr || message->Unflatten(data + offset, n) != 0) return -1;
    }
    if (m_items.AddItem(message) != 0) return -1;
    // The size word was already skipped by ReadRecordSize(), so only the body is added. Each pass
    // therefore moves on by at least 4 bytes, even for an empty record, and the loop ends.
    offset += n;
  }
  return 0;
}

void MessageDataArray::AddToString(kxString& out, bool recursive, int32 indent) const {
  for (uint32 i = 0; i < GetNumItems(); ++i) {
    AppendItemNumber(out, indent, i);
    const kxMessage* message = Item(i).Get();
    if (message == nullptr) {
      out.Append("[NULL]\n");
      continue;
    }
    kxAppendFormat(out,
                   "[what='%s' (%" PRId32 "/0x%" PRIx32 "), flattenedSize=%" PRIu32
                   ", numFields=%" PRIu32 "]\n",
                   kxTypeCodeText(message->what).c_str(), static_cast<int32>(message->what),
                   message->what, ItemSize(i), message->CountNames(KX_ANY_TYPE_CODE));
    // The summary line is printed either way. Only a recursive call goes into the fields, three
    // columns deeper, so nested levels stay apart.
    if (recursive) message->AddToString(out, true, indent + 3);
  }
}

bool MessageDataArray::IsEqualTo(const AbstractDataArray* other) const {
  const auto* same = dynamic_cast<const MessageDataArray*>(other);
  if (same == nullptr || same->GetNumItems() < GetNumItems()) return false;
  for (uint32 i = GetNumItems(); i-- > 0;) {
    const kxMessage* a = Item(i).Get();
    const kxMessage* b = same->Item(i).Get();
    if (a == b) continue;
    // Messages are compared by their own operator and not by flat images as byte buffers are.
    if (a == nullptr || b == nullptr || *a != *b) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Strings

uint32 StringDataArray::TypeCode() const { return KX_STRING_TYPE_CODE; }

// An index past the end gives 0, which no stored string has, since even an empty one flattens to
// its NUL.
uint32 StringDataArray::ItemSize(uint32 index) const {
  return index < GetNumItems() ? Item(index).FlattenedSize() : 0;
}

bool StringDataArray::IsFixedItemSize() const { return false; }

// One count word, then a size word and the text for each string. A lone "abc" takes 4 + 4 + 4 = 12
// bytes, its NUL included.
uint32 StringDataArray::FlattenedSize() const {
  uint32 size = kWordSize;
  for (uint32 i = 0; i < GetNumItems(); ++i) size += kWordSize + Item(i).FlattenedSize();
  return size;
}

// The size word in front of each string is what lets Unflatten() find the next one, so n must be
// the number of bytes that Flatten() writes.
void StringDataArray::Flatten(uint8* buffer) const {
  kxStoreLE32(buffer, GetNumItems());
  uint32 offset = kWordSize;
  for (uint32 i = 0; i < GetNumItems(); ++i) {
    const uint32 n = Item(i).FlattenedSize();
    kxStoreLE32(buffer + offset, n);
    offset += kWordSize;
    Item(i).Flatten(buffer + offset);
    offset += n;
  }
}

int32 StringDataArray::Unflatten(const uint8* data, uint32 size) {
  MakeEmpty(false);
  if (size < kWordSize) return -1;
  const uint32 count = kxLoadLE32(data);
  // Every record takes at least a size word and a NUL: room is made for no
  // more strings than the image can hold.
  const uint32 fitting = (size - kWordSize) / (kWordSize + 1);
  // A 24-byte image has room for at most (24 - 4) / 5 = 4 strings, so a count of a million still
  // reserves only 4. The size check above keeps the subtraction from wrapping.
  if (m_items.EnsureSize(count < fitting ? count : fitting, false, 0) != 0) return -1;
  uint32 offset = kWordSize;
  for (uint32 k = 0; k < count; ++k) {
    uint32 n = 0;
    // A size of 0 is refused here, unlike in the message array, because a string record holds at
    // least its NUL.
    if (ReadRecordSize(data, size, &offset, &n) != 0 || n == 0) return -1;
    // An empty string is added first and then filled in place. If filling fails, that last item
    // stays in the array, so callers must not use the contents after -1.
    if (m_items.AddItem(kxString()) != 0) return -1;
    if (m_items.ItemAt(GetNumItems() - 1)->Unflatten(data + offset, n) != 0) return -1;
    offset += n;
  }
  return 0;
}

void StringDataArray::AddToString(kxString& out, bool, int32 indent) const {
  for (uint32 i = 0; i < GetNumItems(); ++i) {
    kxAppendIndent(out, indent);
    kxAppendFormat(out, "    %" PRIu32 ". [", i);
    out.Append(Item(i));
    out.Append("]\n");
  }
}

// ---------------------------------------------------------------------------
// Flattenable references

kxRef<kxFlatCountable> kxAsFlatCountable(const kxRef<kxByteBuffer>& buffer) {
  // The buffer's own recycler has a different type and can't be passed on, so the adapter stands
  // in for it. A reference without a recycler stays without one, which keeps an unpooled object
  // out of the pool.
  kxAbstractObjectRecycler<kxFlatCountable>* recycler =
      buffer.Recycler() != nullptr ? ByteBufferRecycler() : nullptr;
  return kxRef<kxFlatCountable>(buffer.Get(), buffer.IsCounted(), recycler);
}

kxRef<kxFlatCountable> kxAsFlatCountable(const kxRef<kxMessage>& message) {
  // Same rule as for byte buffers, with the adapter that leads to the message pool.
  kxAbstractObjectRecycler<kxFlatCountable>* recycler =
      message.Recycler() != nullptr ? MessageRecycler() : nullptr;
  return kxRef<kxFlatCountable>(message.Get(), message.IsCounted(), recycler);
}

kxRef<kxMessage> kxAsMessage(const kxRef<kxFlatCountable>& object) {
  // The cast gives null for an empty reference as well as for an object that isn't a message, so
  // both return an empty reference.
  auto* message = dynamic_cast<kxMessage*>(object.Get());
  if (message == nullptr) return kxRef<kxMessage>();
  // Here the types match again, so the pool itself is used and not the adapter. The counted flag
  // is carried over, as in the conversions above.
  kxAbstractObjectRecycler<kxMessage>* recycler =
      object.Recycler() != nullptr ? kxGetMessagePool() : nullptr;
  return kxRef<kxMessage>(message, object.IsCounted(), recycler);
}

// ---------------------------------------------------------------------------
// The type-code table

namespace {

// Gives the pools of different array types one function signature, so that the table can hold them
// as plain pointers.
template <typename Leaf>
kxRef<kxRefCountable> ObtainArray() {
  return FieldArrayPool<Leaf>::Instance().Obtain();
}

// One row of the table: elementSize is the in-memory size of an item, not its flat size, and is 0
// where no size is given; obtain fetches an array from the pool of its type.
struct FieldKind {
  uint32 code;
  uint32 elementSize;
  kxRef<kxRefCountable> (*obtain)();
};

// Signed and unsigned codes of one width share an array type, and so do messages and archives,
// though an archive reports size 0. A code added here stops being a byte-buffer kind, which
// changes the array its fields get.
const FieldKind kFieldKinds[] = {
    {KX_BOOL_TYPE_CODE, sizeof(bool), ObtainArray<BoolDataArray>},
    {KX_INT8_TYPE_CODE, sizeof(int8), ObtainArray<Int8DataArray>},
    {KX_UINT8_TYPE_CODE, sizeof(int8), ObtainArray<Int8DataArray>},
    {KX_INT16_TYPE_CODE, sizeof(int16), ObtainArray<Int16DataArray>},
    {KX_UINT16_TYPE_CODE, sizeof(int16), ObtainArray<Int16DataArray>},
    {KX_INT32_TYPE_CODE, sizeof(int32), ObtainArray<Int32DataArray>},
    {KX_UINT32_TYPE_CODE, sizeof(int32), ObtainArray<Int32DataArray>},
    {KX_INT64_TYPE_CODE, sizeof(int64), ObtainArray<Int64DataArray>},
    {KX_UINT64_TYPE_CODE, sizeof(int64), ObtainArray<Int64DataArray>},
    {KX_FLOAT_TYPE_CODE, sizeof(float), ObtainArray<FloatDataArray>},
    {KX_DOUBLE_TYPE_CODE, sizeof(double), ObtainArray<DoubleDataArray>},
    {KX_POINTER_TYPE_CODE, sizeof(void*), ObtainArray<PointerDataArray>},
    {KX_POINT_TYPE_CODE, sizeof(kxPoint), ObtainArray<PointDataArray>},
    {KX_RECT_TYPE_CODE, sizeof(kxRect), ObtainArray<RectDataArray>},
    {KX_STRING_TYPE_CODE, sizeof(kxString), ObtainArray<StringDataArray>},
    {KX_MESSAGE_TYPE_CODE, sizeof(kxRef<kxMessage>), ObtainArray<MessageDataArray>},
    {KX_ARCHIVE_TYPE_CODE, 0, ObtainArray<MessageDataArray>},
    {KX_TAG_TYPE_CODE, 0, ObtainArray<TagDataArray>},
};

// A linear search that returns the first match. Null means the code has no row, and the functions
// below treat such codes as byte buffers.
const FieldKind* KindOf(uint32 code) {
  for (const FieldKind& kind : kFieldKinds) {
    if (kind.code == code) return &kind;
  }
  return nullptr;
}

}  // namespace

// 0 comes back for unknown codes but also for archives and tags, so it doesn't prove that a code
// is unknown; kxIsByteBufferKind() answers that.
uint32 kxFieldElementSize(uint32 code) {
  const FieldKind* kind = KindOf(code);
  return kind != nullptr ? kind->elementSize : 0;
}

// The wildcard code is ruled out first, as it stands for no kind of its own.
bool kxIsByteBufferKind(uint32 code) { return code != KX_ANY_TYPE_CODE && KindOf(code) == nullptr; }

kxRef<kxRefCountable> kxObtainFieldArray(uint32 code) {
  const FieldKind* kind = KindOf(code);
  if (kind != nullptr) return kind->obtain();
  kxRef<kxRefCountable> array = ObtainArray<ByteBufferDataArray>();
  // One array class serves all the codes without a row, so the code must be set on each array
  // obtained. The pool can return null, which is passed on to the caller.
  if (array.Get() != nullptr) static_cast<ByteBufferDataArray*>(array.Get())->SetTypeCode(code);
  return array;
}
