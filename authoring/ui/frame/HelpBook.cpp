#include "frame/HelpBook.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>

namespace {

// The book's pages are read as "book.htb#zip:page.html", which only the
// archive handler understands.
void RegisterArchiveHandler() {
  static bool registered = false;
  if (registered) return;
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  registered = true;
}

}  // namespace

std::unique_ptr<wxHtmlHelpController> OpenHelpBook(const wxString& path) {
  RegisterArchiveHandler();
  auto help = std::make_unique<wxHtmlHelpController>();
  help->AddBook(wxFileName(path));
  return help;
}
