#include "frame/FileDropTarget.h"

#include "frame/MainFrame.h"

bool FileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
  if (files.empty()) return false;
  m_frame->OpenDroppedFile(files);
  return true;
}
