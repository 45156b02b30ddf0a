// kxMessage: a typed message made of a 32-bit what code and named fields,
// each an ordered list of values of one type code; its pool and its
// field-name iterator.
#ifndef KXCORE_KXMESSAGE_H
#define KXCORE_KXMESSAGE_H

#include "kxcore/kxDefs.h"
#include "kxcore/kxFlattenable.h"
#include "kxcore/kxHashtable.h"
#include "kxcore/kxObjectPool.h"
#include "kxcore/kxPoint.h"
#include "kxcore/kxRefCountable.h"
#include "kxcore/kxString.h"

// Type codes of message fields. The unsigned codes are aliases: a field
// created with one carries the signed code.
constexpr uint32 KX_BOOL_TYPE_CODE = kxTypeCode("BOOL");
constexpr uint32 KX_INT8_TYPE_CODE = kxTypeCode("BYTE");
constexpr uint32 KX_UINT8_TYPE_CODE = kxTypeCode("UBYT");
constexpr uint32 KX_INT16_TYPE_CODE = kxTypeCode("SHRT");
constexpr uint32 KX_UINT16_TYPE_CODE = kxTypeCode("USHT");
constexpr uint32 KX_INT32_TYPE_CODE = kxTypeCode("LONG");
constexpr uint32 KX_UINT32_TYPE_CODE = kxTypeCode("ULNG");
constexpr uint32 KX_INT64_TYPE_CODE = kxTypeCode("LLNG");
constexpr uint32 KX_UINT64_TYPE_CODE = kxTypeCode("ULLG");
constexpr uint32 KX_FLOAT_TYPE_CODE = kxTypeCode("FLOT");
constexpr uint32 KX_DOUBLE_TYPE_CODE = kxTypeCode("DBLE");
constexpr uint32 KX_POINTER_TYPE_CODE = kxTypeCode("PNTR");
constexpr uint32 KX_POINT_TYPE_CODE = kxTypeCode("BPNT");
constexpr uint32 KX_RECT_TYPE_CODE = kxTypeCode("RECT");
constexpr uint32 KX_MESSAGE_TYPE_CODE = kxTypeCode("MSGG");
constexpr uint32 KX_ARCHIVE_TYPE_CODE = kxTypeCode("ARCH");
constexpr uint32 KX_TAG_TYPE_CODE = kxTypeCode("MTAG");
// Matches a field of any code in the queries that take a code.
constexpr uint32 KX_ANY_TYPE_CODE = kxTypeCode("ANYT");
// The first word of a flattened message ("PM00").
constexpr uint32 KX_MESSAGE_FLAT_TAG = 0x504D3030u;
// How deep messages may nest inside a flattened image.
constexpr uint32 KX_MESSAGE_MAX_NESTING = 64;

class AbstractDataArray;
class kxMessage;

typedef kxHashtable<kxString, kxRef<kxRefCountable>, kxHashFunctor<kxString>> kxMessageFieldTable;

// Walks the field names of one message in its field order (or backwards),
// optionally only the fields of one type code. An iterator whose message was
// emptied as a whole yields nothing more; it must not outlive its message.
class KX_EXPORT kxMessageFieldNameIterator {
 public:
  kxMessageFieldNameIterator();
  kxMessageFieldNameIterator(const kxMessageFieldNameIterator& other);
  kxMessageFieldNameIterator& operator=(const kxMessageFieldNameIterator& other);
  ~kxMessageFieldNameIterator();

  // The next name (null at the end); it stays valid while its field exists.
  const kxString* GetNextFieldNameString();
  // The name GetNextFieldNameString would give, without giving it away;
  // with a filter it moves past the fields of other codes before it.
  const kxString* PeekNextFieldNameString() const;
  bool HasMoreFieldNames() const;
  // The next name copied into out: 0, or -1 at the end with out untouched.
  int32 GetNextFieldName(kxString& out);
  int32 PeekNextFieldName(kxString& out) const;
  // The next name's text, or null at the end.
  const char* GetNextFieldName();
  const char* PeekNextFieldName() const;
  const kxString* operator()() { return GetNextFieldNameString(); }

 private:
  friend class kxMessage;
  kxMessageFieldNameIterator(const kxMessageFieldTable::Iterator& fields, uint32 code);
  // Moves both cursors past the fields whose code is not the filter's.
  void SkipFilteredOut() const;

  mutable kxMessageFieldTable::Iterator m_fields;
  uint32 m_code;
};

// One thread at a time may use a message; its reference count is atomic, so
// it may be handed between threads through kxRef. Operations returning int32
// give 0 on success and -1 on failure; nothing is thrown.
class KX_EXPORT kxMessage : public kxFlatCountable {
 public:
  uint32 what;

  kxMessage();
  explicit kxMessage(uint32 whatCode);
  kxMessage(const kxMessage& other);
  ~kxMessage() override;
  // what and copies of every field; values that are references (messages,
  // tags, byte buffers) are shared.
  kxMessage& operator=(const kxMessage& other);

  void SwapContents(kxMessage& other);
  // Removes every field; what stays.
  void Clear(bool releaseStorage);
  bool IsEmpty() const;
  bool operator==(const kxMessage& other) const;
  bool operator!=(const kxMessage& other) const { return !(*this == other); }

  // The flattenable protocol: type code "MSGG", the "PM00" image.
  bool IsFixedSize() const override;
  uint32 TypeCode() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* buffer) const override;
  int32 Unflatten(const uint8* buffer, uint32 size) override;

  // Queries.
  int32 GetInfo(const kxString& name, uint32* code, uint32* count, bool* fixedSize) const;
  uint32 CountNames(uint32 code) const;
  bool HasName(const kxString& name, uint32 code) const;
  uint32 GetNumValuesInName(const kxString& name, uint32 code) const;
  kxMessageFieldNameIterator GetFieldNameIterator(uint32 code, bool reverse) const;
  kxMessageFieldNameIterator GetFieldNameIteratorAt(const kxString& name, uint32 code,
                                                    bool reverse) const;

  // Adding values: appended (prepended) to the field, which is created when
  // missing; -1 when the name holds another code.
  int32 AddString(const kxString& name, const kxString& value);
  int32 AddInt8(const kxString& name, int8 value);
  int32 AddInt16(const kxString& name, int16 value);
  int32 AddInt32(const kxString& name, int32 value);
  int32 AddInt64(const kxString& name, int64 value);
  int32 AddBool(const kxString& name, bool value);
  int32 AddFloat(const kxString& name, float value);
  int32 AddDouble(const kxString& name, double value);
  int32 AddPointer(const kxString& name, const void* value);
  int32 AddPoint(const kxString& name, const kxPoint& value);
  int32 AddRect(const kxString& name, const kxRect& value);
  int32 AddTag(const kxString& name, kxRef<kxRefCountable> tag);
  int32 AddMessage(const kxString& name, kxRef<kxMessage> message);
  int32 AddMessage(const kxString& name, const kxMessage& message);
  int32 PrependString(const kxString& name, const kxString& value);
  int32 PrependInt8(const kxString& name, int8 value);
  int32 PrependInt16(const kxString& name, int16 value);
  int32 PrependInt32(const kxString& name, int32 value);
  int32 PrependInt64(const kxString& name, int64 value);
  int32 PrependBool(const kxString& name, bool value);
  int32 PrependFloat(const kxString& name, float value);
  int32 PrependDouble(const kxString& name, double value);
  int32 PrependPointer(const kxString& name, const void* value);
  int32 PrependPoint(const kxString& name, const kxPoint& value);
  int32 PrependRect(const kxString& name, const kxRect& value);
  int32 PrependTag(const kxString& name, kxRef<kxRefCountable> tag);
  int32 PrependMessage(const kxString& name, kxRef<kxMessage> message);
  int32 PrependMessage(const kxString& name, const kxMessage& message);

  // Finding values: 0 with the value, or -1 with out untouched. The field
  // must carry the operation's code exactly.
  int32 FindString(const kxString& name, const char** out) const;
  int32 FindString(const kxString& name, uint32 index, const char** out) const;
  int32 FindString(const kxString& name, kxString& out) const;
  int32 FindString(const kxString& name, uint32 index, kxString& out) const;
  int32 FindInt8(const kxString& name, int8* out) const;
  int32 FindInt8(const kxString& name, uint32 index, int8* out) const;
  int32 FindInt16(const kxString& name, int16* out) const;
  int32 FindInt16(const kxString& name, uint32 index, int16* out) const;
  int32 FindInt32(const kxString& name, int32* out) const;
  int32 FindInt32(const kxString& name, uint32 index, int32* out) const;
  int32 FindInt64(const kxString& name, int64* out) const;
  int32 FindInt64(const kxString& name, uint32 index, int64* out) const;
  int32 FindBool(const kxString& name, bool* out) const;
  int32 FindBool(const kxString& name, uint32 index, bool* out) const;
  int32 FindFloat(const kxString& name, float* out) const;
  int32 FindFloat(const kxString& name, uint32 index, float* out) const;
  int32 FindDouble(const kxString& name, double* out) const;
  int32 FindDouble(const kxString& name, uint32 index, double* out) const;
  int32 FindPointer(const kxString& name, void** out) const;
  int32 FindPointer(const kxString& name, uint32 index, void** out) const;
  int32 FindPoint(const kxString& name, kxPoint& out) const;
  int32 FindPoint(const kxString& name, uint32 index, kxPoint& out) const;
  int32 FindRect(const kxString& name, kxRect& out) const;
  int32 FindRect(const kxString& name, uint32 index, kxRect& out) const;
  int32 FindTag(const kxString& name, kxRef<kxRefCountable>& out) const;
  int32 FindTag(const kxString& name, uint32 index, kxRef<kxRefCountable>& out) const;
  int32 FindMessage(const kxString& name, kxRef<kxMessage>& out) const;
  int32 FindMessage(const kxString& name, uint32 index, kxRef<kxMessage>& out) const;
  int32 FindMessage(const kxString& name, kxMessage& out) const;
  int32 FindMessage(const kxString& name, uint32 index, kxMessage& out) const;

  // Replacing values. With add, a missing field or an index beyond the
  // values adds the value at the end instead.
  int32 ReplaceString(bool add, const kxString& name, const kxString& value);
  int32 ReplaceString(bool add, const kxString& name, uint32 index, const kxString& value);
  int32 ReplaceInt8(bool add, const kxString& name, int8 value);
  int32 ReplaceInt8(bool add, const kxString& name, uint32 index, int8 value);
  int32 ReplaceInt16(bool add, const kxString& name, int16 value);
  int32 ReplaceInt16(bool add, const kxString& name, uint32 index, int16 value);
  int32 ReplaceInt32(bool add, const kxString& name, int32 value);
  int32 ReplaceInt32(bool add, const kxString& name, uint32 index, int32 value);
  int32 ReplaceInt64(bool add, const kxString& name, int64 value);
  int32 ReplaceInt64(bool add, const kxString& name, uint32 index, int64 value);
  int32 ReplaceBool(bool add, const kxString& name, bool value);
  int32 ReplaceBool(bool add, const kxString& name, uint32 index, bool value);
  int32 ReplaceFloat(bool add, const kxString& name, float value);
  int32 ReplaceFloat(bool add, const kxString& name, uint32 index, float value);
  int32 ReplaceDouble(bool add, const kxString& name, double value);
  int32 ReplaceDouble(bool add, const kxString& name, uint32 index, double value);
  int32 ReplacePointer(bool add, const kxString& name, const void* value);
  int32 ReplacePointer(bool add, const kxString& name, uint32 index, const void* value);
  int32 ReplacePoint(bool add, const kxString& name, const kxPoint& value);
  int32 ReplacePoint(bool add, const kxString& name, uint32 index, const kxPoint& value);
  int32 ReplaceRect(bool add, const kxString& name, const kxRect& value);
  int32 ReplaceRect(bool add, const kxString& name, uint32 index, const kxRect& value);
  int32 ReplaceTag(bool add, const kxString& name, kxRef<kxRefCountable> tag);
  int32 ReplaceTag(bool add, const kxString& name, uint32 index, kxRef<kxRefCountable> tag);
  int32 ReplaceMessage(bool add, const kxString& name, kxRef<kxMessage> message);
  int32 ReplaceMessage(bool add, const kxString& name, uint32 index, kxRef<kxMessage> message);
  int32 ReplaceMessage(bool add, const kxString& name, const kxMessage& message);
  int32 ReplaceMessage(bool add, const kxString& name, uint32 index, const kxMessage& message);

  // Removing, moving and copying fields.
  int32 RemoveName(const kxString& name);
  int32 RemoveData(const kxString& name, uint32 index = 0);
  int32 Rename(const kxString& oldName, const kxString& newName);
  int32 MoveName(const kxString& name, kxMessage& destination);
  int32 CopyName(const kxString& name, kxMessage& destination) const;

  // Raw data: numBytes bytes holding items of the code's element size, or
  // one byte-buffer value for codes without one; "CSTR" takes a NUL-
  // terminated text.
  int32 AddData(const kxString& name, uint32 code, const void* data, uint32 numBytes);
  int32 PrependData(const kxString& name, uint32 code, const void* data, uint32 numBytes);
  int32 FindData(const kxString& name, uint32 code, const void** data, uint32* numBytes) const;
  int32 FindData(const kxString& name, uint32 code, uint32 index, const void** data,
                 uint32* numBytes) const;
  int32 FindDataPointer(const kxString& name, uint32 code, void** data, uint32* numBytes) const;
  int32 FindDataPointer(const kxString& name, uint32 code, uint32 index, void** data,
                        uint32* numBytes) const;
  int32 ReplaceData(bool add, const kxString& name, uint32 code, const void* data, uint32 numBytes);
  int32 ReplaceData(bool add, const kxString& name, uint32 code, uint32 index, const void* data,
                    uint32 numBytes);
  // Copies at most size bytes of value index of the field into out ("ANYT"
  // accepted); -1 with out untouched when there is no such value.
  int32 FindDataItemAux(const kxString& name, uint32 index, uint32 code, void* out,
                        uint32 size) const;

  // Flattenable values: strings, points, rectangles and messages go to
  // fields of their own kind, other objects are kept as their image (or
  // shared, when given by reference) under their own type code.
  int32 AddFlat(const kxString& name, const kxFlattenable& object);
  int32 AddFlat(const kxString& name, kxRef<kxFlatCountable> object);
  int32 PrependFlat(const kxString& name, const kxFlattenable& object);
  int32 PrependFlat(const kxString& name, kxRef<kxFlatCountable> object);
  int32 FindFlat(const kxString& name, kxFlattenable& out) const;
  int32 FindFlat(const kxString& name, uint32 index, kxFlattenable& out) const;
  int32 FindFlat(const kxString& name, kxRef<kxFlatCountable>& out) const;
  int32 FindFlat(const kxString& name, uint32 index, kxRef<kxFlatCountable>& out) const;
  int32 ReplaceFlat(bool add, const kxString& name, const kxFlattenable& object);
  int32 ReplaceFlat(bool add, const kxString& name, uint32 index, const kxFlattenable& object);
  int32 ReplaceFlat(bool add, const kxString& name, kxRef<kxFlatCountable>& object);
  int32 ReplaceFlat(bool add, const kxString& name, uint32 index, kxRef<kxFlatCountable> object);

  // Text form: a header line, then one line per field followed by its
  // values; nested messages in full when recursive.
  void AddToString(kxString& out, bool recursive = false, int32 indent = 0) const;
  kxString ToString(bool recursive = false, int32 indent = 0) const;
  void PrintToStream(bool recursive = false, int32 indent = 0) const;

 protected:
  int32 CopyToImplementation(kxFlattenable& target) const override;
  int32 CopyFromImplementation(const kxFlattenable& source) override;

 private:
  AbstractDataArray* GetArray(const kxString& name, uint32 code) const;
  kxRef<kxRefCountable> GetArrayRef(const kxString& name, uint32 code);
  AbstractDataArray* GetOrCreateArray(const kxString& name, uint32 code);
  bool FieldsAreSubsetOf(const kxMessage& other, bool compareValues) const;
  uint32 GetElementSize(uint32 code) const;
  int32 AddDataAux(const kxString& name, const void* data, uint32 numBytes, uint32 code,
                   bool prepend);
  int32 AddFlatBuffer(const kxString& name, const kxFlattenable& object, uint32 code, bool prepend);
  int32 AddFlatRef(const kxString& name, kxRef<kxFlatCountable> object, uint32 code, bool prepend);

  // One value of a typed operation, handed to the field's array.
  int32 AddItemAux(const kxString& name, uint32 code, const void* item, uint32 size, bool prepend);
  int32 FindItemAux(const kxString& name, uint32 index, uint32 code, const void** item) const;
  int32 ReplaceItemAux(bool add, const kxString& name, uint32 index, uint32 code, const void* item,
                       uint32 size);
  // Whether add turns a replacement of value index into an addition.
  bool ReplaceAdds(bool add, const AbstractDataArray* array, uint32 index) const;
  int32 AddFlatAux(const kxString& name, const kxFlattenable& object, bool prepend);
  int32 AddFlatRefAux(const kxString& name, kxRef<kxFlatCountable> object, bool prepend);
  // Puts the array into the table under name, at the end of the order.
  int32 PutField(const kxString& name, const kxRef<kxRefCountable>& array);
  int32 UnflattenEntries(const uint8* buffer, uint32 size);

  kxMessageFieldTable m_fields;
};

// The library's message pool: capacity 100, recycle hook
// kxMessageRecycleHook. Built on first use and never destroyed.
KX_EXPORT kxObjectPool<kxMessage>* kxGetMessagePool();
// Empties a returned message: what 0, no fields, the table's storage kept.
KX_EXPORT void kxMessageRecycleHook(kxMessage* message, void* data);
// A pooled message with the given what, held counted with the pool as its
// recycler; an empty holder when none can be had.
KX_EXPORT kxRef<kxMessage> kxGetMessageFromPool(uint32 what);
// A pooled copy of source.
KX_EXPORT kxRef<kxMessage> kxGetMessageFromPool(const kxMessage& source);

#endif  // KXCORE_KXMESSAGE_H
