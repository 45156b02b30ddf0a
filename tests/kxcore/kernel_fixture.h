// Tests of the kernel-style services run with the kernel tables in place, as
// the library's start-up leaves them.
#ifndef TESTS_KXCORE_KERNEL_FIXTURE_H
#define TESTS_KXCORE_KERNEL_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kxcore/kxException.h"
#include "kxcore/kxKernel.h"

class KernelTest : public testing::Test {
 protected:
  void SetUp() override { _InitRoot(); }
};

// The code and message of the kxException that `action` throws; code 0 and
// an empty message when it throws nothing.
struct Raised {
  int32 code = 0;
  std::string message;
};

inline Raised RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const kxException& e) {
    return Raised{e.ErrorCode(), e.what()};
  }
  return Raised{};
}

#define EXPECT_RAISES(action, expectedCode, expectedMessage) \
  do {                                                       \
    const Raised raised = RaisedBy([&] { action; });         \
    EXPECT_EQ(raised.code, (expectedCode));                  \
    EXPECT_EQ(raised.message, (expectedMessage));            \
  } while (0)

#endif  // TESTS_KXCORE_KERNEL_FIXTURE_H
