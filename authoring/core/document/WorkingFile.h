// A working file of the program: a file of its own in the user's cache
// folder, named uniquely for this process, rewritten whole at every write
// and removed when the object goes. Never in the current folder.
#ifndef MELVANE_CORE_DOCUMENT_WORKINGFILE_H
#define MELVANE_CORE_DOCUMENT_WORKINGFILE_H

#include <wx/string.h>

#include <cstdint>

class WorkingFile {
 public:
  // `baseName` and `extension` (with its dot) frame the unique name.
  WorkingFile(const wxString& baseName, const wxString& extension);
  ~WorkingFile();

  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;

  // Replaces the file's content through a temporary file beside it; false,
  // with the file as it was, when that fails.
  bool Write(const uint8_t* bytes, uint32_t size);
  // Empty until the first write.
  const wxString& GetPath() const { return m_path; }

  // The user's cache folder for the program ($XDG_CACHE_HOME/melvane, else
  // ~/.cache/melvane, else one below the temporary folder), created private
  // to the user when missing; empty when it cannot be made.
  static wxString Folder();

 private:
  wxString m_baseName;
  wxString m_extension;
  wxString m_path;
};

#endif  // MELVANE_CORE_DOCUMENT_WORKINGFILE_H
