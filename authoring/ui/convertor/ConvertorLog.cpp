#include "convertor/ConvertorLog.h"

#include <wx/textctrl.h>

void ConvertorLog::Write(const wxString& text, const wxColour& colour) {
  m_field->SetInsertionPointEnd();
  m_field->SetDefaultStyle(wxTextAttr(colour));
  m_field->AppendText(text);
}

void ConvertorLog::ScrollToEnd() { m_field->ShowPosition(m_field->GetLastPosition()); }
