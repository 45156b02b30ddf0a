#include "frame/HelpBook.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpfrm.h>

namespace {

// The book's pages are read as "book.htb#zip:page.html", which only the
// archive handler understands.
void RegisterArchiveHandler() {
  static bool registered = false;
  if (registered) return;
  wxFileSystem::AddHandler(new wxArchiveFSHandler);
  registered = true;
}

// Lays out `window` and every window inside it that has a sizer, outer
// windows first.
void LayOutWithin(wxWindow* window) {
  if (window->GetSizer() != nullptr) window->Layout();
  for (wxWindow* child : window->GetChildren()) LayOutWithin(child);
}

// The help frame is laid out before it is first shown, in its final size.
// Otherwise the toolkit first lays the frame out a sliver wide while it
// waits for the window manager's borders (the main frame does the same
// against that), and it shows the pages of the index and the search with
// their lists still at their tiny first sizes; the toolbar and the lists'
// scroll bars are given negative sizes, and the toolkit warns on the
// terminal.
class HelpBookController final : public wxHtmlHelpController {
 protected:
  wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
    wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
    frame->SetClientSize(frame->GetClientSize());
    LayOutWithin(frame);
    return frame;
  }
};

}  // namespace

std::unique_ptr<wxHtmlHelpController> OpenHelpBook(const wxString& path) {
  RegisterArchiveHandler();
  auto help = std::make_unique<HelpBookController>();
  help->AddBook(wxFileName(path));
  return help;
}
