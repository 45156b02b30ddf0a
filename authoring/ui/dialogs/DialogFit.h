// Sizes a dialog to its content and its title: the window manager draws the
// title in the title bar beside its icon and buttons and cuts a title that
// does not fit, so the dialog is made wide enough for both.
#ifndef MELVANE_UI_DIALOGS_DIALOGFIT_H
#define MELVANE_UI_DIALOGS_DIALOGFIT_H

class wxDialog;
class wxSizer;

// The room the title bar gives its icon and buttons beside the title.
constexpr int kTitleBarControlsWidth = 100;

// The width that shows the dialog's whole title in the title bar. The
// title is measured in the bold face of the dialog's font, which is no
// smaller than the title fonts of the common window managers.
int TitleBarWidth(const wxDialog& dialog);

// Makes `sizer` the dialog's and fits the dialog to it, at least as wide as
// its title bar needs.
void FitToContentAndTitle(wxDialog& dialog, wxSizer* sizer);

#endif  // MELVANE_UI_DIALOGS_DIALOGFIT_H
