/*
 * Keeps a byte string in a heap buffer with its capacity and length, and builds comparison,
 * search, editing, formatting, number parsing and flattening on that. A fresh string is filled by
 * InitWith; later growth goes through EnsureBufferSize, mostly by way of Reserve, after which the
 * text is written and SetLength puts the NUL behind it. Assignment and appending meet in
 * AssignText and AppendText, which both accept text from the string's own buffer. Most searches
 * run on a std::string_view of the text, with a miss turned into -1. When growing fails, the old
 * buffer and text stay as they were.
 */
#include "kxcore/kxString.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "kxcore/kxStatus.h"
#include "logging/kxLogInternal.h"
#include "port/kxNumberParse.h"

// Initialised at compile time, so initialisers of other static objects can use it whatever their
// order.
constinit const kxString kxEmptyString;

namespace {

// Bytes of the first formatting attempt, made on the stack.
constexpr size_t kStackFormatSize = 1024;
// The first heap buffer of formatting; each later one is twice as large.
constexpr uint64 kFirstHeapFormatSize = 2048;

// Case mapping and white space of the "C" locale, whatever the process's
// locale: bytes 0x80 to 0xFF are neither letters nor space.
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32 Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int32 ToPosition(size_t position) {
  return position == std::string_view::npos ? -1 : static_cast<int32>(position);
}

// A string_view must not be built from a null pointer, so null becomes the empty text.
std::string_view ViewOf(const char* text) { return text != nullptr ? text : ""; }

// The first n characters of set, or fewer when set ends sooner.
std::string_view SetPrefix(const char* set, uint32 n) {
  // The bound is tested before the character is read, so a set of exactly n characters needs no
  // NUL. This is what lets a single char be passed as a set.
  if (set == nullptr) return {};
  uint32 length = 0;
  while (length < n && set[length] != '\0') ++length;
  return {set, length};
}

}  // namespace

// ---------------------------------------------------------------------------
// Storage

int32 kxString::EnsureBufferSize(uint32 size, bool keepText) {
  // Returns 0 on success and -1 when memory runs out. The size counts the NUL, and an existing
  // buffer is never made smaller.
  if (size == 0) return 0;
  if (m_buffer != nullptr && m_bufferLen >= size) return 0;
  // The first buffer has the exact size; later ones get twice the request, so repeated appends
  // seldom reallocate. A 10-byte buffer asked for 11 becomes 22. The 64-bit product cannot wrap
  // before it is capped.
  uint64 capacity = m_buffer == nullptr ? size : std::min<uint64>(2ull * size, UINT32_MAX);
  char* buffer = new (std::nothrow) char[capacity];
  if (buffer == nullptr) {
    KX_LOG_OUT_OF_MEMORY();
    return -1;
  }
  if (keepText) {
    // The NUL is kept along with the text, and the bytes after it are zeroed.
    uint64 kept = m_buffer != nullptr ? std::min<uint64>(m_length + 1ull, m_bufferLen) : 0;
    if (kept > 0) memcpy(buffer, m_buffer, kept);
    memset(buffer + kept, 0, capacity - kept);
  } else {
    // The caller writes the text; a NUL where the length ends keeps the
    // buffer terminated meanwhile.
    buffer[m_length] = '\0';
  }
  // The old buffer goes only after the new one is ready. Pointers into it are dead from here on,
  // which AppendText and Insert have to allow for.
  delete[] m_buffer;
  m_buffer = buffer;
  m_bufferLen = static_cast<uint32>(capacity);
  return 0;
}

// Takes 64 bits so that callers can add lengths without wrapping; a sum beyond 32 bits is refused
// as out of memory.
bool kxString::Reserve(uint64 size, bool keepText) {
  if (size > UINT32_MAX) {
    KX_LOG_OUT_OF_MEMORY();
    return false;
  }
  return EnsureBufferSize(static_cast<uint32>(size), keepText) == 0;
}

// Does not allocate: length must be below m_bufferLen, or 0 when there is no buffer.
void kxString::SetLength(uint32 length) {
  m_length = length;
  if (m_buffer != nullptr) m_buffer[length] = '\0';
}

// Lets AssignText and Replace finish a result elsewhere and then take it over with no step that
// can fail.
void kxString::Swap(kxString& other) {
  std::swap(m_buffer, other.m_buffer);
  std::swap(m_bufferLen, other.m_bufferLen);
  std::swap(m_length, other.m_length);
}

bool kxString::Overlaps(const char* text) const {
  // Tests against the whole capacity rather than the text, since any byte of the buffer is lost
  // when it is reallocated.
  return m_buffer != nullptr && text >= m_buffer && text < m_buffer + m_bufferLen;
}

// For strings that own no buffer yet, as m_buffer is overwritten without being freed. On failure
// the string stays empty.
void kxString::InitWith(const char* text, uint32 length, const char* failureText) {
  uint64 size = static_cast<uint64>(length) + 1;
  // A length of UINT32_MAX would need 2^32 bytes with the NUL, more than m_bufferLen can record.
  char* buffer = size <= UINT32_MAX ? new (std::nothrow) char[size] : nullptr;
  if (buffer == nullptr) {
    KX_LOG_OUT_OF_MEMORY();
    KX_DCHECK_FAILED(failureText);
    return;
  }
  // With a null text the characters are left for the caller to fill, as the constructor taking a
  // count does.
  if (text != nullptr) memcpy(buffer, text, length);
  buffer[length] = '\0';
  m_buffer = buffer;
  m_bufferLen = static_cast<uint32>(size);
  m_length = length;
}

bool kxString::AssignText(const char* text, uint32 length) {
  // Emptying this way keeps the buffer for reuse, whereas MakeEmpty frees it.
  if (length == 0) {
    SetLength(0);
    return true;
  }
  if (Overlaps(text)) {
    // Part of the string is assigned to itself and fits, so it slides to the front; memmove is
    // needed because source and target can overlap.
    if (length < m_bufferLen) {
      memmove(m_buffer, text, length);
      SetLength(length);
      return true;
    }
    kxString copy(text, length);
    // A failed allocation shows as a wrong length in copy; the present text is then left alone.
    if (copy.m_length != length) return false;
    Swap(copy);
    return true;
  }
  // The old text needn't be carried over, and the source lies outside the buffer, so it survives
  // the reallocation.
  if (!Reserve(static_cast<uint64>(length) + 1, false)) return false;
  memcpy(m_buffer, text, length);
  SetLength(length);
  return true;
}

bool kxString::AppendText(const char* text, uint32 length) {
  if (length == 0) return true;
  const bool own = Overlaps(text);
  // Reserve may free the buffer that text points into, so its offset is noted first. Appending
  // "ab" to itself notes 0, grows the buffer, points text at the new copy and ends with "abab".
  const size_t offset = own ? static_cast<size_t>(text - m_buffer) : 0;
  if (!Reserve(static_cast<uint64>(m_length) + length + 1, true)) return false;
  if (own) text = m_buffer + offset;
  memmove(m_buffer + m_length, text, length);
  SetLength(m_length + length);
  return true;
}

// ---------------------------------------------------------------------------
// Construction and assignment

kxString::kxString(const char* text, uint32 length) : kxString() {
  if (text == nullptr) return;
  // KX_STRING_MAXLEN asks for the text to be measured up to its NUL; any other length is taken as
  // given, and that many bytes must be readable.
  if (length == KX_STRING_MAXLEN) length = static_cast<uint32>(strlen(text));
  if (length == 0) return;
  InitWith(text, length, "out of memory in kxString::InitWith");
}

// The members are cleared before the assignment because it inspects the buffer and would otherwise
// free a stray pointer.
kxString::kxString(const kxString& other)
    : kxFlattenable(other), m_buffer(nullptr), m_bufferLen(0), m_length(0) {
  *this = other;
}

kxString::kxString(char c) : kxString() { *this = c; }

kxString::kxString(const char* begin, const char* end) : kxString() {
  // The range excludes end; a null, empty or reversed range gives an empty string.
  if (begin == nullptr || end == nullptr || end <= begin) return;
  ptrdiff_t length = end - begin;
  if (static_cast<uint64>(length) >= UINT32_MAX) {
    KX_LOG_OUT_OF_MEMORY();
    KX_DCHECK_FAILED("out of memory in kxString::InitWith");
    return;
  }
  InitWith(begin, static_cast<uint32>(length), "out of memory in kxString::InitWith");
}

kxString::kxString(uint32 count, char c) : kxString() {
  InitWith(nullptr, count, "out of memory in kxString constructor");
  // InitWith has already set the length and the NUL; the buffer is null if it ran out of memory.
  if (m_buffer != nullptr) memset(m_buffer, c, count);
}

kxString::~kxString() { delete[] m_buffer; }

const kxString& kxString::operator=(const kxString& other) {
  // The result of AssignText is dropped: after a failed allocation the old text remains and the
  // caller gets no error value.
  if (this != &other) AssignText(other.c_str(), other.m_length);
  return *this;
}

const kxString& kxString::operator=(const char* text) {
  std::string_view view = ViewOf(text);
  AssignText(view.data(), static_cast<uint32>(view.size()));
  return *this;
}

const kxString& kxString::operator=(char c) {
  // Room for the character and its NUL. Assigning '\0' gives a string of length 1 that holds a
  // NUL.
  if (EnsureBufferSize(2, false) == 0) {
    m_buffer[0] = c;
    SetLength(1);
  }
  return *this;
}

void kxString::MakeEmpty() {
  delete[] m_buffer;
  m_buffer = nullptr;
  m_bufferLen = 0;
  m_length = 0;
}

namespace {

// A new string with room for extra bytes after a's text and its NUL.
kxString CopyWithRoom(const kxString& a, uint64 extra) {
  // One allocation serves both operands: "ab" + "cd" reserves 2 + 2 + 1 = 5 bytes, so the append
  // that follows needs no growth. If the sum exceeds 32 bits, the result holds a's text and the
  // later append is refused.
  kxString result;
  uint64 size = a.Length() + extra + 1;
  if (size <= UINT32_MAX) result.EnsureBufferSize(static_cast<uint32>(size), false);
  result.Append(a);
  return result;
}

}  // namespace

kxString operator+(const kxString& a, const kxString& b) {
  kxString result = CopyWithRoom(a, b.Length());
  result.Append(b);
  return result;
}

kxString operator+(const kxString& a, char c) {
  kxString result = CopyWithRoom(a, 1);
  result += c;
  return result;
}

// ---------------------------------------------------------------------------
// Access

bool kxString::verifyIndex(uint32 i) const {
  // The position of the terminating NUL, index m_length, already counts as out of bounds.
  if (i < m_length) return true;
  kxLog(KX_LOG_DEBUG, "ASSERT FAILED: %s", "Index Out Of Bounds Exception");
  return false;
}

// The '\0' for a bad index looks the same as a NUL stored in the text.
char kxString::CharAt(uint32 i) const { return verifyIndex(i) ? m_buffer[i] : '\0'; }

char& kxString::operator[](uint32 i) {
  if (verifyIndex(i)) return m_buffer[i];
  // A write through a bad index lands here instead of outside the text.
  thread_local char scratch;
  // Cleared on each use so that an earlier stray write is not read back.
  scratch = '\0';
  return scratch;
}

char kxString::Last() const { return m_length > 0 ? m_buffer[m_length - 1] : '\0'; }

// ---------------------------------------------------------------------------
// Comparison

int kxString::Compare(const char* text) const {
  // Stops at the first NUL, whereas CompareTo looks at the whole length.
  return strcmp(c_str(), text != nullptr ? text : "");
}

int32 kxString::CompareTo(const kxString& s) const {
  uint32 common = std::min(m_length, s.m_length);
  // Bytes compare as unsigned values. With no common part memcmp is skipped, as a buffer may be
  // null then.
  int result = common > 0 ? memcmp(m_buffer, s.m_buffer, common) : 0;
  // When one text begins the other, the shorter comes first: "ab" against "abc" gives -1.
  if (result == 0) result = m_length < s.m_length ? -1 : (m_length > s.m_length ? 1 : 0);
  return Sign(result);
}

int32 kxString::CmpNoCase(const kxString& s) const {
  const char* a = c_str();
  const char* b = s.c_str();
  for (;; ++a, ++b) {
    // Folding to upper case affects the order of characters between the two alphabets: '_' (0x5F)
    // sorts after 'a', which counts as 'A' (0x41).
    unsigned char x = static_cast<unsigned char>(ToUpper(*a));
    unsigned char y = static_cast<unsigned char>(ToUpper(*b));
    // A text that ends first meets its NUL here and sorts lower.
    if (x != y) return x < y ? -1 : 1;
    if (x == '\0') return 0;
  }
}

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLower(a[i]) != ToLower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool kxString::EqualsIgnoreCase(const kxString& s) const {
  if (m_length != s.m_length) return false;
  if (this == &s) return true;
  return EqualIgnoringCase({c_str(), m_length}, {s.c_str(), s.m_length});
}

bool kxString::IsSameAs(const char* text, bool caseSensitive) const {
  if (caseSensitive) return Compare(text) == 0;
  // Null counts as the empty text, and the comparison ends at the argument's NUL.
  return EqualIgnoringCase(c_str(), ViewOf(text));
}

bool kxString::IsSameAs(char c, bool caseSensitive) const {
  // Also makes sure that there is a buffer to read below.
  if (m_length != 1) return false;
  return caseSensitive ? m_buffer[0] == c : ToUpper(m_buffer[0]) == ToUpper(c);
}

bool kxString::StartsWith(const kxString& s) const { return StartsWith(s, 0); }

bool kxString::StartsWith(const kxString& s, uint32 pos) const {
  // The 64-bit sum keeps a huge pos from wrapping around and passing the test.
  if (static_cast<uint64>(pos) + s.m_length > m_length) return false;
  // An empty s matches at any pos up to the length, and memcmp is not given its possibly null
  // buffer.
  return s.m_length == 0 || memcmp(m_buffer + pos, s.m_buffer, s.m_length) == 0;
}

bool kxString::EndsWith(const kxString& s) const {
  // Needed before the subtraction below, which would wrap for a longer s.
  if (s.m_length > m_length) return false;
  return StartsWith(s, m_length - s.m_length);
}

// The whole text must match. Only the latest '*' is ever widened, which suffices because the parts
// before it already match as early as possible. "*ab" on "aab" first tries "ab" at 0, fails at the
// second a, moves starText to 1 and succeeds.
bool kxString::Matches(const char* pattern) const {
  const char* t = c_str();
  const char* p = pattern != nullptr ? pattern : "";
  // The most recent '*': where the pattern goes on after it, and the text
  // position its run currently ends at.
  const char* starPattern = nullptr;
  const char* starText = nullptr;
  for (;;) {
    if (*p == '*') {
      // A run of '*' and '?' that begins with '*' counts as one '*'.
      while (*p == '*' || *p == '?') ++p;
      // A closing '*' takes whatever is left, even nothing, so "a*?" matches "a".
      if (*p == '\0') return true;
      starPattern = p;
      starText = t;
      continue;
    }
    // With the text used up, widening the '*' could not help, so the pattern must be at its end
    // too.
    if (*t == '\0') return *p == '\0';
    if (*p != '\0' && (*p == '?' || *p == *t)) {
      ++p;
      ++t;
      continue;
    }
    // A mismatch, or pattern left over text: let the last '*' take one more
    // character and try again from there.
    if (starPattern == nullptr) return false;
    p = starPattern;
    t = ++starText;
  }
}

// ---------------------------------------------------------------------------
// Search

int32 kxString::IndexOf(const kxString& s) const {
  // An empty text contains nothing here, not even an empty s.
  if (m_length == 0) return -1;
  return IndexOf(s, 0);
}

int32 kxString::IndexOf(const kxString& s, uint32 start) const {
  // This holds for an empty s as well; with a smaller start an empty s is found at start itself.
  if (start >= m_length) return -1;
  return ToPosition(std::string_view(m_buffer, m_length).find({s.c_str(), s.m_length}, start));
}

int32 kxString::LastIndexOf(char c, uint32 start) const {
  if (m_length == 0) return -1;
  // The character at start is included, and a start beyond the end searches the whole text.
  return ToPosition(std::string_view(m_buffer, m_length).rfind(c, start));
}

int32 kxString::LastIndexOf(const kxString& s) const {
  if (s.m_length > m_length) return -1;
  return LastIndexOf(s, KX_STRING_MAXLEN);
}

int32 kxString::LastIndexOf(const kxString& s, uint32 start) const {
  // An empty s is reported at the last character, which gives -1 for an empty text.
  if (s.m_length == 0) return static_cast<int32>(m_length) - 1;
  if (m_length == 0) return -1;
  // Here start is the last index a match may cover, not where it begins. For "abc" in "abcabc"
  // with start 4, the latest beginning is 4 - 3 + 1 = 2, so the match at 0 is found; start 5
  // allows 3. Signed 64-bit values let the difference go below zero.
  int64 last = std::min(start, m_length - 1);
  int64 firstCandidate = last - s.m_length + 1;
  if (firstCandidate < 0) return -1;
  return ToPosition(std::string_view(m_buffer, m_length)
                        .rfind({s.m_buffer, s.m_length}, static_cast<size_t>(firstCandidate)));
}

namespace {

// The start of a backward search: KX_STRING_MAXLEN means the end; a start
// beyond the text is reported and taken as the end.
uint32 BackwardStart(uint32 start, uint32 length, const char* failure) {
  if (start != KX_STRING_MAXLEN && start > length) KX_ASSERT_FAILED(failure);
  // Also turns KX_STRING_MAXLEN into the length, from where the search runs backwards.
  return std::min(start, length);
}

}  // namespace

int32 kxString::find_first_of(const kxString& set, uint32 start) const {
  // The length is an upper limit: SetPrefix stops at a NUL inside the set, so characters after it
  // are ignored.
  return find_first_of(set.c_str(), start, set.m_length);
}

int32 kxString::find_first_of(const char* set, uint32 start) const {
  return find_first_of(set, start, KX_STRING_MAXLEN);
}

int32 kxString::find_first_of(const char* set, uint32 start, uint32 n) const {
  if (start >= m_length) return -1;
  // An empty or null set has no members, so nothing is found.
  return ToPosition(std::string_view(m_buffer, m_length).find_first_of(SetPrefix(set, n), start));
}

int32 kxString::find_first_of(char c, uint32 start) const { return IndexOf(c, start); }

int32 kxString::find_last_of(const kxString& set, uint32 start) const {
  return find_last_of(set.c_str(), start, set.m_length);
}

int32 kxString::find_last_of(const char* set, uint32 start) const {
  return find_last_of(set, start, KX_STRING_MAXLEN);
}

int32 kxString::find_last_of(const char* set, uint32 start, uint32 n) const {
  start = BackwardStart(start, m_length, "invalid index in find_last_of()");
  if (m_length == 0) return -1;
  // The character at start itself is the first one examined.
  return ToPosition(std::string_view(m_buffer, m_length).find_last_of(SetPrefix(set, n), start));
}

int32 kxString::find_last_of(char c, uint32 start) const { return LastIndexOf(c, start); }

int32 kxString::find_first_not_of(const kxString& set, uint32 start) const {
  return find_first_not_of(set.c_str(), start, set.m_length);
}

int32 kxString::find_first_not_of(const char* set, uint32 start) const {
  return find_first_not_of(set, start, KX_STRING_MAXLEN);
}

int32 kxString::find_first_not_of(const char* set, uint32 start, uint32 n) const {
  if (start == KX_STRING_MAXLEN) return -1;
  // A start equal to the length is allowed and finds nothing; one beyond it is reported.
  if (start > m_length) {
    KX_ASSERT_FAILED("nStart <= Length()");
    return -1;
  }
  // With an empty or null set every character qualifies, so start comes back if it lies inside the
  // text.
  return ToPosition(
      std::string_view(c_str(), m_length).find_first_not_of(SetPrefix(set, n), start));
}

int32 kxString::find_first_not_of(char c, uint32 start) const {
  // A lone char has no NUL behind it; the count of 1 keeps SetPrefix from reading further.
  return find_first_not_of(&c, start, 1);
}

int32 kxString::find_last_not_of(const kxString& set, uint32 start) const {
  return find_last_not_of(set.c_str(), start, set.m_length);
}

int32 kxString::find_last_not_of(const char* set, uint32 start) const {
  return find_last_not_of(set, start, KX_STRING_MAXLEN);
}

int32 kxString::find_last_not_of(const char* set, uint32 start, uint32 n) const {
  start = BackwardStart(start, m_length, "nStart <= Length()");
  if (m_length == 0) return -1;
  // Finds where the text ends before trailing characters of the set: "abc  " with a space as the
  // set gives 2.
  return ToPosition(
      std::string_view(m_buffer, m_length).find_last_not_of(SetPrefix(set, n), start));
}

int32 kxString::find_last_not_of(char c, uint32 start) const {
  return find_last_not_of(&c, start, 1);
}

// ---------------------------------------------------------------------------
// Extraction

kxString kxString::Substring(uint32 begin, uint32 end) const {
  // The range excludes end and is cut to the text: on "hello", 1 to 3 gives "el" and 3 to 99 gives
  // "lo". A reversed range is reported and gives an empty string.
  if (begin > end) KX_ASSERT_FAILED("Invalid Substring range");
  uint32 bound = std::min(end, m_length);
  if (begin >= bound) return kxString();
  return kxString(m_buffer + begin, bound - begin);
}

kxString kxString::Left(uint32 n) const { return Substring(0, std::min(n, m_length)); }

kxString kxString::Right(uint32 n) const {
  // Clipping first keeps the subtraction below from wrapping.
  n = std::min(n, m_length);
  return Substring(m_length - n, m_length);
}

kxString kxString::BeforeFirst(char c) const {
  int32 pos = IndexOf(c);
  // Without c the whole text is returned, while AfterFirst gives an empty string. For "a.b.c" and
  // '.', the two give "a" and "b.c".
  return pos < 0 ? *this : Left(static_cast<uint32>(pos));
}

kxString kxString::AfterFirst(char c) const {
  int32 pos = IndexOf(c);
  return pos < 0 ? kxString() : Substring(static_cast<uint32>(pos) + 1, m_length);
}

kxString kxString::BeforeLast(char c) const {
  int32 pos = LastIndexOf(c);
  // Both no c at all and a c at index 0 leave nothing in front. "a.b.c" gives "a.b".
  return pos <= 0 ? kxString() : Left(static_cast<uint32>(pos));
}

kxString kxString::AfterLast(char c) const {
  int32 pos = LastIndexOf(c);
  // Without c the whole text counts as the last part; "a.b.c" gives "c".
  return pos < 0 ? *this : Substring(static_cast<uint32>(pos) + 1, m_length);
}

kxString kxString::Trim() const {
  uint32 first = 0;
  while (first < m_length && IsSpace(m_buffer[first])) ++first;
  // Catches the empty and the all-blank text, so the subtraction below cannot wrap.
  if (first == m_length) return kxString();
  uint32 last = m_length - 1;
  while (last > first && IsSpace(m_buffer[last])) --last;
  // For "  ab " first is 2 and last is 3, so the range 2 to 4 gives "ab".
  return Substring(first, last + 1);
}

kxString kxString::ToLowerCase() const {
  kxString copy(*this);
  copy.MakeLower();
  return copy;
}

kxString kxString::ToUpperCase() const {
  kxString copy(*this);
  copy.MakeUpper();
  return copy;
}

// ---------------------------------------------------------------------------
// Modification

kxString& kxString::AppendCharSlow(char c) {
  AppendText(&c, 1);
  return *this;
}

kxString& kxString::Append(const kxString& s) {
  // A string may be appended to itself, as AppendText follows the text into a new buffer.
  AppendText(s.c_str(), s.m_length);
  return *this;
}

kxString& kxString::Prepend(const kxString& s) { return Insert(0, s); }

// The one path for the numeric << operators; format must suit the type of value exactly, since it
// is passed as a variable argument.
template <typename Value>
kxString& kxString::AppendFormatted(const char* format, Value value) {
  // Wide enough for "%f" of the largest double.
  char text[512];
  // Written with '.' whatever the locale, as ToDouble reads.
  int length = kxSnprintfC(text, sizeof text, format, value);
  // A reported length beyond the buffer is held to the 511 characters that fit; zero or a negative
  // result appends nothing.
  if (length > 0) AppendText(text, static_cast<uint32>(std::min<size_t>(length, sizeof text - 1)));
  return *this;
}

kxString& kxString::operator<<(int value) { return AppendFormatted("%d", value); }
kxString& kxString::operator<<(unsigned int value) { return AppendFormatted("%u", value); }
kxString& kxString::operator<<(long value) { return AppendFormatted("%ld", value); }
kxString& kxString::operator<<(unsigned long value) { return AppendFormatted("%lu", value); }
kxString& kxString::operator<<(long long value) { return AppendFormatted("%lld", value); }
// Prints six decimals, so 1.5f becomes "1.500000", unlike the double version below.
kxString& kxString::operator<<(float value) {
  return AppendFormatted("%f", static_cast<double>(value));
}
kxString& kxString::operator<<(double value) { return AppendFormatted("%g", value); }

kxString& kxString::Insert(uint32 pos, const char* text, uint32 n) {
  if (text == nullptr) return *this;
  if (n == KX_STRING_MAXLEN) n = static_cast<uint32>(strlen(text));
  // A pos equal to the length is valid and appends.
  if (pos > m_length) {
    KX_ASSERT_FAILED("nPos <= Length()");
    return *this;
  }
  if (n == 0) return *this;
  if (Overlaps(text)) {
    // Insert a copy of the text as it was before the call.
    kxString copy(text, n);
    // The copy has its own buffer, so the inner call takes the ordinary path. If it could not be
    // made, its length differs and the string stays unchanged.
    if (copy.m_length == n) Insert(pos, copy.m_buffer, n);
    return *this;
  }
  if (!Reserve(static_cast<uint64>(m_length) + n + 1, true)) {
    KX_DCHECK_FAILED("out of memory in kxString::Insert");
    return *this;
  }
  // The tail moves first to open the gap, with memmove as the ranges can overlap. Inserting "XY"
  // at 1 in "abcd" moves "bcd" to 3 and gives "aXYbcd"; SetLength then writes the NUL, which was
  // not moved.
  memmove(m_buffer + pos + n, m_buffer + pos, m_length - pos);
  memcpy(m_buffer + pos, text, n);
  SetLength(m_length + n);
  return *this;
}

kxString& kxString::Insert(uint32 pos, const kxString& s) {
  return Insert(pos, s.c_str(), s.m_length);
}

kxString& kxString::Insert(uint32 pos, const kxString& s, uint32 start, uint32 n) {
  if (start >= s.m_length) {
    KX_ASSERT_FAILED("nStart < str.Length()");
    return *this;
  }
  // At most the rest of s after start is inserted, so a large n means up to its end.
  return Insert(pos, s.m_buffer + start, std::min(s.m_length - start, n));
}

kxString& kxString::Insert(uint32 pos, uint32 count, char c) {
  if (pos > m_length) {
    KX_ASSERT_FAILED("nPos <= Length()");
    return *this;
  }
  if (count == 0) return *this;
  if (!Reserve(static_cast<uint64>(m_length) + count + 1, true)) {
    KX_DCHECK_FAILED("out of memory in kxString::Insert");
    return *this;
  }
  // Opens a gap of count characters; the 64-bit sum in Reserve has already ruled out a length that
  // wraps.
  memmove(m_buffer + pos + count, m_buffer + pos, m_length - pos);
  memset(m_buffer + pos, c, count);
  SetLength(m_length + count);
  return *this;
}

kxString& kxString::Erase(uint32 start, uint32 count) {
  if (start >= m_length) return *this;
  // The 64-bit sum lets a very large count mean the rest of the text without wrapping.
  if (static_cast<uint64>(start) + count >= m_length) {
    SetLength(start);
  } else {
    // Erasing 2 at 1 from "abcdef" moves the 3 characters "def" forward and leaves "adef".
    memmove(m_buffer + start, m_buffer + start + count, m_length - start - count);
    SetLength(m_length - count);
  }
  return *this;
}

kxString& kxString::Truncate(uint32 n) {
  // Only shortens; the buffer keeps its capacity.
  if (n < m_length) SetLength(n);
  return *this;
}

uint32 kxString::Replace(char from, char to, bool all) {
  // Equal characters report 0 even when the text contains them.
  if (m_length == 0 || from == to) return 0;
  uint32 count = 0;
  for (uint32 i = 0; i < m_length; ++i) {
    if (m_buffer[i] != from) continue;
    m_buffer[i] = to;
    ++count;
    // Without all, just the first occurrence changes.
    if (!all) break;
  }
  return count;
}

uint32 kxString::Replace(const kxString& from, const kxString& to, bool all) {
  if (from.Equals(to)) return 0;
  const std::string_view text(c_str(), m_length);
  const std::string_view needle(from.c_str(), from.m_length);
  // The new text is built apart and swapped in at the end, so from and to may be this very string,
  // and running out of memory returns 0 with the text untouched.
  kxString result;
  uint32 count = 0;
  size_t rest = 0;
  while (rest < text.size()) {
    size_t found = text.find(needle, rest);
    if (found == std::string_view::npos) break;
    if (!result.AppendText(text.data() + rest, static_cast<uint32>(found - rest)) ||
        !result.AppendText(to.c_str(), to.m_length)) {
      return 0;
    }
    ++count;
    // The search resumes after the match, and inserted text is not searched again: replacing "aa"
    // by "a" in "aaa" gives "aa" with a count of 1.
    rest = found + needle.size();
    // An empty from matches everywhere: it is put in front once.
    if (!all || needle.empty()) break;
  }
  if (count == 0) return 0;
  // Adds what follows the last match.
  if (!result.AppendText(text.data() + rest, static_cast<uint32>(text.size() - rest))) return 0;
  Swap(result);
  return count;
}

kxString& kxString::MakeLower() {
  for (uint32 i = 0; i < m_length; ++i) m_buffer[i] = ToLower(m_buffer[i]);
  return *this;
}

kxString& kxString::MakeUpper() {
  for (uint32 i = 0; i < m_length; ++i) m_buffer[i] = ToUpper(m_buffer[i]);
  return *this;
}

// ---------------------------------------------------------------------------
// Formatting

int32 kxString::PrintfV(const char* format, va_list args) {
  // Returns the new length, or -1 with the old text kept. Output goes to separate storage first,
  // so arguments may point into this string.
  if (format == nullptr) format = "";
  // Each attempt reads its own copy of the arguments.
  char stackText[kStackFormatSize];
  va_list attempt;
  va_copy(attempt, args);
  // vsnprintf returns the length the full output needs, even when it was cut, which tells how
  // large the heap buffer must be.
  int length = vsnprintf(stackText, sizeof stackText, format, attempt);
  va_end(attempt);
  if (length < 0) return -1;
  // The NUL needs a byte as well: 1023 characters fit on the stack, 1024 do not.
  if (static_cast<size_t>(length) < sizeof stackText) {
    // strlen is used rather than length, so a NUL printed by "%c" ends the text there.
    return AssignText(stackText, static_cast<uint32>(strlen(stackText)))
               ? static_cast<int32>(m_length)
               : -1;
  }
  // The heap buffers double from 2048 bytes; the first one that holds the
  // whole output and its NUL is the one used.
  uint64 size = kFirstHeapFormatSize;
  while (size < static_cast<uint64>(length) + 1) size *= 2;
  // For 3000 characters, 3001 bytes are needed and the size has gone from 2048 to 4096.
  std::unique_ptr<char[]> heapText(new (std::nothrow) char[size]);
  if (!heapText) {
    KX_LOG_OUT_OF_MEMORY();
    return -1;
  }
  // The first attempt used up only its copy, so args can be copied afresh.
  va_copy(attempt, args);
  vsnprintf(heapText.get(), size, format, attempt);
  va_end(attempt);
  return AssignText(heapText.get(), static_cast<uint32>(strlen(heapText.get())))
             ? static_cast<int32>(m_length)
             : -1;
}

int32 kxString::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int32 result = PrintfV(format, args);
  va_end(args);
  return result;
}

kxString kxString::Format(const char* format, ...) {
  kxString result;
  va_list args;
  va_start(args, format);
  // If formatting fails, the result stays empty.
  result.PrintfV(format, args);
  va_end(args);
  return result;
}

kxString kxString::FormatV(const char* format, va_list args) {
  kxString result;
  result.PrintfV(format, args);
  return result;
}

// ---------------------------------------------------------------------------
// Conversion

namespace {

// Base 0 lets the C library choose by prefix: "0x1F" reads as 31 and "017" as 15.
bool IsValidBase(int base) { return base == 0 || (base >= 2 && base <= 36); }

// Runs a strto* parser over text; true when it consumed at least one
// character and stopped at the terminating NUL.
template <typename Value, typename Parse>
bool ParseWhole(const char* text, Value* out, Parse parse) {
  char* end = nullptr;
  *out = parse(text, &end);
  // The value is stored even when the answer is false: "12x" stores 12, but end rests on the x.
  // For an empty text end stays at the start.
  return end != nullptr && end != text && *end == '\0';
}

}  // namespace

bool kxString::ToLong(long* out, int base) const {
  if (out == nullptr) return KX_DCHECK_FAILED("NULL pointer in kxString::ToLong");
  // The C library leaves the end pointer unset for a base it refuses, so
  // such a base is never handed to it.
  if (!IsValidBase(base)) {
    KX_ASSERT_FAILED("invalid base");
    return false;
  }
  // strtol skips leading white space, while trailing white space makes the result false. A number
  // out of range is stored as LONG_MIN or LONG_MAX and still counts as parsed.
  return ParseWhole(c_str(), out,
                    [base](const char* text, char** end) { return strtol(text, end, base); });
}

bool kxString::ToULong(unsigned long* out, int base) const {
  if (out == nullptr) return KX_DCHECK_FAILED("NULL pointer in kxString::ToULong");
  // The C library leaves the end pointer unset for a base it refuses, so
  // such a base is never handed to it.
  if (!IsValidBase(base)) {
    KX_ASSERT_FAILED("invalid base");
    return false;
  }
  // strtoul accepts a minus sign and negates in the unsigned type, so "-1" gives ULONG_MAX.
  return ParseWhole(c_str(), out,
                    [base](const char* text, char** end) { return strtoul(text, end, base); });
}

bool kxString::ToDouble(double* out) const {
  if (out == nullptr) return KX_DCHECK_FAILED("NULL pointer in kxString::ToDouble");
  // Read with '.' whatever the locale, as numbers are written.
  return ParseWhole(c_str(), out, kxStrToDoubleC);
}

// ---------------------------------------------------------------------------
// Raw buffer

char* kxString::GetWriteBuf(uint32 n) {
  // Gives room for n characters and a NUL, with the present text kept, or null when memory runs
  // out. The pointer holds until the buffer next grows or is freed.
  if (!Reserve(static_cast<uint64>(n) + 1, true)) return nullptr;
  // The length is provisional until UngetWriteBuf sets the real one.
  if (m_length < n) m_length = n;
  return m_buffer;
}

void kxString::UngetWriteBuf(uint32 len) {
  // A length must leave one byte of the buffer for the NUL; a larger one is reported and cut to
  // the capacity less one.
  if (len != KX_STRING_MAXLEN && len >= m_bufferLen) {
    KX_ASSERT_FAILED("len < _bufferLen || len == KX_STRING_MAXLEN");
    len = m_bufferLen > 0 ? m_bufferLen - 1 : 0;
  }
  // Happens when GetWriteBuf failed on a string without a buffer.
  if (m_buffer == nullptr) {
    m_length = 0;
    return;
  }
  if (len == KX_STRING_MAXLEN) {
    // The last byte is left out because it is reserved for the NUL; if no NUL is found before it,
    // the text fills the buffer.
    const void* nul = memchr(m_buffer, '\0', m_bufferLen - 1);
    len = nul != nullptr ? static_cast<uint32>(static_cast<const char*>(nul) - m_buffer)
                         : m_bufferLen - 1;
  }
  SetLength(len);
}

// Lends out the buffer for the lifetime of this object; the destructor then measures the text up
// to its first NUL. The string must outlive the object.
kxStringBuffer::kxStringBuffer(kxString& s, uint32 n) : m_target(&s), m_buffer(s.GetWriteBuf(n)) {}

kxStringBuffer::~kxStringBuffer() { m_target->UngetWriteBuf(KX_STRING_MAXLEN); }

// For writers that know the length: SetLength must be called before destruction, and the text may
// then contain NULs.
kxStringBufferLength::kxStringBufferLength(kxString& s, uint32 n)
    : m_target(&s), m_buffer(s.GetWriteBuf(n)), m_length(0), m_lenSet(false) {}

kxStringBufferLength::~kxStringBufferLength() {
  // Without a call to SetLength the length is still 0, so the string ends up empty.
  if (!m_lenSet) KX_ASSERT_FAILED("m_lenSet");
  m_target->UngetWriteBuf(m_length);
}

void kxStringBufferLength::SetLength(uint32 len) {
  m_length = len;
  m_lenSet = true;
}

// ---------------------------------------------------------------------------
// Hashing

uint32 kxStringHashFunc(const char* const& text) {
  // The ELF hash of the System V object-file format.
  uint32 hash = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
       *p != '\0'; ++p) {
    // Each byte shifts the hash by four bits: "ab" goes from 0x61 to 0x610 + 0x62 = 0x672.
    hash = (hash << 4) + *p;
    uint32 high = hash & 0xF0000000u;
    // The top four bits are folded into bits 4 to 7 and then cleared, so the hash stays below 2^28
    // and the next shift loses nothing.
    if (high != 0) hash ^= high >> 24;
    hash &= ~high;
  }
  return hash;
}

// Hashes up to the first NUL, so strings that differ only after it share a hash.
uint32 kxStringHashFunc(const kxString& s) { return kxStringHashFunc(s.c_str()); }

uint32 kxString::HashCode() const { return kxStringHashFunc(c_str()); }

bool kxStringCompareFunc(const char* const& a, const char* const& b) {
  // Null equals the empty text here, in step with the hash function, which gives both 0.
  return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

// ---------------------------------------------------------------------------
// Flattening

bool kxString::IsFixedSize() const { return false; }

uint32 kxString::TypeCode() const { return KX_STRING_TYPE_CODE; }

// Counts the NUL, so "abc" takes 4 bytes and an empty string 1.
uint32 kxString::FlattenedSize() const { return m_length + 1; }

// The caller provides at least FlattenedSize() bytes at out.
void kxString::Flatten(uint8* out) const { memcpy(out, c_str(), m_length + 1); }

int32 kxString::Unflatten(const uint8* data, uint32 size) {
  // No data is not an error: the string becomes empty and keeps its buffer.
  if (data == nullptr || size == 0) {
    SetLength(0);
    return 0;
  }
  // The size includes the NUL that Flatten writes, so 4 bytes give back the 3 characters of "abc".
  return AssignText(reinterpret_cast<const char*>(data), size - 1) ? 0 : KX_NO_MEMORY;
}
