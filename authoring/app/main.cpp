// Melvane: the toolkit's entry runs the program's application object, whose
// OnInit is the program's start-up.
#include <melheap/HeapPages.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <csignal>
#include <cstdlib>

#include "convertor/model/ConvertorRules.h"
#include "files/WholeFile.h"
#include "frame/AuthoringApp.h"

namespace {

// The collection the editor opens from the command line: the last file
// named with a collection's extension; null when there is none.
const char* CommandLineCollection(int argc, char** argv) {
  const char* collection = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (IsDlsExtension(wxFileName(argv[i]).GetExt())) collection = argv[i];
  }
  return collection;
}

}  // namespace

int main(int argc, char** argv) {
  // A write beyond the file-size limit of the process fails (EFBIG) and the
  // save that made it says so, instead of the signal ending the program.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // Before the toolkit fills the heap: its start-up touches thousands of
  // small pages, each a fault of its own.
  melheap::UseLargeHeapPages();
  AuthoringApp::SetProgramEnvironment();
  // The memory for the collection is made ready while the window is built.
  if (const char* collection = CommandLineCollection(argc, argv))
    PrepareToReadWholeFile(collection);
  wxApp::SetInstance(new AuthoringApp);
  // The toolkit ends a program that could not start (no display) with -1.
  const int status = wxEntry(argc, argv);
  return status < 0 ? EXIT_FAILURE : status;
}
