// The program's help book: the HTML pages with their contents and index,
// packed into one zip file, read through the toolkit's archive file system.
#ifndef MELVANE_UI_FRAME_HELPBOOK_H
#define MELVANE_UI_FRAME_HELPBOOK_H

#include <wx/html/helpctrl.h>

#include <memory>

// A help controller over the book at `path`; it shows an empty window when
// the book cannot be read.
std::unique_ptr<wxHtmlHelpController> OpenHelpBook(const wxString& path);

#endif  // MELVANE_UI_FRAME_HELPBOOK_H
