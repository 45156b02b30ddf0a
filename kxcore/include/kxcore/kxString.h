// kxString: the base library's counted, NUL-terminated string of 8-bit
// characters, and the scope objects that lend out its buffer.
#ifndef KXCORE_KXSTRING_H
#define KXCORE_KXSTRING_H

#include <cstdarg>
#include <cstring>

#include "kxcore/kxDefs.h"
#include "kxcore/kxFlattenable.h"

// As a length: the whole text up to its NUL. As the start of a backward
// search: from the end.
constexpr uint32 KX_STRING_MAXLEN = 0xFFFFFF9Bu;

// The type code of a flattened string.
constexpr uint32 KX_STRING_TYPE_CODE = kxTypeCode("CSTR");

// Strings never throw: when storage cannot be had the operation is logged and
// left undone. Range errors are logged and execution goes on. Case mapping and
// white space are those of the "C" locale.
class KX_EXPORT kxString : public kxFlattenable {
 public:
  // Construction, assignment, destruction. An empty string owns no storage.
  constexpr kxString() noexcept : m_buffer(nullptr), m_bufferLen(0), m_length(0) {}
  // With KX_STRING_MAXLEN, the text up to its NUL; else exactly length bytes.
  kxString(const char* text, uint32 length = KX_STRING_MAXLEN);
  kxString(const kxString& other);
  kxString(char c);
  // The characters [begin, end).
  kxString(const char* begin, const char* end);
  // count copies of c.
  kxString(uint32 count, char c);
  ~kxString() override;

  const kxString& operator=(const kxString& other);
  const kxString& operator=(const char* text);
  const kxString& operator=(char c);
  // Frees the storage.
  void MakeEmpty();

  // Access.
  uint32 Length() const { return m_length; }
  bool IsEmpty() const { return m_length == 0; }
  bool operator!() const { return m_length == 0; }
  const char* c_str() const { return m_buffer != nullptr ? m_buffer : ""; }
  const char* Cstr() const { return c_str(); }
  operator const char*() const { return c_str(); }
  char CharAt(uint32 i) const;
  char operator[](uint32 i) const { return CharAt(i); }
  char operator[](int i) const { return CharAt(static_cast<uint32>(i)); }
  char& operator[](uint32 i);
  char& operator[](int i) { return (*this)[static_cast<uint32>(i)]; }
  // The last character; NUL for an empty string.
  char Last() const;

  // Comparison, byte-wise on unsigned bytes. A null text reads as "". Two
  // kxStrings compare by their counted characters, so that embedded NULs
  // kept by the counted constructor and Unflatten take part.
  int32 CompareTo(const kxString& s) const;
  int32 CmpNoCase(const kxString& s) const;
  bool Equals(const kxString& s) const {
    return m_length == s.m_length && (m_length == 0 || memcmp(m_buffer, s.m_buffer, m_length) == 0);
  }
  bool EqualsIgnoreCase(const kxString& s) const;
  bool IsSameAs(const char* text, bool caseSensitive = true) const;
  bool IsSameAs(char c, bool caseSensitive = true) const;
  bool operator==(const kxString& s) const { return Equals(s); }
  bool operator==(const char* text) const { return Compare(text) == 0; }
  bool operator!=(const kxString& s) const { return !Equals(s); }
  bool operator!=(const char* text) const { return Compare(text) != 0; }
  bool operator<(const kxString& s) const { return CompareTo(s) < 0; }
  bool operator<(const char* text) const { return Compare(text) < 0; }
  bool operator>(const kxString& s) const { return CompareTo(s) > 0; }
  bool operator>(const char* text) const { return Compare(text) > 0; }
  bool operator<=(const kxString& s) const { return CompareTo(s) <= 0; }
  bool operator<=(const char* text) const { return Compare(text) <= 0; }
  bool operator>=(const kxString& s) const { return CompareTo(s) >= 0; }
  bool operator>=(const char* text) const { return Compare(text) >= 0; }
  bool StartsWith(const kxString& s) const;
  bool StartsWith(const kxString& s, uint32 pos) const;
  bool EndsWith(const kxString& s) const;
  // Wildcard match of the whole text: '*' any run of characters, '?' exactly
  // one. A '?' in a run that begins with '*' matches nothing.
  bool Matches(const char* pattern) const;

  // Search: positions, -1 when nothing is found.
  int32 Find(char c) const { return IndexOf(c); }
  int32 IndexOf(char c) const { return IndexOf(c, 0); }
  int32 IndexOf(char c, uint32 start) const {
    if (start >= m_length) return -1;
    const void* found = memchr(m_buffer + start, c, m_length - start);
    return found != nullptr ? static_cast<int32>(static_cast<const char*>(found) - m_buffer) : -1;
  }
  int32 Find(const kxString& s) const { return IndexOf(s); }
  int32 IndexOf(const kxString& s) const;
  int32 IndexOf(const kxString& s, uint32 start) const;
  int32 LastIndexOf(char c) const { return LastIndexOf(c, KX_STRING_MAXLEN); }
  int32 LastIndexOf(char c, uint32 start) const;
  int32 LastIndexOf(const kxString& s) const;
  int32 LastIndexOf(const kxString& s, uint32 start) const;

  int32 find_first_of(const kxString& set, uint32 start = 0) const;
  int32 find_first_of(const char* set, uint32 start = 0) const;
  int32 find_first_of(const char* set, uint32 start, uint32 n) const;
  int32 find_first_of(char c, uint32 start = 0) const;
  int32 find_last_of(const kxString& set, uint32 start = KX_STRING_MAXLEN) const;
  int32 find_last_of(const char* set, uint32 start = KX_STRING_MAXLEN) const;
  int32 find_last_of(const char* set, uint32 start, uint32 n) const;
  int32 find_last_of(char c, uint32 start = KX_STRING_MAXLEN) const;
  int32 find_first_not_of(const kxString& set, uint32 start = 0) const;
  int32 find_first_not_of(const char* set, uint32 start = 0) const;
  int32 find_first_not_of(const char* set, uint32 start, uint32 n) const;
  int32 find_first_not_of(char c, uint32 start = 0) const;
  int32 find_last_not_of(const kxString& set, uint32 start = KX_STRING_MAXLEN) const;
  int32 find_last_not_of(const char* set, uint32 start = KX_STRING_MAXLEN) const;
  int32 find_last_not_of(const char* set, uint32 start, uint32 n) const;
  int32 find_last_not_of(char c, uint32 start = KX_STRING_MAXLEN) const;

  // Extraction; the string itself is unchanged.
  kxString Substring(uint32 begin, uint32 end) const;
  kxString Substring(uint32 begin) const { return Substring(begin, m_length); }
  kxString Left(uint32 n) const;
  kxString Right(uint32 n) const;
  kxString BeforeFirst(char c) const;
  kxString AfterFirst(char c) const;
  kxString BeforeLast(char c) const;
  kxString AfterLast(char c) const;
  kxString Trim() const;
  kxString ToLowerCase() const;
  kxString ToUpperCase() const;

  // Modification; each returns this string.
  kxString& operator+=(char c) {
    if (m_length + 2ull > m_bufferLen) return AppendCharSlow(c);
    m_buffer[m_length] = c;
    m_buffer[++m_length] = '\0';
    return *this;
  }
  kxString& operator+=(const kxString& s) { return Append(s); }
  kxString& Append(const kxString& s);
  kxString& Prepend(const kxString& s);
  kxString& operator<<(char c) { return *this += c; }
  kxString& operator<<(const kxString& s) { return Append(s); }
  kxString& operator<<(int value);
  kxString& operator<<(unsigned int value);
  kxString& operator<<(long value);
  kxString& operator<<(unsigned long value);
  kxString& operator<<(long long value);
  kxString& operator<<(float value);
  kxString& operator<<(double value);
  // Inserts n bytes of text at pos (KX_STRING_MAXLEN: the whole text).
  kxString& Insert(uint32 pos, const char* text, uint32 n = KX_STRING_MAXLEN);
  kxString& Insert(uint32 pos, const kxString& s);
  kxString& Insert(uint32 pos, const kxString& s, uint32 start, uint32 n);
  kxString& Insert(uint32 pos, uint32 count, char c);
  kxString& Erase(uint32 start, uint32 count);
  kxString& Truncate(uint32 n);
  uint32 Replace(char from, char to, bool all = true);
  uint32 Replace(const kxString& from, const kxString& to, bool all = true);
  kxString& MakeLower();
  kxString& MakeUpper();

  // Formatting: the new length, or -1 when no buffer could be had.
  int32 PrintfV(const char* format, va_list args);
  int32 Printf(const char* format, ...) KX_PRINTF_FORMAT(2, 3);
  static kxString Format(const char* format, ...) KX_PRINTF_FORMAT(1, 2);
  static kxString FormatV(const char* format, va_list args);

  // Conversion: true when the whole text was parsed.
  bool ToLong(long* out, int base = 10) const;
  bool ToULong(unsigned long* out, int base = 10) const;
  bool ToDouble(double* out) const;

  // Raw buffer.
  // Makes the buffer hold at least size bytes: 0, or -1 when out of memory.
  int32 EnsureBufferSize(uint32 size, bool keepText);
  // Room for n characters and a NUL; null when out of memory.
  char* GetWriteBuf(uint32 n);
  void UngetWriteBuf(uint32 len);

  // Hashing: the ELF hash of the text.
  uint32 HashCode() const;

  // The flattenable protocol: type code "CSTR", the text and its NUL.
  bool IsFixedSize() const override;
  uint32 TypeCode() const override;
  uint32 FlattenedSize() const override;
  void Flatten(uint8* out) const override;
  int32 Unflatten(const uint8* data, uint32 size) override;

 protected:
  // The index check of the indexed accessors; logs and answers false for an
  // index outside the text.
  bool verifyIndex(uint32 i) const;

 private:
  int Compare(const char* text) const;
  bool Overlaps(const char* text) const;
  // Replaces the contents with length bytes of text (which may lie inside
  // this string's buffer); false when out of memory.
  bool AssignText(const char* text, uint32 length);
  // Appends length bytes of text; false when out of memory.
  bool AppendText(const char* text, uint32 length);
  // operator+= for a character when the buffer must grow.
  kxString& AppendCharSlow(char c);
  // Copies length bytes into a buffer of exactly length + 1 bytes; on
  // failure logs, fails the check named by failureText and stays empty.
  void InitWith(const char* text, uint32 length, const char* failureText);
  // EnsureBufferSize for a size that may not fit 32 bits.
  bool Reserve(uint64 size, bool keepText);
  void SetLength(uint32 length);
  void Swap(kxString& other);
  template <typename Value>
  kxString& AppendFormatted(const char* format, Value value);

  char* m_buffer;      // owned; null while no storage was needed
  uint32 m_bufferLen;  // bytes allocated for m_buffer
  uint32 m_length;     // characters, without the NUL
};

KX_EXPORT kxString operator+(const kxString& a, const kxString& b);
KX_EXPORT kxString operator+(const kxString& a, char c);

// The library's constant empty string.
extern KX_EXPORT const kxString kxEmptyString;

KX_EXPORT uint32 kxStringHashFunc(const kxString& s);
KX_EXPORT uint32 kxStringHashFunc(const char* const& text);
KX_EXPORT bool kxStringCompareFunc(const char* const& a, const char* const& b);

// Lends out a string's buffer for n characters; on destruction the length
// becomes the position of the first NUL.
class KX_EXPORT kxStringBuffer {
 public:
  kxStringBuffer(kxString& s, uint32 n);
  ~kxStringBuffer();
  kxStringBuffer(const kxStringBuffer&) = delete;
  kxStringBuffer& operator=(const kxStringBuffer&) = delete;
  operator char*() const { return m_buffer; }

 private:
  kxString* m_target;
  char* m_buffer;
};

// Lends out a string's buffer for n characters; the borrower states the
// length written with SetLength before the object goes.
class KX_EXPORT kxStringBufferLength {
 public:
  kxStringBufferLength(kxString& s, uint32 n);
  ~kxStringBufferLength();
  kxStringBufferLength(const kxStringBufferLength&) = delete;
  kxStringBufferLength& operator=(const kxStringBufferLength&) = delete;
  operator char*() const { return m_buffer; }
  void SetLength(uint32 len);

 private:
  kxString* m_target;
  char* m_buffer;
  uint32 m_length;
  bool m_lenSet;
};

#endif  // KXCORE_KXSTRING_H
