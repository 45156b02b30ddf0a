// Melvane: the toolkit's entry runs the program's application object, whose
// OnInit is the program's start-up.
#include <wx/init.h>

#include "frame/AuthoringApp.h"

int main(int argc, char** argv) {
  wxApp::SetInstance(new AuthoringApp);
  return wxEntry(argc, argv);
}
