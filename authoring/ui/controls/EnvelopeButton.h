// The envelope control: a DAHDSR graph with five draggable handles and a
// draggable sustain line. Each drag step sends an EnvelopeEvent to the
// control's third ancestor (its parent's parent's parent). The arithmetic is
// EnvelopeGraph's; this class paints it and feeds it the mouse.
#ifndef MELVANE_UI_CONTROLS_ENVELOPEBUTTON_H
#define MELVANE_UI_CONTROLS_ENVELOPEBUTTON_H

#include <wx/bitmap.h>

#include "controls/DrawnControl.h"
#include "controls/geometry/EnvelopeGraph.h"

class EnvelopeButton : public DrawnControl {
 public:
  // For creation by name; call Create afterwards.
  EnvelopeButton();
  EnvelopeButton(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                 long style, double delay, double attack, double hold, double decay, double sustain,
                 double release);
  // Takes the parent's background colour; the values are stored as given.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
              double delay, double attack, double hold, double decay, double sustain,
              double release);

  // Each value within 0 to 1 is stored, others keep the old value; repaints.
  // No setter sends an event.
  void SetValues(double delay, double attack, double hold, double decay, double sustain,
                 double release);
  // Delay and hold are taken only while enabled.
  void SetDelay(double value) { SetSegment(EnvelopeGraph::kDelay, value); }
  void SetAttack(double value) { SetSegment(EnvelopeGraph::kAttack, value); }
  void SetHold(double value) { SetSegment(EnvelopeGraph::kHold, value); }
  void SetDecay(double value) { SetSegment(EnvelopeGraph::kDecay, value); }
  void SetSustain(double value) { SetSegment(EnvelopeGraph::kSustain, value); }
  void SetRelease(double value) { SetSegment(EnvelopeGraph::kRelease, value); }
  // false (Basic collections) also sets delay and hold to 0, without repainting.
  void EnableDelayHold(bool enable) { m_graph.EnableDelayHold(enable); }

  const EnvelopeGraph& Graph() const { return m_graph; }

  // Fits the graph to the client size (on every size event); a control
  // taller than wide keeps its old layout.
  bool Layout() override;
  // Paints the whole control into `target` (the client size).
  void Render(wxBitmap& target) const override;

 private:
  void SetSegment(EnvelopeGraph::Segment segment, double value);
  void SetCursorFor(int x, int y);
  void OnSize(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnDragLost() override;
  void StopDragging();

  bool m_dragging = false;
  EnvelopeGraph m_graph{{0, 0, 0, 0, 0, 0}};

  wxDECLARE_DYNAMIC_CLASS(EnvelopeButton);
};

#endif  // MELVANE_UI_CONTROLS_ENVELOPEBUTTON_H
