// Tests of refused writes cannot run as root, for whom every write is
// allowed. Under root such a test starts this test program again as user
// nobody, running only itself, and passes when that run passes:
//
//   TEST(Suite, Name) {
//     if (RanAsNobody()) return;
//     ... the test itself, never as root ...
//   }
#ifndef MELVANE_TESTS_WITHOUTROOT_H
#define MELVANE_TESTS_WITHOUTROOT_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

// True when the test ran in a copy of this program as user nobody (the
// caller returns at once); false when this process is no root and runs it.
inline bool RanAsNobody() {
  if (geteuid() != 0) return false;
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  char program[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  EXPECT_GT(length, 0);
  const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                              std::string(program) + "' --gtest_filter='" + filter + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (pipe == nullptr) return true;
  std::string output;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
  return true;
}

#endif  // MELVANE_TESTS_WITHOUTROOT_H
