/*
 * Turns connection blocks into the fixed values and modulation depths one voice plays with.
 * MergeWithDefaults lays a region's blocks over the default table, and EvaluateNote walks the
 * merged list through AddConnection. A block whose source holds still for the note is added into
 * Sums; one driven by an oscillator or envelope becomes a depth in VoiceSetup. Contributions are
 * added in cents, decibels and percent, and converted to hertz and seconds after the walk, so
 * adding there means multiplying in the final unit.
 */
#include "Articulation.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace synth {
namespace {

constexpr double kPerUnit = 65536.0;        // cents, time cents per scale unit
constexpr double kPerTenthUnit = 655360.0;  // dB and percent per scale unit
constexpr double kFullVelocity = 63.0;
// Dividing by 128 and not 127 makes a scale of 12800 cents come out at exactly 100 cents per key.
constexpr double kKeyRange = 128.0;
constexpr double kFullController = 127.0;
constexpr double kPitchBendSteps = 16384.0;
constexpr double kCentsPerSemitone = 100.0;
constexpr uint16_t kModWheelCc = conn::kController + 1;
constexpr uint16_t kVolumeCc = conn::kController + 7;
constexpr uint16_t kPanCc = conn::kController + 10;
constexpr uint16_t kExpressionCc = conn::kController + 11;

int32_t Tenths(double value) { return static_cast<int32_t>(std::lround(value * kPerTenthUnit)); }
int32_t Cents(double value) { return static_cast<int32_t>(std::lround(value * kPerUnit)); }

// The curves of the transform word, on a value in 0..1.
double Curve(double y, unsigned curve) {
  // Makes a curve span 96 dB: times a scale of 96 dB, the concave curve amounts to -20 log10((1 -
  // y)^2).
  constexpr double kCurveDb = 20.0 / 96.0;
  switch (curve) {
    case 1:  // concave
      // The test for 1 avoids the logarithm of zero; min caps the steep end just before it.
      return y >= 1 ? 1 : std::min(1.0, -kCurveDb * std::log10((1 - y) * (1 - y)));
    case 2:  // convex
      return y <= 0 ? 0 : std::max(0.0, 1 + kCurveDb * std::log10(y * y));
    case 3:  // switch
      return y < 0.5 ? 0 : 1;
    default:
      // Linear, which also serves curve numbers without a case above.
      return y;
  }
}

double Transformed(double y, bool invert, bool bipolar, unsigned curve) {
  y = std::clamp(y, 0.0, 1.0);
  // Inverting before the bipolar step flips the sign there: 0.25 becomes 0.75 and then 0.5, where
  // it would have given -0.5.
  if (invert) y = 1 - y;
  if (!bipolar) return Curve(y, curve);
  const double b = 2 * y - 1;
  // The curve works on the magnitude, so both sides of the centre are shaped alike.
  return b < 0 ? -Curve(-b, curve) : Curve(b, curve);
}

// Pan 0..63 with 32 at the centre, as a bipolar value -1..1.
double PanBipolar(int pan) { return pan <= 32 ? (pan - 32) / 32.0 : (pan - 32) / 31.0; }

// A source or control that holds one value while the channel's controls
// stay, in 0..1; the controllers the engine is never sent stay at 0. The bend
// range is given in semitones over the key range, as a key number is.
std::optional<double> FixedValue(uint16_t source, const NoteInputs& in) {
  switch (source) {
    case conn::kVelocity:
      return in.velocity / kFullVelocity;
    case conn::kKeyNumber:
      return in.key / kKeyRange;
    case conn::kPitchWheel:
      return in.controls.pitchBend / kPitchBendSteps;
    case conn::kRpn0:
      // At the resting 200 cents this is 2 / 128. Times the default block's 12800 cents it gives
      // back 200 cents at full bend.
      return in.controls.bendRangeCents / kCentsPerSemitone / kKeyRange;
    case conn::kRpn1:
    case conn::kRpn2:
      // The middle of the range, which a bipolar source turns into 0, so that tuning adds nothing.
      return 0.5;
    case conn::kPolyPressure:
      return 0.0;
    case conn::kChannelPressure:
      return in.controls.channelPressure / kFullController;
    case kModWheelCc:
      return in.controls.modWheel / kFullController;
    case kVolumeCc:
      return in.volume / kFullVelocity;
    case kPanCc:
      // Moved back to 0..1 because Transformed expects that; a bipolar block undoes it, and pan 32
      // ends at 0 again.
      return (PanBipolar(in.pan) + 1) / 2;
    case kExpressionCc:
      return in.controls.expression / kFullController;
    default:
      break;
  }
  if (source > conn::kController && source < conn::kRpn0) return 0.0;
  // No fixed value, as for the oscillators and envelopes. AddConnection drops a block whose
  // control ends here.
  return std::nullopt;
}

int ModSourceOf(uint16_t source) {
  switch (source) {
    case conn::kLfo:
      return kModLfo;
    case conn::kVibrato:
      return kModVibrato;
    case conn::kEg1:
      return kModEg1;
    case conn::kEg2:
      return kModEg2;
    default:
      return -1;
  }
}

// Gives -1 for a destination that cannot be modulated while the note sounds, such as an attack
// time; AddConnection then skips the block.
int ModTargetOf(uint16_t destination) {
  switch (destination) {
    case conn::kGain:
      return kTargetGain;
    case conn::kPitch:
      return kTargetPitch;
    case conn::kPan:
      return kTargetPan;
    case conn::kFilterCutoff:
      return kTargetCutoff;
    default:
      return -1;
  }
}

// A destination's value in its own unit for one unit of scale.
double UnitValue(uint16_t destination, int32_t scale) {
  // The same scale means different amounts by destination: 655360 is 1 dB of gain but 10 cents of
  // pitch.
  switch (destination) {
    case conn::kGain:
    case conn::kPan:
    case conn::kFilterResonance:
    case conn::kEg1Sustain:
    case conn::kEg2Sustain:
      return scale / kPerTenthUnit;
    default:
      return scale / kPerUnit;
  }
}

// Tells where kZeroTime is a marker and not an amount. The oscillator frequencies are left out, as
// they are pitches.
bool IsTime(uint16_t destination) {
  switch (destination) {
    case conn::kLfoDelay:
    case conn::kVibratoDelay:
    case conn::kEg1Attack:
    case conn::kEg1Decay:
    case conn::kEg1Release:
    case conn::kEg1Delay:
    case conn::kEg1Hold:
    case conn::kEg1Shutdown:
    case conn::kEg2Attack:
    case conn::kEg2Decay:
    case conn::kEg2Release:
    case conn::kEg2Delay:
    case conn::kEg2Hold:
      return true;
    default:
      return false;
  }
}

// Sums of the fixed contributions, by destination.
struct Sums {
  double gainDb = 0, pitchCents = 0, panPercent = 0, keyCents = 0;
  double cutoffCents = 0, resonanceDb = 0;
  double lfoCents = 0, vibratoCents = 0;
  double lfoDelay = 0, vibratoDelay = 0;
  // SlotOf and EnvelopeFrom index these arrays by the same order, so a change here must be made in
  // both.
  double eg1[7] = {}, eg2[6] = {};  // delay, attack, hold, decay, sustain %, release, shutdown
  double keyToPitchCents = 0;       // per key, from the key number to pitch block
  bool filterDisabled = false;
};

// The pointer leads into the caller's sums; null makes AddFixed ignore the block.
double* SlotOf(uint16_t destination, Sums& sums) {
  switch (destination) {
    case conn::kGain:
      return &sums.gainDb;
    case conn::kPitch:
      return &sums.pitchCents;
    case conn::kPan:
      return &sums.panPercent;
    case conn::kKeyNumberOut:
      return &sums.keyCents;
    case conn::kFilterCutoff:
      return &sums.cutoffCents;
    case conn::kFilterResonance:
      return &sums.resonanceDb;
    case conn::kLfoFrequency:
      return &sums.lfoCents;
    case conn::kLfoDelay:
      return &sums.lfoDelay;
    case conn::kVibratoFrequency:
      return &sums.vibratoCents;
    case conn::kVibratoDelay:
      return &sums.vibratoDelay;
    case conn::kEg1Delay:
      return &sums.eg1[0];
    case conn::kEg1Attack:
      return &sums.eg1[1];
    case conn::kEg1Hold:
      return &sums.eg1[2];
    case conn::kEg1Decay:
      return &sums.eg1[3];
    case conn::kEg1Sustain:
      return &sums.eg1[4];
    case conn::kEg1Release:
      return &sums.eg1[5];
    case conn::kEg1Shutdown:
      return &sums.eg1[6];
    case conn::kEg2Delay:
      return &sums.eg2[0];
    case conn::kEg2Attack:
      return &sums.eg2[1];
    case conn::kEg2Hold:
      return &sums.eg2[2];
    case conn::kEg2Decay:
      return &sums.eg2[3];
    case conn::kEg2Sustain:
      return &sums.eg2[4];
    case conn::kEg2Release:
      return &sums.eg2[5];
    default:
      return nullptr;  // effect sends and destinations the engine does not have
  }
}

// The key's effect on pitch counts from the sample's unity note, not from key 0, so this block is
// kept apart from the plain pitch sum.
bool IsKeyToPitch(const Connection& c) {
  return c.source == conn::kKeyNumber && c.control == conn::kNone && c.destination == conn::kPitch;
}

void AddFixed(const Connection& c, double sourceValue, double controlValue, Sums& sums) {
  // The scale is a marker here and must not be summed as cents. A region's own cut-off block
  // without source and control replaces the default one on merging, which leaves the filter on.
  if (c.source == conn::kNone && c.destination == conn::kFilterCutoff &&
      c.scale == conn::kFilterDisabled) {
    sums.filterDisabled = true;
    return;
  }
  double* slot = SlotOf(c.destination, sums);
  if (slot == nullptr) return;
  // Minus infinity becomes exactly 0 s in TimeCentsToSeconds. It also absorbs finite amounts added
  // before or after, so the order of the blocks does not matter.
  if (c.source == conn::kNone && c.scale == conn::kZeroTime && IsTime(c.destination)) {
    *slot = -HUGE_VAL;
    return;
  }
  *slot += sourceValue * controlValue * UnitValue(c.destination, c.scale);
}

void AddConnection(const Connection& c, const NoteInputs& in, Sums& sums, VoiceSetup& setup) {
  const std::optional<double> control =
      c.control == conn::kNone ? std::optional<double>(1.0) : FixedValue(c.control, in);
  if (!control) return;  // time-varying or unknown controls are not taken
  const double controlValue = c.control == conn::kNone
                                  ? 1.0
                                  : Transformed(*control, c.transform & conn::kControlInvert,
                                                c.transform & conn::kControlBipolar,
                                                (c.transform >> conn::kControlCurveShift) & 0xF);
  if (IsKeyToPitch(c)) {
    // The default 12800 cents become 100 cents per key. EvaluateNote multiplies by the distance
    // from the unity note.
    sums.keyToPitchCents += controlValue * UnitValue(c.destination, c.scale) / kKeyRange;
    return;
  }
  const int modSource = ModSourceOf(c.source);
  // The source's value is not known yet, so just its sign, the control and the scale go into the
  // depth. With the modulation wheel at 0, the default vibrato depth is 0.
  if (modSource >= 0) {
    const int target = ModTargetOf(c.destination);
    if (target < 0) return;
    const double sign = (c.transform & conn::kSourceInvert) ? -1 : 1;
    setup.depth[modSource][target] += sign * controlValue * UnitValue(c.destination, c.scale);
    return;
  }
  if (c.source == conn::kNone) {
    AddFixed(c, 1.0, controlValue, sums);
    return;
  }
  const std::optional<double> source = FixedValue(c.source, in);
  if (!source) return;
  const double sourceValue =
      Transformed(*source, c.transform & conn::kSourceInvert, c.transform & conn::kSourceBipolar,
                  (c.transform >> conn::kSourceCurveShift) & 0xF);
  AddFixed(c, sourceValue, controlValue, sums);
}

// Reads the six entries both envelopes have; EvaluateNote takes the shutdown time of eg1 itself.
EnvelopeSetup EnvelopeFrom(const double* sums) {
  EnvelopeSetup eg;
  eg.delay = TimeCentsToSeconds(sums[0]);
  eg.attack = TimeCentsToSeconds(sums[1]);
  eg.hold = TimeCentsToSeconds(sums[2]);
  eg.decay = TimeCentsToSeconds(sums[3]);
  eg.sustain = std::clamp(sums[4] / 100.0, 0.0, 1.0);
  eg.release = TimeCentsToSeconds(sums[5]);
  return eg;
}

std::vector<Connection> BuildDefaults() {
  using namespace conn;
  // With a scale of -96 dB this attenuates by 40 log10 of the controller: 63 of 63 adds 0 dB, 31
  // about -12.3 dB, and 0 the full -96 dB.
  const uint16_t concaveInverted = kSourceInvert | (kCurveConcave << kSourceCurveShift);
  const int32_t fiveHz = HzToAbsolutePitch(5);
  const int32_t tenMs = SecondsToAbsoluteTime(0.01);
  return {
      {kNone, kNone, kLfoFrequency, 0, fiveHz},
      {kNone, kNone, kLfoDelay, 0, tenMs},
      {kNone, kNone, kVibratoFrequency, 0, fiveHz},
      {kNone, kNone, kVibratoDelay, 0, tenMs},
      {kNone, kNone, kEg1Delay, 0, kZeroTime},
      {kNone, kNone, kEg1Attack, 0, kZeroTime},
      {kNone, kNone, kEg1Hold, 0, kZeroTime},
      {kNone, kNone, kEg1Decay, 0, kZeroTime},
      {kNone, kNone, kEg1Sustain, 0, Tenths(100)},
      {kNone, kNone, kEg1Release, 0, kZeroTime},
      {kNone, kNone, kEg1Shutdown, 0, SecondsToAbsoluteTime(0.015)},
      {kNone, kNone, kEg2Delay, 0, kZeroTime},
      {kNone, kNone, kEg2Attack, 0, kZeroTime},
      {kNone, kNone, kEg2Hold, 0, kZeroTime},
      {kNone, kNone, kEg2Decay, 0, kZeroTime},
      {kNone, kNone, kEg2Sustain, 0, Tenths(100)},
      {kNone, kNone, kEg2Release, 0, kZeroTime},
      {kKeyNumber, kNone, kKeyNumberOut, 0, Cents(12800)},
      {kKeyNumber, kNone, kPitch, 0, Cents(12800)},
      {kNone, kNone, kFilterCutoff, 0, kFilterDisabled},
      {kNone, kNone, kFilterResonance, 0, 0},
      {kEg1, kNone, kGain, 0, Tenths(96)},
      {kVelocity, kNone, kGain, concaveInverted, Tenths(-96)},
      {kVolumeCc, kNone, kGain, concaveInverted, Tenths(-96)},
      {kExpressionCc, kNone, kGain, concaveInverted, Tenths(-96)},
      {kPanCc, kNone, kPan, kSourceBipolar, Tenths(50.8)},
      {kPitchWheel, kRpn0, kPitch, kSourceBipolar, Cents(12800)},
      {kVibrato, kModWheelCc, kPitch, 0, Cents(50)},
  };
}

// Transform and scale are left out of the comparison, so a block that changes just the curve or
// amount replaces its counterpart and is not added to it.
bool SameConnection(const Connection& a, const Connection& b) {
  return a.source == b.source && a.control == b.control && a.destination == b.destination;
}

}  // namespace

// Key 69 is 440 Hz and a key is 100 cents, hence 6900; 8100 gives 880 Hz.
double AbsolutePitchToHz(double cents) { return 440.0 * std::exp2((cents - 6900.0) / 1200.0); }

// The inverse of AbsolutePitchToHz in 16.16 fixed point; hz must be above zero for the logarithm.
int32_t HzToAbsolutePitch(double hz) {
  return static_cast<int32_t>(std::lround((1200.0 * std::log2(hz / 440.0) + 6900.0) * kPerUnit));
}

int32_t SecondsToAbsoluteTime(double seconds) {
  // Zero has no logarithm, so it is passed on as the marker that AddFixed knows.
  if (seconds <= 0) return conn::kZeroTime;
  return static_cast<int32_t>(std::lround(std::log2(seconds) * 1200.0 * kPerUnit));
}

// 0 is one second, and each 1200 doubles it: -1200 gives 0.5 s.
double TimeCentsToSeconds(double timeCents) { return std::exp2(timeCents / 1200.0); }

const std::vector<Connection>& DefaultConnections() {
  // Built once on first use; the reference stays valid until the program ends.
  static const std::vector<Connection> defaults = BuildDefaults();
  return defaults;
}

Connection FromLevel1(Connection block) {
  // Merging replaces a default block whole, its transform included. Without the flag set here, a
  // centred pitch wheel would count as 0.5 and not 0, and detune the note.
  switch (block.source) {
    case conn::kPitchWheel:
    case conn::kController + 10:
    case conn::kRpn1:
    case conn::kRpn2:
      block.transform |= conn::kSourceBipolar;
      break;
    default:
      break;
  }
  return block;
}

Articulation MergeWithDefaults(const std::vector<Connection>& blocks) {
  Articulation articulation{DefaultConnections()};
  for (const Connection& block : blocks) {
    // The search also covers blocks added by earlier rounds, so the last of several with the same
    // source, control and destination wins.
    auto found = std::find_if(articulation.connections.begin(), articulation.connections.end(),
                              [&](const Connection& c) { return SameConnection(c, block); });
    if (found != articulation.connections.end()) {
      *found = block;
    } else {
      articulation.connections.push_back(block);
    }
  }
  return articulation;
}

VoiceSetup EvaluateNote(const Articulation& articulation, const WaveSample& waveSample,
                        const NoteInputs& inputs) {
  VoiceSetup setup;
  Sums sums;
  for (const Connection& c : articulation.connections) AddConnection(c, inputs, sums, setup);

  // The key number as the blocks leave it: key 60 gives 60 / 128 x 12800 = 6000 cents, thus 60
  // again. Blocks can shift it, and the pitch below follows.
  const double effectiveKey = sums.keyCents / 100.0;
  // Key 72 on a sample with unity note 60 gives 12 x 100 = 1200 cents, an octave up. A
  // key-to-pitch scale of 0 makes the pitch the same for all keys.
  setup.pitchCents = sums.pitchCents +
                     (effectiveKey - waveSample.unityNote) * sums.keyToPitchCents +
                     waveSample.fineTuneCents;
  setup.gainDb = sums.gainDb + waveSample.gainDb;
  // The default pan block reaches 50.8 percent at either end, so hard left and right meet this
  // clamp.
  setup.panPercent = std::clamp(sums.panPercent, -50.0, 50.0);
  setup.filterOn = !sums.filterDisabled;
  setup.cutoffCents = sums.cutoffCents;
  setup.resonanceDb = std::max(0.0, sums.resonanceDb);
  setup.lfoHz = AbsolutePitchToHz(sums.lfoCents);
  setup.vibratoHz = AbsolutePitchToHz(sums.vibratoCents);
  setup.lfoDelay = TimeCentsToSeconds(sums.lfoDelay);
  setup.vibratoDelay = TimeCentsToSeconds(sums.vibratoDelay);
  setup.eg1 = EnvelopeFrom(sums.eg1);
  setup.eg2 = EnvelopeFrom(sums.eg2);
  setup.shutdownSeconds = TimeCentsToSeconds(sums.eg1[6]);
  return setup;
}

}  // namespace synth
