/*
 * Converts between what the pane's controls hold and what the document or the MIDI output takes,
 * as pure functions that share only the constants below. A slider position becomes a gain or cents
 * for the collection, and a stored value comes back through the inverse function to place the
 * slider. Typed values are range-checked first, and an empty optional tells the caller to refuse
 * the entry. Loop functions return a whole new start and length pair, so the caller never holds a
 * half-changed loop. Two tolerances cooperate: gains are stored slightly inside their tenth, and
 * the way back adds a larger allowance before truncating.
 */
#include "editor/model/EditorPaneMappings.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTenthsPositions = 160;  // positions 160..320: tenths of a dB
constexpr double kTenthsFloor = -16;   // the gain at position 160
constexpr double kLowestGain = -96;
constexpr double kSemitoneLimit = 12;
constexpr int kNameLength = 50;

// Stored gains come back from the collection's scale a hair off their tenth
// or half dB; this keeps such a gain on its slider position.
constexpr double kStepTolerance = 1e-6;

// Drops the fraction towards zero. The callers pass values that are not negative, so this equals
// rounding down.
int Truncate(double value) { return static_cast<int>(value); }

// The collection keeps gains in tenths of a dB and rounds any excess away
// from zero; a gain on a tenth is handed over a hair inside it, so that the
// binary form of a tenth (-3.1 is -3.1000000000000000888) stays on it.
constexpr double kStoreTolerance = 1e-9;
// Moves the gain towards zero: -3.1 becomes about -3.099999999. Zero is returned untouched, since
// copysign would otherwise push it to -1e-9. Even multiplied by ten the shift stays far below
// kStepTolerance, so AttenuationPositionFromGain still finds the same position.
double InsideTenth(double gain) {
  return gain == 0 ? gain : gain - std::copysign(kStoreTolerance, gain);
}

}  // namespace

// Both branches meet at -16 dB: position 160 gives -(320 - 160) * 0.1 = -16, and 159 gives -(0.5 +
// 16) = -16.5. Subtracting the negative kTenthsFloor is what adds the 16. Position 0 ends at -(80
// + 16) = -96.
double GainFromAttenuationPosition(int position) {
  if (position >= kTenthsPositions) return InsideTenth(-(kAttenuationSliderMax - position) * 0.1);
  return InsideTenth(-((kTenthsPositions - position) * 0.5 - kTenthsFloor));
}

// Inverse of GainFromAttenuationPosition, for gains from -96 to 0 dB. A stored -3.1 gives
// 30.99999999, which the tolerance lifts over 31 before truncation, so the position is 320 - 31 =
// 289. A gain between two steps lands on the one nearer 0 dB: -3.19 also gives 289.
int AttenuationPositionFromGain(double gain) {
  const double magnitude = std::fabs(gain);
  if (gain >= kTenthsFloor)
    return kAttenuationSliderMax - Truncate(magnitude * 10 + kStepTolerance);
  // Adding the negative kTenthsFloor leaves the part beyond 16 dB, counted in half dBs on top of
  // the 160 tenth steps: -16.5 gives 0.5 * 2 + 160 = 161, hence position 159.
  return kAttenuationSliderMax -
         Truncate((magnitude + kTenthsFloor) * 2 + kTenthsPositions + kStepTolerance);
}

// Both ends are accepted. The tenth is not enforced here, so -3.14 keeps its hundredths apart from
// the tiny shift inwards.
std::optional<double> GainFromTyped(double decibels) {
  if (decibels < kLowestGain || decibels > 0) return std::nullopt;
  return InsideTenth(decibels);
}

// The centre position is no detune: 0 gives -1200 cents, 1200 gives 0 and 2400 gives 1200.
int CentsFromFinePosition(int position) { return position - kFineSliderCentre; }

int FinePositionFromCents(int cents) { return cents + kFineSliderCentre; }

// Rounds instead of truncating because a typed 0.29 times 100 is slightly under 29 in binary and
// would otherwise become 28 cents.
std::optional<int> CentsFromTypedSemitones(double semitones) {
  if (semitones < -kSemitoneLimit || semitones > kSemitoneLimit) return std::nullopt;
  return static_cast<int>(std::lround(semitones * 100));
}

wxString FineTuneText(int cents) { return wxString::Format("%.2f", cents * 0.01); }

// One decimal also hides the inward shift of a stored gain: -3.099999999 shows as -3.1.
wxString GainText(double gain) { return wxString::Format("%.1f", gain); }

// Keeps low <= high by moving the other end: 60..64 with a new low of 70 becomes 70..70.
// RangeWithHigh does the same downwards.
NoteRange RangeWithLow(NoteRange range, int low) { return {low, std::max(range.high, low)}; }

NoteRange RangeWithHigh(NoteRange range, int high) { return {std::min(range.low, high), high}; }

// The length absorbs the move so that End() is unchanged: start 100 and length 50 end at 149, and
// a typed 120 gives length 50 + 100 - 120 = 30, still ending at 149. Since the end itself is
// refused, the result has at least two frames.
std::optional<LoopPoints> LoopWithTypedStart(LoopPoints loop, double typed) {
  if (typed < 0 || typed >= loop.End()) return std::nullopt;
  const int start = Truncate(typed);
  return LoopPoints{start, loop.length + loop.start - start};
}

// The end is a frame of the loop, hence the + 1: start 100 and a typed 149 give length 50.
// Fractions are dropped, so 100.5 is accepted and makes a loop of one frame.
std::optional<LoopPoints> LoopWithTypedEnd(LoopPoints loop, double typed, int frameCount) {
  if (typed <= loop.start || typed >= frameCount) return std::nullopt;
  return LoopPoints{loop.start, Truncate(typed - loop.start) + 1};
}

// The bound of frameCount + 1 lets a fraction on the longest length through before it is cut: with
// start 100 in 1000 frames, 900.9 is taken as 900 and the loop ends on frame 999.
std::optional<LoopPoints> LoopWithTypedLength(LoopPoints loop, double typed, int frameCount) {
  if (typed <= 1 || typed + loop.start >= frameCount + 1) return std::nullopt;
  return LoopPoints{loop.start, Truncate(typed)};
}

// In a wave of 1000 frames, a selection of 100 to 200 gives length 101, so the loop's last frame
// is 200. A selection of 900 to 1000 gives length 100, ending on 999, because frame 1000 does not
// exist.
std::optional<LoopPoints> LoopFromSelection(WaveSelection selection, int frameCount) {
  if (!selection.IsSet() || selection.start >= frameCount) return std::nullopt;
  const int end = std::min(selection.end, frameCount);
  return LoopPoints{selection.start, end - selection.start + (end == frameCount ? 0 : 1)};
}

// Turns the exclusive selection end into an inclusive last frame: 100 to 200 becomes 100..199. The
// -1 pair must be returned before the arithmetic, as callers read it as the whole wave.
FrameSpan EditedFrames(WaveSelection selection, int frameCount) {
  if (!selection.IsSet()) return {-1, -1};
  return {selection.start, std::min(selection.end, frameCount) - 1};
}

// Compares the number of frames that would go with the wave's length: of 1000 frames, 0 to 999 may
// be cut, but 0 to 1000 may not.
bool CanCut(WaveSelection selection, int frameCount) {
  if (!selection.IsSet() || selection.start >= frameCount) return false;
  return std::min(selection.end, frameCount) - selection.start < frameCount;
}

// The unsupported format is handled first, so the other facts are not used for it. The byte count
// has no channel factor because sampleCount already covers every channel: 2000 samples of 16 bits
// are 4000 bytes in mono and stereo alike.
wxString WaveInfoText(const wxString& name, const WaveFacts& wave) {
  if (wave.channels == -1) return _("Not supported wave format");
  const int bytes = wave.bitsPerSample / 8 * wave.sampleCount;
  return wxString::Format(_("%s : %d Hz - %d Bits - %d Samples - %s - %d Bytes (%.2f Kb)"),
                          name.Left(kNameLength), wave.sampleRate, wave.bitsPerSample,
                          wave.sampleCount, wave.channels == 1 ? _("Mono") : _("Stereo"), bytes,
                          bytes / 1024.0);
}

// Shows the last frame covered, not the exclusive end: 100 to 200 reads "100 to 199 (100)".
wxString SelectionText(WaveSelection selection) {
  if (selection.start < 0) return wxString();
  return wxString::Format(_("Selection : %d to %d (%d)"), selection.start, selection.end - 1,
                          selection.end - selection.start);
}

// Channels count from zero here, so 9 is the one General MIDI calls channel 10, its percussion
// channel.
unsigned ChannelFor(bool drum) { return drum ? kDrumChannel : kMelodicChannel; }

// Masking keeps each part inside its own byte, and data bytes to the seven bits MIDI allows; a
// value of 128 therefore wraps to 0. Note-on for key 60 at velocity 100 on channel 0 gives
// 0x643C90.
uint32_t MidiWord(int status, int data1, int data2) {
  return static_cast<uint32_t>(status & 0xFF) | static_cast<uint32_t>(data1 & 0x7F) << 8 |
         static_cast<uint32_t>(data2 & 0x7F) << 16;
}

// The channel is limited to four bits so that it cannot alter the message type in the upper half
// of the status byte. By the MIDI standard a velocity of 0 here acts as a note-off.
uint32_t NoteOnWord(unsigned channel, int key, int velocity) {
  return MidiWord(0x90 | static_cast<int>(channel & 0x0F), key, velocity);
}

uint32_t NoteOffWord(unsigned channel, int key) {
  return MidiWord(0x80 | static_cast<int>(channel & 0x0F), key, 0);
}

// The words must be sent in array order: a bank selection takes effect with the program change
// that follows it, and the note must come after both to sound with the new patch.
std::array<uint32_t, 4> PatchAndNoteWords(unsigned channel, int bankMsb, int bankLsb, int program,
                                          int key, int velocity) {
  const int controller = 0xB0 | static_cast<int>(channel & 0x0F);
  // Controllers 0 and 32 are the coarse and fine halves of bank select. The program change carries
  // a single data byte, so its second one is filled with 0.
  return {MidiWord(controller, 0, bankMsb), MidiWord(controller, 32, bankLsb),
          MidiWord(0xC0 | static_cast<int>(channel & 0x0F), program, 0),
          NoteOnWord(channel, key, velocity)};
}
