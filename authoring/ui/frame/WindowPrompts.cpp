#include "frame/WindowPrompts.h"

#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace {

long FileDialogStyle(const FileChoice& choice) {
  switch (choice.mode) {
    case FileChoice::OpenMany:
      return wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE;
    case FileChoice::Save:
      return wxFD_SAVE | (choice.confirmOverwrite ? wxFD_OVERWRITE_PROMPT : 0);
    default:
      return wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  }
}

// GTK matches a pattern only as written, so " *.dls; *.dlp" becomes
// "*.dls;*.dlp" (descriptions are kept as they are).
wxString TrimmedWildcard(const wxString& wildcard) {
  wxArrayString parts = wxSplit(wildcard, '|', '\0');
  for (size_t i = 1; i < parts.size(); i += 2) {
    wxArrayString patterns = wxSplit(parts[i], ';', '\0');
    for (wxString& pattern : patterns) pattern.Trim(true).Trim(false);
    parts[i] = wxJoin(patterns, ';', '\0');
  }
  return wxJoin(parts, '|', '\0');
}

}  // namespace

int WindowPrompts::MessageBox(const wxString& message, const wxString& caption, long style) {
  return wxMessageBox(message, caption, style, wxTheApp->GetTopWindow());
}

wxArrayString WindowPrompts::ChooseFiles(const FileChoice& choice) {
  wxWindow* parent = wxTheApp->GetTopWindow();
  wxArrayString paths;
  if (choice.mode == FileChoice::Folder) {
    wxDirDialog dialog(parent, choice.message, choice.folder);
    if (dialog.ShowModal() == wxID_OK) paths.Add(dialog.GetPath());
    return paths;
  }
  wxFileDialog dialog(parent, choice.message, choice.folder, choice.fileName,
                      TrimmedWildcard(choice.wildcard), FileDialogStyle(choice));
  if (dialog.ShowModal() != wxID_OK) return paths;
  if (choice.mode == FileChoice::OpenMany) {
    dialog.GetPaths(paths);
  } else {
    paths.Add(dialog.GetPath());
  }
  return paths;
}
