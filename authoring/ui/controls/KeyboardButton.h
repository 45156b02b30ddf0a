// The on-screen keyboard: all 128 MIDI keys, a highlighted key range and a
// root-key dot. Playing it with the mouse sends KeyboardEvents (note on,
// note off, hover) to the control's grandparent. The arithmetic is
// KeyboardLayout's and KeyboardPresses'; this class paints and feeds them.
#ifndef MELVANE_UI_CONTROLS_KEYBOARDBUTTON_H
#define MELVANE_UI_CONTROLS_KEYBOARDBUTTON_H

#include <wx/bitmap.h>

#include "controls/DrawnControl.h"
#include "controls/geometry/KeyboardLayout.h"
#include "controls/geometry/KeyboardPresses.h"

class KeyboardButton : public DrawnControl {
 public:
  // For creation by name; call Create afterwards.
  KeyboardButton();
  KeyboardButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
  // The keys spread over the control's width, at creation and after every
  // resize.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

  // false, changing nothing, unless -1 <= low <= high <= 127 (-1, -1: no
  // range); the root key is not checked.
  bool SetRange(int low, int high, int root);
  bool SetKeyRange(int low, int high);
  // false unless -1 <= root <= 127 (-1: no root marker).
  bool SetRootKey(int root);
  // A disabled keyboard is drawn in the parent's colour and sends nothing.
  bool Enable(bool enable = true) override;

  KeyPosition NoteToX(int note) const { return m_layout.NoteToX(note); }
  KeyHit XYToNote(int x, int y) const { return m_layout.XYToNote(x, y); }

  int GetKeyLow() const { return m_keyLow; }
  int GetKeyHigh() const { return m_keyHigh; }
  int GetRootKey() const { return m_rootKey; }
  int GetPressedNote() const { return m_presses.PressedNote(); }
  const KeyboardLayout& GetLayout() const { return m_layout; }

  // Paints the whole keyboard into `target` (the client size).
  void Render(wxBitmap& target) const override;

 private:
  bool InRange(int note) const { return m_keyLow <= note && note <= m_keyHigh && note != -1; }
  void Send(const KeyboardPresses::Changes& changes);
  // Key width and back buffer for a client size.
  void FitToSize(const wxSize& size);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnDragLost() override;

  KeyboardLayout m_layout{2, 2};
  KeyboardPresses m_presses;
  int m_keyLow = -1;
  int m_keyHigh = -1;
  int m_rootKey = -1;
  wxColour m_keyColour = *wxWHITE;

  wxDECLARE_DYNAMIC_CLASS(KeyboardButton);
};

#endif  // MELVANE_UI_CONTROLS_KEYBOARDBUTTON_H
