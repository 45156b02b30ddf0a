// After structural edits (a merge, a sub-image, removals) the written file is
// read by an independent reader (libinstpatch through the probe program):
// every region must still play the wave it played before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dls_model_fixture.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsEdit.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cMem.h"

using namespace dlsfix;

namespace {

struct RegionLink {
  const char* instrument;
  u16 keyLow, keyHigh;
  const char* wave;
};

// A collection of the given waves (16-bit mono, names as given) and
// instruments with their regions; each region names its wave.
void Build(cDlsRoot* root, const std::vector<const char*>& waves,
           const std::vector<RegionLink>& regions) {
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
    u32 wave = 0;
    while (std::string(waves[wave]) != link.wave) ++wave;
    ASSERT_TRUE(cDlsRgn_SetWaveIndex(region, wave));
  }
}

std::string WriteTemporary(const u8* image, u32 size) {
  std::string path = testing::TempDir() + "sonakit_struct_XXXXXX";
  const int fd = mkstemp(path.data());
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, image, size), (ssize_t)size);
  close(fd);
  return path;
}

// Runs the libinstpatch probe on the image and gives one line per region:
// "instrument keys=low-high -> wave name".
std::string LinksSeenByLibinstpatch(const u8* image, u32 size) {
  const std::string path = WriteTemporary(image, size);
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0 " + std::string(MELVANE_DLS_INSTPATCH_PROBE) + " " + path;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t read = 0;
  while (pipe != nullptr && (read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    output.append(buffer, read);
  }
  EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << output;
  std::remove(path.c_str());

  auto quoted = [](const std::string& line) {
    const size_t first = line.find('"');
    return line.substr(first + 1, line.find('"', first + 1) - first - 1);
  };
  std::vector<std::string> samples;
  std::vector<std::pair<std::string, std::string>> regions;  // prefix, sample index
  std::string instrument;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("instrument ", 0) == 0) instrument = quoted(line);
    if (line.rfind("sample ", 0) == 0) samples.push_back(quoted(line));
    if (line.rfind("  region ", 0) == 0) {
      const size_t keys = line.find("keys=");
      const size_t sample = line.find("sample=");
      regions.emplace_back(instrument + ' ' + line.substr(keys, line.find(' ', keys) - keys),
                           line.substr(sample + 7, line.find(' ', sample) - sample - 7));
    }
  }
  std::string out;
  for (const auto& [prefix, index] : regions) {
    const size_t n = std::stoul(index);
    out += prefix + " -> " + (n < samples.size() ? samples[n] : "?") + "\n";
  }
  return out;
}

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
  cMem_Free(image);
  return links;
}

const std::vector<const char*> kWavesA = {"Bass", "Snare", "Pad", "Bell"};
const std::vector<RegionLink> kRegionsA = {{"Bass", 0, 47, "Bass"},
                                           {"Bass", 48, 127, "Pad"},
                                           {"Drums", 38, 38, "Snare"},
                                           {"Drums", 40, 40, "Bell"},
                                           {"Drums", 42, 42, "Snare"}};
const std::vector<const char*> kWavesB = {"Flute", "Horn"};
const std::vector<RegionLink> kRegionsB = {{"Wind", 0, 63, "Horn"}, {"Wind", 64, 127, "Flute"}};

TEST(DlsStructureInterop, MergedCollectionKeepsEveryRegionOnItsWave) {
  Tree a;
  Build(a.root, kWavesA, kRegionsA);
  Tree b;
  Build(b.root, kWavesB, kRegionsB);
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
    std::function<cBool(cDlsRoot*, u8**, u32*)> call;
    std::vector<RegionLink> expected;
  };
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

TEST(DlsStructureInterop, RemovalsKeepTheOtherRegionsOnTheirWaves) {
  Tree tree;
  Build(tree.root, kWavesA, kRegionsA);
  ASSERT_TRUE(cDls_RemoveRegion(tree.root, 1, 1));
  ASSERT_TRUE(cDls_RemoveIns(tree.root, 0));
  EXPECT_EQ(WholeImageLinks(tree.root), Expected({kRegionsA[2], kRegionsA[4]}));
}

}  // namespace
