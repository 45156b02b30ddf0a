// Why a file could not be read or written, in the user's words, for the
// messages that name the file.
#ifndef MELVANE_CORE_FILES_FILEFAILURE_H
#define MELVANE_CORE_FILES_FILEFAILURE_H

#include <wx/string.h>

// Why `path` cannot be opened for reading, looked up on the file system:
// a folder, pipe, device or socket, missing, not readable; a general reason
// otherwise.
wxString ReadFailureReason(const wxString& path);
// The message for a file at `path` that could not be opened for reading:
// its name, then on a line of its own why (ReadFailureReason).
wxString OpenFailureMessage(const wxString& path);
// Why a write to `path` failed, from the system's error number (errno) of the
// failure and what is at `path`: no permission (a write-protected file or a
// place the user may not write in), disk full, read-only disk, file too
// large, missing folder or a folder that takes no new files.
wxString WriteFailureReason(int error, const wxString& path);

#endif  // MELVANE_CORE_FILES_FILEFAILURE_H
