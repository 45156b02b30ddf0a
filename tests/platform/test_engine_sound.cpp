// Offline renders through the engine's interfaces: pitch, envelopes, loops,
// the DLS gain and pan curves, key groups, layers, the filter and modulators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>
#include <string>

#include "EngineHarness.h"

using namespace dlstest;

namespace {

// At 44000 frames a second, a cycle of 100 frames sounds at exactly 440 Hz, so the sine tests can
// work in round numbers. Changing this rate or the cycle length moves the expected pitches.
constexpr uint32_t kWaveRate = 44000;
// A centred note reaches each side at cos(45°) = sin(45°) of its level, so the full DC level of
// 0.5 is read as about 0.3536 on the left.
constexpr double kCentre = 0.70710678118654752;  // constant-power pan at the centre
constexpr double kDcLevel = 0.5;

// A looped wave of constant value: the output shows the gain directly.
Bytes DcWave(double value = kDcLevel) {
  // The loop covers the whole wave, so a note can last as long as a test renders although the wave
  // holds only 100 frames.
  const LoopSpec loop{0, 0, 100};
  return Wave16(Constant(100, value), kWaveRate, {Wsmp(60, 0, 0, &loop)});
}

// One instrument, one region over every key, playing wave 0.
Bytes OneRegion(const std::vector<Block>& blocks, const Bytes& wave = DcWave(),
                std::vector<Bytes> regionExtra = {}) {
  // With no blocks the region gets no articulation at all, so an empty list tests the engine's
  // defaults rather than an articulation that is present but empty.
  if (!blocks.empty()) regionExtra.push_back(Articulation(blocks));
  RegionSpec spec;
  spec.extra = regionExtra;
  return Collection({Instrument({Region(spec)})}, {wave});
}

// Takes its bounds in seconds and averages the frames from the first up to, but not including, the
// last. The range must lie inside the render and hold at least one frame, or the division is by
// zero.
double Mean(const std::vector<double>& s, double from, double to) {
  const auto first = s.begin() + Frames(from), last = s.begin() + Frames(to);
  return std::accumulate(first, last, 0.0) / static_cast<double>(last - first);
}

// Used for signals that swing around zero, where a plain mean would come out near zero whatever
// the level. The same bounds apply as for Mean.
double Rms(const std::vector<double>& s, double from, double to) {
  double sum = 0;
  for (int i = Frames(from); i < Frames(to); ++i) sum += s[i] * s[i];
  return std::sqrt(sum / (Frames(to) - Frames(from)));
}

// A sine of 440 Hz at the wave's rate, looped over whole cycles, unity note 69.
Bytes Sine440(int fineTune = 0) {
  // The looped 100 frames are exactly one cycle, so the wrap joins in phase and adds no click that
  // could disturb a frequency or level measurement.
  const LoopSpec loop{0, 0, 100};
  return Wave16(Sine(100, 100), kWaveRate, {Wsmp(69, fineTune, 0, &loop)});
}

// Plays one held note on channel 0 of a fresh engine, so no state passes between calls. The
// instrument is chosen before the note starts. The default velocity 63 is the top of the channel's
// scale and stands for 0 dB. Loading is checked with EXPECT because the ASSERT macros cannot be
// used in a function that returns a value.
Stereo PlayNote(const Bytes& image, int key, int frames, int velocity = 63) {
  EngineHarness engine;
  EXPECT_EQ(engine.Load(image), S_OK);
  engine.UseDlsInstrument(0, 0);
  engine.channel->NoteOn(0, key, velocity);
  return engine.Render(frames);
}

}  // namespace

// The wave's unity note is 69, so with no blocks the expected pitch is 440 Hz times 2^((key - 69)
// / 12), shifted by the fine tune in cents. Blocks add to that or replace the key tracking.
struct PitchCase {
  const char* name;
  int key;
  int fineTune;
  std::vector<Block> blocks;
  double expectedHz;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const PitchCase& c, std::ostream* out) { *out << c.name; }

class Pitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(Pitch, MatchesKeyUnityTuningAndModulators) {
  const PitchCase& c = GetParam();
  RegionSpec spec;
  std::vector<Bytes> waves = {Sine440(c.fineTune)};
  if (!c.blocks.empty()) spec.extra.push_back(Articulation(c.blocks));
  const Bytes image = Collection({Instrument({Region(spec)})}, waves);
  // The first 0.1 s is left out of the measurement so that the onset does not count. The remaining
  // 1.1 s holds hundreds of cycles, enough to hold the pitch to one cent.
  const Stereo out = PlayNote(image, c.key, Frames(1.2));
  EXPECT_NEAR(Cents(Frequency(out.left, 0.1, 1.2), c.expectedHz), 0, 1.0) << c.name;
}

// The key tracking cases set the scale over 128 keys. A scale of 0 holds key 81 at 440 Hz, while
// 6400 cents give 6400 / 128 = 50 cents a key, so 12 keys above unity make 600 cents, a factor of
// sqrt(2). In the last case the envelope stands at its full level and lifts the pitch by its whole
// 1200 cents, to 880 Hz.
INSTANTIATE_TEST_SUITE_P(
    Engine, Pitch,
    ::testing::Values(
        PitchCase{"unity", 69, 0, {}, 440}, PitchCase{"octave up", 81, 0, {}, 880},
        PitchCase{"octave down", 57, 0, {}, 220},
        PitchCase{"fine tune", 69, 50, {}, 440 * std::exp2(50 / 1200.0)},
        PitchCase{"tuning block", 69, 0, {{0, 0, 3, 0, Cents(-100)}}, 440 * std::exp2(-1 / 12.0)},
        PitchCase{"fixed pitch", 81, 0, {{3, 0, 3, 0, 0}}, 440},
        PitchCase{"half key tracking", 81, 0, {{3, 0, 3, 0, Cents(6400)}}, 440 * std::sqrt(2.0)},
        PitchCase{"mod envelope", 69, 0, {{5, 0, 3, 0, Cents(1200)}}, 880}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "octave
      // up" becomes "octave_up". Names must also stay unique within the suite.
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// The time is in seconds from the start of the note, which stays held throughout. The level is
// judged at that single moment.
struct EnvelopeCase {
  const char* name;
  std::vector<Block> blocks;
  double time;
  double expectedDb;  // relative to the full level
};

void PrintTo(const EnvelopeCase& c, std::ostream* out) { *out << c.name; }

class VolumeEnvelope : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(VolumeEnvelope, FollowsItsStages) {
  const EnvelopeCase& c = GetParam();
  // The render runs 10 ms past the moment of interest so that the frame at that time exists. One
  // frame is enough for a reading because the wave is constant and the output follows the envelope
  // directly.
  const Stereo out = PlayNote(OneRegion(c.blocks), 60, Frames(c.time + 0.01));
  const double level = out.left[Frames(c.time)] / (kDcLevel * kCentre);
  EXPECT_NEAR(Db(level), c.expectedDb, 0.3) << c.name;
}

// The attack is linear in amplitude, so half way is Db(0.5), about -6 dB. The decay is linear in
// decibels and its time is that of a full 96 dB fall: a quarter of 1 s gives -24 dB, and a sustain
// of 50% stops the fall at -48 dB after 0.5 s. Modulated times scale by 2^(cents / 1200): velocity
// 63 doubles the attack to 0.2 s, and key 60 adds 2560 * 60 / 128 = 1200 cents, which doubles the
// decay to 1 s.
INSTANTIATE_TEST_SUITE_P(
    Engine, VolumeEnvelope,
    ::testing::Values(
        EnvelopeCase{"attack_halfway", {{0, 0, 518, 0, Seconds(0.1)}}, 0.05, Db(0.5)},
        EnvelopeCase{"attack_done", {{0, 0, 518, 0, Seconds(0.1)}}, 0.2, 0},
        EnvelopeCase{"delayed_attack",
                     {{0, 0, 523, 0, Seconds(0.1)}, {0, 0, 518, 0, Seconds(0.1)}},
                     0.15,
                     Db(0.5)},
        EnvelopeCase{
            "decay_quarter", {{0, 0, 519, 0, Seconds(1)}, {0, 0, 522, 0, Tenths(50)}}, 0.25, -24},
        EnvelopeCase{"sustain", {{0, 0, 519, 0, Seconds(1)}, {0, 0, 522, 0, Tenths(50)}}, 0.8, -48},
        EnvelopeCase{"hold",
                     {{0, 0, 524, 0, Seconds(0.2)}, {0, 0, 519, 0, Seconds(1)}, {0, 0, 522, 0, 0}},
                     0.15,
                     0},
        EnvelopeCase{"decay_after_hold",
                     {{0, 0, 524, 0, Seconds(0.2)}, {0, 0, 519, 0, Seconds(1)}, {0, 0, 522, 0, 0}},
                     0.45,
                     -24},
        EnvelopeCase{"velocity_to_attack",
                     {{0, 0, 518, 0, Seconds(0.1)}, {2, 0, 518, 0, Cents(1200)}},
                     0.1,
                     Db(0.5)},
        EnvelopeCase{
            "key_to_decay",
            {{0, 0, 519, 0, Seconds(0.5)}, {3, 0, 519, 0, Cents(2560)}, {0, 0, 522, 0, Tenths(50)}},
            0.25,
            -24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VolumeEnvelopeTiming, AttackPeaksAtItsSetTime) {
  for (double attack : {0.1, 0.25}) {
    const Stereo out =
        PlayNote(OneRegion({{0, 0, 518, 0, Seconds(attack)}}), 60, Frames(attack + 0.1));
    const double full = kDcLevel * kCentre;
    // On a linear ramp the 0.998 threshold is crossed 0.2% early, which is 0.5 ms for the 0.25 s
    // attack and within the 2 ms allowed. If the level is never reached, the search ends at the
    // end of the render, 0.1 s late, and the check fails.
    const auto peak =
        std::find_if(out.left.begin(), out.left.end(), [&](double v) { return v >= full * 0.998; });
    const double seconds = (peak - out.left.begin()) / double(EngineHarness::kRate);
    EXPECT_NEAR(seconds, attack, 0.002) << attack;
  }
}

TEST(VolumeEnvelopeTiming, NoteOffStartsTheReleaseWithItsSetTime) {
  const double release = 0.4;
  EngineHarness engine;
  ASSERT_EQ(engine.Load(OneRegion({{0, 0, 521, 0, Seconds(release)}})), S_OK);
  engine.UseDlsInstrument(0, 0);
  engine.channel->NoteOn(0, 60, 63);
  const Stereo held = engine.Render(Frames(0.1));
  // The last held frame is the reference for the release, so the later readings measure only the
  // fall since note-off.
  const double full = held.left.back();
  EXPECT_NEAR(full, kDcLevel * kCentre, 1e-4);
  engine.channel->NoteOff(0, 60);
  const Stereo released = engine.Render(Frames(release + 0.01));
  // The release time, like the decay time, is that of a 96 dB fall: 0.1 s of 0.4 s gives -24 dB
  // and 0.2 s gives -48 dB. Once the time has passed the output must be exactly zero, not merely
  // quiet.
  EXPECT_NEAR(Db(released.left[Frames(release / 4)] / full), -24, 0.3);
  EXPECT_NEAR(Db(released.left[Frames(release / 2)] / full), -48, 0.3);
  EXPECT_EQ(released.left.back(), 0.0);
  EXPECT_EQ(released.right.back(), 0.0);
}

TEST(Loop, WrapsWithoutAStep) {
  // Two cycles of a sine, the second looped, then a tail of full-scale values
  // that must never be heard.
  std::vector<double> samples = Sine(200, 100);
  // The tail begins right behind the loop's last frame, at index 200. Interpolation that read on
  // into it, instead of going back to index 100, would make a large jump.
  samples.resize(300, 1.0);
  const LoopSpec loop{0, 100, 100};
  const Bytes image = OneRegion({}, Wave16(samples, kWaveRate, {Wsmp(69, 0, 0, &loop)}));
  const Stereo out = PlayNote(image, 70, Frames(0.5));  // a fractional step
  // The steepest step between neighbouring output frames of a sine is 2 pi * amplitude * frequency
  // / rate, here for amplitude 0.5 and key 70, one semitone above 440 Hz, at the centre pan.
  const double slope = 2 * M_PI * 0.5 * 440 * std::exp2(1 / 12.0) / EngineHarness::kRate * kCentre;
  double largest = 0;
  // By 10 ms the note has passed four cycles of about 2.1 ms each, so the range starts inside the
  // loop and takes in many wraps.
  for (int i = Frames(0.01); i + 1 < Frames(0.5); ++i) {
    largest = std::max(largest, std::fabs(out.left[i + 1] - out.left[i]));
  }
  // The upper bound catches a jump at the wrap. The lower one makes sure that a sine of the right
  // size was heard, since silence would pass the first check.
  EXPECT_LT(largest, slope * 1.05);
  EXPECT_GT(largest, slope * 0.9);
}

TEST(Loop, ReleaseLoopIsLeftAtNoteOffAndTheWavePlaysToItsEnd) {
  for (uint32_t type : {0u, 1u}) {
    // Type 0 keeps looping after note-off, while type 1 leaves the loop and plays the rest of the
    // wave. Only the type differs between the two passes.
    const LoopSpec loop{type, 0, 100};
    std::vector<double> samples = Constant(1000, kDcLevel);
    // The release is so long that it cannot be what ends the sound: 0.1 s of 10 s costs about 1
    // dB. Silence at the end therefore means that the wave ran out.
    const Bytes image = OneRegion({{0, 0, 521, 0, Seconds(10)}},
                                  Wave16(samples, kWaveRate, {Wsmp(60, 0, 0, &loop)}));
    EngineHarness engine;
    ASSERT_EQ(engine.Load(image), S_OK);
    engine.UseDlsInstrument(0, 0);
    engine.channel->NoteOn(0, 60, 63);
    engine.Render(Frames(0.1));
    engine.channel->NoteOff(0, 60);
    // At the unity key the 900 frames behind the loop last 900 / 44000 s, about 20 ms, so a wave
    // that has left its loop is over well before the last frame.
    const Stereo after = engine.Render(Frames(0.1));  // far more than 900 frames
    const bool stillSounding = after.left.back() != 0.0;
    EXPECT_EQ(stillSounding, type == 0) << "loop type " << type;
  }
}

TEST(Loop, EightBitWavesPlayAtTheSameLevelAsSixteenBitOnes) {
  const LoopSpec loop{0, 0, 100};
  const Stereo eight =
      PlayNote(OneRegion({}, Wave8(Constant(100, kDcLevel), kWaveRate, {Wsmp(60, 0, 0, &loop)})),
               60, Frames(0.1));
  // The tolerance is wider than for 16-bit waves because one 8-bit step is 1/128 of full scale;
  // half a step is still about 0.003 after the centre pan.
  EXPECT_NEAR(Mean(eight.left, 0.05, 0.1), kDcLevel * kCentre, 0.005);
}

// One value serves as a velocity and, in a second render, as a channel volume, each on the scale
// of 0 to 63 where 63 is full.
struct CurveCase {
  int value;
  double expectedDb;
};

std::string curveCaseName(const CurveCase& c) { return "Value" + std::to_string(c.value); }

void PrintTo(const CurveCase& c, std::ostream* out) { *out << curveCaseName(c); }

class VelocityAndVolume : public ::testing::TestWithParam<CurveCase> {};

// The DLS curve: 40 log10(value / full) dB, for velocity and for volume.
TEST_P(VelocityAndVolume, FollowTheDlsCurve) {
  const CurveCase& c = GetParam();
  // The velocity varies while the volume keeps its default, so this half also needs that default
  // to be full volume. The second half swaps the roles: volume varies and velocity stays at 63.
  const Stereo byVelocity = PlayNote(OneRegion({}), 60, Frames(0.1), c.value);
  EXPECT_NEAR(Db(Mean(byVelocity.left, 0.05, 0.1) / (kDcLevel * kCentre)), c.expectedDb, 0.05);

  EngineHarness engine;
  ASSERT_EQ(engine.Load(OneRegion({})), S_OK);
  engine.UseDlsInstrument(0, 0);
  engine.channel->SetVolume(0, c.value);
  engine.channel->NoteOn(0, 60, 63);
  const Stereo byVolume = engine.Render(Frames(0.1));
  EXPECT_NEAR(Db(Mean(byVolume.left, 0.05, 0.1) / (kDcLevel * kCentre)), c.expectedDb, 0.05);
}

// The curve is steep: 32 is close to half of 63 yet gives about -11.8 dB, and the value 1 gives
// about -72 dB.
INSTANTIATE_TEST_SUITE_P(Engine, VelocityAndVolume,
                         ::testing::Values(CurveCase{63, 0},
                                           CurveCase{48, 40 * std::log10(48 / 63.0)},
                                           CurveCase{32, 40 * std::log10(32 / 63.0)},
                                           CurveCase{8, 40 * std::log10(8 / 63.0)},
                                           CurveCase{1, 40 * std::log10(1 / 63.0)}),
                         [](const auto& info) { return curveCaseName(info.param); });

TEST(ChannelControls, VolumeChangeReachesASoundingNote) {
  EngineHarness engine;
  ASSERT_EQ(engine.Load(OneRegion({})), S_OK);
  engine.UseDlsInstrument(0, 0);
  engine.channel->NoteOn(0, 60, 63);
  engine.Render(Frames(0.05));
  // The volume changes after the note has started, which would have no effect if the engine read
  // it only at note-on. Reading the last frame gives the change 50 ms to arrive.
  engine.channel->SetVolume(0, 32);
  const Stereo out = engine.Render(Frames(0.05));
  EXPECT_NEAR(Db(out.left.back() / (kDcLevel * kCentre)), 40 * std::log10(32 / 63.0), 0.05);
}

// The channel value maps to percent with a different divisor on each side of 32: 16 gives 50.8 *
// (16 - 32) / 32 = -25.4, while 48 gives 50.8 * 16 / 31, about 26.2, since only 31 steps lie above
// the centre.
struct PanCase {
  int value;
  double percent;  // -50 left .. 50 right
};

std::string panCaseName(const PanCase& c) { return "Pan" + std::to_string(c.value); }

void PrintTo(const PanCase& c, std::ostream* out) { *out << panCaseName(c); }

class Pan : public ::testing::TestWithParam<PanCase> {};

TEST_P(Pan, SplitsWithConstantPower) {
  const PanCase& c = GetParam();
  EngineHarness engine;
  ASSERT_EQ(engine.Load(OneRegion({})), S_OK);
  engine.UseDlsInstrument(0, 0);
  engine.channel->SetPan(0, c.value);
  engine.channel->NoteOn(0, 60, 63);
  const Stereo out = engine.Render(Frames(0.05));
  // The range -50 to 50 becomes a quarter circle: -50 gives angle 0 and puts everything on the
  // left, 0 gives 45° and equal sides, 50 gives 90°. The squares of cosine and sine add up to 1,
  // so the total power does not depend on the pan.
  const double angle = (c.percent / 100 + 0.5) * M_PI / 2;
  EXPECT_NEAR(out.left.back(), kDcLevel * std::cos(angle), 1e-4) << c.value;
  EXPECT_NEAR(out.right.back(), kDcLevel * std::sin(angle), 1e-4) << c.value;
}

// Pan 0-63 is bipolar around 32; the DLS scale of 50.8% is held to 50%.
INSTANTIATE_TEST_SUITE_P(Engine, Pan,
                         ::testing::Values(PanCase{0, -50}, PanCase{16, -25.4}, PanCase{32, 0},
                                           PanCase{48, 50.8 * 16 / 31}, PanCase{63, 50}),
                         [](const auto& info) { return panCaseName(info.param); });

TEST(Pan, RegionPanAddsToTheChannelPan) {
  // The channel stays at its centre default, so the region's -50% alone decides the result and the
  // whole level goes to the left.
  const Stereo out = PlayNote(OneRegion({{0, 0, 4, 0, Tenths(-50)}}), 60, Frames(0.05));
  EXPECT_NEAR(out.left.back(), kDcLevel, 1e-4);
  EXPECT_NEAR(out.right.back(), 0, 1e-4);
}

// The first key and group belong to the low region. The options are given to that region only, so
// they matter in the cases that strike key 60 twice.
struct OverlapCase {
  const char* name;
  int firstKey, secondKey;
  uint16_t firstGroup, secondGroup;
  uint16_t options;
  double expectedLevel;  // in DC levels once both notes have started
};

void PrintTo(const OverlapCase& c, std::ostream* out) { *out << c.name; }

class KeyGroupsAndLayers : public ::testing::TestWithParam<OverlapCase> {};

// Two regions: keys 0-63 play +0.5, keys 64-127 play -0.25 (each a DC wave).
TEST_P(KeyGroupsAndLayers, DecideWhichNotesSound) {
  const OverlapCase& c = GetParam();
  RegionSpec low, high;
  low.keyHigh = 63;
  low.keyGroup = c.firstGroup;
  low.options = c.options;
  high.keyLow = 64;
  high.keyGroup = c.secondGroup;
  high.waveIndex = 1;
  const Bytes image =
      Collection({Instrument({Region(low), Region(high)})}, {DcWave(0.5), DcWave(-0.25)});
  EngineHarness engine;
  ASSERT_EQ(engine.Load(image), S_OK);
  engine.UseDlsInstrument(0, 0);
  engine.channel->NoteOn(0, c.firstKey, 63);
  engine.Render(Frames(0.05));
  engine.channel->NoteOn(0, c.secondKey, 63);
  // The last frame, 0.1 s after the second note, is read so that a note being cut has time to fade
  // out first.
  const Stereo out = engine.Render(Frames(0.1));
  EXPECT_NEAR(out.left.back() / kCentre, c.expectedLevel, 1e-3) << c.name;
}

// The two levels differ in sign and size, so the sum tells which notes remain: 0.5 is the low one
// alone, -0.25 the high one alone, 0.25 both, and 1.0 two copies of the low one. Sharing group 0
// cuts nothing, whereas sharing group 1 does.
INSTANTIATE_TEST_SUITE_P(Engine, KeyGroupsAndLayers,
                         ::testing::Values(OverlapCase{"same_group_cuts", 60, 70, 1, 1, 0, -0.25},
                                           OverlapCase{"other_groups_sound", 60, 70, 1, 2, 0, 0.25},
                                           OverlapCase{"no_group_sounds", 60, 70, 0, 0, 0, 0.25},
                                           OverlapCase{"same_key_replaces", 60, 60, 0, 0, 0, 0.5},
                                           OverlapCase{"self_non_exclusive_stacks", 60, 60, 0, 0, 1,
                                                       1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Layers, OverlappingRegionsBothSound) {
  RegionSpec first, second;
  second.waveIndex = 1;
  const Bytes image =
      Collection({Instrument({Region(first), Region(second)})}, {DcWave(0.5), DcWave(0.25)});
  const Stereo out = PlayNote(image, 60, Frames(0.05));
  // The output is the sum of both layers, 0.5 + 0.25, so one missing layer would read as 0.5 or
  // 0.25.
  EXPECT_NEAR(out.left.back() / kCentre, 0.75, 1e-3);
}

TEST(Layers, VelocityRangesChooseTheRegion) {
  RegionSpec soft, loud;
  // Regions state velocity on a scale to 127, notes on one to 63. The split at 63/64 must
  // therefore fall between note velocities 31 and 32, as doubling gives (62 and 64).
  soft.velocityHigh = 63;
  loud.velocityLow = 64;
  loud.waveIndex = 1;
  const Bytes image =
      Collection({Instrument({Region(soft), Region(loud)})}, {DcWave(0.5), DcWave(-0.5)});
  for (const auto& [velocity, sign] :
       {std::pair{31, 1.0}, std::pair{32, -1.0}, std::pair{63, -1.0}}) {
    const Stereo out = PlayNote(image, 60, Frames(0.05), velocity);
    // Only the sign is checked, because the level itself changes with velocity. The two waves have
    // opposite signs, which identifies the region that played.
    EXPECT_GT(out.left.back() * sign, 0) << velocity;
  }
}

TEST(Render, SameInputGivesBitIdenticalOutput) {
  // Each call builds its own engine, so the comparison also catches state that depends on earlier
  // use or on uninitialised memory. The input mixes an LFO, the filter, an attack, a second
  // channel on another bank and a note-off.
  auto render = [] {
    EngineHarness engine;
    EXPECT_EQ(
        engine.Load(OneRegion(
            {{1, 0, 3, 0, Cents(50)}, {0, 0, 1280, 0, Hz(2000)}, {0, 0, 518, 0, Seconds(0.05)}},
            Sine440())),
        S_OK);
    engine.UseDlsInstrument(0, 0);
    engine.channel->SetBank(1, 4);
    engine.channel->NoteOn(0, 64, 50);
    engine.channel->NoteOn(1, 67, 40);
    std::vector<int32_t> all = engine.RenderRaw(Frames(0.3));
    engine.channel->NoteOff(0, 64);
    const std::vector<int32_t> tail = engine.RenderRaw(Frames(0.3));
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const std::vector<int32_t> first = render();
  EXPECT_EQ(first, render());
  // Two silent renders would also be equal, so at least one sample has to differ from zero.
  EXPECT_NE(std::count(first.begin(), first.end(), 0), static_cast<long>(first.size()));
}

// The gain is a range rather than one value, since the exact response near and above the cutoff
// depends on the filter's shape.
struct FilterCase {
  const char* name;
  double signalHz;
  std::vector<Block> blocks;
  double lowDb, highDb;  // expected gain range against the unfiltered signal
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

class LowPassFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LowPassFilter, ShapesTheSignal) {
  const FilterCase& c = GetParam();
  // A sine of ten frames per cycle at 44100 Hz is 4410 Hz; one of 100 is 441 Hz.
  const double cycle = 44100 / c.signalHz;
  // Four whole cycles are looped, 40 frames at 4410 Hz or 400 at 441 Hz, so the wrap stays in
  // phase. A signal frequency that gives no whole number of frames here would add a step at each
  // wrap.
  const LoopSpec loop{0, 0, static_cast<uint32_t>(cycle * 4)};
  const Bytes wave = Wave16(Sine(loop.length, cycle), 44100, {Wsmp(60, 0, 0, &loop)});
  // The same note without the filter is the reference, so pan, velocity and wave level cancel out
  // of the ratio. The first 0.1 s is skipped to let the filter settle.
  const double plain = Rms(PlayNote(OneRegion({}, wave), 60, Frames(0.3)).left, 0.1, 0.3);
  const double filtered = Rms(PlayNote(OneRegion(c.blocks, wave), 60, Frames(0.3)).left, 0.1, 0.3);
  const double gain = Db(filtered / plain);
  EXPECT_GE(gain, c.lowDb) << c.name;
  EXPECT_LE(gain, c.highDb) << c.name;
}

// A signal at ten times the cutoff should fall by about 40 dB, the slope of two poles. With a
// resonance of 12 dB, a signal right at the cutoff rises by about that much. In the last case 3986
// cents are a factor of 2^(3986 / 1200), about 10, so full velocity opens the cutoff from 441 to
// 4410 Hz.
INSTANTIATE_TEST_SUITE_P(
    Engine, LowPassFilter,
    ::testing::Values(
        FilterCase{"disabled", 4410, {{0, 0, 1280, 0, 0x7FFFFFFF}}, -0.01, 0.01},
        FilterCase{"passes_low", 441, {{0, 0, 1280, 0, Hz(4410)}}, -0.5, 0.5},
        FilterCase{"cuts_high", 4410, {{0, 0, 1280, 0, Hz(441)}}, -60, -36},
        FilterCase{
            "resonates", 4410, {{0, 0, 1280, 0, Hz(4410)}, {0, 0, 1281, 0, Tenths(12)}}, 11, 13},
        FilterCase{"velocity_opens",
                   4410,
                   {{0, 0, 1280, 0, Hz(441)}, {2, 0, 1280, 0, Cents(3986)}},
                   -4,
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

// The span runs from the lowest to the highest reading, so an LFO that swings by 100 cents either
// way counts as 200.
struct ModulatorCase {
  const char* name;
  std::vector<Block> blocks;
  bool measuresPitch;
  double expectedSpan;  // cents of pitch, or dB of level, from lowest to highest
};

void PrintTo(const ModulatorCase& c, std::ostream* out) { *out << c.name; }

class Modulators : public ::testing::TestWithParam<ModulatorCase> {};

TEST_P(Modulators, SwingTheirDestination) {
  const ModulatorCase& c = GetParam();
  const Stereo out = PlayNote(OneRegion(c.blocks, Sine440()), 69, Frames(1.1));
  double low = HUGE_VAL, high = -HUGE_VAL;
  // Windows of 10 ms hold about four cycles of 440 Hz, enough for a reading yet short against an
  // LFO's swing. The loop's condition keeps the last window inside the 1.1 s render.
  for (double t = 0.1; t + 0.01 < 1.1; t += 0.01) {
    const double value = c.measuresPitch ? Cents(Frequency(out.left, t, t + 0.01), 440)
                                         : Db(Rms(out.left, t, t + 0.01));
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // The tolerance is 15% of the span, since each window averages over part of the swing and
  // flattens its extremes. The floor of 1 keeps the check usable where the expected span is 0.
  EXPECT_NEAR(high - low, c.expectedSpan, std::max(c.expectedSpan * 0.15, 1.0)) << c.name;
}

// The vibrato is set to 3 Hz, so the measured second holds about three full swings. In the last
// case the LFO is scaled by a controller that the test never moves, so the pitch has to stay
// still.
INSTANTIATE_TEST_SUITE_P(
    Engine, Modulators,
    ::testing::Values(
        ModulatorCase{"mod_lfo_to_pitch", {{1, 0, 3, 0, Cents(100)}}, true, 200},
        ModulatorCase{
            "vibrato_to_pitch", {{9, 0, 3, 0, Cents(50)}, {0, 0, 276, 0, Hz(3)}}, true, 100},
        ModulatorCase{"mod_lfo_to_gain", {{1, 0, 1, 0, Tenths(6)}}, false, 12},
        ModulatorCase{"cc1_scaled_lfo_is_still", {{1, 129, 3, 0, Cents(100)}}, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is loaded into these engines. The bank is set before the program and both before the
// note, on channel 2, and the case with bank 6 expects silence.
TEST(BuiltInSounds, EveryBuiltInBankSoundsAndAnEmptyDlsBankIsSilent) {
  struct Case {
    int bank, program, key;
    bool sounds;
  };
  for (const Case& c :
       {Case{0, 0, 60, true}, Case{4, 40, 60, true}, Case{5, 70, 60, true}, Case{5, 127, 60, true},
        Case{62, 0, 36, true}, Case{62, 0, 42, true}, Case{6, 0, 60, false}}) {
    EngineHarness engine;
    ASSERT_EQ(engine.channel->SetBank(2, c.bank), S_OK);
    ASSERT_EQ(engine.channel->SetProgram(2, c.program), S_OK);
    engine.channel->NoteOn(2, c.key, 63);
    const Stereo out = engine.Render(Frames(0.2));
    // The comparison with the expected flag checks both directions: a sounding case must exceed an
    // RMS of 0.01 and the silent one must not.
    EXPECT_EQ(Rms(out.left, 0, 0.2) > 0.01, c.sounds) << c.bank << "/" << c.program;
  }
}
