// The one place where the toolkit's Unicode texts and the libraries' 8-bit
// texts meet. Library texts are UTF-8; a text read from a file that is not
// valid UTF-8 is taken as Latin-1, so no character is lost on the way.
#ifndef MELVANE_CORE_HUB_TEXTCROSSING_H
#define MELVANE_CORE_HUB_TEXTCROSSING_H

#include <kxcore/kxString.h>
#include <wx/string.h>

#include <string>

wxString ToWx(const char* text);
wxString ToWx(const char* text, size_t length);
wxString ToWx(const kxString& text);
// UTF-8 bytes of a toolkit text, for the libraries and file paths.
std::string ToUtf8(const wxString& text);
kxString ToKx(const wxString& text);

#endif  // MELVANE_CORE_HUB_TEXTCROSSING_H
