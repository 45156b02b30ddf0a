// Melvane: the toolkit's entry starts the application object, whose OnInit
// runs the program's start-up.
#include <wx/init.h>

int main(int argc, char** argv) { return wxEntry(argc, argv); }
