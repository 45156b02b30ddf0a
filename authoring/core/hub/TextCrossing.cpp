/*
 * Converts text between wxString and the libraries' byte strings.
 */
#include "hub/TextCrossing.h"

#include <cstring>

wxString ToWx(const char* text, size_t length) {
  if (text == nullptr || length == 0) return wxString();
  wxString utf8 = wxString::FromUTF8(text, length);
  // FromUTF8 gives an empty string for invalid UTF-8; as the input has at least one byte here, an
  // empty result means the decoding failed.
  if (!utf8.empty()) return utf8;
  return wxString(text, wxConvISO8859_1, length);
}

wxString ToWx(const char* text) {
  return text == nullptr ? wxString() : ToWx(text, std::strlen(text));
}

wxString ToWx(const kxString& text) { return ToWx(text.c_str(), text.Length()); }

std::string ToUtf8(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

kxString ToKx(const wxString& text) {
  const std::string bytes = ToUtf8(text);
  return kxString(bytes.data(), static_cast<uint32>(bytes.size()));
}
