// kxFileName as text: splitting, joining, normalising and comparing names in
// the five path syntaxes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kxcore/kxEnv.h"
#include "kxcore/kxFileName.h"
#include "log_capture.h"

namespace {

// Copies by pointer and length, so a NUL inside a result would not cut the text short and hide a
// difference from the comparison.
std::string Str(const kxString& s) { return std::string(s.c_str(), s.Length()); }

// Gathers the components in order into one vector, so a whole directory list is compared by a
// single EXPECT_EQ and a failure prints both lists. A name without directories gives an empty
// vector.
std::vector<std::string> Dirs(const kxFileName& fn) {
  std::vector<std::string> dirs;
  // The counter is unsigned to match GetDirCount, while the element is picked with a signed index,
  // hence the cast.
  for (uint32 i = 0; i < fn.GetDirCount(); ++i) dirs.push_back(Str(fn.GetDirs()[int32(i)]));
  return dirs;
}

// A case's test name is its label.
const auto CaseName = [](const auto& info) { return std::string(info.param.caseName); };

// One text, the syntax to read it in and the parts it should split into. A part the text lacks is
// written as "" and not as nullptr, because the checks compare a std::string with these pointers
// and a null one would be undefined behaviour.
struct ParseCase {
  const char* caseName;
  const char* text;
  kxPathFormat format;
  // Holds the volume without its punctuation: C for C:\dir\file.txt, and server for
  // \\server\share\f.txt, where share becomes the first directory.
  const char* volume;
  std::vector<std::string> dirs;
  const char* name;
  const char* ext;
  bool relative;
  // May differ from the text, since joining writes one separator of the syntax between components:
  // a/b\c.x comes back as a\b\c.x, and a//b/.c as a/b/.c.
  const char* fullPath;  // GetFullPath in the same syntax
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.caseName; }

class ParseAndJoin : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseAndJoin, SplitsIntoPartsAndJoinsBack) {
  const ParseCase& c = GetParam();
  const kxFileName fn(c.text, c.format);
  EXPECT_EQ(Str(fn.GetVolume()), c.volume);
  EXPECT_EQ(Dirs(fn), c.dirs);
  EXPECT_EQ(Str(fn.GetName()), c.name);
  EXPECT_EQ(Str(fn.GetExt()), c.ext);
  // A relative case needs both queries to agree, IsRelative true and IsAbsolute false. An absolute
  // case needs at least one of them to deny that the name is relative.
  EXPECT_EQ(fn.IsRelative(c.format) && !fn.IsAbsolute(c.format), c.relative);
  EXPECT_EQ(Str(fn.GetFullPath(c.format)), c.fullPath);
}

// Several rows give similar text to different syntaxes. For .profile, DOS yields an empty name
// with the extension profile, while Unix yields the name .profile and no extension. On the Mac a
// leading colon marks a relative name, so :Folder:File is relative and Disk:Folder:File.txt is
// absolute. Labels must be unique within the suite and limited to letters, digits and underscores,
// because gtest builds the test names from them.
INSTANTIATE_TEST_SUITE_P(
    FiveSyntaxes, ParseAndJoin,
    testing::Values(
        ParseCase{"DosDriveDirectoryAndFile",
                  "C:\\dir\\file.txt",
                  kxPATH_DOS,
                  "C",
                  {"dir"},
                  "file",
                  "txt",
                  false,
                  "C:\\dir\\file.txt"},
        ParseCase{"DosServerShare",
                  "\\\\server\\share\\f.txt",
                  kxPATH_DOS,
                  "server",
                  {"share"},
                  "f",
                  "txt",
                  false,
                  "\\\\server\\share\\f.txt"},
        ParseCase{"DosDottedDirectory",
                  "dir.d\\file",
                  kxPATH_DOS,
                  "",
                  {"dir.d"},
                  "file",
                  "",
                  true,
                  "dir.d\\file"},
        ParseCase{"DosDotNameIsAnExtension",
                  ".profile",
                  kxPATH_DOS,
                  "",
                  {},
                  "",
                  "profile",
                  true,
                  ".profile"},
        ParseCase{"DosBothSeparators",
                  "a/b\\c.x",
                  kxPATH_DOS,
                  "",
                  {"a", "b"},
                  "c",
                  "x",
                  true,
                  "a\\b\\c.x"},
        ParseCase{"UnixDotNameIsAName",
                  ".profile",
                  kxPATH_UNIX,
                  "",
                  {},
                  ".profile",
                  "",
                  true,
                  ".profile"},
        ParseCase{"UnixRoot", "/", kxPATH_UNIX, "", {}, "", "", false, "/"},
        ParseCase{"UnixAbsolute",
                  "/usr/lib/libx.so",
                  kxPATH_UNIX,
                  "",
                  {"usr", "lib"},
                  "libx",
                  "so",
                  false,
                  "/usr/lib/libx.so"},
        ParseCase{"UnixHome", "~/x", kxPATH_UNIX, "", {"~"}, "x", "", false, "~/x"},
        ParseCase{"UnixDoubledSeparator",
                  "a//b/.c",
                  kxPATH_UNIX,
                  "",
                  {"a", "b"},
                  ".c",
                  "",
                  true,
                  "a/b/.c"},
        ParseCase{"UnixColonIsPartOfTheName", "C:x", kxPATH_UNIX, "", {}, "C:x", "", true, "C:x"},
        ParseCase{"NativeIsUnix",
                  "/usr/lib/libx.so",
                  kxPATH_NATIVE,
                  "",
                  {"usr", "lib"},
                  "libx",
                  "so",
                  false,
                  "/usr/lib/libx.so"},
        ParseCase{"MacAbsolute",
                  "Disk:Folder:File.txt",
                  kxPATH_MAC,
                  "",
                  {"Disk", "Folder"},
                  "File",
                  "txt",
                  false,
                  "Disk:Folder:File.txt"},
        ParseCase{"MacRelative",
                  ":Folder:File",
                  kxPATH_MAC,
                  "",
                  {"Folder"},
                  "File",
                  "",
                  true,
                  ":Folder:File"},
        ParseCase{"VmsDiskAndDirectories",
                  "DISK:[DIR.SUB]FILE.TXT",
                  kxPATH_VMS,
                  "DISK",
                  {"DIR", "SUB"},
                  "FILE",
                  "TXT",
                  false,
                  "DISK:[DIR.SUB]FILE.TXT"}),
    CaseName);

// Expected outcome of splitting into path, name and extension, where the volume has no output of
// its own and is found at the start of the path.
struct SplitCase {
  const char* caseName;
  const char* text;
  kxPathFormat format;
  const char* path;  // three-part form: volume in front
  const char* name;
  const char* ext;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.caseName; }

class SplitPathForms : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathForms, ThreePartFormPutsTheVolumeInFront) {
  const SplitCase& c = GetParam();
  // The outputs start with text, so a part missing from the input must be overwritten with an
  // empty string. For \\srv\share\f the extension has to change from "old" to "".
  kxString path = "old", name = "old", ext = "old";
  // Three output pointers select this form; the one with a separate volume output takes four.
  kxFileName::SplitPath(c.text, &path, &name, &ext, c.format);
  EXPECT_EQ(Str(path), c.path);
  EXPECT_EQ(Str(name), c.name);
  EXPECT_EQ(Str(ext), c.ext);
}

INSTANTIATE_TEST_SUITE_P(
    FiveSyntaxes, SplitPathForms,
    testing::Values(
        SplitCase{"DosDrive", "C:\\dir\\file.txt", kxPATH_DOS, "C:\\dir", "file", "txt"},
        SplitCase{"DosServerShare", "\\\\srv\\share\\f", kxPATH_DOS, "\\\\srv\\share", "f", ""},
        SplitCase{"DosRoot", "\\file", kxPATH_DOS, "\\", "file", ""},
        SplitCase{"UnixRoot", "/file.c", kxPATH_UNIX, "/", "file", "c"},
        SplitCase{"UnixDottedDirectory", "a.b/c", kxPATH_UNIX, "a.b", "c", ""},
        SplitCase{"MacRelative", ":file", kxPATH_MAC, "", "file", ""},
        SplitCase{"VmsDiskAndDirectory", "D:[A]B.C", kxPATH_VMS, "D:A", "B", "C"},
        SplitCase{"NativeNameOnly", "file.txt", kxPATH_NATIVE, "", "file", "txt"}),
    CaseName);

TEST(SplitPath, EmptiesTheVolumeOfATextWithoutOne) {
  kxString volume = "stale";
  // Outputs that are not wanted are passed as null; here the volume alone is asked for.
  kxFileName::SplitPath("dir\\f", &volume, nullptr, nullptr, nullptr, kxPATH_DOS);
  EXPECT_TRUE(volume.IsEmpty());
  // Set again because the first call has emptied it; otherwise the Unix check would pass even if
  // the second call wrote nothing.
  volume = "stale";
  kxFileName::SplitPath("/d/f", &volume, nullptr, nullptr, nullptr, kxPATH_UNIX);
  EXPECT_TRUE(volume.IsEmpty());
}

TEST(Assign, PathAndFullNameAlwaysNameADirectory) {
  for (const char* dir : {"C:\\a", "C:\\a\\"}) {
    const kxFileName fn(kxString(dir), kxString("f.txt"), kxPATH_DOS);
    EXPECT_EQ(Str(fn.GetVolume()), "C") << dir;
    EXPECT_EQ(Dirs(fn), std::vector<std::string>{"a"}) << dir;
    EXPECT_EQ(Str(fn.GetFullPath(kxPATH_DOS)), "C:\\a\\f.txt") << dir;
  }
}

// An empty directory text leaves no components and no volume, yet the name counts as OK and as a
// directory, unlike the cleared name in the next test. Lacking a volume, it is not absolute under
// DOS.
TEST(Assign, EmptyDirectoryIsTheRoot) {
  kxFileName fn;
  fn.AssignDir("", kxPATH_DOS);
  EXPECT_EQ(fn.GetDirCount(), 0u);
  EXPECT_FALSE(fn.HasVolume());
  EXPECT_FALSE(fn.IsAbsolute(kxPATH_DOS));
  EXPECT_TRUE(fn.IsOk());
  EXPECT_TRUE(fn.IsDir());
}

// Starts from a filled name so that Clear has something to remove. Afterwards the full path is
// empty and the name reads as relative, so IsOk is what distinguishes it from a usable name.
TEST(Assign, ClearedNameIsRelativeAndNotOk) {
  kxFileName fn("/a/b.c");
  fn.Clear();
  EXPECT_FALSE(fn.IsOk());
  EXPECT_TRUE(fn.IsRelative());
  EXPECT_EQ(Str(fn.GetFullPath()), "");
}

// With path, name and extension given separately, the path is not searched for a volume. C:\x
// therefore splits at the backslash into the components C: and x, and HasVolume stays false.
TEST(Assign, VolumeInAPathGivenWithoutVolumeStaysAComponent) {
  const kxFileName fn(kxString("C:\\x"), kxString("n"), kxString("e"), kxPATH_DOS);
  EXPECT_FALSE(fn.HasVolume());
  EXPECT_EQ(Dirs(fn), (std::vector<std::string>{"C:", "x"}));
}

struct GetPathCase {
  const char* caseName;
  const char* text;
  kxPathFormat format;
  // With 0 neither the volume nor a closing separator is written, 2 adds the closing separator,
  // and 3 adds the volume as well.
  int32 flags;
  const char* path;
};

void PrintTo(const GetPathCase& c, std::ostream* out) { *out << c.caseName; }

class GetPathFlags : public testing::TestWithParam<GetPathCase> {};

// The file name is left out of the result, but the leading separator of an absolute name stays
// even when the volume is not asked for: C:\a\b\f with flags 0 gives \a\b.
TEST_P(GetPathFlags, WritesLeadingCharacterComponentsAndSeparator) {
  const GetPathCase& c = GetParam();
  EXPECT_EQ(Str(kxFileName(c.text, c.format).GetPath(c.flags, c.format)), c.path);
}

// On the Mac an empty component between two colons means the parent folder, so a::b: must keep
// both colons. A VMS path ends at its closing bracket and gets no further separator, giving
// V:[A.B]. A Unix path starting with ~ gets no slash in front.
INSTANTIATE_TEST_SUITE_P(
    FiveSyntaxes, GetPathFlags,
    testing::Values(GetPathCase{"DosWithoutVolume", "C:\\a\\b\\f", kxPATH_DOS, 0, "\\a\\b"},
                    GetPathCase{"DosWithVolumeAndSeparator", "C:\\a\\b\\f", kxPATH_DOS, 3,
                                "C:\\a\\b\\"},
                    GetPathCase{"UnixPlain", "/a/b/f", kxPATH_UNIX, 0, "/a/b"},
                    GetPathCase{"UnixWithSeparator", "/a/b/f", kxPATH_UNIX, 2, "/a/b/"},
                    GetPathCase{"UnixHome", "~/b/f", kxPATH_UNIX, 0, "~/b"},
                    GetPathCase{"MacParentFolderWithSeparator", "a::b:f", kxPATH_MAC, 2, "a::b:"},
                    GetPathCase{"VmsWithVolumeAndSeparator", "V:[A.B]F", kxPATH_VMS, 3, "V:[A.B]"}),
    CaseName);

TEST(Syntaxes, TableOfSeparatorsAndCaseRules) {
  // The native syntax resolves to Unix here, which is why the rows marked native in this file
  // expect Unix results.
  EXPECT_EQ(kxFileName::GetFormat(kxPATH_NATIVE), kxPATH_UNIX);
  EXPECT_EQ(kxFileName::GetFormat(kxPATH_VMS), kxPATH_VMS);
  // Both characters separate DOS components when reading, but joining writes the backslash.
  EXPECT_EQ(Str(kxFileName::GetPathSeparators(kxPATH_DOS)), "\\/");
  EXPECT_EQ(kxFileName::GetPathSeparator(kxPATH_MAC), ':');
  EXPECT_EQ(kxFileName::GetPathSeparator(kxPATH_VMS), '.');
  EXPECT_EQ(kxFileName::GetPathSeparator(kxPATH_NATIVE), '/');
  EXPECT_EQ(Str(kxFileName::GetVolumeSeparator(kxPATH_DOS)), ":");
  EXPECT_EQ(Str(kxFileName::GetVolumeSeparator(kxPATH_UNIX)), "");
  EXPECT_EQ(Str(kxFileName::GetForbiddenChars(kxPATH_DOS)), "*?\\/:\"<>|");
  EXPECT_EQ(Str(kxFileName::GetForbiddenChars(kxPATH_MAC)), "");
  EXPECT_TRUE(kxFileName::IsCaseSensitive(kxPATH_UNIX));
  EXPECT_FALSE(kxFileName::IsCaseSensitive(kxPATH_DOS));
  EXPECT_TRUE(kxFileName::IsPathSeparator('/', kxPATH_DOS));
  EXPECT_FALSE(kxFileName::IsPathSeparator('\\', kxPATH_UNIX));
  // Capturing starts here because the NUL query below is treated as misuse: it answers false and
  // also logs a message, which is then checked.
  LogCapture log;
  EXPECT_FALSE(kxFileName::IsPathSeparator('\0'));
  EXPECT_NE(log.Take().find("shouldn't be called with NUL"), std::string::npos);
}

// A component may be neither empty nor contain a separator. Each refused call leaves the list as
// it was and logs a message, and the valid edits that follow show that the name is still usable.
TEST(Components, InvalidComponentsAreRefused) {
  kxFileName fn("/a/f");
  LogCapture log;
  fn.AppendDir("");
  fn.AppendDir("x/y");
  fn.InsertDir(0, "");
  // Taken before the valid edits, so the text checked below comes from the three refused calls.
  const std::string logged = log.Take();
  EXPECT_EQ(Dirs(fn), std::vector<std::string>{"a"});
  EXPECT_NE(logged.find("empty directory passed"), std::string::npos);
  EXPECT_NE(logged.find("invalid directory component"), std::string::npos);
  // From {a}, prepending gives {p, a}, appending gives {p, a, z}, and inserting at index 1 gives
  // {p, m, a, z}. The index is the position the new component takes, and removing index 1 takes m
  // out again.
  fn.PrependDir("p");
  fn.AppendDir("z");
  fn.InsertDir(1, "m");
  EXPECT_EQ(Dirs(fn), (std::vector<std::string>{"p", "m", "a", "z"}));
  fn.RemoveDir(1);
  EXPECT_EQ(Str(fn.GetFullPath()), "/p/a/z/f");
}

// The extension starts at the last dot, so new.tar.gz becomes the name new.tar and the extension
// gz, and the directory a is kept.
TEST(Components, FullNameReplacesNameAndExtensionOnly) {
  kxFileName fn("/a/old.txt");
  fn.SetFullName("new.tar.gz");
  EXPECT_EQ(Str(fn.GetName()), "new.tar");
  EXPECT_EQ(Str(fn.GetExt()), "gz");
  EXPECT_EQ(Str(fn.GetFullPath()), "/a/new.tar.gz");
}

// A name, the normalising steps asked for through flags, and the outcome.
struct NormalizeCase {
  const char* caseName;
  const char* text;
  kxPathFormat format;
  int32 flags;
  // Base directory for rows that ask for an absolute name; the other rows pass an empty text.
  const char* cwd;
  bool ok;
  // Not compared when ok is false, so failing rows leave it empty.
  const char* result;
};

void PrintTo(const NormalizeCase& c, std::ostream* out) { *out << c.caseName; }

class Normalizing : public testing::TestWithParam<NormalizeCase> {};

TEST_P(Normalizing, GivesTheNormalForm) {
  const NormalizeCase& c = GetParam();
  kxFileName fn(c.text, c.format);
  // Opened after the name is built, so the captured text comes from Normalize alone.
  LogCapture log;
  EXPECT_EQ(fn.Normalize(c.flags, c.cwd, c.format), c.ok);
  const std::string logged = log.Take();
  if (c.ok) {
    EXPECT_EQ(Str(fn.GetFullPath(c.format)), c.result);
  }
  // Checks both directions: a failing row must log the complaint about too many parents, and a
  // succeeding row must not.
  EXPECT_EQ(logged.find("too many") != std::string::npos, !c.ok);
}

// Dots are resolved from left to right. In a\..\..\b the first .. removes a and the second has
// nothing left to remove, so the call fails. For ../y with the base /base/dir, the base has to be
// put in front before the dots are resolved: /base/dir/../y becomes /base/y, whereas resolving
// ../y alone would run out of parents.
INSTANTIATE_TEST_SUITE_P(
    FiveSyntaxes, Normalizing,
    testing::Values(
        NormalizeCase{"DosTooManyParents", "a\\..\\..\\b", kxPATH_DOS, kxPATH_NORM_DOTS, "", false,
                      ""},
        NormalizeCase{"UnixDotsInAnAbsoluteName", "/a/./b/../c/f", kxPATH_UNIX, kxPATH_NORM_DOTS,
                      "", true, "/a/c/f"},
        NormalizeCase{"UnixDotsInARelativeName", "a/./b/../c", kxPATH_UNIX, kxPATH_NORM_DOTS, "",
                      true, "a/c"},
        NormalizeCase{"NativeAbsoluteFromTheBase", "x/../y.c", kxPATH_NATIVE,
                      kxPATH_NORM_ABSOLUTE | kxPATH_NORM_DOTS, "/base/dir", true, "/base/dir/y.c"},
        NormalizeCase{"UnixParentOfTheBase", "../y", kxPATH_UNIX,
                      kxPATH_NORM_ABSOLUTE | kxPATH_NORM_DOTS, "/base/dir", true, "/base/y"},
        NormalizeCase{"DosCaseLowered", "C:\\A\\B.TXT", kxPATH_DOS, kxPATH_NORM_CASE, "", true,
                      "C:\\a\\b.txt"},
        NormalizeCase{"UnixCaseKept", "/A/B.TXT", kxPATH_UNIX, kxPATH_NORM_CASE, "", true,
                      "/A/B.TXT"},
        NormalizeCase{"MacParent", "A:B:..:C", kxPATH_MAC, kxPATH_NORM_DOTS, "", true, "A:C"},
        NormalizeCase{"VmsCaseLowered", "V:[A.B]F.C", kxPATH_VMS, kxPATH_NORM_CASE, "", true,
                      "V:[a.b]f.c"}),
    CaseName);

TEST(Normalizing, ExpandsEnvironmentVariables) {
  kxSetEnv("KXFN_TEST_ROOT", "/srv/data");
  kxFileName fn("$(KXFN_TEST_ROOT)/f.txt");
  // Only this step is requested, so the result shows the expansion alone: the $(...) part is
  // replaced by the value and the rest of the text follows it.
  EXPECT_TRUE(fn.Normalize(kxPATH_NORM_ENV_VARS));
  EXPECT_EQ(Str(fn.GetFullPath()), "/srv/data/f.txt");
  kxSetEnv("KXFN_TEST_ROOT", nullptr);
}

// Without a base argument the process's current directory is used, so the expected text is built
// from kxGetCwd rather than from a fixed path.
TEST(Normalizing, MakeAbsoluteAgainstTheCurrentDirectory) {
  kxFileName fn("sub/f.c");
  EXPECT_TRUE(fn.MakeAbsolute());
  EXPECT_EQ(Str(fn.GetFullPath()), Str(kxGetCwd()) + "/sub/f.c");
  EXPECT_TRUE(fn.IsAbsolute());
}

struct RelativeCase {
  const char* caseName;
  const char* text;
  // Taken as a directory even without a closing separator: in C:\a\c the c is a level to climb out
  // of, not a file name.
  const char* base;
  kxPathFormat format;
  bool ok;
  const char* result;
};

void PrintTo(const RelativeCase& c, std::ostream* out) { *out << c.caseName; }

class MakingRelative : public testing::TestWithParam<RelativeCase> {};

TEST_P(MakingRelative, ExpressesTheNameFromTheBase) {
  const RelativeCase& c = GetParam();
  kxFileName fn(c.text, c.format);
  EXPECT_EQ(fn.MakeRelativeTo(c.base, c.format), c.ok);
  // A refused conversion, such as one between two drives, has no relative form to compare.
  if (c.ok) {
    EXPECT_EQ(Str(fn.GetFullPath(c.format)), c.result);
    EXPECT_TRUE(fn.IsRelative(c.format));
  }
}

INSTANTIATE_TEST_SUITE_P(
    FiveSyntaxes, MakingRelative,
    testing::Values(
        RelativeCase{"DosSiblingDirectory", "C:\\a\\b\\f.txt", "C:\\a\\c", kxPATH_DOS, true,
                     "..\\b\\f.txt"},
        RelativeCase{"DosOtherDriveRefused", "C:\\a\\b\\f.txt", "D:\\a", kxPATH_DOS, false, ""},
        RelativeCase{"DosIgnoresCase", "c:\\A\\b\\f.txt", "C:\\a", kxPATH_DOS, true, "b\\f.txt"},
        RelativeCase{"DosSameDirectory", "C:\\a\\", "C:\\a", kxPATH_DOS, true, ".\\"},
        RelativeCase{"UnixTwoLevelsUp", "/a/b/f", "/a/c/d", kxPATH_UNIX, true, "../../b/f"},
        RelativeCase{"UnixCountsCase", "/A/b/f", "/a", kxPATH_UNIX, true, "../A/b/f"},
        RelativeCase{"NativeSameDirectory", "/a/", "/a", kxPATH_NATIVE, true, ""}),
    CaseName);

// SameAs tells A.TXT from a.txt even under DOS, where MakeRelativeTo ignores case, so the two do
// not share one rule for equality.
TEST(Comparing, SameAsNormalisesAndCountsCase) {
  EXPECT_FALSE(
      kxFileName("C:\\A.TXT", kxPATH_DOS).SameAs(kxFileName("c:\\a.txt", kxPATH_DOS), kxPATH_DOS));
  EXPECT_FALSE(
      kxFileName("C:\\a.txt", kxPATH_DOS).SameAs(kxFileName("D:\\a.txt", kxPATH_DOS), kxPATH_DOS));
  // Both sides are normalised before comparing: the . is dropped and y/.. cancels out, leaving
  // /x/f.c.
  EXPECT_TRUE(kxFileName("/x/./y/../f.c") == kxFileName("/x/f.c"));
  // A relative name is completed with the current directory first, so it equals its own absolute
  // spelling.
  EXPECT_TRUE(kxFileName("f.c") == kxString(kxGetCwd() + "/f.c"));
  EXPECT_TRUE(kxFileName("/x/f.c") != kxString("/x/F.c"));
}

// These answers come from the text: the closing separator makes /a/b/ a directory, while /a/b is
// read as a file named b.
TEST(Queries, DirectoryAndAbsoluteness) {
  EXPECT_TRUE(kxFileName("/a/b/").IsDir());
  EXPECT_FALSE(kxFileName("/a/b").IsDir());
  // A leading backslash without a drive does not make a DOS name absolute.
  EXPECT_TRUE(kxFileName("\\a", kxPATH_DOS).IsRelative(kxPATH_DOS));
  EXPECT_TRUE(kxFileName("C:\\a", kxPATH_DOS).IsAbsolute(kxPATH_DOS));
  EXPECT_TRUE(kxFileName("/a").IsAbsolute());
  EXPECT_EQ(Str(kxFileName("/a/b.c").GetPathWithSep()), "/a/");
  EXPECT_EQ(Str(kxFileName("/a/b.c").GetLongPath()), "/a/b.c");
  EXPECT_EQ(Str(kxFileName("/a/b.c").GetShortPath()), "/a/b.c");
}

}  // namespace
