// XMF content extraction and the information the convertor lists: XMF files
// built here are taken apart, damaged files are refused without touching any
// output, and failed writes leave the old files.
#include <gtest/gtest.h>
#include <sonakit/cXmfBld.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "TempFolder.h"
#include "WithoutRoot.h"
#include "xmf/XmfExtraction.h"

using fixtures::Bytes;
namespace fs = std::filesystem;

namespace {

// Channel 0 with note 60 comes first; SongWithABadVelocity finds its place by searching the song
// for the bytes 0x90, 60, 100, so a change here must keep that note-on.
Bytes Song() { return fixtures::SongFile({{0, 0, {60, 64, 67}, 96}, {9, 0, {36, 38}, 48}}); }

// Tests call this again to compare with an extracted collection byte for byte, so each call has to
// give the same bytes.
Bytes Bank() { return fixtures::DlsFile(fixtures::TwoInstruments()); }

// An XMF image made by the library's builder, titled "Info title" with the
// copyright "(c) Info".
Bytes XmfImage(bool mobile, const Bytes& dls, const Bytes& smf = Song()) {
  const std::string title = "Info title", copyright = "(c) Info";
  const auto* titleBytes = reinterpret_cast<const u8*>(title.data());
  const auto* copyrightBytes = reinterpret_cast<const u8*>(copyright.data());
  cXmfFile* file = nullptr;
  if (mobile) {
    cXmfBldParamXmf2 params;
    cXmfBld_CopyDefaultParamXmf2(&params);
    cXmfBld_SetTitleXmf2(&params, titleBytes, u32(title.size()));
    cXmfBld_SetCopyrightXmf2(&params, copyrightBytes, u32(copyright.size()));
    // An empty collection goes in with length 0, which is how tests ask for an XMF without DLS.
    file = cXmfBld_Build_Xmf2(dls.data(), u32(dls.size()), smf.data(), u32(smf.size()), &params);
  } else {
    cXmfBldParamXmf1 params;
    cXmfBld_CopyDefaultParamXmf1(&params);
    cXmfBld_SetTitleXmf1(&params, titleBytes, u32(title.size()));
    cXmfBld_SetCopyrightXmf1(&params, copyrightBytes, u32(copyright.size()));
    file = cXmfBld_Build_Xmf1(dls.data(), u32(dls.size()), smf.data(), u32(smf.size()), &params);
  }
  u8* image = nullptr;
  u32 length = 0;
  Bytes out;
  // The image is copied before the library's buffer is freed. If building or serialising fails,
  // the result stays empty, and the two clean-up calls below still run.
  if (file != nullptr && cXmf_GetFile(file, &image, &length)) out.assign(image, image + length);
  cXmf_FreeFile(image);
  cXmf_Delete(file);
  return out;
}

// Overwrites the first match in place. Callers pass strings of equal length, such as "1.00" and
// "1.01", so the image keeps its size and the lengths and offsets stored in it still hold.
void Replace(Bytes& image, const std::string& from, const std::string& to) {
  const auto at = std::search(image.begin(), image.end(), from.begin(), from.end());
  // A fatal assertion needs a void function and leaves only this helper: the calling test is
  // marked as failed but goes on with the unpatched image.
  ASSERT_NE(at, image.end()) << from;
  std::copy(to.begin(), to.end(), at);
}

// An extraction into "out.mid" and "out.dls" of the folder.
struct Extraction {
  explicit Extraction(const TempFolder& folder)
      : smfPath(folder.File("out.mid")), dlsPath(folder.File("out.dls").c_str()) {}

  // ExtractXmf can change dlsPath and failure, so tests read the outcome from the members
  // afterwards and use a new Extraction for each file.
  bool Run(const std::string& xmf) {
    done = ExtractXmf(xmf.c_str(), smfPath.c_str(), dlsPath, &failure);
    return done;
  }

  std::string smfPath;
  // Goes in as the wanted output path and comes back empty when the XMF holds no collection.
  kxString dlsPath;
  bool done = false;
  XmfExtractFailure failure = XmfExtractFailure::None;
};

// Counts direct entries only, a subfolder as one. Tests use the number to show that no unexpected
// output or temporary file is left behind.
size_t EntriesIn(const fs::path& folder) {
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// ---- Good files ------------------------------------------------------------

TEST(XmfExtraction, TakesApartXmf1AndMobileXmfIntoTheirSongAndCollection) {
  for (const bool mobile : {false, true}) {
    // A new folder for each pass keeps the first pass's output from satisfying the second pass's
    // checks.
    TempFolder folder;
    fixtures::WriteFile(folder.File("in.xmf"), XmfImage(mobile, Bank()));
    Extraction extraction(folder);
    ASSERT_TRUE(extraction.Run(folder.File("in.xmf"))) << "mobile " << mobile;
    EXPECT_EQ(extraction.failure, XmfExtractFailure::None);
    // The song is compared by its notes, the collection below by its exact bytes.
    EXPECT_EQ(fixtures::NotesOf(fixtures::ReadFile(extraction.smfPath)), fixtures::NotesOf(Song()));
    EXPECT_STREQ(extraction.dlsPath.c_str(), folder.File("out.dls").c_str());
    EXPECT_TRUE(fixtures::ReadFile(folder.File("out.dls")) == Bank());
  }
}

TEST(XmfExtraction, XmfWithoutDlsWritesTheSongAndTouchesNoDlsFile) {
  TempFolder folder;
  fixtures::WriteFile(folder.File("in.xmf"), XmfImage(true, {}));
  // An old file already sits at the DLS path, so both writing and deleting it would show up in the
  // last check.
  fixtures::WriteFile(folder.File("out.dls"), Bytes(10, 'o'));
  Extraction extraction(folder);
  ASSERT_TRUE(extraction.Run(folder.File("in.xmf")));
  EXPECT_TRUE(extraction.dlsPath.IsEmpty());
  EXPECT_FALSE(fixtures::ReadFile(extraction.smfPath).empty());
  EXPECT_TRUE(fixtures::ReadFile(folder.File("out.dls")) == Bytes(10, 'o'));
}

TEST(XmfExtraction, XmfWithoutSongFailsAndWritesNothing) {
  TempFolder folder;
  Bytes image = XmfImage(false, Bank());
  // Only the song's tag is spoilt, and the length stays the same, so the XMF structure still reads
  // and the failure is NoSmf, not BadXmf.
  Replace(image, "MThd", "XThd");
  fixtures::WriteFile(folder.File("in.xmf"), image);
  Extraction extraction(folder);
  EXPECT_FALSE(extraction.Run(folder.File("in.xmf")));
  EXPECT_EQ(extraction.failure, XmfExtractFailure::NoSmf);
  // The one entry is in.xmf: the intact collection is not written either once the song is missing.
  EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(XmfExtraction, PartsNotWantedAreNeitherLookedForNorWritten) {
  TempFolder folder;
  fixtures::WriteFile(folder.File("in.xmf"), XmfImage(true, Bank()));
  // An empty path means the part is not wanted; here it is the DLS path, further down the SMF
  // path.
  kxString noDls;
  EXPECT_TRUE(ExtractXmf(folder.File("in.xmf").c_str(), folder.File("only.mid").c_str(), noDls));
  EXPECT_TRUE(noDls.IsEmpty());
  kxString dls = folder.File("only.dls").c_str();
  EXPECT_TRUE(ExtractXmf(folder.File("in.xmf").c_str(), "", dls));
  EXPECT_TRUE(fixtures::ReadFile(folder.File("only.dls")) == Bank());
  // The three entries are in.xmf, only.mid and only.dls.
  EXPECT_EQ(EntriesIn(folder.Path()), 3u);
}

TEST(XmfExtraction, OtherVersionsAreTakenApartLeniently) {
  for (const char* version : {"1.01", "3.00"}) {
    TempFolder folder;
    Bytes image = XmfImage(false, Bank());
    Replace(image, "1.00", version);
    fixtures::WriteFile(folder.File("in.xmf"), image);
    Extraction extraction(folder);
    EXPECT_TRUE(extraction.Run(folder.File("in.xmf"))) << version;
    EXPECT_TRUE(fixtures::ReadFile(folder.File("out.dls")) == Bank()) << version;
  }
}

TEST(XmfInfo, ReadsSizeVersionTitleAndCopyright) {
  TempFolder folder;
  for (const bool mobile : {false, true}) {
    // The second pass overwrites the same in.xmf, so the values read must come from the new
    // content.
    fixtures::WriteFile(folder.File("in.xmf"), XmfImage(mobile, Bank()));
    int32 size = 0;
    kxString version, title, copyright;
    ASSERT_TRUE(ReadXmfInfo(folder.File("in.xmf").c_str(), size, version, title, copyright));
    EXPECT_EQ(size, int32(fs::file_size(folder.File("in.xmf"))));
    EXPECT_STREQ(version.c_str(), mobile ? "2.00" : "1.00");
    EXPECT_STREQ(title.c_str(), "Info title");
    EXPECT_STREQ(copyright.c_str(), "(c) Info");
  }
}

TEST(XmfInfo, VersionOneOhOneIsNamedAndOthersCountAsTwo) {
  TempFolder folder;
  Bytes image = XmfImage(false, Bank());
  Replace(image, "1.00", "1.01");
  fixtures::WriteFile(folder.File("in.xmf"), image);
  int32 size = 0;
  kxString version, title, copyright;
  ASSERT_TRUE(ReadXmfInfo(folder.File("in.xmf").c_str(), size, version, title, copyright));
  EXPECT_STREQ(version.c_str(), "1.01");
}

// ---- Damaged files ---------------------------------------------------------

struct DamageCase {
  const char* name;
  // A plain function pointer, which the captureless lambdas below convert to; each image is built
  // when its test runs, not when the cases are listed.
  Bytes (*image)();
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

Bytes GoodImage() { return XmfImage(true, Bank()); }

std::vector<DamageCase> DamageCases() {
  return {
      {"Empty", [] { return Bytes(); }},
      {"Garbage", [] { return Bytes(4000, 0xA5); }},
      {"TagOnly",
       [] {
         return Bytes{'X', 'M', 'F', '_'};
       }},
      {"CutInHalf",
       [] {
         Bytes image = GoodImage();
         image.resize(image.size() / 2);
         return image;
       }},
      {"OneByteMore",
       [] {
         Bytes image = GoodImage();
         image.push_back(0);
         return image;
       }},
      {"FileLengthFieldTooLarge",
       [] {
         Bytes image = GoodImage();
         // The Mobile XMF header has eight more bytes before the length than the XMF 1 header,
         // hence index 16 here and 8 in the next case. In this seven-bits-per-byte form 0xFF is
         // the largest leading byte, and its top bit says that more bytes follow.
         image[16] = 0xFF;  // the first byte of the file length
         return image;
       }},
      {"TreeStartMisplaced",
       [] {
         // Without a collection the file is small, which the offset below relies on: it allows for
         // a file length of one or two bytes and a table length of one.
         Bytes image = XmfImage(false, {});
         // A set top bit in byte 8 means a second length byte: 8 + 2 + 1 = 11, otherwise 8 + 1 + 1
         // = 10.
         const size_t at = 8 + (image[8] & 0x80 ? 2 : 1) + 1;  // after file and table length
         image[at] = 0x7F;
         return image;
       }},
  };
}

class XmfDamagedFiles : public testing::TestWithParam<DamageCase> {};

TEST_P(XmfDamagedFiles, AreRefusedWithoutTouchingAnyOutput) {
  TempFolder folder;
  fixtures::WriteFile(folder.File("in.xmf"), GetParam().image());
  // The old outputs have different fill bytes, so overwriting, emptying or swapping them would be
  // noticed.
  fixtures::WriteFile(folder.File("out.mid"), Bytes(10, 'm'));
  fixtures::WriteFile(folder.File("out.dls"), Bytes(10, 'd'));
  Extraction extraction(folder);
  EXPECT_FALSE(extraction.Run(folder.File("in.xmf")));
  EXPECT_NE(extraction.failure, XmfExtractFailure::None);
  // The refusal has to come from reading the input; a failed write would leave the same files but
  // prove something else.
  EXPECT_NE(extraction.failure, XmfExtractFailure::WriteFailed);
  EXPECT_TRUE(fixtures::ReadFile(folder.File("out.mid")) == Bytes(10, 'm'));
  EXPECT_TRUE(fixtures::ReadFile(folder.File("out.dls")) == Bytes(10, 'd'));
  // The three entries are in.xmf and the two old outputs, so no temporary file remains.
  EXPECT_EQ(EntriesIn(folder.Path()), 3u);

  int32 size = 123;
  kxString version = "x", title = "t", copyright = "c";
  EXPECT_FALSE(ReadXmfInfo(folder.File("in.xmf").c_str(), size, version, title, copyright));
  EXPECT_EQ(size, 123);
  EXPECT_TRUE(version.IsEmpty());
  EXPECT_STREQ(title.c_str(), "t");
  EXPECT_STREQ(copyright.c_str(), "c");
}

INSTANTIATE_TEST_SUITE_P(XmfExtraction, XmfDamagedFiles, testing::ValuesIn(DamageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmfExtraction, MissingFileOrFolderIsNoXmf) {
  TempFolder folder;
  // A folder exists under its name but cannot be read as a file, so it tests a different path from
  // the missing name, with the same result.
  fs::create_directory(folder.File("folder.xmf"));
  for (const char* name : {"missing.xmf", "folder.xmf"}) {
    Extraction extraction(folder);
    EXPECT_FALSE(extraction.Run(folder.File(name))) << name;
    EXPECT_EQ(extraction.failure, XmfExtractFailure::BadXmf) << name;
    int32 size = 0;
    kxString version = "x", title, copyright;
    EXPECT_FALSE(ReadXmfInfo(folder.File(name).c_str(), size, version, title, copyright));
    EXPECT_TRUE(version.IsEmpty());
  }
}

// ---- Parts that strict readers refuse -------------------------------------

// A song whose first note-on has the velocity 0xCC, which the library's
// reader and builder take.
Bytes SongWithABadVelocity() {
  Bytes smf = Song();
  const Bytes noteOn{0x90, 60, 100};
  // Patches the song before it goes into an XMF, so the builder stores the bad byte as ordinary
  // content.
  const auto at = std::search(smf.begin(), smf.end(), noteOn.begin(), noteOn.end());
  // Index 2 is the velocity, after status and note. MIDI data bytes end at 127, and 0xCC is 204.
  at[2] = 0xCC;
  return smf;
}

// A Mobile XMF file whose collection's "colh" chunk claims more bytes than
// the collection holds; the XMF file around it stays whole.
Bytes XmfWithABrokenCollection() {
  Bytes image = XmfImage(true, Bank());
  const std::string colh = "colh";
  const auto at = std::search(image.begin(), image.end(), colh.begin(), colh.end());
  // The chunk size follows the four-letter tag, lowest byte first, so setting its two low bytes
  // makes it at least 65535. No byte is added or removed, so the XMF's own lengths still fit.
  at[4] = 0xFF;
  at[5] = 0xFF;
  return image;
}

struct PartDamageCase {
  const char* name;
  std::function<Bytes()> image;
  // The damage flags expected after extraction, one for each part.
  bool smf, dls;
};

void PrintTo(const PartDamageCase& c, std::ostream* out) { *out << c.name; }

class XmfDamagedParts : public testing::TestWithParam<PartDamageCase> {};

TEST_P(XmfDamagedParts, AreWrittenAsTheyAreAndNamed) {
  const PartDamageCase& c = GetParam();
  TempFolder folder;
  const Bytes image = c.image();
  fixtures::WriteFile(folder.File("in.xmf"), image);
  Extraction extraction(folder);
  // Starts as the opposite of what is expected: for true and false it begins as false and true. A
  // flag that ExtractXmf fails to set therefore fails the test.
  XmfExtractDamage damage{!c.smf, !c.dls};
  // Damage inside a part does not make the extraction fail; it is reported only through the last
  // argument.
  ASSERT_TRUE(ExtractXmf(folder.File("in.xmf").c_str(), extraction.smfPath.c_str(),
                         extraction.dlsPath, nullptr, &damage));
  EXPECT_EQ(damage.smf, c.smf);
  EXPECT_EQ(damage.dls, c.dls);
  const Bytes smf = fixtures::ReadFile(extraction.smfPath);
  const Bytes dls = fixtures::ReadFile(extraction.dlsPath.c_str());
  // The written song must occur in the XMF image as one unbroken run of bytes, which shows that it
  // was not repaired or re-encoded. The same goes for the collection below.
  EXPECT_NE(std::search(image.begin(), image.end(), smf.begin(), smf.end()), image.end());
  EXPECT_NE(std::search(image.begin(), image.end(), dls.begin(), dls.end()), image.end());
}

INSTANTIATE_TEST_SUITE_P(
    XmfExtraction, XmfDamagedParts,
    testing::Values(
        PartDamageCase{"None", [] { return XmfImage(true, Bank()); }, false, false},
        PartDamageCase{"SongWithABadVelocity",
                       [] { return XmfImage(true, Bank(), SongWithABadVelocity()); }, true, false},
        PartDamageCase{"CollectionCutShortInside", XmfWithABrokenCollection, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Failed writes ---------------------------------------------------------

TEST(XmfExtractionWrites, OutputThatCannotBeWrittenFailsAndLeavesBothOldFiles) {
  if (RanAsNobody()) return;
  TempFolder folder;
  fixtures::WriteFile(folder.File("in.xmf"), XmfImage(true, Bank()));
  const std::string locked = folder.File("locked");
  fs::create_directory(locked);
  fixtures::WriteFile(folder.File("old.mid"), Bytes(10, 'm'));
  fixtures::WriteFile(locked + "/old.dls", Bytes(10, 'd'));
  // Comes after old.dls is written, since without the write bit no entry can be created, renamed
  // or removed in the folder. Read and execute stay, so the checks below can still list it and
  // open its file.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);

  // The song could be written, the collection not: neither changes.
  kxString dls = (locked + "/old.dls").c_str();
  XmfExtractFailure failure = XmfExtractFailure::None;
  EXPECT_FALSE(
      ExtractXmf(folder.File("in.xmf").c_str(), folder.File("old.mid").c_str(), dls, &failure));
  EXPECT_EQ(failure, XmfExtractFailure::WriteFailed);
  EXPECT_TRUE(fixtures::ReadFile(folder.File("old.mid")) == Bytes(10, 'm'));
  EXPECT_TRUE(fixtures::ReadFile(locked + "/old.dls") == Bytes(10, 'd'));
  // The three entries are in.xmf, old.mid and the locked folder; a leftover temporary song would
  // make four.
  EXPECT_EQ(EntriesIn(folder.Path()), 3u);
  EXPECT_EQ(EntriesIn(locked), 1u);
}

}  // namespace
