// The document's values by selector: what each selector stores in the
// collection, what it reads back in the user's unit, and its fallbacks.
#include <gtest/gtest.h>

#include <string>

#include "DlsTestCollections.h"
#include "TempFolder.h"
#include "document/DlsDocument.h"
#include "hub/TextCrossing.h"

namespace {

using dlstest::CollectionBuilder;

// Names the wave-setting chunk, so that a test can look for the chunk itself and not just for the
// loop inside it.
constexpr u32 kWsmp = C_FOURCC('w', 's', 'm', 'p');

// One collection, opened: instrument 0 with region 0 (own wave setting, on
// wave 1) and region 1 (none, on wave 0); instrument 1 (a drum) without
// regions. Wave 0: 1000 mono frames with a release loop 10..510; wave 1:
// 2000 stereo frames; wave 2: 500 frames of 8 bits.
class DlsDocumentParameters : public testing::Test {
 protected:
  void SetUp() override { Open(false); }

  // Builds the collection in memory, writes it to a file and opens that file, so what the tests
  // see has gone through the document's own loading. The flag `optional` goes to the builder's
  // articulations and regions; after Open(true) the tests use the Art2 calls of sonakit, after
  // Open(false) the Art calls.
  void Open(bool optional) {
    CollectionBuilder builder;
    cDlsList* wave0 = builder.AddWave(1000);
    cDlsWav_SetLoopType(wave0, 1);
    cDlsWav_SetLoopStart(wave0, 10);
    cDlsWav_SetLoopLenght(wave0, 500);
    builder.AddWave(2000, 2);
    builder.AddWave(500, 1, 8);
    cDlsList* instrument = builder.AddInstrument(3, 10);
    // The instrument holds 70 percent for id 9 and region 0 below holds 20, both times 655360, the
    // stored units per percent. The two differ so that a reading shows which list it came from.
    CollectionBuilder::AddArticulation(instrument, optional, 9, 655360 * 70, false);
    cDlsList* own = builder.AddRegion(instrument, 1, 0, 63, optional);
    cDlsRgn_AddWsmpChunk(own);
    CollectionBuilder::AddArticulation(own, optional, 9, 655360 * 20, true);
    builder.AddRegion(instrument, 0, 64, 127, optional);
    builder.AddInstrument(0, 0, 1);
    const std::string path = m_folder.File("collection.dls");
    dlstest::WriteBytes(path, builder.Image());
    // A test may call Open again after SetUp has already opened a collection, so the earlier one
    // is closed first.
    m_document.Close();
    // A failed ASSERT leaves just this function. From SetUp it also keeps the test body from
    // running, but a test that calls Open itself goes on after the failure.
    ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  }

  cDlsRoot* Root() { return m_document.GetCollection(); }
  // Looks the region up in the current collection at the time of the call, always in instrument 0.
  // A pointer kept from before another Open would belong to the closed collection.
  cDlsList* Region(int rgn) { return cDls_GetRegionList(Root(), 0, rgn); }

  // The order of these members matters: the document is built with the hub, so the hub comes
  // first, and destruction runs backwards, so the document goes before the hub and the folder that
  // holds its file.
  TempFolder m_folder;
  ListenerHub m_hub;
  DlsDocument m_document{m_hub, nullptr};
};

TEST_F(DlsDocumentParameters, MidiLocaleReadsAndWritesSevenBitsEach) {
  // The start values are ones the first instrument does not have, so an output that is never
  // written fails the checks.
  int msb = -1, lsb = -1, program = -1;
  bool drum = true;
  EXPECT_TRUE(m_document.GetMidiLocale(0, 0, &msb, &lsb, &program, &drum));
  EXPECT_EQ(msb, 3);
  EXPECT_EQ(lsb, 0);
  EXPECT_EQ(program, 10);
  EXPECT_FALSE(drum);
  m_document.GetMidiLocale(0, 1, &msb, &lsb, &program, &drum);
  EXPECT_TRUE(drum);

  // Takes the drum instrument and clears its drum flag. The bank LSB 200 does not fit in seven
  // bits and is cut, not refused: 200 & 0x7F is 72, while 121 and 127 pass unchanged.
  m_document.SetMidiLocale(0, 1, 121, 200, 127, false);
  EXPECT_TRUE(m_document.IsModified());
  m_document.GetMidiLocale(0, 1, &msb, &lsb, &program, &drum);
  EXPECT_EQ(msb, 121);
  EXPECT_EQ(lsb, 200 & 0x7F);
  EXPECT_EQ(program, 127);
  EXPECT_FALSE(drum);
}

// A region selector: the value written, where sonakit keeps it, and the
// value read back.
struct RegionCase {
  const char* name;
  int selector;
  int value;
  // Reads the field straight through sonakit, past the document, so a mistake made alike in the
  // document's setter and getter cannot cancel itself out.
  int (*stored)(cDlsList* region);
};

// GoogleTest finds this overload through the namespace of the type and prints the case's name on
// failure instead of its raw bytes.
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

// Ignores the result of the getter and starts from 0, so a getter that writes nothing gives 0. No
// RegionCase expects 0, so that shows up as a failure there; the helpers below work the same way.
int StoredWave(cDlsList* region) {
  u32 wave = 0;
  cDlsRgn_GetWaveIndex(region, &wave);
  return static_cast<int>(wave);
}
int StoredKeyLow(cDlsList* region) {
  u32 low = 0, high = 0;
  cDlsRgn_GetRangeKey(region, &low, &high);
  return static_cast<int>(low);
}
int StoredKeyHigh(cDlsList* region) {
  u32 low = 0, high = 0;
  cDlsRgn_GetRangeKey(region, &low, &high);
  return static_cast<int>(high);
}
int StoredVelocityLow(cDlsList* region) {
  u32 low = 0, high = 0;
  cDlsRgn_GetRangeVelocity(region, &low, &high);
  return static_cast<int>(low);
}
int StoredVelocityHigh(cDlsList* region) {
  u32 low = 0, high = 0;
  cDlsRgn_GetRangeVelocity(region, &low, &high);
  return static_cast<int>(high);
}
int StoredOptions(cDlsList* region) {
  u32 options = 0;
  cDlsRgn_GetUsOption(region, &options);
  return static_cast<int>(options);
}
int StoredKeyGroup(cDlsList* region) {
  u32 group = 0;
  cDlsRgn_GetKeyGroup(region, &group);
  return static_cast<int>(group);
}

class DlsDocumentRegionParameters : public DlsDocumentParameters,
                                    public testing::WithParamInterface<RegionCase> {};

TEST_P(DlsDocumentRegionParameters, SelectorWritesItsFieldAndReadsItBack) {
  const RegionCase& c = GetParam();
  // Works on region 1, which starts on wave 0 with keys 64 to 127. The fixture opens a new
  // collection for each case, so the modified flag checked next comes from this one write.
  EXPECT_TRUE(m_document.SetRegionParam(0, 0, 1, c.selector, &c.value));
  EXPECT_TRUE(m_document.IsModified());
  EXPECT_EQ(c.stored(Region(1)), c.value);
  int read = -1;
  EXPECT_TRUE(m_document.GetRegionParam(0, 0, 1, c.selector, &read));
  EXPECT_EQ(read, c.value);
}

// The selectors are plain numbers here, so the cases pin the numeric values as well as the
// behaviour. The wave and key values differ from what region 1 starts with (wave 0, keys 64 to
// 127), so a write that does nothing is noticed.
INSTANTIATE_TEST_SUITE_P(Parameters, DlsDocumentRegionParameters,
                         testing::Values(RegionCase{"WaveIndex", 0, 2, StoredWave},
                                         RegionCase{"KeyLow", 1, 70, StoredKeyLow},
                                         RegionCase{"KeyHigh", 2, 100, StoredKeyHigh},
                                         RegionCase{"VelocityLow", 3, 5, StoredVelocityLow},
                                         RegionCase{"VelocityHigh", 4, 120, StoredVelocityHigh},
                                         RegionCase{"Options", 5, 1, StoredOptions},
                                         RegionCase{"KeyGroup", 6, 3, StoredKeyGroup}),
                         [](const testing::TestParamInfo<RegionCase>& info) {
                           return info.param.name;
                         });

// Sonakit hands out both ends of a range together, while a selector names one end, so the other
// end has to survive the write. Region 1 goes from keys 64..127 to 10..127, and its velocity range
// ends at 90 but still starts at 0.
TEST_F(DlsDocumentParameters, RangeSelectorsReplaceOneEndOnly) {
  const int low = 10;
  m_document.SetRegionParam(0, 0, 1, DlsDocument::REGION_KEY_LOW, &low);
  EXPECT_EQ(StoredKeyHigh(Region(1)), 127);
  const int high = 90;
  m_document.SetRegionParam(0, 0, 1, DlsDocument::REGION_VELOCITY_HIGH, &high);
  EXPECT_EQ(StoredVelocityLow(Region(1)), 0);
}

// Region 0 moves from wave 1 to wave 2. Its loop of 5..105 would fit into the 500 frames of wave
// 2, so it is dropped because the wave changed, not because it is too long. The wave-setting chunk
// itself stays, with the loop taken out.
TEST_F(DlsDocumentParameters, RegionThatChangesItsWaveLosesItsOwnLoop) {
  const int start = 5, length = 100, wave = 2;
  m_document.SetWaveSampleParam(0, 0, 0, DlsDocument::WAVE_SETTING_LOOP_START, &start);
  m_document.SetWaveSampleParam(0, 0, 0, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &length);
  u32 stored = 0;
  // Makes sure the two writes above really created a loop; without one, the later check that it is
  // gone would pass for nothing.
  ASSERT_TRUE(cDlsRgn_GetLoopStart(Region(0), &stored));

  m_document.SetRegionParam(0, 0, 0, DlsDocument::REGION_WAVE, &wave);

  EXPECT_FALSE(cDlsRgn_GetLoopStart(Region(0), &stored));
  EXPECT_NE(cDls_GetChunk(Region(0), kWsmp), nullptr);
}

TEST_F(DlsDocumentParameters, UnknownRegionSelectorLeavesTheValueAlone) {
  int out = 1234;
  // 7 is one past the last region selector in the cases above. The call still returns true, so its
  // result does not tell whether a value was written.
  EXPECT_TRUE(m_document.GetRegionParam(0, 0, 0, 7, &out));
  EXPECT_EQ(out, 1234);
}

// A wave-setting selector applied to a region's own setting and to a
// wave's: the value given, the number stored (for the fine tune its 16
// bits), and the value read back.
struct WaveSettingCase {
  const char* name;
  int selector;
  double value;  // int selectors take it as int
  // 64 bits wide so that one type holds both the negative gains and the unsigned numbers that
  // sonakit returns.
  int64_t stored;
  double readBack;
};

void PrintTo(const WaveSettingCase& c, std::ostream* os) { *os << c.name; }

// The document takes values as untyped pointers. Gain is passed as a double and the other
// selectors of these cases as int, and this decides which of the two is behind the pointer.
bool IsGain(int selector) { return selector == DlsDocument::WAVE_SETTING_GAIN; }

// Evens out the differences between sonakit's region and wave getters: unity note and fine tune
// are signed for a region but unsigned for a wave. The comma expressions run the getter first and
// then return the variable it filled.
int64_t StoredField(cDlsList* list, bool region, int selector) {
  s32 signedValue = 0;
  u32 value = 0;
  switch (selector) {
    case DlsDocument::WAVE_SETTING_UNITY_NOTE:
      if (region) return cDlsRgn_GetOrigin(list, &signedValue), signedValue;
      return cDlsWav_GetOrigin(list, &value), value;
    case DlsDocument::WAVE_SETTING_FINE_TUNE:
      // Cut to 16 bits so that the signed region value and the unsigned wave value compare alike:
      // -100 and 65436 both give 65436.
      if (region) return cDlsRgn_GetFineTune(list, &signedValue), static_cast<u16>(signedValue);
      return cDlsWav_GetFineTune(list, &value), static_cast<u16>(value);
    case DlsDocument::WAVE_SETTING_GAIN:
      if (region) return cDlsRgn_GetGain(list, &signedValue), signedValue;
      return cDlsWav_GetGain(list, &signedValue), signedValue;
    case DlsDocument::WAVE_SETTING_LOOP_TYPE:
      region ? cDlsRgn_GetLoopType(list, &value) : cDlsWav_GetLoopType(list, &value);
      return value;
    case DlsDocument::WAVE_SETTING_LOOP_START:
      region ? cDlsRgn_GetLoopStart(list, &value) : cDlsWav_GetLoopStart(list, &value);
      return value;
    // Stands for the loop length, the one selector in the cases that has no label above.
    default:
      region ? cDlsRgn_GetLoopLenght(list, &value) : cDlsWav_GetLoopLenght(list, &value);
      return value;
  }
}

class DlsDocumentWaveSettings : public DlsDocumentParameters,
                                public testing::WithParamInterface<WaveSettingCase> {
 protected:
  // Writes the case's value through `set` and reads it back through `get`.
  template <typename Set, typename Get>
  void Check(Set set, Get get, cDlsList* list, bool region) {
    const WaveSettingCase& c = GetParam();
    const int asInt = static_cast<int>(c.value);
    // The pointer must match the type the selector expects, since the document cannot check it:
    // the double itself for gain, the converted int for the rest. The reading below follows the
    // same rule with its output variable.
    EXPECT_TRUE(set(IsGain(c.selector) ? static_cast<const void*>(&c.value) : &asInt));
    EXPECT_EQ(StoredField(list, region, c.selector), c.stored);
    if (IsGain(c.selector)) {
      double read = 0;
      EXPECT_TRUE(get(&read));
      EXPECT_DOUBLE_EQ(read, c.readBack);
    } else {
      int read = 0;
      EXPECT_TRUE(get(&read));
      EXPECT_EQ(read, static_cast<int>(c.readBack));
    }
    EXPECT_TRUE(m_document.IsModified());
  }
};

// Region 0 has a wave-setting chunk from the start, but no loop in it, so a loop case has to work
// with a single write.
TEST_P(DlsDocumentWaveSettings, RegionsOwnSetting) {
  const int selector = GetParam().selector;
  Check([&](const void* v) { return m_document.SetWaveSampleParam(0, 0, 0, selector, v); },
        [&](void* out) { return m_document.GetWaveSampleParam(0, 0, 0, selector, out); }, Region(0),
        true);
}

// Wave 2 is built without a loop, so here too one write of a type, start or length must be enough
// for the value to be stored and read back.
TEST_P(DlsDocumentWaveSettings, WavesOwnSetting) {
  const int selector = GetParam().selector;
  Check([&](const void* v) { return m_document.SetWaveParam(0, 2, selector, v); },
        [&](void* out) { return m_document.GetWaveParam(0, 2, selector, out); },
        cDls_GetWaveList(Root(), 2), false);
}

// Fine tune is stored in 16 bits, and a stored number above 1200 reads as that number minus 65536:
// 65436 gives -100, 1200 stays 1200, and 1201 gives -64335. Gain is stored as decibels times
// 655360, so -6.0 becomes -3932160 and -9.6 becomes -6291456.
INSTANTIATE_TEST_SUITE_P(
    Parameters, DlsDocumentWaveSettings,
    testing::Values(WaveSettingCase{"UnityNote", 0, 72, 72, 72},
                    WaveSettingCase{"FineTuneNegativeIsStoredPlus65536", 1, -100, 65436, -100},
                    WaveSettingCase{"FineTuneAtTheThresholdReadsAsStored", 1, 1200, 1200, 1200},
                    WaveSettingCase{"FineTuneAboveTheThresholdReadsNegative", 1, 1201, 1201,
                                    -64335},
                    WaveSettingCase{"GainInDecibels", 2, -6.0, -3932160, -6.0},
                    WaveSettingCase{"GainKeepsTenthsOfDecibels", 2, -9.6, -6291456, -9.6},
                    WaveSettingCase{"LoopType", 4, 1, 1, 1},
                    WaveSettingCase{"LoopStart", 5, 40, 40, 40},
                    WaveSettingCase{"LoopLength", 6, 300, 300, 300}),
    [](const testing::TestParamInfo<WaveSettingCase>& info) { return info.param.name; });

TEST_F(DlsDocumentParameters, RegionWithoutItsOwnLoopReadsItsWavesLoop) {
  // Region 1 has no wave setting; its wave 0 loops 10..510 in release mode.
  int value = -1;
  // The looped selector does not fall back to the wave: it answers false for the region alone and
  // leaves the output at -1, although wave 0 does have a loop.
  EXPECT_FALSE(m_document.GetWaveSampleParam(0, 0, 1, DlsDocument::WAVE_SETTING_LOOPED, &value));
  EXPECT_EQ(value, -1);
  // A fallback still fills the output, but the result differs by selector: type and start return
  // false with the wave's value, while length returns true. A caller must not take false to mean
  // that nothing was written.
  EXPECT_FALSE(m_document.GetWaveSampleParam(0, 0, 1, DlsDocument::WAVE_SETTING_LOOP_TYPE, &value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(
      m_document.GetWaveSampleParam(0, 0, 1, DlsDocument::WAVE_SETTING_LOOP_START, &value));
  EXPECT_EQ(value, 10);
  EXPECT_TRUE(
      m_document.GetWaveSampleParam(0, 0, 1, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &value));
  EXPECT_EQ(value, 500);
  // Unity note, fine tune and gain do not fall back: sonakit's defaults.
  EXPECT_TRUE(m_document.GetWaveSampleParam(0, 0, 1, DlsDocument::WAVE_SETTING_UNITY_NOTE, &value));
  EXPECT_EQ(value, 64);
}

TEST_F(DlsDocumentParameters, WaveWithoutLoopReadsZeroStartAndLengthAsFound) {
  int value = -1;
  EXPECT_FALSE(m_document.GetWaveParam(0, 1, DlsDocument::WAVE_SETTING_LOOPED, &value));
  EXPECT_FALSE(m_document.GetWaveParam(0, 1, DlsDocument::WAVE_SETTING_LOOP_TYPE, &value));
  // Start and length count as found even without a loop, both as 0, so the result of these two
  // cannot tell whether a loop exists. The looped selector and the type do tell, by returning
  // false.
  EXPECT_TRUE(m_document.GetWaveParam(0, 1, DlsDocument::WAVE_SETTING_LOOP_START, &value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(m_document.GetWaveParam(0, 1, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(m_document.GetWaveParam(0, 0, DlsDocument::WAVE_SETTING_LOOPED, &value));
}

// Switching the loop on covers the whole wave: sample frames, not samples.
struct LoopOnCase {
  const char* name;
  int wave;
  // Expected loop length. For the stereo wave this is 2000, although it holds 4000 single samples.
  int frames;
};

void PrintTo(const LoopOnCase& c, std::ostream* os) { *os << c.name; }

class DlsDocumentLoopOn : public DlsDocumentParameters,
                          public testing::WithParamInterface<LoopOnCase> {};

TEST_P(DlsDocumentLoopOn, LoopOnCoversTheWholeWaveAndOffDropsIt) {
  const LoopOnCase& c = GetParam();
  const int wave = c.wave;
  // Puts region 0 on the wave under test first, because the region's loop is measured on the wave
  // it plays. Changing the wave after the loop is on would drop the loop again.
  m_document.SetRegionParam(0, 0, 0, DlsDocument::REGION_WAVE, &wave);
  const bool on = true, off = false;
  int type = -1, start = -1, length = -1;

  m_document.SetWaveSampleParam(0, 0, 0, DlsDocument::WAVE_SETTING_LOOPED, &on);
  // The answer is the return value, so the output may be null for this selector.
  EXPECT_TRUE(m_document.GetWaveSampleParam(0, 0, 0, DlsDocument::WAVE_SETTING_LOOPED, nullptr));
  m_document.GetWaveSampleParam(0, 0, 0, DlsDocument::WAVE_SETTING_LOOP_TYPE, &type);
  m_document.GetWaveSampleParam(0, 0, 0, DlsDocument::WAVE_SETTING_LOOP_START, &start);
  m_document.GetWaveSampleParam(0, 0, 0, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &length);
  // For wave 0 these numbers also show that the region has a loop of its own: a fallback would
  // give type 1, start 10 and length 500 instead of 0, 0 and 1000.
  EXPECT_EQ(type, 0);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(length, c.frames);

  // The same switch on the wave itself. Wave 0 already has a loop of 500 frames, which grows to
  // the full 1000.
  m_document.SetWaveParam(0, c.wave, DlsDocument::WAVE_SETTING_LOOPED, &on);
  m_document.GetWaveParam(0, c.wave, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &length);
  EXPECT_EQ(length, c.frames);

  m_document.SetWaveSampleParam(0, 0, 0, DlsDocument::WAVE_SETTING_LOOPED, &off);
  m_document.SetWaveParam(0, c.wave, DlsDocument::WAVE_SETTING_LOOPED, &off);
  EXPECT_FALSE(m_document.GetWaveSampleParam(0, 0, 0, DlsDocument::WAVE_SETTING_LOOPED, nullptr));
  EXPECT_FALSE(m_document.GetWaveParam(0, c.wave, DlsDocument::WAVE_SETTING_LOOPED, nullptr));
}

// The three waves differ in bytes per frame: 2, 4 and 1. Their data is 2000, 8000 and 500 bytes
// long, so a length taken from bytes or single samples fails in at least one case.
INSTANTIATE_TEST_SUITE_P(Parameters, DlsDocumentLoopOn,
                         testing::Values(LoopOnCase{"Mono16Bits", 0, 1000},
                                         LoopOnCase{"Stereo16Bits", 1, 2000},
                                         LoopOnCase{"Mono8Bits", 2, 500}),
                         [](const testing::TestParamInfo<LoopOnCase>& info) {
                           return info.param.name;
                         });

TEST_F(DlsDocumentParameters, WaveSettingWrittenIntoARegionWithoutOneJoinsTheMirror) {
  const int note = 50;
  // Region 1 must start without a wave setting, both in the collection and in the tree that
  // mirrors it; otherwise the size of 1 below would prove nothing.
  ASSERT_TRUE(m_document.GetTree()->instruments[0].regions[1].waveSettings.empty());
  // The write has to create the setting in the collection and add its entry to the tree as well.
  // The tree is asked for again afterwards instead of being kept from before the write.
  m_document.SetWaveSampleParam(0, 0, 1, DlsDocument::WAVE_SETTING_UNITY_NOTE, &note);
  EXPECT_EQ(m_document.GetTree()->instruments[0].regions[1].waveSettings.size(), 1u);
}

// An articulation template: the value given in its unit, the scale stored,
// and the value read back.
struct ArticulationCase {
  const char* name;
  int id;
  double value;
  s32 stored;
  double readBack;
};

void PrintTo(const ArticulationCase& c, std::ostream* os) { *os << c.name; }

class DlsDocumentArticulations : public DlsDocumentParameters,
                                 public testing::WithParamInterface<ArticulationCase> {
 protected:
  // Replaces the base SetUp, so the collection is built once, with the optional articulations that
  // the Art2 calls below read.
  void SetUp() override { Open(true); }
};

TEST_P(DlsDocumentArticulations, ValueIsStoredAsItsScaleAndReadBackInItsUnit) {
  const ArticulationCase& c = GetParam();
  EXPECT_TRUE(m_document.SetArticulationParam(0, 0, 0, c.id, &c.value));
  s32 scale = 0;
  // Looks in region 0's own list, past the document. That region has its own list, so the write
  // above must not end up in the instrument's.
  EXPECT_TRUE(cDlsArt_GetArt2(cDls_GetArt2List(Root(), 0, 0), &scale, static_cast<u32>(c.id)));
  EXPECT_EQ(scale, c.stored);
  double read = -1;
  EXPECT_TRUE(m_document.GetArticulationParam(0, 0, 0, c.id, &read));
  EXPECT_DOUBLE_EQ(read, c.readBack);
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, DlsDocumentArticulations,
    testing::Values(ArticulationCase{"HertzModLfoFrequency", 1, 440.0, 452198400, 440.0},
                    ArticulationCase{"SecondsVolEgAttack", 6, 2.0, 78643200, 2.0},
                    ArticulationCase{"ZeroSecondsIsTheLowestScale", 10, 0.0, INT32_MIN, 0.0},
                    ArticulationCase{"PercentVolEgSustain", 9, 50.0, 32768000, 50.0},
                    ArticulationCase{"PercentTruncatesDefaultPan", 52, 33.3333, 21845311,
                                     33.333299255371095},
                    ArticulationCase{"PercentTruncatesTowardZero", 53, -33.3333, -21845311,
                                     -33.333299255371095},
                    ArticulationCase{"TimeCentsVolEgVelocityToAttack", 12, 100.0, 6553600, 100.0},
                    ArticulationCase{"CentsTuning", 41, -50.0, -3276800, -50.0},
                    ArticulationCase{"CentsInitialFc", 26, 1200.0, 78643200, 1200.0},
                    ArticulationCase{"DecibelsInitialQ", 27, 6.0, 3932160, 6.0},
                    ArticulationCase{"DecibelsVelocityToGain", 38, -9.6, -6291456, -9.6}),
    [](const testing::TestParamInfo<ArticulationCase>& info) { return info.param.name; });

TEST_F(DlsDocumentParameters, RegionWithoutItsOwnListUsesItsInstruments) {
  double value = 0;
  EXPECT_TRUE(m_document.GetArticulationParam(0, 0, 0, 9, &value));
  EXPECT_DOUBLE_EQ(value, 20.0);
  EXPECT_TRUE(m_document.GetArticulationParam(0, 0, 1, 9, &value));
  EXPECT_DOUBLE_EQ(value, 70.0);
  // Region -1 stands for the instrument itself, so this reads the very list that region 1 falls
  // back to.
  EXPECT_TRUE(m_document.GetArticulationParam(0, 0, -1, 9, &value));
  EXPECT_DOUBLE_EQ(value, 70.0);

  const double sustain = 35.0;
  // Writing follows the same fallback as reading: a value set through region 1 changes the
  // instrument's list, and with it what other regions without their own list read.
  m_document.SetArticulationParam(0, 0, 1, 9, &sustain);
  s32 scale = 0;
  cDlsArt_GetArt(cDls_GetArtList(Root(), 0, -1), &scale, 9);
  EXPECT_EQ(scale, 35 * 655360);
}

TEST_F(DlsDocumentParameters, AbsentTemplateReadsItsDefaultAsNotFound) {
  double value = -1;
  // Known but absent: the result is false, yet the output is set to the default, here 0. The ids
  // 59 and 0 below also return false but leave the output alone, so false by itself does not tell
  // the two apart.
  EXPECT_FALSE(m_document.GetArticulationParam(0, 0, 0, 52, &value));  // Default Pan
  EXPECT_DOUBLE_EQ(value, 0.0);
  value = -1;
  EXPECT_FALSE(m_document.GetArticulationParam(0, 0, 0, 59, &value));
  EXPECT_FALSE(m_document.GetArticulationParam(0, 0, 0, 0, &value));
  EXPECT_DOUBLE_EQ(value, -1);
}

TEST_F(DlsDocumentParameters, NothingOpenReadsZero) {
  m_document.Close();
  double value = -1;
  // With no collection the output is still overwritten, with 0, even though the list held 20
  // percent before the document was closed.
  EXPECT_FALSE(m_document.GetArticulationParam(0, 0, 0, 9, &value));
  EXPECT_DOUBLE_EQ(value, 0.0);
}

TEST_F(DlsDocumentParameters, FilterSwitchOnBasicCollectionOnlyMarksModified) {
  const double on = 1.0;
  // The switch is accepted and returns true here although no filter template is created, as the
  // check of id 26 below shows. Reading the switch leaves the output untouched.
  EXPECT_TRUE(m_document.SetArticulationParam(0, 0, 0, DlsDocument::kFilterSwitch, &on));
  EXPECT_TRUE(m_document.IsModified());
  s32 scale = 0;
  EXPECT_FALSE(cDlsArt_GetArt(cDls_GetArtList(Root(), 0, 0), &scale, 26));
  double value = -1;
  EXPECT_FALSE(m_document.GetArticulationParam(0, 0, 0, DlsDocument::kFilterSwitch, &value));
  EXPECT_DOUBLE_EQ(value, -1);
}

TEST_F(DlsDocumentParameters, FilterSwitchCreatesAndRemovesTheFilterGroup) {
  Open(true);
  // Must be fetched after Open(true), which closes the collection that SetUp opened. The pointer
  // is then used across both switch writes, so the list has to outlive the removal of its
  // templates.
  cDlsList* list = cDls_GetArt2List(Root(), 0, 0);
  const double cutoff = 1200.0;
  m_document.SetArticulationParam(0, 0, 0, 26, &cutoff);
  double value = -1;
  // Writing id 26 alone is enough for the switch to read as on. The state comes through the output
  // as 1.0 or 0.0; the result is false even when the output was filled.
  EXPECT_FALSE(m_document.GetArticulationParam(0, 0, 0, DlsDocument::kFilterSwitch, &value));
  EXPECT_DOUBLE_EQ(value, 1.0);

  const double off = 0.0, on = 1.0;
  m_document.SetArticulationParam(0, 0, 0, DlsDocument::kFilterSwitch, &off);
  // The group has a gap: 30 is not part of it. A null scale pointer just asks whether the template
  // exists.
  for (u32 id : {26u, 27u, 28u, 29u, 31u, 32u, 33u}) {
    EXPECT_FALSE(cDlsArt_GetArt2(list, nullptr, id)) << id;
  }
  m_document.GetArticulationParam(0, 0, 0, DlsDocument::kFilterSwitch, &value);
  EXPECT_DOUBLE_EQ(value, 0.0);

  // Switching on again creates the templates with sonakit's default scales; the cutoff written
  // earlier is not remembered. Id 30 must still be absent afterwards.
  m_document.SetArticulationParam(0, 0, 0, DlsDocument::kFilterSwitch, &on);
  for (u32 id : {26u, 27u, 28u, 29u, 31u, 32u, 33u}) {
    s32 scale = 0;
    EXPECT_TRUE(cDlsArt_GetArt2(list, &scale, id)) << id;
    EXPECT_EQ(scale, cDlsArt_GetDefaultScale(id)) << id;
  }
  EXPECT_FALSE(cDlsArt_GetArt2(list, nullptr, 30));
}

// INFO texts of each kind of item.
struct InfoCase {
  const char* name;
  DlsItemKind kind;
  // -1 marks an index that the kind does not use.
  int ins, rgn, wave;
};

void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class DlsDocumentInfo : public DlsDocumentParameters,
                        public testing::WithParamInterface<InfoCase> {};

TEST_P(DlsDocumentInfo, EveryIndexRoundTripsItsOwnChunk) {
  const InfoCase& c = GetParam();
  // All 15 texts are written before the first is read, so two indices that share a chunk would
  // show up: the later text would have replaced the earlier one.
  for (int index = 0; index < 15; ++index) {
    const std::string text = "text " + std::to_string(index);
    EXPECT_TRUE(m_document.SetInfo(c.kind, index, text.c_str(), 0, c.ins, c.rgn, c.wave));
  }
  for (int index = 0; index < 15; ++index) {
    EXPECT_EQ(std::string(m_document.GetInfo(c.kind, index, 0, c.ins, c.rgn, c.wave).c_str()),
              "text " + std::to_string(index));
  }
  EXPECT_FALSE(m_document.SetInfo(c.kind, 15, "x", 0, c.ins, c.rgn, c.wave));
  EXPECT_FALSE(m_document.SetInfo(c.kind, -1, "x", 0, c.ins, c.rgn, c.wave));
  EXPECT_EQ(m_document.GetInfo(c.kind, 15, 0, c.ins, c.rgn, c.wave).Length(), 0u);
  // The collection has no index that could miss, so it stops here. For the others, adding 5 leads
  // past the end: instrument 1 becomes 6 where there are two, and wave 2 becomes 7 where there are
  // three.
  if (c.kind == DLS_COLLECTION) return;
  // A missing item has no texts and takes none.
  EXPECT_FALSE(m_document.SetInfo(c.kind, 2, "x", 0, c.ins + 5, c.rgn + 5, c.wave + 5));
  EXPECT_EQ(m_document.GetInfo(c.kind, 2, 0, c.ins + 5, c.rgn + 5, c.wave + 5).Length(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Parameters, DlsDocumentInfo,
                         testing::Values(InfoCase{"Collection", DLS_COLLECTION, -1, -1, -1},
                                         InfoCase{"Instrument", DLS_INSTRUMENT, 1, -1, -1},
                                         InfoCase{"Region", DLS_REGION, 0, 1, -1},
                                         InfoCase{"Wave", DLS_WAVE, -1, -1, 2}),
                         [](const testing::TestParamInfo<InfoCase>& info) {
                           return info.param.name;
                         });

TEST_F(DlsDocumentParameters, CollectionInfoChunksAreTheRiffInfoIds) {
  const char* const ids[] = {"IART", "ICMS", "ICMT", "ICOP", "ICRD", "IENG", "IKEY", "IMED",
                             "INAM", "IPRD", "ISBJ", "ISFT", "ISRC", "ISRF", "ITCH"};
  // Each text is the id expected for its index, so a wrong mapping shows which chunk it hit. Index
  // 8, for example, must land in INAM, the name that other tests here use.
  for (int index = 0; index < 15; ++index) {
    m_document.SetInfo(DLS_COLLECTION, index, ids[index], 0, -1, -1, -1);
    s32 length = 0;
    const u8* text = cDls_GetDlsInfo(
        Root(), C_FOURCC(ids[index][0], ids[index][1], ids[index][2], ids[index][3]), &length);
    ASSERT_NE(text, nullptr) << ids[index];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text)), ids[index]);
  }
}

TEST_F(DlsDocumentParameters, UnnamedWaveReadsAsWaveAndItsIndex) {
  // Index 8 is the name, and it alone gets a substitute here: index 0 of the same wave stays
  // empty. The substitute needs an existing wave, so wave 7 below gives an empty text and not
  // "Wave 7".
  EXPECT_STREQ(m_document.GetInfo(DLS_WAVE, 8, 0, -1, -1, 2).c_str(), "Wave 2");
  EXPECT_EQ(m_document.GetInfo(DLS_WAVE, 0, 0, -1, -1, 2).Length(), 0u);
  m_document.SetInfo(DLS_WAVE, 8, "Bell", 0, -1, -1, 2);
  EXPECT_STREQ(m_document.GetInfo(DLS_WAVE, 8, 0, -1, -1, 2).c_str(), "Bell");
  EXPECT_EQ(m_document.GetInfo(DLS_WAVE, 8, 0, -1, -1, 7).Length(), 0u);  // no such wave
}

TEST_F(DlsDocumentParameters, WaveSettingsAndArticulationsHaveNoTexts) {
  for (DlsItemKind kind : {DLS_WAVE_SETTING, DLS_ARTICULATION}) {
    // Returns true although nothing is stored, unlike a missing item or a bad index, which return
    // false. The document must not count as modified afterwards.
    EXPECT_TRUE(m_document.SetInfo(kind, 8, "ignored", 0, 0, 0, 0));
    EXPECT_EQ(m_document.GetInfo(kind, 8, 0, 0, 0, 0).Length(), 0u);
  }
  EXPECT_FALSE(m_document.IsModified());
}

TEST_F(DlsDocumentParameters, MissingItemsReadDefaultsAndAreNeverWritten) {
  int value = 99;
  EXPECT_TRUE(m_document.GetRegionParam(0, 5, 0, DlsDocument::REGION_KEY_LOW, &value));
  // Setters aimed at missing items return true as well, so their result does not tell whether
  // anything was changed.
  EXPECT_TRUE(m_document.SetRegionParam(0, 0, 9, DlsDocument::REGION_KEY_LOW, &value));
  EXPECT_TRUE(m_document.SetWaveSampleParam(0, 9, 0, DlsDocument::WAVE_SETTING_LOOP_START, &value));
  EXPECT_TRUE(m_document.SetWaveParam(0, 9, DlsDocument::WAVE_SETTING_LOOP_START, &value));
  const bool on = true;
  // Without a region there is also no wave to measure a loop on, so switching the loop on has to
  // cope with that too.
  EXPECT_TRUE(m_document.SetWaveSampleParam(0, -1, -1, DlsDocument::WAVE_SETTING_LOOPED, &on));
  const double level = 10;
  EXPECT_TRUE(m_document.SetArticulationParam(0, 7, 0, 9, &level));
  m_document.SetMidiLocale(0, 4, 1, 1, 1, true);
  int msb = -1, lsb = -1, program = -1;
  bool drum = true;
  EXPECT_TRUE(m_document.GetMidiLocale(0, 4, &msb, &lsb, &program, &drum));
  // One sum covers all three: they start at -1, so outputs left alone would give -3, and the
  // values 1, 1, 1 from the write above would give 3.
  EXPECT_EQ(msb + lsb + program, 0);
  EXPECT_FALSE(drum);
}

}  // namespace
