#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "kxcore/kxDebug.h"
#include "kxcore/kxLog.h"

namespace {

// Collects the debug logger's lines through its debug file.
class DebugFile {
 public:
  DebugFile() : m_file(tmpfile()) { _dlogger::m_file_desc = m_file; }
  ~DebugFile() {
    _dlogger::m_file_desc = nullptr;
    if (m_file != nullptr) fclose(m_file);
  }
  DebugFile(const DebugFile&) = delete;
  DebugFile& operator=(const DebugFile&) = delete;

  std::string Text() {
    std::string text;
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
  EXPECT_NE(err.find(std::string("\t") + thread + "\t"), std::string::npos);
}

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
  EXPECT_EQ(text.substr(0, 256), std::string(255, 'f').substr(0, 254) + "\n");
  EXPECT_EQ(file.Text(), text);

  _dlogger shortFile("a.cpp", 7);
  shortFile.message("%s", std::string(200, 'm').c_str());
  shortFile.MakeString(line);
  const std::string cut = line;
  const size_t textStart = cut.rfind('\t') + 1;
  EXPECT_EQ(cut.substr(textStart), std::string(151, 'm') + "\n");
  _dlogger copy("b.cpp", 1);
  copy = shortFile;
  char again[_dlogger::kLineSize];
  EXPECT_STREQ(copy.MakeString(again), line);
}

TEST(DebugLogger, SwitchesStartAtTheirLoadValues) {
  EXPECT_EQ(_dlogger::log_port, -1);
  EXPECT_FALSE(_dlogger::m_use_console);
  EXPECT_TRUE(_dlogger::m_do_console);
}
