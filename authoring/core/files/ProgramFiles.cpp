#include "files/ProgramFiles.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace {

wxString Normalised(const wxString& path) {
  wxFileName file(path);
  file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
  return file.GetFullPath();
}

}  // namespace

wxString ProgramFolder() {
  return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

wxString ProgramDataFile(const wxString& relative) {
  const wxString here = wxFileName::GetCwd() + "/" + relative;
  if (wxFileName::Exists(here)) return here;
  const wxString folder = ProgramFolder();
  const wxString installed = folder + "/../share/melvane/" + relative;
  if (wxFileName::Exists(installed)) return Normalised(installed);
  const wxString beside = folder + "/" + relative;
  if (wxFileName::Exists(beside)) return beside;
  return Normalised(installed);
}

wxString SampleCollectionPath() { return ProgramDataFile("DLS Samples/DLS Bellhaven 1.0.dls"); }
