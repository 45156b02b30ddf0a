// XMF build: files made here are built into XMF 1.00 and Mobile XMF 2.00
// files, read back and taken apart again; the input checks, the builder's
// error texts, the Tesk 4.4 questions, the metadata texts, and failures to
// re-serialise or to write.
#include <gtest/gtest.h>
#include <kxcore/kxStatus.h>
#include <signal.h>
#include <sonakit/cDlsOpt.h>
#include <sonakit/cDlsTesk.h>
#include <sonakit/cError.h>
#include <sonakit/eXmf.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NotAFile.h"
#include "PeerReaders.h"
#include "ScriptedPrompts.h"
#include "SoundFixtures.h"
#include "TempFolder.h"
#include "WithoutRoot.h"
#include "hub/TextCrossing.h"
#include "xmf/XmfBuild.h"
#include "xmf/XmfConversionRequest.h"
#include "xmf/XmfExtraction.h"

using fixtures::Bytes;
namespace fs = std::filesystem;

namespace {

// Program 0 plays; program 1 is never played. Instrument 0 has a tremolo
// that the Tesk 4.4 conversion brings down.
Bytes Song() { return fixtures::SongFile({{0, 0, {60, 62, 64, 65, 67}, 96}}); }

fixtures::Collection Bank() {
  fixtures::Collection bank = fixtures::TwoInstruments();
  bank.instruments[0].loudTremolo = true;
  return bank;
}

Bytes Optimised(const Bytes& dls, const Bytes& smf) {
  return fixtures::Rewritten(dls, [&](cDlsRoot* root) {
    cMidiSong* song = cMidiDec(smf.data(), u32(smf.size()), "song");
    cDlsOpt_Optimize(root, song);
    cMidi_Delete(song);
  });
}

Bytes ForTesk(const Bytes& dls) { return fixtures::Rewritten(dls, cDlsTesk_ConvertArticulation); }

// One conversion's files in a folder of the test's own.
class Job {
 public:
  Job() {
    fixtures::WriteFile(smf, Song());
    fixtures::WriteFile(dls, fixtures::DlsFile(Bank()));
  }

  XmfConversionRequest Request(bool mobile = true) const {
    XmfConversionRequest request;
    request.outputPath = output.c_str();
    request.mobileXmf = mobile;
    request.title = "Song title";
    request.copyright = "(c) Quenbrook";
    request.comment = "made by the tests";
    request.smfPath = smf.c_str();
    request.dlsPath = dls.c_str();
    return request;
  }

  TempFolder folder;
  const std::string smf = folder.File("song.mid");
  const std::string dls = folder.File("bank.dls");
  const std::string output = folder.File("song.mxmf");
};

struct Extracted {
  bool done = false;
  Bytes smf;
  Bytes dls;
  bool hasDls = false;
};

Extracted Extract(const TempFolder& folder, const std::string& xmf) {
  Extracted result;
  const std::string smfPath = folder.File("out.mid");
  kxString dlsPath = folder.File("out.dls").c_str();
  result.done = ExtractXmf(xmf.c_str(), smfPath.c_str(), dlsPath);
  result.hasDls = !dlsPath.IsEmpty();
  result.smf = fixtures::ReadFile(smfPath);
  if (result.hasDls) result.dls = fixtures::ReadFile(dlsPath.c_str());
  return result;
}

// Throws the exception BuildXmf throws, or fails the test.
kxException BuildFailure(const XmfConversionRequest& request) {
  try {
    BuildXmf(request);
  } catch (const kxException& e) {
    return e;
  }
  ADD_FAILURE() << "no exception";
  return kxException(0);
}

// ---- Round trips -----------------------------------------------------------

struct RoundTripCase {
  const char* name;
  bool mobile;
  bool withDls;
  bool optimizeDls;
  bool optimizeTesk;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class XmfRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(XmfRoundTrip, ReadsBackAndTakesApartIntoTheSameSongAndTheCollectionBuiltIn) {
  const RoundTripCase& c = GetParam();
  Job job;
  XmfConversionRequest request = job.Request(c.mobile);
  if (!c.withDls) request.dlsPath.MakeEmpty();
  request.optimizeDls = c.optimizeDls;
  request.optimizeTesk = c.optimizeTesk;
  ScriptedPrompts prompts;

  ASSERT_TRUE(BuildXmf(request));
  EXPECT_TRUE(prompts.Questions().empty());

  int32 size = 0;
  kxString version, title, copyright;
  ASSERT_TRUE(ReadXmfInfo(request.outputPath, size, version, title, copyright));
  EXPECT_EQ(size, int32(fs::file_size(job.output)));
  EXPECT_STREQ(version.c_str(), c.mobile ? "2.00" : "1.00");
  EXPECT_STREQ(title.c_str(), "Song title");
  EXPECT_STREQ(copyright.c_str(), "(c) Quenbrook");

  const Extracted parts = Extract(job.folder, job.output);
  ASSERT_TRUE(parts.done);
  EXPECT_EQ(fixtures::NotesOf(parts.smf), fixtures::NotesOf(Song()));
  ASSERT_EQ(parts.hasDls, c.withDls);
  if (!c.withDls) return;
  Bytes expected = fixtures::ReadFile(job.dls);
  if (c.optimizeDls) expected = Optimised(expected, Song());
  if (c.optimizeTesk) expected = ForTesk(expected);
  EXPECT_TRUE(parts.dls == expected);
  if (c.optimizeDls || c.optimizeTesk) {
    EXPECT_FALSE(expected == fixtures::ReadFile(job.dls)) << "the step changed nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(
    XmfBuild, XmfRoundTrip,
    testing::Values(RoundTripCase{"Xmf1WithDls", false, true, false, false},
                    RoundTripCase{"Xmf1WithoutDls", false, false, false, false},
                    RoundTripCase{"Xmf1OptimisedForTheSong", false, true, true, false},
                    RoundTripCase{"Xmf1ForTesk", false, true, false, true},
                    RoundTripCase{"MobileWithDls", true, true, false, false},
                    RoundTripCase{"MobileWithoutDls", true, false, false, false},
                    RoundTripCase{"MobileOptimisedForTheSong", true, true, true, false},
                    RoundTripCase{"MobileBothOptimisations", true, true, true, true},
                    RoundTripCase{"MobileOptimisationsWithoutDls", true, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmfBuild, SongThatPlaysNoInstrumentOfTheCollectionGivesAnXmfWithoutDls) {
  Job job;
  fixtures::WriteFile(job.smf, fixtures::SongFile({{0, 42, {60}, 96}}));
  XmfConversionRequest request = job.Request();
  request.optimizeDls = true;
  ScriptedPrompts prompts;
  ASSERT_TRUE(BuildXmf(request));
  EXPECT_TRUE(prompts.Questions().empty());
  const Extracted parts = Extract(job.folder, job.output);
  EXPECT_TRUE(parts.done);
  EXPECT_FALSE(parts.hasDls);
}

// ---- What the log says besides "Success" ---------------------------------

// A format 1 song of the tracks as given, End of Track or not.
Bytes SongOfTracks(const std::vector<Bytes>& tracks) {
  Bytes smf{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  fixtures::Be16(smf, uint32_t(tracks.size()));
  fixtures::Be16(smf, 96);
  for (const Bytes& track : tracks) {
    fixtures::Tag(smf, "MTrk");
    fixtures::Be32(smf, uint32_t(track.size()));
    fixtures::Append(smf, track);
  }
  return smf;
}

// A drum kit at bank 0/0, program 0, whose one region covers keys 35 to 50.
fixtures::Collection Kit() { return {{{0, {{35, 50, 0}}, false, fixtures::kDrumKit}}, {{300}}}; }

const char* const kAddsNothing =
    "the DLS file adds nothing to this song: none of its notes sounds an instrument of it, so "
    "the XMF file holds the song alone";

struct NotesCase {
  const char* name;
  Bytes smf;
  fixtures::Collection bank;
  bool optimizeDls;
  std::string said;  // what the log adds to "Success"
  bool withDls;      // the XMF file holds a collection
};

void PrintTo(const NotesCase& c, std::ostream* out) { *out << c.name; }

std::vector<NotesCase> NotesCases() {
  const Bytes ended = {0, 0xC0, 0, 0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0};
  const Bytes unended = {0, 0xC0, 0, 0, 0x90, 60, 100, 96, 0x80, 60, 0};
  const Bytes unendedProgram42 = {0, 0xC0, 42, 0, 0x90, 60, 100, 96, 0x80, 60, 0};
  // Channel 10 selects program 74, which the collection does not hold: a
  // player plays the kit at program 0.
  const Bytes drumsAbove = fixtures::SongFile({{9, 74, {80, 82}, 96}});
  const Bytes drumsInside = fixtures::SongFile({{9, 74, {36, 82}, 96}});
  const std::string unendedSecond = "track 2 of the MIDI file does not end with End of Track";
  return {
      {"CleanSongSaysNothing", Song(), Bank(), true, "", true},
      {"SongWithoutEndOfTrack", SongOfTracks({ended, unended}), Bank(), false, unendedSecond, true},
      {"SongWithoutEndOfTrackOptimised", SongOfTracks({ended, unended}), Bank(), true,
       unendedSecond, true},
      {"SongPlayingNoneOfTheCollection", fixtures::SongFile({{0, 42, {60}, 96}}), Bank(), true,
       kAddsNothing, false},
      {"DrumsOutsideEveryRegionOfTheKit", drumsAbove, Kit(), true, kAddsNothing, false},
      {"DrumsInsideTheKitKeepIt", drumsInside, Kit(), true, "", true},
      {"DrumsOutsideTheKitWithoutOptimisation", drumsAbove, Kit(), false, "", true},
      {"BothSaidTogether", SongOfTracks({unendedProgram42}), Bank(), true,
       std::string("track 1 of the MIDI file does not end with End of Track; ") + kAddsNothing,
       false},
  };
}

class XmfBuildNotesSaid : public testing::TestWithParam<NotesCase> {};

TEST_P(XmfBuildNotesSaid, ConvertAndTellWhatTheUserShouldKnow) {
  const NotesCase& c = GetParam();
  Job job;
  fixtures::WriteFile(job.smf, c.smf);
  fixtures::WriteFile(job.dls, fixtures::DlsFile(c.bank));
  XmfConversionRequest request = job.Request();
  request.optimizeDls = c.optimizeDls;
  XmfBuildNotes notes;
  ASSERT_TRUE(BuildXmf(request, &notes));
  EXPECT_EQ(ToUtf8(XmfBuildNotesText(notes)), c.said);

  const Extracted parts = Extract(job.folder, job.output);
  ASSERT_TRUE(parts.done) << "the strict readers take the file";
  EXPECT_EQ(fixtures::NotesOf(parts.smf), fixtures::NotesOf(c.smf));
  ASSERT_EQ(parts.hasDls, c.withDls);
  if (c.withDls) {
    EXPECT_EQ(peers::Refusals(job.folder.File("out.dls")), "");
  }
}

INSTANTIATE_TEST_SUITE_P(XmfBuild, XmfBuildNotesSaid, testing::ValuesIn(NotesCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmfBuild, ReplacesAnExistingOutputFile) {
  Job job;
  fixtures::WriteFile(job.output, Bytes(5000, 'o'));
  ASSERT_TRUE(BuildXmf(job.Request()));
  EXPECT_TRUE(Extract(job.folder, job.output).done);
  EXPECT_EQ(fs::file_size(job.output), fixtures::ReadFile(job.output).size());
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(job.folder.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 3u + 2u) << "song, bank, output and the two extracted parts only";
}

// ---- Texts -----------------------------------------------------------------

struct Metadata {
  std::string title, copyright, comment;
  bool hasTitle = false, hasCopyright = false, hasComment = false;
};

Metadata MetadataOf(const std::string& path) {
  const Bytes image = fixtures::ReadFile(path);
  eXmfState state{};
  Metadata m;
  if (!eXmf_Start(&state, image.data(), u32(image.size()), 1)) return m;
  while (eXmf_Process(&state)) {
  }
  const u8* data = nullptr;
  u32 length = 0;
  if ((m.hasTitle = eXmf_GetTitle(&state, &data, &length))) m.title.assign(data, data + length);
  if ((m.hasCopyright = eXmf_GetCopyright(&state, &data, &length))) {
    m.copyright.assign(data, data + length);
  }
  if ((m.hasComment = eXmf_GetComment(&state, &data, &length))) {
    m.comment.assign(data, data + length);
  }
  return m;
}

TEST(XmfBuildTexts, TitleCopyrightAndCommentReachTheFileAndEmptyOnesAreLeftOut) {
  for (const bool mobile : {false, true}) {
    Job job;
    XmfConversionRequest request = job.Request(mobile);
    ASSERT_TRUE(BuildXmf(request));
    Metadata m = MetadataOf(job.output);
    EXPECT_EQ(m.title, "Song title");
    EXPECT_EQ(m.copyright, "(c) Quenbrook");
    EXPECT_EQ(m.comment, "made by the tests");

    request.title.MakeEmpty();
    request.copyright.MakeEmpty();
    request.comment.MakeEmpty();
    ASSERT_TRUE(BuildXmf(request));
    m = MetadataOf(job.output);
    EXPECT_FALSE(m.hasTitle || m.hasCopyright || m.hasComment) << "mobile " << mobile;
  }
}

TEST(XmfBuildTexts, TextOf255BytesIsKeptAndOneOf256IsLeftOutWhole) {
  for (const bool mobile : {false, true}) {
    Job job;
    XmfConversionRequest request = job.Request(mobile);
    const std::string longest(255, 't'), tooLong(256, 'c');
    request.title = longest.c_str();
    request.copyright = tooLong.c_str();
    request.comment = tooLong.c_str();
    ASSERT_TRUE(BuildXmf(request));
    const Metadata m = MetadataOf(job.output);
    EXPECT_EQ(m.title, longest);
    EXPECT_FALSE(m.hasCopyright);
    EXPECT_FALSE(m.hasComment);

    request.title = (longest + "t").c_str();
    ASSERT_TRUE(BuildXmf(request));
    EXPECT_FALSE(MetadataOf(job.output).hasTitle) << "mobile " << mobile;
  }
}

// ---- The builder's error words ---------------------------------------------

struct ErrorWordCase {
  const char* name;
  u32 word;
  const char* message;
};

void PrintTo(const ErrorWordCase& c, std::ostream* out) { *out << c.name; }

class XmfBuildErrorWords : public testing::TestWithParam<ErrorWordCase> {};

TEST_P(XmfBuildErrorWords, BecomeTheirMessageWithStatusMinusOne) {
  const kxException failure = XmfBuildFailure(GetParam().word);
  EXPECT_EQ(failure.ErrorCode(), -1);
  EXPECT_STREQ(failure.what(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    XmfBuild, XmfBuildErrorWords,
    testing::Values(
        ErrorWordCase{"OutOfMemory", 0x2220001, "Not enough memory."},
        ErrorWordCase{"Alignment", 0x2220080, "Can not align XMF file."},
        ErrorWordCase{"BadMidi", 0x2220081, "Wrong MIDI file."},
        ErrorWordCase{"BadDls", 0x2220082, "Wrong DLS File."},
        ErrorWordCase{"ContentDescription", 0x2220083, "Can not build content description."},
        ErrorWordCase{"NoInstrument", 0x2220084, "There is no instrument in the DLS file."},
        ErrorWordCase{"UnknownKindOfTheBuilder", 0x2220085, ""},
        ErrorWordCase{"SameKindOfAnotherModule", 0x2100081, ""}, ErrorWordCase{"Success", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Inputs that are refused -----------------------------------------------

// A name that is no file (a FIFO, a folder) is refused without waiting for
// a writer, in the words Open gives.
enum class Input { Good, Missing, Empty, Garbage, NoInstrument, Fifo, Folder };

struct RefusedInputCase {
  const char* name;
  Input smf;
  Input dls;
  bool optimizeDls;
  bool optimizeTesk;
  int32 status;
  const char* message;  // {smf} and {dls} stand for the inputs' paths
};

std::string WithPaths(std::string message, const Job& job) {
  for (const auto& [mark, path] : {std::pair{std::string("{smf}"), job.smf}, {"{dls}", job.dls}}) {
    const size_t at = message.find(mark);
    if (at != std::string::npos) message.replace(at, mark.size(), path);
  }
  return message;
}

void PrintTo(const RefusedInputCase& c, std::ostream* out) { *out << c.name; }

// Puts `input` at `name` in `folder`.
void Place(const TempFolder& folder, const std::string& name, Input input, const Bytes& good) {
  const std::string path = folder.File(name);
  switch (input) {
    case Input::Good:
      fixtures::WriteFile(path, good);
      break;
    case Input::Missing:
      fs::remove(path);
      break;
    case Input::Empty:
      fixtures::WriteFile(path, {});
      break;
    case Input::Garbage:
      fixtures::WriteFile(path, Bytes(700, 0x5A));
      break;
    case Input::NoInstrument:
      fixtures::WriteFile(path, fixtures::DlsFile({{}, {{100}}}));
      break;
    case Input::Fifo:
      fs::remove(path);
      MakeFifoIn(folder, name);
      break;
    case Input::Folder:
      fs::remove(path);
      fs::create_directory(path);
      break;
  }
}

class XmfBuildRefusals : public testing::TestWithParam<RefusedInputCase> {};

TEST_P(XmfBuildRefusals, ThrowTheirMessageAndLeaveTheOldOutput) {
  const RefusedInputCase& c = GetParam();
  Job job;
  Place(job.folder, "song.mid", c.smf, Song());
  Place(job.folder, "bank.dls", c.dls, fixtures::DlsFile(Bank()));
  const Bytes old(300, 'o');
  fixtures::WriteFile(job.output, old);
  XmfConversionRequest request = job.Request();
  request.optimizeDls = c.optimizeDls;
  request.optimizeTesk = c.optimizeTesk;
  ScriptedPrompts prompts;

  const kxException failure = BuildFailure(request);
  EXPECT_EQ(failure.ErrorCode(), c.status);
  EXPECT_EQ(failure.what(), WithPaths(c.message, job));
  EXPECT_TRUE(fixtures::ReadFile(job.output) == old);
  EXPECT_TRUE(prompts.Questions().empty());
}

INSTANTIATE_TEST_SUITE_P(
    XmfBuild, XmfBuildRefusals,
    testing::Values(
        RefusedInputCase{"SmfMissing", Input::Missing, Input::Missing, false, false, KX_LOAD_FAILED,
                         "SMF File not found"},
        RefusedInputCase{"DlsMissing", Input::Good, Input::Missing, false, false, KX_LOAD_FAILED,
                         "DLS File not found"},
        RefusedInputCase{"DlsEmpty", Input::Good, Input::Empty, false, false, KX_FILE_ERROR,
                         "Wrong DLS File"},
        RefusedInputCase{"DlsGarbageToOptimise", Input::Good, Input::Garbage, true, false,
                         KX_FILE_ERROR, "Wrong DLS File"},
        RefusedInputCase{"DlsGarbageForTesk", Input::Good, Input::Garbage, false, true,
                         KX_FILE_ERROR, "Wrong DLS File"},
        RefusedInputCase{"DlsGarbageForTheBuilder", Input::Good, Input::Garbage, false, false, -1,
                         "Wrong DLS File."},
        RefusedInputCase{"DlsWithoutInstrument", Input::Good, Input::NoInstrument, false, false, -1,
                         "There is no instrument in the DLS file."},
        RefusedInputCase{"SmfEmpty", Input::Empty, Input::Good, false, false, -1,
                         "Wrong MIDI file."},
        RefusedInputCase{"SmfGarbage", Input::Garbage, Input::Good, false, false, -1,
                         "Wrong MIDI file."},
        RefusedInputCase{"SmfGarbageWithOptimisation", Input::Garbage, Input::Good, true, false, -1,
                         "Wrong MIDI file."},
        RefusedInputCase{"SmfFifo", Input::Fifo, Input::Good, false, false, KX_FILE_ERROR,
                         "The {smf} could not be opened.\nIt is a pipe (FIFO), not "
                         "a file."},
        RefusedInputCase{"DlsFifo", Input::Good, Input::Fifo, false, false, KX_FILE_ERROR,
                         "The {dls} could not be opened.\nIt is a pipe (FIFO), not "
                         "a file."},
        RefusedInputCase{"SmfFolder", Input::Folder, Input::Good, false, false, KX_FILE_ERROR,
                         "The {smf} could not be opened.\nIt is a folder, not a "
                         "file."},
        RefusedInputCase{"DlsFolder", Input::Good, Input::Folder, true, false, KX_FILE_ERROR,
                         "The {dls} could not be opened.\nIt is a folder, not a "
                         "file."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Songs that a strict reader refuses -------------------------------------

struct DamagedSongCase {
  const char* name;
  Bytes track;  // the events of the song's first track, without end of track
  const char* fault;
  Bytes secondTrack = {};  // the same of a second track; none when empty
};

void PrintTo(const DamagedSongCase& c, std::ostream* out) { *out << c.name; }

// A song of the tracks, each ended with End of Track.
Bytes EndedSong(std::vector<Bytes> tracks) {
  for (Bytes& track : tracks) fixtures::Append(track, {0, 0xFF, 0x2F, 0});
  return SongOfTracks(tracks);
}

Bytes SongOf(const DamagedSongCase& c) {
  return c.secondTrack.empty() ? EndedSong({c.track}) : EndedSong({c.track, c.secondTrack});
}

class XmfBuildDamagedSongs : public testing::TestWithParam<DamagedSongCase> {};

TEST_P(XmfBuildDamagedSongs, AreRefusedNamingTheFileAndTheFault) {
  const DamagedSongCase& c = GetParam();
  Job job;
  fixtures::WriteFile(job.smf, SongOf(c));
  const Bytes old(300, 'o');
  fixtures::WriteFile(job.output, old);
  for (const bool mobile : {true, false}) {
    const kxException failure = BuildFailure(job.Request(mobile));
    EXPECT_EQ(failure.ErrorCode(), KX_FILE_ERROR);
    EXPECT_EQ(std::string(failure.what()),
              "The MIDI file " + job.smf + " is damaged: " + c.fault + ".");
    EXPECT_TRUE(fixtures::ReadFile(job.output) == old);
  }
}

INSTANTIATE_TEST_SUITE_P(
    XmfBuild, XmfBuildDamagedSongs,
    testing::Values(
        DamagedSongCase{"VelocityCC",
                        {0, 0xC0, 0, 0, 0x90, 60, 0xCC, 96, 0x80, 60, 0},
                        "event 2 of track 1 is a channel message holding the data byte 0xCC "
                        "(data bytes go up to 0x7F)"},
        DamagedSongCase{"ProgramNumber80",
                        {0, 0xC0, 0x80, 0, 0x90, 60, 100},
                        "event 1 of track 1 is a channel message holding the data byte 0x80 "
                        "(data bytes go up to 0x7F)"},
        DamagedSongCase{"VelocityC8UnderRunningStatus",
                        {0, 0x90, 60, 100, 0x10, 62, 0xC8},
                        "event 2 of track 1 is a channel message holding the data byte 0xC8 "
                        "(data bytes go up to 0x7F)"},
        // Read as a wrapped number, the delta would start the note at once,
        // or after 50 days.
        DamagedSongCase{"DeltaOfFiveBytes",
                        {0, 0x90, 60, 100, 0x90, 0x80, 0x80, 0x80, 0x00, 0x80, 60, 0},
                        "the delta time of event 2 of track 1 takes 5 bytes (a MIDI file allows 4 "
                        "at most)"},
        DamagedSongCase{"MetaLengthOfFiveBytes",
                        {0, 0xFF, 0x03, 0x80, 0x80, 0x80, 0x80, 0x04, 'S', 'o', 'n', 'g'},
                        "event 1 of track 1 is a meta event whose length takes 5 bytes (a MIDI "
                        "file allows 4 at most)"},
        DamagedSongCase{"SystemExclusiveLengthOfFiveBytes",
                        {0, 0x90, 60, 100, 0, 0xF0, 0x80, 0x80, 0x80, 0x80, 0x01, 0xF7},
                        "event 2 of track 1 is a system exclusive event whose length takes 5 "
                        "bytes (a MIDI file allows 4 at most)"},
        // The top bits of these lengths are lost to the library's reader,
        // which then finds more data than the file holds.
        DamagedSongCase{"MetaLengthOfFiveBytesWithItsTopBitsSet",
                        {0, 0xFF, 0x03, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 'S', 'o', 'n', 'g'},
                        "event 1 of track 1 is a meta event whose length takes 5 bytes (a MIDI "
                        "file allows 4 at most)"},
        DamagedSongCase{"SystemExclusiveLengthOfFiveBytesWithItsTopBitsSet",
                        {0, 0x90, 60, 100, 0, 0xF0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7},
                        "event 2 of track 1 is a system exclusive event whose length takes 5 "
                        "bytes (a MIDI file allows 4 at most)"},
        DamagedSongCase{"RunningStatusCarriedIntoTheSecondTrack",
                        {0, 0x92, 60, 100},
                        "event 1 of track 2 takes its status byte from the track before "
                        "(running status does not carry over between tracks)",
                        {10, 60, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four bytes are the most a length may take, and are taken.
TEST(XmfBuild, MetaAndSystemExclusiveLengthsOfFourBytesAreAccepted) {
  Job job;
  fixtures::WriteFile(
      job.smf, EndedSong({{0,    0xFF, 0x03, 0x80, 0x80, 0x80, 0x04, 'S', 'o', 'n', 'g',  0,  0xF0,
                           0x80, 0x80, 0x80, 0x01, 0xF7, 0,    0x90, 60,  100, 96,  0x80, 60, 0}}));
  EXPECT_TRUE(BuildXmf(job.Request()));
  EXPECT_TRUE(Extract(job.folder, job.output).done);
}

// ---- Tesk 4.4 questions ----------------------------------------------------

const char* const kTeskQuestions[] = {
    "The DLS file contains waves which are longer than the maximum length supported by Tesk 4.4 "
    "(16374 Samples).\n Do you want to continue?",
    "The DLS file contains layering, which is not supported by Tesk 4.4.\n Do you want to "
    "continue? ",
    "The DLS file contains loop and release looping, which is not supported by Tesk 4.4.\n Do you "
    "want to continue?"};

struct TeskAnswersCase {
  const char* name;
  std::vector<int> answers;
  bool built;
};

void PrintTo(const TeskAnswersCase& c, std::ostream* out) { *out << c.name; }

class XmfBuildTeskQuestions : public testing::TestWithParam<TeskAnswersCase> {};

TEST_P(XmfBuildTeskQuestions, AskInOrderAndNoStopsTheBuild) {
  const TeskAnswersCase& c = GetParam();
  Job job;
  const Bytes bank = fixtures::DlsFile(fixtures::BeyondTesk());
  fixtures::WriteFile(job.dls, bank);
  XmfConversionRequest request = job.Request();
  request.optimizeTesk = true;
  ScriptedPrompts prompts;
  for (const int answer : c.answers) prompts.Answer(answer);

  EXPECT_EQ(BuildXmf(request), c.built);
  ASSERT_EQ(prompts.Questions().size(), c.answers.size());
  for (size_t i = 0; i < c.answers.size(); ++i) {
    EXPECT_EQ(prompts.Questions()[i].message, wxString(kTeskQuestions[i]));
    EXPECT_EQ(prompts.Questions()[i].caption, wxString("Tesk 4.4 optimization warning"));
    EXPECT_EQ(prompts.Questions()[i].style & wxYES_NO, wxYES_NO);
  }
  EXPECT_EQ(fs::exists(job.output), c.built);
  if (!c.built) return;
  // The checks only warn: waves, layers and loops stay, articulations are
  // converted.
  const Extracted parts = Extract(job.folder, job.output);
  EXPECT_TRUE(parts.dls == ForTesk(bank));
  EXPECT_FALSE(parts.dls == bank);
}

INSTANTIATE_TEST_SUITE_P(XmfBuild, XmfBuildTeskQuestions,
                         testing::Values(TeskAnswersCase{"YesToAll", {wxYES, wxYES, wxYES}, true},
                                         TeskAnswersCase{"NoToLongWaves", {wxNO}, false},
                                         TeskAnswersCase{"NoToLayering", {wxYES, wxNO}, false},
                                         TeskAnswersCase{
                                             "NoToReleaseLoops", {wxYES, wxYES, wxNO}, false},
                                         TeskAnswersCase{"CancelledBox", {wxCANCEL}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmfBuild, CollectionThatFitsTeskAsksNothing) {
  Job job;
  fixtures::WriteFile(job.dls, fixtures::DlsFile(fixtures::TwoInstruments()));
  XmfConversionRequest request = job.Request();
  request.optimizeTesk = true;
  ScriptedPrompts prompts;
  EXPECT_TRUE(BuildXmf(request));
  EXPECT_TRUE(prompts.Questions().empty());
}

// ---- Failed re-serialisation and failed writes -----------------------------

// A collection of one instrument on a 16 MB wave, written as plain RIFF
// bytes, so that the library's heap has held no block of that size before.
Bytes HugeCollection() {
  constexpr uint32_t kDataBytes = 16u << 20;
  const Bytes instruments =
      fixtures::List("LIST", "lins", {fixtures::InstrumentList({0, {{0, 127, 0}}, false})});
  Bytes out;
  out.reserve(kDataBytes + 512);
  fixtures::Tag(out, "RIFF");
  fixtures::Le32(out, 0);
  fixtures::Tag(out, "DLS ");
  fixtures::Append(out, fixtures::Chunk("colh", {1, 0, 0, 0}));
  fixtures::Append(out, instruments);
  fixtures::Append(out, fixtures::Chunk("ptbl", {8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  // The pool holds its type and the wave list with its 8-byte header.
  fixtures::Tag(out, "LIST");
  fixtures::Le32(out, 4 + 8 + 4 + 24 + 8 + kDataBytes);
  fixtures::Tag(out, "wvpl");
  fixtures::Tag(out, "LIST");
  fixtures::Le32(out, 4 + 24 + 8 + kDataBytes);
  fixtures::Tag(out, "wave");
  fixtures::Append(
      out, fixtures::Chunk("fmt ", {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0}));
  fixtures::Tag(out, "data");
  fixtures::Le32(out, kDataBytes);
  out.resize(out.size() + kDataBytes, 0x11);
  const uint32_t riffSize = uint32_t(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(riffSize >> (8 * i));
  return out;
}

uint64_t AddressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Answers Yes, and from the first question on leaves the process 4 MB of
// address space beyond what it holds: too little to serialise the collection.
class MemoryCappingPrompts final : public Prompts {
 public:
  int MessageBox(const wxString&, const wxString&, long) override {
    const rlim_t cap = AddressSpaceBytes() + (rlim_t{4} << 20);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
    return wxYES;
  }
  wxArrayString ChooseFiles(const FileChoice&) override { return {}; }
};

[[noreturn]] void BuildWithMemoryCappedAtTheQuestion(const Job& job) {
  fixtures::WriteFile(job.dls, HugeCollection());
  MemoryCappingPrompts prompts;
  SetCurrentPrompts(&prompts);
  XmfConversionRequest request = job.Request();
  request.optimizeTesk = true;
  int code = 1;
  try {
    BuildXmf(request);
  } catch (const kxException& e) {
    code = e.ErrorCode() == KX_FILE_ERROR && std::strcmp(e.what(), "DLS optimization error") == 0 &&
                   !fs::exists(job.output)
               ? 0
               : 2;
  }
  std::error_code ignored;
  fs::remove_all(job.folder.Path(), ignored);
  std::_Exit(code);
}

TEST(XmfBuildFailures, CollectionThatCannotBeSerialisedAfterTheTeskStepStopsTheBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* variable : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* old = std::getenv(variable);
    const std::string value =
        std::string(old != nullptr ? old : "") + ":allocator_may_return_null=1";
    setenv(variable, value.c_str(), 1);
  }
  Job job;
  EXPECT_EXIT(BuildWithMemoryCappedAtTheQuestion(job), testing::ExitedWithCode(0), "");
}

[[noreturn]] void BuildWithFileSizeCapped(const Job& job, const Bytes& old) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{1000, 1000};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
  int code = 1;
  try {
    BuildXmf(job.Request());
  } catch (const kxException& e) {
    code = e.ErrorCode() == KX_FILE_ERROR &&
                   std::strcmp(e.what(),
                               "XMF File could not be written.\nThe file is larger than the disk "
                               "or the system allows.") == 0 &&
                   fixtures::ReadFile(job.output) == old
               ? 0
               : 2;
  }
  std::_Exit(code);
}

TEST(XmfBuildFailures, ShortWriteIsAFailureAndKeepsTheOldFile) {
  GTEST_FLAG_SET(death_test_style, "fast");
  Job job;
  const Bytes old(100, 'o');
  fixtures::WriteFile(job.output, old);
  ASSERT_GT(fs::file_size(job.dls), 1000u);
  EXPECT_EXIT(BuildWithFileSizeCapped(job, old), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fixtures::ReadFile(job.output) == old);
  ASSERT_TRUE(BuildXmf(job.Request())) << "the same build without the cap";
}

TEST(XmfBuildFailures, OutputInAFolderThatCannotBeWrittenFailsAndSaysSo) {
  if (RanAsNobody()) return;
  Job job;
  const std::string locked = job.folder.File("locked");
  fs::create_directory(locked);
  fixtures::WriteFile(locked + "/old.mxmf", Bytes(100, 'o'));
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  for (const char* name : {"/new.mxmf", "/old.mxmf"}) {
    XmfConversionRequest request = job.Request();
    request.outputPath = (locked + name).c_str();
    const kxException failure = BuildFailure(request);
    EXPECT_EQ(failure.ErrorCode(), KX_FILE_ERROR) << name;
    EXPECT_STREQ(failure.what(),
                 "XMF File could not be written.\nYou are not allowed to write there.")
        << name;
  }
  EXPECT_FALSE(fs::exists(locked + "/new.mxmf"));
  EXPECT_TRUE(fixtures::ReadFile(locked + "/old.mxmf") == Bytes(100, 'o'));
  EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);
}

TEST(XmfBuildFailures, ReadOnlyOutputFileIsWriteProtected) {
  if (RanAsNobody()) return;
  Job job;
  fixtures::WriteFile(job.output, Bytes(100, 'o'));
  fs::permissions(job.output, fs::perms::owner_read);
  const kxException failure = BuildFailure(job.Request());
  EXPECT_EQ(failure.ErrorCode(), KX_FILE_ERROR);
  EXPECT_STREQ(failure.what(), "XMF File is write protected");
  EXPECT_TRUE(fixtures::ReadFile(job.output) == Bytes(100, 'o'));
}

}  // namespace
