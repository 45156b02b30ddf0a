// The articulation values the Tesk 4.4 handset player plays unchanged: a
// fixed setting, a bound or a pair of settings per template. Comparisons are
// exact on the stored double. No window needed.
#ifndef MELVANE_UI_EDITOR_MODEL_TESKLIMITS_H
#define MELVANE_UI_EDITOR_MODEL_TESKLIMITS_H

#include <sonakit/cDlsTesk.h>

#include <vector>

// The longest wave, in sample frames, that the player takes.
inline constexpr int TeskWaveFrameLimit = cDLSTESK_MAX_FRAMES;
// A wave the player cannot take.
bool IsTeskWaveTooLong(int sampleFrames);

// The art ids the player limits, in the order the editor colours them.
const std::vector<int>& TeskLimitedArticulations();
bool IsTeskLimited(int artId);
// True for every art id the player does not limit.
bool IsWithinTeskLimits(int artId, double value);
// x to the nearest whole number, an exact half going down.
double NearestHalfDown(double x);

#endif  // MELVANE_UI_EDITOR_MODEL_TESKLIMITS_H
