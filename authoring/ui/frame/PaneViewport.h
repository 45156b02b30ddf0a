// A scrolled window around one pane: the pane fills the viewport and keeps
// at least its own minimum size; where that is larger than the viewport, the
// viewport scrolls the pane (scroll bars and the mouse wheel), so that every
// control stays within reach in a small window. A control that takes the
// focus is scrolled into view by the toolkit.
#ifndef MELVANE_UI_FRAME_PANEVIEWPORT_H
#define MELVANE_UI_FRAME_PANEVIEWPORT_H

#include <wx/scrolwin.h>

#include "controls/geometry/WheelNotches.h"

class PaneViewport : public wxScrolled<wxWindow> {
 public:
  explicit PaneViewport(wxWindow* parent);

  // `pane` is a child of this window; the viewport sizes and scrolls it.
  void SetPane(wxWindow* pane);
  wxWindow* GetPane() const { return m_pane; }
  // The width that shows the whole pane beside a vertical scroll bar.
  int FullWidth() const;
  // Sizes the pane for the viewport's size and the pane's minimum size.
  void LayoutPane();
  // Scrolls as little as needed to show `window` (the pane or a window
  // inside it) whole, or from its top left corner when it is larger than
  // the view.
  void ScrollIntoView(wxWindow* window);

 private:
  void KeepWheelForScrolling(wxWindow* window);
  void OnControlWheel(wxMouseEvent& event);
  void OnSize(wxSizeEvent& event);

  wxWindow* m_pane = nullptr;
  WheelNotches m_wheel;
};

#endif  // MELVANE_UI_FRAME_PANEVIEWPORT_H
