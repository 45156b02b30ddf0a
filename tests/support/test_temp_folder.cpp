// The tests' temporary folder: made fresh, removed with what a test left in
// it, and never quietly replaced by the file-system root.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

TEST(TempFolder, HoldsTheTestsFilesAndGoesWithThemReadOnlyFoldersToo) {
  std::string kept;
  {
    TempFolder folder;
    kept = folder.Path();
    ASSERT_TRUE(fs::is_directory(kept));
    EXPECT_EQ(folder.File("a.bin"), kept + "/a.bin");
    EXPECT_EQ(TempFolder::Read(folder.Write("a.bin", std::string("\0x", 2))),
              std::string("\0x", 2));
    fs::create_directory(folder.File("locked"));
    folder.Write("locked/b.txt", "b");
    fs::permissions(folder.File("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  }
  EXPECT_FALSE(fs::exists(kept));
}

// The system's temporary folder is one where no folder can be made (not
// even by root): making one throws, which fails the test that asked.
TEST(TempFolder, FailsLoudlyWhenNoFolderCanBeMade) {
  const char* before = getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  setenv("TMPDIR", "/proc", 1);
  EXPECT_THROW(TempFolder(), std::system_error);
  if (before != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace
