// How the drawn controls hand their events over: synchronously, to the
// event handler of one of their ancestors, so that the receiver's handler
// has run when the call returns.
#ifndef MELVANE_UI_CONTROLS_CONTROLEVENTS_H
#define MELVANE_UI_CONTROLS_CONTROLEVENTS_H

#include <wx/event.h>
#include <wx/window.h>

// The window `generations` levels above `control` (1 its parent); null when
// the chain ends first.
wxWindow* AncestorOf(wxWindow* control, int generations);

// Processes `event` in that ancestor; nothing happens without one.
void SendToAncestor(wxWindow* control, int generations, wxEvent& event);

#endif  // MELVANE_UI_CONTROLS_CONTROLEVENTS_H
