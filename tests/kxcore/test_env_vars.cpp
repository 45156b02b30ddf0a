// Environment variables and their expansion inside texts.
#include <gtest/gtest.h>

#include <string>

#include "kxcore/kxEnv.h"
#include "log_capture.h"

namespace {

class EnvFixture : public testing::Test {
 protected:
  void SetUp() override {
    kxSetEnv("KXENV_HOME", "C:\\U");
    // A null value removes the variable, so KXENV_X is undefined in each test even if the
    // surrounding environment has it.
    kxSetEnv("KXENV_X", nullptr);
  }
  void TearDown() override { kxSetEnv("KXENV_HOME", nullptr); }
};

TEST_F(EnvFixture, ExpansionTable) {
  struct Case {
    const char* text;
    const char* result;
  };
  // An undefined variable keeps its whole text, brackets included. A backslash is dropped only
  // before $ or %, so "a\b" stays as it is. A missing or wrong closing bracket does not stop the
  // expansion: "$(KXENV_HOME}" gives the value followed by the unused "}".
  const Case cases[] = {
      {"$KXENV_HOME\\a", "C:\\U\\a"},
      {"${KXENV_HOME}", "C:\\U"},
      {"$(KXENV_HOME)", "C:\\U"},
      {"%KXENV_HOME%", "C:\\U"},
      {"$(KXENV_X)", "$(KXENV_X)"},
      {"${KXENV_X}", "${KXENV_X}"},
      {"%KXENV_X%", "%KXENV_X%"},
      {"$KXENV_X/y", "$KXENV_X/y"},
      {"100%", "100%"},
      {"\\$KXENV_HOME", "$KXENV_HOME"},
      {"\\%x", "%x"},
      {"a\\b", "a\\b"},
      {"${KXENV_HOME", "C:\\U"},
      {"$(KXENV_HOME}", "C:\\U}"},
      {"", ""},
      {"$", "$"},
      {"%%", "%%"},
      {"x${}y", "x${}y"},
      {"[%KXENV_HOME%]", "[C:\\U]"},
      {"\\", "\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(kxExpandEnvVars(c.text).c_str()), c.result) << c.text;
  }
}

TEST_F(EnvFixture, GetAndSet) {
  kxString value = "untouched";
  EXPECT_FALSE(kxGetEnv("KXENV_X", &value));
  EXPECT_EQ(std::string(value.c_str()), "untouched");
  EXPECT_TRUE(kxGetEnv("KXENV_HOME", nullptr));
  EXPECT_TRUE(kxGetEnv("KXENV_HOME", &value));
  EXPECT_EQ(std::string(value.c_str()), "C:\\U");
  // An empty value still counts as defined; only null removes the variable.
  EXPECT_TRUE(kxSetEnv("KXENV_X", ""));
  EXPECT_TRUE(kxGetEnv("KXENV_X", &value));
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_TRUE(kxSetEnv("KXENV_X", nullptr));
  EXPECT_FALSE(kxGetEnv("KXENV_X", nullptr));
  LogCapture log;
  // Windows-style names cannot hold '=' or be empty; both calls fail, and the log must name the
  // failing system call.
  EXPECT_FALSE(kxSetEnv("BAD=NAME", "v"));
  EXPECT_FALSE(kxSetEnv("", "v"));
  EXPECT_NE(log.Take().find("SetEnvironmentVariable"), std::string::npos);
}

}  // namespace
