// Structural edits of the document: every kind inserted, removed and pasted
// at the first, a middle and the last position leaves a mirror equal to one
// built afresh from the collection; the refusals, the wave renumbering, the
// pastes onto their own source, the type change and the Tesk conversion; and
// after every structural and wave edit, Save writes a file that independent
// readers load.
#include <gtest/gtest.h>
#include <kxcore/kxException.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cMem.h>
#include <sonakit/cWav.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "DocumentFixture.h"
#include "PeerReaders.h"
#include "hub/ViewMessages.h"

using dls_fixtures::DocumentFixture;

namespace {

struct EditCase {
  std::string name;
  std::function<bool(DlsDocument&)> edit;
  bool result;
  // The mirror's counts afterwards: instruments, regions of instrument 1,
  // waves.
  size_t instruments, regionsOfInstrument1, waves;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

using Doc = DlsDocument&;
using WavHandleForTest = std::unique_ptr<cDlsRoot, decltype(&cWav_Delete)>;

std::vector<EditCase> EditCases() {
  return {
      {"InsertInstrumentFirst",
       [](Doc d) { return d.InsertItem(DLS_INSTRUMENT, "", 0, 0, -1, -1, -1); }, true, 4, 3, 3},
      {"InsertInstrumentMiddle",
       [](Doc d) { return d.InsertItem(DLS_INSTRUMENT, "", 0, 1, -1, -1, -1); }, true, 4, 1, 3},
      {"InsertInstrumentLast",
       [](Doc d) { return d.InsertItem(DLS_INSTRUMENT, "", 0, 3, -1, -1, -1); }, true, 4, 3, 3},
      {"InsertRegionFirst", [](Doc d) { return d.InsertItem(DLS_REGION, "", 0, 1, 0, -1, 2); },
       true, 3, 4, 3},
      {"InsertRegionMiddle", [](Doc d) { return d.InsertItem(DLS_REGION, "", 0, 1, 1, -1, -1); },
       true, 3, 4, 3},
      {"InsertRegionLast", [](Doc d) { return d.InsertItem(DLS_REGION, "", 0, 1, 3, -1, 1); }, true,
       3, 4, 3},
      {"InsertRegionPastTheEnd", [](Doc d) { return d.InsertItem(DLS_REGION, "", 0, 1, 9, -1, 1); },
       false, 3, 3, 3},
      {"InsertWaveSettingFirst",
       [](Doc d) { return d.InsertItem(DLS_WAVE_SETTING, "", 0, 1, 0, -1, -1); }, true, 3, 3, 3},
      {"InsertWaveSettingWhereOneIs",
       [](Doc d) { return d.InsertItem(DLS_WAVE_SETTING, "", 0, 1, 1, -1, -1); }, true, 3, 3, 3},
      {"InsertWaveSettingLast",
       [](Doc d) { return d.InsertItem(DLS_WAVE_SETTING, "", 0, 2, 2, -1, -1); }, true, 3, 3, 3},
      {"InsertArticulationOfInstrument",
       [](Doc d) { return d.InsertItem(DLS_ARTICULATION, "", 0, 0, -1, 0, -1); }, true, 3, 3, 3},
      {"InsertArticulationFirstRegion",
       [](Doc d) { return d.InsertItem(DLS_ARTICULATION, "", 0, 0, 0, 0, -1); }, true, 3, 3, 3},
      {"InsertArticulationLastRegion",
       [](Doc d) { return d.InsertItem(DLS_ARTICULATION, "", 0, 2, 2, 0, -1); }, true, 3, 3, 3},
      {"RemoveInstrumentFirst",
       [](Doc d) { return d.RemoveItem(DLS_INSTRUMENT, 0, 0, -1, -1, -1); }, false, 2, 3, 3},
      {"RemoveInstrumentMiddle",
       [](Doc d) { return d.RemoveItem(DLS_INSTRUMENT, 0, 1, -1, -1, -1); }, false, 2, 3, 3},
      {"RemoveInstrumentLast", [](Doc d) { return d.RemoveItem(DLS_INSTRUMENT, 0, 2, -1, -1, -1); },
       false, 2, 3, 3},
      {"RemoveRegionFirst", [](Doc d) { return d.RemoveItem(DLS_REGION, 0, 1, 0, -1, -1); }, true,
       3, 2, 3},
      {"RemoveRegionMiddle", [](Doc d) { return d.RemoveItem(DLS_REGION, 0, 1, 1, -1, -1); }, true,
       3, 2, 3},
      {"RemoveRegionLast", [](Doc d) { return d.RemoveItem(DLS_REGION, 0, 1, 2, -1, -1); }, true, 3,
       2, 3},
      {"RemoveRegionMissing", [](Doc d) { return d.RemoveItem(DLS_REGION, 0, 1, 3, -1, -1); },
       false, 3, 3, 3},
      {"RemoveWaveSetting", [](Doc d) { return d.RemoveItem(DLS_WAVE_SETTING, 0, 1, 1, -1, -1); },
       true, 3, 3, 3},
      {"RemoveWaveSettingMissing",
       [](Doc d) { return d.RemoveItem(DLS_WAVE_SETTING, 0, 1, 0, -1, -1); }, false, 3, 3, 3},
      {"RemoveArticulationOfInstrument",
       [](Doc d) { return d.RemoveItem(DLS_ARTICULATION, 0, 1, -1, 0, -1); }, true, 3, 3, 3},
      {"RemoveArticulationOfRegion",
       [](Doc d) { return d.RemoveItem(DLS_ARTICULATION, 0, 1, 1, 0, -1); }, true, 3, 3, 3},
      {"RemoveWaveFirst", [](Doc d) { return d.RemoveItem(DLS_WAVE, 0, -1, -1, -1, 0); }, true, 3,
       3, 2},
      {"RemoveWaveMiddle", [](Doc d) { return d.RemoveItem(DLS_WAVE, 0, -1, -1, -1, 1); }, true, 3,
       3, 2},
      {"RemoveWaveLast", [](Doc d) { return d.RemoveItem(DLS_WAVE, 0, -1, -1, -1, 2); }, true, 3, 3,
       2},
      {"PasteInstrumentFirst",
       [](Doc d) { return d.PasteItem(DLS_INSTRUMENT, 0, 1, -1, 0, 0, -1); }, true, 4, 3, 3},
      {"PasteInstrumentMiddle",
       [](Doc d) { return d.PasteItem(DLS_INSTRUMENT, 0, 1, -1, 0, 2, -1); }, true, 4, 3, 3},
      {"PasteInstrumentLast", [](Doc d) { return d.PasteItem(DLS_INSTRUMENT, 0, 1, -1, 0, 3, -1); },
       true, 4, 3, 3},
      {"PasteRegionFirst", [](Doc d) { return d.PasteItem(DLS_REGION, 0, 1, 1, 0, 1, 0); }, true, 3,
       4, 3},
      {"PasteRegionMiddle", [](Doc d) { return d.PasteItem(DLS_REGION, 0, 1, 1, 0, 1, 2); }, true,
       3, 4, 3},
      {"PasteRegionLast", [](Doc d) { return d.PasteItem(DLS_REGION, 0, 1, 1, 0, 1, 3); }, true, 3,
       4, 3},
      {"PasteWaveSettingFirst",
       [](Doc d) { return d.PasteItem(DLS_WAVE_SETTING, 0, 1, 1, 0, 0, 0); }, true, 3, 3, 3},
      {"PasteWaveSettingOntoItself",
       [](Doc d) { return d.PasteItem(DLS_WAVE_SETTING, 0, 1, 1, 0, 1, 1); }, true, 3, 3, 3},
      {"PasteWaveSettingLast",
       [](Doc d) { return d.PasteItem(DLS_WAVE_SETTING, 0, 1, 1, 0, 2, 2); }, true, 3, 3, 3},
      {"PasteWaveSettingFromNone",
       [](Doc d) { return d.PasteItem(DLS_WAVE_SETTING, 0, 1, 0, 0, 1, 1); }, false, 3, 3, 3},
      {"PasteArticulationFirst",
       [](Doc d) { return d.PasteItem(DLS_ARTICULATION, 0, 1, 1, 0, 0, 0); }, true, 3, 3, 3},
      {"PasteArticulationOntoItself",
       [](Doc d) { return d.PasteItem(DLS_ARTICULATION, 0, 1, 1, 0, 1, 1); }, true, 3, 3, 3},
      {"PasteInstrumentArticulationOntoItself",
       [](Doc d) { return d.PasteItem(DLS_ARTICULATION, 0, 1, -1, 0, 1, -1); }, true, 3, 3, 3},
      {"PasteArticulationLast",
       [](Doc d) { return d.PasteItem(DLS_ARTICULATION, 0, 1, -1, 0, 2, 2); }, true, 3, 3, 3},
      {"PasteOfAWave", [](Doc d) { return d.PasteItem(DLS_WAVE, 0, -1, -1, 0, -1, -1); }, false, 3,
       3, 3},
  };
}

class DocumentEdits : public DocumentFixture, public ::testing::WithParamInterface<EditCase> {};

TEST_P(DocumentEdits, LeaveTheMirrorAsAFreshBuild) {
  const EditCase& c = GetParam();
  EXPECT_EQ(c.edit(document_), c.result);
  const DlsTree* tree = document_.GetTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->instruments.size(), c.instruments);
  if (tree->instruments.size() > 1) {
    EXPECT_EQ(tree->instruments[1].regions.size(), c.regionsOfInstrument1);
  }
  EXPECT_EQ(tree->waves.size(), c.waves);
  ExpectFreshMirror();
  EXPECT_TRUE(messages_.empty()) << "the calling view announces the edit";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DocumentEdits, ::testing::ValuesIn(EditCases()),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                           return info.param.name;
                         });

using DocumentEdit = DocumentFixture;

TEST_F(DocumentEdit, AnInsertedInstrumentHasOneRegionOverEveryKeyOnWaveZero) {
  ASSERT_TRUE(document_.InsertItem(DLS_INSTRUMENT, "", 0, 1, -1, -1, -1));
  EXPECT_TRUE(document_.IsModified());
  int value = -1;
  for (auto [selector, expected] :
       std::vector<std::pair<int, int>>{{DlsDocument::REGION_WAVE, 0},
                                        {DlsDocument::REGION_KEY_LOW, 0},
                                        {DlsDocument::REGION_KEY_HIGH, 127},
                                        {DlsDocument::REGION_VELOCITY_LOW, 0},
                                        {DlsDocument::REGION_VELOCITY_HIGH, 127},
                                        {DlsDocument::REGION_KEY_GROUP, 0}}) {
    document_.GetRegionParam(0, 1, 0, selector, &value);
    EXPECT_EQ(value, expected) << "selector " << selector;
  }
  EXPECT_EQ(document_.GetInfo(DLS_INSTRUMENT, DlsDocument::kInfoName, 0, 2, -1, -1),
            kxString("Instrument 1"));
}

TEST_F(DocumentEdit, AnInstrumentNeedsAWave) {
  ASSERT_TRUE(document_.Close());
  ASSERT_TRUE(document_.InsertItem(DLS_COLLECTION, "New Collection", 0, -1, -1, -1, -1));
  try {
    document_.InsertItem(DLS_INSTRUMENT, "", 0, 0, -1, -1, -1);
    FAIL() << "no exception";
  } catch (const kxException& e) {
    EXPECT_EQ(e.ErrorCode(), -1);
    EXPECT_STREQ(e.what(), "Can't create an instrument. You must first insert a wave.");
  }
  EXPECT_TRUE(document_.GetTree()->instruments.empty());
}

TEST_F(DocumentEdit, AMelodicInstrumentTakesSixteenRegionsADrumOneHundredTwentyEight) {
  for (int r = 3; r < 16; ++r) ASSERT_TRUE(document_.InsertItem(DLS_REGION, "", 0, 0, r, -1, 0));
  const char* refusal =
      "Could not create a region. \nA maximum of 16 regions can exist for any given melodic "
      "instrument and 128 regions for a drum instrument.";
  try {
    document_.InsertItem(DLS_REGION, "", 0, 0, 16, -1, 0);
    FAIL() << "no exception";
  } catch (const kxException& e) {
    EXPECT_STREQ(e.what(), refusal);
  }
  try {
    document_.PasteItem(DLS_REGION, 0, 0, 0, 0, 0, 0);
    FAIL() << "no exception";
  } catch (const kxException& e) {
    EXPECT_STREQ(e.what(),
                 "Can't create a region. \nA maximum of 16 regions can exist for any given "
                 "melodic instrument and 128 regions for a drum instrument.");
  }
  EXPECT_EQ(document_.GetTree()->instruments[0].regions.size(), 16u);
  ExpectFreshMirror();
  document_.SetMidiLocale(0, 0, 0, 0, 0, true);
  for (int r = 16; r < 128; ++r) ASSERT_TRUE(document_.InsertItem(DLS_REGION, "", 0, 0, r, -1, 0));
  EXPECT_THROW(document_.InsertItem(DLS_REGION, "", 0, 0, 0, -1, 0), kxException);
  EXPECT_EQ(document_.GetTree()->instruments[0].regions.size(), 128u);
}

TEST_F(DocumentEdit, RemovingAWaveMovesTheRegionsOnItToWaveZeroWithoutTheirLoop) {
  ASSERT_TRUE(document_.RemoveItem(DLS_WAVE, 0, -1, -1, -1, 1));
  for (int ins = 0; ins < 3; ++ins) {
    EXPECT_EQ(WaveIndex(ins, 0), 0) << "before the removed wave: unchanged";
    EXPECT_EQ(WaveIndex(ins, 1), 0) << "on the removed wave: wave 0";
    EXPECT_EQ(WaveIndex(ins, 2), 1) << "after it: one lower";
  }
  bool looped = true;
  EXPECT_FALSE(document_.GetWaveSampleParam(0, 1, 1, DlsDocument::WAVE_SETTING_LOOPED, &looped));
  int note = 0;
  document_.GetWaveSampleParam(0, 1, 1, DlsDocument::WAVE_SETTING_UNITY_NOTE, &note);
  EXPECT_EQ(note, 62) << "the rest of its wave setting stays";
  EXPECT_TRUE(document_.IsModified());
}

TEST_F(DocumentEdit, TheLastWaveStays) {
  for (int wave : {2, 1}) ASSERT_TRUE(document_.RemoveItem(DLS_WAVE, 0, -1, -1, -1, wave));
  for (int wave : {0, -1}) {
    try {
      document_.RemoveItem(DLS_WAVE, 0, -1, -1, -1, wave);
      FAIL() << "no exception";
    } catch (const kxException& e) {
      EXPECT_EQ(e.ErrorCode(), -1);
      EXPECT_STREQ(e.what(), "You must have at least one wave.");
    }
  }
  EXPECT_EQ(document_.GetTree()->waves.size(), 1u);
}

// WAV files of the given format for the wave inserts.
std::vector<uint8_t> WavFileImage(uint16_t channels, uint16_t bits, uint16_t tag = 1) {
  WavHandleForTest wav(cWav_New(), cWav_Delete);
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  const cWavFormat format{tag, channels, 22050, 22050u * align, align, bits};
  EXPECT_TRUE(cWav_SetInfo(wav.get(), &format));
  const std::vector<uint8_t> data(static_cast<size_t>(align) * 50, 0x11);
  EXPECT_TRUE(cWav_SetData(wav.get(), data.data(), static_cast<u32>(data.size())));
  u8* image = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cWav_GetFile(wav.get(), &image, &size, nullptr));
  std::vector<uint8_t> bytes(image, image + size);
  cMem_Free(image);
  return bytes;
}

TEST_F(DocumentEdit, AMonoPcmFileBecomesAWaveNamedAfterTheFile) {
  for (uint16_t bits : {16, 8}) {
    const std::string path = folder_.File("Bell.v" + std::to_string(bits) + ".wav");
    dls_fixtures::WriteFile(path, WavFileImage(1, bits));
    ASSERT_TRUE(document_.InsertItem(DLS_WAVE, path.c_str(), 0, -1, -1, -1, -1));
    const int wave = static_cast<int>(document_.GetTree()->waves.size()) - 1;
    const WaveRecord& record = document_.GetTree()->waves.back();
    EXPECT_EQ(record.bitsPerSample, bits);
    EXPECT_EQ(record.sampleRate, 22050);
    EXPECT_EQ(record.sampleCount, 50);
    EXPECT_EQ(document_.GetInfo(DLS_WAVE, DlsDocument::kInfoName, 0, -1, -1, wave),
              kxString(("Bell.v" + std::to_string(bits)).c_str()));
    int note = 0;
    document_.GetWaveParam(0, wave, DlsDocument::WAVE_SETTING_UNITY_NOTE, &note);
    EXPECT_EQ(note, 60);
  }
  ExpectFreshMirror();
}

TEST_F(DocumentEdit, OtherFilesAreRefusedWithoutAText) {
  struct Refused {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Refused> files = {{"stereo.wav", WavFileImage(2, 16)},
                                      {"deep.wav", WavFileImage(1, 24)},
                                      {"packed.wav", WavFileImage(1, 16, 2)},
                                      {"text.wav", {'h', 'e', 'l', 'l', 'o'}}};
  for (const Refused& file : files) {
    SCOPED_TRACE(file.name);
    dls_fixtures::WriteFile(folder_.File(file.name), file.bytes);
    try {
      document_.InsertItem(DLS_WAVE, folder_.File(file.name).c_str(), 0, -1, -1, -1, -1);
      FAIL() << "no exception";
    } catch (const kxException& e) {
      EXPECT_EQ(e.ErrorCode(), static_cast<int32>(0x80004000));
      EXPECT_STREQ(e.what(), "");
    }
  }
  EXPECT_THROW(
      document_.InsertItem(DLS_WAVE, folder_.File("missing.wav").c_str(), 0, -1, -1, -1, -1),
      kxException);
  EXPECT_EQ(document_.GetTree()->waves.size(), 3u);
  EXPECT_FALSE(document_.IsModified());
}

// Pasting onto the source copies the source before it is replaced: the
// result holds what the source held.
TEST_F(DocumentEdit, PastesOntoTheirOwnSourceKeepTheSource) {
  ASSERT_TRUE(document_.PasteItem(DLS_WAVE_SETTING, 0, 1, 1, 0, 1, 1));
  int note = 0, start = 0, length = 0;
  EXPECT_TRUE(document_.GetWaveSampleParam(0, 1, 1, DlsDocument::WAVE_SETTING_UNITY_NOTE, &note));
  document_.GetWaveSampleParam(0, 1, 1, DlsDocument::WAVE_SETTING_LOOP_START, &start);
  document_.GetWaveSampleParam(0, 1, 1, DlsDocument::WAVE_SETTING_LOOP_LENGTH, &length);
  EXPECT_EQ(note, 62);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(length, 50);

  ASSERT_TRUE(document_.PasteItem(DLS_ARTICULATION, 0, 1, 1, 0, 1, 1));
  ASSERT_TRUE(document_.PasteItem(DLS_ARTICULATION, 0, 1, -1, 0, 1, -1));
  double attack = 0, pan = 0;
  EXPECT_TRUE(document_.GetArticulationParam(0, 1, 1, 16, &attack));
  EXPECT_NEAR(attack, 0.5, 0.001);
  EXPECT_TRUE(document_.GetArticulationParam(0, 1, -1, 52, &pan));
  EXPECT_NEAR(pan, 25.0, 0.001);
  ExpectFreshMirror();
}

TEST_F(DocumentEdit, PastedWaveSettingsAndArticulationsReplaceTheDestinations) {
  ASSERT_TRUE(document_.PasteItem(DLS_WAVE_SETTING, 0, 1, 1, 0, 2, 0));
  int note = 0;
  EXPECT_TRUE(document_.GetWaveSampleParam(0, 2, 0, DlsDocument::WAVE_SETTING_UNITY_NOTE, &note));
  EXPECT_EQ(note, 62);
  ASSERT_TRUE(document_.PasteItem(DLS_ARTICULATION, 0, 1, -1, 0, 1, 1));
  double attack = 0, pan = 0;
  EXPECT_FALSE(document_.GetArticulationParam(0, 1, 1, 16, &attack)) << "replaced";
  EXPECT_TRUE(document_.GetArticulationParam(0, 1, 1, 52, &pan));
  EXPECT_NEAR(pan, 25.0, 0.001);
  ExpectFreshMirror();
}

TEST_F(DocumentEdit, TheTypeChangeConvertsTheListsAndIsAnnounced) {
  ASSERT_TRUE(document_.SetType(0, DLS_OPTIONAL));
  EXPECT_EQ(document_.GetCollectionType(), DLS_OPTIONAL);
  EXPECT_EQ(messages_, std::vector<uint32>{VM_DOC_TYPE_CHANGED});
  EXPECT_EQ(document_.GetTree()->instruments[1].articulations, std::vector<uint8>{DLS_ART_LEVEL2});
  ExpectFreshMirror();
  ASSERT_TRUE(document_.InsertItem(DLS_REGION, "", 0, 0, 0, -1, 0));
  ASSERT_TRUE(document_.SetType(0, DLS_BASIC));
  EXPECT_EQ(document_.GetCollectionType(), DLS_BASIC);
  ExpectFreshMirror();
}

TEST_F(DocumentEdit, TheTeskConversionWithoutAnOptionDoesNothing) {
  EXPECT_FALSE(document_.ConvertForTesk(0, false, false, false, false));
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(document_.IsModified());
}

// Overlapping key ranges make layers; the conversion keeps the first region
// of each overlap. The collection is read back in memory, so neither the
// current folder nor a temporary folder is needed.
TEST_F(DocumentEdit, TheTeskConversionReloadsTheConvertedCollectionUnderItsName) {
  document_.SetRegionParam(0, 2, 1, DlsDocument::REGION_KEY_LOW, std::vector<int>{30}.data());
  document_.SetInfo(DLS_COLLECTION, DlsDocument::kInfoName, "Edited", 0, -1, -1, -1);
  messages_.clear();
  // No temporary or cache folder to write to.
  dls_fixtures::ScopedVariable temp("TMPDIR", folder_.File("missing"));
  dls_fixtures::ScopedVariable cache("XDG_CACHE_HOME", folder_.File("missing"));
  const auto current = std::filesystem::current_path();
  const size_t filesHere = std::distance(std::filesystem::directory_iterator(current), {});

  ASSERT_TRUE(document_.ConvertForTesk(0, false, true, false, false));
  EXPECT_EQ(messages_, (std::vector<uint32>{VM_SELECT_NONE, VM_DOC_CLOSED, VM_DOC_OPENED,
                                            VM_DOC_RELOADED, VM_SELECT_COLLECTION}));
  EXPECT_TRUE(document_.IsModified());
  EXPECT_EQ(document_.GetFileName().GetFullPath().ToStdString(), path_);
  EXPECT_EQ(document_.GetInfo(DLS_COLLECTION, DlsDocument::kInfoName, 0, -1, -1, -1),
            kxString("Edited"));
  EXPECT_EQ(document_.GetTree()->instruments[2].regions.size(), 2u);
  EXPECT_EQ(document_.GetTree()->instruments[1].regions.size(), 3u);
  ExpectFreshMirror();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(current), {}), filesHere);
}

// A collection that cannot be read back (here: a wave that is no longer
// PCM) stays open with its edits and the conversion; nothing is announced.
TEST_F(DocumentEdit, ACollectionThatCannotBeReadBackStaysOpen) {
  document_.SetRegionParam(0, 2, 1, DlsDocument::REGION_KEY_LOW, std::vector<int>{30}.data());
  cDlsChunk* format =
      cDls_GetChunk(cDls_GetWaveList(document_.GetCollection(), 2), C_FOURCC('f', 'm', 't', ' '));
  ASSERT_NE(format, nullptr);
  format->data[0] = 2;
  messages_.clear();
  EXPECT_THROW(document_.ConvertForTesk(0, false, true, false, false), kxException);
  EXPECT_TRUE(messages_.empty());
  ASSERT_NE(document_.GetCollection(), nullptr);
  EXPECT_EQ(document_.GetFileName().GetFullPath().ToStdString(), path_);
  EXPECT_TRUE(document_.IsModified());
  EXPECT_EQ(document_.GetTree()->instruments[2].regions.size(), 2u) << "converted in place";
  int low = 0;
  document_.GetRegionParam(0, 2, 1, DlsDocument::REGION_KEY_LOW, &low);
  EXPECT_EQ(low, 81) << "the region after the removed layer";
}

// ---- What Save writes after each edit ----------------------------------------

struct SavedEditCase {
  std::string name;
  std::function<void(DlsDocument&, const TempFolder&)> edit;
};

void PrintTo(const SavedEditCase& c, std::ostream* out) { *out << c.name; }

// Edits that empty an instrument, the instrument list or the wave pool, the
// wave edits, the type change, the Tesk conversion and a wave inserted from a
// file, on the fixture's waves (wave 1 looped over 20..59).
std::vector<SavedEditCase> WaveAndCollectionEdits() {
  using Folder = const TempFolder&;
  return {
      {"RemoveEveryRegionOfAnInstrument",
       [](Doc d, Folder) {
         for (int r = 2; r >= 0; --r) d.RemoveItem(DLS_REGION, 0, 1, r, -1, -1);
       }},
      {"RemoveEveryInstrument",
       [](Doc d, Folder) {
         for (int i = 2; i >= 0; --i) d.RemoveItem(DLS_INSTRUMENT, 0, i, -1, -1, -1);
       }},
      {"RemoveEveryWaveButOne",
       [](Doc d, Folder) {
         d.RemoveItem(DLS_WAVE, 0, -1, -1, -1, 2);
         d.RemoveItem(DLS_WAVE, 0, -1, -1, -1, 1);
       }},
      {"CutBeforeTheLoop", [](Doc d, Folder) { CutWave(&d, 0, 1, 0, 9); }},
      {"CutInsideTheLoop", [](Doc d, Folder) { CutWave(&d, 0, 1, 30, 39); }},
      {"CutOverTheLoop", [](Doc d, Folder) { CutWave(&d, 0, 1, 10, 79); }},
      {"CutToTheEnd", [](Doc d, Folder) { CutWave(&d, 0, 1, 50, 99); }},
      {"Normalize", [](Doc d, Folder) { NormalizeWave(&d, 0, 0, 10, 20); }},
      {"Reverse", [](Doc d, Folder) { ReverseWave(&d, 0, 1, -1, -1); }},
      {"FadeIn", [](Doc d, Folder) { FadeInWave(&d, 0, 2, 0, 49); }},
      {"FadeOut", [](Doc d, Folder) { FadeOutWave(&d, 0, 2, 50, 99); }},
      {"Mute", [](Doc d, Folder) { MuteWave(&d, 0, 0, 0, 99); }},
      {"SixteenBitsToEight", [](Doc d, Folder) { ConvertWaveBits(&d, 0, 1); }},
      {"SixteenBitsToEightAndBack",
       [](Doc d, Folder) {
         ConvertWaveBits(&d, 0, 1);
         ConvertWaveBits(&d, 0, 1);
       }},
      {"InsertWaveFromAFile",
       [](Doc d, Folder folder) {
         const std::string path = folder.File("Bell.wav");
         dls_fixtures::WriteFile(path, WavFileImage(1, 8));
         d.InsertItem(DLS_WAVE, path.c_str(), 0, -1, -1, -1, -1);
       }},
      {"TypeToOptional", [](Doc d, Folder) { d.SetType(0, DLS_OPTIONAL); }},
      {"TypeToOptionalAndBack",
       [](Doc d, Folder) {
         d.SetType(0, DLS_OPTIONAL);
         d.SetType(0, DLS_BASIC);
       }},
      {"TeskConversionWithEveryOption",
       [](Doc d, Folder) { d.ConvertForTesk(0, true, true, true, true); }},
  };
}

std::vector<SavedEditCase> SavedEditCases() {
  std::vector<SavedEditCase> cases;
  for (const EditCase& structural : EditCases()) {
    cases.push_back({structural.name, [edit = structural.edit](Doc d, const auto&) { edit(d); }});
  }
  for (SavedEditCase& other : WaveAndCollectionEdits()) cases.push_back(std::move(other));
  return cases;
}

class SavedEdits : public DocumentFixture, public ::testing::WithParamInterface<SavedEditCase> {};

TEST_P(SavedEdits, GiveAFileThatEveryReaderLoads) {
  GetParam().edit(document_, folder_);
  const std::string saved = folder_.File("saved.dls");
  ASSERT_TRUE(document_.Save(wxString::FromUTF8(saved), false));
  EXPECT_EQ(peers::Refusals(saved), "");
}

// What ExportItem writes: an instrument, or one region, with its waves.
struct ExportCase {
  std::string name;
  int type;  // DlsCollectionType
  int ins, rgn;
};

void PrintTo(const ExportCase& c, std::ostream* out) { *out << c.name; }

class Exports : public DocumentFixture, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(Exports, GiveAFileThatEveryReaderLoads) {
  const ExportCase& c = GetParam();
  if (c.type != document_.GetCollectionType()) {
    ASSERT_TRUE(document_.SetType(0, c.type));
  }
  const std::string exported = folder_.File("exported.dls");
  ASSERT_TRUE(document_.ExportItem(wxString::FromUTF8(exported), 0, c.ins, c.rgn));
  EXPECT_EQ(peers::Refusals(exported), "");
}

INSTANTIATE_TEST_SUITE_P(
    Items, Exports,
    ::testing::Values(ExportCase{"FirstInstrument", DLS_BASIC, 0, -1},
                      ExportCase{"InstrumentWithArticulationsAndAWaveSetting", DLS_BASIC, 1, -1},
                      ExportCase{"FirstRegion", DLS_BASIC, 0, 0},
                      ExportCase{"RegionWithArticulationsAndAWaveSetting", DLS_BASIC, 1, 1},
                      ExportCase{"LastRegion", DLS_BASIC, 2, 2},
                      ExportCase{"OptionalInstrument", DLS_OPTIONAL, 1, -1},
                      ExportCase{"OptionalRegion", DLS_OPTIONAL, 1, 1}),
    [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

// The judges do refuse: a RIFF "DLS " form cut short, with none of the
// chunks a collection needs.
TEST(PeerReaders, RefuseACollectionCutShort) {
  TempFolder folder;
  const std::string path = folder.File("bare.dls");
  dls_fixtures::WriteFile(path, {'R', 'I', 'F', 'F', 100, 0, 0, 0, 'D', 'L', 'S', ' '});
  const std::string refusals = peers::Refusals(path);
  EXPECT_NE(refusals.find("dlsdump: "), std::string::npos) << refusals;
  EXPECT_NE(refusals.find("spessasynth: "), std::string::npos) << refusals;
  EXPECT_NE(refusals.find("strict reader: "), std::string::npos) << refusals;
}

INSTANTIATE_TEST_SUITE_P(Edits, SavedEdits, ::testing::ValuesIn(SavedEditCases()),
                         [](const ::testing::TestParamInfo<SavedEditCase>& info) {
                           return info.param.name;
                         });

}  // namespace
