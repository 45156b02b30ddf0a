// The engine's inner parts: reading DLS images, evaluating articulations and
// sharing out voices.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "Articulation.h"
#include "DlsBuilder.h"
#include "DlsImage.h"
#include "Synth.h"

using namespace dlstest;

namespace {

// Tests the engine's inner parts without the object layer: the DLS reader, the evaluation of
// connection blocks and the sharing of voices. Reader tests build an image, sometimes overwrite a
// size field with PutU32 at a place found by Offset, and look at the SoundSet that Read returns,
// or at its absence. Evaluation tests merge blocks with the defaults and compare the resulting
// VoiceSetup with values worked out by hand. Voice tests drive a Synth directly and judge by its
// voice count and its rendered peaks.
const LoopSpec kLoop{0, 0, 10};

// The first instrument splits the keyboard between keys 59 and 60, while the second covers only
// keys up to 59. All three regions use the same wave, looped over its full ten frames.
Bytes TwoInstruments() {
  RegionSpec low, high;
  low.keyHigh = 59;
  high.keyLow = 60;
  return Collection({Instrument({Region(low), Region(high)}), Instrument({Region(low)})},
                    {Wave16(Constant(10, 0.5), 22050, {Wsmp(60, 0, 0, &kLoop)})});
}

std::optional<synth::SoundSet> Read(const Bytes& image) {
  return synth::ReadDlsImage(image.data(), image.size());
}

// Overwrites in place, so the rest of the layout stays as it was. The image must hold four bytes
// from the offset on.
void PutU32(Bytes& image, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A plain byte search for the first match, not a walk through the chunks. For a chunk id the size
// field lies at the result + 4; for a list type it lies at the result - 4, because the type
// follows the size. When nothing matches, the result is the image size.
size_t Offset(const Bytes& image, const std::string& id) {
  const auto found = std::search(image.begin(), image.end(), id.begin(), id.end());
  return static_cast<size_t>(found - image.begin());
}

}  // namespace

TEST(DlsImageReader, ReadsInstrumentsRegionsAndWaves) {
  const std::optional<synth::SoundSet> sounds = Read(TwoInstruments());
  ASSERT_TRUE(sounds);
  ASSERT_EQ(sounds->instruments.size(), 2u);
  ASSERT_EQ(sounds->instruments[0].regions.size(), 2u);
  const synth::Region& high = sounds->instruments[0].regions[1];
  EXPECT_EQ(high.keyLow, 60);
  EXPECT_EQ(high.keyHigh, 127);
  EXPECT_EQ(high.wave->frames, 10u);
  EXPECT_EQ(high.wave->sampleRate, 22050u);
  EXPECT_EQ(high.wave->samples.size(), 11u);  // with the guard sample
  EXPECT_TRUE(high.waveSample.loop.present);
  EXPECT_EQ(high.waveSample.loop.length, 10u);
}

TEST(DlsImageReader, RegionSettingsOverrideTheWavesAndDefaultsFillIn) {
  RegionSpec own, inherited;
  // The gain is in 16.16 tenths of a decibel: -6 * 10 * 65536 reads back as -6 dB.
  own.extra.push_back(Wsmp(72, -12, -655360 * 6, nullptr));
  const Bytes image = Collection(
      {Instrument({Region(own), Region(inherited)})},
      {Wave16(Constant(4, 0), 8000, {Wsmp(48, 5, 0, &kLoop)}), Wave16(Constant(4, 0), 8000)});
  const auto sounds = Read(image);
  ASSERT_TRUE(sounds);
  const synth::WaveSample& a = sounds->instruments[0].regions[0].waveSample;
  const synth::WaveSample& b = sounds->instruments[0].regions[1].waveSample;
  EXPECT_EQ(a.unityNote, 72);
  EXPECT_EQ(a.fineTuneCents, -12);
  EXPECT_DOUBLE_EQ(a.gainDb, -6);
  // The region's wsmp replaces the wave's as a whole. It announces no loop, so the wave's loop is
  // not taken over either.
  EXPECT_FALSE(a.loop.present);
  EXPECT_EQ(b.unityNote, 48);
  EXPECT_EQ(b.fineTuneCents, 5);

  RegionSpec onSecondWave;
  onSecondWave.waveIndex = 1;
  const auto bare = Read(Collection({Instrument({Region(onSecondWave)})},
                                    {Wave16(Constant(4, 0), 8000), Wave16(Constant(4, 0), 8000)}));
  ASSERT_TRUE(bare);
  // Neither the region nor its wave has a wsmp here, so the unity note falls back to 64.
  EXPECT_EQ(bare->instruments[0].regions[0].waveSample.unityNote, 64);
}

TEST(DlsImageReader, LeavesOutRegionsItCannotPlay) {
  struct Case {
    const char* name;
    Bytes wave;
    uint32_t waveIndex;
  };
  const Bytes good = Wave16(Constant(4, 0), 8000);
  // The payloads mostly fit the format they come with, so that the named fault is what decides: 12
  // bytes are four 24-bit frames or two frames of three channels. A 14-byte format chunk ends
  // before the bit depth, and 3 bytes are less than the 4 of a 16-bit stereo frame.
  const Case cases[] = {
      {"wave index outside the pool", good, 1},
      {"not PCM", List("wave", {Fmt(1, 8000, 16, 3), Chunk("data", Bytes(8))}), 0},
      {"24 bits", List("wave", {Fmt(1, 8000, 24), Chunk("data", Bytes(12))}), 0},
      {"three channels", List("wave", {Fmt(3, 8000, 16), Chunk("data", Bytes(12))}), 0},
      {"rate zero", List("wave", {Fmt(1, 0, 16), Chunk("data", Bytes(8))}), 0},
      {"short format", List("wave", {Chunk("fmt ", Bytes(14)), Chunk("data", Bytes(8))}), 0},
      {"no data", List("wave", {Fmt(1, 8000, 16)}), 0},
      {"less than a frame", List("wave", {Fmt(2, 8000, 16), Chunk("data", Bytes(3))}), 0},
  };
  for (const Case& c : cases) {
    RegionSpec spec;
    spec.waveIndex = c.waveIndex;
    const auto sounds = Read(Collection({Instrument({Region(spec)})}, {c.wave}));
    ASSERT_TRUE(sounds) << c.name;
    // Only the region is dropped; the image is accepted and the instrument stays in place.
    ASSERT_EQ(sounds->instruments.size(), 1u) << c.name;
    EXPECT_TRUE(sounds->instruments[0].regions.empty()) << c.name;
  }
}

TEST(DlsImageReader, RefusesImagesWhoseStructureIsBroken) {
  const Bytes good = TwoInstruments();
  struct Case {
    const char* name;
    Bytes image;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  // Eight bytes hold the RIFF id and size but no form type.
  cases.push_back({"header only", Bytes(good.begin(), good.begin() + 8)});
  // The RIFF size still states the full length, so it now runs past the buffer.
  cases.push_back({"truncated", Bytes(good.begin(), good.end() - 3)});
  Bytes form = good;
  // Bytes 8 to 11 hold the form type, after the id and size.
  form[8] = 'X';
  cases.push_back({"not a DLS form", form});
  Bytes riffTooSmall = good;
  PutU32(riffTooSmall, 4, 3);
  cases.push_back({"riff size below the form type", riffTooSmall});
  Bytes listPastEnd = good;
  // Added to an offset in 32 bits, a size this large would wrap round to a small number, so the
  // case also covers a bounds check done by such a sum.
  PutU32(listPastEnd, Offset(good, "lins") - 4, 0xFFFFFFF0u);
  cases.push_back({"list size past the end", listPastEnd});
  Bytes listTooShort = good;
  // The type alone takes four bytes, so a list size of 2 cannot hold it.
  PutU32(listTooShort, Offset(good, "lrgn") - 4, 2);
  cases.push_back({"list without room for its type", listTooShort});
  Bytes chunkPastParent = good;
  // This is a chunk id, so its size follows it. The value 4000 replaces the true 12.
  PutU32(chunkPastParent, Offset(good, "rgnh") + 4, 4000);
  cases.push_back({"chunk past its list", chunkPastParent});
  for (const Case& c : cases) EXPECT_FALSE(Read(c.image)) << c.name;
}

TEST(DlsImageReader, PassesOverMalformedArticulationAndLoops) {
  Bytes art;
  Put32(art, 8);
  Put32(art, 0x40000000);  // far more blocks than the chunk holds
  Bytes wsmp;
  Put32(wsmp, 20);
  // One 32-bit word fills two 16-bit fields: unity note 60 and fine tune 0.
  Put32(wsmp, 60);
  Put32(wsmp, 0);
  Put32(wsmp, 0);
  Put32(wsmp, 1);  // one loop announced, none present
  RegionSpec spec;
  spec.extra = {List("lar2", {Chunk("art2", art)}), Chunk("wsmp", wsmp)};
  const auto sounds =
      Read(Collection({Instrument({Region(spec)})}, {Wave16(Constant(4, 0), 8000)}));
  ASSERT_TRUE(sounds);
  const synth::Region& region = sounds->instruments[0].regions[0];
  EXPECT_FALSE(region.waveSample.loop.present);
  // The bad block list adds nothing, which leaves the default connections. Unlike a broken chunk
  // structure, it does not make the reader refuse the image.
  EXPECT_EQ(region.articulation->connections.size(), synth::DefaultConnections().size());
}

TEST(DlsImageReader, RegionArticulationReplacesTheInstruments) {
  RegionSpec own, inherited;
  // A block lists source, control, destination, transform and scale. Source 0 makes the scale a
  // fixed value; the checks below read destination 518 back as the attack of eg1 and 521 as its
  // release.
  own.extra.push_back(Articulation({{0, 0, 518, 0, Seconds(0.5)}}));
  const Bytes image = Collection({Instrument({Region(own), Region(inherited)},
                                             {Articulation({{0, 0, 521, 0, Seconds(2)}}, false)})},
                                 {Wave16(Constant(4, 0), 8000)});
  const auto sounds = Read(image);
  ASSERT_TRUE(sounds);
  const synth::NoteInputs note;
  const synth::WaveSample ws;
  const auto a = synth::EvaluateNote(*sounds->instruments[0].regions[0].articulation, ws, note);
  const auto b = synth::EvaluateNote(*sounds->instruments[0].regions[1].articulation, ws, note);
  EXPECT_NEAR(a.eg1.attack, 0.5, 1e-6);
  // The region's list stands in for the instrument's entirely, so the instrument's release of 2 s
  // is not merged in.
  EXPECT_EQ(a.eg1.release, 0);
  EXPECT_EQ(b.eg1.attack, 0);
  EXPECT_NEAR(b.eg1.release, 2, 1e-6);
}

// The pointer to member lets one test body check any double of VoiceSetup. The cases fill the
// inputs by position, with the key first, the velocity second, the pan fourth and the controls
// last.
struct EvaluationCase {
  const char* name;
  std::vector<synth::Connection> blocks;
  synth::NoteInputs inputs;
  double synth::VoiceSetup::*field;
  double expected;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of the raw
// bytes. It must stay in the namespace of EvaluationCase to be found.
void PrintTo(const EvaluationCase& c, std::ostream* out) { *out << c.name; }

class ArticulationEvaluation : public ::testing::TestWithParam<EvaluationCase> {};

TEST_P(ArticulationEvaluation, GivesTheNotesValues) {
  const EvaluationCase& c = GetParam();
  const synth::VoiceSetup setup =
      synth::EvaluateNote(synth::MergeWithDefaults(c.blocks), synth::WaveSample{}, c.inputs);
  // The tolerance grows with the expected value but not below 1e-6: 1200 allows 0.0012, while 0.1
  // allows 1e-6.
  EXPECT_NEAR(setup.*(c.field), c.expected, 1e-6 * std::max(1.0, std::fabs(c.expected))) << c.name;
}

using Setup = synth::VoiceSetup;
// Some expected values step by step. Key 76 lies 12 semitones above the default unity note 64,
// giving 1200 cents. Key tracking adds 1280 * 64 / 128 = 640 to 6000. The highest bend value is
// 8191 steps above the centre 8192, so it falls just short of 200 cents. A block for the same
// connection replaces the default: the velocity curve becomes linear, -12 * 21 / 63 = -4 dB, and
// the level 1 wheel block halves the bend from -200 to -100.
INSTANTIATE_TEST_SUITE_P(
    Engine, ArticulationEvaluation,
    ::testing::Values(
        EvaluationCase{
            "default gain at full velocity", {}, {60, 63, 63, 32, {}}, &Setup::gainDb, 0},
        EvaluationCase{
            "velocity curve", {}, {60, 21, 63, 32, {}}, &Setup::gainDb, 40 * std::log10(21 / 63.0)},
        EvaluationCase{"velocity curve replaced",
                       {{2, 0, 1, 0, Tenths(-12)}},
                       {60, 0 + 21, 63, 32, {}},
                       &Setup::gainDb,
                       -12 * 21 / 63.0},
        EvaluationCase{"pitch from the default unity note",
                       {},
                       {76, 63, 63, 32, {}},
                       &Setup::pitchCents,
                       1200},
        EvaluationCase{"level 1 pan is bipolar",
                       {synth::FromLevel1({138, 0, 4, 0, Tenths(40)})},
                       {60, 63, 63, 0, {}},
                       &Setup::panPercent,
                       -40},
        EvaluationCase{
            "fixed pan", {{0, 0, 4, 0, Tenths(20)}}, {60, 63, 63, 32, {}}, &Setup::panPercent, 20},
        EvaluationCase{"lfo frequency", {{0, 0, 260, 0, Hz(2)}}, {}, &Setup::lfoHz, 2},
        EvaluationCase{
            "vibrato delay", {{0, 0, 277, 0, Seconds(0.5)}}, {}, &Setup::vibratoDelay, 0.5},
        EvaluationCase{
            "shutdown time", {{0, 0, 525, 0, Seconds(0.1)}}, {}, &Setup::shutdownSeconds, 0.1},
        EvaluationCase{"cutoff with key tracking",
                       {{0, 0, 1280, 0, Cents(6000)}, {3, 0, 1280, 0, Cents(1280)}},
                       {64, 63, 63, 32, {}},
                       &Setup::cutoffCents,
                       6640},
        EvaluationCase{"resonance", {{0, 0, 1281, 0, Tenths(9)}}, {}, &Setup::resonanceDb, 9},
        EvaluationCase{"pitch bend at the top of the default range",
                       {},
                       {64, 63, 63, 32, {16383, 200, 0, 127, 0}},
                       &Setup::pitchCents,
                       200 * 8191 / 8192.0},
        EvaluationCase{"pitch bend down with a range of 12",
                       {},
                       {64, 63, 63, 32, {0, 1200, 0, 127, 0}},
                       &Setup::pitchCents,
                       -1200},
        EvaluationCase{"level 1 pitch wheel block replaces the default",
                       {synth::FromLevel1({6, 256, 3, 0, Cents(6400)})},
                       {64, 63, 63, 32, {0, 200, 0, 127, 0}},
                       &Setup::pitchCents,
                       -100},
        EvaluationCase{"expression with volume",
                       {},
                       {60, 63, 63, 32, {8192, 200, 0, 64, 0}},
                       &Setup::gainDb,
                       40 * std::log10(64 / 127.0)},
        EvaluationCase{"tuning by coarse key number",
                       {{0, 0, 5, 0, Cents(1200)}},
                       {60, 63, 63, 32, {}},
                       &Setup::pitchCents,
                       (60 + 12 - 64) * 100}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so a case name may
      // hold no punctuation besides spaces, and no two may be alike.
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(ArticulationEvaluation, EnvelopeTimesAddUpInTimeCents) {
  const auto articulation = synth::MergeWithDefaults({{0, 0, 778, 0, Seconds(0.1)},
                                                      {2, 0, 778, 0, Cents(-1200)},
                                                      {0, 0, 782, 0, Tenths(25)},
                                                      {0, 0, 518, 0, INT32_MIN},
                                                      {2, 0, 518, 0, Cents(1200)}});
  const auto setup = synth::EvaluateNote(articulation, synth::WaveSample{}, {60, 63, 63, 32, {}});
  // Times are added as logarithms: full velocity contributes -1200 time cents, one octave, which
  // halves 0.1 s to 0.05 s.
  EXPECT_NEAR(setup.eg2.attack, 0.05, 1e-9);
  EXPECT_NEAR(setup.eg2.sustain, 0.25, 1e-9);
  EXPECT_EQ(setup.eg1.attack, 0);  // zero time stays zero whatever is added
  // None of the blocks above leads from eg1 to the gain, so the 96 comes from the defaults.
  EXPECT_NEAR(setup.depth[synth::kModEg1][synth::kTargetGain], 96, 1e-9);
}

TEST(ArticulationEvaluation, TheModulationWheelSetsTheVibratoDepth) {
  const auto articulation = synth::MergeWithDefaults({});
  synth::NoteInputs inputs;
  EXPECT_EQ(
      synth::EvaluateNote(articulation, {}, inputs).depth[synth::kModVibrato][synth::kTargetPitch],
      0);
  inputs.controls.modWheel = 127;
  // The vibrato depth grows from 0 with the wheel at rest to 50 cents with the wheel at 127.
  EXPECT_NEAR(
      synth::EvaluateNote(articulation, {}, inputs).depth[synth::kModVibrato][synth::kTargetPitch],
      50, 1e-9);
}

// Channel 0 is panned hard left and channel 1 hard right, so each side of the
// mix tells whether that channel's notes still sound.
class VoiceLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(synth.SetControlValue(0));  // 16 voices
    for (int channel : {0, 1}) {
      synth.SetProgram(channel, 48);  // sustaining strings with a long release
      synth.SetPan(channel, channel == 0 ? 0 : 63);
    }
  }
  // Peak of each side over the next 50 ms.
  std::pair<int32_t, int32_t> Peaks() {
    // Each call moves the synth on by 2205 frames, so calling it also lets time pass for the
    // notes.
    std::vector<int32_t> mix(2 * 2205);
    synth.Render(mix.data(), 2205);
    int32_t left = 0, right = 0;
    // Only the last 128 frames count. A voice that was just stolen has the first 2077 frames to
    // fade out and does not blur the result.
    for (size_t i = mix.size() - 256; i < mix.size(); i += 2) {
      left = std::max(left, std::abs(mix[i]));
      right = std::max(right, std::abs(mix[i + 1]));
    }
    return {left, right};
  }
  synth::Synth synth;
};

TEST_F(VoiceLimit, StealsTheOldestHeldNote) {
  synth.NoteOn(0, 40, 63);
  // Keys 41 to 55 are 15 notes, which fill the 16 voices together with the one on the left.
  for (int key = 41; key < 56; ++key) synth.NoteOn(1, key, 63);
  EXPECT_GT(Peaks().first, 0);
  EXPECT_EQ(synth.SoundingVoices(), 16);
  synth.NoteOn(1, 70, 63);
  EXPECT_EQ(synth.SoundingVoices(), 16);
  const auto [left, right] = Peaks();
  // The left side carried only the first note, so silence there shows which voice was taken.
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, 0);
}

TEST_F(VoiceLimit, TakesAReleasedNoteBeforeAHeldOne) {
  for (int key = 40; key < 55; ++key) synth.NoteOn(0, key, 63);
  synth.NoteOn(1, 60, 63);
  // The peaks are not needed here; the call lets the notes sound before one is released.
  Peaks();
  synth.NoteOff(1, 60);
  EXPECT_GT(Peaks().second, 0);  // still releasing
  // The released note is the newest of the 16, so a choice by age alone would have taken one on
  // the left. Only its release explains why the right side falls silent.
  synth.NoteOn(0, 70, 63);
  const auto [left, right] = Peaks();
  EXPECT_GT(left, 0);
  EXPECT_EQ(right, 0);
  EXPECT_EQ(synth.SoundingVoices(), 16);
}

TEST_F(VoiceLimit, ALargerControlValueAllowsMoreVoices) {
  ASSERT_TRUE(synth.SetControlValue(1));  // 32 voices
  // Keys 30 to 61 take all 32 voices, so the note on key 90 is the first that has to steal.
  for (int key = 30; key < 62; ++key) synth.NoteOn(0, key, 63);
  synth.NoteOn(0, 90, 63);
  EXPECT_EQ(synth.SoundingVoices(), 32);
  EXPECT_FALSE(synth.SetControlValue(8));
}
