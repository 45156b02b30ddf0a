// Why a file could not be read or written, in the user's words, for the
// messages that name the file.
#ifndef MELVANE_CORE_FILES_FILEFAILURE_H
#define MELVANE_CORE_FILES_FILEFAILURE_H

#include <wx/string.h>

// Why `path` cannot be opened for reading, looked up on the file system:
// missing, a folder, not readable; a general reason otherwise.
wxString ReadFailureReason(const wxString& path);
// Why a write failed, from the system's error number (errno) of the failure:
// no permission, disk full, read-only disk, file too large, missing folder.
wxString WriteFailureReason(int error);

#endif  // MELVANE_CORE_FILES_FILEFAILURE_H
