// Wave edits of the document on small waves, compared sample by sample with
// results worked out here: a copy of a range, cuts (with the loops over the
// wave fixed up), the effects over a range, and 16 to 8 bits and back.
#include <gtest/gtest.h>
#include <sonakit/cWav.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "DocumentFixture.h"

using dls_fixtures::Bytes16;
using dls_fixtures::Samples16;

namespace {

constexpr int kSamples = 40;

// Wave 0: 16-bit samples 1000 i - 20000; wave 1: 8-bit bytes 100 + i.
std::vector<int16_t> Ramp16() {
  std::vector<int16_t> samples(kSamples);
  for (int i = 0; i < kSamples; ++i)
    samples[static_cast<size_t>(i)] = static_cast<int16_t>(1000 * i - 20000);
  return samples;
}

std::vector<uint8_t> Ramp8() {
  std::vector<uint8_t> bytes(kSamples);
  for (int i = 0; i < kSamples; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(100 + i);
  return bytes;
}

class WaveEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    auto collection = dls_fixtures::NewCollection();
    dls_fixtures::AddWave(collection.get(), Bytes16(Ramp16()));
    dls_fixtures::AddWave(collection.get(), Ramp8(), 8);
    dls_fixtures::AddInstrument(collection.get(), {{0, 60, 0}, {61, 127, 0}, {0, 127, 1}});
    dls_fixtures::WriteFile(folder_.File("ramps.dls"), dls_fixtures::ImageOf(collection.get()));
    ASSERT_TRUE(document_.Open(folder_.File("ramps.dls")));
  }

  std::vector<int16_t> Wave16(int wave = 0) {
    const WaveRecord& record = document_.GetTree()->waves[static_cast<size_t>(wave)];
    return Samples16(record.data, static_cast<size_t>(record.sampleCount) * 2);
  }

  std::vector<uint8_t> Wave8(int wave = 1) {
    const WaveRecord& record = document_.GetTree()->waves[static_cast<size_t>(wave)];
    return {record.data, record.data + record.sampleCount};
  }

  void SetLoop(int wave, int start, int length) {
    bool on = true;
    document_.SetWaveParam(0, wave, DlsDocument::WAVE_SETTING_LOOPED, &on);
    document_.SetWaveParam(0, wave, DlsDocument::WAVE_SETTING_LOOP_START, &start);
    document_.SetWaveParam(0, wave, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &length);
  }

  void SetRegionLoop(int rgn, int start, int length) {
    bool on = true;
    document_.SetWaveSampleParam(0, 0, rgn, DlsDocument::WAVE_SETTING_LOOPED, &on);
    document_.SetWaveSampleParam(0, 0, rgn, DlsDocument::WAVE_SETTING_LOOP_START, &start);
    document_.SetWaveSampleParam(0, 0, rgn, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &length);
  }

  // Loop start and length, or {-1, -1} without a loop.
  std::pair<int, int> WaveLoopOf(int wave) {
    bool looped = false;
    int start = -1, length = -1;
    if (!document_.GetWaveParam(0, wave, DlsDocument::WAVE_SETTING_LOOPED, &looped))
      return {-1, -1};
    document_.GetWaveParam(0, wave, DlsDocument::WAVE_SETTING_LOOP_START, &start);
    document_.GetWaveParam(0, wave, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &length);
    return {start, length};
  }

  std::pair<int, int> RegionLoopOf(int rgn) {
    bool looped = false;
    int start = -1, length = -1;
    if (!document_.GetWaveSampleParam(0, 0, rgn, DlsDocument::WAVE_SETTING_LOOPED, &looped)) {
      return {-1, -1};
    }
    document_.GetWaveSampleParam(0, 0, rgn, DlsDocument::WAVE_SETTING_LOOP_START, &start);
    document_.GetWaveSampleParam(0, 0, rgn, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &length);
    return {start, length};
  }

  TempFolder folder_;
  ListenerHub hub_;
  DlsDocument document_{hub_, nullptr};
};

using WavHandleForTest = std::unique_ptr<cDlsRoot, decltype(&cWav_Delete)>;

TEST_F(WaveEdits, ExtractCopiesTheRangeWithTheWavesFormat) {
  struct Range {
    int first, last;
    std::vector<int16_t> expected;
  };
  const std::vector<int16_t> ramp = Ramp16();
  const std::vector<Range> ranges = {
      {5, 7, {ramp[5], ramp[6], ramp[7]}}, {-1, 7, ramp}, {38, 500, {ramp[38], ramp[39]}}};
  for (const Range& range : ranges) {
    WavHandleForTest wav(document_.ExtractWave(0, 0, range.first, range.last), cWav_Delete);
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(Samples16(cWav_GetData(wav.get()), cWav_GetDataSize(wav.get())), range.expected);
    cWavFormat* format = cWav_GetInfo(wav.get());
    EXPECT_EQ(format->samplesPerSec, 44100u);
    EXPECT_EQ(format->avgBytesPerSec, 88200u);
    EXPECT_EQ(format->bitsPerSample, 16);
    cMem_Free(format);
  }
  for (auto [wave, first, last] :
       std::vector<std::tuple<int, int, int>>{{0, 40, 45}, {0, 9, 3}, {2, 0, 1}, {-1, 0, 1}}) {
    EXPECT_EQ(document_.ExtractWave(0, wave, first, last), nullptr)
        << wave << " " << first << ".." << last;
  }
}

struct EffectCase {
  std::string name;
  std::function<bool(DlsDocument*, int, int, int, int)> effect;
  int first, last;
  std::function<int(int value, int index, int count, int peak)> expected;
};

void PrintTo(const EffectCase& c, std::ostream* out) { *out << c.name; }

class WaveEffects : public WaveEdits, public ::testing::WithParamInterface<EffectCase> {};

// Samples outside the range stay; those inside are worked out from the ramp.
TEST_P(WaveEffects, ChangeOnlyTheRange) {
  const EffectCase& c = GetParam();
  const std::vector<int16_t> before = Ramp16();
  ASSERT_TRUE(c.effect(&document_, 0, 0, c.first, c.last));
  EXPECT_TRUE(document_.IsModified());
  const int first = c.first < 0 ? 0 : c.first, last = c.first < 0 ? kSamples - 1 : c.last;
  int peak = 0;
  for (int i = first; i <= last; ++i) peak = std::max(peak, std::abs(int(before[size_t(i)])));
  std::vector<int16_t> expected = before;
  for (int i = first; i <= last; ++i) {
    const int reversed = before[size_t(last - (i - first))];
    expected[size_t(i)] = static_cast<int16_t>(
        c.name.rfind("Reverse", 0) == 0
            ? reversed
            : c.expected(before[size_t(i)], i - first, last - first + 1, peak));
  }
  EXPECT_EQ(Wave16(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, WaveEffects,
    ::testing::Values(
        EffectCase{"NormalizeRange", NormalizeWave, 10, 20,
                   [](int v, int, int, int peak) { return v * 32767 / peak; }},
        EffectCase{"NormalizeWhole", NormalizeWave, -1, -1,
                   [](int v, int, int, int peak) { return v * 32767 / peak; }},
        EffectCase{"ReverseRange", ReverseWave, 3, 9, nullptr},
        EffectCase{"FadeInRange", FadeInWave, 30, 39,
                   [](int v, int k, int n, int) { return int(double(v) * k / (n - 1)); }},
        EffectCase{"FadeOutRange", FadeOutWave, 0, 4,
                   [](int v, int k, int n, int) { return int(double(v) * (n - 1 - k) / (n - 1)); }},
        EffectCase{"MuteRange", MuteWave, 12, 12, [](int, int, int, int) { return 0; }}),
    [](const ::testing::TestParamInfo<EffectCase>& info) { return info.param.name; });

TEST_F(WaveEdits, EightBitMuteIsTheMiddleValue) {
  ASSERT_TRUE(MuteWave(&document_, 0, 1, 2, 4));
  std::vector<uint8_t> expected = Ramp8();
  std::fill(expected.begin() + 2, expected.begin() + 5, 128);
  EXPECT_EQ(Wave8(), expected);
}

TEST_F(WaveEdits, EffectsRefuseMissingWavesAndRanges) {
  for (auto [coll, wave, first, last] : std::vector<std::tuple<int, int, int, int>>{
           {-1, 0, 0, 3}, {0, -1, 0, 3}, {0, 2, 0, 3}, {0, 0, 40, 41}, {0, 0, 7, 2}}) {
    EXPECT_FALSE(NormalizeWave(&document_, coll, wave, first, last));
    EXPECT_FALSE(CutWave(&document_, coll, wave, first, last));
  }
  EXPECT_FALSE(ConvertWaveBits(&document_, 0, 2));
  EXPECT_EQ(Wave16(), Ramp16());
  EXPECT_FALSE(document_.IsModified());
}

TEST_F(WaveEdits, CutRemovesTheRangeAndShortensTheRecord) {
  ASSERT_TRUE(CutWave(&document_, 0, 0, 5, 14));
  std::vector<int16_t> expected = Ramp16();
  expected.erase(expected.begin() + 5, expected.begin() + 15);
  EXPECT_EQ(Wave16(), expected);
  EXPECT_EQ(document_.GetTree()->waves[0].sampleCount, 30);
  EXPECT_TRUE(CutWave(&document_, 0, 0, 25, 900)) << "the end is brought back to the wave";
  EXPECT_EQ(Wave16().size(), 25u);
  EXPECT_FALSE(CutWave(&document_, 0, 0, -1, -1)) << "a wave keeps a sample";
  EXPECT_EQ(Wave16().size(), 25u);
}

TEST_F(WaveEdits, CutFixesTheLoopOfTheWaveAndOfTheRegionsWithALoopOfTheirOwn) {
  SetLoop(0, 20, 10);       // 20..29
  SetRegionLoop(0, 5, 20);  // 5..24
  // Region 1 gets a wave setting without a loop.
  document_.SetWaveSampleParam(0, 0, 1, DlsDocument::WAVE_SETTING_UNITY_NOTE,
                               std::vector<int>{50}.data());
  ASSERT_TRUE(CutWave(&document_, 0, 0, 10, 14));
  EXPECT_EQ(WaveLoopOf(0), std::make_pair(15, 10)) << "cut before the loop";
  EXPECT_EQ(RegionLoopOf(0), std::make_pair(5, 15)) << "cut inside the loop";
  EXPECT_EQ(RegionLoopOf(1), std::make_pair(-1, -1)) << "no loop of its own, none made";
  EXPECT_EQ(RegionLoopOf(2), std::make_pair(-1, -1)) << "on another wave";
  ASSERT_TRUE(CutWave(&document_, 0, 0, 0, 24));
  EXPECT_EQ(WaveLoopOf(0), std::make_pair(-1, -1)) << "the cut covered the loop";
}

TEST_F(WaveEdits, SixteenBitsToEightAndBack) {
  ASSERT_TRUE(ConvertWaveBits(&document_, 0, 0));
  const WaveRecord& record = document_.GetTree()->waves[0];
  EXPECT_EQ(record.bitsPerSample, 8);
  EXPECT_EQ(record.blockAlign, 1);
  EXPECT_EQ(record.sampleCount, kSamples);
  std::vector<uint8_t> expected8;
  for (int16_t s : Ramp16()) expected8.push_back(static_cast<uint8_t>((s + 0x8000) >> 8));
  EXPECT_EQ(Wave8(0), expected8);
  ASSERT_TRUE(ConvertWaveBits(&document_, 0, 0));
  EXPECT_EQ(document_.GetTree()->waves[0].bitsPerSample, 16);
  std::vector<int16_t> expected16;
  for (uint8_t u : expected8) expected16.push_back(static_cast<int16_t>((u - 128) * 256));
  EXPECT_EQ(Wave16(), expected16);
}

}  // namespace
