// Files dropped on the main frame go to its OpenDroppedFile.
#ifndef MELVANE_UI_FRAME_FILEDROPTARGET_H
#define MELVANE_UI_FRAME_FILEDROPTARGET_H

#include <wx/dnd.h>

class MainFrame;

class FileDropTarget : public wxFileDropTarget {
 public:
  explicit FileDropTarget(MainFrame* frame) : m_frame(frame) {}
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

 private:
  MainFrame* m_frame;
};

#endif  // MELVANE_UI_FRAME_FILEDROPTARGET_H
