// Text buffers and text files: lines with their endings, guessing the
// dominant ending, translation, and writing back through a temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "kxcore/kxTextFile.h"
#include "log_capture.h"

namespace fs = std::filesystem;

namespace {

using Line = std::pair<std::string, kxTextFileType>;

std::vector<Line> Lines(kxTextBuffer& buffer) {
  std::vector<Line> lines;
  for (uint32 i = 0; i < buffer.GetLineCount(); ++i) {
    // The reference points into the buffer, so the text is copied by length, which also keeps
    // embedded NULs.
    const kxString& text = buffer.GetLine(i);
    lines.emplace_back(std::string(text.c_str(), text.Length()), buffer.GetLineType(i));
  }
  return lines;
}

std::vector<Line> ReadBytes(const TempFolder& tmp, const std::string& bytes) {
  // The file object ends with this function; the lines returned are copies and outlive it.
  kxTextFile file(tmp.Write("in.txt", bytes).c_str());
  EXPECT_TRUE(file.Open());
  return Lines(file);
}

constexpr kxTextFileType kNone = kxTextFileType_None;
constexpr kxTextFileType kUnix = kxTextFileType_Unix;
constexpr kxTextFileType kDos = kxTextFileType_Dos;
constexpr kxTextFileType kMac = kxTextFileType_Mac;

// CR LF counts as one ending, and a CR without LF ends a line by itself: "x\r\ry" gives "x", an
// empty line and "y". An ending at the very end starts no further line, so "end\n" is one line,
// while text after the last ending becomes a line of type None.
TEST(TextFileReading, LinesKeepTheirEndingsInOrder) {
  TempFolder tmp;
  struct Case {
    std::string bytes;
    std::vector<Line> lines;
  };
  const std::string longLine(5000, 'L');
  const Case cases[] = {
      {"a\r\nb\nc\rd", {{"a", kDos}, {"b", kUnix}, {"c", kMac}, {"d", kNone}}},
      {"\r\rx", {{"", kMac}, {"", kMac}, {"x", kNone}}},
      {"x\r\r\ry", {{"x", kMac}, {"", kMac}, {"", kMac}, {"y", kNone}}},
      {"x\r\ry", {{"x", kMac}, {"", kMac}, {"y", kNone}}},
      {"end\n", {{"end", kUnix}}},
      {"end\r", {{"end", kMac}}},
      {"\n\r\n\r", {{"", kUnix}, {"", kDos}, {"", kMac}}},
      {"", {}},
      {longLine + "\n" + longLine, {{longLine, kUnix}, {longLine, kNone}}},
      {std::string("a\0b\n", 4), {{std::string("a\0b", 3), kUnix}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadBytes(tmp, c.bytes), c.lines);
}

TEST(TextFileReading, OpenAppendsAndCloseForgets) {
  TempFolder tmp;
  kxTextFile file(tmp.Write("in.txt", "1\n2\n").c_str());
  EXPECT_TRUE(file.Open());
  EXPECT_TRUE(file.IsOpened());
  EXPECT_TRUE(file.Open());
  // Opening again reads the file a second time and adds its two lines to the two already held.
  EXPECT_EQ(file.GetLineCount(), 4u);
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.IsOpened());
  EXPECT_EQ(file.GetLineCount(), 0u);
}

TEST(TextFileReading, MissingFileFails) {
  TempFolder tmp;
  kxTextFile file;
  LogCapture log;
  EXPECT_FALSE(file.Open(tmp.File("missing").c_str()));
  EXPECT_NE(log.Take().find("can't open file"), std::string::npos);
  EXPECT_FALSE(file.IsOpened());
}

TEST(TextFileCreating, NeverOverwritesAnExistingFile) {
  TempFolder tmp;
  const std::string existing = tmp.Write("old.txt", "keep");
  kxTextFile file(existing.c_str());
  EXPECT_TRUE(file.Exists());
  // Create() refuses when the file exists, and the content check below shows it was not truncated.
  EXPECT_FALSE(file.Create());
  EXPECT_EQ(TempFolder::Read(existing), "keep");
  kxTextFile fresh;
  EXPECT_TRUE(fresh.Create(tmp.File("new.txt").c_str()));
  EXPECT_TRUE(fs::exists(tmp.File("new.txt")));
  EXPECT_EQ(fs::file_size(tmp.File("new.txt")), 0u);
  LogCapture log;
  // Create() makes the file only, not the folders above it.
  EXPECT_FALSE(kxTextFile(tmp.File("no/dir/f.txt").c_str()).Create());
  log.Take();
}

TEST(TextFileWriting, OwnOrForcedLineEndings) {
  TempFolder tmp;
  const std::string path = tmp.Write("f.txt", "a\r\nb\nc\rd");
  kxTextFile file(path.c_str());
  ASSERT_TRUE(file.Open());
  EXPECT_TRUE(file.Write(kxTextFileType_Unix));
  // The forced type is applied to every line, so "d", which had no ending, gains one.
  EXPECT_EQ(TempFolder::Read(path), "a\nb\nc\nd\n");
  EXPECT_TRUE(file.Write());
  // Forcing a type changes only what is written. The lines keep their own endings, and a plain
  // Write() brings the original bytes back.
  EXPECT_EQ(TempFolder::Read(path), "a\r\nb\nc\rd");
  file.InsertLine("first", 0, kDos);
  // After the insertion the lines are first, a, b, c, d, so index 2 is "b".
  file.RemoveLine(2);
  file.AddLine("last", kMac);
  EXPECT_TRUE(file.Write());
  // "d" still has no ending, so the added line follows it directly and the two read as "dlast".
  EXPECT_EQ(TempFolder::Read(path), "first\r\na\r\nc\rdlast\r");
}

TEST(TextFileWriting, KeepsPermissionsAndLeavesNoTemporaryFile) {
  TempFolder tmp;
  const std::string path = tmp.Write("f.txt", "x\n");
  // A mode that new files do not normally get, so finding it afterwards means it was carried over
  // to the rewritten file.
  chmod(path.c_str(), 0604);
  kxTextFile file(path.c_str());
  ASSERT_TRUE(file.Open());
  file.AddLine("y", kUnix);
  EXPECT_TRUE(file.Write());
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  // One entry in the folder means that the temporary file is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1);
}

TEST(TextFileWriting, FailureLeavesTheFileUntouched) {
  TempFolder tmp;
  fs::create_directories(tmp.File("dir"));
  kxTextFile file(tmp.File("missing/f.txt").c_str());
  // Lines can be added and written without opening the file first.
  file.AddLine("x", kUnix);
  LogCapture log;
  EXPECT_FALSE(file.Write());
  EXPECT_NE(log.Take().find("can't write buffer"), std::string::npos);

  // A folder where the file should be: the rename fails, the folder stays.
  kxTextFile onDir(tmp.File("dir").c_str());
  onDir.AddLine("x", kUnix);
  LogCapture log2;
  EXPECT_FALSE(onDir.Write());
  log2.Take();
  EXPECT_TRUE(fs::is_directory(tmp.File("dir")));
  // Only "dir" is left, so the temporary file is also removed when the rename fails.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1);
}

TEST(TextFileWriting, RelativeNamesAreWrittenBelowTheCurrentDirectory) {
  TempFolder tmp;
  // The current directory belongs to the whole process, so it is saved here and put back before
  // the result is checked.
  const fs::path before = fs::current_path();
  fs::current_path(tmp.Path());
  // There is no folder "sub". The system would fail to resolve this path, so the write works only
  // because "sub/.." is removed from the name beforehand.
  kxTextFile file("sub/../rel.txt");
  file.AddLine("r", kUnix);
  EXPECT_TRUE(file.Write());
  fs::current_path(before);
  EXPECT_EQ(TempFolder::Read(tmp.File("rel.txt")), "r\n");
}

// Any mix of endings, with any bytes between them, reads and writes back to
// the same bytes.
TEST(TextFileProperty, MixedEndingsRoundTripByteForByte) {
  TempFolder tmp;
  // The fixed seed gives the same inputs in each run, so a failing round can be repeated.
  std::mt19937 random(12345);
  const char* pieces[] = {"\n", "\r\n", "\r", "a", "bc", " ", "\t", "\r\r", "\n\n", "x\0y"};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    // Between 0 and 39 pieces, so empty files can occur as well.
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      const size_t which = random() % std::size(pieces);
      // The last piece contains a NUL, where length() would stop after one character; its size is
      // given as 3. Neighbouring pieces can also join: "\r" followed by "\n" becomes one CR LF
      // ending.
      bytes.append(pieces[which], which == 9 ? 3 : std::char_traits<char>::length(pieces[which]));
    }
    const std::string path = tmp.Write("p.txt", bytes);
    kxTextFile file(path.c_str());
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write());
    ASSERT_EQ(TempFolder::Read(path), bytes) << "round " << round;
  }
}

// A buffer over no storage, for the operations that need none.
class MemoryBuffer : public kxTextBuffer {
 public:
  void Add(kxTextFileType type, int n) {
    for (int i = 0; i < n; ++i) AddLine("l", type);
  }
  // Sets the state directly, since no real opening takes place; the tests do this before they call
  // GuessType().
  void MarkOpened() { m_opened = true; }

 protected:
  bool OnExists() const override { return false; }
  bool OnOpen(const kxString&, kxTextBufferOpenMode) override { return true; }
  bool OnClose() override { return true; }
  bool OnRead() override { return true; }
  bool OnWrite(kxTextFileType) override { return true; }
};

TEST(GuessType, LooksAtTheFirstThirdOnly) {
  MemoryBuffer nine;
  nine.MarkOpened();
  nine.Add(kMac, 3);
  nine.Add(kDos, 6);
  // A third of nine lines is three, and those are all Mac. The six Dos lines, though the majority,
  // are not looked at.
  EXPECT_EQ(nine.GuessType(), kMac);

  MemoryBuffer few;
  few.MarkOpened();
  few.Add(kUnix, 8);
  EXPECT_EQ(few.GuessType(), kDos);  // fewer than 9 lines: the default

  MemoryBuffer unix;
  unix.MarkOpened();
  unix.Add(kUnix, 120);
  EXPECT_EQ(unix.GuessType(), kUnix);

  MemoryBuffer binary;
  binary.MarkOpened();
  // Lines without any ending give nothing to count, so the buffer is reported as probably binary
  // and the default is returned.
  binary.Add(kNone, 30);
  LogCapture log;
  EXPECT_EQ(binary.GuessType(), kDos);
  EXPECT_NE(log.Take().find("is probably a binary buffer"), std::string::npos);
}

TEST(Translate, ReplacesEveryEnding) {
  struct Case {
    std::string text;
    kxTextFileType type;
    std::string result;
  };
  const Case cases[] = {
      {"x\r\n\ry", kUnix, "x\n\ny"},
      {"a\nb\r", kDos, "a\r\nb\r\n"},
      {"a\r\nb", kMac, "a\rb"},
      {"a\r\nb", kNone, "a\r\nb"},
      {"", kUnix, ""},
  };
  for (const Case& c : cases) {
    // In the first case CR LF is one ending and the CR after it another, so two "\n" come out.
    // Type None returns the text unchanged.
    const kxString out = kxTextBuffer::Translate(kxString(c.text.c_str()), c.type);
    EXPECT_EQ(std::string(out.c_str(), out.Length()), c.result);
  }
  EXPECT_STREQ(kxTextBuffer::GetEOL(kMac), "\r");
  LogCapture log;
  // A value outside the enumeration gives an empty string, not null, along with the log line.
  EXPECT_STREQ(kxTextBuffer::GetEOL(static_cast<kxTextFileType>(9)), "");
  EXPECT_NE(log.Take().find("bad buffer type"), std::string::npos);
}

TEST(LineNavigation, CurrentLineMovesAndClearKeepsTheName) {
  MemoryBuffer buffer;
  buffer.AddLine("a", kUnix);
  buffer.AddLine("b", kDos);
  buffer.AddLine("c", kNone);
  EXPECT_EQ(std::string(buffer.GetFirstLine().c_str()), "a");
  EXPECT_FALSE(buffer.Eof());
  EXPECT_EQ(std::string(buffer.GetNextLine().c_str()), "b");
  EXPECT_EQ(std::string(buffer.GetLastLine().c_str()), "c");
  // Eof() is already true on the last line, not only after it. A loop that tests it before using
  // the current line would miss that line.
  EXPECT_TRUE(buffer.Eof());
  EXPECT_EQ(std::string(buffer.GetPrevLine().c_str()), "b");
  buffer.GoToLine(0);
  LogCapture log;
  // The current line is 0, so there is nothing before it; the call trips a logged check.
  buffer.GetPrevLine();
  EXPECT_NE(log.Take().find("m_nCurLine > 0"), std::string::npos);
  buffer.Clear();
  // A buffer without lines counts as being at its end.
  EXPECT_TRUE(buffer.Eof());
  buffer.AddLine("u", kUnix);
  // Clear() dropped the endings along with the lines, so index 0 now belongs to the new line.
  EXPECT_EQ(buffer.GetLineType(0), kUnix);
}

}  // namespace
