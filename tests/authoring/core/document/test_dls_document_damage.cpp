// Damaged files and the files the document writes: a file that only the
// lenient reader takes opens with a report of what it lost, never has its
// file written over without a Yes, and whatever the document saves (also a
// new collection) loads in every reader.
#include <gtest/gtest.h>
#include <sonakit/cDlsDec.h>

#include <algorithm>
#include <string>

#include "DlsTestCollections.h"
#include "PeerReaders.h"
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "document/DlsDocument.h"
#include "files/LibraryDelete.h"
#include "hub/TextCrossing.h"

namespace {

using dlstest::Bytes;

constexpr u32 kColh = C_FOURCC('c', 'o', 'l', 'h');
constexpr u32 kPtbl = C_FOURCC('p', 't', 'b', 'l');
constexpr u32 kLins = C_FOURCC('l', 'i', 'n', 's');
constexpr u32 kWvpl = C_FOURCC('w', 'v', 'p', 'l');

class DamagedDocument : public testing::Test {
 protected:
  wxString Path(const std::string& name) const { return ToWx(m_folder.File(name).c_str()); }
  std::string Write(const std::string& name, const Bytes& bytes) {
    dlstest::WriteBytes(m_folder.File(name), bytes);
    return m_folder.File(name);
  }
  // Every region of the mirror plays a wave the pool has.
  void ExpectEveryRegionHasItsWave() {
    const DlsTree* tree = m_document.GetTree();
    ASSERT_NE(tree, nullptr);
    for (size_t i = 0; i < tree->instruments.size(); ++i) {
      for (size_t r = 0; r < tree->instruments[i].regions.size(); ++r) {
        int wave = -1;
        m_document.GetRegionParam(0, static_cast<int>(i), static_cast<int>(r),
                                  DlsDocument::REGION_WAVE, &wave);
        EXPECT_TRUE(wave >= 0 && static_cast<size_t>(wave) < tree->waves.size())
            << "instrument " << i << " region " << r << " on wave " << wave;
      }
    }
  }

  TempFolder m_folder;
  ScriptedPrompts m_prompts;
  ListenerHub m_hub;
  DlsDocument m_document{m_hub, nullptr};
};

// Copies of the sample collection cut short, and what the report says of
// them.
struct CutCase {
  const char* name;
  size_t keep;            // bytes kept; a count past the file's size cuts from its end
  const char* mentioned;  // a text the report holds
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

constexpr size_t kFromEnd = size_t{1} << 40;

class DamagedSample : public DamagedDocument, public testing::WithParamInterface<CutCase> {
 protected:
  void SetUp() override {
    const Bytes whole = dlstest::ReadBytes(MELVANE_SAMPLE_COLLECTION);
    ASSERT_GT(whole.size(), 60000u);
    const CutCase& c = GetParam();
    const size_t keep = c.keep >= kFromEnd ? whole.size() - (c.keep - kFromEnd) : c.keep;
    m_cut = Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    m_path = Write("cut.dls", m_cut);
  }
  Bytes m_cut;
  std::string m_path;
};

TEST_P(DamagedSample, OpensWithAReportOnceAndSavesOnlyWholeCollections) {
  ASSERT_TRUE(m_document.Open(ToWx(m_path.c_str())));

  const wxString report = m_document.TakeDamageReport();
  EXPECT_NE(report.Find(ToWx(m_path.c_str())), wxNOT_FOUND) << report;
  EXPECT_NE(report.Find("is damaged"), wxNOT_FOUND) << report;
  EXPECT_NE(report.Find(GetParam().mentioned), wxNOT_FOUND) << report;
  EXPECT_TRUE(m_document.TakeDamageReport().empty()) << "told once";
  EXPECT_FALSE(m_document.IsModified());
  ExpectEveryRegionHasItsWave();

  // Saving over the damaged file asks; No writes nothing.
  m_prompts.Answer(wxNO);
  EXPECT_FALSE(m_document.Save(ToWx(m_path.c_str()), false));
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Melvane Warning");
  EXPECT_NE(m_prompts.Questions()[0].message.Find("damaged"), wxNOT_FOUND);
  EXPECT_EQ(dlstest::ReadBytes(m_path), m_cut);

  // Elsewhere it saves without a question, as a whole collection.
  const std::string copy = m_folder.File("copy.dls");
  EXPECT_TRUE(m_document.Save(ToWx(copy.c_str()), false));
  EXPECT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(ToUtf8(m_document.GetFileName().GetFullPath()), copy);
  EXPECT_EQ(peers::Refusals(copy), "");
  EXPECT_EQ(dlstest::ReadBytes(m_path), m_cut);
}

TEST_P(DamagedSample, AYesReplacesTheDamagedFileWithAWholeCollection) {
  ASSERT_TRUE(m_document.Open(ToWx(m_path.c_str())));
  m_prompts.Answer(wxYES);
  EXPECT_TRUE(m_document.Save(wxString(), false));
  EXPECT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(peers::Refusals(m_path), "");

  // The file is whole now: saving it again asks nothing.
  m_document.SetInfo(DLS_COLLECTION, 2, "edited", 0, -1, -1, -1);
  EXPECT_TRUE(m_document.Save(wxString(), false));
  EXPECT_EQ(m_prompts.Questions().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSample,
                         testing::Values(CutCase{"InsideTheInstruments", 600, "Instruments read:"},
                                         CutCase{"InsideTheWavePool", 50000, "Waves read: 0 of 10"},
                                         CutCase{"LastByte", kFromEnd + 1, "Waves read:"}),
                         [](const testing::TestParamInfo<CutCase>& info) {
                           return info.param.name;
                         });

TEST_F(DamagedDocument, RegionsOnWavesThePoolLacksAreRemovedAndListed) {
  dlstest::CollectionBuilder builder;
  builder.AddWave(10);
  builder.AddWave(10);
  cDlsList* piano = builder.AddInstrument(0, 0);
  cDls_SetListInfo(piano, C_FOURCC('I', 'N', 'A', 'M'), "Piano");
  builder.AddRegion(piano, 0, 0, 59);
  builder.AddRegion(piano, 7, 60, 99);
  builder.AddRegion(piano, 1, 100, 127);
  builder.AddRegion(piano, 2, 100, 127);
  const std::string path = Write("links.dls", builder.Image());

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));

  const wxString report = m_document.TakeDamageReport();
  EXPECT_NE(report.Find("Piano: Region 1, 3"), wxNOT_FOUND) << report;
  ASSERT_EQ(m_document.GetTree()->instruments.size(), 1u);
  EXPECT_EQ(m_document.GetTree()->instruments[0].regions.size(), 2u);
  ExpectEveryRegionHasItsWave();
}

// A name whose chunk holds no closing zero ends with its chunk in the report.
TEST_F(DamagedDocument, AnInstrumentNameWithoutItsZeroEndsWithItsChunk) {
  dlstest::CollectionBuilder builder;
  builder.AddWave(10);
  cDlsList* piano = builder.AddInstrument(0, 0);
  cDls_SetListInfo(piano, C_FOURCC('I', 'N', 'A', 'M'), "Piano");
  builder.AddRegion(piano, 3, 0, 127);
  Bytes image = builder.Image();
  const std::string stored("Piano", 6);
  const auto name = std::search(image.begin(), image.end(), stored.begin(), stored.end());
  ASSERT_NE(name, image.end());
  name[5] = 's';
  const std::string path = Write("unended.dls", image);

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));

  const wxString report = m_document.TakeDamageReport();
  EXPECT_NE(report.Find("\nPianos: Region 0\n"), wxNOT_FOUND) << report;
}

TEST_F(DamagedDocument, AWholeFileOpensWithoutReportAndSavesWithoutQuestion) {
  const std::string path = Write("sample.dls", dlstest::ReadBytes(MELVANE_SAMPLE_COLLECTION));
  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  EXPECT_TRUE(m_document.TakeDamageReport().empty());
  EXPECT_TRUE(m_document.Save(wxString(), false));
  EXPECT_TRUE(m_prompts.Questions().empty());
}

TEST_F(DamagedDocument, ANewCollectionSavesAsACompleteFile) {
  ASSERT_TRUE(m_document.NewCollection());
  const std::string path = m_folder.File("new.dls");

  ASSERT_TRUE(m_document.Save(ToWx(path.c_str()), true));

  EXPECT_EQ(peers::Refusals(path), "");
  const Bytes image = dlstest::ReadBytes(path);
  EXPECT_EQ(static_cast<int>(image.size()), m_document.GetFileSize());
  LibraryPtr<cDlsRoot> read(cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr));
  ASSERT_NE(read, nullptr);
  EXPECT_NE(cDls_GetChunk(read.get(), kColh), nullptr);
  EXPECT_NE(cDls_GetChunk(read.get(), kPtbl), nullptr);
  EXPECT_NE(cDls_GetDlsList(read.get(), kLins), nullptr);
  EXPECT_NE(cDls_GetDlsList(read.get(), kWvpl), nullptr);
}

}  // namespace
