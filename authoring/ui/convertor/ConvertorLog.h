// The convertor's log field: each file's outcome in its colour, black for
// what is being done, dark green for success, red for failure.
#ifndef MELVANE_UI_CONVERTOR_CONVERTORLOG_H
#define MELVANE_UI_CONVERTOR_CONVERTORLOG_H

#include <wx/colour.h>
#include <wx/string.h>

class wxTextCtrl;

class ConvertorLog {
 public:
  static wxColour TextColour() { return wxColour(0, 0, 0); }
  static wxColour SuccessColour() { return wxColour(0, 128, 0); }
  static wxColour FailureColour() { return wxColour(255, 0, 0); }

  explicit ConvertorLog(wxTextCtrl* field) : m_field(field) {}

  // Appends `text` in `colour` at the end of the field.
  void Write(const wxString& text, const wxColour& colour = TextColour());
  // Shows the last line.
  void ScrollToEnd();

 private:
  wxTextCtrl* m_field;  // owned by its window parent
};

#endif  // MELVANE_UI_CONVERTOR_CONVERTORLOG_H
