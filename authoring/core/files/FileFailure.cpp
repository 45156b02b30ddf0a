#include "files/FileFailure.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>

namespace {

// What a name can be besides a file, and what a read of it is told.
struct NotAFile {
  int kind;  // wxFILE_EXISTS_*
  const char* reason;
};

constexpr NotAFile kNotFiles[] = {
    {wxFILE_EXISTS_DIR, wxTRANSLATE("It is a folder, not a file.")},
    {wxFILE_EXISTS_FIFO, wxTRANSLATE("It is a pipe (FIFO), not a file.")},
    {wxFILE_EXISTS_DEVICE, wxTRANSLATE("It is a device, not a file.")},
    {wxFILE_EXISTS_SOCKET, wxTRANSLATE("It is a socket, not a file.")},
};

// The folder a write to `path` goes into is there.
bool FolderExists(const wxString& path) {
  return wxFileName::DirExists(wxFileName(path).GetPath(wxPATH_GET_VOLUME));
}

// A file at `path` that the user may not write.
bool IsWriteProtectedFile(const wxString& path) {
  return wxFileName::FileExists(path) && !wxFileName::IsFileWritable(path);
}

}  // namespace

wxString ReadFailureReason(const wxString& path) {
  for (const NotAFile& other : kNotFiles) {
    if (wxFileName::Exists(path, other.kind)) return wxGetTranslation(other.reason);
  }
  if (!wxFileName::Exists(path)) return _("The file does not exist.");
  if (!wxFileName::IsFileReadable(path)) return _("You are not allowed to read it.");
  return _("It could not be read.");
}

wxString OpenFailureMessage(const wxString& path) {
  return wxString::Format(_("The %s could not be opened.\n"), path) + ReadFailureReason(path);
}

wxString WriteFailureReason(int error, const wxString& path) {
  switch (error) {
    case EACCES:
    case EPERM:
      if (IsWriteProtectedFile(path)) return _("The file is write-protected.");
      return _("You are not allowed to write there.");
    case EROFS:
      return _("The disk is read-only.");
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return _("There is not enough space on the disk.");
    case EFBIG:
      return _("The file is larger than the disk or the system allows.");
    case ENOENT:
    case ENOTDIR:
      // A folder of the system's (such as /proc) says a new file has no
      // place there.
      if (FolderExists(path)) return _("The folder does not take new files.");
      return _("The folder does not exist.");
    case EISDIR:
      return _("A folder has that name.");
    default:
      return error != 0 ? wxString::Format(_("The system says: %s."), wxSysErrorMsgStr(error))
                        : _("It could not be written.");
  }
}
