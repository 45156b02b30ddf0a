/*
 * Turns wheel rotation into whole notches and plays each one as a separate move of the slider with
 * its own pair of events, so a turn of three notches gives three moves and six events.
 */
#include "controls/SpinStepCtrl.h"

wxIMPLEMENT_DYNAMIC_CLASS(SpinStepCtrl, wxSlider);

SpinStepCtrl::SpinStepCtrl(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum,
                           const wxPoint& pos, const wxSize& size, long style,
                           const wxValidator& validator, const wxString& name)
    : wxSlider(parent, id, value, minimum, maximum, pos, size, style, validator, name) {
  Bind(wxEVT_MOUSEWHEEL, &SpinStepCtrl::OnWheel, this);
}

void SpinStepCtrl::OnWheel(wxMouseEvent& event) {
  // Handled here, so the toolkit's own wheel step never adds to ours.
  if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
  const int notches = m_notches.Add(event.GetWheelRotation(), event.GetWheelDelta());
  for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) StepOnce(notches < 0);
}

void SpinStepCtrl::StepOnce(bool towardsUser) {
  SetValue(GetValue() + (towardsUser ? m_step : -m_step));
  // Read back after SetValue so that both events carry the value the slider really holds: from 98
  // with a step of 5 and a maximum of 100, they should not report 103.
  const int value = GetValue();
  wxScrollEvent scroll(towardsUser ? wxEVT_SCROLL_LINEUP : wxEVT_SCROLL_LINEDOWN, GetId(), value,
                       GetWindowStyle() & wxSL_VERTICAL ? wxVERTICAL : wxHORIZONTAL);
  scroll.SetEventObject(this);
  GetEventHandler()->ProcessEvent(scroll);
  wxCommandEvent updated(wxEVT_SLIDER, GetId());
  updated.SetInt(value);
  updated.SetEventObject(this);
  GetEventHandler()->ProcessEvent(updated);
}
