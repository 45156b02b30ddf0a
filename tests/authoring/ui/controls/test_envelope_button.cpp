// The envelope control on screen: drags send EnvelopeEvents to the third
// ancestor, a lost capture leaves it usable, and its picture shows the
// handles in their colours.
#include <gtest/gtest.h>

#include <vector>

#include "ControlHarness.h"
#include "Screenshot.h"
#include "controls/EnvelopeButton.h"
#include "controls/EnvelopeEvent.h"

namespace {

// Records what the third ancestor receives from an envelope control with identifier 28. The
// control belongs to its parent window, so the fixture holds a plain pointer and does not delete
// it.
class EnvelopeOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    // The colour is set before the control is made and appears again in the picture test, which
    // expects it behind the curve.
    host.parent()->SetBackgroundColour(wxColour(231, 227, 173));
    envelope = new EnvelopeButton(host.parent(), 28, wxPoint(20, 20), wxSize(300, 140), 0, 0.5, 0.5,
                                  0.5, 0.0, 0.5, 0.0);
    host.receiver()->Bind(
        EVT_ENVELOPE,
        [this](EnvelopeEvent& e) {
          events.push_back({e.GetSegment(), e.GetValue()});
        },
        28);
    host.Show();
  }

  ControlHost host{3};
  EnvelopeButton* envelope = nullptr;
  std::vector<EnvelopeChange> events;
};

TEST_F(EnvelopeOnScreen, DraggingTheAttackHandleSendsItsValueToTheThirdAncestor) {
  const EnvelopeGraph& g = envelope->Graph();
  const PixelPoint attack = g.HandleAt(EnvelopeGraph::kAttackHandle);
  // The attack value is the distance from the delay handle to the attack handle, measured in
  // units. The points are worked out before the drag starts, since the graph changes under it.
  const int from = g.HandleAt(EnvelopeGraph::kDelayHandle).x;
  Mouse(envelope).Drag(
      {{attack.x, attack.y}, {from + g.Unit() / 4, attack.y}, {from + g.Unit() + 40, attack.y}});
  // Each of the two moves sends one event; the press and the release send none.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].segment, EnvelopeGraph::kAttack);
  // A quarter of a unit is cut to whole pixels, hence the tolerance. The second move goes 40
  // pixels past a full unit and is held at 1.0.
  EXPECT_NEAR(events[0].value, 0.25, 0.02);
  EXPECT_EQ(events[1], (EnvelopeChange{EnvelopeGraph::kAttack, 1.0}));
  EXPECT_EQ(envelope->Graph().Values().attack, 1.0);
  SaveScreenshot(host.frame(), "envelope_after_drag");
}

TEST_F(EnvelopeOnScreen, ALostCaptureEndsTheDragAndLeavesTheControlUsable) {
  const EnvelopeGraph& g = envelope->Graph();
  const PixelPoint attack = g.HandleAt(EnvelopeGraph::kAttackHandle);
  Mouse mouse(envelope);
  mouse.Press(attack.x, attack.y);
  // The capture goes while the button is still down. The control must end the drag at this point,
  // because the release may never reach it.
  CaptureThief::Steal();
  EXPECT_EQ(envelope->Graph().DragMode(), EnvelopeGraph::kNoHandle);
  // With the drag over, these moves and the late release must not change a value or send an event.
  mouse.MoveTo(attack.x + 20, attack.y);
  mouse.Release();
  EXPECT_TRUE(events.empty());

  const PixelPoint release = g.HandleAt(EnvelopeGraph::kReleaseHandle);
  mouse.Drag({{release.x, release.y}, {release.x - 10, release.y}});
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().segment, EnvelopeGraph::kRelease);
  // The second drag has to give the capture back by itself, or the mouse would stay bound to this
  // control.
  EXPECT_FALSE(envelope->HasCapture());
}

TEST_F(EnvelopeOnScreen, HandlesShowTheirColoursAndTurnGreyWhenDisabled) {
  // Values of 0.5 throughout keep the handles apart, so that one does not cover the pixel read for
  // another.
  envelope->SetValues(0.5, 0.5, 0.5, 0.5, 0.5, 0.5);
  const EnvelopeGraph& g = envelope->Graph();
  wxBitmap bitmap(300, 140, 24);
  envelope->Render(bitmap);
  wxImage image = bitmap.ConvertToImage();
  // Captures the image and the graph by reference, so later calls read the latest picture at the
  // current handle positions.
  auto at = [&](EnvelopeGraph::Handle h) {
    const PixelPoint p = g.HandleAt(h);
    return PixelAt(image, p.x, p.y);
  };
  EXPECT_EQ(at(EnvelopeGraph::kDelayHandle), *wxBLACK);
  EXPECT_EQ(at(EnvelopeGraph::kAttackHandle), *wxBLUE);
  EXPECT_EQ(at(EnvelopeGraph::kHoldHandle), *wxRED);
  EXPECT_EQ(at(EnvelopeGraph::kDecayHandle), *wxLIGHT_GREY);
  EXPECT_EQ(at(EnvelopeGraph::kReleaseHandle), *wxGREEN);
  EXPECT_EQ(PixelAt(image, 150, 5), wxColour(231, 227, 173)) << "the parent's background";

  envelope->Disable();
  envelope->Render(bitmap);
  image = bitmap.ConvertToImage();
  // The decay handle is light grey while enabled too and could not show the change, so two
  // coloured handles are checked.
  EXPECT_EQ(at(EnvelopeGraph::kAttackHandle), *wxLIGHT_GREY);
  EXPECT_EQ(at(EnvelopeGraph::kReleaseHandle), *wxLIGHT_GREY);

  envelope->Enable();
  envelope->EnableDelayHold(false);
  envelope->SetValues(0.0, 0.5, 0.0, 0.5, 0.5, 0.5);
  envelope->Render(bitmap);
  image = bitmap.ConvertToImage();
  EXPECT_NE(at(EnvelopeGraph::kHoldHandle), *wxRED) << "no hold handle without delay and hold";
  SaveScreenshot(host.frame(), "envelope_basic");
}

}  // namespace
