// Helpers for the drawn controls' tests: a shown frame holding a chain of
// panels, so that a control sits as deep as its events need, simulated
// mouse gestures in client coordinates, a real wheel notch through the X
// server, a lost mouse capture, and pixel reads of a rendered bitmap.
#ifndef MELVANE_TESTS_CONTROLHARNESS_H
#define MELVANE_TESTS_CONTROLHARNESS_H

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <vector>

#include "WindowTestKit.h"

// A frame at the screen's top left: receiver() is a panel in it, and
// parent() the panel `depth - 1` levels below the receiver, so that a
// control made in parent() has the receiver as its depth-th ancestor.
class ControlHost {
 public:
  explicit ControlHost(int depth, const wxSize& size = wxSize(760, 420)) {
    m_frame = new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(0, 0), size);
    m_receiver = new wxPanel(m_frame, wxID_ANY, wxPoint(0, 0), size);
    m_parent = m_receiver;
    for (int level = 1; level < depth; ++level) {
      m_parent = new wxPanel(m_parent, wxID_ANY, wxPoint(0, 0), size);
    }
  }
  ~ControlHost() {
    m_frame->Destroy();
    Settle(0.02);
  }
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;

  // Shows the frame and waits until it is drawn on the screen.
  void Show() {
    AwaitEvents(wxEVT_PAINT, 1, [this] {
      m_frame->Show();
      m_frame->Raise();
    });
  }
  wxFrame* frame() const { return m_frame; }
  wxWindow* receiver() const { return m_receiver; }
  wxWindow* parent() const { return m_parent; }

 private:
  wxFrame* m_frame;
  wxWindow* m_receiver;
  wxWindow* m_parent;
};

// Mouse gestures at client points of one window.
class Mouse {
 public:
  explicit Mouse(wxWindow* window) : m_window(window) {}
  void MoveTo(int x, int y) {
    const wxPoint target = m_window->ClientToScreen(wxPoint(x, y));
    // The X server reports no motion to where the pointer already is.
    const int motions = wxGetMousePosition() == target ? 0 : 1;
    AwaitEvents(wxEVT_MOTION, motions, [&] { m_simulator.MouseMove(target); });
  }
  void Press(int x, int y) {
    MoveTo(x, y);
    AwaitEvents(wxEVT_LEFT_DOWN, 1, [this] { m_simulator.MouseDown(); });
  }
  void Release() {
    AwaitEvents(wxEVT_LEFT_UP, 1, [this] { m_simulator.MouseUp(); });
  }
  void Click(int x, int y) {
    Press(x, y);
    Release();
  }
  void DoubleClick(int x, int y) {
    MoveTo(x, y);
    AwaitEvents(wxEVT_LEFT_UP, 2, [this] { m_simulator.MouseDblClick(); });
  }
  void RightClick(int x, int y) {
    MoveTo(x, y);
    AwaitEvents(wxEVT_RIGHT_UP, 1, [this] { m_simulator.MouseClick(wxMOUSE_BTN_RIGHT); });
  }
  // Presses at the first point, moves through the others, releases.
  void Drag(const std::vector<wxPoint>& path) {
    Press(path.front().x, path.front().y);
    for (size_t i = 1; i < path.size(); ++i) MoveTo(path[i].x, path[i].y);
    Release();
  }

 private:
  wxWindow* m_window;
  wxUIActionSimulator m_simulator;
};

// One notch of a real mouse wheel through the X server (buttons 4 and 5),
// where the pointer is. False when the X test extension is not at hand.
inline bool TurnWheel(bool towardsUser) {
  using OpenDisplay = void* (*)(const char*);
  using FakeButton = int (*)(void*, unsigned int, int, unsigned long);
  using DisplayCall = int (*)(void*);
  auto open = reinterpret_cast<OpenDisplay>(dlsym(RTLD_DEFAULT, "XOpenDisplay"));
  auto fake = reinterpret_cast<FakeButton>(dlsym(RTLD_DEFAULT, "XTestFakeButtonEvent"));
  auto flush = reinterpret_cast<DisplayCall>(dlsym(RTLD_DEFAULT, "XFlush"));
  auto close = reinterpret_cast<DisplayCall>(dlsym(RTLD_DEFAULT, "XCloseDisplay"));
  if (open == nullptr || fake == nullptr || flush == nullptr || close == nullptr) return false;
  void* display = open(nullptr);
  if (display == nullptr) return false;
  const unsigned int button = towardsUser ? 5 : 4;
  AwaitEvents(wxEVT_MOUSEWHEEL, 1, [&] {
    fake(display, button, 1, 0);
    fake(display, button, 0, 0);
    flush(display);
  });
  close(display);
  return true;
}

// Takes the mouse capture away from whichever window holds it, the way
// the toolkit does when the system breaks its pointer grab.
struct CaptureThief {
  static void Steal() {
    if (wxWindow* holder = wxWindow::GetCapture()) holder->GTKReleaseMouseAndNotify();
    Settle();
  }
};

inline wxColour PixelAt(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

#endif  // MELVANE_TESTS_CONTROLHARNESS_H
