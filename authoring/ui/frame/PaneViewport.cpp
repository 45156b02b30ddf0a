#include "frame/PaneViewport.h"

#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/settings.h>
#include <wx/slider.h>

#include <algorithm>

#include "controls/geometry/ScrollReach.h"

namespace {

// Pixels per scroll step: the wheel moves three steps a notch.
constexpr int kScrollStep = 12;

}  // namespace

PaneViewport::PaneViewport(wxWindow* parent)
    : wxScrolled<wxWindow>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxHSCROLL | wxVSCROLL | wxBORDER_NONE, "paneViewport") {
  SetScrollRate(kScrollStep, kScrollStep);
  Bind(wxEVT_SIZE, &PaneViewport::OnSize, this);
}

void PaneViewport::SetPane(wxWindow* pane) {
  m_pane = pane;
  KeepWheelForScrolling(pane);
  LayoutPane();
}

// A choice or slider would take the wheel to change its value as the
// pointer passes over it while the pane is scrolled; the wheel scrolls the
// pane instead (the keys and the mouse buttons still change the value).
void PaneViewport::KeepWheelForScrolling(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (dynamic_cast<wxChoice*>(child) != nullptr || dynamic_cast<wxComboCtrl*>(child) != nullptr ||
        dynamic_cast<wxSlider*>(child) != nullptr) {
      child->Bind(wxEVT_MOUSEWHEEL, &PaneViewport::OnControlWheel, this);
    }
    KeepWheelForScrolling(child);
  }
}

void PaneViewport::OnControlWheel(wxMouseEvent& event) {
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
  const int notches = m_wheel.Add(event.GetWheelRotation(), event.GetWheelDelta());
  if (notches == 0) return;
  // A turn away from the user (positive) scrolls up.
  const wxPoint start = GetViewStart();
  Scroll(start.x, std::max(start.y - notches * event.GetLinesPerAction(), 0));
}

int PaneViewport::FullWidth() const {
  if (m_pane == nullptr) return 0;
  const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  return m_pane->GetMinSize().x + std::max(scrollBar, 0);
}

void PaneViewport::LayoutPane() {
  if (m_pane == nullptr) return;
  const wxSize view = GetClientSize();
  const wxSize minimum = m_pane->GetMinSize();
  const wxSize content(ContentLength(view.x, minimum.x), ContentLength(view.y, minimum.y));
  SetVirtualSize(content);
  m_pane->SetSize(wxRect(CalcScrolledPosition(wxPoint(0, 0)), content));
}

void PaneViewport::ScrollIntoView(wxWindow* window) {
  if (m_pane == nullptr || window == nullptr) return;
  // Content coordinates of the window: its position in the pane.
  const wxPoint inPane =
      m_pane->ScreenToClient(window->GetScreenPosition()) + m_pane->GetClientAreaOrigin();
  const wxSize size = window->GetSize();
  const wxSize view = GetClientSize();
  const wxSize content = GetVirtualSize();
  int unitX = 0;
  int unitY = 0;
  GetScrollPixelsPerUnit(&unitX, &unitY);
  const wxPoint first = GetViewStart();
  const int x = FirstUnitToShow({first.x, unitX, view.x, content.x}, inPane.x, size.x);
  const int y = FirstUnitToShow({first.y, unitY, view.y, content.y}, inPane.y, size.y);
  if (x != first.x || y != first.y) Scroll(x, y);
}

void PaneViewport::OnSize(wxSizeEvent& event) {
  LayoutPane();
  event.Skip();
}
