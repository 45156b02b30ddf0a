/*
 * Turns mouse and enable events into one of four states and draws a one-pixel frame from it. A
 * state change only requests a repaint; PaintWindow then sizes the back buffer and lets the base
 * class call Render, which reads the state. The capture taken at button-down lets the button-up
 * arrive even when the pointer has left.
 */
#include "controls/BitmapButton.h"

#include <wx/dcmemory.h>

namespace {

const wxColour kShadow(150, 150, 150);
const wxColour kLight(200, 200, 200);

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(BitmapButton, wxWindow);

BitmapButton::BitmapButton() { SetLabel("BitmapButton"); }

bool BitmapButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  if (!CreateDrawn(parent, id, pos, size, wxBORDER_NONE, "BitmapButton")) return false;
  SetLabel("BitmapButton");
  for (const auto& type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW}) {
    Bind(type, &BitmapButton::OnMouse, this);
  }
  return true;
}

bool BitmapButton::Enable(bool enable) {
  const bool changed = wxWindow::Enable(enable);
  m_state = enable ? kNormal : kDisabled;
  Refresh(false);
  return changed;
}

void BitmapButton::Render(wxBitmap& target) const {
  wxMemoryDC dc(target);
  const int right = target.GetWidth() - 1;
  const int bottom = target.GetHeight() - 1;
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  const bool sunken = m_state == kPressed;
  dc.SetPen(wxPen(sunken ? kShadow : kLight));
  dc.DrawLine(0, 0, right, 0);
  dc.DrawLine(0, 0, 0, bottom);
  dc.SetPen(wxPen(sunken ? kLight : kShadow));
  // DrawLine leaves out its end point, so this line runs to right + 1 to fill the corner: at width
  // 20 it covers x 0 to 19.
  dc.DrawLine(0, bottom, right + 1, bottom);
  dc.DrawLine(right, 0, right, bottom);
}

void BitmapButton::PaintWindow(wxDC& dc) {
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return;
  // No size event is bound, so the buffer is fitted here; without it the base class would paint
  // only the background.
  ResizeBackBuffer(size.x, size.y);
  DrawnControl::PaintWindow(dc);
}

void BitmapButton::OnMouse(wxMouseEvent& event) {
  event.Skip();
  if (m_state == kDisabled) return;
  if (event.LeftDown()) {
    BeginDrag();
    m_state = kPressed;
  } else if (event.LeftUp()) {
    EndDrag();
    m_state = kNormal;
  } else if (event.Entering()) {
    m_state = HasCapture() ? kPressed : kHover;
  } else if (event.Leaving()) {
    m_state = kNormal;
  }
  Refresh(false);
}

void BitmapButton::OnDragLost() {
  m_state = kNormal;
  Refresh(false);
}
