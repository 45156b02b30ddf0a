// Registry keys over the file-backed store: naming, values of each type,
// enumeration, copying, renaming and deleting.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "kxcore/kxEnv.h"
#include "kxcore/kxRegKey.h"
#include "log_capture.h"
#include "registry_fixture.h"

namespace {

// Gives the four bytes lowest first, whatever the byte order of the machine: 0x102 becomes 02 01
// 00 00.
std::string Word(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  return bytes;
}

// One stored value before encoding. The type is the number kept in the file, and string data
// includes its closing zero byte.
struct RawValue {
  std::string name;
  uint32_t type;
  std::string data;
};

// Writes a key's values file the way the store keeps it.
std::string ValuesFile(const std::vector<RawValue>& values) {
  // The file is a four-byte mark and a count, then for each value the name's length, the name, the
  // type, the data's length and the data. One value "a" with two data bytes takes 8 + 15 = 23
  // bytes. Names have no closing zero, as their length is stored.
  std::string bytes = "KXRV" + Word(static_cast<uint32_t>(values.size()));
  for (const RawValue& value : values) {
    bytes += Word(static_cast<uint32_t>(value.name.size())) + value.name + Word(value.type) +
             Word(static_cast<uint32_t>(value.data.size())) + value.data;
  }
  return bytes;
}

// The index carries the position between the calls, and the order is the one the store reports.
std::vector<std::string> Subkeys(kxRegKey& key) {
  std::vector<std::string> names;
  kxString name;
  int32 index = 0;
  for (bool more = key.GetFirstKey(name, index); more; more = key.GetNextKey(name, index)) {
    names.push_back(name.c_str());
  }
  return names;
}

std::vector<std::string> Values(kxRegKey& key) {
  std::vector<std::string> names;
  kxString name;
  int32 index = 0;
  for (bool more = key.GetFirstValue(name, index); more; more = key.GetNextValue(name, index)) {
    names.push_back(name.c_str());
  }
  return names;
}

class RegKeyTest : public RegistryFixture {
 protected:
  // Makes HKCU\Software\T\<path> with the raw values file given.
  std::string MakeRawKey(const std::string& path, const std::vector<RawValue>& values) {
    kxRegKey key(kxRegKey::HKCU, ("Software\\T\\" + path).c_str());
    // EXPECT is used because ASSERT needs a function that returns nothing. Create has to come
    // first, as it makes the folder that receives the values file.
    EXPECT_TRUE(key.Create());
    std::string folder = RootFolder("HKEY_CURRENT_USER") + "/Software/T/" + path;
    for (char& c : folder) {
      if (c == '\\') c = '/';
    }
    // Write takes a path relative to the test folder, so the folder's own path and the slash after
    // it are cut off.
    Folder().Write(folder.substr(Folder().Path().size() + 1) + "/%values", ValuesFile(values));
    return folder;
  }
};

// ExtractKeyName returns the root and changes its argument in place, leaving the name without the
// root and without a trailing backslash. Short and long root names are accepted in either case,
// and a root alone leaves an empty name.
TEST(RegKeyNames, RootsAndNamesFromFullNames) {
  struct Case {
    const char* full;
    kxRegKey::StdKey root;
    const char* name;
  };
  const Case cases[] = {
      {"hkcu\\Software\\Test\\", kxRegKey::HKCU, "Software\\Test"},
      {"HKEY_CURRENT_USER\\Software\\x\\", kxRegKey::HKCU, "Software\\x"},
      {"HKLM\\Software", kxRegKey::HKLM, "Software"},
      {"hkey_dyn_data", kxRegKey::HKDD, ""},
      {"HKU\\a", kxRegKey::HKU, "a"},
  };
  for (const Case& c : cases) {
    kxString name = c.full;
    EXPECT_EQ(kxRegKey::ExtractKeyName(name), c.root) << c.full;
    EXPECT_STREQ(name.c_str(), c.name) << c.full;
  }
  LogCapture log;
  // An unknown prefix is logged, falls back to HKCR and leaves the string as it was, so the
  // returned root alone does not tell a failure from a real HKCR name.
  kxString unknown = "Foo\\Bar";
  EXPECT_EQ(kxRegKey::ExtractKeyName(unknown), kxRegKey::HKCR);
  EXPECT_STREQ(unknown.c_str(), "Foo\\Bar");
  EXPECT_NE(log.Take().find("invalid key prefix"), std::string::npos);
}

TEST(RegKeyNames, GetNameAndParentForms) {
  kxRegKey key(kxString("hkcu\\Software\\Test\\"));
  EXPECT_STREQ(key.GetName().c_str(), "HKCU\\Software\\Test");
  EXPECT_STREQ(key.GetName(false).c_str(), "HKEY_CURRENT_USER\\Software\\Test");
  kxRegKey child(key, "Sub\\");
  EXPECT_STREQ(child.GetName().c_str(), "HKCU\\Software\\Test\\Sub");
  // A root has an empty name, so the child's name must be joined without an additional backslash.
  kxRegKey root(kxRegKey::HKLM, "");
  kxRegKey below(root, "x");
  EXPECT_STREQ(below.GetName().c_str(), "HKLM\\x");
  EXPECT_STREQ(kxRegKey::GetStdKeyShortName(3), "HKU");
  EXPECT_STREQ(kxRegKey::GetStdKeyName(6), "HKEY_DYN_DATA");
  EXPECT_EQ(kxRegKey::nStdKeys, 7u);
  LogCapture log;
  // The valid indexes are 0 to 6, so 7 is the first one out of range and gives null.
  EXPECT_EQ(kxRegKey::GetStdKeyName(7), nullptr);
  EXPECT_EQ(kxRegKey::GetStdKeyFromHkey(0x80000002u), kxRegKey::HKLM);
  // A handle that is no root falls back to HKCR, as an unknown prefix does.
  EXPECT_EQ(kxRegKey::GetStdKeyFromHkey(5), kxRegKey::HKCR);
  log.Take();
}

TEST_F(RegKeyTest, ValuesRoundTripAndNamesIgnoreCase) {
  kxRegKey key(kxString("HKCU\\Software\\T\\Values"));
  EXPECT_FALSE(key.Exists());
  ASSERT_TRUE(key.Create());
  EXPECT_TRUE(key.SetValue("Number", -5));
  EXPECT_TRUE(key.SetValue("Text", kxString("hello world")));
  // Assigning a string writes the key's default value, the one without a name.
  key = kxString("default text");
  int32 number = 0;
  kxString text;
  EXPECT_TRUE(key.QueryValue("NUMBER", &number));
  EXPECT_EQ(number, -5);
  EXPECT_TRUE(key.QueryValue("text", text));
  EXPECT_STREQ(text.c_str(), "hello world");
  EXPECT_STREQ(key.QueryDefaultValue().c_str(), "default text");
  EXPECT_EQ(key.GetValueType("Number"), kxRegKey::Type_Dword);
  EXPECT_EQ(key.GetValueType("Text"), kxRegKey::Type_String);
  EXPECT_TRUE(key.IsNumericValue("number"));
  EXPECT_TRUE(key.SetValue("number", 7));  // replaces, whatever the case
  // Number, Text and the default value. A fourth would mean that "number" had been added beside
  // "Number".
  EXPECT_EQ(Values(key).size(), 3u);

  // Key paths ignore case as value names do, so this opens the same key.
  kxRegKey again(kxString("hkcu\\SOFTWARE\\t\\values"));
  EXPECT_TRUE(again.Exists());
  EXPECT_TRUE(again.QueryValue("Number", &number));
  EXPECT_EQ(number, 7);
  EXPECT_TRUE(again.HasValue("TEXT"));
  EXPECT_FALSE(again.HasValue("missing"));
  EXPECT_TRUE(again.DeleteValue("Text"));
  EXPECT_FALSE(again.HasValue("Text"));
}

TEST_F(RegKeyTest, ReadingAnotherTypeFailsAndBigEndianIsSwapped) {
  // Strings with a zero byte are built with an explicit length, since the plain constructor would
  // stop at the first zero. "short" claims to be a 32-bit number but has two bytes, so reading it
  // must fail without going past its data.
  MakeRawKey("Raw", {{"n", 4, Word(5)},
                     {"s", 1, std::string("five\0", 5)},
                     {"big", 5, std::string("\x00\x00\x01\x02", 4)},
                     {"short", 4, "ab"},
                     {"exp", 2, std::string("%KXREGTEST_VAR%/x\0", 18)}});
  // Set after the value was stored, as the variable is expanded on reading. The raw query returns
  // the text unexpanded.
  kxSetEnv("KXREGTEST_VAR", "value");
  kxRegKey key(kxString("HKCU\\Software\\T\\Raw"));
  int32 number = 99;
  kxString text = "unchanged";
  LogCapture log;
  EXPECT_FALSE(key.QueryValue("s", &number));
  EXPECT_EQ(number, 99);
  EXPECT_FALSE(key.QueryValue("n", text));
  EXPECT_STREQ(text.c_str(), "unchanged");
  EXPECT_FALSE(key.QueryValue("short", &number));
  EXPECT_NE(log.Take().find("Type mismatch in kxRegKey::QueryValue()."), std::string::npos);
  EXPECT_TRUE(key.QueryValue("big", &number));
  // Type 5 keeps the highest byte first, so 00 00 01 02 reads as 0x102, or 258.
  EXPECT_EQ(number, 0x102);
  EXPECT_TRUE(key.QueryValue("exp", text));
  EXPECT_STREQ(text.c_str(), "value/x");
  EXPECT_TRUE(key.QueryRawValue("exp", text));
  EXPECT_STREQ(text.c_str(), "%KXREGTEST_VAR%/x");
  kxSetEnv("KXREGTEST_VAR", nullptr);
}

TEST_F(RegKeyTest, DamagedValuesFileReadsAsFailure) {
  const std::string folder = MakeRawKey("Bad", {});
  const std::string good = ValuesFile({{"a", 1, std::string("x\0", 2)}});
  // In turn: the last data byte is cut off, the count is absent, the mark is wrong, and a name
  // claims 0xfffffff0 bytes in a file of 13. The reader has to check each length against the bytes
  // left before it uses it.
  const std::string damaged[] = {good.substr(0, good.size() - 1), "KXRV", "XXXX" + Word(0),
                                 "KXRV" + Word(1) + Word(0xfffffff0u) + "a"};
  for (const std::string& bytes : damaged) {
    std::filesystem::remove(folder + "/%values");
    Folder().Write(folder.substr(Folder().Path().size() + 1) + "/%values", bytes);
    kxRegKey key(kxString("HKCU\\Software\\T\\Bad"));
    kxString text;
    LogCapture log;
    EXPECT_FALSE(key.QueryValue("a", text));
    // A damaged file counts as having no values at all, so nothing read before the damage is
    // reported.
    EXPECT_FALSE(key.HasValues());
    log.Take();
  }
}

TEST_F(RegKeyTest, EnumerationEndsWithMinusOne) {
  kxRegKey key(kxString("HKCU\\Software\\T\\Enum"));
  for (const char* name : {"beta", "Alpha", "gamma"}) {
    kxRegKey child(key, name);
    ASSERT_TRUE(child.Create());
  }
  key.SetValue("v1", 1);
  key.SetValue("v2", 2);
  EXPECT_EQ(Subkeys(key), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(Values(key), (std::vector<std::string>{"v1", "v2"}));
  kxString name;
  // The three subkeys have indexes 0 to 2, so 3 is just past the end. The call fails and sets the
  // index to -1, and a further call with -1 must fail as well.
  int32 index = 3;
  EXPECT_FALSE(key.GetNextKey(name, index));
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(key);
  EXPECT_FALSE(key.GetNextKey(name, index));
  uint32 subkeys = 0, longest = 0, values = 0;
  // A null pointer skips a figure that is not wanted. The longest subkey name has 5 characters, as
  // in "Alpha".
  EXPECT_TRUE(key.GetKeyInfo(&subkeys, &longest, &values, nullptr));
  EXPECT_EQ(subkeys, 3u);
  EXPECT_EQ(longest, 5u);
  EXPECT_EQ(values, 2u);
  EXPECT_TRUE(key.HasSubkeys());
  EXPECT_TRUE(key.HasSubKey("ALPHA"));
  EXPECT_FALSE(key.HasSubKey("delta"));
  EXPECT_FALSE(key.IsEmpty());
}

// Root keys and the Software keys directly below them are refused with a logged message, while
// keys further down, or others below a root, can go. Deleting a key that does not exist succeeds
// silently.
TEST_F(RegKeyTest, DeleteRefusesVitalKeysAndToleratesMissingOnes) {
  struct Case {
    const char* name;
    bool deleted;
  };
  const Case cases[] = {
      {"HKLM\\Software", false},
      {"HKCU\\Software", false},
      {"HKCU", false},
      {"HKCR\\.xyz", true},
      {"HKLM\\Software\\Vendor", true},
      {"HKCU\\Software\\T\\Missing", true},
  };
  for (const Case& c : cases) {
    kxRegKey key{kxString(c.name)};
    if (std::string(c.name).find("Missing") == std::string::npos) {
      ASSERT_TRUE(key.Create());
      // The child with a value makes sure that a permitted deletion removes a whole subtree and
      // not just an empty key.
      kxRegKey child(key, "inner");
      ASSERT_TRUE(child.Create());
      child.SetValue("x", 1);
    }
    LogCapture log;
    EXPECT_EQ(key.DeleteSelf(), c.deleted) << c.name;
    const std::string text = log.Take();
    EXPECT_EQ(text.find("needed for normal system operation") != std::string::npos, !c.deleted)
        << c.name;
    if (c.deleted) {
      EXPECT_TRUE(text.empty()) << text;
    }
    // A new key object looks at the store itself, independent of any state the deleted key's
    // object keeps.
    EXPECT_EQ(kxRegKey(kxString(c.name)).Exists(), !c.deleted) << c.name;
  }
}

TEST_F(RegKeyTest, CopyAndRenameMoveWholeSubtrees) {
  kxRegKey source(kxString("HKCU\\Software\\A\\B"));
  kxRegKey deep(source, "D\\E");
  // Creating the deepest key makes the keys above it too, source included.
  ASSERT_TRUE(deep.Create());
  deep.SetValue("n", 3);
  source.SetValue("s", kxString("text"));

  EXPECT_TRUE(source.Copy(kxString("HKCU\\Software\\Copy")));
  kxRegKey copied(kxString("HKCU\\Software\\Copy\\D\\E"));
  int32 number = 0;
  EXPECT_TRUE(copied.QueryValue("n", &number));
  EXPECT_EQ(number, 3);
  // The target must not exist, so a second copy fails and does not merge into the first.
  EXPECT_FALSE(source.Copy(kxString("HKCU\\Software\\Copy")));  // exists already

  // A bare name keeps the key under its parent. The object follows the rename, so it can still be
  // used afterwards.
  EXPECT_TRUE(source.Rename("C"));
  EXPECT_STREQ(source.GetName().c_str(), "HKCU\\Software\\A\\C");
  EXPECT_FALSE(kxRegKey(kxString("HKCU\\Software\\A\\B")).Exists());
  kxString text;
  EXPECT_TRUE(kxRegKey(kxString("HKCU\\Software\\A\\C")).QueryValue("s", text));
  EXPECT_STREQ(text.c_str(), "text");
  EXPECT_TRUE(kxRegKey(kxString("HKCU\\Software\\A\\C\\D\\E")).HasValue("n"));
}

// A copy placed inside its own source would add to the tree being walked, and a rename would then
// delete the target along with the source. The check has to ignore case and cover both forms of
// Copy, by name and by key.
TEST_F(RegKeyTest, CopyOrRenameIntoOwnSubtreeIsRefused) {
  kxRegKey source(kxString("HKCU\\Software\\A\\B"));
  kxRegKey inner(source, "Inner");
  ASSERT_TRUE(inner.Create());
  inner.SetValue("n", 1);
  LogCapture log;
  EXPECT_FALSE(source.Copy(kxString("HKCU\\Software\\A\\B\\Inner\\Deeper")));
  EXPECT_FALSE(source.Copy(kxString("hkcu\\software\\a\\b\\New")));
  EXPECT_FALSE(source.Copy(inner));
  EXPECT_FALSE(source.Rename("HKCU\\Software\\A\\B\\Inner\\X"));
  log.Take();
  EXPECT_TRUE(inner.HasValue("n"));
  // The refusal has to come before any target key is made, so not even an empty one may remain.
  EXPECT_FALSE(kxRegKey(kxString("HKCU\\Software\\A\\B\\Inner\\Deeper")).Exists());
  EXPECT_FALSE(kxRegKey(kxString("HKCU\\Software\\A\\B\\New")).Exists());
  kxRegKey parent(kxString("HKCU\\Software\\A"));
  EXPECT_EQ(Subkeys(parent), (std::vector<std::string>{"B"}));
}

TEST_F(RegKeyTest, ValueCopiesAndRenames) {
  MakeRawKey("V", {{"bin", 3, "\x01\x02"}, {"a", 1, std::string("x\0", 2)}, {"b", 4, Word(2)}});
  kxRegKey key(kxString("HKCU\\Software\\T\\V"));
  kxRegKey other(kxString("HKCU\\Software\\T\\Other"));
  ASSERT_TRUE(other.Create());
  LogCapture log;
  EXPECT_FALSE(key.CopyValue("bin", other));
  EXPECT_NE(log.Take().find("Can't copy values of unsupported type 3."), std::string::npos);
  // The third argument names the value in the target key. Without it the value keeps its name.
  EXPECT_TRUE(key.CopyValue("b", other, "c"));
  int32 number = 0;
  EXPECT_TRUE(other.QueryValue("c", &number));
  EXPECT_EQ(number, 2);

  LogCapture refused;
  // Value names ignore case, so "B" collides with the existing "b". The failed rename must leave
  // "a" in place, which the successful one below depends on.
  EXPECT_FALSE(key.RenameValue("a", "B"));
  const std::string text = refused.Take();
  EXPECT_NE(text.find("Registry value 'B' already exists."), std::string::npos);
  EXPECT_NE(text.find("Failed to rename registry value 'a' to 'B'."), std::string::npos);
  EXPECT_TRUE(key.RenameValue("a", "renamed"));
  EXPECT_FALSE(key.HasValue("a"));
  kxString value;
  EXPECT_TRUE(key.QueryValue("renamed", value));
  EXPECT_STREQ(value.c_str(), "x");
}

TEST_F(RegKeyTest, AFailedWriteReportsItsOwnError) {
  kxRegKey key(kxString("HKCU\\Software\\T\\full"));
  ASSERT_TRUE(key.Create());
  ASSERT_TRUE(key.SetValue("small", 1));
  LogCapture log;
  {
    // The file with "small" alone takes 29 bytes and fits the limit, but the 200 characters of
    // "large" do not. The limit ends with the block, before the results are checked.
    FileSizeLimit limit(64);
    EXPECT_FALSE(key.SetValue("large", kxString(std::string(200, 'x').c_str())));
  }
  // The cause has to survive the cleanup after the failed write, so a later call must not replace
  // the error code.
  EXPECT_EQ(key.GetLastError(), EFBIG) << "not an input/output error";
  EXPECT_NE(log.Take().find("file too large"), std::string::npos);
  int32 value = 0;
  // The previous values must still be readable, so a failed write may not damage the file it was
  // to replace.
  EXPECT_TRUE(key.QueryValue("small", &value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(key.HasValue("large"));
}

TEST_F(RegKeyTest, ChangesLeaveNoTemporaryFilesAndNamesNeedNoEscaping) {
  // The name has a leading dot, a slash and a percent sign. The store has to map it to a single
  // folder and back, or the slash would split it into two keys.
  kxRegKey key(kxString("HKCU\\Software\\T\\.odd/name%"));
  ASSERT_TRUE(key.Create());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(key.SetValue("v", i));
  kxRegKey parent(kxString("HKCU\\Software\\T"));
  EXPECT_EQ(Subkeys(parent), (std::vector<std::string>{".odd/name%"}));
  size_t files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(RootFolder("HKEY_CURRENT_USER"))) {
    if (entry.is_regular_file()) ++files;
  }
  // Five writes to one value leave just this key's values file, as the keys above it have no
  // values.
  EXPECT_EQ(files, 1u);
  EXPECT_TRUE(key.DeleteSelf());
  EXPECT_EQ(Subkeys(parent).size(), 0u);
}

}  // namespace
