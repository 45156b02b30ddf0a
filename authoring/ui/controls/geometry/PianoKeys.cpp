#include "controls/geometry/PianoKeys.h"

namespace {

constexpr int kWhiteSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// White-key index within the octave of each pitch class; a black key takes
// the white key on its right.
constexpr int kWhiteOfPitch[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr bool kBlackPitch[12] = {false, true,  false, true,  false, false,
                                  true,  false, true,  false, true,  false};

// C and F have no black key on their left; E and B none on their right.
bool HasBlackKeyOnLeft(int whiteInOctave) { return whiteInOctave != 0 && whiteInOctave != 3; }
bool HasBlackKeyOnRight(int whiteInOctave) { return whiteInOctave != 2 && whiteInOctave != 6; }

}  // namespace

int WhiteKeyNote(int whiteIndex) { return 12 * (whiteIndex / 7) + kWhiteSemitones[whiteIndex % 7]; }

int WhiteKeyIndex(int note) { return 7 * (note / 12) + kWhiteOfPitch[note % 12]; }

bool IsBlackKey(int note) { return kBlackPitch[note % 12]; }

KeyHit FindKey(double offset, double keyWidth, bool inBlackZone) {
  const int white = offset > 0 ? static_cast<int>(offset / keyWidth) : 0;
  const int inside = static_cast<int>(offset - white * keyWidth);
  const int whiteInOctave = white % 7;
  const int note = WhiteKeyNote(white);
  if (!inBlackZone) return {note, true};
  if (inside <= 2 && HasBlackKeyOnLeft(whiteInOctave)) return {note - 1, false};
  if (inside < static_cast<int>(keyWidth - 3) || !HasBlackKeyOnRight(whiteInOctave)) {
    return {note, true};
  }
  return {note + 1, false};
}
