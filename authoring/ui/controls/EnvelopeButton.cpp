/*
 * Paints an envelope graph and passes mouse input to it, leaving geometry and values to m_graph. A
 * press captures the mouse and starts a drag, each move asks the graph for a change, and a change
 * goes out as an event before the repaint. Button-up or a lost capture ends the drag. Layout must
 * have succeeded once before there is a buffer to paint into; until then the window shows its
 * background.
 */
#include "controls/EnvelopeButton.h"

#include <wx/dcmemory.h>
#include <wx/log.h>

#include "controls/ControlEvents.h"
#include "controls/EnvelopeEvent.h"

namespace {

constexpr int kEventReceiverDepth = 3;
constexpr int kHandleRadius = 5;

const wxColour& HandleColour(EnvelopeGraph::Handle handle) {
  switch (handle) {
    case EnvelopeGraph::kDelayHandle:
      return *wxBLACK;
    case EnvelopeGraph::kAttackHandle:
      return *wxBLUE;
    case EnvelopeGraph::kHoldHandle:
      return *wxRED;
    case EnvelopeGraph::kDecayHandle:
      return *wxLIGHT_GREY;
    default:
      return *wxGREEN;
  }
}

wxStockCursor CursorKind(EnvelopeCursor cursor) {
  switch (cursor) {
    case EnvelopeCursor::SizeHorizontal:
      return wxCURSOR_SIZEWE;
    case EnvelopeCursor::SizeVertical:
      return wxCURSOR_SIZENS;
    default:
      return wxCURSOR_ARROW;
  }
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(EnvelopeButton, wxWindow);

EnvelopeButton::EnvelopeButton() = default;

EnvelopeButton::EnvelopeButton(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, double delay, double attack,
                               double hold, double decay, double sustain, double release) {
  Create(parent, id, pos, size, style, delay, attack, hold, decay, sustain, release);
}

bool EnvelopeButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                            long style, double delay, double attack, double hold, double decay,
                            double sustain, double release) {
  if (parent == nullptr) {
    wxLogError("Envelope Buttons MUST BE linked to an existing window.");
    return false;
  }
  if (!CreateDrawn(parent, id, pos, size, style, "EnvelopeButton")) return false;
  m_graph = EnvelopeGraph({delay, attack, hold, decay, sustain, release});
  SetBackgroundColour(parent->GetBackgroundColour());
  Bind(wxEVT_SIZE, &EnvelopeButton::OnSize, this);
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) {
    Bind(type, &EnvelopeButton::OnMouse, this);
  }
  // Run by hand because the size handler is bound only after the window exists and may have missed
  // the first size event.
  Layout();
  return true;
}

void EnvelopeButton::SetValues(double delay, double attack, double hold, double decay,
                               double sustain, double release) {
  m_graph.SetValues({delay, attack, hold, decay, sustain, release});
  Refresh(false);
}

void EnvelopeButton::SetSegment(EnvelopeGraph::Segment segment, double value) {
  if (m_graph.SetValue(segment, value)) Refresh(false);
}

bool EnvelopeButton::Layout() {
  const wxSize size = GetClientSize();
  // On refusal the buffer keeps its old size as well, so graph and picture still match.
  if (!m_graph.Layout(size.x, size.y)) return false;
  ResizeBackBuffer(size.x, size.y);
  Refresh(false);
  return true;
}

void EnvelopeButton::Render(wxBitmap& target) const {
  wxMemoryDC dc(target);
  const bool enabled = IsEnabled();
  const wxColour& lines = enabled ? *wxBLACK : *wxLIGHT_GREY;
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();

  const EnvelopeGraph& g = m_graph;
  dc.SetPen(wxPen(lines, 1));
  dc.DrawLine(g.MarginX(), g.Bottom(), g.MarginX() + g.AreaWidth(), g.Bottom());
  dc.DrawLine(g.OriginX(), g.MarginY(), g.OriginX(), g.MarginY() + g.AreaHeight());

  wxPoint points[6];
  for (int handle = EnvelopeGraph::kDelayHandle; handle <= EnvelopeGraph::kReleaseHandle;
       ++handle) {
    const PixelPoint p = g.HandleAt(static_cast<EnvelopeGraph::Handle>(handle));
    // Relies on the handles counting up from 1, which fills points 0 to 4; the sixth point ends
    // the curve on the baseline at the right edge.
    points[handle - 1] = wxPoint(p.x, p.y);
  }
  points[5] = wxPoint(g.Right(), g.Bottom());
  dc.SetPen(wxPen(lines, 2));
  dc.DrawLines(6, points);

  auto drawHandle = [&](EnvelopeGraph::Handle handle) {
    // The hold handle is hidden while delay and hold are off; the curve still passes through its
    // point.
    if (handle == EnvelopeGraph::kHoldHandle && !g.DelayHoldEnabled()) return;
    const wxColour& colour = enabled ? HandleColour(handle) : *wxLIGHT_GREY;
    dc.SetPen(wxPen(colour));
    dc.SetBrush(wxBrush(colour));
    dc.DrawCircle(points[handle - 1], kHandleRadius);
  };
  // The top handle is held back and drawn after the loop, so it covers the others where circles
  // overlap.
  for (int handle = EnvelopeGraph::kDelayHandle; handle <= EnvelopeGraph::kReleaseHandle;
       ++handle) {
    if (handle != g.TopHandle()) drawHandle(static_cast<EnvelopeGraph::Handle>(handle));
  }
  drawHandle(g.TopHandle());
}

void EnvelopeButton::OnSize(wxSizeEvent& event) {
  Layout();
  event.Skip();
}

void EnvelopeButton::SetCursorFor(int x, int y) {
  SetCursor(wxCursor(CursorKind(m_graph.CursorAt(x, y))));
}

void EnvelopeButton::OnMouse(wxMouseEvent& event) {
  const int x = event.GetX();
  const int y = event.GetY();
  if (event.LeftDown()) {
    m_dragging = true;
    BeginDrag();
    SetCursorFor(x, y);
    m_graph.Press(x, y);
    Refresh(false);
  } else if (event.LeftUp()) {
    StopDragging();
    m_graph.Release(x, y);
    Refresh(false);
  } else if (event.Dragging() && m_dragging) {
    // An empty answer means there is nothing to report, and then neither event nor repaint
    // follows. Otherwise the receiver's handler has finished before Refresh is called, so values
    // it sets on the control show in the same repaint.
    if (const std::optional<EnvelopeChange> change = m_graph.DragTo(x, y)) {
      EnvelopeEvent envelopeEvent(GetId(), change->segment, change->value);
      SendToAncestor(this, kEventReceiverDepth, envelopeEvent);
      Refresh(false);
    }
  } else if (!m_dragging) {
    // Between drags the cursor follows whatever lies under the pointer; during one it keeps the
    // shape set at the press.
    SetCursorFor(x, y);
  }
}

void EnvelopeButton::StopDragging() {
  m_dragging = false;
  EndDrag();
}

// Ends the drag without EndDrag, since the capture is already gone, and with CancelDrag instead of
// Release, since there is no pointer position to finish at.
void EnvelopeButton::OnDragLost() {
  m_dragging = false;
  m_graph.CancelDrag();
  Refresh(false);
}
