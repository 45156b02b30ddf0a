// The piano arithmetic that the keyboard and the region map share: 128 MIDI
// keys on 75 white keys, black keys on the boundaries C|D, D|E, F|G, G|A, A|B.
#ifndef MELVANE_UI_CONTROLS_GEOMETRY_PIANOKEYS_H
#define MELVANE_UI_CONTROLS_GEOMETRY_PIANOKEYS_H

constexpr int kWhiteKeyCount = 75;
constexpr int kHighestNote = 127;

struct KeyHit {
  int note;
  bool isWhite;

  bool operator==(const KeyHit&) const = default;
};

// Where a key is drawn: for a white key its left edge, for a black key the
// white-key boundary it sits on.
struct KeyPosition {
  int x;
  bool isWhite;

  bool operator==(const KeyPosition&) const = default;
};

// The note of white key `whiteIndex` (0 to 74).
int WhiteKeyNote(int whiteIndex);
// The index of the note's white key; for a black key, of the white key on its right.
int WhiteKeyIndex(int note);
bool IsBlackKey(int note);

// The key at `offset` pixels from the keyboard's left edge, white keys
// `keyWidth` wide; `inBlackZone` when the point lies as high as the black keys.
// Not limited to 127: right of the last white key it gives 128 or 129.
KeyHit FindKey(double offset, double keyWidth, bool inBlackZone);

#endif  // MELVANE_UI_CONTROLS_GEOMETRY_PIANOKEYS_H
