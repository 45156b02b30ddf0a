// The controls' four event classes: type 12000, copies and creation by name,
// and the hand-over to an ancestor.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>

#include "controls/ControlEvents.h"
#include "controls/EnvelopeEvent.h"
#include "controls/KeyboardEvent.h"
#include "controls/RegionEvent.h"
#include "controls/WaveEvent.h"

namespace {

// Clone() hands over a new object as a plain wxEvent pointer, which the unique_ptr takes over. The
// static_cast holds only if Clone() really makes an Event, so each event class needs a Clone() of
// its own.
template <typename Event>
std::unique_ptr<Event> CloneOf(const Event& event) {
  return std::unique_ptr<Event>(static_cast<Event*>(event.Clone()));
}

TEST(ControlEvents, AreOfTheFirstUserTypeAndClonesKeepIdAndFields) {
  EXPECT_EQ(wxEVT_USER_FIRST, 12000);
  // The original is a temporary that is gone after this line, so the checks below read the copy's
  // own fields.
  const auto envelope = CloneOf(EnvelopeEvent(28, 4, 0.75));
  EXPECT_EQ(envelope->GetEventType(), 12000);
  EXPECT_EQ(envelope->GetId(), 28);
  EXPECT_EQ(envelope->GetSegment(), 4);
  EXPECT_EQ(envelope->GetValue(), 0.75);
  EXPECT_EQ(envelope->GetEventObject(), nullptr);

  const auto keyboard = CloneOf(KeyboardEvent(91, KeyboardEvent::kNoteOff, 64));
  EXPECT_EQ(keyboard->GetId(), 91);
  EXPECT_EQ(keyboard->GetAction(), 1);
  EXPECT_EQ(keyboard->GetNote(), 64);

  const auto region = CloneOf(RegionEvent(90, RegionEvent::kRangeChanged, 3, 40, 80));
  EXPECT_EQ(region->GetId(), 90);
  EXPECT_EQ(region->GetAction(), 1);
  EXPECT_EQ(region->GetRegionId(), 3);
  EXPECT_EQ(region->GetKeyLow(), 40);
  EXPECT_EQ(region->GetKeyHigh(), 80);

  const auto wave = CloneOf(WaveEvent(92, 5, 1000));
  EXPECT_EQ(wave->GetId(), 92);
  EXPECT_EQ(wave->GetMarker(), 5);
  EXPECT_EQ(wave->GetSample(), 1000);
}

TEST(ControlEvents, MadeByNameTheyHaveTypeUserFirstAndZeroFields) {
  for (const char* name : {"EnvelopeEvent", "KeyboardEvent", "RegionEvent", "WaveEvent"}) {
    // wxWidgets looks the name up in its class table and gives a null pointer for an unknown one.
    // The dynamic_cast passes that null on, and the assertion stops the test before the event is
    // used.
    std::unique_ptr<wxObject> object(wxCreateDynamicObject(name));
    auto* event = dynamic_cast<wxEvent*>(object.get());
    ASSERT_NE(event, nullptr) << name;
    // The four classes share one event type, so a handler needs the control's identifier to tell
    // their events apart.
    EXPECT_EQ(event->GetEventType(), 12000) << name;
    EXPECT_EQ(event->GetId(), 0) << name;
  }
  std::unique_ptr<wxObject> object(wxCreateDynamicObject("RegionEvent"));
  const auto& region = dynamic_cast<RegionEvent&>(*object);
  EXPECT_EQ(region.GetAction() + region.GetRegionId() + region.GetKeyLow() + region.GetKeyHigh(),
            0);
}

TEST(ControlEvents, ReachTheNamedAncestorByIdAndNoneWhenTheChainEnds) {
  // The chain is control, page, pane, frame, so level 1 is the page and level 2 the pane.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "events");
  auto* pane = new wxPanel(frame);
  auto* page = new wxPanel(pane);
  auto* control = new wxPanel(page, 91);
  int received = 0;
  pane->Bind(
      EVT_KEYBOARD, [&](KeyboardEvent& e) { received += e.GetNote(); }, 91);
  // Adds a large number so that an event delivered without regard to its identifier would show in
  // the sum.
  pane->Bind(
      EVT_KEYBOARD, [&](KeyboardEvent&) { received += 1000; }, 90);

  KeyboardEvent event(91, KeyboardEvent::kNoteOn, 60);
  SendToAncestor(control, 2, event);
  EXPECT_EQ(received, 60);
  // The page has no handler and the pane above it does. The sum stays at 60, so the event goes to
  // the one named window and does not travel further up.
  SendToAncestor(control, 1, event);
  EXPECT_EQ(received, 60) << "the parent has no handler";
  // Nine steps lead past the frame, where AncestorOf gives a null pointer, and the event is
  // dropped.
  SendToAncestor(control, 9, event);
  EXPECT_EQ(AncestorOf(control, 9), nullptr);
  // A window made with new belongs to its parent, so destroying the frame also removes the panels
  // in it.
  frame->Destroy();
}

}  // namespace
