/*
 * Shows a sampled wave with its selection and loop markers above a scroll bar and two zoom
 * buttons. The view, the markers and the drag live in m_model: the mouse handlers pass it
 * positions, send the marker changes it returns as WaveEvents and repaint. Zooming changes the
 * model first, and the buttons and scroll bar are then set from it. Create has to succeed before a
 * wave is set or the view is zoomed, since both use the child controls it makes.
 */
#include "controls/WaveButton.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <vector>

#include "controls/ControlEvents.h"
#include "controls/WaveEvent.h"

namespace {

// One level up is the parent; the region map, with 2, reports to its grandparent.
constexpr int kEventReceiverDepth = 1;
constexpr int kZoomInId = 4;
constexpr int kZoomOutId = 5;
// The buttons are 15 pixels square: no padding beyond the label.
constexpr long kZoomStyle = wxBU_EXACTFIT | wxBORDER_NONE;
const wxColour kWaveFill(221, 221, 162);
const wxColour kCentreLine(100, 100, 100);
const wxColour kEdgeLine(200, 200, 200);
// Drawn with the and-invert rule: each pixel becomes (not colour) and pixel.
const wxColour kSelection(85, 85, 190);

// Cuts towards zero: 12.9 becomes 12 and -0.5 becomes 0.
int Truncate(double value) { return static_cast<int>(value); }

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(WaveButton, wxWindow);

WaveButton::WaveButton() = default;

WaveButton::WaveButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style) {
  Create(parent, id, pos, size, style);
}

WaveButton::~WaveButton() = default;

bool WaveButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                        long style) {
  if (parent == nullptr) {
    wxLogError("Wave Buttons MUST BE linked to an existing window.");
    return false;
  }
  if (!CreateDrawn(parent, id, pos, size, style, "WaveButton")) return false;
  m_scrollBar = new wxScrollBar(this, 0, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL,
                                wxDefaultValidator, "scrollBar");
  m_zoomIn = new wxButton(this, kZoomInId, "+", wxDefaultPosition, wxDefaultSize, kZoomStyle,
                          wxDefaultValidator, "button");
  m_zoomOut = new wxButton(this, kZoomOutId, "-", wxDefaultPosition, wxDefaultSize, kZoomStyle,
                           wxDefaultValidator, "button");
  BindScrollBar(m_scrollBar, &WaveButton::OnScroll);
  m_zoomIn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ZoomIn(); });
  m_zoomOut->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ZoomOut(); });
  Bind(wxEVT_SIZE, &WaveButton::OnSize, this);
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION}) {
    Bind(type, &WaveButton::OnMouse, this);
  }
  Bind(wxEVT_RIGHT_DOWN, &WaveButton::OnRightDown, this);
  // One handler serves the whole range of identifiers, so an entry added between the two ends
  // arrives there too.
  Bind(wxEVT_MENU, &WaveButton::OnMarkerMenu, this, kMenuWaveStart, kMenuLoopEnd);
  // The first layout is done by hand and must follow the making of the bar and both buttons, which
  // OnSize places.
  wxSizeEvent sized(GetSize());
  OnSize(sized);
  UpdateScrollbar();
  UpdateZoomButtons();
  Show();
  return true;
}

void WaveButton::SetWave(const void* samples, int byteLength, int bitsPerSample, bool signedData,
                         int channels, int waveStart, int waveEnd, int loopStart, int loopEnd,
                         bool keepView, bool keepSelection) {
  m_model.SetWave(samples, byteLength, bitsPerSample, signedData, channels, waveStart, waveEnd,
                  loopStart, loopEnd, keepView, keepSelection);
  UpdateScrollbar();
  UpdateZoomButtons();
  Refresh(false);
}

// This and the other marker setters repaint but send no WaveEvent, so a receiver can call them
// while it handles one without setting off another.
void WaveButton::SetWaveStart(int sample) {
  m_model.SetWaveStart(sample);
  Refresh(false);
}

void WaveButton::SetWaveEnd(int sample) {
  m_model.SetWaveEnd(sample);
  Refresh(false);
}

void WaveButton::SetLoopStart(int sample) {
  m_model.SetLoopStart(sample);
  Refresh(false);
}

void WaveButton::SetLoopEnd(int sample) {
  m_model.SetLoopEnd(sample);
  Refresh(false);
}

void WaveButton::LinkLoopStart(bool link) {
  m_model.LinkLoopStart(link);
  Refresh(false);
}

void WaveButton::LinkLoopEnd(bool link) {
  m_model.LinkLoopEnd(link);
  Refresh(false);
}

// Takes ownership of `menu` and deletes the one before. Null brings back the marker menu built on
// each right click.
void WaveButton::SetPopupMenu(wxMenu* menu) { m_popupMenu.reset(menu); }

void WaveButton::ZoomIn() {
  m_model.ZoomIn();
  UpdateZoomButtons();
  UpdateScrollbar();
  Refresh(false);
}

void WaveButton::ZoomOut() {
  m_model.ZoomOut();
  UpdateZoomButtons();
  UpdateScrollbar();
  Refresh(false);
}

// The model decides what the request changes; the events follow its answer and not the arguments,
// so there may be several or none.
void WaveButton::SendMarkerEvent(int marker, int sample) {
  Send(m_model.SendMarkerEvent(marker, sample));
}

void WaveButton::Send(const WaveViewModel::Changes& changes) {
  for (const WaveMarkerChange& change : changes) {
    WaveEvent event(GetId(), change.marker, change.sample);
    SendToAncestor(this, kEventReceiverDepth, event);
  }
}

void WaveButton::UpdateScrollbar() {
  if (!m_model.HasWave()) {
    m_scrollBar->SetScrollbar(0, 0, 0, 0);
    return;
  }
  m_scrollBar->SetScrollbar(m_model.FirstVisible(), m_model.ThumbSize(), m_model.FrameCount(), 1);
  // The bar limits the position to its range less the thumb, and the model takes that over: with
  // 1000 frames and a thumb of 200, a view starting at frame 900 goes back to 800.
  m_model.ScrollTo(m_scrollBar->GetThumbPosition());
}

void WaveButton::UpdateZoomButtons() {
  m_zoomIn->Enable(m_model.HasWave() && m_model.CanZoomIn(GetClientSize().x));
  m_zoomOut->Enable(m_model.HasWave() && m_model.CanZoomOut());
}

void WaveButton::OnSize(wxSizeEvent&) {
  const wxSize client = GetClientSize();
  const int barTop = client.y - kBarHeight;
  // With a client 300 wide and buttons of 15, the bar takes 0 to 270, the minus button starts at
  // 270 and the plus button at 285.
  m_scrollBar->SetSize(0, barTop, std::max(client.x - 2 * kBarHeight, 1), kBarHeight);
  m_zoomOut->SetSize(client.x - 2 * kBarHeight, barTop, kBarHeight, kBarHeight);
  m_zoomIn->SetSize(client.x - kBarHeight, barTop, kBarHeight, kBarHeight);
  ResizeBackBuffer(client.x, barTop);
  // The width comes from the buffer itself, so the model scales frames to the bitmap that Render
  // paints.
  m_model.SetWidth(BackBuffer().GetWidth());
  UpdateZoomButtons();
  Refresh(false);
}

void WaveButton::DrawWave(wxDC& dc, int width, int height) const {
  const WaveViewModel& m = m_model;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(0, 0, width, height);
  // A negative start or an end before the start leaves the background white.
  if (m.WaveStart() >= 0 && m.WaveEnd() >= m.WaveStart()) {
    const int left = std::max(Truncate(m.FrameToX(m.WaveStart())), 0);
    const int right = std::min(Truncate(m.FrameToX(m.WaveEnd())), width);
    dc.SetBrush(wxBrush(kWaveFill));
    if (right > left) dc.DrawRectangle(left, 0, right - left, height);
  }
  dc.SetPen(wxPen(kCentreLine));
  dc.DrawLine(0, height / 2, width, height / 2);
  dc.SetPen(wxPen(kEdgeLine));
  const int last = m.LastVisibleFrame();
  // The edge lines stand for the two ends of the wave, so each is drawn just when that end is in
  // view.
  if (m.FirstVisible() == 0) dc.DrawLine(1, 0, 1, height);
  if (last == m.FrameCount() - 1) dc.DrawLine(width - 2, 0, width - 2, height);

  const int step = m.DrawStep();
  // Squares mark single points once these are more than 3 pixels apart, the width of a square: at
  // 4 pixels a gap shows between them, at 3 they would touch.
  const bool squares = step * m.PixelsPerFrame() > 3;
  const bool stereo = m.Channels() == 2;
  // For a height of 200, mono runs from y 2 to 198; in stereo each channel gets 94 pixels, the
  // first from 2 to 96, the second from 106 to 200. A level of 1 is at the top and 0 at the
  // bottom, so mono's middle level of 0.5 falls on the centre line at 100.
  const double range = stereo ? height / 2 - 6 : height - 4;
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  std::vector<wxPoint> points;
  for (int channel = 0; channel < m.Channels(); ++channel) {
    const int top = 2 + (channel == 1 ? height / 2 + 4 : 0);
    points.clear();
    for (int frame = m.FirstVisible(); frame <= last; frame += step) {
      const double level = m.Level(frame, channel) / static_cast<double>(m.MaxLevel());
      points.emplace_back(Truncate(m.FrameToX(frame)), top + Truncate(range * (1.0 - level)));
    }
    // A line needs two points; a single visible frame shows at most as a square.
    if (points.size() > 1) dc.DrawLines(static_cast<int>(points.size()), points.data());
    if (squares) {
      for (const wxPoint& p : points) dc.DrawRectangle(p.x - 1, p.y - 1, 3, 3);
    }
  }
}

void WaveButton::DrawSelection(wxBitmap& target) const {
  // Both ends are held to the bitmap because the loop below writes straight into the image's
  // bytes, and a selection reaching out of view would run past them.
  const int left = std::clamp(m_model.SelectionStartX(), 0, target.GetWidth());
  const int right = std::clamp(m_model.SelectionEndX(), 0, target.GetWidth());
  if (right <= left) return;
  wxImage image = target.ConvertToImage();
  // The colour (85, 85, 190) inverts to the mask (170, 170, 65). White turns into exactly that,
  // black stays black, and the wave fill (221, 221, 162) becomes (136, 136, 0), so the curve
  // remains readable.
  const unsigned char mask[3] = {static_cast<unsigned char>(~kSelection.Red()),
                                 static_cast<unsigned char>(~kSelection.Green()),
                                 static_cast<unsigned char>(~kSelection.Blue())};
  unsigned char* pixels = image.GetData();
  for (int y = 0; y < image.GetHeight(); ++y) {
    // The image holds three bytes per pixel, row after row: in a width of 300, x 10 of row 2
    // starts at byte 1830.
    unsigned char* pixel = pixels + 3 * (y * image.GetWidth() + left);
    for (int x = left; x < right; ++x, pixel += 3) {
      for (int c = 0; c < 3; ++c) pixel[c] &= mask[c];
    }
  }
  // Puts a new bitmap in the place of the old one, so no device context may still be drawing on
  // `target`.
  target = wxBitmap(image, 24);
}

void WaveButton::DrawLoopMarkers(wxDC& dc, int height) const {
  if (m_model.LoopStartX() != -1) {
    dc.SetPen(wxPen(*wxBLUE, 2));
    dc.DrawLine(m_model.LoopStartX(), 0, m_model.LoopStartX(), height);
  }
  if (m_model.LoopEndX() != -1) {
    dc.SetPen(wxPen(*wxRED, 2));
    dc.DrawLine(m_model.LoopEndX(), 0, m_model.LoopEndX(), height);
  }
}

void WaveButton::Render(wxBitmap& target) const {
  const int width = target.GetWidth();
  const int height = target.GetHeight();
  if (!m_model.HasWave()) {
    wxMemoryDC dc(target);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    return;
  }
  {
    // Lives just for this block: the bitmap has to be free of it before DrawSelection converts and
    // replaces it.
    wxMemoryDC dc(target);
    DrawWave(dc, width, height);
  }
  if (m_model.HasSelection()) DrawSelection(target);
  // The loop markers come after the selection so that its mask does not change their blue and red.
  wxMemoryDC dc(target);
  DrawLoopMarkers(dc, height);
}

void WaveButton::PaintWindow(wxDC& dc) {
  DrawnControl::PaintWindow(dc);
  // The buffer ends where the scroll bar begins; the strip below it is filled here, or it would
  // keep old pixels around the bar and buttons.
  const int bufferHeight = BackBuffer().GetHeight();
  const wxSize client = GetClientSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetBackgroundColour()));
  dc.DrawRectangle(0, bufferHeight, client.x, client.y - bufferHeight);
}

void WaveButton::OnScroll(wxScrollEvent& event) {
  m_model.ScrollTo(event.GetPosition());
  Refresh(false);
  // Hands the focus to the parent, so the next key press does not go to the scroll bar.
  if (GetParent() != nullptr) GetParent()->SetFocus();
}

void WaveButton::OnMouse(wxMouseEvent& event) {
  if (!m_model.HasWave()) return;
  const int x = event.GetX();
  // Clicks below the picture are ignored, but a drag that holds the mouse goes on when the pointer
  // leaves it.
  if (!HasCapture() && event.GetY() >= BackBuffer().GetHeight()) return;
  if (event.LeftDClick()) {
    Send(m_model.SelectAll());
    Refresh(false);
  } else if (event.LeftDown()) {
    BeginDrag();
    // Asked before Press changes the drag state. Near a marker, hovering has already set the hand
    // cursor, so it is set below just for a press elsewhere.
    const bool grabbed = m_model.IsNearMarker(x);
    m_model.Press(x);
    SetToolTip(wxString::Format("%d", m_model.TooltipSample()));
    if (!grabbed) SetCursor(wxCursor(wxCURSOR_HAND));
    Refresh(false);
  } else if (event.LeftUp()) {
    EndDrag();
    // Gone before the receiver runs: what it shows (a question, a dialog)
    // never has the sample number drawn over it.
    UnsetToolTip();
    Send(m_model.Release(x));
    SetCursor(wxCursor(wxCURSOR_ARROW));
    Refresh(false);
  } else if (event.Dragging() && m_model.Dragging() != WaveViewModel::kNoDrag) {
    // Changes go out at each step of the drag, so the receiver follows a marker while it moves.
    Send(m_model.DragTo(x));
    SetToolTip(wxString::Format("%d", m_model.TooltipSample()));
    Refresh(false);
  } else if (!event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
    SetCursor(wxCursor(m_model.IsNearMarker(x) ? wxCURSOR_HAND : wxCURSOR_ARROW));
  }
}

std::unique_ptr<wxMenu> WaveButton::CreateMarkerMenu(int sample) const {
  const WaveMarkerMenu entries = m_model.MarkerMenuAt(sample);
  auto menu = std::make_unique<wxMenu>();
  // The labels are translated formats, and each translation must keep its one %d: for sample 1200
  // the English entry reads "Set loop end at 1200".
  auto add = [&](int id, const wxString& format, bool enabled) {
    menu->Append(id, wxString::Format(format, sample));
    menu->Enable(id, enabled);
  };
  if (entries.hasWaveStart)
    add(kMenuWaveStart, _("Set wave start at %d"), entries.waveStartEnabled);
  if (entries.hasWaveEnd) add(kMenuWaveEnd, _("Set wave end at %d"), entries.waveEndEnabled);
  if (entries.hasSeparator) menu->AppendSeparator();
  add(kMenuLoopStart, _("Set loop start at %d"), entries.loopStartEnabled);
  add(kMenuLoopEnd, _("Set loop end at %d"), entries.loopEndEnabled);
  return menu;
}

void WaveButton::OnRightDown(wxMouseEvent& event) {
  // Stored before the menu opens because OnMarkerMenu works out the sample from it, also for an
  // owner's menu that uses the same identifiers.
  m_click = event.GetPosition();
  if (!m_markerMenuEnabled) return;
  if (m_popupMenu) {
    PopupMenu(m_popupMenu.get(), m_click);
    return;
  }
  if (!m_model.HasWave()) return;
  std::unique_ptr<wxMenu> menu = CreateMarkerMenu(m_model.XToSample(m_click.x));
  // PopupMenu returns once the menu is closed, so the menu can be deleted at the end of this
  // method.
  PopupMenu(menu.get(), m_click);
}

void WaveButton::OnMarkerMenu(wxCommandEvent& event) {
  // The marker number is the distance from the first identifier, 0 for kMenuWaveStart, so the
  // identifiers must keep the order of the marker numbers.
  SendMarkerEvent(event.GetId() - kMenuWaveStart, m_model.XToSample(m_click.x));
  Refresh(false);
}

void WaveButton::OnDragLost() {
  // A lost drag is cancelled and not released, and no marker event is sent for it.
  m_model.CancelDrag();
  UnsetToolTip();
  Refresh(false);
}
