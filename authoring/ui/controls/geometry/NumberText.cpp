#include "controls/geometry/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// std::from_chars and std::to_chars never look at the locale.
std::optional<double> ReadPlainNumber(const wxString& text) {
  std::string digits = text.Strip(wxString::both).ToStdString();
  if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
  double value = 0.0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

wxString WriteFixed(double value, int decimals) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? wxString(buffer, end - buffer) : wxString();
}

// "mid" in any case is 0, a leading "l" or "L" makes the rest negative, and
// another leading letter (as "R") leaves it positive; a text that already
// reads as a number (as a stepped "-0.1") is taken as it stands.
std::optional<double> ReadPanText(const wxString& text) {
  const wxString trimmed = text.Strip(wxString::both);
  if (trimmed.IsSameAs("mid", false)) return 0.0;
  if (std::optional<double> plain = ReadPlainNumber(trimmed)) return plain;
  if (trimmed.empty()) return std::nullopt;
  const std::optional<double> rest = ReadPlainNumber(trimmed.Mid(1));
  if (!rest) return std::nullopt;
  return (trimmed[0] == 'l' || trimmed[0] == 'L') ? -*rest : *rest;
}

}  // namespace

std::optional<double> ReadNumberText(const wxString& text, int format) {
  return format == kNumberPan ? ReadPanText(text) : ReadPlainNumber(text);
}

wxString WriteNumberText(double value, int format) {
  switch (format) {
    case kNumberTwoDecimals:
      return WriteFixed(value, 2);
    case kNumberThreeDecimals:
      return WriteFixed(value, 3);
    case kNumberInteger:
      return wxString::Format("%d", static_cast<int>(value));
    default:
      return WriteFixed(value, 1);
  }
}

std::optional<wxString> StepNumberText(const wxString& text, double step, double minimum,
                                       double maximum, int format, bool towardsUser) {
  if (step == 0.0) return std::nullopt;
  const std::optional<double> value = ReadNumberText(text, format);
  if (!value) return std::nullopt;
  const double stepped = *value + (towardsUser ? step : -step);
  return WriteNumberText(std::min(std::max(stepped, minimum), maximum), format);
}
