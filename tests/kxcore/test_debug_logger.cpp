/*
 * Makes the debug logger report failed checks and compares what arrives at its three outputs: the
 * error stream, a debug file and a message port found by name. A record delivered to the port is
 * kept off the error stream, while the debug file gets its line as well. The logger keeps its
 * file, port id and switches in static members, so two scoped helpers set them up and put them
 * back. Tests that skipped this would change the results of later ones.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "kxcore/kxDebug.h"
#include "kxcore/kxLog.h"
#include "kxcore/kxPort.h"

namespace {

// Collects the debug logger's lines through its debug file.
class DebugFile {
 public:
  // The temporary file is removed by the system when it is closed, and the logger borrows the
  // pointer for the helper's lifetime.
  DebugFile() : m_file(tmpfile()) { _dlogger::m_file_desc = m_file; }
  ~DebugFile() {
    // The logger must let go of the stream before it is closed, or its next line would be written
    // to a closed file.
    _dlogger::m_file_desc = nullptr;
    if (m_file != nullptr) fclose(m_file);
  }
  DebugFile(const DebugFile&) = delete;
  DebugFile& operator=(const DebugFile&) = delete;

  std::string Text() {
    std::string text;
    // A stream that was just written needs a reposition before it can be read, and rewind also
    // flushes what is pending. Reading on to the end leaves the position ready for further lines.
    rewind(m_file);
    char block[1024];
    size_t got = 0;
    while ((got = fread(block, 1, sizeof block, m_file)) > 0) text.append(block, got);
    return text;
  }

 private:
  FILE* m_file;
};

}  // namespace

// No port exists here, so the line goes to the error stream. The debug file must receive exactly
// the same text.
TEST(DebugLogger, ACheckFailureWritesOneLineToTheErrorStream) {
  DebugFile file;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(_dlogger::_check_fail("x.cpp", 10, "p != 0"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(
      std::regex_match(err, std::regex("x\\.cpp\\(10\\) :\t[0-9a-f]{4,}\tDCHECK FAILED: p != 0\n")))
      << err;
  EXPECT_EQ(file.Text(), err);
  char thread[16];
  snprintf(thread, sizeof thread, "%04x", static_cast<unsigned>(kxLogThreadId()));
  // The tabs on both sides make the id match as a whole field, not as digits inside something
  // else.
  EXPECT_NE(err.find(std::string("\t") + thread + "\t"), std::string::npos);
}

// The file name keeps at most 255 characters and the text 151, each with a terminator. The
// finished line stops at 255 characters, with the newline included.
TEST(DebugLogger, TheRecordIsBoundedEverywhere) {
  EXPECT_EQ(sizeof(_dlogger), 424u);
  const std::string longFile(300, 'f');
  _dlogger record(longFile.c_str(), -3);
  DebugFile file;
  testing::internal::CaptureStderr();
  record.message("%s %%d", std::string(200, 'm').c_str());  // the text is never a format
  testing::internal::GetCapturedStderr();
  char line[_dlogger::kLineSize];
  record.MakeString(line);
  const std::string text = line;
  EXPECT_EQ(text.size(), 255u);
  // A long file name fills the line by itself, yet the newline survives: 254 characters of the
  // name come first, then the line end.
  EXPECT_EQ(text.substr(0, 256), std::string(255, 'f').substr(0, 254) + "\n");
  EXPECT_EQ(file.Text(), text);

  _dlogger shortFile("a.cpp", 7);
  shortFile.message("%s", std::string(200, 'm').c_str());
  shortFile.MakeString(line);
  const std::string cut = line;
  // The text is the last tab-separated field and holds no tab itself, so the last tab marks where
  // it starts.
  const size_t textStart = cut.rfind('\t') + 1;
  EXPECT_EQ(cut.substr(textStart), std::string(151, 'm') + "\n");
  _dlogger copy("b.cpp", 1);
  // Assignment has to carry over every part of the record that the line shows, place and text
  // alike.
  copy = shortFile;
  char again[_dlogger::kLineSize];
  EXPECT_STREQ(copy.MakeString(again), line);
}

// The expected values depend on other tests restoring the switches: the port helper's destructor
// resets the port id, and the console test turns its switch off again.
TEST(DebugLogger, SwitchesStartAtTheirLoadValues) {
  EXPECT_EQ(_dlogger::log_port, -1);
  EXPECT_FALSE(_dlogger::m_use_console);
  EXPECT_TRUE(_dlogger::m_do_console);
}

// ---- The debug port ------------------------------------------------------------

namespace {

// Equal to sizeof(_dlogger), which is checked above; the port carries the record's bytes as they
// lie in memory.
constexpr size_t kRecordSize = 424;

// The port "tr_debug dlogger port" for the scope of a test; the logger is
// made to forget it afterwards.
class DebugPort {
 public:
  explicit DebugPort(int32 capacity = 8) : m_id(create_port(capacity, "tr_debug dlogger port")) {}
  ~DebugPort() {
    // The id is negative when creation failed or Delete has already run, so a port isn't deleted
    // twice.
    if (m_id >= 0) delete_port(m_id);
    _dlogger::log_port = -1;
  }
  DebugPort(const DebugPort&) = delete;
  DebugPort& operator=(const DebugPort&) = delete;

  int32 Id() const { return m_id; }
  // The logger's remembered id is left alone on purpose, so a test can see what it does with a
  // port that no longer exists.
  void Delete() {
    delete_port(m_id);
    m_id = -1;
  }

 private:
  int32 m_id;
};

// One record as read back from the port, field by field from its bytes.
struct PortRecord {
  int32 size = -1;
  int32 code = -1;
  int64_t time = 0;
  int32 thread = 0;
  int32 line = 0;
  std::string file;
  std::string text;
};

// The buffer has 16 spare bytes, so a record that is too long shows in the returned size. Fields
// are copied from fixed offsets: time at 0, thread at 8, line at 12, file at 16 and text at 272.
PortRecord ReadRecord(int32 port) {
  unsigned char bytes[kRecordSize + 16] = {};
  PortRecord record;
  record.size = read_port_etc(port, &record.code, bytes, sizeof bytes, 0, 0, nullptr);
  std::memcpy(&record.time, bytes, 8);
  std::memcpy(&record.thread, bytes + 8, 4);
  std::memcpy(&record.line, bytes + 12, 4);
  record.file = reinterpret_cast<const char*>(bytes + 16);
  record.text = reinterpret_cast<const char*>(bytes + 272);
  return record;
}

// An empty result means that the record was delivered somewhere other than the error stream.
std::string CheckFailOutput(const char* file, int32 line, const char* text) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(_dlogger::_check_fail(file, line, text));
  return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(DebugLoggerPort, RecordsGoWholeToTheDebugPortWhenOneExists) {
  DebugPort port;
  ASSERT_GE(port.Id(), 0);
  DebugFile file;
  // The clock is read before the failure and again after it, so the record's time can be bracketed
  // without knowing it exactly.
  const int64 before = system_time();
  EXPECT_EQ(CheckFailOutput("x.cpp", 10, "p != 0"), "");
  // The first record makes the logger look the port up by name and remember its id.
  EXPECT_EQ(_dlogger::log_port, port.Id());
  ASSERT_EQ(port_count(port.Id()), 1);
  const PortRecord record = ReadRecord(port.Id());
  EXPECT_EQ(record.size, static_cast<int32>(kRecordSize));
  EXPECT_EQ(record.code, 0);
  EXPECT_GE(record.time, before);
  EXPECT_LE(record.time, system_time());
  EXPECT_EQ(record.thread, kxLogThreadId());
  EXPECT_EQ(record.line, 10);
  EXPECT_EQ(record.file, "x.cpp");
  EXPECT_EQ(record.text, "DCHECK FAILED: p != 0");
  // The debug file still gets the line.
  EXPECT_TRUE(std::regex_match(file.Text(), std::regex("x\\.cpp\\(10\\) :\t[0-9a-f]{4,}\tDCHECK "
                                                       "FAILED: p != 0\n")))
      << file.Text();
}

TEST(DebugLoggerPort, TheConsoleSwitchKeepsRecordsOffThePort) {
  DebugPort port;
  _dlogger::m_use_console = true;
  const std::string err = CheckFailOutput("y.cpp", 3, "q");
  // Restored before the checks, so the static switch doesn't leak into other tests.
  _dlogger::m_use_console = false;
  EXPECT_NE(err.find("y.cpp(3) :\t"), std::string::npos) << err;
  EXPECT_EQ(port_count(port.Id()), 0);
}

TEST(DebugLoggerPort, AFullPortTimesOutAndSaysSo) {
  DebugPort port(1);
  // The port holds one message and this fills it, so the logger's own write can't be delivered.
  ASSERT_EQ(write_port(port.Id(), 7, "full", 4), KX_OK);
  const std::string err = CheckFailOutput("z.cpp", 42, "r");
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "ERROR: timed out in dlog() write_port() [%ld z.cpp@42]\n",
                static_cast<long>(kxLogThreadId()));
  // The notice gives the thread id in decimal, unlike the hexadecimal of ordinary lines, and takes
  // the place of the record's text.
  EXPECT_EQ(err, expected);
  EXPECT_EQ(port_count(port.Id()), 1);
}

TEST(DebugLoggerPort, APortThatWentAwayIsForgottenAndNoLineIsLost) {
  DebugPort first;
  CheckFailOutput("a.cpp", 1, "found");
  ASSERT_EQ(_dlogger::log_port, first.Id());
  first.Delete();
  // Writing to the deleted port fails. The line falls back to the error stream and the remembered
  // id returns to -1, which lets the next record search again and find the second port.
  const std::string err = CheckFailOutput("a.cpp", 2, "after delete");
  EXPECT_NE(err.find("a.cpp(2) :\t"), std::string::npos) << err;
  EXPECT_EQ(_dlogger::log_port, -1);

  DebugPort second;
  EXPECT_EQ(CheckFailOutput("a.cpp", 3, "new port"), "");
  EXPECT_EQ(_dlogger::log_port, second.Id());
  EXPECT_EQ(ReadRecord(second.Id()).text, "DCHECK FAILED: new port");
}
