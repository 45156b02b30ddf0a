/*
 * Draws the region map into a back buffer and turns mouse input into changes of m_model, which
 * holds the lanes, the selection and the drag. Methods that change the map update the model first,
 * then the scroll bar where the lanes may have changed, then ask for a repaint; Render reads
 * everything back from the model. Create must succeed before regions are added or the control is
 * resized, because both use the scroll bar it makes.
 */
#include "controls/RegionButton.h"

#include <wx/dcmemory.h>
#include <wx/log.h>

#include <algorithm>

#include "controls/ControlEvents.h"
#include "controls/RegionEvent.h"

namespace {

constexpr int kEventReceiverDepth = 2;
const wxColour kSelectedFill(221, 221, 162);

// The label cut from its end until it fits `width` pixels.
wxString FittedLabel(const wxDC& dc, wxString label, int width) {
  while (!label.empty() && dc.GetTextExtent(label).x > width) label.RemoveLast();
  return label;
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(RegionButton, wxWindow);

RegionButton::RegionButton() = default;

RegionButton::RegionButton(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                           const wxSize& size) {
  Create(parent, id, pos, size);
}

bool RegionButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  if (parent == nullptr) {
    wxLogError("Region Buttons MUST BE linked to an existing window.");
    return false;
  }
  if (!CreateDrawn(parent, id, pos, size,
                   wxALWAYS_SHOW_SB | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE, "RegionButton")) {
    return false;
  }
  SetBackgroundColour(*wxWHITE);
  int digits = 0;
  GetTextExtent("00", &digits, nullptr, nullptr, nullptr, wxSWISS_FONT);
  // With "00" 14 pixels wide the margin is 16; with 4 pixels it would be 6, so kLeftMargin raises
  // it to 7.
  m_leftMargin = std::max(kLeftMargin, digits + 2);
  m_scrollBar = new wxScrollBar(this, 0, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL,
                                wxDefaultValidator, "scrollBar");
  BindScrollBar(m_scrollBar, &RegionButton::OnScroll);
  Bind(wxEVT_SIZE, &RegionButton::OnSize, this);
  Bind(wxEVT_MOUSEWHEEL, &RegionButton::OnWheel, this);
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) {
    Bind(type, &RegionButton::OnMouse, this);
  }
  // Called by hand so that the model and the back buffer have a size before the first paint. It
  // needs the margin and the scroll bar, so it comes after both.
  wxSizeEvent sized(GetSize());
  OnSize(sized);
  UpdateScrollbar();
  return true;
}

int RegionButton::ScrollBarWidth() const { return m_scrollBar->GetBestSize().x; }

// The reverse of the sums in OnSize: for a width of 400, a margin of 16 and a bar of 15 the client
// becomes 431 wide, and OnSize gets 400 back for the lane area.
void RegionButton::SetMapSize(int width, int height) {
  SetClientSize(width + m_leftMargin + ScrollBarWidth(), height);
}

int RegionButton::AddRegion(int keyLow, int keyHigh, const wxString& label, void* data,
                            bool refresh) {
  const int id = m_model.Lanes().Add(keyLow, keyHigh, label, data);
  // Done even without `refresh`, so a caller adding many regions can leave the repaint to the last
  // one and still have a correct scroll bar.
  UpdateScrollbar();
  if (refresh) Refresh(false);
  return id;
}

void RegionButton::RemoveAllRegions() {
  // The drag refers to a region by its identifier, so it ends before the regions go.
  m_model.CancelDrag();
  m_model.Lanes().RemoveAll();
  m_model.Select(-1);
  UpdateScrollbar();
  Refresh(false);
}

void RegionButton::MoveRegion(int regionId, int keyLow, int keyHigh) {
  m_model.Lanes().Move(regionId, keyLow, keyHigh);
  UpdateScrollbar();
  Refresh(false);
}

void RegionButton::SetRegionLabel(int regionId, const wxString& text) {
  RegionItem* item = m_model.Lanes().Find(regionId);
  if (item == nullptr) return;
  item->label = text;
  Refresh(false);
}

void RegionButton::SelectRegion(int regionId) {
  m_model.Select(regionId);
  Refresh(false);
}

void RegionButton::SelectRegionByData(void* data) { SelectRegion(GetRegionId(data)); }

void* RegionButton::GetRegionData(int regionId) const {
  const RegionItem* item = m_model.Lanes().Find(regionId);
  return item != nullptr ? item->data : nullptr;
}

void RegionButton::SetTeskDisplay(bool on) {
  m_teskDisplay = on;
  Refresh(false);
}

bool RegionButton::Enable(bool enable) {
  // Comes first because UpdateScrollbar reads IsEnabled to decide whether the bar may be used.
  const bool changed = wxWindow::Enable(enable);
  if (enable) {
    UpdateScrollbar();
    SetBackgroundColour(*wxWHITE);
  } else {
    m_scrollBar->Disable();
    if (GetParent() != nullptr) SetBackgroundColour(GetParent()->GetBackgroundColour());
  }
  Refresh(false);
  return changed;
}

void RegionButton::UpdateScrollbar() {
  const RegionLanes& lanes = m_model.Lanes();
  if (lanes.ScrollPositions() == 0) {
    m_scrollBar->SetScrollbar(0, 0, 0, 0);
    m_scrollBar->Disable();
    return;
  }
  m_scrollBar->Enable(IsEnabled());
  // The thumb is 1 long in a range of ScrollPositions: 3 positions let it stand at 0, 1 and 2.
  m_scrollBar->SetScrollbar(lanes.ScrollPosition(), 1, lanes.ScrollPositions(), 1);
}

void RegionButton::OnSize(wxSizeEvent&) {
  const wxSize client = GetClientSize();
  const int barWidth = ScrollBarWidth();
  m_scrollBar->SetSize(client.x - barWidth, 0, barWidth, client.y);
  // At least 1, so that a control narrower than its scroll bar still asks for a back buffer with a
  // width.
  const int mapWidth = std::max(client.x - barWidth, 1);
  m_model.SetAreaSize(mapWidth - m_leftMargin, client.y);
  ResizeBackBuffer(mapWidth, client.y);
  Refresh(false);
}

// Paints from back to front: background, lane numbers, frame and dotted lane lines, then the bars
// in the order of the list, so a later bar covers an earlier one.
void RegionButton::Render(wxBitmap& target) const {
  wxMemoryDC dc(target);
  const int width = target.GetWidth();
  const int height = target.GetHeight();
  const int laneHeight = m_model.LaneHeight();
  const int firstLane = m_model.Lanes().FirstLane();
  const wxColour parentColour =
      GetParent() != nullptr ? GetParent()->GetBackgroundColour() : *wxLIGHT_GREY;

  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(parentColour));
  dc.DrawRectangle(0, 0, width, height);
  if (IsEnabled()) {
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(m_leftMargin, 0, width - m_leftMargin, height);
  }

  dc.SetFont(*wxSWISS_FONT);
  dc.SetTextForeground(*wxBLACK);
  for (int row = 0; row < RegionLanes::kVisibleLanes; ++row) {
    // Lanes count upwards from the bottom: with a lane height of 20 the first visible lane has its
    // number at y 42, the next at 22 and the third at 2.
    dc.DrawText(wxString::Format("%d", firstLane + row), 0, (2 - row) * laneHeight + 2);
  }

  // Without a transparent brush the frame would fill the lane area and wipe out the background.
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawRectangle(m_leftMargin, 0, width - m_leftMargin, height);
  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
  for (int row = 1; row < RegionLanes::kVisibleLanes; ++row) {
    dc.DrawLine(m_leftMargin, row * laneHeight, width, row * laneHeight);
  }

  const int selected = m_model.Selected();
  const RegionLanes& lanes = m_model.Lanes();
  for (int i = 0; i < lanes.Count(); ++i) {
    const RegionItem& item = *lanes.ItemAt(i);
    const RegionBar bar = m_model.BarOf(item);
    const int left = m_leftMargin + bar.left;
    // Scrolling to a higher first lane moves the bars down: with lanes 20 high and a first lane of
    // 2, each bar is drawn 40 pixels below the top BarOf gives. Bars pushed out of view are cut
    // off by the bitmap.
    const int top = bar.top + laneHeight * firstLane;
    const bool marked = m_teskDisplay && item.lane >= 1;
    dc.SetPen(wxPen(marked ? *wxRED : *wxBLACK));
    dc.SetBrush(wxBrush(lanes.IdAt(i) == selected ? kSelectedFill : *wxLIGHT_GREY));
    dc.DrawRectangle(left, top, bar.right - bar.left, bar.height);
    dc.SetTextForeground(marked ? *wxRED : *wxBLACK);
    // The text starts 2 pixels inside the bar, so it has 2 pixels less to fit into; a bar too
    // narrow for one letter gets no label.
    dc.DrawText(FittedLabel(dc, item.label, bar.right - bar.left - 2), left + 2, top + 1);
  }
}

void RegionButton::OnScroll(wxScrollEvent& event) {
  m_model.Lanes().ScrollTo(event.GetPosition());
  Refresh(false);
}

void RegionButton::OnWheel(wxMouseEvent& event) {
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
  const int notches = m_wheel.Add(event.GetWheelRotation(), event.GetWheelDelta());
  RegionLanes& lanes = m_model.Lanes();
  // A disabled map has its bar disabled as well, so this check also keeps the wheel from scrolling
  // it.
  if (notches == 0 || lanes.ScrollPositions() == 0 || !m_scrollBar->IsEnabled()) return;
  // Towards the user (negative rotation) scrolls down, to the lower lanes.
  lanes.ScrollTo(lanes.ScrollPosition() - notches);
  // The position is read back from the lanes, so the thumb shows what ScrollTo settled on and not
  // what was asked for.
  m_scrollBar->SetThumbPosition(lanes.ScrollPosition());
  Refresh(false);
}

void RegionButton::OnMouse(wxMouseEvent& event) {
  // The model counts x from the left edge of the lane area, so a point over the lane numbers is
  // negative.
  const int x = event.GetX() - m_leftMargin;
  const int y = event.GetY();
  if (event.LeftDown()) {
    BeginDrag();
    // The click is reported before StartDrag, so whatever the receiver changes in the map is in
    // place when the model looks for an edge to drag.
    if (const std::optional<RegionChange> click = m_model.Click(x, y)) {
      RegionEvent regionEvent(GetId(), click->action, click->regionId, click->keyLow,
                              click->keyHigh);
      SendToAncestor(this, kEventReceiverDepth, regionEvent);
    }
    m_model.StartDrag(x, y);
  } else if (event.LeftUp()) {
    EndDrag();
    // Without a dragged region there is nothing to finish, and the release causes no repaint.
    if (m_model.DraggedRegion() != -1) {
      m_model.Release();
      UpdateScrollbar();
      Refresh(false);
    }
  } else if (event.Dragging() && HasCapture()) {
    if (const std::optional<RegionChange> change = m_model.DragTo(x)) {
      // The map is brought up to date before the event goes out, so a receiver that asks the
      // control sees the new state.
      UpdateScrollbar();
      Refresh(false);
      RegionEvent regionEvent(GetId(), change->action, change->regionId, change->keyLow,
                              change->keyHigh);
      SendToAncestor(this, kEventReceiverDepth, regionEvent);
    }
  } else if (!event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
    SetCursor(wxCursor(m_model.IsOnEdge(x, y) ? wxCURSOR_SIZEWE : wxCURSOR_ARROW));
  }
}

// Ends the drag through Release, as letting go of the button does. No event is sent here; the
// steps already reported stand.
void RegionButton::OnDragLost() {
  m_model.Release();
  UpdateScrollbar();
  Refresh(false);
}
