// Configuration in text files: the line format, what survives a rewrite, and
// where new lines go.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../authoring/support/WithoutRoot.h"
#include "TempFolder.h"
#include "kxcore/kxFileConfig.h"
#include "kxcore/kxKernel.h"
#include "log_capture.h"

namespace {

const std::string kData = std::string(MELVANE_TEST_DATA) + "/kxcore/config/";

// Joins the lines with CR LF, the line end the store writes even when the file it read used a bare
// LF.
std::string Crlf(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// Reads a key as text. Read leaves the value alone when the key is absent, so "<missing>" in a
// result means not found, as opposed to an empty value.
std::string ReadText(kxConfigBase& config, const char* key) {
  kxString value = "<missing>";
  config.Read(key, &value);
  return value.c_str();
}

class FileConfigTest : public testing::Test {
 protected:
  // Configuration objects carry a lock over a kernel semaphore.
  void SetUp() override { _InitRoot(); }

  // A store over one local file (and optionally a global one) in the folder.
  std::unique_ptr<kxFileConfig> Open(const std::string& local, const std::string& global = "",
                                     long style = 0) {
    // An empty name must stay empty: passed through File it would become a path inside the folder
    // and no longer mean that there is no global file.
    const std::string globalPath = global.empty() ? "" : m_folder.File(global);
    return std::make_unique<kxFileConfig>("app", "", m_folder.File(local).c_str(),
                                          globalPath.c_str(), style);
  }
  std::string Local(const std::string& name) const { return TempFolder::Read(m_folder.File(name)); }

  // The stores are locals of the test bodies, so they are destroyed, and have written their
  // pending changes, before this folder is.
  TempFolder m_folder;
};

TEST_F(FileConfigTest, GoldenRewriteKeepsCommentsOrderAndEscapes) {
  std::filesystem::copy_file(kData + "preserve_in.ini", m_folder.File("c.ini"));
  {
    // Nothing here calls Flush. The store writes its changes when it is destroyed at the end of
    // the block, which is why the file is compared only after it; many tests below rely on the
    // same order.
    auto config = Open("c.ini");
    EXPECT_EQ(ReadText(*config, "/General/name"), "  padded");
    EXPECT_EQ(ReadText(*config, "/General/path"), "C:\\dir");
    EXPECT_EQ(ReadText(*config, "/General/quote"), "say \"hi\"");
    // A path without a leading slash starts at the current group, which is the root in a new
    // store.
    EXPECT_EQ(ReadText(*config, "General/Sub/k"), "v");
    EXPECT_TRUE(config->Write("/General/name", "new"));
    EXPECT_TRUE(config->Write("/General/added", 5L));
    EXPECT_TRUE(config->Write("/top", "t"));
    // k is the only entry of its group, and deleting the last entry removes the group too, as the
    // check after rereading shows.
    EXPECT_TRUE(config->DeleteEntry("/General/Sub/k"));
    EXPECT_TRUE(config->Write("/General/Sub2/x", "a\tb"));
  }
  EXPECT_EQ(Local("c.ini"), TempFolder::Read(kData + "preserve_out.ini"));
  auto reread = Open("c.ini");
  EXPECT_EQ(ReadText(*reread, "/General/Sub2/x"), "a\tb");
  EXPECT_FALSE(reread->HasGroup("/General/Sub"));
}

TEST_F(FileConfigTest, GoldenFileWrittenFromNothing) {
  {
    auto config = Open("fresh.ini");
    config->Write("/x", 1L);
    config->Write("/a/y", 2L);
    config->Write("/b/z", 3L);
    config->Write("my key", "  x");
    config->Write("/a/t", "\ta");
    // Group names with blanks and values with backslashes need escaping in the file; the second
    // store has to undo it.
    config->Write("/a b/c/v", "C:\\dir");
  }
  EXPECT_EQ(Local("fresh.ini"), TempFolder::Read(kData + "fresh_out.ini"));
  auto reread = Open("fresh.ini");
  EXPECT_EQ(ReadText(*reread, "my key"), "  x");
  EXPECT_EQ(ReadText(*reread, "/a/t"), "\ta");
  EXPECT_EQ(ReadText(*reread, "/a b/c/v"), "C:\\dir");
  EXPECT_EQ(reread->Read("/b/z", 0L), 3);
}

TEST_F(FileConfigTest, ValuesSurviveWriteAndRead) {
  // Each value holds something that the line format would otherwise change or misread: blanks at
  // either end, quotes, line breaks, backslashes, or a comment or assignment sign. The empty
  // string must come back as empty and not as missing.
  const char* values[] = {"  x",      "\"quoted\"", "line\nfeed\\back", "trailing  ",     "tab\tin",
                          "cr\rhere", "",           "a \"mid\" quote",  "#not a comment", "x=y"};
  {
    auto config = Open("v.ini");
    for (size_t i = 0; i < std::size(values); ++i) {
      config->Write(kxString::Format("/g/k%zu", i), values[i]);
    }
  }
  auto config = Open("v.ini");
  for (size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(ReadText(*config, kxString::Format("/g/k%zu", i)), values[i]) << i;
  }
}

TEST_F(FileConfigTest, ParsingRulesAndTheirMessages) {
  struct Case {
    const char* file;
    const char* key;
    const char* value;
    // Text that must appear in the log, or null when parsing must not log a message that names a
    // file.
    const char* message;
  };
  // A bare blank ends the key, so "my key=v" is dropped, while an escaped blank belongs to the
  // name. A header that is never closed leaves the current group unchanged, hence /k, and "[]"
  // goes back to the root. In '"a"b"' the quote at position 2, counted from 0, is reported and
  // skipped, which leaves "ab".
  const Case cases[] = {
      {"key=  value", "key", "value", nullptr},
      {"key = value", "key", "value", nullptr},
      {"my key=v", "my key", "<missing>", "line 1: '=' expected."},
      {"my\\ key=v", "my key", "v", nullptr},
      {"[a] x\nk=1", "/a/k", "1", "line 1: 'x' ignored after group header."},
      {"[a] ; fine\nk=1", "/a/k", "1", nullptr},
      {"[a\nk=1", "/k", "1", "unexpected character"},
      {"[a/b]\nk=2", "/a/b/k", "2", nullptr},
      {"[a]\n[]\nk=3", "/k", "3", nullptr},
      {"k=\"a\"b\"", "k", "ab", "unexpected \" at position 2 in '\"a\"b\"'."},
      {"  # comment\n\t; other\nk=4", "k", "4", nullptr},
  };
  for (const Case& c : cases) {
    m_folder.Write("p.ini", c.file);
    // The file is parsed while the store is constructed, so the capture has to start before Open.
    LogCapture log;
    auto config = Open("p.ini");
    EXPECT_EQ(ReadText(*config, c.key), c.value) << c.file;
    const std::string text = log.Take();
    if (c.message != nullptr) {
      EXPECT_NE(text.find(c.message), std::string::npos) << c.file << "\n" << text;
    } else {
      EXPECT_EQ(text.find("file '"), std::string::npos) << c.file << "\n" << text;
    }
  }
}

TEST_F(FileConfigTest, GroupsFromHeadersAndPaths) {
  m_folder.Write("g.ini", "[a/b]\nk=1\n");
  auto config = Open("g.ini");
  config->SetPath("/a/b");
  EXPECT_STREQ(config->GetPath().c_str(), "/a/b");
  config->SetPath("/");
  kxString name;
  // The cookie carries the position of the listing from GetFirstGroup to GetNextGroup; another
  // first call starts over.
  long cookie = 0;
  EXPECT_TRUE(config->GetFirstGroup(name, cookie));
  EXPECT_STREQ(name.c_str(), "a");
  EXPECT_FALSE(config->GetNextGroup(name, cookie));
  // Relative to the root set above, so this enters group a, whose only subgroup is b.
  config->SetPath("A");  // names ignore case
  EXPECT_TRUE(config->GetFirstGroup(name, cookie));
  EXPECT_STREQ(name.c_str(), "b");
  // An empty path leads back to the root, so the recursive counts cover the whole tree: one entry,
  // and the two groups a and a/b.
  config->SetPath("");
  EXPECT_EQ(config->GetNumberOfEntries(true), 1u);
  EXPECT_EQ(config->GetNumberOfGroups(true), 2u);
  EXPECT_TRUE(config->Exists("/a/b"));
  EXPECT_TRUE(config->Exists("/a/B/K"));
  EXPECT_EQ(config->GetEntryType("/a/b/k"), kxConfigBase::EntryType_String);
}

TEST_F(FileConfigTest, GroupsMadeByPathsAreNotWrittenUntilUsed) {
  {
    auto config = Open("h.ini");
    config->Write("k", "v");
    // Merely looking up "x/y" creates the group x in memory, hence the count of 1. As it never
    // receives an entry, no header for it may reach the file.
    EXPECT_FALSE(config->HasEntry("x/y"));
    EXPECT_EQ(config->GetNumberOfGroups(), 1u);
  }
  EXPECT_EQ(Local("h.ini"), Crlf({"k=v"}));
}

TEST_F(FileConfigTest, ImmutableEntriesFromTheGlobalFile) {
  // The "!" marks k as immutable and is not part of its name. The local file is read after the
  // global one, so it can replace plain but not k.
  m_folder.Write("global.ini", "!k=1\nplain=g\n");
  m_folder.Write("local.ini", "k=2\nplain=l\n");
  LogCapture log;
  auto config = Open("local.ini", "global.ini");
  const std::string text = log.Take();
  EXPECT_NE(text.find("line 1: value for immutable key 'k' ignored."), std::string::npos) << text;
  EXPECT_EQ(ReadText(*config, "k"), "1");
  EXPECT_EQ(ReadText(*config, "plain"), "l");
  LogCapture writes;
  EXPECT_FALSE(config->Write("k", "3"));
  // Refused for a different reason than the call before: "!" may not begin a name given to Write,
  // since in a file it would mark the entry as immutable.
  EXPECT_FALSE(config->Write("!k", "3"));
  const std::string written = writes.Take();
  EXPECT_NE(written.find("attempt to change immutable key 'k' ignored."), std::string::npos);
  EXPECT_NE(written.find("Config entry name cannot start with '!'."), std::string::npos);
  EXPECT_EQ(ReadText(*config, "k"), "1");
}

TEST_F(FileConfigTest, GlobalValuesAreReplacedInTheLocalLine) {
  m_folder.Write("global.ini", "k=g\n");
  m_folder.Write("local.ini", "; top\nk=l\n");
  {
    LogCapture log;
    auto config = Open("local.ini", "global.ini");
    // A key present in both files is an ordinary override, not a repetition, so the message about
    // repeated keys must not appear.
    EXPECT_EQ(log.Take().find("first found"), std::string::npos);
    // The new value goes into the line that the local file already has, so its place below the
    // comment is kept.
    config->Write("k", "new");
  }
  EXPECT_EQ(Local("local.ini"), Crlf({"; top", "k=new"}));
  {
    auto config = Open("local.ini", "global.ini");
    config->DeleteEntry("k");
  }
  EXPECT_EQ(Local("local.ini"), Crlf({"; top"}));
}

TEST_F(FileConfigTest, RepeatedKeyKeepsTheLaterValue) {
  m_folder.Write("d.ini", "k=1\nk=2\n");
  LogCapture log;
  auto config = Open("d.ini");
  const std::string text = log.Take();
  EXPECT_NE(text.find("line 2: key 'k' was first found at line 1."), std::string::npos);
  EXPECT_NE(text.find("entry 'k' appears more than once in group ''"), std::string::npos);
  EXPECT_EQ(ReadText(*config, "k"), "2");
  config->Write("k", "3");
  config->Flush();
  EXPECT_EQ(Local("d.ini"), Crlf({"k=1", "k=3"}));
}

TEST_F(FileConfigTest, RootEntriesStayOutOfTheFirstGroup) {
  m_folder.Write("r.ini", "[a]\nk=1\n");
  {
    auto config = Open("r.ini");
    config->Write("/top", "t");
    config->Write("/second", "s");
  }
  // Root entries have no header of their own, so they must come before the first one. Appended at
  // the end, top would be read back as /a/top.
  EXPECT_EQ(Local("r.ini"), Crlf({"top=t", "second=s", "[a]", "k=1"}));
  auto reread = Open("r.ini");
  EXPECT_EQ(ReadText(*reread, "/top"), "t");
  EXPECT_FALSE(reread->HasEntry("/a/top"));
}

TEST_F(FileConfigTest, DeletingTheRootLineEntryLeavesTheFileSound) {
  m_folder.Write("e.ini", "first=1\nsecond=2\n[g]\nk=v\n");
  {
    auto config = Open("e.ini");
    // Both root lines are deleted, the very first line of the file among them. The next root entry
    // then has no root line to follow and must become the new head, still above [g].
    EXPECT_TRUE(config->DeleteEntry("first"));
    EXPECT_TRUE(config->DeleteEntry("second"));
    EXPECT_TRUE(config->Write("third", "3"));
    EXPECT_TRUE(config->Write("/g/m", "w"));
  }
  EXPECT_EQ(Local("e.ini"), Crlf({"third=3", "[g]", "k=v", "m=w"}));
}

TEST_F(FileConfigTest, RenamingAGroupRenamesTheHeadersBelowIt) {
  m_folder.Write("n.ini", "[a]\nk=1\n[a/b]\nj=2\n[a/b/c]\ni=3\n");
  {
    auto config = Open("n.ini");
    // Headers carry the full path of a group, so renaming a also has to rewrite [a/b] and [a/b/c];
    // left alone, they would bring the old group back on the next reading.
    EXPECT_TRUE(config->RenameGroup("a", "z"));
    EXPECT_FALSE(config->RenameGroup("missing", "y"));
  }
  EXPECT_EQ(Local("n.ini"), Crlf({"[z]", "k=1", "[z/b]", "j=2", "[z/b/c]", "i=3"}));
  auto reread = Open("n.ini");
  EXPECT_EQ(ReadText(*reread, "/z/b/c/i"), "3");
}

TEST_F(FileConfigTest, RenamingEntries) {
  m_folder.Write("m.ini", "a=1\nb=2\n");
  auto config = Open("m.ini");
  // A name that is already taken is refused, so the value of b cannot be lost.
  EXPECT_FALSE(config->RenameEntry("a", "b"));
  LogCapture log;
  EXPECT_FALSE(config->RenameEntry("a", "!a"));
  log.Take();
  EXPECT_EQ(ReadText(*config, "a"), "1");
  EXPECT_TRUE(config->RenameEntry("a", "c"));
  EXPECT_FALSE(config->HasEntry("a"));
  config->Flush();
  // A renamed entry gets a new line after the last one of its group, while its old line is
  // removed; a therefore moves from first to last as c.
  EXPECT_EQ(Local("m.ini"), Crlf({"b=2", "c=1"}));
}

TEST_F(FileConfigTest, DeletingEntriesAndGroups) {
  m_folder.Write("x.ini", "k=1\n\n[a]\nv=2\n\n[b]\nw=3\nu=4\n");
  {
    auto config = Open("x.ini");
    // v is the last entry of a, so the header goes with it. The blank lines around the group stay,
    // which explains the two empty lines in the result.
    EXPECT_TRUE(config->DeleteEntry("/a/v"));
    // The second argument false keeps the group even when it becomes empty. It makes no difference
    // here, as w remains, but it does in the next block, where b survives the loss of both
    // entries.
    EXPECT_TRUE(config->DeleteEntry("/b/u", false));
    EXPECT_TRUE(config->Write("/b/t", "5"));
    LogCapture log;
    EXPECT_FALSE(config->DeleteEntry("/b/missing"));
    log.Take();
  }
  EXPECT_EQ(Local("x.ini"), Crlf({"k=1", "", "", "[b]", "w=3", "t=5"}));
  {
    auto config = Open("x.ini");
    EXPECT_TRUE(config->DeleteEntry("/b/w", false));
    EXPECT_TRUE(config->DeleteEntry("/b/t", false));
    EXPECT_TRUE(config->HasGroup("b"));
    // Removes the header line of the emptied group as well; a second call finds no such group and
    // fails with a message.
    EXPECT_TRUE(config->DeleteGroup("b"));
    LogCapture log;
    EXPECT_FALSE(config->DeleteGroup("b"));
    EXPECT_NE(log.Take().find("deleting non existing group?"), std::string::npos);
  }
  EXPECT_EQ(Local("x.ini"), Crlf({"k=1", "", ""}));
}

TEST_F(FileConfigTest, FlushRewritesOnlyAfterAChange) {
  m_folder.Write("f.ini", "a=1\n");
  {
    auto config = Open("f.ini");
    EXPECT_TRUE(config->Flush());
    // The line end tells whether the file was rewritten: the original has a bare LF, while a
    // rewrite would produce CR LF even with equal values.
    EXPECT_EQ(Local("f.ini"), "a=1\n");
    config->Write("a", "1");  // the same value changes nothing
    EXPECT_TRUE(config->Flush());
    EXPECT_EQ(Local("f.ini"), "a=1\n");
    config->Write("a", "2");
    EXPECT_TRUE(config->Flush());
    EXPECT_EQ(Local("f.ini"), Crlf({"a=2"}));
  }
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) {
    (void)entry;
    ++files;
  }
  // One entry in the folder means that no temporary file from the rewrites is left behind.
  EXPECT_EQ(files, 1u);
}

// Root may write into a read-only folder: the test runs as user nobody.
TEST_F(FileConfigTest, FailedFlushKeepsTheOldFile) {
  if (RanAsNobody()) return;
  std::filesystem::create_directory(m_folder.File("ro"));
  m_folder.Write("ro/c.ini", "a=1\n");
  auto config = Open("ro/c.ini");
  config->Write("a", "2");
  // Without write permission on the folder no new file can be created beside c.ini, so the flush
  // fails before the old contents are touched.
  std::filesystem::permissions(
      m_folder.File("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  LogCapture log;
  const bool flushed = config->Flush();
  // Permissions return before the checks, so that the second flush can work and the folder can be
  // removed even if a check fails.
  std::filesystem::permissions(m_folder.File("ro"), std::filesystem::perms::owner_all);
  EXPECT_FALSE(flushed);
  EXPECT_NE(log.Take().find("can't write user configuration file."), std::string::npos);
  EXPECT_EQ(Local("ro/c.ini"), "a=1\n");
  // A failed flush keeps the change pending; were it marked as saved, this call would succeed
  // without writing a=2.
  EXPECT_TRUE(config->Flush());
  EXPECT_EQ(Local("ro/c.ini"), Crlf({"a=2"}));
}

TEST_F(FileConfigTest, NoEscapesStyleKeepsValuesAsTheyAre) {
  {
    auto config = Open("n.ini", "", KX_CONFIG_NO_ESCAPES);
    config->Write("k", "\"q\" \\ x");
  }
  EXPECT_EQ(Local("n.ini"), Crlf({"k=\"q\" \\ x"}));
  // The reader needs the same style: with escapes on, it would treat the quotes and the backslash
  // as markup.
  auto config = Open("n.ini", "", KX_CONFIG_NO_ESCAPES);
  EXPECT_EQ(ReadText(*config, "k"), "\"q\" \\ x");
}

TEST_F(FileConfigTest, DeleteAllRemovesTheLocalFile) {
  m_folder.Write("all.ini", "a=1\n");
  auto config = Open("all.ini");
  EXPECT_TRUE(config->DeleteAll());
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("all.ini")));
  EXPECT_FALSE(config->HasEntry("a"));
  // After DeleteAll the store still accepts entries in memory, but a flush reports success without
  // bringing the file back.
  config->Write("b", "2");
  EXPECT_TRUE(config->Flush());
  EXPECT_FALSE(std::filesystem::exists(m_folder.File("all.ini")));
  LogCapture log;
  // With the file already gone the deletion is logged as failed, although the call itself returns
  // true.
  EXPECT_TRUE(config->DeleteAll());
  EXPECT_NE(log.Take().find("can't delete user configuration file"), std::string::npos);
}

TEST_F(FileConfigTest, FileNamesFromTheStyle) {
  const char* oldHome = getenv("HOME");
  // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  setenv("HOME", m_folder.Path().c_str(), 1);
  m_folder.Write("A.ini", "k=home\n");
  m_folder.Write("x.cfg", "k=cfg\n");
  {
    // With no file name given, the local name is built from the application name: A becomes A.ini
    // in the home folder.
    kxFileConfig derived("A", "", "", "", KX_CONFIG_LOCAL_FILE);
    EXPECT_EQ(ReadText(derived, "k"), "home");
    kxFileConfig named("A", "", "x.cfg", "", 0);
    EXPECT_EQ(ReadText(named, "k"), "cfg");
    // Naming a local file turns the flag on even though the style passed was 0.
    EXPECT_EQ(named.GetStyle() & KX_CONFIG_LOCAL_FILE, KX_CONFIG_LOCAL_FILE);
    EXPECT_STREQ(kxFileConfig::GetLocalFileName("B").c_str(), m_folder.File("B.ini").c_str());
    // A name that already has an extension keeps it, while "B" above gains ".ini".
    EXPECT_STREQ(kxFileConfig::GetGlobalFileName("B.conf").c_str(), "/etc/B.conf");
  }
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::create_directory(m_folder.File("cwd"));
  m_folder.Write("cwd/x.cfg", "k=relative\n");
  std::filesystem::current_path(m_folder.File("cwd"));
  {
    // x.cfg exists both in the home folder and in the working directory with different values, so
    // the value read tells which one was opened.
    kxFileConfig relative("A", "", "x.cfg", "", KX_CONFIG_RELATIVE_PATH);
    EXPECT_EQ(ReadText(relative, "k"), "relative");
  }
  std::filesystem::current_path(cwd);
  setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace

namespace {

// The lines of `log` that `expected` lists, in the same order, with others
// between them allowed.
bool HasInOrder(const std::string& log, std::initializer_list<const char*> expected) {
  size_t at = 0;
  for (const char* line : expected) {
    // Adding the line break ties a match to the end of a log line, while anything may stand before
    // it. Each search begins after the previous match, so a text listed twice, such as "
    // head: [First]", has to occur twice.
    at = log.find(std::string(line) + "\n", at);
    if (at == std::string::npos) return false;
    at += std::strlen(line);
  }
  return true;
}

}  // namespace

TEST_F(FileConfigTest, TraceLinesFollowTheLinesAndGroupsWhileTheMaskIsOn) {
  auto config = Open("t.ini");
  // Switched on after Open, so that reading the file adds nothing to the trace.
  kxLogManager::AddTraceMask("kxFileConfig");
  LogCapture log;
  // Creates a neighbour for G: the header of G is inserted after a=1, the last line of First, and
  // deleting G has to make First the last group again.
  EXPECT_TRUE(config->Write("/First/a", "1"));
  EXPECT_TRUE(config->Write("/G/k", "v"));
  EXPECT_TRUE(config->DeleteGroup("/G"));
  // Taken before the mask is removed and the checks run, so the text covers just the three calls
  // above.
  const std::string traced = log.Take();
  kxLogManager::RemoveTraceMask("kxFileConfig");
  EXPECT_TRUE(HasInOrder(traced, {"  Writing String 'k' = 'v' to Group '/G'",
                                  "  Adding Entry k",
                                  "  Setting value v",
                                  "  GetGroupLine() for Group 'G'",
                                  "    Getting Line item pointer",
                                  "    checking parent ''",
                                  "  GetLastEntryLine() for Group 'First'",
                                  "    ** Inserting Line '' after 'a=1'",
                                  "    ** Adding Line ''",
                                  "        head: [First]",
                                  "        tail: a=1",
                                  "        head: [First]",
                                  "        tail: ",
                                  "Deleting group 'G' from ''",
                                  "  text: '[G]'",
                                  "Removing 1 Entries",
                                  "    'k=v'",
                                  "    ** Removing Line 'k=v'",
                                  "Removing 0 SubGroups",
                                  "  ------- Removing last group -------",
                                  "  ------- Last Group set to 'First' -------",
                                  "  Removing line entry for Group 'G' : '[G]'",
                                  "    ** Removing Line '[G]'",
                                  "  Removing from Group '' : 'G'"}))
      << traced;

  LogCapture quiet;
  // The same kind of write with the mask off must log nothing at all.
  EXPECT_TRUE(config->Write("/H/k", "v"));
  EXPECT_EQ(quiet.Take(), "");
}
