/*
 * Keeps a text in memory as two parallel arrays, the lines and the terminator type of each, with a
 * current index that the line getters move. Opening runs OnRead between OnOpen and OnClose, so the
 * source is already closed when the caller works on the lines, and closing just empties the
 * arrays. Lines enter and leave both arrays at the same index, which keeps each terminator with
 * its line. GuessType samples the terminators to find the prevailing one, while Translate converts
 * line ends in a string without touching a buffer.
 */
#include "kxcore/kxTextBuffer.h"

#include "logging/kxLogInternal.h"

namespace {

// Adds the type's count for the lines [begin, end).
void CountTypes(const kxTextFileTypeArray& types, uint32 begin, uint32 end, uint32 counts[4]) {
  for (uint32 i = begin; i < end; ++i) {
    const kxTextFileType type = types.ItemAt(static_cast<int32>(i));
    // The range test also keeps the index inside counts; a line of type None lands in the other
    // branch and adds nothing.
    if (type >= kxTextFileType_Unix && type <= kxTextFileType_Mac) {
      ++counts[type];
    } else {
      KX_DCHECK_FAILED("kxT(\"unknown line terminator\")");
    }
  }
}

kxTextFileType Larger(uint32 countA, kxTextFileType a, uint32 countB, kxTextFileType b) {
  // A tie names no winner, so the platform's default decides.
  if (countA == countB) return kxTextBuffer::typeDefault;
  return countA > countB ? a : b;
}

}  // namespace

const char* kxTextBuffer::GetEOL(kxTextFileType type) {
  switch (type) {
    case kxTextFileType_None:
      return "";
    case kxTextFileType_Unix:
      return "\n";
    case kxTextFileType_Dos:
      return "\r\n";
    case kxTextFileType_Mac:
      return "\r";
  }
  KX_DCHECK_FAILED("kxT(\"bad buffer type in kxTextBuffer::GetEOL.\")");
  return "";
}

kxString kxTextBuffer::Translate(const kxString& text, kxTextFileType type) {
  if (type == kxTextFileType_None || text.IsEmpty()) return text;
  const kxString eol = GetEOL(type);
  kxString result;
  result.EnsureBufferSize(text.Length() + 1, false);
  for (uint32 i = 0; i < text.Length(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      result += eol;
    } else if (c == '\r') {
      // A CR directly followed by LF is one line end, so the LF is skipped here: "a\r\nb\rc"
      // becomes "a\nb\nc" for Unix. An LF followed by CR still counts as two.
      if (i + 1 < text.Length() && text[i + 1] == '\n') ++i;
      result += eol;
    } else {
      result += c;
    }
  }
  return result;
}

bool kxTextBuffer::Create(const kxString& name) {
  m_name = name;
  return Create();
}

bool kxTextBuffer::Create() {
  if (m_name.IsEmpty()) KX_ASSERT_FAILED("!m_strBufferName.IsEmpty()");
  if (OnExists()) return false;
  if (!OnOpen(m_name, WriteAccess)) return false;
  // Opening for writing is what makes the buffer exist; nothing is written, and m_opened is not
  // set.
  OnClose();
  return true;
}

bool kxTextBuffer::Open(const kxString& name) {
  m_name = name;
  return Open();
}

bool kxTextBuffer::Open() {
  if (m_name.IsEmpty()) KX_ASSERT_FAILED("!m_strBufferName.IsEmpty()");
  if (!OnOpen(m_name, ReadAccess)) return false;
  m_opened = OnRead();
  OnClose();
  return m_opened;
}

bool kxTextBuffer::Close() {
  Clear();
  m_opened = false;
  return true;
}

kxTextFileType kxTextBuffer::GuessType() const {
  if (!m_opened) KX_ASSERT_FAILED("IsOpened()");
  const uint32 count = GetLineCount() / 3;
  // Below nine lines scan is 0 (8 / 3 = 2, 2 / 3 = 0), so nothing is counted and the result is
  // typeDefault.
  const uint32 scan = count > 30 ? 10 : count / 3;
  uint32 counts[4] = {0, 0, 0, 0};
  CountTypes(m_types, 0, scan, counts);
  CountTypes(m_types, (count - scan) / 2, (count + scan) / 2, counts);
  CountTypes(m_types, count - scan, count, counts);
  const uint32 unix = counts[kxTextFileType_Unix];
  const uint32 dos = counts[kxTextFileType_Dos];
  const uint32 mac = counts[kxTextFileType_Mac];
  if (scan != 0 && unix == 0 && dos == 0 && mac == 0) {
    kxLogWarning("'%s' is probably a binary buffer.", m_name.c_str());
    return typeDefault;
  }
  if (dos > unix) return Larger(dos, kxTextFileType_Dos, mac, kxTextFileType_Mac);
  if (dos < unix) return Larger(unix, kxTextFileType_Unix, mac, kxTextFileType_Mac);
  // Here dos equals unix, so comparing mac with one of them is enough: 3, 3 and 4 give Mac, 3, 3
  // and 2 give the default.
  return mac > dos ? kxTextFileType_Mac : typeDefault;
}

// True as soon as the last line is the current one, not after it: with 5 lines, at index 4. The
// empty buffer is tested first because it has no last index.
bool kxTextBuffer::Eof() const { return GetLineCount() == 0 || m_current == GetLineCount() - 1; }

kxString& kxTextBuffer::GetFirstLine() {
  m_current = 0;
  return m_lines[m_current];
}

kxString& kxTextBuffer::GetNextLine() { return m_lines[++m_current]; }

kxString& kxTextBuffer::GetPrevLine() {
  if (m_current == 0) {
    KX_ASSERT_FAILED("m_nCurLine > 0");
  } else {
    --m_current;
  }
  return m_lines[m_current];
}

kxString& kxTextBuffer::GetLastLine() {
  m_current = GetLineCount() > 0 ? GetLineCount() - 1 : 0;
  return m_lines[m_current];
}

void kxTextBuffer::AddLine(const kxString& text, kxTextFileType type) {
  InsertLine(text, GetLineCount(), type);
}

void kxTextBuffer::InsertLine(const kxString& text, uint32 index, kxTextFileType type) {
  // The array copies C texts; the line is then assigned whole, so that bytes
  // after a NUL are kept.
  if (!m_lines.AddItem("", static_cast<int32>(index))) return;
  m_lines[static_cast<int32>(index)] = text;
  m_types.AddItem(type, static_cast<int32>(index));
}

void kxTextBuffer::RemoveLine(uint32 index) {
  m_lines.RemoveIndex(static_cast<int32>(index));
  m_types.RemoveIndex(static_cast<int32>(index));
}

void kxTextBuffer::Clear() {
  m_lines.MakeEmpty();
  m_types.MakeEmpty();
  m_current = 0;
}
