/*
 * Creates, compares, converts and trims zero-terminated strings. New text comes from cMem_Alloc,
 * through copyRange or cStr_New, and the caller gives it back with cStr_Delete. Functions that
 * write into the caller's buffer are given no size, so it must already be large enough. A null
 * text counts as empty where it passes through orEmpty; comparing, appending and changing case
 * need real strings.
 */
#include "sonakit/cStr.h"

#include <cctype>
#include <cstring>

#include "base/cInternal.h"
#include "sonakit/cError.h"
#include "sonakit/cMem.h"

namespace {

// A new block holding `length` bytes of `text` and a terminator.
char* copyRange(const char* text, size_t length) {
  auto* copy = static_cast<char*>(cMem_Alloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// Unlike a bare copyRange, this sets the error word when memory runs out.
char* trimmedCopy(const char* begin, const char* end) {
  char* copy = copyRange(begin, static_cast<size_t>(end - begin));
  if (copy == nullptr) cError_SetError(C_ERROR(cMODULE_STR, cKIND_NO_MEMORY));
  return copy;
}

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// Writes the digits of `magnitude` in `radix` after `out`, most significant first.
char* writeDigits(char* out, u32 magnitude, u32 radix) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // A u32 needs at most 32 digits, in radix 2.
  char reversed[33];
  int count = 0;
  // Runs at least once so that 0 gives "0".
  do {
    reversed[count++] = kDigits[magnitude % radix];
    magnitude /= radix;
  } while (magnitude != 0);
  while (count > 0) *out++ = reversed[--count];
  *out = 0;
  return out;
}

}  // namespace

SONAKIT_API void cStr_Delete(void* text) { cMem_Free(text); }

// `n` is the size of the whole block, terminator included: n = 4 and "abcdef" give "abc". `source`
// must have n readable bytes; with a null source the bytes before the terminator stay unset.
SONAKIT_API char* cStr_New(const char* source, u32 n) {
  if (n == 0) return nullptr;
  auto* text = static_cast<char*>(cMem_Alloc(n));
  if (text == nullptr) return nullptr;
  if (source != nullptr) std::memcpy(text, source, n);
  text[n - 1] = 0;
  return text;
}

SONAKIT_API char* cStr_NewStr(const char* text) {
  text = orEmpty(text);
  return copyRange(text, std::strlen(text));
}

SONAKIT_API u32 cStr_Len(const char* text) { return static_cast<u32>(std::strlen(orEmpty(text))); }

SONAKIT_API s32 cStr_Cmp(const char* a, const char* b) {
  const int order = std::strcmp(a, b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

SONAKIT_API s32 cStr_CmpNoCase(const char* a, const char* b, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const int left = std::tolower(static_cast<unsigned char>(a[i]));
    const int right = std::tolower(static_cast<unsigned char>(b[i]));
    // Stops at the first difference or at a shared terminator, so nothing past the end of equal
    // strings is read.
    if (left != right || left == 0) return left - right;
  }
  return 0;
}

SONAKIT_API char* cStr_IntToStr(char* buffer, s32 value) { return cStr_IToA(value, buffer, 10); }

// A sign appears in radix 10 alone; other radices show the 32-bit pattern, so -1 in radix 16 is
// "ffffffff". Radix 2 can need 33 bytes of buffer.
SONAKIT_API char* cStr_IToA(s32 value, char* buffer, s32 radix) {
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  char* out = buffer;
  u32 magnitude = static_cast<u32>(value);
  if (radix == 10 && value < 0) {
    *out++ = '-';
    // Negating as unsigned also covers the smallest s32, whose magnitude 2147483648 does not fit
    // an s32.
    magnitude = 0u - magnitude;
  }
  writeDigits(out, magnitude, static_cast<u32>(radix));
  return buffer;
}

SONAKIT_API char* cStr_Cpy(char* destination, const char* text) {
  return std::strcpy(destination, text);
}

SONAKIT_API char* cStr_Cat(char* destination, const char* text) {
  return std::strcat(destination, text);
}

SONAKIT_API char* cStr_Upr(char* text) {
  for (char* p = text; *p != 0; ++p) *p = static_cast<char>(std::toupper(static_cast<u8>(*p)));
  return text;
}

SONAKIT_API char* cStr_Lwr(char* text) {
  for (char* p = text; *p != 0; ++p) *p = static_cast<char>(std::tolower(static_cast<u8>(*p)));
  return text;
}

SONAKIT_API char* cStr_TrimLeft(const char* text) {
  const char* begin = orEmpty(text);
  while (*begin == ' ') ++begin;
  return trimmedCopy(begin, begin + std::strlen(begin));
}

SONAKIT_API char* cStr_TrimRight(const char* text) {
  const char* begin = orEmpty(text);
  const char* end = begin + std::strlen(begin);
  while (end > begin && end[-1] == ' ') --end;
  return trimmedCopy(begin, end);
}

// The left-trimmed copy is temporary and is freed whether or not the second copy succeeds.
SONAKIT_API char* cStr_Trim(const char* text) {
  char* left = cStr_TrimLeft(text);
  if (left == nullptr) return nullptr;
  char* both = cStr_TrimRight(left);
  cMem_Free(left);
  return both;
}
