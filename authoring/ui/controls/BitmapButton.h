// An owner-drawn push button, registered for creation by name. Made that
// way it is an empty button: no pictures and its class name as the label,
// which is not drawn. It shows its state by its frame: sunken while
// pressed, raised otherwise.
#ifndef MELVANE_UI_CONTROLS_BITMAPBUTTON_H
#define MELVANE_UI_CONTROLS_BITMAPBUTTON_H

#include <wx/bitmap.h>

#include "controls/DrawnControl.h"

class BitmapButton : public DrawnControl {
 public:
  enum State { kNormal = 0, kPressed = 1, kHover = 2, kDisabled = 3 };

  BitmapButton();
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

  State GetState() const { return m_state; }
  bool Enable(bool enable = true) override;

  // Paints the button into `target` (the client size).
  void Render(wxBitmap& target) const override;

 private:
  // Renders afresh at the client size on every paint.
  void PaintWindow(wxDC& dc) override;
  void OnMouse(wxMouseEvent& event);
  void OnDragLost() override;

  State m_state = kNormal;

  wxDECLARE_DYNAMIC_CLASS(BitmapButton);
};

#endif  // MELVANE_UI_CONTROLS_BITMAPBUTTON_H
