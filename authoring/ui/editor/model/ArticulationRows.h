// The editor's 57 articulation rows: which template each row edits, on which
// notebook page and where, and how its slider position, the value stored in
// the document (in the document's unit) and the text of its field turn into
// one another. No window needed.
#ifndef MELVANE_UI_EDITOR_MODEL_ARTICULATIONROWS_H
#define MELVANE_UI_EDITOR_MODEL_ARTICULATIONROWS_H

#include <wx/string.h>

#include <optional>
#include <vector>

inline constexpr int kArticulationRowCount = 57;
// Sliders and value fields carry the window id art id + this offset.
inline constexpr int kArticulationIdOffset = 30;

enum ArticulationPage {
  kVolumeEgPage = 0,
  kPitchEgPage,
  kModulationLfoPage,
  kVibratoLfoPage,
  kFilterPage,
  kAdvancedPage,
  kOutputPage,
  kArticulationPageCount,
};

// How a row turns slider positions into values and texts.
enum class ArticulationKind {
  None,  // hidden rows: never filled nor stored
  Time,
  Sustain,
  TimeCents,
  LfoFrequency,
  LfoDelay,
  LfoGain,
  Pitch,
  FcModulation,
  InitialFc,
  Resonance,
  Gain,
  Rpn2ToKey,
  KeyToPitch,
  Rpn1ToPitch,
  Pan,
  Cc10Pan,
  Send,
};

// Where a row's four controls stand on its page.
enum class RowColumns {
  Standard,        // label at x 10, slider 123, field 323, unit 371
  EnvelopeBeside,  // beside the envelope graph: 0, 73, 273, 321
  EnvelopeBelow,   // below the envelope graph: 50, 163, 363, 411
};

struct ArticulationRow {
  int artId;  // 1..57
  ArticulationPage page;
  const char* label;
  const char* unit;
  int sliderMax;  // the slider runs from 0
  ArticulationKind kind;
  bool hidden;
  RowColumns columns;
  int y;  // the row's top on its page, in design pixels; unused for hidden rows
};

// The rows in creation order: by page, in their order on the page.
const std::vector<ArticulationRow>& ArticulationRows();
// The row of an art id, or null.
const ArticulationRow* FindArticulationRow(int artId);
// The art ids in the order the articulation page is filled.
const std::vector<int>& ArticulationFillOrder();
const char* ArticulationPageTitle(ArticulationPage page);

// Design rectangles of a row's controls, in pixels of the page.
struct RowRect {
  int x, y, width, height;
};
struct RowGeometry {
  RowRect label, slider, field, unit;
};
RowGeometry ArticulationRowGeometry(const ArticulationRow& row);

// Truncation toward zero that forgives the last bit of a decimal product
// (0.29 x 1000 is 290, not 289).
int TruncatePosition(double value);

// The value a slider position stands for, in the document's unit.
double ValueFromPosition(ArticulationKind kind, int position);
// The slider position that shows a stored value (before the slider's own
// clamping).
int PositionFromValue(ArticulationKind kind, double value);
// The field's text for a stored value.
wxString ValueText(ArticulationKind kind, double value);
// Pan positions: "Mid" for exactly 0, "L12.5" left, "R12.5" right.
wxString PanText(double value);
// Seconds of an envelope time slider: milliseconds up to 4 s, then
// hundredths up to 40 s at 7600.
double EgTimeFromPosition(int position);

// What a typed number stores: nothing outside the kind's typed range (both
// ends included); pitch rows take semitones and store cents.
std::optional<double> StoredFromTyped(ArticulationKind kind, double typed);

// The wheel range of a row's value field (NumberTextCtrl::SetRange).
struct FieldRange {
  double step, minimum, maximum;
  int format;
};
std::optional<FieldRange> ArticulationFieldRange(const ArticulationRow& row);

// Where the envelope graphs take their values from a slider position: the
// times as p / 7600, sustain as p / 1000, release as 1 - p / 7600.
double EnvelopeTimeFraction(int position);
double EnvelopeSustainFraction(int position);
double EnvelopeReleaseFraction(int position);
// The slider position an envelope graph's drag gives (segment 0 delay ..
// 5 release, value 0..1).
int PositionFromEnvelope(int segment, double value);

#endif  // MELVANE_UI_EDITOR_MODEL_ARTICULATIONROWS_H
