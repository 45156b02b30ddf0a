/*
 * Draws a piano keyboard and reports presses, drags and hovering as events to the control's
 * grandparent. Mouse positions become notes through m_layout, m_presses turns them into a list of
 * changes, and Send delivers these one by one. Render takes its key widths from the same layout,
 * so clicks land on the keys as drawn; FitToSize therefore has to set layout and buffer together.
 */
#include "controls/KeyboardButton.h"

#include <wx/dcmemory.h>
#include <wx/log.h>

#include "controls/ControlEvents.h"
#include "controls/KeyboardEvent.h"

namespace {

constexpr int kEventReceiverDepth = 2;
const wxColour kRangeWhite(221, 221, 162);
const wxColour kRangeBlack(96, 96, 34);
const wxColour kBoundaryShade(100, 100, 100);
const wxColour kBlackKeyHighlight(200, 200, 100);

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(KeyboardButton, wxWindow);

KeyboardButton::KeyboardButton() = default;

KeyboardButton::KeyboardButton(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size) {
  Create(parent, id, pos, size);
}

bool KeyboardButton::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                            const wxSize& size) {
  if (parent == nullptr) {
    wxLogError("Keyboard Buttons MUST BE linked to an existing window.");
    return false;
  }
  if (!CreateDrawn(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
                   "KeyboardButton")) {
    return false;
  }
  SetBackgroundColour(*wxBLACK);
  // The caller may pass a default size with -1 in it; the window's real size is used then.
  FitToSize(size.IsFullySpecified() ? size : GetSize());
  Bind(wxEVT_SIZE, &KeyboardButton::OnSize, this);
  for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) {
    Bind(type, &KeyboardButton::OnMouse, this);
  }
  Bind(wxEVT_LEAVE_WINDOW, &KeyboardButton::OnLeave, this);
  return true;
}

bool KeyboardButton::SetRange(int low, int high, int root) {
  if (!SetKeyRange(low, high)) return false;
  m_rootKey = root;
  Refresh(false);
  return true;
}

bool KeyboardButton::SetKeyRange(int low, int high) {
  // -1 is accepted at either end, so (-1, -1) passes; (60, 59) is refused and the old range stays.
  if (low < -1 || low > 127 || high < -1 || high > 127 || high < low) return false;
  m_keyLow = low;
  m_keyHigh = high;
  Refresh(false);
  return true;
}

bool KeyboardButton::SetRootKey(int root) {
  if (root < -1 || root > 127) return false;
  m_rootKey = root;
  Refresh(false);
  return true;
}

bool KeyboardButton::Enable(bool enable) {
  const bool changed = wxWindow::Enable(enable);
  if (enable) {
    m_keyColour = *wxWHITE;
  } else {
    // The parent's colour is read now; if it changes later, the keys keep the old one until the
    // next Enable.
    m_keyColour = GetParent() != nullptr ? GetParent()->GetBackgroundColour() : *wxLIGHT_GREY;
  }
  Refresh(false);
  return changed;
}

void KeyboardButton::Render(wxBitmap& target) const {
  wxMemoryDC dc(target);
  const int width = target.GetWidth();
  const int height = target.GetHeight();
  const double keyWidth = m_layout.KeyWidth();
  const int blackHeight = m_layout.BlackHeight();
  const int pressed = m_presses.PressedNote();
  // Neighbouring keys share one rounded boundary, so no gaps open. At a key width of 7.5,
  // boundaries 0 to 3 fall on 1, 8, 16 and 23, giving widths of 7, 8 and 7.
  auto boundary = [keyWidth](int white) { return 1 + static_cast<int>(white * keyWidth); };

  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(m_keyColour));
  dc.DrawRectangle(0, 0, width, height);

  dc.SetPen(*wxTRANSPARENT_PEN);
  for (int white = 0; white < kWhiteKeyCount; ++white) {
    const int note = WhiteKeyNote(white);
    const int left = boundary(white);
    const int right = boundary(white + 1);
    // Pressed is tested before range, so red wins; a key that is neither keeps the base colour.
    if (note == pressed) {
      dc.SetBrush(*wxRED_BRUSH);
      dc.DrawRectangle(left, 1, right - left, height - 2);
      dc.SetPen(*wxWHITE_PEN);
      dc.DrawLine(left + 2, 2, left + 2, height - 3);
      dc.SetPen(*wxTRANSPARENT_PEN);
    } else if (InRange(note)) {
      dc.SetBrush(wxBrush(kRangeWhite));
      dc.DrawRectangle(left, 1, right - left, height - 2);
    }
  }

  // Drawn after the fills, which would cover the lines. Key 0 needs none, as the outline is its
  // left edge.
  for (int white = 1; white < kWhiteKeyCount; ++white) {
    const int x = boundary(white);
    dc.SetPen(wxPen(kBoundaryShade));
    dc.DrawLine(x - 1, 1, x - 1, height - 1);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(x, 1, x, height - 1);
  }

  for (int note = 0; note <= kHighestNote; ++note) {
    if (!IsBlackKey(note)) continue;
    // Black keys go over the finished white ones. For x = 50 the left edge is at 47, the highlight
    // at 48, the fill from 49 to 52 and the lower edge from 47 to 53.
    const int x = boundary(WhiteKeyIndex(note));
    const wxColour fill = note == pressed ? *wxRED : InRange(note) ? kRangeBlack : *wxBLACK;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(x - 1, 1, 4, blackHeight - 1);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(x - 3, 1, x - 3, blackHeight);
    dc.DrawLine(x - 3, blackHeight, x + 4, blackHeight);
    dc.DrawLine(x - 2, blackHeight + 1, x + 3, blackHeight + 1);
    dc.SetPen(wxPen(kBlackKeyHighlight));
    dc.DrawLine(x - 2, 1, x - 2, blackHeight);
  }

  // The dot comes last so that no key covers it; a root of -1, which SetRootKey accepts, shows
  // none.
  if (m_rootKey >= 0 && m_rootKey <= kHighestNote) {
    const KeyPosition root = m_layout.NoteToX(m_rootKey);
    const wxColour& dot = root.isWhite ? *wxBLACK : *wxWHITE;
    const wxPoint centre = root.isWhite
                               ? wxPoint(root.x + static_cast<int>(keyWidth / 2), height - 4)
                               : wxPoint(root.x + 1, 4);
    dc.SetPen(wxPen(dot));
    dc.SetBrush(wxBrush(dot));
    dc.DrawCircle(centre, 2);
  }
}

void KeyboardButton::FitToSize(const wxSize& size) {
  m_layout = KeyboardLayout(size.x, size.y);
  ResizeBackBuffer(size.x, size.y);
}

void KeyboardButton::OnSize(wxSizeEvent&) {
  FitToSize(GetClientSize());
  Refresh(false);
}

void KeyboardButton::Send(const KeyboardPresses::Changes& changes) {
  // m_presses has already moved on when the receivers run, so one that repaints the control shows
  // the new state.
  for (const KeyboardChange& change : changes) {
    KeyboardEvent event(GetId(), change.action, change.note);
    SendToAncestor(this, kEventReceiverDepth, event);
  }
}

void KeyboardButton::OnMouse(wxMouseEvent& event) {
  if (!IsEnabled()) return;
  const int note = m_layout.XYToNote(event.GetX(), event.GetY()).note;
  if (event.LeftDown()) {
    BeginDrag();
    Send(m_presses.Press(note));
    Refresh(false);
  } else if (event.LeftUp()) {
    // The mouse is let go before the events are sent, so receivers run without this control
    // holding it.
    EndDrag();
    const KeyboardPresses::Changes changes = m_presses.Release();
    Send(changes);
    if (!changes.empty()) Refresh(false);
  } else if (event.Dragging() && m_presses.IsDragging()) {
    // Captured moves also arrive from outside the window; they are dropped, so the last note stays
    // pressed until the pointer returns or the button goes up.
    if (!GetClientRect().Contains(event.GetPosition())) return;
    const KeyboardPresses::Changes changes = m_presses.DragTo(note);
    Send(changes);
    if (!changes.empty()) Refresh(false);
  } else if (!event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
    // No repaint, since Render has no separate look for a hovered key.
    Send(m_presses.Hover(note));
  }
}

void KeyboardButton::OnLeave(wxMouseEvent& event) {
  event.Skip();
  if (!IsEnabled()) return;
  Send(m_presses.Leave());
  Refresh(false);
}

void KeyboardButton::OnDragLost() {
  // Ends the press as a button-up would, so the receiver hears of it; EndDrag is left out because
  // the capture is already gone.
  Send(m_presses.Release());
  Refresh(false);
}
