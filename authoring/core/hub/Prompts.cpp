/*
 * Keeps one process-wide pointer to the object that answers questions, starting at a built-in one
 * that cancels, so callers get an answer even before a real one is set.
 */
#include "hub/Prompts.h"

#include <wx/intl.h>

namespace {

class CancellingPrompts final : public Prompts {
 public:
  int MessageBox(const wxString&, const wxString&, long style) override {
    // The order of the tests makes Cancel win over No: wxYES_NO with wxCANCEL gives wxCANCEL,
    // wxYES_NO alone gives wxNO.
    if (style & wxCANCEL) return wxCANCEL;
    if (style & wxYES_NO) return wxNO;
    return wxOK;
  }
  wxArrayString ChooseFiles(const FileChoice&) override { return {}; }
};

CancellingPrompts g_cancelling;
Prompts* g_current = &g_cancelling;

}  // namespace

Prompts& CurrentPrompts() { return *g_current; }

void SetCurrentPrompts(Prompts* prompts) {
  g_current = prompts != nullptr ? prompts : &g_cancelling;
}

wxArrayString ChooseFiles(FileChoice::Mode mode, const wxString& message, const wxString& wildcard,
                          bool confirmOverwrite) {
  FileChoice choice;
  choice.mode = mode;
  choice.message = message;
  choice.wildcard = wildcard;
  choice.confirmOverwrite = confirmOverwrite;
  return CurrentPrompts().ChooseFiles(choice);
}

wxString DlsFileWildcard() { return _("DLS Files (*.dls; *.dlp)| *.dls; *.dlp"); }

wxString WaveFileWildcard() { return _("Wave Files (*.wav)| *.wav"); }
