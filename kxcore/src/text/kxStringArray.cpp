/*
 * Keeps an ordered list of strings on top of an untyped pointer array. Each string is a heap copy
 * owned by this class: adding, inserting and parsing all pass through InsertCopy, and whatever
 * takes a pointer out of its slot must also delete the string. Sorting moves only the pointers,
 * and a caller's compare function sits in a thread-local variable while its sort runs.
 */
#include "kxcore/kxStringArray.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "logging/kxLogInternal.h"

namespace {

// The sort hands over addresses of slots, not of strings, so each argument is a pointer to a
// kxString pointer.
int CompareByBytes(const void* a, const void* b) {
  const kxString* x = *static_cast<kxString* const*>(a);
  const kxString* y = *static_cast<kxString* const*>(b);
  return x->CompareTo(*y);
}

// The caller's compare function of the sort in progress on this thread.
thread_local int32 (*t_compare)(const kxString**, const kxString**) = nullptr;

int CompareWithCallersFunction(const void* a, const void* b) {
  return t_compare(const_cast<const kxString**>(static_cast<kxString* const*>(a)),
                   const_cast<const kxString**>(static_cast<kxString* const*>(b)));
}

// A new string holding length bytes of text (the whole text for
// KX_STRING_MAXLEN); null, logged, when it or its text gets no memory.
kxString* NewString(const char* text, uint32 length) {
  // Null counts as an empty text, so AddItem(nullptr) adds an empty string.
  if (text == nullptr) text = "";
  if (length == KX_STRING_MAXLEN) length = static_cast<uint32>(strlen(text));
  kxString* copy = new (std::nothrow) kxString(text, length);
  if (copy == nullptr) {
    KX_LOG_OUT_OF_MEMORY();
  } else if (copy->Length() != length) {
    delete copy;  // its constructor logged the failure
    copy = nullptr;
  }
  return copy;
}

}  // namespace

kxStringArray::kxStringArray(int32 blockSize, kxReallocator reallocator)
    : kxArray(blockSize, reallocator) {}

kxStringArray::kxStringArray(const kxStringArray& other)
    : kxArray(other.GetBlockSize(), other.GetReallocator()) {
  AddList(other, 0);
}

kxStringArray& kxStringArray::operator=(const kxStringArray& other) {
  // MakeEmpty would delete the very strings to be copied if both sides were the same array.
  if (this == &other) return *this;
  MakeEmpty();
  AddList(other, 0);
  return *this;
}

kxStringArray::~kxStringArray() { DeleteStrings(); }

// Leaves dangling pointers in the slots, so the caller must drop them next, as MakeEmpty does, or
// be the destructor.
void kxStringArray::DeleteStrings() {
  for (int32 i = 0; i < static_cast<int32>(GetCount()); ++i) delete StringAt(i);
}

bool kxStringArray::operator==(const kxStringArray& other) const {
  if (GetCount() != other.GetCount()) return false;
  for (int32 i = 0; i < static_cast<int32>(GetCount()); ++i) {
    if (!StringAt(i)->Equals(*other.StringAt(i))) return false;
  }
  return true;
}

// An index equal to the count appends. The unique_ptr owns the copy until a slot holds it, so a
// throw from the base AddItem still frees it.
bool kxStringArray::InsertCopy(const char* text, uint32 length, int32 index) {
  if (index < 0 || index > static_cast<int32>(GetCount())) return false;
  std::unique_ptr<kxString> copy(NewString(text, length));
  if (!copy) return false;
  kxArray::AddItem(copy.get(), index);  // the index is checked; growth failure throws
  copy.release();
  return true;
}

bool kxStringArray::AddItem(const char* text) {
  return AddItem(text, static_cast<int32>(GetCount()));
}

bool kxStringArray::AddItem(const char* text, int32 index) {
  return InsertCopy(text, KX_STRING_MAXLEN, index);
}

bool kxStringArray::AddList(const kxStringArray& other) {
  return AddList(other, static_cast<int32>(GetCount()));
}

bool kxStringArray::AddList(const kxStringArray& other, int32 index) {
  // The loop below rereads the source's count, which would grow with every insertion if the source
  // were this array.
  if (&other == this) {
    KX_ASSERT_FAILED("&list != this");
    return false;
  }
  if (index < 0 || index > static_cast<int32>(GetCount())) return false;
  for (int32 i = 0; i < static_cast<int32>(other.GetCount()); ++i) {
    const kxString* s = other.StringAt(i);
    // Adding i keeps the source's order: from index 2 its strings land in 2, 3, 4. A failure
    // leaves those already inserted in place.
    if (!InsertCopy(s->c_str(), s->Length(), index + i)) return false;
  }
  return true;
}

kxString kxStringArray::RemoveIndex(int32 index) {
  if (!IsValidIndex(index)) return kxString();
  kxString* removed = static_cast<kxString*>(kxArray::RemoveIndex(index));
  kxString text(*removed);
  delete removed;
  return text;
}

bool kxStringArray::RemoveItem(const char* text) {
  int32 index = IndexOf(text);
  if (index < 0) return false;
  delete static_cast<kxString*>(kxArray::RemoveIndex(index));
  return true;
}

// Works from the back, so a removal never shifts an index still to be visited: index 1 with n 3
// removes 3, 2, 1. The 64-bit sum cannot overflow, and positions outside the array are skipped.
bool kxStringArray::RemoveItems(int32 index, int32 n) {
  for (int64 i = static_cast<int64>(index) + n - 1; i >= index; --i) {
    if (IsValidIndex(static_cast<int32>(i))) {
      delete static_cast<kxString*>(kxArray::RemoveIndex(static_cast<int32>(i)));
    }
  }
  return true;
}

bool kxStringArray::ReplaceItem(int32 index, const char* text) {
  if (!IsValidIndex(index)) return false;
  kxString* old = StringAt(index);
  if (*old == text) return false;
  // Made before the old string goes, because text may point into it and a failure must leave the
  // item unchanged.
  kxString* replacement = NewString(text, KX_STRING_MAXLEN);
  if (replacement == nullptr) return false;
  kxArray::ReplaceItem(index, replacement);
  delete old;
  return true;
}

void kxStringArray::MakeEmpty() {
  DeleteStrings();
  kxArray::MakeEmpty();
}

void kxStringArray::SortItems() { kxArrayBase::SortItems(CompareByBytes); }

void kxStringArray::SortItems(int32 (*compare)(const kxString** a, const kxString** b)) {
  if (compare == nullptr) return;
  // Saved and put back so that a compare function can itself sort another array on this thread.
  auto* outer = t_compare;
  t_compare = compare;
  kxArrayBase::SortItems(CompareWithCallersFunction);
  t_compare = outer;
}

// A bad index is logged but still yields a reference: the first string, or the shared
// kxEmptyString if the array is empty.
const kxString& kxStringArray::ItemAt(int32 index) const {
  if (IsValidIndex(index)) return *StringAt(index);
  kxLog(KX_LOG_ERROR, "kxStringArray::ItemAt() : index out of range (nbItem = %d, index = %d)",
        static_cast<int>(GetCount()), static_cast<int>(index));
  return IsEmpty() ? kxEmptyString : *StringAt(0);
}

kxString& kxStringArray::operator[](int32 index) {
  const kxString& item = ItemAt(index);
  if (&item != &kxEmptyString) return const_cast<kxString&>(item);
  // An empty array has no string to hand out for writing: this thread's
  // scratch string stands in.
  thread_local kxString scratch;
  scratch.MakeEmpty();
  return scratch;
}

int32 kxStringArray::IndexOf(const char* text) const {
  for (int32 i = 0; i < static_cast<int32>(GetCount()); ++i) {
    if (*StringAt(i) == text) return i;
  }
  return -1;
}

// Appends to the present items and drops empty pieces: "a,,b" with "," adds a and b. Without
// delimiters a non-empty text becomes one item.
kxStringArray& kxStringArray::ParseString(const kxString& text, const char* delimiters) {
  const std::string_view whole(text.c_str());
  const std::string_view set(delimiters != nullptr ? delimiters : "");
  size_t start = whole.find_first_not_of(set);
  while (start != std::string_view::npos) {
    size_t end = std::min(whole.find_first_of(set, start), whole.size());
    InsertCopy(whole.data() + start, static_cast<uint32>(end - start),
               static_cast<int32>(GetCount()));
    start = whole.find_first_not_of(set, end);
  }
  return *this;
}

// Empty items still get their separators: a, empty, b joined by a comma give "a,,b", which
// ParseString would split into only two.
kxString kxStringArray::MakeFlattenedString(char separator) const {
  kxString joined;
  for (int32 i = 0; i < static_cast<int32>(GetCount()); ++i) {
    if (i > 0) joined += separator;
    joined += *StringAt(i);
  }
  return joined;
}
