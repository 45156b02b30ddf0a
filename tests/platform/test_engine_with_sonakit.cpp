// Collections made with the sound-format library's model and writer, played
// by the engine: the library and the engine agree on every value they share.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EngineHarness.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsTree.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cMem.h"

namespace {

constexpr uint32_t kWaveRate = 44000;
constexpr uint32_t kTemplateAttack = 6;  // "Vol EG Attack Time"

using Root = std::unique_ptr<cDlsRoot, decltype(&cDls_Delete)>;

// Adds a mono 16-bit wave of one 440 Hz cycle per 100 frames at the wave rate.
void AddSineWave(cDlsRoot* root, double amplitude) {
  cDlsList* wave = cDls_AddWave(root);
  ASSERT_NE(wave, nullptr);
  std::vector<u8> data;
  for (int i = 0; i < 100; ++i) {
    const auto pcm =
        static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * i / 100)));
    data.push_back(static_cast<u8>(pcm));
    data.push_back(static_cast<u8>(static_cast<uint16_t>(pcm) >> 8));
  }
  ASSERT_TRUE(cDlsWav_SetChannels(wave, 1));
  ASSERT_TRUE(cDlsWav_SetSamplesPerSec(wave, kWaveRate));
  ASSERT_TRUE(cDlsWav_SetAvgBytesPerSec(wave, kWaveRate * 2));
  ASSERT_TRUE(cDlsWav_SetBlockAlign(wave, 2));
  ASSERT_TRUE(cDlsWav_SetBitsPerSample(wave, 16));
  ASSERT_TRUE(cDlsWav_SetData(wave, data.data(), static_cast<u32>(data.size())));
}

// A looped region of instrument 0 over a key range, playing `wave`.
cDlsList* AddRegion(cDlsRoot* root, u16 low, u16 high, u32 wave, u16 keyGroup) {
  cDlsList* region = cDlsIns_AddRgn2List(cDls_GetInstrumentList(root, 0));
  EXPECT_NE(region, nullptr);
  EXPECT_TRUE(cDlsRgn_SetRangeKey(region, low, high));
  EXPECT_TRUE(cDlsRgn_SetRangeVelocity(region, 0, 127));
  EXPECT_TRUE(cDlsRgn_SetKeyGroup(region, keyGroup));
  EXPECT_TRUE(cDlsRgn_SetWaveIndex(region, wave));
  EXPECT_TRUE(cDlsRgn_SetOrigin(region, 69));
  EXPECT_TRUE(cDlsRgn_SetLoopType(region, 0));
  EXPECT_TRUE(cDlsRgn_SetLoopStart(region, 0));
  EXPECT_TRUE(cDlsRgn_SetLoopLenght(region, 100));
  return region;
}

dlstest::Bytes Written(cDlsRoot* root) {
  u8* buffer = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cDls_GetFile(root, &buffer, &size, nullptr));
  dlstest::Bytes image(buffer, buffer + size);
  cMem_Free(buffer);
  return image;
}

}  // namespace

TEST(EngineWithSonakit, PlaysAWrittenCollectionAtItsPitchAndAttack) {
  Root root(cDls_New(), cDls_Delete);
  ASSERT_NE(cDls_AddIns(root.get()), nullptr);
  AddSineWave(root.get(), 0.5);
  cDlsList* region = AddRegion(root.get(), 0, 127, 0, 0);
  cDlsList* articulation = cDlsRgn_AddLar2List(region);
  ASSERT_NE(articulation, nullptr);
  ASSERT_TRUE(
      cDlsArt_SetArt2(articulation, cDlsArt_GetScale(0.1, kTemplateAttack), kTemplateAttack));

  EngineHarness engine;
  ASSERT_EQ(engine.Load(Written(root.get())), S_OK);
  engine.UseDlsInstrument(0, 0);
  engine.channel->NoteOn(0, 81, 63);
  const Stereo out = engine.Render(Frames(1.2));
  EXPECT_NEAR(Cents(Frequency(out.left, 0.2, 1.2), 880), 0, 1.0);
  // The peaks of the sine follow the linear attack: half way at 50 ms (one
  // cycle of 880 Hz is 1.1 ms).
  double early = 0, late = 0;
  for (int i = Frames(0.0495); i < Frames(0.0507); ++i)
    early = std::max(early, std::fabs(out.left[i]));
  for (int i = Frames(0.3); i < Frames(0.31); ++i) late = std::max(late, std::fabs(out.left[i]));
  EXPECT_NEAR(early / late, 0.5, 0.03);
}

TEST(EngineWithSonakit, KeyGroupsAndLayersOfAWrittenCollection) {
  struct Case {
    const char* name;
    u16 secondLow, secondHigh, group;
    int firstKey, secondKey;
    bool firstStillSounds;
  };
  for (const Case& c : {Case{"layered pair", 0, 127, 0, 60, 60, true},
                        Case{"key group cut", 64, 127, 1, 60, 70, false}}) {
    Root root(cDls_New(), cDls_Delete);
    ASSERT_NE(cDls_AddIns(root.get()), nullptr);
    AddSineWave(root.get(), 0.5);
    AddSineWave(root.get(), 0.25);
    AddRegion(root.get(), 0, c.secondLow == 0 ? 127 : 63, 0, c.group);
    AddRegion(root.get(), c.secondLow, c.secondHigh, 1, c.group);
    EngineHarness engine;
    ASSERT_EQ(engine.Load(Written(root.get())), S_OK) << c.name;
    engine.UseDlsInstrument(0, 0);
    engine.channel->NoteOn(0, c.firstKey, 63);
    engine.Render(Frames(0.05));
    if (c.secondKey != c.firstKey) engine.channel->NoteOn(0, c.secondKey, 63);
    const Stereo out = engine.Render(Frames(0.2));
    double peak = 0;
    for (int i = Frames(0.1); i < Frames(0.2); ++i) peak = std::max(peak, std::fabs(out.left[i]));
    // Both sines at their peaks: 0.75 of full scale; the second alone: 0.25.
    const double expected = c.firstStillSounds ? 0.75 : 0.25;
    EXPECT_NEAR(peak / 0.70710678, expected, 0.01) << c.name;
  }
}
