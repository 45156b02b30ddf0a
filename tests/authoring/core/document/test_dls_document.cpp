// The document's collection, mirror and files: open, close, save and export,
// with the view messages they broadcast and their failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <kxcore/kxException.h>
#include <sonakit/cDlsDec.h>
#include <sonakit/cDlsWav.h>
#include <sonakit/cMem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "DlsTestCollections.h"
#include "NotAFile.h"
#include "PeerReaders.h"
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "WithoutRoot.h"
#include "document/DlsDocument.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"
#include "kxcore/file_size_limit.h"

namespace {

using dlstest::Bytes;
using dlstest::CollectionBuilder;
using Whats = std::vector<uint32>;

// The text of the kxException the action throws.
std::string FailureText(const std::function<void()>& action) {
  // Only kxException is caught, so an exception of another type escapes and fails the test. An
  // action that throws nothing yields a text that differs from the messages the tests expect, so a
  // plain comparison covers both outcomes.
  try {
    action();
  } catch (const kxException& error) {
    return error.what();
  }
  return "no exception";
}

constexpr u32 kLart = C_FOURCC('l', 'a', 'r', 't');
constexpr u32 kLar2 = C_FOURCC('l', 'a', 'r', '2');

// The members are built in the order declared and destroyed in reverse. The hub therefore outlives
// the log and the document that are given it, and the folder outlives the document that has files
// in it open.
class DlsDocumentFiles : public testing::Test {
 protected:
  // Returns the full path rather than the bare name, because the tests hand it to Open and later
  // compare it with the document's own file name.
  std::string Write(const std::string& name, CollectionBuilder& builder) {
    const std::string path = m_folder.File(name);
    dlstest::WriteBytes(path, builder.Image());
    return path;
  }
  // Item 8 is where the naming tests expect the collection's name. The -1 arguments select no
  // single instrument or wave.
  std::string Name() { return ToUtf8(ToWx(m_document.GetInfo(DLS_COLLECTION, 8, 0, -1, -1, -1))); }

  TempFolder m_folder;
  ListenerHub m_hub;
  dlstest::MessageLog m_log{m_hub};
  DlsDocument m_document{m_hub, nullptr};
};

// Three instruments (2, 0 and 3 regions) over four waves; articulations and
// region wave settings spread so that every count differs.
void BuildMixed(CollectionBuilder& builder, bool level2) {
  // The four lengths differ, so a mirror that mixed up the order of the waves would show a wrong
  // sample count. The last wave, with 400 frames, is also checked by number in the first open
  // test.
  for (u32 frames : {100u, 200u, 300u, 400u}) builder.AddWave(frames);
  cDlsList* first = builder.AddInstrument(0, 1);
  CollectionBuilder::AddArticulation(first, level2, 9, 655360 * 40, false);
  cDlsList* region = builder.AddRegion(first, 0, 0, 59, level2);
  // Only the first of this instrument's two regions is given wave settings here, while all three
  // regions of the third instrument get them.
  cDlsRgn_AddWsmpChunk(region);
  CollectionBuilder::AddArticulation(region, level2, 16, 0, true);
  builder.AddRegion(first, 1, 60, 127, level2);
  // This instrument stays without regions on purpose: the export test for missing items asks for
  // its region 0.
  builder.AddInstrument(0, 2);
  cDlsList* third = builder.AddInstrument(0, 3);
  for (u32 r = 0; r < 3; ++r) {
    // Regions 0, 1 and 2 cover the keys 0-39, 40-79 and 80-119 and use waves 1, 2 and 3. An export
    // of this instrument therefore needs three of the four waves, and an export of one region
    // needs one.
    cDlsList* each = builder.AddRegion(third, r + 1, static_cast<u16>(r * 40),
                                       static_cast<u16>(r * 40 + 39), level2);
    cDlsRgn_AddWsmpChunk(each);
  }
}

// The mirror holds as many items as the collection, counted through sonakit.
void ExpectMirrorMatches(DlsDocument& document) {
  // A failed ASSERT leaves only this helper, and the calling test goes on. The sizes are asserted
  // before the loops, so the mirror's vectors are indexed only after their lengths are known to
  // agree with the collection.
  const DlsTree* tree = document.GetTree();
  ASSERT_NE(tree, nullptr);
  cDlsRoot* root = document.GetCollection();
  u32 instruments = 0;
  ASSERT_TRUE(cDls_GetInsCount(root, &instruments));
  ASSERT_EQ(tree->instruments.size(), instruments);
  const bool level2 = tree->type == DLS_OPTIONAL;
  // A list that is found counts as one articulation entry in the mirror, and a null one as none.
  auto blocks = [&](cDlsList* list) -> size_t { return list != nullptr ? 1 : 0; };
  for (u32 i = 0; i < instruments; ++i) {
    SCOPED_TRACE("instrument " + std::to_string(i));
    const InstrumentNode& node = tree->instruments[i];
    u32 regions = 0;
    ASSERT_TRUE(
        cDlsIns_GetRegionCount(cDls_GetInstrumentList(root, static_cast<s32>(i)), &regions));
    ASSERT_EQ(node.regions.size(), regions);
    // Only the kind of list that fits the collection's type is counted, level 2 for an optional
    // collection and level 1 for a basic one. Region -1 asks for the instrument's own list, a
    // region number for that region's.
    auto listOf = level2 ? cDls_GetArt2List : cDls_GetArtList;
    EXPECT_EQ(node.articulations.size(), blocks(listOf(root, static_cast<s32>(i), -1)));
    for (u32 r = 0; r < regions; ++r) {
      cDlsList* region = cDls_GetRegionList(root, static_cast<s32>(i), static_cast<s32>(r));
      EXPECT_EQ(node.regions[r].articulations.size(),
                blocks(listOf(root, static_cast<s32>(i), static_cast<s32>(r))));
      EXPECT_EQ(node.regions[r].waveSettings.size(),
                cDls_GetChunk(region, C_FOURCC('w', 's', 'm', 'p')) != nullptr ? 1u : 0u);
      for (uint8 flag : node.regions[r].articulations) {
        EXPECT_EQ(flag, level2 ? DLS_ART_LEVEL2 : DLS_ART_LEVEL1);
      }
    }
  }
  // The waves are counted by asking for index 0, 1, 2 and so on until the answer is null, so the
  // loop ends with the number of waves.
  u32 waves = 0;
  while (cDls_GetWaveList(root, static_cast<s32>(waves)) != nullptr) ++waves;
  ASSERT_EQ(tree->waves.size(), waves);
  for (u32 w = 0; w < waves; ++w) {
    cDlsList* wave = cDls_GetWaveList(root, static_cast<s32>(w));
    u8* data = nullptr;
    u32 size = 0;
    cDlsWav_GetData(wave, &data, &size);
    // This compares addresses, not contents: the mirror has to point at the sample bytes the
    // collection owns.
    EXPECT_EQ(tree->waves[w].data, data);
    // The test waves are 16-bit mono, so two bytes make a sample: 800 bytes of data give a count
    // of 400.
    EXPECT_EQ(tree->waves[w].sampleCount, static_cast<int32>(size / 2));
    EXPECT_EQ(tree->waves[w].channels, 1);
    EXPECT_EQ(tree->waves[w].bitsPerSample, 16);
    EXPECT_EQ(tree->waves[w].sampleRate, 22050);
    EXPECT_EQ(tree->waves[w].blockAlign, 2);
  }
}

// The helper compares the mirror with what sonakit reports, so it would pass if both had lost the
// same item. The fixed numbers after it, taken from BuildMixed, close that gap.
TEST_F(DlsDocumentFiles, OpenMirrorsABasicCollection) {
  CollectionBuilder builder;
  BuildMixed(builder, false);
  const std::string path = Write("mixed.dls", builder);

  EXPECT_TRUE(m_document.Open(ToWx(path.c_str())));

  EXPECT_EQ(m_log.Take(), Whats{VM_DOC_OPENED});
  EXPECT_EQ(m_document.GetCollectionType(), DLS_BASIC);
  ExpectMirrorMatches(m_document);
  const DlsTree* tree = m_document.GetTree();
  EXPECT_EQ(tree->instruments[0].articulations.size(), 1u);
  EXPECT_EQ(tree->instruments[0].regions[0].articulations.size(), 1u);
  EXPECT_EQ(tree->instruments[2].regions.size(), 3u);
  EXPECT_EQ(tree->waves[3].sampleCount, 400);
  EXPECT_EQ(ToUtf8(m_document.GetFileName().GetFullPath()), path);
  EXPECT_FALSE(m_document.IsModified());
}

// A single level 2 list is enough to change the whole collection. It sits on the last instrument,
// while the checks look at the first one, which was built with level 1 lists only and so must have
// been converted.
TEST_F(DlsDocumentFiles, AnyLevelTwoListMakesTheWholeCollectionOptional) {
  CollectionBuilder builder;
  BuildMixed(builder, false);
  // One region of the last instrument carries a level 2 list.
  cDlsList* region = cDls_GetRegionList(builder.Root(), 2, 1);
  CollectionBuilder::AddArticulation(region, true, 27, 60 << 16, true);
  const std::string path = Write("optional.dls", builder);

  m_document.Open(ToWx(path.c_str()));

  EXPECT_EQ(m_document.GetCollectionType(), DLS_OPTIONAL);
  ExpectMirrorMatches(m_document);
  cDlsRoot* root = m_document.GetCollection();
  // The lists are replaced, not doubled: the level 1 lookups for the first instrument and its
  // first region find nothing, and the level 2 lookup for the same region succeeds.
  EXPECT_EQ(cDls_GetArtList(root, 0, -1), nullptr);
  EXPECT_EQ(cDls_GetArtList(root, 0, 0), nullptr);
  EXPECT_NE(cDls_GetArt2List(root, 0, 0), nullptr);
  EXPECT_EQ(m_document.GetTree()->instruments[0].articulations, std::vector<uint8>{DLS_ART_LEVEL2});
}

// How an unnamed collection is named after its file.
struct NamingCase {
  const char* name;
  const char* fileName;
  const char* storedName;  // null: the collection has no name of its own
  const char* expected;
};

// GoogleTest finds this overload through the argument's type and prints the case's name in its
// output instead of the bytes of the struct. The other case types below have one for the same
// reason.
void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }

class DlsDocumentNaming : public DlsDocumentFiles,
                          public testing::WithParamInterface<NamingCase> {};

TEST_P(DlsDocumentNaming, UnnamedCollectionIsNamedAfterItsFile) {
  const NamingCase& c = GetParam();
  CollectionBuilder builder;
  builder.AddWave(10);
  // A null storedName skips the call, so the collection has no INAM text at all. That is a
  // different case from a name that was stored, whatever its text.
  if (c.storedName != nullptr) {
    cDls_SetDlsInfo(builder.Root(), C_FOURCC('I', 'N', 'A', 'M'), c.storedName);
  }
  // On Linux a backslash and a colon are ordinary characters in a file name, so the case with the
  // Windows path creates one file in the temporary folder. Cutting off its folder part is left to
  // the document.
  m_document.Open(ToWx(Write(c.fileName, builder).c_str()));
  EXPECT_EQ(Name(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DlsDocumentNaming,
    testing::Values(NamingCase{"LastDotEndsTheName", "Drums.v2.dls", nullptr, "Drums.v2"},
                    NamingCase{"WindowsFolderIsCut", "C:\\x\\Drums.v2.dls", nullptr, "Drums.v2"},
                    NamingCase{"NoDotGivesAnEmptyName", "Drums", nullptr, ""},
                    NamingCase{"EmptyNameIsReplaced", "Bells.dls", "", "Bells"},
                    NamingCase{"OwnNameIsKept", "Bells.dls", "Chimes", "Chimes"}),
    [](const testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

TEST_F(DlsDocumentFiles, NonAsciiFileNameAndTextsSurviveOpenSaveAndReopen) {
  CollectionBuilder builder;
  builder.AddWave(10);
  // The escapes hold UTF-8 sequences of two and of three bytes, in the file name as well as in the
  // comment below, so both lengths pass through the path and the text conversions.
  const wxString fileName = wxString::FromUTF8("Cloch\xC3\xA9s \xE2\x99\xAA.dls");
  const std::string path = Write(ToUtf8(fileName), builder);
  const wxString comment = wxString::FromUTF8("\xC3\x89t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC");

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  EXPECT_EQ(ToWx(m_document.GetInfo(DLS_COLLECTION, 8, 0, -1, -1, -1)),
            wxString::FromUTF8("Cloch\xC3\xA9s \xE2\x99\xAA"));
  EXPECT_EQ(m_document.GetFileName().GetFullName(), fileName);
  // The comment goes to wave 0, not to the collection, so that a text deeper in the file makes the
  // round trip too.
  EXPECT_TRUE(m_document.SetInfo(DLS_WAVE, 2, ToKx(comment), 0, -1, -1, 0));
  ASSERT_TRUE(m_document.Save(m_document.GetFileName().GetFullPath(), false));
  // Once the document is closed, the text read after the next Open can come only from the saved
  // file.
  m_document.Close();

  ASSERT_TRUE(m_document.Open(ToWx(path.c_str())));
  EXPECT_EQ(ToWx(m_document.GetInfo(DLS_WAVE, 2, 0, -1, -1, 0)), comment);
}

TEST_F(DlsDocumentFiles, NewCollectionIsAnEmptyBasicOneNamedNewCollectionAndModified) {
  CollectionBuilder builder;
  builder.AddWave(10);
  // A collection is opened and closed first, so that a name, a wave or a file name left over from
  // it would show up in the new one.
  m_document.Open(ToWx(Write("a.dls", builder).c_str()));
  m_document.Close();
  // Discards the messages of Open and Close; the check below is about NewCollection alone, which
  // has to stay silent.
  m_log.Take();

  EXPECT_TRUE(m_document.NewCollection());

  EXPECT_EQ(m_log.Take(), Whats{});
  EXPECT_EQ(Name(), "New Collection");
  EXPECT_EQ(m_document.GetCollectionType(), DLS_BASIC);
  ASSERT_NE(m_document.GetTree(), nullptr);
  EXPECT_TRUE(m_document.GetTree()->instruments.empty());
  EXPECT_TRUE(m_document.GetTree()->waves.empty());
  EXPECT_TRUE(m_document.IsModified());
  EXPECT_TRUE(m_document.GetFileName().GetFullPath().empty());
  // An empty argument means the document's own file name. A new collection has none, and Save
  // answers false here instead of throwing.
  EXPECT_FALSE(m_document.Save(wxString(), false));  // no file name yet

  const std::string path = m_folder.File("new.dls");
  // The patch check is on, but a collection without instruments has no two that clash, so no
  // question comes up.
  EXPECT_TRUE(m_document.Save(ToWx(path.c_str()), true));
  m_document.Close();
  EXPECT_TRUE(m_document.Open(ToWx(path.c_str())));
  EXPECT_EQ(Name(), "New Collection");
}

TEST_F(DlsDocumentFiles, CloseAnnouncesNoSelectionThenClosedAndForgetsEverything) {
  CollectionBuilder builder;
  builder.AddWave(10);
  m_document.Open(ToWx(Write("a.dls", builder).c_str()));
  // The edit sets the modified flag; without it the check that Close clears the flag would prove
  // nothing.
  m_document.SetInfo(DLS_COLLECTION, 2, "changed", 0, -1, -1, -1);
  m_log.Take();

  EXPECT_TRUE(m_document.Close());
  // The vectors are compared in order, so the selection has to be dropped before the document is
  // reported closed.
  EXPECT_EQ(m_log.Take(), (Whats{VM_SELECT_NONE, VM_DOC_CLOSED}));
  EXPECT_EQ(m_document.GetCollection(), nullptr);
  EXPECT_EQ(m_document.GetTree(), nullptr);
  EXPECT_FALSE(m_document.IsModified());
  EXPECT_TRUE(m_document.GetFileName().GetFullPath().empty());

  // With nothing open, Close reports false and sends no messages, so views are not told twice.
  EXPECT_FALSE(m_document.Close());
  EXPECT_EQ(m_log.Take(), Whats{});
}

// A failed Open has to leave no trace: no file created under the name, no collection and no
// message to the views.
TEST_F(DlsDocumentFiles, MissingFileFailsNamingItAndCreatesNothing) {
  const std::string path = m_folder.File("missing.dls");
  try {
    m_document.Open(ToWx(path.c_str()));
    // FAIL records the failure and returns from the test. It is reached only when Open does not
    // throw.
    FAIL() << "no exception";
  } catch (const kxException& error) {
    EXPECT_EQ(std::string(error.what()),
              "The " + path + " could not be opened.\nThe file does not exist.");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(m_document.GetCollection(), nullptr);
  EXPECT_EQ(m_log.Take(), Whats{});
}

TEST(DlsDocumentRefusedOpen, AnUnreadableFileFailsNamingItAndTheReason) {
  // Permission bits do not hold root back, so the refusal can be seen only as another user. When
  // RanAsNobody answers true, this process has nothing more to do.
  if (RanAsNobody()) return;
  TempFolder temp;
  CollectionBuilder builder;
  builder.AddWave(10);
  const std::string path = temp.File("locked.dls");
  dlstest::WriteBytes(path, builder.Image());
  // Leaves the owner write permission only, so the file exists and can be found but not read.
  std::filesystem::permissions(path, std::filesystem::perms::owner_write);
  ListenerHub hub;
  DlsDocument document(hub, nullptr);
  const std::string expected =
      "The " + path + " could not be opened.\nYou are not allowed to read it.";

  bool asked = false;
  // The second argument is a question that Open can put before it gives up the open collection.
  // The lambda records the call and answers yes in one expression. The refusal has to come before
  // it, so asked stays false.
  EXPECT_EQ(FailureText([&] { document.Open(ToWx(path.c_str()), [&] { return asked = true; }); }),
            expected);
  EXPECT_FALSE(asked) << "the open collection is never put in question";
  EXPECT_EQ(FailureText([&] { document.Open(ToWx(path.c_str())); }), expected);
}

// Names that are no file: each is refused without waiting and without a
// byte of it read, naming it and what it is.
struct NotAFileCase {
  const char* name;
  std::string (*make)(const TempFolder& temp);
  const char* reason;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

// These makers share one signature so that a case can hold any of them as a plain function
// pointer. Each returns the path that Open is then given.
std::string MakeFifo(const TempFolder& temp) { return MakeFifoIn(temp, "x.dls"); }
std::string MakeSocket(const TempFolder& temp) { return BindSocketIn(temp, "x.dls"); }

// Reading /dev/zero never reaches an end, so Open has to turn it away by its kind and not by what
// it contains. The folder argument is unused and is there for the shared signature.
std::string Device(const TempFolder&) { return "/dev/zero"; }

std::string MakeFolder(const TempFolder& temp) {
  const std::string path = temp.File("x.dls");
  std::filesystem::create_directory(path);
  return path;
}

class DlsDocumentNotAFile : public testing::TestWithParam<NotAFileCase> {};

TEST_P(DlsDocumentNotAFile, OpenRefusesItNamingItAndWhatItIs) {
  const NotAFileCase& c = GetParam();
  TempFolder temp;
  const std::string path = c.make(temp);
  // A FIFO with bytes waiting in it: what a reader would take.
  const int waiting = open(path.c_str(), O_RDWR | O_NONBLOCK);
  // For a FIFO, O_RDWR holds both ends open, so the open does not wait for a partner and the bytes
  // written below stay in the pipe. A socket or a folder cannot be opened this way; waiting is
  // then -1 and is not closed at the end.
  const bool fifo = std::filesystem::is_fifo(path);
  if (fifo) {
    ASSERT_EQ(write(waiting, "RIFF", 4), 4);
  }
  ListenerHub hub;
  DlsDocument document(hub, nullptr);

  EXPECT_EQ(FailureText([&] { document.Open(ToWx(path.c_str())); }),
            "The " + path + " could not be opened.\n" + c.reason);

  EXPECT_EQ(document.GetCollection(), nullptr);
  if (fifo) {
    char left[8] = {};
    // All four bytes must still be in the pipe. The descriptor is non-blocking, so if Open had
    // drained the FIFO, this read would return -1 at once instead of hanging the test.
    EXPECT_EQ(read(waiting, left, sizeof left), 4) << "the FIFO was read";
  }
  if (waiting >= 0) close(waiting);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DlsDocumentNotAFile,
    testing::Values(NotAFileCase{"Fifo", MakeFifo, "It is a pipe (FIFO), not a file."},
                    NotAFileCase{"Socket", MakeSocket, "It is a socket, not a file."},
                    NotAFileCase{"Device", Device, "It is a device, not a file."},
                    NotAFileCase{"Folder", MakeFolder, "It is a folder, not a file."}),
    [](const testing::TestParamInfo<NotAFileCase>& info) { return info.param.name; });

// Files that are no usable collection, and the message each one gives.
struct BadFileCase {
  const char* name;
  Bytes (*image)();
  const char* message;  // %s: the path
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

Bytes EmptyFile() { return {}; }
// Twelve bytes, as many as a RIFF header with its form type, so the file is refused for its
// contents and not for being too short.
Bytes NotRiff() { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}; }
// The header is well formed and its declared size of 4 covers just the form type. Only that type,
// WAVE, is wrong for a collection.
Bytes WaveForm() { return Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}; }
// A collection with a whole ADPCM wave: blocks of 512 bytes, and after the
// common format fields the size of the extra ones and the samples per block.
// Without them the header is no real wave's, and only that wave would go.
Bytes CompressedWave() {
  CollectionBuilder builder;
  builder.AddWave(10);
  cDlsList* adpcm = builder.AddWave(10, 1, 4, 2);
  cDlsWav_SetBlockAlign(adpcm, 512);
  cDlsChunk* format = cDls_GetChunk(adpcm, C_FOURCC('f', 'm', 't', ' '));
  Bytes fields(format->data, format->data + format->size);
  // The fields are stored low byte first: 2, 0 says that two more bytes follow, and 0xF9, 0x03 is
  // 0x03F9, or 1017.
  fields.insert(fields.end(), {2, 0, 0xF9, 0x03});
  cDlsChunk whole = *format;
  whole.data = fields.data();
  whole.size = static_cast<u32>(fields.size());
  // The size with header adds the 8 bytes of the chunk's id and size field to the data.
  whole.sizeWithHeader = whole.size + 8;
  // The old data is freed while format still points to it; the copy on the next line overwrites
  // the chunk.
  cMem_Free(format->data);
  cDls_CopyChunk(&whole, format);
  return builder.Image();
}

class DlsDocumentBadFiles : public DlsDocumentFiles,
                            public testing::WithParamInterface<BadFileCase> {};

// A good file is opened and edited first, so that there is something to lose. The bad file must
// then change nothing: not the collection, the mirror, the file name or the modified flag, and it
// must send no message.
TEST_P(DlsDocumentBadFiles, OpenFailsWithItsMessageAndKeepsThePreviousCollection) {
  const BadFileCase& c = GetParam();
  CollectionBuilder good;
  good.AddWave(10);
  const std::string goodPath = Write("good.dls", good);
  m_document.Open(ToWx(goodPath.c_str()));
  m_document.SetInfo(DLS_COLLECTION, 2, "edited", 0, -1, -1, -1);
  // The addresses are kept, so the later checks show that these very objects survived. A
  // collection that was dropped and loaded again would normally have other ones.
  cDlsRoot* before = m_document.GetCollection();
  const DlsTree* tree = m_document.GetTree();
  m_log.Take();
  const std::string badPath = m_folder.File("bad.dls");
  dlstest::WriteBytes(badPath, c.image());

  char expected[512];
  // The expected message is itself the format string, because the path that replaces its %s is
  // known only once the temporary folder exists.
  std::snprintf(expected, sizeof expected, c.message, badPath.c_str());
  try {
    m_document.Open(ToWx(badPath.c_str()));
    FAIL() << "no exception";
  } catch (const kxException& error) {
    // The cast is needed because the constant does not fit a signed 32-bit integer; the code is a
    // negative number when read as int32.
    EXPECT_EQ(error.ErrorCode(), static_cast<int32>(0x80004000u));
    EXPECT_STREQ(error.what(), expected);
  }
  EXPECT_EQ(m_document.GetCollection(), before);
  EXPECT_EQ(m_document.GetTree(), tree);
  EXPECT_EQ(ToUtf8(m_document.GetFileName().GetFullPath()), goodPath);
  EXPECT_TRUE(m_document.IsModified());
  EXPECT_EQ(m_log.Take(), Whats{});
}

INSTANTIATE_TEST_SUITE_P(
    Files, DlsDocumentBadFiles,
    testing::Values(
        BadFileCase{"EmptyFile", EmptyFile, "the %s can not be loaded (File format error)"},
        BadFileCase{"NotRiff", NotRiff, "the %s can not be loaded (File format error)"},
        BadFileCase{"WaveFile", WaveForm, "the %s can not be loaded (File format error)"},
        BadFileCase{"CompressedWave", CompressedWave,
                    "The %s contains some compressed waves. These waves are not supported."}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return info.param.name; });

// Two instruments on bank 0, program 5.
void BuildDuplicatePatches(CollectionBuilder& builder) {
  builder.AddWave(10);
  builder.AddRegion(builder.AddInstrument(0, 5), 0);
  builder.AddRegion(builder.AddInstrument(0, 5), 0);
}

TEST_F(DlsDocumentFiles, SaveWritesTheCollectionAndClearsTheModifiedFlag) {
  CollectionBuilder builder;
  BuildMixed(builder, true);
  m_document.Open(ToWx(Write("source.dls", builder).c_str()));
  // Renames the second instrument, so that there is an edit to save and a text to look for after
  // the copy is opened again.
  m_document.SetInfo(DLS_INSTRUMENT, 8, "Renamed", 0, 1, -1, -1);
  m_log.Take();
  const std::string copy = m_folder.File("copy.dls");

  // Saving under another name also makes that name the document's own. The patch check is on but
  // has nothing to ask: the three instruments have programs 1, 2 and 3.
  EXPECT_TRUE(m_document.Save(ToWx(copy.c_str()), true));

  EXPECT_FALSE(m_document.IsModified());
  EXPECT_EQ(ToUtf8(m_document.GetFileName().GetFullPath()), copy);
  EXPECT_EQ(m_log.Take(), Whats{});
  const Bytes written = dlstest::ReadBytes(copy);
  // The size the document reports must be that of the file just written, not that of the source
  // file.
  EXPECT_EQ(static_cast<int>(written.size()), m_document.GetFileSize());
  // Closing and opening the copy shows that the type, the counts and the new name are in the file
  // and not just in memory.
  m_document.Close();
  m_document.Open(ToWx(copy.c_str()));
  EXPECT_EQ(m_document.GetCollectionType(), DLS_OPTIONAL);
  ExpectMirrorMatches(m_document);
  EXPECT_STREQ(m_document.GetInfo(DLS_INSTRUMENT, 8, 0, 1, -1, -1).c_str(), "Renamed");
}

TEST_F(DlsDocumentFiles, SaveWithoutAnyFileNameFails) {
  CollectionBuilder builder;
  builder.AddWave(10);
  m_document.Open(ToWx(Write("a.dls", builder).c_str()));
  // Takes away the name that Open set. The argument of Save is empty as well, so no target is
  // left, and the answer is false without an exception.
  m_document.SetFileName(wxString());
  EXPECT_FALSE(m_document.Save(wxString(), false));
}

// Answers to the duplicate bank and program question and what they lead to.
struct PatchQuestionCase {
  const char* name;
  bool checkPatches;
  int answer;  // 0: no question expected
  bool saved;
};

void PrintTo(const PatchQuestionCase& c, std::ostream* os) { *os << c.name; }

class DlsDocumentPatchQuestion : public DlsDocumentFiles,
                                 public testing::WithParamInterface<PatchQuestionCase> {};

TEST_P(DlsDocumentPatchQuestion, DuplicatePatchesAskBeforeSaving) {
  const PatchQuestionCase& c = GetParam();
  ScriptedPrompts prompts;
  // Without a scripted answer the case expects that no question is put; the empty question list is
  // checked below.
  if (c.answer != 0) prompts.Answer(c.answer);
  CollectionBuilder builder;
  BuildDuplicatePatches(builder);
  const std::string path = Write("dup.dls", builder);
  m_document.Open(ToWx(path.c_str()));
  // The edit makes the saved file differ from the one on disk, which the comparison of bytes at
  // the end depends on.
  m_document.SetInfo(DLS_COLLECTION, 2, "edited", 0, -1, -1, -1);
  const Bytes before = dlstest::ReadBytes(path);

  EXPECT_EQ(m_document.Save(ToWx(path.c_str()), c.checkPatches), c.saved);

  if (c.answer == 0) {
    EXPECT_TRUE(prompts.Questions().empty());
  } else {
    ASSERT_EQ(prompts.Questions().size(), 1u);
    const ScriptedPrompts::Question& question = prompts.Questions()[0];
    EXPECT_EQ(question.message,
              "Caution : There are instruments which have the same MSB, LSB and Patch "
              "parameters\n Do you want to save anyway ?");
    EXPECT_EQ(question.caption, "Information");
    EXPECT_EQ(question.style, wxYES_NO | wxCANCEL | wxCENTRE);
  }
  EXPECT_EQ(m_document.IsModified(), !c.saved);
  // One comparison covers both outcomes: the file must be unchanged when the save was turned down
  // and must differ when it went through. The modified flag follows the same rule in the line
  // above.
  EXPECT_EQ(dlstest::ReadBytes(path) == before, !c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DlsDocumentPatchQuestion,
    testing::Values(PatchQuestionCase{"YesSaves", true, wxYES, true},
                    PatchQuestionCase{"NoWritesNothing", true, wxNO, false},
                    PatchQuestionCase{"CancelWritesNothing", true, wxCANCEL, false},
                    PatchQuestionCase{"UncheckedNeverAsks", false, 0, true}),
    [](const testing::TestParamInfo<PatchQuestionCase>& info) { return info.param.name; });

// Instruments at one bank and program, and whether saving asks about them:
// the drum flag is part of an instrument's locale.
struct Locale {
  u8 bankMsb;
  u8 program;
  u8 drum;
};

struct DuplicateLocaleCase {
  const char* name;
  std::vector<Locale> instruments;
  bool asked;
};

void PrintTo(const DuplicateLocaleCase& c, std::ostream* os) { *os << c.name; }

class DlsDocumentDuplicateLocales : public DlsDocumentFiles,
                                    public testing::WithParamInterface<DuplicateLocaleCase> {};

TEST_P(DlsDocumentDuplicateLocales, AskOnlyForInstrumentsAPlayerCannotTellApart) {
  const DuplicateLocaleCase& c = GetParam();
  ScriptedPrompts prompts;
  // The scripted answer is No, so a question makes Save return false. When nothing is asked, the
  // answer goes unused and the save succeeds, so the return value alone tells the two cases apart.
  prompts.Answer(wxNO);
  CollectionBuilder builder;
  builder.AddWave(10);
  for (const Locale& locale : c.instruments) {
    builder.AddRegion(builder.AddInstrument(locale.bankMsb, locale.program, locale.drum), 0);
  }
  const std::string path = Write("locales.dls", builder);
  m_document.Open(ToWx(path.c_str()));

  // The empty name saves over the file just opened.
  EXPECT_EQ(m_document.Save(wxString(), true), !c.asked);

  EXPECT_EQ(prompts.Questions().size(), c.asked ? 1u : 0u);
}

// The drum flag separates a kit from a piano at the same bank and program. In the last case the
// first and third instruments clash with a kit between them, so comparing neighbours alone would
// miss the pair.
INSTANTIATE_TEST_SUITE_P(
    Files, DlsDocumentDuplicateLocales,
    testing::Values(DuplicateLocaleCase{"KitAndPianoAtOneLocale", {{0, 0, 1}, {0, 0, 0}}, false},
                    DuplicateLocaleCase{"TwoPianos", {{0, 0, 0}, {0, 0, 0}}, true},
                    DuplicateLocaleCase{"TwoKits", {{0, 0, 1}, {0, 0, 1}}, true},
                    DuplicateLocaleCase{"OtherBank", {{0, 5, 0}, {1, 5, 0}}, false},
                    DuplicateLocaleCase{"PianoKitPiano", {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}}, true}),
    [](const testing::TestParamInfo<DuplicateLocaleCase>& info) { return info.param.name; });

// Saves that are refused: into a folder the user may not write in, onto a
// disk that takes no more bytes (a file size limit fails writes the way a
// full disk does), and over a file whose mode forbids writing, which its
// writable folder would let a new file replace.
enum class Refusal { kReadOnlyFolder, kFileSizeLimit, kWriteProtectedFile };

struct RefusedSaveCase {
  const char* name;
  bool saveAs;  // to a file of its own in the refusing place, else over the open file
  Refusal refusal;
  const char* reason;
};

void PrintTo(const RefusedSaveCase& c, std::ostream* os) { *os << c.name; }

class DlsDocumentRefusedSave : public testing::TestWithParam<RefusedSaveCase> {};

// Counts the names in a folder before and after a refused save. A temporary file that the save
// forgot to remove would raise the number.
size_t CountEntries(const std::filesystem::path& folder) {
  size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++entries;
  }
  return entries;
}

// Runs each refusal for both Save and Save As. Afterwards the message must name the target and the
// reason, and the opened file, the document's name and the modified flag must be as before.
TEST_P(DlsDocumentRefusedSave, SaysWhyAndKeepsTheOldFileTheNameAndTheModifiedFlag) {
  if (RanAsNobody()) return;
  const RefusedSaveCase& c = GetParam();
  TempFolder temp;
  CollectionBuilder builder;
  builder.AddWave(100);
  const Bytes original = builder.Image();
  const std::filesystem::path folder = temp.File("target");
  std::filesystem::create_directory(folder);
  // For a plain save the open file itself lies in the folder that will refuse. For Save As it lies
  // outside, and only the new name points into that folder.
  const std::string opened =
      ((c.saveAs ? std::filesystem::path(temp.Path()) : folder) / "old.dls").string();
  const std::string target = c.saveAs ? (folder / "new.dls").string() : opened;
  dlstest::WriteBytes(opened, original);
  const Bytes before = Bytes{'o', 'l', 'd'};
  // For this case the target must already exist, with contents that no collection has, so that
  // even a partial overwrite would be noticed.
  if (c.saveAs && c.refusal == Refusal::kWriteProtectedFile) dlstest::WriteBytes(target, before);
  ListenerHub hub;
  DlsDocument document(hub, nullptr);
  ASSERT_TRUE(document.Open(ToWx(opened.c_str())));
  document.SetInfo(DLS_COLLECTION, 2, "a change that cannot be saved", 0, -1, -1, -1);
  // The permissions change only now, because the files had to be created and opened first. Read
  // and execute rights on the folder still let the test list it and read the files in it.
  if (c.refusal == Refusal::kReadOnlyFolder) {
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  } else if (c.refusal == Refusal::kWriteProtectedFile) {
    std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
  }
  const size_t entries = CountEntries(folder);

  std::string failure;
  {
    // The limit lives in its own block and ends before the checks, so it affects the save alone.
    // The optional creates it for one kind of refusal only. 100 bytes is too little for this
    // collection, whose wave of 100 16-bit samples alone takes 200.
    std::optional<FileSizeLimit> limit;
    if (c.refusal == Refusal::kFileSizeLimit) limit.emplace(100);
    failure = FailureText([&] { document.Save(ToWx(target.c_str()), false); });
  }

  EXPECT_EQ(failure, "The " + target + " could not be saved.\n" + c.reason);
  EXPECT_TRUE(document.IsModified());
  EXPECT_EQ(ToUtf8(document.GetFileName().GetFullPath()), opened);
  EXPECT_EQ(dlstest::ReadBytes(opened), original);
  if (c.saveAs && c.refusal == Refusal::kWriteProtectedFile) {
    EXPECT_EQ(dlstest::ReadBytes(target), before);
  }
  // The count was taken after the setup, so only the save itself can have changed it.
  EXPECT_EQ(CountEntries(folder), entries) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Files, DlsDocumentRefusedSave,
    testing::Values(RefusedSaveCase{"SaveIntoReadOnlyFolder", false, Refusal::kReadOnlyFolder,
                                    "You are not allowed to write there."},
                    RefusedSaveCase{"SaveAsIntoReadOnlyFolder", true, Refusal::kReadOnlyFolder,
                                    "You are not allowed to write there."},
                    RefusedSaveCase{"SaveBeyondAFileSizeLimit", false, Refusal::kFileSizeLimit,
                                    "The file is larger than the disk or the system allows."},
                    RefusedSaveCase{"SaveAsBeyondAFileSizeLimit", true, Refusal::kFileSizeLimit,
                                    "The file is larger than the disk or the system allows."},
                    RefusedSaveCase{"SaveOverAWriteProtectedFile", false,
                                    Refusal::kWriteProtectedFile, "The file is write-protected."},
                    RefusedSaveCase{"SaveAsOverAWriteProtectedFile", true,
                                    Refusal::kWriteProtectedFile, "The file is write-protected."}),
    [](const testing::TestParamInfo<RefusedSaveCase>& info) { return info.param.name; });

// A refused save leaves the collection open as it was: Save As to another
// name in the same folder writes a file that every reader loads.
TEST(DlsDocumentWriteProtectedFile, SaveAsToAnotherNameStillWorks) {
  if (RanAsNobody()) return;
  TempFolder temp;
  CollectionBuilder builder;
  builder.AddWave(100);
  builder.AddRegion(builder.AddInstrument(0, 1), 0);
  const std::string opened = temp.File("protected.dls");
  dlstest::WriteBytes(opened, builder.Image());
  // Only reading is allowed: Open still works, and saving back to the same file is refused.
  std::filesystem::permissions(opened, std::filesystem::perms::owner_read);
  ListenerHub hub;
  DlsDocument document(hub, nullptr);
  ASSERT_TRUE(document.Open(ToWx(opened.c_str())));
  document.SetInfo(DLS_COLLECTION, 2, "kept under another name", 0, -1, -1, -1);
  // Only the fact of the refusal matters here, since the message has its own cases above.
  EXPECT_NE(FailureText([&] { document.Save(wxString(), false); }), "no exception");

  const std::string other = temp.File("other.dls");
  // The folder is still writable, so another name in it succeeds. The edit made before the refusal
  // must not be lost, and the document moves on to the new file.
  EXPECT_TRUE(document.Save(ToWx(other.c_str()), false));

  EXPECT_EQ(ToUtf8(document.GetFileName().GetFullPath()), other);
  EXPECT_FALSE(document.IsModified());
  EXPECT_EQ(peers::Refusals(other), "");
  // The collection is encoded again for comparison: the protected file must hold the bytes it
  // started with, without the edit.
  EXPECT_EQ(dlstest::ReadBytes(opened), builder.Image());
}

// A folder of the system's that exists but takes no new file (the kernel
// says "no such file" there) is not called missing.
TEST(DlsDocumentSystemFolder, SaveAsIntoProcSaysTheFolderTakesNoNewFiles) {
  TempFolder temp;
  CollectionBuilder builder;
  builder.AddWave(10);
  const std::string opened = temp.File("old.dls");
  dlstest::WriteBytes(opened, builder.Image());
  ListenerHub hub;
  DlsDocument document(hub, nullptr);
  ASSERT_TRUE(document.Open(ToWx(opened.c_str())));

  // The kernel refuses new files in /proc to every user, root included, so this test needs no
  // change of user. The folder exists, which is why the message must differ from the one for a
  // missing folder.
  EXPECT_EQ(FailureText([&] { document.Save("/proc/new.dls", false); }),
            "The /proc/new.dls could not be saved.\nThe folder does not take new files.");
  EXPECT_EQ(ToUtf8(document.GetFileName().GetFullPath()), opened);
  EXPECT_FALSE(std::filesystem::exists("/proc/new.dls"));
}

// A small file system of its own, mounted while alive (root only).
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::filesystem::path& folder) : m_folder(folder) {
    std::filesystem::create_directory(folder);
    // 64 KiB is small enough to fill at once and still has room for the test collection. The
    // single quotes keep a path with spaces together in the shell.
    const std::string command = "mount -t tmpfs -o size=64k tmpfs '" + folder.string() + "'";
    // A failed mount is only remembered: Mounted lets the test stop there, and the destructor then
    // does not unmount anything.
    m_mounted = std::system(command.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (!m_mounted) return;
    const int status = std::system(("umount '" + m_folder.string() + "'").c_str());
    EXPECT_EQ(status, 0) << "the small file system stays mounted";
  }
  // A copy would unmount the same folder a second time.
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Mounted() const { return m_mounted; }
  // Takes every byte left.
  void Fill() const {
    // Writes blocks of 4096 bytes until one fails. Flushing after each block hands it to the
    // kernel at once, so a full disk ends the loop instead of staying hidden in the stream's
    // buffer.
    std::FILE* filler = std::fopen((m_folder / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::vector<char> block(4096, 0);
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }

 private:
  std::filesystem::path m_folder;
  bool m_mounted = false;
};

TEST(DlsDocumentFullDisk, SaveOntoAFullFileSystemSaysSoAndKeepsEverything) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root (CI runs as root)";
  TempFolder temp;
  // Declared after temp, so it is destroyed first and the file system is unmounted before the
  // temporary folder goes.
  const SmallFileSystem disk(temp.File("disk"));
  ASSERT_TRUE(disk.Mounted()) << "no tmpfs could be mounted";
  CollectionBuilder builder;
  builder.AddWave(100);
  const Bytes original = builder.Image();
  const std::string path = temp.File("disk/old.dls");
  dlstest::WriteBytes(path, original);
  ListenerHub hub;
  DlsDocument document(hub, nullptr);
  ASSERT_TRUE(document.Open(ToWx(path.c_str())));
  document.SetInfo(DLS_COLLECTION, 2, "a change that does not fit", 0, -1, -1, -1);
  // The disk is filled only after the file is written and opened. The entries are counted after
  // that, so the filler file is in both counts.
  disk.Fill();
  const size_t entries = CountEntries(temp.File("disk"));

  EXPECT_EQ(FailureText([&] { document.Save(wxString(), false); }),
            "The " + path + " could not be saved.\nThere is not enough space on the disk.");

  EXPECT_TRUE(document.IsModified());
  EXPECT_EQ(ToUtf8(document.GetFileName().GetFullPath()), path);
  EXPECT_EQ(dlstest::ReadBytes(path), original);
  EXPECT_EQ(CountEntries(temp.File("disk")), entries) << "a file was left behind";
}

// Exports the third instrument whole and then its second region alone, and decodes both files to
// see that each carries the waves it needs and no others.
TEST_F(DlsDocumentFiles, ExportWritesAnInstrumentOrOneRegionWithItsWaves) {
  CollectionBuilder builder;
  BuildMixed(builder, false);
  m_document.Open(ToWx(Write("source.dls", builder).c_str()));
  const std::string instrumentPath = m_folder.File("instrument.dls");
  const std::string regionPath = m_folder.File("region.dls");
  // The region's target already holds other bytes, so that export also has to replace an existing
  // file.
  dlstest::WriteBytes(regionPath, Bytes{'o', 'l', 'd'});

  EXPECT_TRUE(m_document.ExportItem(ToWx(instrumentPath.c_str()), 0, 2, -1));
  EXPECT_TRUE(m_document.ExportItem(ToWx(regionPath.c_str()), 0, 2, 1));

  auto decode = [](const std::string& path) {
    const Bytes image = dlstest::ReadBytes(path);
    return cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr);
  };
  cDlsRoot* instrument = decode(instrumentPath);
  ASSERT_NE(instrument, nullptr);
  u32 regions = 0;
  cDlsIns_GetRegionCount(cDls_GetInstrumentList(instrument, 0), &regions);
  EXPECT_EQ(regions, 3u);
  // Index 2 is there and index 3 is not, so the file holds three waves: those of the instrument's
  // regions, without the wave that only the first instrument uses.
  EXPECT_NE(cDls_GetWaveList(instrument, 2), nullptr);
  EXPECT_EQ(cDls_GetWaveList(instrument, 3), nullptr);
  // The decoded collections belong to the test and not to the document, so it deletes them itself.
  cDls_Delete(instrument);
  cDlsRoot* region = decode(regionPath);
  ASSERT_NE(region, nullptr);
  cDlsIns_GetRegionCount(cDls_GetInstrumentList(region, 0), &regions);
  EXPECT_EQ(regions, 1u);
  EXPECT_NE(cDls_GetWaveList(region, 0), nullptr);
  EXPECT_EQ(cDls_GetWaveList(region, 1), nullptr);
  cDls_Delete(region);
  // An export is neither an edit nor a save, so the flag stays as Open left it.
  EXPECT_FALSE(m_document.IsModified());
}

TEST_F(DlsDocumentFiles, ExportOfAMissingItemWritesNothing) {
  CollectionBuilder builder;
  BuildMixed(builder, false);
  m_document.Open(ToWx(Write("source.dls", builder).c_str()));
  const std::string path = m_folder.File("kept.dls");
  dlstest::WriteBytes(path, Bytes{'o', 'l', 'd'});

  // The collection has instruments 0 to 2, so 3 is one past the end, as is region 2 of the first
  // instrument, which has two. The last call names no instrument at all.
  EXPECT_FALSE(m_document.ExportItem(ToWx(path.c_str()), 0, 3, -1));
  EXPECT_FALSE(m_document.ExportItem(ToWx(path.c_str()), 0, 1, 0));  // no regions
  EXPECT_FALSE(m_document.ExportItem(ToWx(path.c_str()), 0, 0, 2));
  EXPECT_FALSE(m_document.ExportItem(ToWx(path.c_str()), 0, -1, -1));

  // A missing item is reported by the return value, and the existing target must not have been
  // emptied before that was found out.
  EXPECT_EQ(dlstest::ReadBytes(path), (Bytes{'o', 'l', 'd'}));
}

TEST_F(DlsDocumentFiles, ExportIntoAMissingFolderThrowsAndCreatesNothing) {
  CollectionBuilder builder;
  BuildMixed(builder, false);
  m_document.Open(ToWx(Write("source.dls", builder).c_str()));
  const std::string path = m_folder.File("nowhere/instrument.dls");

  // The item itself exists, so the failure comes from the target alone, and it is thrown with a
  // reason instead of returned as false.
  EXPECT_EQ(FailureText([&] { m_document.ExportItem(ToWx(path.c_str()), 0, 0, -1); }),
            "The " + path + " could not be written.\nThe folder does not exist.");
  // The missing folder must not be created along the way.
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("nowhere")));
}

}  // namespace
