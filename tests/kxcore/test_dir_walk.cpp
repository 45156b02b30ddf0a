// Directory enumeration and tree walks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "kxcore/kxDir.h"
#include "log_capture.h"

namespace fs = std::filesystem;

namespace {

// a.txt, b.dat, .hidden, sub/ (c.txt, .hdir/ (h.txt)), empty/
class DirFixture : public testing::Test {
 protected:
  // Runs before each test on a new temporary folder, so files added by one test don't appear in
  // another. Creating sub/.hdir creates sub as well.
  void SetUp() override {
    tmp.Write("a.txt", "");
    tmp.Write("b.dat", "");
    tmp.Write(".hidden", "");
    fs::create_directories(tmp.File("sub/.hdir"));
    fs::create_directories(tmp.File("empty"));
    tmp.Write("sub/c.txt", "");
    tmp.Write("sub/.hdir/h.txt", "");
  }

  // GetFirst fixes the pattern and flags, and GetNext carries on with them. A set is returned
  // because the order of directory entries depends on the file system.
  std::set<std::string> List(const kxString& spec, int32 flags) {
    kxDir dir(tmp.Path().c_str());
    std::set<std::string> names;
    kxString name;
    for (bool more = dir.GetFirst(&name, spec, flags); more; more = dir.GetNext(&name)) {
      names.insert(name.c_str());
    }
    return names;
  }

  TempFolder tmp;
};

using Names = std::set<std::string>;

TEST_F(DirFixture, EnumerationFiltersByKindAndPattern) {
  struct Case {
    const char* spec;
    int32 flags;
    Names names;
  };
  // The flags choose the kinds and the pattern narrows the names. Hidden entries need their own
  // flag even when the pattern fits them, the dot entries appear just along with directories, and
  // no flags at all select nothing.
  const Case cases[] = {
      {"", kxDIR_FILES, {"a.txt", "b.dat"}},
      {"*.*", kxDIR_FILES | kxDIR_HIDDEN, {"a.txt", "b.dat", ".hidden"}},
      {"", kxDIR_DIRS, {"sub", "empty"}},
      {"", kxDIR_DIRS | kxDIR_DOTS, {"sub", "empty", ".", ".."}},
      {"", kxDIR_FILES | kxDIR_DOTS, {"a.txt", "b.dat"}},
      {"*.txt", kxDIR_FILES | kxDIR_DIRS, {"a.txt"}},
      {"s*", kxDIR_FILES | kxDIR_DIRS, {"sub"}},
      {"*", 0, {}},
      {"*.none", kxDIR_FILES, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(List(c.spec, c.flags), c.names) << c.spec << " " << c.flags;
  }
}

TEST_F(DirFixture, QueriesAndNames) {
  // The trailing slash is dropped from the stored name, so it compares equal to the plain path.
  kxDir dir((tmp.Path() + "/").c_str());
  EXPECT_TRUE(dir.IsOpened());
  EXPECT_EQ(std::string(dir.GetName().c_str()), tmp.Path());
  EXPECT_TRUE(dir.HasFiles("*.dat"));
  EXPECT_FALSE(dir.HasFiles("*.none"));
  EXPECT_TRUE(dir.HasSubDirs());
  EXPECT_FALSE(kxDir(tmp.File("empty").c_str()).HasFiles());
  EXPECT_TRUE(kxDir::Exists(tmp.Path().c_str()));
  // A path that exists but is a plain file doesn't count as a directory.
  EXPECT_FALSE(kxDir::Exists(tmp.File("a.txt").c_str()));
  kxDir copy(dir);
  EXPECT_EQ(std::string(copy.GetName().c_str()), tmp.Path());
  kxDir closed;
  EXPECT_FALSE(closed.IsOpened());
  EXPECT_TRUE(closed.GetName().IsEmpty());
  // Assignment opens a closed object on the same directory, as copying does.
  closed = dir;
  EXPECT_TRUE(closed.HasSubDirs());
}

// Opening doesn't look at the disk, so IsOpened says nothing about whether the directory exists.
// The failure comes with the first enumeration, which returns false and logs a message.
TEST_F(DirFixture, MissingDirectoryOpensButFailsToEnumerate) {
  kxDir dir(tmp.File("missing").c_str());
  EXPECT_TRUE(dir.IsOpened());
  kxString name;
  LogCapture log;
  EXPECT_FALSE(dir.GetFirst(&name));
  EXPECT_NE(log.Take().find("Can not enumerate files in directory"), std::string::npos);
}

// Enumerating without a directory returns false and logs the reason; it doesn't crash, even when
// GetNext is called without a successful GetFirst.
TEST_F(DirFixture, UnopenedDirectoryFailsItsChecks) {
  kxDir dir;
  kxString name;
  LogCapture log;
  EXPECT_FALSE(dir.GetFirst(&name));
  EXPECT_FALSE(dir.GetNext(&name));
  EXPECT_NE(log.Take().find("must kxDir::Open() first"), std::string::npos);
}

// Records the walk; stops or skips as told.
class Recorder : public kxDirTraverser {
 public:
  kxDirTraverseResult OnFile(const kxString& name) override {
    files.push_back(name.c_str());
    // The name is stored and counted before the comparison, so the file that stops the walk is
    // recorded too. Counts start at 1, so the default of -1 doesn't stop anything.
    return ++fileCalls == stopAtFile ? kxDIR_STOP : kxDIR_CONTINUE;
  }
  kxDirTraverseResult OnDir(const kxString& name) override {
    dirs.push_back(name.c_str());
    // Callbacks receive full paths, so just the last component is compared. IGNORE skips that
    // directory's contents and lets the walk go on.
    return fs::path(name.c_str()).filename() == skipDir ? kxDIR_IGNORE : kxDIR_CONTINUE;
  }

  std::vector<std::string> files;
  std::vector<std::string> dirs;
  int fileCalls = 0;
  int stopAtFile = -1;
  std::string skipDir;
};

TEST_F(DirFixture, TraverseWalksSubdirectoriesFirst) {
  Recorder recorder;
  kxDir dir(tmp.Path().c_str());
  // The pattern applies to files: directories are entered and reported although none matches
  // *.txt. The default flags also cover hidden ones, which is how h.txt is reached.
  EXPECT_EQ(dir.Traverse(recorder, "*.txt"), 3u);
  const std::vector<std::string> expected = {tmp.File("sub/.hdir/h.txt"), tmp.File("sub/c.txt"),
                                             tmp.File("a.txt")};
  // The file order is fixed because each directory has at most one match and its subdirectories
  // come before its own files. The order of sibling directories isn't fixed, so those are compared
  // as a set.
  EXPECT_EQ(recorder.files, expected);
  EXPECT_EQ(Names(recorder.dirs.begin(), recorder.dirs.end()),
            (Names{tmp.File("sub"), tmp.File("empty"), tmp.File("sub/.hdir")}));
}

TEST_F(DirFixture, TraverseFlagsAndCallbackResults) {
  kxDir dir(tmp.Path().c_str());
  Recorder topOnly;
  // Without the directory flag the walk stays at the top level, and without the hidden flag
  // .hidden is left out, which leaves two files.
  EXPECT_EQ(dir.Traverse(topOnly, "", kxDIR_FILES), 2u);
  EXPECT_TRUE(topOnly.dirs.empty());

  Recorder skipping;
  skipping.skipDir = "sub";
  // With sub skipped, the three top-level files remain; empty is entered but adds none.
  EXPECT_EQ(dir.Traverse(skipping, "", kxDIR_FILES | kxDIR_DIRS | kxDIR_HIDDEN), 3u);

  for (int i = 0; i < 5; ++i) tmp.Write("empty/f" + std::to_string(i), "");
  kxDir five(tmp.File("empty").c_str());
  Recorder stopping;
  stopping.stopAtFile = 3;
  // The third callback asks to stop, and that file isn't counted, so the result is 2 after three
  // calls.
  EXPECT_EQ(five.Traverse(stopping), 2u);
  EXPECT_EQ(stopping.fileCalls, 3);

  kxDir closed;
  Recorder none;
  LogCapture log;
  // An unopened directory gives 0, with no callback made.
  EXPECT_EQ(closed.Traverse(none), 0u);
  log.Take();
  EXPECT_TRUE(none.files.empty() && none.dirs.empty());
}

TEST(DirLinks, WalkThroughALinkLoopEnds) {
  TempFolder tmp;
  fs::create_directories(tmp.File("a/b"));
  tmp.Write("a/b/f.txt", "");
  fs::create_directory_symlink(tmp.File("a"), tmp.File("a/b/up"));
  // A relative link target is resolved from the link's own directory, so self leads back to a, as
  // up does from further down. Entering a directory already on the current path would repeat
  // without end.
  fs::create_directory_symlink(".", tmp.File("a/self"));
  Recorder recorder;
  kxDir dir(tmp.Path().c_str());
  // The loop links add nothing to the count either: one real file is reported, once.
  EXPECT_EQ(dir.Traverse(recorder), 1u);
  EXPECT_EQ(recorder.files, std::vector<std::string>{tmp.File("a/b/f.txt")});
}

TEST(DirLinks, LinkedDirectoryOutsideTheChainIsWalkedAndBrokenLinksAreFiles) {
  TempFolder tmp;
  fs::create_directories(tmp.File("real"));
  fs::create_directories(tmp.File("top"));
  tmp.Write("real/r.txt", "");
  // The target lies beside top, not above it, so following the link can't loop. Files found there
  // are reported under the link's path, not the real one.
  fs::create_directory_symlink(tmp.File("real"), tmp.File("top/link"));
  // A link whose target is missing can't be entered, so it is reported as a file. It comes last
  // because files follow subdirectories.
  fs::create_symlink(tmp.File("nowhere"), tmp.File("top/broken"));
  Recorder recorder;
  kxDir dir(tmp.File("top").c_str());
  EXPECT_EQ(dir.Traverse(recorder), 2u);
  EXPECT_EQ(recorder.files,
            (std::vector<std::string>{tmp.File("top/link/r.txt"), tmp.File("top/broken")}));
}

}  // namespace
