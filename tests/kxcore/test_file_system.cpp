// File-system operations on names: existence, directories, temporary files,
// copying, renaming and file times, in private temporary folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "TempFolder.h"
#include "kxcore/kxException.h"
#include "kxcore/kxFileName.h"
#include "log_capture.h"

namespace fs = std::filesystem;

namespace {

// Uses the stored length instead of searching for the NUL, so the comparison covers the whole
// string.
std::string Str(const kxString& s) { return std::string(s.c_str(), s.Length()); }

// The creation time of a file as the file system reports it, when it keeps
// one.
struct BirthTime {
  // False when the query fails or the file system reports no creation time; ms is then 0 and
  // carries no meaning.
  bool kept;
  // Milliseconds since the epoch, the unit in which the tests compare it with
  // kxDateTime::GetValue.
  int64_t ms;
};

// Asks the kernel directly, which gives the tests a reference that does not go through the
// functions they check.
BirthTime BirthTimeOf(const std::string& path) {
  struct statx info;
  // The call can succeed without supplying a creation time, so the returned mask has to be tested
  // too; the stx_btime field may be read only when its bit is set.
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 ||
      (info.stx_mask & STATX_BTIME) == 0) {
    return {false, 0};
  }
  // The seconds are widened before the multiplication, and the nanoseconds are cut down to whole
  // milliseconds: 2 s and 345678901 ns give 2345.
  return {true, int64_t(info.stx_btime.tv_sec) * 1000 + info.stx_btime.tv_nsec / 1000000};
}

// The mask removes the file type bits and keeps the permissions with the set-id and sticky bits,
// so results compare directly with octal modes such as 0640. A failed stat gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The two queries exclude each other: kxFileExists refuses a directory and kxPathExists refuses a
// regular file. Surplus slashes at the end do not matter, and a null path counts as missing.
TEST(Existence, FilesAndDirectoriesAreTellApart) {
  TempFolder tmp;
  const std::string file = tmp.Write("f.txt", "x");
  EXPECT_TRUE(kxFileExists(file.c_str()));
  EXPECT_FALSE(kxFileExists(tmp.Path().c_str()));
  EXPECT_TRUE(kxPathExists(tmp.Path().c_str()));
  EXPECT_TRUE(kxPathExists((tmp.Path() + "//").c_str()));
  EXPECT_FALSE(kxPathExists(file.c_str()));
  EXPECT_FALSE(kxPathExists(nullptr));
  EXPECT_TRUE(kxFileName(file.c_str()).FileExists());
  // DirName reads the whole text as a directory; the plain constructor would take its last
  // component as a file name.
  EXPECT_TRUE(kxFileName::DirName(tmp.Path().c_str()).DirExists());
  EXPECT_FALSE(kxFileName::FileExists(tmp.File("missing").c_str()));
}

// Plain Mkdir makes one level and fails while a and b are missing. With kxPATH_MKDIR_FULL the
// missing parents are made first, and a directory that already exists counts as success.
TEST(Directories, FullMkdirCreatesEveryMissingLevel) {
  TempFolder tmp;
  const std::string deep = tmp.File("a/b/c");
  EXPECT_FALSE(kxFileName::Mkdir(deep.c_str()));  // the parents are missing
  EXPECT_TRUE(kxFileName::Mkdir(deep.c_str(), 0777, kxPATH_MKDIR_FULL));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(kxFileName::Mkdir(deep.c_str(), 0777, kxPATH_MKDIR_FULL));  // already there
  // Removes the last level, c, and leaves a and b in place, which is why removing a fails below:
  // it still contains b.
  EXPECT_TRUE(kxFileName::Rmdir(deep.c_str()));
  EXPECT_FALSE(fs::exists(deep));
  EXPECT_FALSE(kxFileName::Rmdir(tmp.File("a").c_str()));  // not empty
}

// A regular file occupies the first level, so the levels beneath it cannot be made. The call has
// to report that level and give up there instead of logging a failure for each deeper one.
TEST(Directories, FullMkdirStopsAtAFileWhereAFolderIsExpected) {
  TempFolder tmp;
  tmp.Write("file", "");
  LogCapture log;
  EXPECT_FALSE(kxFileName::Mkdir(tmp.File("file/x/y").c_str(), 0777, kxPATH_MKDIR_FULL));
  const std::string logged = log.Take();
  EXPECT_NE(logged.find("Directory '" + tmp.Path() + "/file' couldn't be created"),
            std::string::npos);
  // The closing quote belongs to the search text: it would match a message about the level file/x,
  // which must not have been tried.
  EXPECT_EQ(logged.find("file/x'"), std::string::npos);
}

TEST(Directories, TooLongNamesFail) {
  TempFolder tmp;
  // Longer than the 255 bytes that common Linux file systems allow for one name, so creation fails
  // even though the parent folder exists.
  const std::string longName(300, 'n');
  LogCapture log;
  EXPECT_FALSE(kxMkdir(tmp.File(longName).c_str()));
  EXPECT_NE(log.Take().find("couldn't be created"), std::string::npos);
  // A temporary name built on such a prefix cannot be created either, and the failure shows as an
  // empty result.
  EXPECT_FALSE(kxFileName::CreateTempFileName(tmp.File(longName).c_str()).Length() > 0);
}

TEST(CurrentDirectory, IsReadAndChanged) {
  TempFolder tmp;
  // The current directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  const kxString before = kxGetCwd();
  EXPECT_TRUE(kxSetWorkingDirectory(tmp.Path().c_str()));
  // The system reports the directory with symbolic links resolved, so the expected path is made
  // canonical in case the temporary folder is reached through a link.
  EXPECT_EQ(Str(kxFileName::GetCwd()), fs::canonical(tmp.Path()).string());
  kxFileName here;
  here.AssignCwd();
  EXPECT_TRUE(here.IsDir());
  EXPECT_EQ(Str(here.GetPath()), fs::canonical(tmp.Path()).string());
  // With a null buffer the function allocates the result itself; the caller owns it and must
  // release it with delete[].
  char* owned = kxGetWorkingDirectory(nullptr, 4096);
  EXPECT_EQ(std::string(owned), fs::canonical(tmp.Path()).string());
  delete[] owned;
  // Four bytes cannot hold the path, so the call must log an error and leave an empty string in
  // the buffer instead of a truncated path.
  char small[4];
  LogCapture log;
  EXPECT_STREQ(kxGetWorkingDirectory(small, sizeof small), "");
  EXPECT_NE(log.Take().find("Failed to get the working directory"), std::string::npos);
  EXPECT_FALSE(kxFileName::SetCwd(tmp.File("missing").c_str()));
  EXPECT_TRUE(kxFileName::SetCwd(before));
}

TEST(TemporaryFiles, AreCreatedBesideThePrefixAndHandOverTheirDescriptor) {
  TempFolder tmp;
  // Starts invalid, so the check below proves that the call stored a descriptor.
  int fd = -1;
  const kxString name = kxFileName::CreateTempFileName(tmp.File("data.cfg").c_str(), &fd);
  ASSERT_FALSE(name.IsEmpty());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Str(kxFileName(name).GetPath()), tmp.Path());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(Str(kxFileName(name).GetName()).rfind("data", 0), 0u);
  // The descriptor arrives open for writing and belongs to the caller, who has to close it.
  EXPECT_EQ(write(fd, "abc", 3), 3);
  EXPECT_EQ(close(fd), 0);
  EXPECT_EQ(TempFolder::Read(Str(name)), "abc");
  // The file is readable and writable by its owner alone.
  EXPECT_EQ(ModeOf(Str(name)), 0600u);

  // The same prefix must lead to a new name while the first file exists. The file is created even
  // when no descriptor is asked for, so the name is already taken on disk when the call returns.
  const kxString second = kxFileName::CreateTempFileName(tmp.File("data.cfg").c_str());
  EXPECT_NE(Str(second), Str(name));
  EXPECT_TRUE(fs::exists(Str(second)));
}

TEST(TemporaryFiles, WithoutFolderGoToTheTemporaryFolder) {
  const kxString name = kxFileName::CreateTempFileName("kxpfx");
  ASSERT_FALSE(name.IsEmpty());
  EXPECT_EQ(fs::path(Str(name)).parent_path(), fs::temp_directory_path().lexically_normal());
  // This file lies outside any TempFolder, so the test removes it itself.
  EXPECT_TRUE(kxRemoveFile(name));
}

TEST(TemporaryFiles, FailureLeavesTheNameCleared) {
  TempFolder tmp;
  // Begins as a valid name, so IsOk turning false shows that the failed assignment cleared it.
  kxFileName fn("/some/thing");
  LogCapture log;
  fn.AssignTempFileName(tmp.File("missing/dir/p").c_str());
  EXPECT_NE(log.Take().find("Failed to create a temporary file name"), std::string::npos);
  EXPECT_FALSE(fn.IsOk());
}

TEST(CopyAndRename, CopyKeepsContentAndPermissions) {
  TempFolder tmp;
  const std::string src = tmp.Write("src", "payload");
  // Set explicitly so the result does not depend on the umask, and different from the 0600 of a
  // temporary file, so a copy that kept the temporary mode would be noticed.
  chmod(src.c_str(), 0640);
  EXPECT_TRUE(kxCopyFile(src.c_str(), tmp.File("dst").c_str(), false));
  EXPECT_EQ(TempFolder::Read(tmp.File("dst")), "payload");
  EXPECT_EQ(ModeOf(tmp.File("dst")), 0640u);

  tmp.Write("dst", "old");
  LogCapture log;
  // With false as the last argument an existing destination makes the copy fail and keeps its
  // content; with true it is replaced.
  EXPECT_FALSE(kxCopyFile(src.c_str(), tmp.File("dst").c_str(), false));
  EXPECT_NE(log.Take().find("Failed to copy the file"), std::string::npos);
  EXPECT_EQ(TempFolder::Read(tmp.File("dst")), "old");
  EXPECT_TRUE(kxCopyFile(src.c_str(), tmp.File("dst").c_str(), true));
  EXPECT_EQ(TempFolder::Read(tmp.File("dst")), "payload");
  EXPECT_EQ(fs::directory_iterator(tmp.Path()) == fs::directory_iterator(), false);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.Path())) ++entries;
  EXPECT_EQ(entries, 2u);  // no temporary file left behind
}

// Covers a missing source, a folder as source, a rename from a missing source and a destination in
// a missing folder. None of them may change dst, which is the target of the first three and the
// source of the last.
TEST(CopyAndRename, FailuresLeaveTheDestinationAlone) {
  TempFolder tmp;
  tmp.Write("dst", "old");
  LogCapture log;
  EXPECT_FALSE(kxCopyFile(tmp.File("missing").c_str(), tmp.File("dst").c_str()));
  EXPECT_FALSE(kxCopyFile(tmp.Path().c_str(), tmp.File("dst").c_str()));
  EXPECT_FALSE(kxRenameFile(tmp.File("missing").c_str(), tmp.File("dst").c_str()));
  EXPECT_FALSE(kxCopyFile(tmp.File("dst").c_str(), tmp.File("no/such/dir/f").c_str()));
  log.Take();
  EXPECT_EQ(TempFolder::Read(tmp.File("dst")), "old");
}

TEST(CopyAndRename, CopyOntoAFolderFailsAndLeavesNoTemporaryFile) {
  TempFolder tmp;
  const std::string src = tmp.Write("src", "payload");
  // A regular file cannot be renamed over a directory, so the copy fails even though overwriting
  // is allowed.
  fs::create_directory(tmp.File("dir"));
  LogCapture log;
  EXPECT_FALSE(kxCopyFile(src.c_str(), tmp.File("dir").c_str(), true));
  // One failure, not a chain of copies retrying the rename.
  const std::string logged = log.Take();
  const size_t first = logged.find("Failed to copy the file");
  // Must stop the test here: npos + 1 wraps round to 0, and the next search would start from the
  // beginning again.
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(logged.find("Failed to copy the file", first + 1), std::string::npos);
  EXPECT_TRUE(fs::is_empty(tmp.File("dir")));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.Path())) ++entries;
  EXPECT_EQ(entries, 2u);  // src and dir only
}

// Rename replaces the target without being asked to, unlike kxCopyFile with false. The second
// removal fails because the first one has already taken the file away.
TEST(CopyAndRename, RenameReplacesAnExistingFile) {
  TempFolder tmp;
  const std::string from = tmp.Write("from", "new");
  tmp.Write("to", "old");
  EXPECT_TRUE(kxRenameFile(from.c_str(), tmp.File("to").c_str()));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(TempFolder::Read(tmp.File("to")), "new");
  EXPECT_TRUE(kxRemoveFile(tmp.File("to").c_str()));
  EXPECT_FALSE(kxRemoveFile(tmp.File("to").c_str()));
  EXPECT_FALSE(kxRemoveFile(tmp.Path().c_str()));  // never a directory
}

TEST(FileTimes, AreReadAndSet) {
  TempFolder tmp;
  const std::string file = tmp.Write("f", "x");
  kxFileName fn(file.c_str());
  // Both values have a part below one second, 123 and 456 ms, so a loss of precision in writing or
  // reading would show.
  const kxDateTime access(int64_t(1000000000123));
  const kxDateTime modified(int64_t(1200000000456));
  EXPECT_TRUE(fn.SetTimes(&access, &modified, nullptr));
  // The 5 is a marker: if the file system keeps no creation time, it must still be there after the
  // call.
  kxDateTime gotAccess, gotModified, created(int64_t(5));
  EXPECT_TRUE(fn.GetTimes(&gotAccess, &gotModified, &created));
  EXPECT_EQ(gotAccess.GetValue(), access.GetValue());
  EXPECT_EQ(gotModified.GetValue(), modified.GetValue());
  const BirthTime birth = BirthTimeOf(file);
  EXPECT_EQ(created.GetValue(), birth.kept ? birth.ms : 5);  // unchanged where none is kept
  EXPECT_EQ(fn.GetModificationTime().GetValue(), modified.GetValue());
  // This function answers in whole seconds, so 1200000000456 ms becomes 1200000000.
  EXPECT_EQ(kxFileModificationTime(file.c_str()), 1200000000);

  const kxDateTime later(int64_t(1300000000000));
  // A null pointer means that time is kept, which reading the access time back confirms.
  EXPECT_TRUE(fn.SetTimes(nullptr, &later, nullptr));  // access left as it was
  EXPECT_TRUE(fn.GetTimes(&gotAccess, nullptr, nullptr));
  EXPECT_EQ(gotAccess.GetValue(), access.GetValue());

  const int64_t before = kxDateTime::UNow().GetValue();
  EXPECT_TRUE(fn.Touch());
  // Allows a second of slack, since file timestamps may come from a coarser clock than the one
  // read into before.
  EXPECT_GE(fn.GetModificationTime().GetValue(), before - 1000);
}

// A file made now reports a creation time of now, whatever its access and
// modification times are set to, on every file system here that keeps one.
TEST(FileTimes, CreationTimeIsReadWhereTheFileSystemKeepsIt) {
  TempFolder tmp;
  // Two places, because the temporary folder and the shared memory mount may be on different file
  // systems and only one of them may keep creation times.
  const std::string folders[] = {tmp.Path(), "/dev/shm"};
  int kept = 0;
  for (const std::string& folder : folders) {
    // The process id keeps test runs going on at the same time from using the same file in the
    // shared folder.
    const std::string file = folder + "/kx-creation-" + std::to_string(getpid());
    const int64_t before = kxDateTime::UNow().GetValue();
    { std::ofstream(file) << "x"; }
    const int64_t after = kxDateTime::UNow().GetValue();
    kxFileName fn(file.c_str());
    // Far from the present, so a creation time wrongly taken from the access or modification time
    // would fall outside the window from before to after.
    const kxDateTime old(int64_t(1200000000456));
    EXPECT_TRUE(fn.SetTimes(&old, &old, nullptr)) << folder;
    kxDateTime created(int64_t(5));
    EXPECT_TRUE(fn.GetTimes(nullptr, nullptr, &created)) << folder;
    const BirthTime birth = BirthTimeOf(file);
    // Removed before the skip below, so the file goes away in both cases; everything needed from
    // it has been read by now.
    fs::remove(file);
    if (!birth.kept) continue;
    ++kept;
    EXPECT_EQ(created.GetValue(), birth.ms) << folder;
    EXPECT_GE(created.GetValue(), before - 1000) << folder;
    EXPECT_LE(created.GetValue(), after + 1000) << folder;
  }
  // Reports a skip when nothing was compared, so the run does not look like a passed check.
  if (kept == 0) GTEST_SKIP() << "no file system here keeps creation times";
}

// The process file system keeps no creation times: the output is left as it
// was, while the other times are read.
TEST(FileTimes, CreationIsLeftUnchangedWhereNoneIsKept) {
  // Confirms the premise of the test; if a creation time were kept here, the marker check at the
  // end would mean nothing.
  ASSERT_FALSE(BirthTimeOf("/proc/self/stat").kept);
  kxFileName fn("/proc/self/stat");
  kxDateTime modified, created(int64_t(5));
  EXPECT_TRUE(fn.GetTimes(nullptr, &modified, &created));
  EXPECT_TRUE(modified.IsValid());
  EXPECT_EQ(created.GetValue(), 5);
}

TEST(FileTimes, DirectoriesAreReadButNotSet) {
  TempFolder tmp;
  kxFileName dir = kxFileName::DirName(tmp.Path().c_str());
  kxDateTime modified;
  EXPECT_TRUE(dir.GetTimes(nullptr, &modified, nullptr));
  EXPECT_TRUE(modified.IsValid());
  LogCapture log;
  // The time passed in was just read and is valid, so the refusal is due to the name being a
  // directory.
  EXPECT_FALSE(dir.SetTimes(&modified, &modified, nullptr));
  EXPECT_NE(log.Take().find("SetTimes() not implemented"), std::string::npos);
}

// Each way of asking has its own sign of failure: false from GetTimes and SetTimes, an invalid
// date from GetModificationTime and -1 from kxFileModificationTime. The marker 7 shows that a
// failed read leaves the output alone.
TEST(FileTimes, MissingFilesFailWithoutTouchingTheOutputs) {
  TempFolder tmp;
  kxFileName fn(tmp.File("missing").c_str());
  kxDateTime modified(int64_t(7));
  LogCapture log;
  EXPECT_FALSE(fn.GetTimes(nullptr, &modified, nullptr));
  EXPECT_FALSE(fn.SetTimes(&modified, &modified, nullptr));
  EXPECT_FALSE(fn.GetModificationTime().IsValid());
  const std::string logged = log.Take();
  EXPECT_NE(logged.find("Failed to retrieve file times for"), std::string::npos);
  EXPECT_NE(logged.find("Failed to modify file times for"), std::string::npos);
  EXPECT_EQ(modified.GetValue(), 7);
  EXPECT_EQ(kxFileModificationTime(tmp.File("missing").c_str()), -1);
}

// One text for the functions that take no syntax argument and accept both slashes and backslashes
// as separators.
struct TextPathCase {
  const char* caseName;
  const char* path;
  bool absolute;
  const char* dir;  // kxSplitPath
  const char* name;
  const char* ext;
  const char* pathOnly;
};

void PrintTo(const TextPathCase& c, std::ostream* out) { *out << c.caseName; }

class TextPathFunctions : public testing::TestWithParam<TextPathCase> {};

TEST_P(TextPathFunctions, SplitAndTest) {
  const TextPathCase& c = GetParam();
  EXPECT_EQ(kxIsAbsolutePath(c.path), c.absolute);
  // Filled beforehand, so a part missing from the text must be emptied by the call.
  kxString dir = "x", name = "x", ext = "x";
  kxSplitPath(c.path, &dir, &name, &ext);
  EXPECT_EQ(Str(dir), c.dir);
  EXPECT_EQ(Str(name), c.name);
  EXPECT_EQ(Str(ext), c.ext);
  EXPECT_EQ(Str(kxPathOnly(c.path)), c.pathOnly);
}

// A letter and a colon make a path absolute but do not separate anything, so c:x is absolute while
// all of it remains the name. A digit is no drive letter, so 1:\x is not absolute, though it still
// splits at the backslash.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextPathFunctions,
    testing::Values(TextPathCase{"DriveAndDottedDirectory", "C:\\dir.d\\file", true, "C:\\dir.d\\",
                                 "file", "", "C:\\dir.d"},
                    TextPathCase{"NameAndExtension", "file.txt", false, "", "file", "txt", ""},
                    TextPathCase{"SlashRoot", "/x", true, "/", "x", "", "/"},
                    TextPathCase{"BackslashRoot", "\\x", true, "\\", "x", "", "\\"},
                    TextPathCase{"DriveWithoutSeparator", "c:x", true, "", "c:x", "", ""},
                    TextPathCase{"DriveOnly", "x:", true, "", "x:", "", ""},
                    TextPathCase{"DigitIsNoDrive", "1:\\x", false, "1:\\", "x", "", "1:"},
                    TextPathCase{"LastDotStartsTheExtension", "dir\\x.y.z", false, "dir\\", "x.y",
                                 "z", "dir"},
                    TextPathCase{"Empty", "", false, "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.caseName); });

// The text is longer than the usual Linux path limit of 4096, so a fixed buffer of that size would
// cut it. These functions work on the text, and no such folder has to exist.
TEST(TextPathFunctions, LongPathsAreNotCutOff) {
  const std::string longDir = "/" + std::string(5000, 'd');
  EXPECT_EQ(Str(kxPathOnly((longDir + "/f").c_str())), longDir);
  // A std::string supplies the modifiable characters that the char overload is given; a literal
  // could not be passed that way.
  std::string writable = longDir + "/name.ext";
  EXPECT_STREQ(kxFileNameFromPath(writable.data()), "name.ext");
  EXPECT_EQ(Str(kxFileNameFromPath(kxString("/a/b.c"))), "b.c");
}

TEST(TextPathFunctions, SeparatorAtTheEnd) {
  EXPECT_TRUE(kxEndsWithPathSeparator("a/"));
  EXPECT_TRUE(kxEndsWithPathSeparator("a\\"));
  EXPECT_FALSE(kxEndsWithPathSeparator("a"));
  EXPECT_FALSE(kxEndsWithPathSeparator(""));
  EXPECT_FALSE(kxEndsWithPathSeparator(nullptr));
  LogCapture log;
  // A null path is reported in the log, and null outputs are accepted along with it.
  kxSplitPath(nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(log.Take().find("NULL file name in kxSplitPath"), std::string::npos);
}

TEST(FileRefs, LeafIsThePartAfterTheLastSeparator) {
  EXPECT_STREQ(kxFileRef(kxString("C:\\dir\\"), kxString("f.txt")).Leaf(), "f.txt");
  // The two parts are joined as they stand, with no separator added, so the caller has to end the
  // directory with one, as the line above does.
  EXPECT_EQ(Str(kxFileRef(kxString("C:\\dir"), kxString("f.txt")).Name()), "C:\\dirf.txt");
  // Where both kinds occur, the slash decides: a/b\c has the leaf b\c, although a backslash
  // separates the leaf when there is no slash.
  EXPECT_STREQ(kxFileRef(kxString("a/b\\c")).Leaf(), "b\\c");
  EXPECT_TRUE(kxFileRef(kxString("a/b")) == kxFileRef(kxString("a/b")));
  EXPECT_TRUE(kxFileRef(kxString("a/b")) != kxFileRef(kxString("a/B")));
  // An empty name and a name without any separator are treated alike: neither has a leaf, and both
  // throw the same exception with the same text.
  for (const char* name : {"", "plain"}) {
    try {
      kxFileRef(kxString(name)).Leaf();
      // Reached only if Leaf returned without throwing, which is the failure being looked for.
      ADD_FAILURE() << "no exception for '" << name << "'";
    } catch (const kxException& e) {
      EXPECT_EQ(e.ErrorCode(), int32(0x8000000D));
      EXPECT_STREQ(e.what(), "Error trying to get the leaf name of an empty kxFileRef.");
    }
  }
}

}  // namespace
