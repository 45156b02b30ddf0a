// What the drawn controls share: a window that paints its whole area from
// an off-screen bitmap (no background erase, so redrawing does not
// flicker) and holds the mouse captured from button-down to button-up.
#ifndef MELVANE_UI_CONTROLS_DRAWNCONTROL_H
#define MELVANE_UI_CONTROLS_DRAWNCONTROL_H

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/scrolbar.h>
#include <wx/window.h>

class DrawnControl : public wxWindow {
 public:
  // Paints the control's picture into `target`.
  virtual void Render(wxBitmap& target) const = 0;

 protected:
  DrawnControl() = default;

  // Creates the window with the paint background style and binds painting
  // and the loss of the mouse capture.
  bool CreateDrawn(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style, const wxString& name);

  // Makes the back buffer `width` by `height` pixels, at least one by one.
  void ResizeBackBuffer(int width, int height);
  const wxBitmap& BackBuffer() const { return m_backBuffer; }

  // Paints the window: Render into the back buffer, then onto `dc`. Until
  // the buffer has a size the window shows its background colour.
  virtual void PaintWindow(wxDC& dc);

  // Sends every scroll event of `bar`, one of the control's children, to
  // `handler`.
  template <class Control>
  void BindScrollBar(wxScrollBar* bar, void (Control::*handler)(wxScrollEvent&)) {
    for (const auto& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
      bar->Bind(type, handler, static_cast<Control*>(this));
    }
  }

  // Captures the mouse unless the control holds it already.
  void BeginDrag();
  // Releases the mouse when the control holds it.
  void EndDrag();
  // The capture was taken away before the button went up.
  virtual void OnDragLost() = 0;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  wxBitmap m_backBuffer;
};

#endif  // MELVANE_UI_CONTROLS_DRAWNCONTROL_H
