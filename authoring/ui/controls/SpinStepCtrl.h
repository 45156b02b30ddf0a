// A slider whose mouse wheel moves it by its step, one step per notch, and
// reports the move as the user's own scroll would: a line-up scroll event
// for a notch towards the user, line-down for one away, then a
// slider-updated command event, both with the new value.
#ifndef MELVANE_UI_CONTROLS_SPINSTEPCTRL_H
#define MELVANE_UI_CONTROLS_SPINSTEPCTRL_H

#include <wx/slider.h>

#include "controls/geometry/WheelNotches.h"

class SpinStepCtrl : public wxSlider {
 public:
  SpinStepCtrl() = default;
  SpinStepCtrl(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
               long style = wxSL_HORIZONTAL, const wxValidator& validator = wxDefaultValidator,
               const wxString& name = wxSliderNameStr);

  void SetStep(int step) { m_step = step; }
  int GetStep() const { return m_step; }

 private:
  void OnWheel(wxMouseEvent& event);
  void StepOnce(bool towardsUser);

  int m_step = 1;
  WheelNotches m_notches;

  wxDECLARE_DYNAMIC_CLASS(SpinStepCtrl);
};

#endif  // MELVANE_UI_CONTROLS_SPINSTEPCTRL_H
