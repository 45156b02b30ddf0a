// The program's questions shown to the user: the toolkit's message boxes and
// file choosers, parented to the top window.
#ifndef MELVANE_UI_FRAME_WINDOWPROMPTS_H
#define MELVANE_UI_FRAME_WINDOWPROMPTS_H

#include "hub/Prompts.h"

class WindowPrompts final : public Prompts {
 public:
  int MessageBox(const wxString& message, const wxString& caption, long style) override;
  wxArrayString ChooseFiles(const FileChoice& choice) override;
};

#endif  // MELVANE_UI_FRAME_WINDOWPROMPTS_H
