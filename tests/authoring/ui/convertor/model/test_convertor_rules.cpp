// The convertor's rules that need no window: which files its lists take, how
// sizes and play positions read, how the slider maps to time, and the names
// of files written beside their sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ScriptedPrompts.h"
#include "SoundFixtures.h"
#include "TempFolder.h"
#include "convertor/model/ConvertorRules.h"
#include "convertor/model/OutputFileNames.h"

namespace {

// Checks functions that turn extensions, byte counts, milliseconds and file names into the kinds,
// texts and names the convertor uses. Three tables drive parameterised tests: a row holds a name,
// an input and the expected result, and the TEST_P body makes a single call with it. The output
// name tests work on a real temporary folder with scripted answers instead, because
// ConfirmOutputFile looks at the disk and may ask the user.
struct ExtensionCase {
  // Becomes part of the test's name, so it must be unique within the table and hold just letters,
  // digits or underscores, as GoogleTest requires.
  std::string name;
  wxString extension;
  ConvertorFileKind kind;
};
// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// type. A failing row is then printed by name instead of as raw bytes.
void PrintTo(const ExtensionCase& c, std::ostream* out) { *out << c.name; }

class FileKinds : public testing::TestWithParam<ExtensionCase> {};

TEST_P(FileKinds, ExtensionIsLowerCasedAndComparedExactly) {
  EXPECT_EQ(ClassifyConvertorFile(GetParam().extension), GetParam().kind);
}

// The near misses guard the exact comparison: "mid " with a trailing blank and the prefix "mi"
// would pass if the code trimmed its input or matched by prefix.
INSTANTIATE_TEST_SUITE_P(
    Convertor, FileKinds,
    testing::Values(ExtensionCase{"Mid", "mid", ConvertorFileKind::Song},
                    ExtensionCase{"UpperCaseMid", "MID", ConvertorFileKind::Song},
                    ExtensionCase{"Midi", "midi", ConvertorFileKind::Song},
                    ExtensionCase{"Smf", "Smf", ConvertorFileKind::Song},
                    ExtensionCase{"Xmf", "xmf", ConvertorFileKind::Xmf},
                    ExtensionCase{"MobileXmf", "MXMF", ConvertorFileKind::Xmf},
                    ExtensionCase{"Karaoke", "kar", ConvertorFileKind::Unsupported},
                    ExtensionCase{"MidWithBlank", "mid ", ConvertorFileKind::Unsupported},
                    ExtensionCase{"PrefixOfMidi", "mi", ConvertorFileKind::Unsupported},
                    ExtensionCase{"Dls", "dls", ConvertorFileKind::Unsupported},
                    ExtensionCase{"None", "", ConvertorFileKind::Unsupported}),
    [](const testing::TestParamInfo<ExtensionCase>& info) { return info.param.name; });

TEST(DlsFiles, PathsDifferingOnlyInCaseAreTheSameAndExtensionsAreDlsOrDlp) {
  // Case is ignored in the folder part as well as in the file name, even on file systems that tell
  // the two apart.
  EXPECT_TRUE(IsSameDlsPath("/data/Bank.dls", "/DATA/bank.DLS"));
  EXPECT_FALSE(IsSameDlsPath("/data/bank.dls", "/data/bank.dlp"));
  EXPECT_TRUE(IsDlsExtension("DLS"));
  EXPECT_TRUE(IsDlsExtension("dlp"));
  EXPECT_FALSE(IsDlsExtension("dl"));
}

struct SizeCase {
  std::string name;
  uint64_t bytes;
  const char* text;
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class SizeTexts : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeTexts, WholeKilobytesOrTwoDecimalsBelowOne) {
  EXPECT_EQ(FileSizeText(GetParam().bytes), GetParam().text);
}

// Below 1024 bytes the text is rounded to two decimals, so 1023 / 1024 = 0.999 reads 1.00. From
// 1024 on the division is cut, so 2047 gives 1. The last row is 5 GiB, which does not fit in 32
// bits; its uint64_t factor keeps the product from overflowing int.
INSTANTIATE_TEST_SUITE_P(
    Convertor, SizeTexts,
    testing::Values(SizeCase{"Empty", 0, "0.00 Kb"}, SizeCase{"HalfKilobyte", 512, "0.50 Kb"},
                    SizeCase{"JustBelowOne", 1023, "1.00 Kb"},
                    SizeCase{"OneKilobyte", 1024, "1 Kb"},
                    SizeCase{"TruncatedNotRounded", 2047, "1 Kb"},
                    SizeCase{"Large", uint64_t{5} * 1024 * 1024 * 1024, "5242880 Kb"}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

struct PositionCase {
  std::string name;
  uint64_t positionMs;
  const char* text;
};
void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

class PositionTexts : public testing::TestWithParam<PositionCase> {};

TEST_P(PositionTexts, MinutesSecondsAndTenths) {
  EXPECT_EQ(PositionText(GetParam().positionMs), GetParam().text);
}

// 125300 ms is 2 minutes, 5 seconds and 300 ms, so it reads 02'05''3. The tenths are cut, not
// rounded: 199 ms shows 1. The text has no place for hours, so one hour already gives the fixed
// 99'99''999, and UINT64_MAX shows that a huge value does not wrap round to a normal time.
INSTANTIATE_TEST_SUITE_P(Convertor, PositionTexts,
                         testing::Values(PositionCase{"Start", 0, "00'00''0"},
                                         PositionCase{"TenthsTruncated", 199, "00'00''1"},
                                         PositionCase{"TwoMinutesFive", 125300, "02'05''3"},
                                         PositionCase{"LastOfTheHour", 3599999, "59'59''9"},
                                         PositionCase{"OneHour", 3600000, "99'99''999"},
                                         PositionCase{"FarBeyond", UINT64_MAX, "99'99''999"}),
                         [](const testing::TestParamInfo<PositionCase>& info) {
                           return info.param.name;
                         });

TEST(PositionSlider, FollowsThePositionOverTheDurationAndBack) {
  EXPECT_EQ(SliderValueForPosition(0, 8000), 0);
  EXPECT_EQ(SliderValueForPosition(4000, 8000), 500);
  // 7999 * 1000 / 8000 is 999.875 and is cut to 999, so the slider does not reach its end before
  // the song does.
  EXPECT_EQ(SliderValueForPosition(7999, 8000), 999);
  EXPECT_EQ(SliderValueForPosition(9000, 8000), kSliderRange);  // past the end
  EXPECT_EQ(SliderValueForPosition(4000, 0), 0);                // no song
  // The way back: 500 * 8000 / 1000 = 4000.
  EXPECT_EQ(PositionForSliderValue(500, 8000), 4000u);
  EXPECT_EQ(PositionForSliderValue(1000, 8000), 8000u);
  EXPECT_EQ(PositionForSliderValue(333, 1000), 333u);
  // Without a duration the result is 0 wherever the slider stands, just as the other direction
  // gives 0 instead of dividing by zero.
  EXPECT_EQ(PositionForSliderValue(500, 0), 0u);
}

TEST(NumberedNames, TheFirstFreeNumberAfterTheSourceName) {
  const std::set<wxString> taken = {"/music/song.mxmf", "/music/song(1).mxmf",
                                    "/music/song(2).mxmf"};
  // The existence check is passed in, so the names in taken stand for the disk and no files are
  // needed.
  const auto exists = [&taken](const wxFileName& file) {
    return taken.count(file.GetFullPath()) != 0;
  };
  EXPECT_EQ(NumberedFileName(wxFileName("/music/song.mxmf"), exists).GetFullPath(),
            "/music/song(3).mxmf");
  // Nothing called other.mid is taken, yet the result is numbered. NumberedFileName does not try
  // the plain name, so a caller that would accept it has to check for that first, as
  // ConfirmOutputFile does.
  EXPECT_EQ(NumberedFileName(wxFileName("/music/other.mid"), exists).GetFullPath(),
            "/music/other(1).mid");
}

class OutputNames : public testing::Test {
 protected:
  // Puts a file on the disk and returns its name. The three bytes are filler; what counts is that
  // something exists there.
  wxFileName Existing(const std::string& name) {
    fixtures::WriteFile(m_folder.File(name), {1, 2, 3});
    return wxFileName(wxString::FromUTF8(m_folder.File(name)));
  }
  TempFolder m_folder;
  // ConfirmOutputFile is not given this object, yet its questions arrive here. An answer has to be
  // queued before the call that asks.
  ScriptedPrompts m_prompts;
};

TEST_F(OutputNames, AFreeNameIsTakenWithoutAQuestion) {
  const wxFileName file(wxString::FromUTF8(m_folder.File("song.mxmf")));
  EXPECT_EQ(ConfirmOutputFile(file), file);
  EXPECT_TRUE(m_prompts.Questions().empty());
}

TEST_F(OutputNames, YesReplacesTheFile) {
  const wxFileName file = Existing("song.mxmf");
  m_prompts.Answer(wxYES);
  EXPECT_EQ(ConfirmOutputFile(file), file);
  ASSERT_EQ(m_prompts.Questions().size(), 1u);
  EXPECT_EQ(m_prompts.Questions()[0].message,
            "The song.mxmf already exists. Do you want to replace it ?\nPress No to save a "
            "copy.\nPress Yes to overwrite the existing file.");
  EXPECT_EQ(m_prompts.Questions()[0].caption, "Conversion Warning");
  // The mask leaves out icon and other flags: Yes and No must be offered, and Cancel must not.
  EXPECT_EQ(m_prompts.Questions()[0].style & (wxYES_NO | wxCANCEL), wxYES_NO);
}

TEST_F(OutputNames, NoGivesTheNextFreeNumberedName) {
  const wxFileName file = Existing("song.xmf");
  // Takes the first numbered name as well, so the search has to go on to (2).
  Existing("song(1).xmf");
  m_prompts.Answer(wxNO);
  EXPECT_EQ(ConfirmOutputFile(file).GetFullName(), "song(2).xmf");
}

TEST_F(OutputNames, AFolderOfThatNameIsPassedOverWithoutAQuestion) {
  // A file cannot replace a folder, so there is nothing to ask. No answer is queued, and the
  // numbered name comes back directly.
  std::filesystem::create_directory(m_folder.File("song.mid"));
  const wxFileName file(wxString::FromUTF8(m_folder.File("song.mid")));
  EXPECT_EQ(ConfirmOutputFile(file).GetFullName(), "song(1).mid");
  EXPECT_TRUE(m_prompts.Questions().empty());
}

}  // namespace
