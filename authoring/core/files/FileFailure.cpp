#include "files/FileFailure.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>

wxString ReadFailureReason(const wxString& path) {
  if (wxFileName::DirExists(path)) return _("It is a folder, not a file.");
  if (!wxFileName::Exists(path)) return _("The file does not exist.");
  if (!wxFileName::IsFileReadable(path)) return _("You are not allowed to read it.");
  return _("It could not be read.");
}

wxString WriteFailureReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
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
      return _("The folder does not exist.");
    case EISDIR:
      return _("A folder has that name.");
    default:
      return error != 0 ? wxString::Format(_("The system says: %s."), wxSysErrorMsgStr(error))
                        : _("It could not be written.");
  }
}
