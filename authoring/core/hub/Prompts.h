// Every question the program asks the user goes through one Prompts object:
// the window version shows the toolkit's message boxes and file choosers,
// tests script the answers. The current one is set once at start-up (or by a
// test); until then every question is answered as cancelled.
#ifndef MELVANE_CORE_HUB_PROMPTS_H
#define MELVANE_CORE_HUB_PROMPTS_H

#include <wx/arrstr.h>
#include <wx/defs.h>
#include <wx/string.h>

// A request for one or more file names or a folder.
struct FileChoice {
  enum Mode { OpenOne, OpenMany, Save, Folder };
  Mode mode = OpenOne;
  wxString message;               // the chooser's title
  wxString folder;                // where it starts
  wxString fileName;              // the proposed name (Save)
  wxString wildcard;              // the toolkit's "Label|*.ext|..." filter
  bool confirmOverwrite = false;  // Save: ask before replacing a file
};

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A message box: `style` takes the toolkit's wxYES_NO, wxCANCEL, wxOK and
  // wxICON_* bits; returns wxYES, wxNO, wxCANCEL or wxOK.
  virtual int MessageBox(const wxString& message, const wxString& caption, long style) = 0;
  // The chosen paths, full; empty when the user cancelled.
  virtual wxArrayString ChooseFiles(const FileChoice& choice) = 0;
};

Prompts& CurrentPrompts();

// Asks the current prompts for files of one kind: a FileChoice with the
// mode, title, filter and overwrite question set and the rest left empty.
wxArrayString ChooseFiles(FileChoice::Mode mode, const wxString& message, const wxString& wildcard,
                          bool confirmOverwrite = false);
// The filters for DLS collections and wave files, translated.
wxString DlsFileWildcard();
wxString WaveFileWildcard();
// Makes `prompts` (not owned) the current one; null restores the default,
// which cancels every question.
void SetCurrentPrompts(Prompts* prompts);

#endif  // MELVANE_CORE_HUB_PROMPTS_H
