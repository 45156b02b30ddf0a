// The texts of a number field: how a value is written in each format and
// read back, and the step a wheel notch makes. Numbers are written and read
// with a decimal point whatever the user's locale, so the same value always
// reads the same. No window needed.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_NUMBERTEXT_H
#define MELVANE_UI_CONTROLS_GEOMETRY_NUMBERTEXT_H

#include <wx/string.h>

#include <optional>

enum NumberFormat {
  kNumberOneDecimal = 0,     // "%.1f"
  kNumberTwoDecimals = 1,    // "%.2f"
  kNumberThreeDecimals = 2,  // "%.3f"
  kNumberInteger = 3,        // "%d" of the value truncated
  kNumberPan = 4,            // read "Mid", "L12.5", "R3"; written "%.1f"
};

// The value of a field's text; nothing when it is not a number.
std::optional<double> ReadNumberText(const wxString& text, int format);
wxString WriteNumberText(double value, int format);
// The text after one wheel notch: `step` added (towards the user) or taken
// away, limited to [minimum, maximum]. Nothing when step is 0 or the text is
// not a number.
std::optional<wxString> StepNumberText(const wxString& text, double step, double minimum,
                                       double maximum, int format, bool towardsUser);

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_NUMBERTEXT_H
