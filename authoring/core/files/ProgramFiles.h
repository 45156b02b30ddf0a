// Where the program finds the files installed with it: its own folder (the
// synthesizer host), and the data folder beside it (help book, sample
// collection), which a copy in the current folder overrides.
#ifndef MELVANE_CORE_FILES_PROGRAMFILES_H
#define MELVANE_CORE_FILES_PROGRAMFILES_H

#include <wx/string.h>

// The folder of the running program.
wxString ProgramFolder();
// `relative` (a path with '/') in the current folder when it exists there,
// else in the program's data folder ("../share/melvane" from its folder, or
// its own folder in the build tree); the data-folder path when it exists
// nowhere, so the caller reports that path.
wxString ProgramDataFile(const wxString& relative);
// The sample collection offered at start and in the convertor.
wxString SampleCollectionPath();

#endif  // MELVANE_CORE_FILES_PROGRAMFILES_H
