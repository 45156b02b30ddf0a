// A document opened on a small Basic collection written to a file: three
// waves (wave 1 looped at 20 for 40 samples), three instruments of three
// regions on waves 0, 1 and 2; instrument 1 has an articulation list of its
// own, its region 1 a wave setting with a loop and an articulation list.
// The view messages the document broadcasts are recorded, and its mirror
// can be compared with one built afresh from its collection.
#ifndef TESTS_AUTHORING_SUPPORT_DOCUMENTFIXTURE_H
#define TESTS_AUTHORING_SUPPORT_DOCUMENTFIXTURE_H

#include <gtest/gtest.h>
#include <sonakit/cDlsArt.h>

#include <sstream>
#include <string>
#include <vector>

#include "DlsFixtures.h"
#include "document/DlsDocument.h"
#include "hub/ListenerHub.h"

namespace dls_fixtures {

constexpr int kFixtureWaveSamples = 100;

// Wave w holds a sine of period 10 + 10 w.
inline std::vector<uint8_t> FixtureCollectionImage() {
  Collection collection = NewCollection();
  cDlsRoot* root = collection.get();
  for (int w = 0; w < 3; ++w) AddWave(root, Bytes16(Sine(10 + 10 * w, kFixtureWaveSamples)));
  cDlsList* looped = cDls_GetWaveList(root, 1);
  EXPECT_TRUE(cDlsWav_SetLoopType(looped, 0));
  EXPECT_TRUE(cDlsWav_SetLoopStart(looped, 20));
  EXPECT_TRUE(cDlsWav_SetLoopLenght(looped, 40));
  for (int i = 0; i < 3; ++i) {
    cDlsList* instrument = AddInstrument(root, {{0, 40, 0}, {41, 80, 1}, {81, 127, 2}}, i);
    EXPECT_TRUE(cDlsIns_SetInfo(instrument, C_FOURCC('I', 'N', 'A', 'M'),
                                ("Instrument " + std::to_string(i)).c_str()));
  }
  cDlsList* instrumentArt = cDlsIns_AddLartList(cDls_GetInstrumentList(root, 1));
  EXPECT_TRUE(cDlsArt_SetArt(instrumentArt, cDlsArt_GetScale(25.0, 52), 52));
  cDlsList* region = cDls_GetRegionList(root, 1, 1);
  EXPECT_TRUE(cDlsRgn_SetOrigin(region, 62));
  EXPECT_TRUE(cDlsRgn_SetLoopType(region, 0));
  EXPECT_TRUE(cDlsRgn_SetLoopStart(region, 10));
  EXPECT_TRUE(cDlsRgn_SetLoopLenght(region, 50));
  EXPECT_TRUE(cDlsArt_SetArt(cDlsRgn_AddLartList(region), cDlsArt_GetScale(0.5, 16), 16));
  return ImageOf(root);
}

// The mirror as text: type, instruments with their articulation flags and
// regions (articulation flags, wave settings), and the waves' records.
inline std::string Shape(const DlsTree* tree) {
  if (tree == nullptr) return "no tree";
  std::ostringstream text;
  auto flags = [&](const std::vector<uint8>& items) {
    text << "[";
    for (uint8 item : items) text << int(item);
    text << "]";
  };
  text << "type " << tree->type << "\n";
  for (const InstrumentNode& instrument : tree->instruments) {
    text << "instrument ";
    flags(instrument.articulations);
    for (const RegionNode& region : instrument.regions) {
      text << " region ";
      flags(region.articulations);
      text << "w" << region.waveSettings.size();
    }
    text << "\n";
  }
  for (const WaveRecord& wave : tree->waves) {
    text << "wave " << wave.channels << " " << wave.bitsPerSample << " " << wave.sampleRate << " "
         << wave.blockAlign << " " << wave.sampleCount << (wave.data != nullptr ? "" : " nodata")
         << "\n";
  }
  return text.str();
}

class DocumentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    hub_.AddListener(this, [](void* object, kxMessage* message) {
      static_cast<DocumentFixture*>(object)->messages_.push_back(message->what);
    });
    path_ = folder_.File("fixture.dls");
    WriteFile(path_, FixtureCollectionImage());
    ASSERT_TRUE(document_.Open(path_));
    messages_.clear();
  }

  // The mirror that opening the collection as it now stands would build.
  std::string FreshShape() {
    if (document_.GetCollection() == nullptr) return "no tree";
    WriteFile(folder_.File("fresh.dls"), ImageOf(document_.GetCollection()));
    ListenerHub hub;
    DlsDocument fresh(hub, nullptr);
    EXPECT_TRUE(fresh.Open(folder_.File("fresh.dls")));
    return Shape(fresh.GetTree());
  }

  void ExpectFreshMirror() { EXPECT_EQ(Shape(document_.GetTree()), FreshShape()); }

  int WaveIndex(int ins, int rgn) {
    int wave = -1;
    document_.GetRegionParam(0, ins, rgn, DlsDocument::REGION_WAVE, &wave);
    return wave;
  }

  TempFolder folder_;
  std::string path_;
  ListenerHub hub_;
  DlsDocument document_{hub_, nullptr};
  std::vector<uint32> messages_;
};

}  // namespace dls_fixtures

#endif  // TESTS_AUTHORING_SUPPORT_DOCUMENTFIXTURE_H
