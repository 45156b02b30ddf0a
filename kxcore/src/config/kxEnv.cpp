#include "kxcore/kxEnv.h"

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The mark that closes a reference opened at position start, or 0 for a bare
// $NAME. Moves start onto an opening bracket.
char ClosingMark(const kxString& text, uint32* start) {
  if (text[*start] == '%') return '%';
  uint32 next = *start + 1;
  if (next >= text.Length()) return 0;
  if (text[next] == '(' || text[next] == '{') {
    *start = next;
    return text[next] == '(' ? ')' : '}';
  }
  return 0;
}

// Appends the expansion of the reference at position n and returns the
// position after it.
uint32 ExpandReference(const kxString& text, uint32 n, kxString* out) {
  uint32 pos = n;
  const char close = ClosingMark(text, &pos);
  uint32 end = pos + 1;
  while (end < text.Length() && IsNameChar(text[end])) ++end;
  const kxString name = text.Substring(pos + 1, end);
  kxString value;
  const bool found = !name.IsEmpty() && kxGetEnv(name, &value);
  if (found) {
    *out += value;
  } else {
    if (close == ')' || close == '}') *out += '$';
    *out += text[pos];
    *out += name;
  }
  if (close != 0 && end < text.Length() && text[end] == close) {
    if (!found) *out += close;
    ++end;
  }
  return end;
}

}  // namespace

kxString kxExpandEnvVars(const kxString& text) {
  kxString out;
  out.EnsureBufferSize(text.Length() + 1, false);
  uint32 n = 0;
  while (n < text.Length()) {
    const char c = text[n];
    if (c == '$' || c == '%') {
      n = ExpandReference(text, n, &out);
    } else if (c == '\\' && n + 1 < text.Length() && (text[n + 1] == '$' || text[n + 1] == '%')) {
      out += text[n + 1];
      n += 2;
    } else {
      out += c;
      ++n;
    }
  }
  return out;
}
