// Configuration in the registry store: per-user keys, the machine-wide tree
// with immutable entries, paths, enumeration and deletion.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kxcore/kxRegConfig.h"
#include "log_capture.h"
#include "registry_fixture.h"

namespace {

// Lists the groups directly below the current path. The cookie carries the position from one call
// to the next and must not be changed in between.
std::vector<std::string> Groups(const kxConfigBase& config) {
  std::vector<std::string> names;
  kxString name;
  long cookie = 0;
  for (bool more = config.GetFirstGroup(name, cookie); more;
       more = config.GetNextGroup(name, cookie)) {
    names.push_back(name.c_str());
  }
  return names;
}

class RegConfigTest : public RegistryFixture {
 protected:
  // Writes through kxRegKey because the configuration's own writes go to the user's tree. An
  // ASSERT failure leaves only this helper, not the calling test.
  static void MachineValue(const char* key, const char* name, const char* text) {
    kxRegKey machine{kxString(key)};
    ASSERT_TRUE(machine.Create());
    ASSERT_TRUE(machine.SetValue(name, kxString(text)));
  }
};

TEST_F(RegConfigTest, NewStoreMakesItsRootKeyAndNothingElse) {
  kxRegConfig config("A", "V");
  EXPECT_TRUE(kxRegKey(kxString("HKCU\\Software\\V\\A")).Exists());
  // Listing the parent key shows that the vendor key is the only thing made there.
  kxRegKey software(kxString("HKCU\\Software"));
  kxString name;
  int32 index = 0;
  EXPECT_TRUE(software.GetFirstKey(name, index));
  EXPECT_STREQ(name.c_str(), "V");
  EXPECT_FALSE(software.GetNextKey(name, index));
  // Without the global flag even the machine-wide root folder must not appear.
  EXPECT_FALSE(std::filesystem::exists(RootFolder("HKEY_LOCAL_MACHINE")));
  EXPECT_STREQ(config.GetPath().c_str(), "");
  // A new store starts with an empty path, while setting an empty path gives "/". Both stand for
  // the root.
  config.SetPath("");
  EXPECT_STREQ(config.GetPath().c_str(), "/");
}

TEST_F(RegConfigTest, PathSimplification) {
  struct Case {
    const char* from;
    const char* path;
    const char* result;
    bool warns;
  };
  // A ".." removes the segment before it, and one too many is dropped with a warning: from /x/y,
  // "../../.." removes y and x and then has nothing left. A single "." is kept as an ordinary
  // segment, and a relative path that cancels out gives an empty result instead of "/".
  const Case cases[] = {
      {"/", "/a//b/", "/a/b", false},     {"/", "/a/b/../c", "/a/c", false},
      {"/", "a/..", "", false},           {"/", "/..", "/", true},
      {"/x", "y/./z", "/x/y/./z", false}, {"/x/y", "../../..", "/", true},
  };
  kxRegConfig config("A", "V");
  for (const Case& c : cases) {
    // Set before the capture starts, so only the path under test can produce the warning.
    config.SetPath(c.from);
    LogCapture log;
    config.SetPath(c.path);
    EXPECT_STREQ(config.GetPath().c_str(), c.result) << c.path;
    EXPECT_EQ(log.Take().find("has extra '..', ignored.") != std::string::npos, c.warns) << c.path;
  }
}

TEST_F(RegConfigTest, EntriesAreTypedValues) {
  kxRegConfig config("A", "V");
  EXPECT_TRUE(config.Write("/g/n", 5L));
  EXPECT_TRUE(config.Write("/g/s", "text"));
  EXPECT_TRUE(config.Write("/g/d", 0.1));
  EXPECT_TRUE(config.Write("/g/b", true));
  kxRegKey group(kxString("HKCU\\Software\\V\\A\\g"));
  EXPECT_EQ(group.GetValueType("n"), kxRegKey::Type_Dword);
  EXPECT_EQ(group.GetValueType("s"), kxRegKey::Type_String);
  EXPECT_EQ(config.GetEntryType("/g/n"), kxConfigBase::EntryType_Integer);
  EXPECT_EQ(config.GetEntryType("/g/s"), kxConfigBase::EntryType_String);
  EXPECT_EQ(config.GetEntryType("/g/x"), kxConfigBase::EntryType_Unknown);
  EXPECT_EQ(config.Read("/g/n", 0L), 5);
  EXPECT_DOUBLE_EQ(config.Read("/g/d", 0.0), 0.1);
  EXPECT_TRUE(config.Read("/g/b", false));
  // Entries are counted for the current path alone. The root has a group but no values of its own,
  // while /g has the four written above.
  EXPECT_EQ(config.GetNumberOfEntries(), 0u);
  config.SetPath("/g");
  EXPECT_EQ(config.GetNumberOfEntries(), 4u);

  // Another type than the one asked for is not found.
  LogCapture log;
  // The preset values show that a failed read leaves its target untouched.
  long number = 1;
  kxString text = "kept";
  EXPECT_FALSE(config.Read("s", &number));
  EXPECT_FALSE(config.Read("n", &text));
  EXPECT_EQ(number, 1);
  EXPECT_STREQ(text.c_str(), "kept");
  // Integers are stored as 32-bit values, so 2 to the 40th does not fit. The write must fail
  // without leaving a truncated entry.
  EXPECT_FALSE(config.Write("big", 1L << 40));
  log.Take();
  EXPECT_FALSE(config.HasEntry("big"));
}

// A read has to walk through groups that do not exist, and must not create them on the way.
TEST_F(RegConfigTest, ReadingAMissingValueMakesNoKey) {
  kxRegConfig config("A", "V");
  kxString text;
  EXPECT_FALSE(config.Read("/missing/group/value", &text));
  EXPECT_FALSE(config.HasGroup("/missing"));
  EXPECT_FALSE(kxRegKey(kxString("HKCU\\Software\\V\\A\\missing")).Exists());
}

// The two trees overlap on purpose: "!x" and group q are in both, "dflt" and p only in the
// machine's, r only in the user's.
TEST_F(RegConfigTest, MachineWideTreeGivesDefaultsAndImmutableValues) {
  MachineValue("HKLM\\Software\\V\\A", "!x", "machine");
  MachineValue("HKLM\\Software\\V\\A", "dflt", "machine");
  MachineValue("HKLM\\Software\\V\\A\\p", "v", "1");
  MachineValue("HKLM\\Software\\V\\A\\q", "v", "1");
  kxRegKey user(kxString("HKCU\\Software\\V\\A"));
  ASSERT_TRUE(user.Create());
  user.SetValue("!x", kxString("user"));
  kxRegKey(user, "q").Create();
  kxRegKey(user, "r").Create();

  kxRegConfig config("A", "V", "", "", KX_CONFIG_GLOBAL_FILE);
  LogCapture log;
  EXPECT_STREQ(config.Read("!x", "").c_str(), "machine");
  EXPECT_NE(log.Take().find("User value for immutable key '!x' ignored."), std::string::npos);
  EXPECT_STREQ(config.Read("dflt", "").c_str(), "machine");
  // The write goes to the user's tree, where it hides the machine's default without altering it.
  EXPECT_TRUE(config.Write("dflt", "mine"));
  EXPECT_STREQ(config.Read("dflt", "").c_str(), "mine");
  LogCapture refused;
  EXPECT_FALSE(config.Write("!x", "again"));
  EXPECT_NE(refused.Take().find("Can't change immutable entry '!x'."), std::string::npos);
  // Both trees are merged, and q is listed and counted once although each tree has it.
  EXPECT_EQ(Groups(config), (std::vector<std::string>{"p", "q", "r"}));
  EXPECT_EQ(config.GetNumberOfGroups(), 3u);
  EXPECT_TRUE(config.HasGroup("p"));

  kxRegConfig userOnly("A", "V");
  EXPECT_FALSE(userOnly.HasGroup("p"));
  // The write above put "dflt" into the user's tree, so the entry exists here, but with "mine" as
  // its value.
  EXPECT_FALSE(userOnly.HasEntry("dflt") && userOnly.Read("dflt", "") == "machine");
  // The "!" protects an entry only when the machine-wide tree is in use. Here the same name is an
  // ordinary user value.
  EXPECT_STREQ(userOnly.Read("!x", "").c_str(), "user");
  EXPECT_EQ(Groups(userOnly), (std::vector<std::string>{"q", "r"}));
}

TEST_F(RegConfigTest, DeleteAllKeepsTheMachineWideTree) {
  MachineValue("HKLM\\Software\\V\\A", "m", "1");
  kxRegConfig config("A", "V", "", "", KX_CONFIG_GLOBAL_FILE);
  config.Write("/g/u", "1");
  EXPECT_TRUE(config.DeleteAll());
  EXPECT_FALSE(kxRegKey(kxString("HKCU\\Software\\V\\A")).Exists());
  EXPECT_TRUE(kxRegKey(kxString("HKLM\\Software\\V\\A")).HasValue("m"));
  // DeleteAll removed the store's own root key, so a later write through the same object has to
  // make it again.
  EXPECT_TRUE(config.Write("again", "1"));
  EXPECT_TRUE(kxRegKey(kxString("HKCU\\Software\\V\\A")).HasValue("again"));
}

TEST_F(RegConfigTest, DeletingEntriesAndGroups) {
  kxRegConfig config("A", "V");
  config.Write("/a/only", "1");
  config.Write("/b/only", "1");
  config.Write("/c/x/y", "1");
  // By default, removing the last entry of a group removes the group as well. The false passed for
  // /b keeps the empty group.
  EXPECT_TRUE(config.DeleteEntry("/a/only"));
  EXPECT_FALSE(config.HasGroup("a"));
  EXPECT_TRUE(config.DeleteEntry("/b/only", false));
  EXPECT_TRUE(config.HasGroup("b"));
  // Group c has no entries of its own, only the subgroup x, which must go with it.
  EXPECT_TRUE(config.DeleteGroup("c"));
  EXPECT_FALSE(config.HasGroup("c"));
  EXPECT_STREQ(config.GetPath().c_str(), "/");  // restored by the path scopes
}

TEST_F(RegConfigTest, RenamingEntriesAndGroups) {
  kxRegConfig config("A", "V");
  config.Write("/g/e", "v");
  config.Write("/g/sub/x", 3L);
  config.Write("f", "w");
  // The whole subtree moves along, so the entry in the nested group is found under the new name.
  EXPECT_TRUE(config.RenameGroup("g", "h"));
  EXPECT_EQ(config.Read("/h/sub/x", 0L), 3);
  EXPECT_FALSE(config.HasGroup("g"));
  EXPECT_FALSE(config.RenameGroup("missing", "z"));
  EXPECT_TRUE(config.RenameEntry("f", "f2"));
  EXPECT_STREQ(config.Read("f2", "").c_str(), "w");
  // Renaming an entry to its own name counts as a failure, because the target exists already.
  EXPECT_FALSE(config.RenameEntry("f2", "f2"));
}

}  // namespace
