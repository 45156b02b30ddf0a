#include "convertor/model/ConvertorRules.h"

#include <algorithm>

ConvertorFileKind ClassifyConvertorFile(const wxString& extension) {
  const wxString lower = extension.Lower();
  if (lower == "smf" || lower == "mid" || lower == "midi") return ConvertorFileKind::Song;
  if (lower == "xmf" || lower == "mxmf") return ConvertorFileKind::Xmf;
  return ConvertorFileKind::Unsupported;
}

bool IsDlsExtension(const wxString& extension) {
  const wxString lower = extension.Lower();
  return lower == "dls" || lower == "dlp";
}

bool IsSameDlsPath(const wxString& a, const wxString& b) { return a.Upper() == b.Upper(); }

wxString FileSizeText(uint64_t bytes) {
  const double kilobytes = static_cast<double>(bytes) / 1024.0;
  if (kilobytes >= 1.0)
    return wxString::Format("%llu Kb", static_cast<unsigned long long>(bytes / 1024));
  return wxString::Format("%.2f Kb", kilobytes);
}

wxString PositionText(uint64_t positionMs) {
  uint64_t minutes = positionMs / 60000;
  uint64_t seconds = (positionMs % 60000) / 1000;
  uint64_t tenths = (positionMs % 1000) / 100;
  if (minutes > 59) {
    minutes = 99;
    seconds = 99;
    tenths = 999;
  }
  return wxString::Format("%.2d'%.2d''%.1d", static_cast<int>(minutes), static_cast<int>(seconds),
                          static_cast<int>(tenths));
}

int SliderValueForPosition(uint64_t positionMs, int32_t durationMs) {
  if (durationMs <= 0) return 0;
  const double value = static_cast<double>(positionMs) * kSliderRange / durationMs;
  return static_cast<int>(std::min(value, static_cast<double>(kSliderRange)));
}

uint64_t PositionForSliderValue(int value, int32_t durationMs) {
  if (durationMs <= 0 || value <= 0) return 0;
  return static_cast<uint64_t>(value * 0.001 * durationMs);
}
