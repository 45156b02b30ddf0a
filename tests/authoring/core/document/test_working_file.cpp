// Working files live in the user's cache folder under names of their own,
// and go when their object goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DlsFixtures.h"
#include "document/WorkingFile.h"

using dls_fixtures::ScopedVariable;

namespace {

std::string Read(const wxString& path) {
  std::ifstream in(path.ToStdString(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

TEST(WorkingFile, IsWrittenInTheCacheFolderUnderAUniqueNameAndRemovedAfterwards) {
  TempFolder cache;
  ScopedVariable variable("XDG_CACHE_HOME", cache.Path());
  const auto current = std::filesystem::current_path();
  const size_t filesHere = std::distance(std::filesystem::directory_iterator(current), {});
  wxString first, second;
  {
    WorkingFile a("Playdls", ".dls"), b("Playdls", ".dls");
    EXPECT_TRUE(a.GetPath().empty());
    ASSERT_TRUE(a.Write(reinterpret_cast<const uint8_t*>("one"), 3));
    ASSERT_TRUE(b.Write(reinterpret_cast<const uint8_t*>("two"), 3));
    ASSERT_TRUE(a.Write(reinterpret_cast<const uint8_t*>("three"), 5));
    first = a.GetPath();
    second = b.GetPath();
    EXPECT_NE(first, second);
    const std::filesystem::path path(first.ToStdString());
    EXPECT_EQ(path.parent_path(), std::filesystem::path(cache.Path()) / "melvane");
    EXPECT_EQ(path.extension(), ".dls");
    EXPECT_EQ(path.filename().string().rfind("Playdls-", 0), 0u);
    EXPECT_EQ(Read(first), "three");
    EXPECT_EQ(Read(second), "two");
    const auto folder = std::filesystem::status(path.parent_path()).permissions();
    EXPECT_EQ(folder & std::filesystem::perms::all, std::filesystem::perms::owner_all);
  }
  EXPECT_FALSE(std::filesystem::exists(first.ToStdString()));
  EXPECT_FALSE(std::filesystem::exists(second.ToStdString()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(current), {}), filesHere)
      << "nothing written into the current folder";
}

TEST(WorkingFile, WithoutACacheFolderNothingIsWritten) {
  TempFolder folder;
  dls_fixtures::WriteFile(folder.File("plain"), {1});
  ScopedVariable variable("XDG_CACHE_HOME", folder.File("plain"));
  WorkingFile file("Playdls", ".dls");
  EXPECT_FALSE(file.Write(reinterpret_cast<const uint8_t*>("x"), 1));
  EXPECT_TRUE(file.GetPath().empty());
}
