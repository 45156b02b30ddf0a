#include "convertor/model/OutputFileNames.h"

#include <wx/filefn.h>
#include <wx/intl.h>

#include "hub/Prompts.h"

namespace {

// Any entry counts, so that a folder of that name is never written over.
bool FileExists(const wxFileName& file) { return file.Exists(); }

}  // namespace

wxFileName NumberedFileName(const wxFileName& file,
                            const std::function<bool(const wxFileName&)>& exists) {
  wxFileName numbered(file);
  for (unsigned long n = 1;; ++n) {
    numbered.SetName(wxString::Format("%s(%lu)", file.GetName(), n));
    if (!exists(numbered)) return numbered;
  }
}

wxFileName ConfirmOutputFile(const wxFileName& file) {
  if (!FileExists(file)) return file;
  if (wxDirExists(file.GetFullPath())) return NumberedFileName(file, FileExists);
  const wxString question = wxString::Format(
      _("The %s already exists. Do you want to replace it ?\nPress No to save a copy.\nPress Yes "
        "to overwrite the existing file."),
      file.GetFullName());
  const int answer =
      CurrentPrompts().MessageBox(question, _("Conversion Warning"), wxYES_NO | wxICON_QUESTION);
  if (answer == wxYES) return file;
  return NumberedFileName(file, FileExists);
}
