// The on-screen keyboard on screen: presses, drags, hovers and leaves send
// KeyboardEvents to the grandparent in order; its picture shows the range,
// the pressed key and the root key.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ControlHarness.h"
#include "Screenshot.h"
#include "controls/KeyboardButton.h"
#include "controls/KeyboardEvent.h"

namespace {

using Changes = std::vector<KeyboardChange>;

// Records the events that reach the grandparent from a keyboard 752 pixels wide: a border of one
// pixel on each side and 75 white keys of 10 pixels.
class KeyboardOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    keyboard = new KeyboardButton(host.parent(), 91, wxPoint(4, 40), wxSize(752, 40));
    host.receiver()->Bind(
        EVT_KEYBOARD,
        [this](KeyboardEvent& e) {
          events.push_back({e.GetAction(), e.GetNote()});
        },
        91);
    host.Show();
    // Showing the window under a resting pointer can already send events, and the tests count from
    // an empty list.
    events.clear();
  }

  // The middle of a white key, below the black keys.
  static wxPoint White(int whiteIndex) { return {1 + whiteIndex * 10 + 5, 32}; }

  // Leaves out the hover events, whose number depends on the pointer's path, and keeps note on and
  // note off in the order they came.
  Changes Played() const {
    Changes played;
    for (const KeyboardChange& c : events) {
      if (c.action != KeyboardEvent::kHover) played.push_back(c);
    }
    return played;
  }

  ControlHost host{2};
  KeyboardButton* keyboard = nullptr;
  Changes events;
};

TEST_F(KeyboardOnScreen, DraggingAcrossKeysStopsEachKeyBeforeTheNext) {
  Mouse(keyboard).Drag({White(35), White(35) + wxPoint(2, 0), White(36), White(37)});
  // Action 0 starts a note and 1 ends it. The move of two pixels within key 60 does not start it
  // again, and the release ends key 64.
  EXPECT_EQ(Played(), (Changes{{0, 60}, {1, 60}, {0, 62}, {1, 62}, {0, 64}, {1, 64}}));
  EXPECT_EQ(keyboard->GetPressedNote(), -1);
}

TEST_F(KeyboardOnScreen, MovingWithoutAButtonReportsTheKeyUnderThePointer) {
  Mouse mouse(keyboard);
  mouse.MoveTo(White(35).x, White(35).y);
  mouse.MoveTo(12, 5);  // the black key between C and D of the lowest octave
  // Getting to the first point may send further hovers, so only the last two events are compared.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], (KeyboardChange{2, 60}));
  EXPECT_EQ(events.back(), (KeyboardChange{2, 1}));
  EXPECT_TRUE(Played().empty());
}

TEST_F(KeyboardOnScreen, LeavingAndComingBackWithTheButtonHeldPairsEveryNote) {
  Mouse mouse(keyboard);
  mouse.Press(White(35).x, White(35).y);
  mouse.MoveTo(White(35).x, 200);  // out of the window, below
  mouse.MoveTo(White(40).x, White(40).y);
  mouse.Release();
  // Counts up for a note on and down for a note off. The test leaves open whether key 60 stops on
  // leaving or on the return, and asks only that no note ends before it starts and that none is
  // left sounding.
  std::map<int, int> sounding;
  for (const KeyboardChange& c : events) {
    if (c.action == KeyboardEvent::kHover) continue;
    EXPECT_NE(c.note, -1) << "action " << c.action;
    sounding[c.note] += c.action == KeyboardEvent::kNoteOn ? 1 : -1;
    EXPECT_GE(sounding[c.note], 0) << "a note off without its note on";
  }
  for (const auto& [note, count] : sounding) EXPECT_EQ(count, 0) << "note " << note;
  EXPECT_EQ(Played().front(), (KeyboardChange{0, 60}));
  EXPECT_EQ(Played().back(), (KeyboardChange{1, 69}));
}

TEST_F(KeyboardOnScreen, ALostCaptureStopsTheKeyAndADisabledKeyboardSendsNothing) {
  Mouse mouse(keyboard);
  mouse.Press(White(35).x, White(35).y);
  CaptureThief::Steal();
  // The note off must come with the loss of the capture, before the button is let go, or key 60
  // would go on sounding.
  EXPECT_EQ(Played(), (Changes{{0, 60}, {1, 60}}));
  mouse.Release();
  mouse.Click(White(36).x, White(36).y);
  EXPECT_EQ(Played().back(), (KeyboardChange{1, 62})) << "still playable";

  keyboard->Disable();
  // Drops the earlier notes, so that the check below also covers hovers sent by the disabled
  // keyboard.
  events.clear();
  mouse.Click(White(37).x, White(37).y);
  mouse.MoveTo(White(38).x, White(38).y);
  EXPECT_TRUE(events.empty());
}

TEST_F(KeyboardOnScreen, PictureShowsRangePressedKeyAndRoot) {
  // The arguments are the low key, the high key and the root. A low key above the high key is
  // refused.
  ASSERT_FALSE(keyboard->SetRange(60, 50, 55));
  ASSERT_TRUE(keyboard->SetRange(60, 64, 62));
  Mouse mouse(keyboard);
  mouse.Press(White(40).x, White(40).y);  // A, key 69
  wxBitmap bitmap(752, 40, 24);
  // The picture is drawn while the button is held, so key 69 is in its pressed colour; the release
  // afterwards does not alter the bitmap.
  keyboard->Render(bitmap);
  mouse.Release();
  const wxImage image = bitmap.ConvertToImage();
  EXPECT_EQ(PixelAt(image, White(35).x, 30), wxColour(221, 221, 162)) << "C in the range";
  EXPECT_EQ(PixelAt(image, White(34).x, 30), *wxWHITE) << "B below the range";
  EXPECT_EQ(PixelAt(image, White(40).x, 30), *wxRED) << "the pressed key";
  // A black key sits on the border between two white ones. 1 + 36 * 10 is the border between C and
  // D, and 34 gives the one between A and B.
  EXPECT_EQ(PixelAt(image, 1 + 36 * 10, 10), wxColour(96, 96, 34)) << "C sharp in the range";
  EXPECT_EQ(PixelAt(image, 1 + 34 * 10, 10), *wxBLACK) << "A sharp below the range";
  EXPECT_EQ(PixelAt(image, 1 + 36 * 10 + 5, 36), *wxBLACK) << "the root dot on D";
  SaveScreenshot(host.frame(), "keyboard_range");

  // -1 for all three takes the range and the root away again.
  ASSERT_TRUE(keyboard->SetRange(-1, -1, -1));
  keyboard->Render(bitmap);
  EXPECT_EQ(PixelAt(bitmap.ConvertToImage(), White(35).x, 30), *wxWHITE);
}

}  // namespace
