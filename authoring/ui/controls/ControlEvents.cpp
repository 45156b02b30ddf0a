/*
 * Follows parent links upward and runs the event through the event handler found there, so
 * handlers pushed onto that window see it too.
 */
#include "controls/ControlEvents.h"

wxWindow* AncestorOf(wxWindow* control, int generations) {
  wxWindow* window = control;
  for (int i = 0; i < generations && window != nullptr; ++i) window = window->GetParent();
  return window;
}

void SendToAncestor(wxWindow* control, int generations, wxEvent& event) {
  wxWindow* ancestor = AncestorOf(control, generations);
  if (ancestor != nullptr && !ancestor->IsBeingDeleted()) {
    ancestor->GetEventHandler()->ProcessEvent(event);
  }
}
