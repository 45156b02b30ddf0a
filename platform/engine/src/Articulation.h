// Connection blocks: the engine's defaults, merging a region's blocks over
// them, and evaluating them for one note into the values a voice plays with.
#ifndef SYNTHENGINE_ARTICULATION_H
#define SYNTHENGINE_ARTICULATION_H

#include <cstdint>
#include <vector>

#include "SoundSet.h"

namespace synth {

namespace conn {
// Sources (and controls).
inline constexpr uint16_t kNone = 0;
inline constexpr uint16_t kLfo = 1;
inline constexpr uint16_t kVelocity = 2;
inline constexpr uint16_t kKeyNumber = 3;
inline constexpr uint16_t kEg1 = 4;
inline constexpr uint16_t kEg2 = 5;
inline constexpr uint16_t kPitchWheel = 6;
inline constexpr uint16_t kPolyPressure = 7;
inline constexpr uint16_t kChannelPressure = 8;
inline constexpr uint16_t kVibrato = 9;
inline constexpr uint16_t kController = 0x80;  // + controller number
inline constexpr uint16_t kRpn0 = 0x100;
inline constexpr uint16_t kRpn1 = 0x101;
inline constexpr uint16_t kRpn2 = 0x102;
// Destinations.
inline constexpr uint16_t kGain = 1;
inline constexpr uint16_t kPitch = 3;
inline constexpr uint16_t kPan = 4;
inline constexpr uint16_t kKeyNumberOut = 5;
inline constexpr uint16_t kLfoFrequency = 260;
inline constexpr uint16_t kLfoDelay = 261;
inline constexpr uint16_t kVibratoFrequency = 276;
inline constexpr uint16_t kVibratoDelay = 277;
inline constexpr uint16_t kEg1Attack = 518;
inline constexpr uint16_t kEg1Decay = 519;
inline constexpr uint16_t kEg1Release = 521;
inline constexpr uint16_t kEg1Sustain = 522;
inline constexpr uint16_t kEg1Delay = 523;
inline constexpr uint16_t kEg1Hold = 524;
inline constexpr uint16_t kEg1Shutdown = 525;
inline constexpr uint16_t kEg2Attack = 778;
inline constexpr uint16_t kEg2Decay = 779;
inline constexpr uint16_t kEg2Release = 781;
inline constexpr uint16_t kEg2Sustain = 782;
inline constexpr uint16_t kEg2Delay = 783;
inline constexpr uint16_t kEg2Hold = 784;
inline constexpr uint16_t kFilterCutoff = 1280;
inline constexpr uint16_t kFilterResonance = 1281;
// Transform word.
inline constexpr uint16_t kSourceInvert = 0x8000;
inline constexpr uint16_t kSourceBipolar = 0x4000;
inline constexpr uint16_t kControlInvert = 0x200;
inline constexpr uint16_t kControlBipolar = 0x100;
inline constexpr uint16_t kCurveConcave = 1;
inline constexpr int kSourceCurveShift = 10;
inline constexpr int kControlCurveShift = 4;
// Scale values with a meaning of their own.
inline constexpr int32_t kZeroTime = INT32_MIN;         // an absolute time of 0 s
inline constexpr int32_t kFilterDisabled = 0x7FFFFFFF;  // initial cut-off: no filter
}  // namespace conn

// Time-varying sources and what they modulate.
enum ModSource { kModLfo, kModVibrato, kModEg1, kModEg2, kModSourceCount };
enum ModTarget { kTargetGain, kTargetPitch, kTargetPan, kTargetCutoff, kModTargetCount };

struct EnvelopeSetup {
  double delay = 0, attack = 0, hold = 0, decay = 0, release = 0;  // seconds
  double sustain = 1;                                              // 0..1
};

// A channel's performance controls in MIDI units, as a sequencer sends them;
// the engine's channel interface leaves them at these resting values.
struct ChannelControls {
  int pitchBend = 8192;      // 0-16383, 8192 the centre
  int bendRangeCents = 200;  // registered parameter 0
  int modWheel = 0;          // controller 1, 0-127
  int expression = 127;      // controller 11, 0-127
  int channelPressure = 0;   // 0-127
};

// What a note's controllers are: key, velocity, volume and pan as the engine
// takes them (0-63), and the channel's performance controls.
struct NoteInputs {
  int key = 60;
  int velocity = 63;
  int volume = 63;
  int pan = 32;
  ChannelControls controls;
};

// Everything a voice needs from its articulation for one note.
struct VoiceSetup {
  double gainDb = 0;      // fixed part of the gain
  double pitchCents = 0;  // from the unity note, fine tune and fixed pitch blocks
  double panPercent = 0;  // -50 left .. 50 right
  bool filterOn = false;
  double cutoffCents = 0;  // absolute pitch
  double resonanceDb = 0;
  double lfoHz = 5, lfoDelay = 0, vibratoHz = 5, vibratoDelay = 0;
  EnvelopeSetup eg1, eg2;
  double shutdownSeconds = 0.015;
  // Units per unit of source: dB, cents, percent, cents.
  double depth[kModSourceCount][kModTargetCount] = {};
};

// The engine's default connections, in force unless a block replaces one.
const std::vector<Connection>& DefaultConnections();

// The defaults with the given blocks merged over them: a block replaces the
// default of the same source, control and destination, or is added. Blocks of
// level-1 chunks name the pitch wheel, pan and tuning sources as bipolar.
Articulation MergeWithDefaults(const std::vector<Connection>& blocks);

// Marks the sources that level-1 blocks always take as bipolar.
Connection FromLevel1(Connection block);

// Evaluates the articulation for one note of a region.
VoiceSetup EvaluateNote(const Articulation& articulation, const WaveSample& waveSample,
                        const NoteInputs& inputs);

// Unit conversions of the scale values.
double AbsolutePitchToHz(double cents);
int32_t HzToAbsolutePitch(double hz);
int32_t SecondsToAbsoluteTime(double seconds);
double TimeCentsToSeconds(double timeCents);

}  // namespace synth

#endif
