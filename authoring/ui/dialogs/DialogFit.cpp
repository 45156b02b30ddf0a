#include "dialogs/DialogFit.h"

#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/sizer.h>

int TitleBarWidth(const wxDialog& dialog) {
  const wxFont bold = dialog.GetFont().Bold();
  int width = 0;
  int height = 0;
  dialog.GetTextExtent(dialog.GetTitle(), &width, &height, nullptr, nullptr, &bold);
  return width + kTitleBarControlsWidth;
}

void FitToContentAndTitle(wxDialog& dialog, wxSizer* sizer) {
  sizer->SetMinSize(TitleBarWidth(dialog), 0);
  dialog.SetSizerAndFit(sizer);
}
