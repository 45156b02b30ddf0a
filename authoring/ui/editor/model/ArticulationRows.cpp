#include "editor/model/ArticulationRows.h"

#include <cmath>

namespace {

using K = ArticulationKind;
using C = RowColumns;

// clang-format off
const std::vector<ArticulationRow> kRows = {
    // art id, page, label, unit, slider max, kind, hidden, columns, y
    {5, kVolumeEgPage, "Delay Time", "sec", 7600, K::Time, false, C::EnvelopeBeside, 20},
    {6, kVolumeEgPage, "Attack Time", "sec", 7600, K::Time, false, C::EnvelopeBeside, 40},
    {7, kVolumeEgPage, "Hold Time", "sec", 7600, K::Time, false, C::EnvelopeBeside, 60},
    {8, kVolumeEgPage, "Decay Time", "sec", 7600, K::Time, false, C::EnvelopeBeside, 80},
    {9, kVolumeEgPage, "Sustain Level", "%", 1000, K::Sustain, false, C::EnvelopeBeside, 100},
    {10, kVolumeEgPage, "Release Time", "sec", 7600, K::Time, false, C::EnvelopeBeside, 120},
    {11, kVolumeEgPage, "Shutdown Time", "sec", 7600, K::Time, false, C::EnvelopeBelow, 170},
    {12, kVolumeEgPage, "Velocity to Attack", "Time cents", 6000, K::TimeCents, false, C::EnvelopeBelow, 190},
    {13, kVolumeEgPage, "Key to Decay", "Time cents", 6000, K::TimeCents, false, C::EnvelopeBelow, 210},
    {14, kVolumeEgPage, "Key to Hold", "Time cents", 6000, K::TimeCents, false, C::EnvelopeBelow, 230},
    {15, kPitchEgPage, "Delay Time", "sec", 7600, K::Time, false, C::EnvelopeBeside, 20},
    {16, kPitchEgPage, "Attack Time", "sec", 7600, K::Time, false, C::EnvelopeBeside, 40},
    {17, kPitchEgPage, "Hold Time", "sec", 7600, K::Time, false, C::EnvelopeBeside, 60},
    {18, kPitchEgPage, "Decay Time", "sec", 7600, K::Time, false, C::EnvelopeBeside, 80},
    {19, kPitchEgPage, "Sustain Level", "%", 1000, K::Sustain, false, C::EnvelopeBeside, 100},
    {20, kPitchEgPage, "Release Time", "sec", 7600, K::Time, false, C::EnvelopeBeside, 120},
    {51, kPitchEgPage, "Pitch range", "S/Tones", 2400, K::Pitch, false, C::EnvelopeBelow, 170},
    {21, kPitchEgPage, "Velocity to Attack", "Time cents", 6000, K::TimeCents, false, C::EnvelopeBelow, 190},
    {22, kPitchEgPage, "Key to Decay", "Time cents", 6000, K::TimeCents, false, C::EnvelopeBelow, 210},
    {23, kPitchEgPage, "Key to Hold", "Time cents", 6000, K::TimeCents, false, C::EnvelopeBelow, 230},
    {1, kModulationLfoPage, "Freq", "Hz", 1990, K::LfoFrequency, false, C::Standard, 10},
    {2, kModulationLfoPage, "Delay", "sec", 9990, K::LfoDelay, false, C::Standard, 30},
    {35, kModulationLfoPage, "Vol Range", "dB", 120, K::LfoGain, false, C::Standard, 50},
    {48, kModulationLfoPage, "Pitch Range", "S/Tones", 2400, K::Pitch, false, C::Standard, 70},
    {36, kModulationLfoPage, "MW to Gain", "dB", 120, K::LfoGain, false, C::Standard, 100},
    {49, kModulationLfoPage, "MW to Pitch", "S/Tones", 2400, K::Pitch, false, C::Standard, 120},
    {37, kModulationLfoPage, "Chan. Press. to Gain", "dB", 120, K::LfoGain, false, C::Standard, 140},
    {50, kModulationLfoPage, "Chan. Press. to Pitch", "S/Tones", 2400, K::Pitch, false, C::Standard, 160},
    {30, kModulationLfoPage, "Chan. Press. to Fc", "Cents", 25600, K::FcModulation, false, C::Standard, 180},
    {3, kVibratoLfoPage, "Freq", "Hz", 1990, K::LfoFrequency, false, C::Standard, 10},
    {4, kVibratoLfoPage, "Delay", "sec", 9990, K::LfoDelay, false, C::Standard, 30},
    {45, kVibratoLfoPage, "Pitch Range", "S/Tones", 2400, K::Pitch, false, C::Standard, 50},
    {46, kVibratoLfoPage, "MW to Pitch", "S/Tones", 2400, K::Pitch, false, C::Standard, 80},
    {47, kVibratoLfoPage, "Chan. Press. to Pitch", "S/Tones", 2400, K::Pitch, false, C::Standard, 100},
    {26, kFilterPage, "Initial Fc", "Cents", 6386, K::InitialFc, false, C::Standard, 30},
    {27, kFilterPage, "Resonance", "dB", 225, K::Resonance, false, C::Standard, 50},
    {28, kFilterPage, "Mod LFO to Fc", "Cents", 25600, K::FcModulation, false, C::Standard, 70},
    {29, kFilterPage, "Mod LFO CC1 to Fc", "Cents", 25600, K::FcModulation, false, C::Standard, 90},
    {31, kFilterPage, "Pitch Envelope to Fc", "Cents", 25600, K::FcModulation, false, C::Standard, 110},
    {32, kFilterPage, "Key Velocity to Fc", "Cents", 25600, K::FcModulation, false, C::Standard, 130},
    {33, kFilterPage, "Key Number to Fc", "Cents", 25600, K::FcModulation, false, C::Standard, 150},
    {34, kAdvancedPage, "Vol EG to Gain", "Crounch", 127, K::None, true, C::Standard, 0},
    {42, kAdvancedPage, "Pitch Wheel RPN0 to Pitch", "S/Tones", 127, K::None, true, C::Standard, 0},
    {24, kAdvancedPage, "MIDI Note to Key", "Crounch", 127, K::None, true, C::Standard, 0},
    {25, kAdvancedPage, "RPN2 to Key", "Cents", 6400, K::Rpn2ToKey, false, C::Standard, 10},
    {38, kAdvancedPage, "Velocity to Gain", "dB", 960, K::Gain, false, C::Standard, 30},
    {39, kAdvancedPage, "MIDI CC7 to Gain", "dB", 960, K::Gain, true, C::Standard, 0},
    {40, kAdvancedPage, "MIDI CC11 to Gain", "dB", 960, K::Gain, true, C::Standard, 0},
    {43, kAdvancedPage, "Key Number to Pitch", "Cents", 12800, K::KeyToPitch, false, C::Standard, 50},
    {44, kAdvancedPage, "RPN1 to Pitch", "Cents", 100, K::Rpn1ToPitch, false, C::Standard, 70},
    {41, kOutputPage, "Tuning", "S/Tones", 2400, K::Pitch, false, C::Standard, 10},
    {52, kOutputPage, "Panoramic", "%", 1000, K::Pan, false, C::Standard, 30},
    {53, kOutputPage, "CC10 to Panoramic", "%", 1016, K::Cc10Pan, false, C::Standard, 50},
    {55, kOutputPage, "Default Reverb Send", "%", 1000, K::Send, false, C::Standard, 70},
    {54, kOutputPage, "CC91 to Reverb Send", "%", 1000, K::Send, false, C::Standard, 90},
    {57, kOutputPage, "Default Chorus Send", "%", 1000, K::Send, false, C::Standard, 110},
    {56, kOutputPage, "CC93 to Chorus Send", "%", 1000, K::Send, false, C::Standard, 130},
};

const std::vector<int> kFillOrder = {
    5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 51, 15, 16, 17, 18, 19, 20, 21, 22, 23,
    1, 2, 35, 48, 36, 49, 37, 50, 30, 4, 3, 45, 46, 47, 26, 27, 28, 29, 31, 32, 33,
    25, 38, 39, 40, 43, 44, 41, 52, 53, 55, 54, 57, 56};
// clang-format on

const char* const kPageTitles[kArticulationPageCount] = {
    "Volume EG", "Pitch EG", "Modulation LFO", "Vibrato LFO", "Filter", "Advanced", "Output"};

struct Columns {
  int label, labelWidth, slider, field, unit;
};

Columns ColumnsOf(RowColumns columns) {
  switch (columns) {
    case RowColumns::EnvelopeBeside:
      return {0, 70, 73, 273, 321};
    case RowColumns::EnvelopeBelow:
      return {50, 110, 163, 363, 411};
    case RowColumns::Standard:
      break;
  }
  return {10, 110, 123, 323, 371};
}

bool IsShortUnit(const char* unit) {
  const wxString text(unit);
  return text == "Hz" || text == "sec" || text == "dB" || text == "%";
}

// What a kind's value field takes: the typed range (both ends included)
// and the wheel (step and format; a step of 0 is no wheel).
struct KindRange {
  double minimum, maximum;
  double step;
  int format;
};

KindRange KindRangeOf(ArticulationKind kind) {
  switch (kind) {
    case K::Time:
      return {0, 40, 0.001, 2};
    case K::Sustain:
      return {0, 100, 0.1, 0};
    case K::TimeCents:
      return {0, 6000, 1, 3};
    case K::LfoFrequency:
      return {0.1, 20, 0.01, 1};
    case K::LfoDelay:
      return {0.01, 10, 0.001, 2};
    case K::LfoGain:
      return {0, 12, 0.1, 1};
    case K::Pitch:
      return {-12, 12, 0.01, 1};
    case K::FcModulation:
      return {-12800, 12800, 1, 3};
    case K::InitialFc:
      return {5535, 11921, 1, 3};
    case K::Resonance:
      return {0, 22.5, 0.1, 0};
    case K::Gain:
      return {-96, 0, 0.1, 0};
    case K::Rpn2ToKey:
      return {0, 6400, 1, 3};
    case K::KeyToPitch:
      return {0, 12800, 1, 3};
    case K::Rpn1ToPitch:
      return {0, 100, 1, 3};
    case K::Pan:
      return {-50, 50, 0.1, 4};
    case K::Cc10Pan:
      return {-50.8, 50.8, 0, 0};
    case K::Send:
      return {0, 100, 0.1, 0};
    case K::None:
      break;
  }
  return {1, 0, 0, 0};  // accepts nothing
}

wxString Decimals(double value, int precision) { return wxString::FromCDouble(value, precision); }
wxString Whole(double value) { return wxString::Format("%d", TruncatePosition(value)); }

}  // namespace

const std::vector<ArticulationRow>& ArticulationRows() { return kRows; }

const ArticulationRow* FindArticulationRow(int artId) {
  for (const ArticulationRow& row : kRows) {
    if (row.artId == artId) return &row;
  }
  return nullptr;
}

const std::vector<int>& ArticulationFillOrder() { return kFillOrder; }

const char* ArticulationPageTitle(ArticulationPage page) { return kPageTitles[page]; }

RowGeometry ArticulationRowGeometry(const ArticulationRow& row) {
  const Columns columns = ColumnsOf(row.columns);
  const int unitWidth = IsShortUnit(row.unit) ? 35 : 60;
  return {{columns.label, row.y, columns.labelWidth, 20},
          {columns.slider, row.y, 200, 20},
          {columns.field, row.y, 45, 20},
          {columns.unit, row.y + 3, unitWidth, 20}};
}

int TruncatePosition(double value) {
  constexpr double kForgiven = 1e-9;
  return static_cast<int>(std::trunc(value + (value < 0 ? -kForgiven : kForgiven)));
}

double EgTimeFromPosition(int position) {
  if (position <= 4000) return position * 0.001;
  return 4 + (position - 4000) * 0.01;
}

double ValueFromPosition(ArticulationKind kind, int p) {
  switch (kind) {
    case K::Time:
      return EgTimeFromPosition(p);
    case K::Sustain:
      return p * 0.1;
    case K::LfoFrequency:
      return p * 0.01 + 0.1;
    case K::LfoDelay:
      return p * 0.001 + 0.01;
    case K::LfoGain:
      return p * 0.1;
    case K::Pitch:
      return p - 1200;
    case K::FcModulation:
      return p - 12800;
    case K::InitialFc:
      return p + 5535;
    case K::Resonance:
      return p * 0.1;
    case K::Gain:
      return (p - 960) * 0.1;
    case K::Pan:
      return p * 0.1 - 50;
    case K::Cc10Pan:
      return p * 0.1 - 50.8;
    case K::Send:
      return p * 0.1;
    case K::TimeCents:
    case K::Rpn2ToKey:
    case K::KeyToPitch:
    case K::Rpn1ToPitch:
    case K::None:
      break;
  }
  return p;
}

int PositionFromValue(ArticulationKind kind, double v) {
  switch (kind) {
    case K::Time:
      return v <= 4 ? TruncatePosition(v * 1000) : TruncatePosition((v - 4) * 100 + 4000);
    case K::Sustain:
    case K::LfoGain:
    case K::Resonance:
    case K::Send:
      return TruncatePosition(v * 10);
    case K::LfoFrequency:
      return TruncatePosition(v * 100) - 10;
    case K::LfoDelay:
      return TruncatePosition(v * 1000) - 10;
    case K::Pitch:
      return TruncatePosition(v) + 1200;
    case K::FcModulation:
      return TruncatePosition(v) + 12800;
    case K::InitialFc:
      return TruncatePosition(v - 5535);
    case K::Gain:
      return TruncatePosition((v + 96) * 10);
    case K::Pan:
      return TruncatePosition((v + 50) * 10);
    case K::Cc10Pan:
      return TruncatePosition((v + 50.8) * 10);
    case K::TimeCents:
    case K::Rpn2ToKey:
    case K::KeyToPitch:
    case K::Rpn1ToPitch:
    case K::None:
      break;
  }
  return TruncatePosition(v);
}

wxString PanText(double value) {
  if (value == 0) return "Mid";
  return value < 0 ? "L" + Decimals(-value, 1) : "R" + Decimals(value, 1);
}

wxString ValueText(ArticulationKind kind, double v) {
  switch (kind) {
    case K::Time:
    case K::LfoDelay:
      return Decimals(v, 3);
    case K::Sustain:
    case K::LfoGain:
    case K::Resonance:
    case K::Gain:
    case K::Send:
      return Decimals(v, 1);
    case K::LfoFrequency:
      return Decimals(v, 2);
    case K::Pitch:
      return Decimals(v * 0.01, 2);
    case K::Pan:
    case K::Cc10Pan:
      return PanText(v);
    case K::TimeCents:
    case K::FcModulation:
    case K::InitialFc:
    case K::Rpn2ToKey:
    case K::KeyToPitch:
    case K::Rpn1ToPitch:
    case K::None:
      break;
  }
  return Whole(v);
}

std::optional<double> StoredFromTyped(ArticulationKind kind, double typed) {
  const KindRange range = KindRangeOf(kind);
  if (!(range.minimum <= typed && typed <= range.maximum)) return std::nullopt;
  return kind == K::Pitch ? typed * 100 : typed;
}

std::optional<FieldRange> ArticulationFieldRange(const ArticulationRow& row) {
  const KindRange range = KindRangeOf(row.kind);
  if (range.step == 0) return std::nullopt;
  // "Vol Range" shows whole decibels; the other gain rows one decimal.
  const int format = row.artId == 35 ? 0 : range.format;
  return FieldRange{range.step, range.minimum, range.maximum, format};
}

double EnvelopeTimeFraction(int position) { return position / 7600.0; }
double EnvelopeSustainFraction(int position) { return position * 0.001; }
double EnvelopeReleaseFraction(int position) { return 1 - position / 7600.0; }

int PositionFromEnvelope(int segment, double value) {
  if (segment == 4) return TruncatePosition(value * 1000);
  if (segment == 5) return TruncatePosition(7600 - value * 7600);
  return TruncatePosition(value * 7600);
}
