// The on-screen keyboard's arithmetic: key widths, the key under a point,
// key positions, and the notes a mouse gesture plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/geometry/KeyStrip.h"
#include "controls/geometry/KeyboardLayout.h"
#include "controls/geometry/KeyboardPresses.h"
#include "controls/geometry/RegionMapModel.h"

namespace {

// The editor's keyboard is 650 pixels wide; 752 gives whole-pixel keys.
const KeyboardLayout kTenPixelKeys(752, 40);

struct HitCase {
  std::string name;
  int x;
  int y;
  KeyHit expected;
};

void PrintTo(const HitCase& c, std::ostream* out) { *out << c.name; }

class KeyboardHit : public testing::TestWithParam<HitCase> {};

TEST_P(KeyboardHit, FindsTheKeyUnderThePoint) {
  const HitCase& c = GetParam();
  EXPECT_EQ(kTenPixelKeys.XYToNote(c.x, c.y), c.expected);
}

// blackHeight is ((40 - 2) / 5) * 3 = 21: black keys up to y 22.
INSTANTIATE_TEST_SUITE_P(Points, KeyboardHit,
                         testing::Values(HitCase{"LeftEdgeOfC", 1, 30, {0, true}},
                                         HitCase{"CBelowTheBlackKeys", 9, 23, {0, true}},
                                         HitCase{"CUpToTheBlackKey", 7, 5, {0, true}},
                                         HitCase{"CSharpFromTheCSide", 8, 5, {1, false}},
                                         HitCase{"CSharpFromTheDSide", 13, 5, {1, false}},
                                         HitCase{"DPastTheCSharp", 14, 5, {2, true}},
                                         HitCase{"ENoBlackKeyOnItsRight", 30, 5, {4, true}},
                                         HitCase{"FNoBlackKeyOnItsLeft", 32, 5, {5, true}},
                                         HitCase{"LowestBlackRowStillBlack", 8, 22, {1, false}},
                                         HitCase{"JustBelowTheBlackRow", 8, 23, {0, true}},
                                         HitCase{"LastWhiteKeyIsG", 745, 30, {127, true}},
                                         HitCase{"RightOfTheLastKey", 752, 5, {127, true}},
                                         HitCase{"FarRight", 900, 30, {127, true}}),
                         [](const testing::TestParamInfo<HitCase>& info) {
                           return info.param.name;
                         });

TEST(KeyboardLayout, KeyWidthAndBlackHeightFollowTheSize) {
  EXPECT_DOUBLE_EQ(kTenPixelKeys.KeyWidth(), 10.0);
  EXPECT_EQ(kTenPixelKeys.BlackHeight(), 21);
  const KeyboardLayout editor(650, 40);
  EXPECT_DOUBLE_EQ(editor.KeyWidth(), 648.0 / 75);
}

TEST(KeyboardLayout, NoteToXGivesWhiteEdgesAndBlackBoundaries) {
  EXPECT_EQ(kTenPixelKeys.NoteToX(0), (KeyPosition{1, true}));
  EXPECT_EQ(kTenPixelKeys.NoteToX(2), (KeyPosition{11, true}));
  EXPECT_EQ(kTenPixelKeys.NoteToX(1), (KeyPosition{11, false}));
  EXPECT_EQ(kTenPixelKeys.NoteToX(127), (KeyPosition{741, true}));
  const KeyboardLayout editor(650, 40);  // truncation of w * 8.64
  EXPECT_EQ(editor.NoteToX(60).x, 1 + static_cast<int>(35 * (648.0 / 75)));
}

using Changes = std::vector<KeyboardChange>;

TEST(KeyboardPresses, DraggingAcrossKeysStopsTheOldBeforeTheNew) {
  KeyboardPresses presses;
  EXPECT_EQ(presses.Press(60), (Changes{{0, 60}}));
  EXPECT_EQ(presses.DragTo(60), Changes{});
  EXPECT_EQ(presses.DragTo(62), (Changes{{1, 60}, {0, 62}}));
  EXPECT_EQ(presses.Release(), (Changes{{1, 62}}));
  EXPECT_EQ(presses.PressedNote(), -1);
}

TEST(KeyboardPresses, LeavingEndsTheHoverAndStopsTheSoundingKey) {
  KeyboardPresses presses;
  EXPECT_EQ(presses.Leave(), (Changes{{2, -1}}));
  presses.Press(64);
  EXPECT_EQ(presses.Leave(), (Changes{{2, -1}, {1, 64}}));
  EXPECT_EQ(presses.Release(), Changes{});
}

TEST(KeyboardPresses, ComingBackWithTheButtonHeldNeverStopsNoteMinusOne) {
  KeyboardPresses presses;
  presses.Press(60);
  presses.Leave();
  EXPECT_EQ(presses.DragTo(65), (Changes{{0, 65}}));
  EXPECT_EQ(presses.Release(), (Changes{{1, 65}}));
}

TEST(KeyboardPresses, HoverReportsTheKeyUnderThePointer) {
  KeyboardPresses presses;
  EXPECT_EQ(presses.Hover(70), (Changes{{2, 70}}));
  EXPECT_EQ(presses.DragTo(71), Changes{}) << "no drag without a press";
}

// ---- The region map over the keyboard ----

// Placed by KeyStrip, the map's bar edges over every key meet the
// keyboard's drawing of that key: a white key's bar starts at its left edge
// (2 pixels in where a black key sits on its left), a black key's bar
// straddles its boundary.
TEST(KeyStrip, EveryKeyOfTheMapStandsOverTheSameKeyOfTheKeyboard) {
  for (const KeySpan keys : {KeySpan{10, 650}, KeySpan{21, 936}, KeySpan{4, 751}}) {
    const int margin = 17;
    const ControlSpan keyboardSpan = KeyboardSpan(keys);
    const ControlSpan mapSpan = RegionMapSpan(keys, margin, 12);
    const KeyboardLayout keyboard(keyboardSpan.width, 40);
    RegionMapModel map;
    map.SetAreaSize(mapSpan.width - margin - 12, 45);
    const int laneLeft = mapSpan.x + margin;
    EXPECT_EQ(laneLeft, keys.left);
    for (int note = 0; note <= kHighestNote; ++note) {
      const int keyX = keyboardSpan.x + keyboard.NoteToX(note).x;
      const int barLeft = laneLeft + map.KeyToX(note, RegionMapModel::kLeftEdge);
      EXPECT_NEAR(barLeft, keyX, 2) << "key " << note << " over " << keys.width;
    }
    // The last key's bar ends where the keyboard's keys end (G leaves room
    // for a black key on its right).
    EXPECT_NEAR(laneLeft + map.KeyToX(kHighestNote, RegionMapModel::kRightEdge),
                keyboardSpan.x + keyboardSpan.width - KeyboardLayout::kBorder, 2);
  }
}

}  // namespace
