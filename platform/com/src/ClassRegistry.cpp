/*
 * Looks a class up in registration text by walking the stream line by line and comparing parsed
 * identifiers. FindClassLibrary trims a line, cuts off its fixed-width head for ParseGuid and
 * takes the trimmed remainder as the path. Nothing is kept between calls, so a search starts
 * wherever the given stream stands.
 */
#include "ClassRegistry.h"

#include <array>
#include <cstddef>

namespace melcom {
namespace {

// 32 hex digits, 4 dashes and 2 braces.
constexpr size_t kGuidTextLength = 38;  // {8-4-4-4-12}
constexpr std::array<size_t, 4> kDashPositions = {9, 14, 19, 24};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits from text at position; false on a non-digit.
bool ReadHex(std::string_view text, size_t position, size_t digits, uint32_t& value) {
  // Does no bounds check: the caller must have made sure that position + digits lies within text.
  value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int digit = HexValue(text[position + i]);
    if (digit < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<GUID> ParseGuid(std::string_view text) {
  // The length test comes first because front and back need a non-empty view, and the fixed
  // offsets below rely on exactly 38 characters.
  if (text.size() != kGuidTextLength || text.front() != '{' || text.back() != '}') {
    return std::nullopt;
  }
  for (size_t dash : kDashPositions) {
    if (text[dash] != '-') return std::nullopt;
  }
  GUID guid{};
  uint32_t part = 0;
  if (!ReadHex(text, 1, 8, guid.data1)) return std::nullopt;
  if (!ReadHex(text, 10, 4, part)) return std::nullopt;
  guid.data2 = static_cast<uint16_t>(part);
  if (!ReadHex(text, 15, 4, part)) return std::nullopt;
  guid.data3 = static_cast<uint16_t>(part);
  // The last eight bytes are written as 2 + 6 bytes around the fourth dash.
  constexpr std::array<size_t, 8> kBytePositions = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < kBytePositions.size(); ++i) {
    if (!ReadHex(text, kBytePositions[i], 2, part)) return std::nullopt;
    guid.data4[i] = static_cast<uint8_t>(part);
  }
  return guid;
}

std::optional<std::string> FindClassLibrary(std::istream& registry, const GUID& classId) {
  std::string line;
  while (std::getline(registry, line)) {
    const std::string_view entry = Trim(line);
    // The size test also keeps entry[kGuidTextLength] below in range.
    if (entry.empty() || entry.front() == '#' || entry.size() <= kGuidTextLength) continue;
    const std::optional<GUID> id = ParseGuid(entry.substr(0, kGuidTextLength));
    const std::string_view path = Trim(entry.substr(kGuidTextLength));
    // A blank must follow the closing brace; blanks inside the path are kept.
    if (!id || path.empty() || !IsBlank(entry[kGuidTextLength])) continue;
    if (*id == classId) return std::string(path);
  }
  return std::nullopt;
}

}  // namespace melcom
