// Screenshots written by the GUI tests into the build folder, for a person to
// look at.
#ifndef MELVANE_TESTS_SCREENSHOT_H
#define MELVANE_TESTS_SCREENSHOT_H

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

// What the X server shows in `rect` of the screen, black where it lies off
// the screen.
wxImage ScreenImage(const wxRect& rect);

// Copies what the screen shows in `rect` into
// MELVANE_SCREENSHOT_DIR/<name>.png; returns the file's path, or an empty
// text on failure.
inline wxString SaveScreenRect(const wxRect& rect, const wxString& name) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const wxImage image = ScreenImage(rect);
  wxFileName::Mkdir(MELVANE_SCREENSHOT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  const wxString path = wxString(MELVANE_SCREENSHOT_DIR) + "/" + name + ".png";
  return image.SaveFile(path, wxBITMAP_TYPE_PNG) ? path : wxString();
}

// The same for what the screen shows of `window` (shown by the caller).
inline wxString SaveScreenshot(wxWindow* window, const wxString& name) {
  // Let the X server map the window and the toolkit paint it first.
  for (int i = 0; i < 20; ++i) {
    wxTheApp->Yield(true);
    window->Update();
    wxMilliSleep(10);
  }
  return SaveScreenRect(window->GetScreenRect(), name);
}

#endif  // MELVANE_TESTS_SCREENSHOT_H
