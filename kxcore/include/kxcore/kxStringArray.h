// kxStringArray: an array that owns copies of its strings.
#ifndef KXCORE_KXSTRINGARRAY_H
#define KXCORE_KXSTRINGARRAY_H

#include "kxcore/kxArray.h"
#include "kxcore/kxDefs.h"
#include "kxcore/kxString.h"

// The slots hold kxString objects that the array allocates and deletes.
class KX_EXPORT kxStringArray : public kxArray {
 public:
  explicit kxStringArray(int32 blockSize = 20, kxReallocator reallocator = nullptr);
  kxStringArray(const kxStringArray& other);
  kxStringArray& operator=(const kxStringArray& other);
  ~kxStringArray() override;

  // Same count and, position by position, equal texts.
  bool operator==(const kxStringArray& other) const;

  bool AddItem(const char* text);
  // False (and nothing added) when the index is outside 0 to count.
  bool AddItem(const char* text, int32 index);
  bool AddList(const kxStringArray& other);
  // Inserts copies of other's strings from index on; refuses the array
  // itself.
  bool AddList(const kxStringArray& other, int32 index);
  // Removes the string at index and returns its text; the empty string for
  // a bad index.
  kxString RemoveIndex(int32 index);
  kxString RemoveAt(int32 index) { return RemoveIndex(index); }
  bool RemoveItem(const char* text);
  // Removes the strings from index + n - 1 down to index.
  bool RemoveItems(int32 index, int32 n);
  // False when the string at index already holds text.
  bool ReplaceItem(int32 index, const char* text);
  void MakeEmpty();
  // Byte order, ascending.
  void SortItems();
  // compare receives the addresses of two slots.
  void SortItems(int32 (*compare)(const kxString** a, const kxString** b));

  // A bad index is logged and gives the first string.
  const kxString& ItemAt(int32 index) const;
  const kxString& operator[](int32 index) const { return ItemAt(index); }
  kxString& operator[](int32 index);
  kxString& operator[](uint32 index) { return (*this)[static_cast<int32>(index)]; }
  const kxString& FirstItem() const { return ItemAt(0); }
  const kxString& LastItem() const { return ItemAt(static_cast<int32>(GetCount()) - 1); }
  bool HasItem(const char* text) const { return IndexOf(text) >= 0; }
  int32 IndexOf(const char* text) const;

  // Appends every non-empty piece of text between delimiter characters.
  kxStringArray& ParseString(const kxString& text, const char* delimiters);
  // The strings joined with separator between neighbours.
  kxString MakeFlattenedString(char separator) const;

 private:
  kxString* StringAt(int32 index) const { return static_cast<kxString*>(kxArray::ItemAt(index)); }
  bool IsValidIndex(int32 index) const {
    return index >= 0 && index < static_cast<int32>(GetCount());
  }
  void DeleteStrings();
  bool InsertCopy(const char* text, uint32 length, int32 index);
};

#endif  // KXCORE_KXSTRINGARRAY_H
