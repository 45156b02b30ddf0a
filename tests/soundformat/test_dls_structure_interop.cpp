// After structural edits (a merge, a sub-image, removals) the written file is
// read by an independent reader (libinstpatch through the probe program):
// every region must still play the wave it played before.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dls_model_fixture.h"
#include "instpatch_probe.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsEdit.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cMem.h"

using namespace dlsfix;

namespace {

// One region as a test describes it: its instrument, its key range and the name of the wave it
// must play. Waves are named rather than numbered because edits may renumber the wave table, while
// the names stay comparable.
struct RegionLink {
  const char* instrument;
  u16 keyLow, keyHigh;
  const char* wave;
};

// A collection of the given waves (16-bit mono, names as given) and
// instruments with their regions; each region names its wave.
void Build(cDlsRoot* root, const std::vector<const char*>& waves,
           const std::vector<RegionLink>& regions) {
  // Rate, length and content differ from wave to wave: wave 2 gets 8002 samples per second and 44
  // bytes of value 2. The ASSERT macros leave only this function, not the calling test.
  for (size_t w = 0; w < waves.size(); ++w) {
    cDlsList* wave = cDls_AddWave(root);
    ASSERT_NE(wave, nullptr);
    ASSERT_TRUE(cDlsWav_SetSamplesPerSec(wave, 8000 + (u32)w));
    ASSERT_TRUE(cDlsWav_SetBitsPerSample(wave, 16));
    ASSERT_TRUE(cDlsWav_SetBlockAlign(wave, 2));
    const Bytes samples(40 + 2 * w, (u8)w);
    ASSERT_TRUE(cDlsWav_SetData(wave, samples.data(), (u32)samples.size()));
    ASSERT_TRUE(cDlsWav_SetInfo(wave, kInam, waves[w]));
  }
  std::map<std::string, cDlsList*> instruments;
  for (const RegionLink& link : regions) {
    // The reference is into the map, so a new name yields a null entry that is filled in here.
    // Instruments are therefore added in order of first mention, and the tests' instrument indices
    // rely on that.
    cDlsList*& instrument = instruments[link.instrument];
    if (instrument == nullptr) {
      instrument = cDls_AddIns(root);
      ASSERT_NE(instrument, nullptr);
      ASSERT_TRUE(cDlsIns_SetInfo(instrument, kInam, link.instrument));
    }
    cDlsList* region = cDlsIns_AddRgnList(instrument);
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(cDlsRgn_SetRangeKey(region, link.keyLow, link.keyHigh));
    ASSERT_TRUE(cDlsRgn_SetRangeVelocity(region, 0, 127));
    // Turns the name into its position in waves, which serves as the table index. The name must be
    // in the list, since nothing else ends the search.
    u32 wave = 0;
    while (std::string(waves[wave]) != link.wave) ++wave;
    ASSERT_TRUE(cDlsRgn_SetWaveIndex(region, wave));
  }
}

// One line per region as libinstpatch reads the image:
// "instrument keys=low-high -> wave name".
std::string LinksSeenByLibinstpatch(const u8* image, u32 size) {
  return probe::RegionLinks(probe::Run(image, size));
}

// Produces the same text as the probe, for example "Bass keys=0-47 -> Bass". The results are
// compared as one string, so the order of the links matters too.
std::string Expected(const std::vector<RegionLink>& links) {
  std::string out;
  for (const RegionLink& l : links) {
    out += std::string(l.instrument) + " keys=" + std::to_string(l.keyLow) + '-' +
           std::to_string(l.keyHigh) + " -> " + l.wave + "\n";
  }
  return out;
}

std::string WholeImageLinks(cDlsRoot* root) {
  u8* image = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cDls_GetFile(root, &image, &size, nullptr));
  const std::string links = LinksSeenByLibinstpatch(image, size);
  // The image can be freed here because the links are already held in their own string.
  cMem_Free(image);
  return links;
}

// Drums is instrument 1, and its regions 0 to 2 are entries 2 to 4 of kRegionsA. Snare is used by
// two regions, so removing one of its neighbours must leave both links intact.
const std::vector<const char*> kWavesA = {"Bass", "Snare", "Pad", "Bell"};
const std::vector<RegionLink> kRegionsA = {{"Bass", 0, 47, "Bass"},
                                           {"Bass", 48, 127, "Pad"},
                                           {"Drums", 38, 38, "Snare"},
                                           {"Drums", 40, 40, "Bell"},
                                           {"Drums", 42, 42, "Snare"}};
const std::vector<const char*> kWavesB = {"Flute", "Horn"};
// The regions name the waves in reverse table order, so a link that merely follows region order
// would be noticed.
const std::vector<RegionLink> kRegionsB = {{"Wind", 0, 63, "Horn"}, {"Wind", 64, 127, "Flute"}};

TEST(DlsStructureInterop, MergedCollectionKeepsEveryRegionOnItsWave) {
  Tree a;
  Build(a.root, kWavesA, kRegionsA);
  Tree b;
  Build(b.root, kWavesB, kRegionsB);
  // Confirms the links before the merge, so that a later mismatch points to the copying. Horn has
  // index 1 in its own collection; copied unchanged, that index would select Snare in the first
  // one.
  ASSERT_EQ(WholeImageLinks(a.root), Expected(kRegionsA));
  ASSERT_TRUE(cDlsEdit_CopyAllInstrument(a.root, b.root));
  std::vector<RegionLink> merged = kRegionsA;
  merged.insert(merged.end(), kRegionsB.begin(), kRegionsB.end());
  EXPECT_EQ(WholeImageLinks(a.root), Expected(merged));
}

TEST(DlsStructureInterop, SubImagesKeepEveryRegionOnItsWave) {
  Tree tree;
  Build(tree.root, kWavesA, kRegionsA);
  struct Case {
    const char* name;
    // Gives the three calls one signature, with their differing instrument, region and key
    // arguments fixed inside the lambdas.
    std::function<cBool(cDlsRoot*, u8**, u32*)> call;
    std::vector<RegionLink> expected;
  };
  // Index 1 selects Drums in all three cases. Region 1 of it is key 40, and the range 40 to 50
  // takes in keys 40 and 42 but leaves out 38.
  const std::vector<Case> cases = {
      {"drum instrument",
       [](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileIns(r, 1, b, s, nullptr); },
       {kRegionsA[2], kRegionsA[3], kRegionsA[4]}},
      {"one region",
       [](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileRgn(r, 1, 1, b, s, nullptr); },
       {{"", 40, 40, "Bell"}}},
      {"key range",
       [](cDlsRoot* r, u8** b, u32* s) { return cDls_GetFileKey(r, 1, 40, 50, b, s, nullptr); },
       {{"", 40, 40, "Bell"}, {"", 42, 42, "Snare"}}},
  };
  for (const Case& c : cases) {
    u8* image = nullptr;
    u32 size = 0;
    ASSERT_TRUE(c.call(tree.root, &image, &size)) << c.name;
    EXPECT_EQ(LinksSeenByLibinstpatch(image, size), Expected(c.expected)) << c.name;
    cMem_Free(image);
  }
}

// The order of the removals matters: Drums has index 1 only while Bass is still present. Its key
// 40 region goes first, then instrument 0, which leaves keys 38 and 42, both on Snare.
TEST(DlsStructureInterop, RemovalsKeepTheOtherRegionsOnTheirWaves) {
  Tree tree;
  Build(tree.root, kWavesA, kRegionsA);
  ASSERT_TRUE(cDls_RemoveRegion(tree.root, 1, 1));
  ASSERT_TRUE(cDls_RemoveIns(tree.root, 0));
  EXPECT_EQ(WholeImageLinks(tree.root), Expected({kRegionsA[2], kRegionsA[4]}));
}

}  // namespace
