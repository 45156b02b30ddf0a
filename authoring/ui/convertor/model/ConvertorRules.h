// The convertor's rules that need no window: which files its lists take, how
// sizes and play positions read, and how the position slider maps to time.
#ifndef MELVANE_UI_CONVERTOR_MODEL_CONVERTORRULES_H
#define MELVANE_UI_CONVERTOR_MODEL_CONVERTORRULES_H

#include <wx/string.h>

#include <cstdint>

// What the file list makes of a file, by its extension.
enum class ConvertorFileKind {
  Song,        // "smf", "mid", "midi": a Standard MIDI File to convert or play
  Xmf,         // "xmf", "mxmf": an XMF file to play or take apart
  Unsupported  // anything else: refused with a line in the log
};

// The extension is lower-cased, then compared exactly ("MID" is a song,
// "kar" is not).
ConvertorFileKind ClassifyConvertorFile(const wxString& extension);

// True for the extensions of DLS collections, "dls" and "dlp" in any case.
bool IsDlsExtension(const wxString& extension);

// Two paths of the DLS list name the same file when they are equal once both
// are upper-cased.
bool IsSameDlsPath(const wxString& a, const wxString& b);

// "%d Kb" with the whole kilobytes, or "%.2f Kb" below one kilobyte (512
// bytes read "0.50 Kb").
wxString FileSizeText(uint64_t bytes);

// The position display: minutes, seconds and tenths as "%.2d'%.2d''%.1d"
// (02'05''3 for 125 300 ms); from one hour on it reads 99'99''999.
wxString PositionText(uint64_t positionMs);
inline constexpr const char* kPositionResetText = "00'00''0";

// The position slider runs from 0 to kSliderRange over the song's duration.
inline constexpr int kSliderRange = 1000;
// The slider value for a position; 0 without a duration, kSliderRange at or
// past the end.
int SliderValueForPosition(uint64_t positionMs, int32_t durationMs);
// The position a slider value stands for; 0 without a duration.
uint64_t PositionForSliderValue(int value, int32_t durationMs);

#endif  // MELVANE_UI_CONVERTOR_MODEL_CONVERTORRULES_H
