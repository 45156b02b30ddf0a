/*
 * Runs the paint cycle and the mouse capture for its subclasses. A paint event reaches
 * PaintWindow, which has Render fill the back buffer and copies that to the window; the subclass
 * must size the buffer itself.
 */
#include "controls/DrawnControl.h"

#include <wx/dcclient.h>

#include <algorithm>

bool DrawnControl::CreateDrawn(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  if (!wxWindow::Create(parent, id, pos, size, style, name)) return false;
  Bind(wxEVT_PAINT, &DrawnControl::OnPaint, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &DrawnControl::OnCaptureLost, this);
  return true;
}

void DrawnControl::ResizeBackBuffer(int width, int height) {
  // A collapsed window gives 0 by 0, which makes no valid bitmap, hence the floor of 1.
  m_backBuffer.Create(std::max(width, 1), std::max(height, 1), 24);
}

void DrawnControl::PaintWindow(wxDC& dc) {
  if (!m_backBuffer.IsOk()) {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    return;
  }
  Render(m_backBuffer);
  dc.DrawBitmap(m_backBuffer, 0, 0);
}

void DrawnControl::BeginDrag() {
  if (!HasCapture()) CaptureMouse();
}

void DrawnControl::EndDrag() {
  // Releasing a mouse that is not held is an error in wxWidgets, and a button-up can arrive whose
  // press began elsewhere.
  if (HasCapture()) ReleaseMouse();
}

void DrawnControl::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  PaintWindow(dc);
}

void DrawnControl::OnCaptureLost(wxMouseCaptureLostEvent&) { OnDragLost(); }
