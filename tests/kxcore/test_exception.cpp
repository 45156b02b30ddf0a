/*
 * Pins the numeric values of the status codes and the way kxException carries a code with an
 * optional formatted message. The code comes back through ErrorCode and the text through what(),
 * which falls back to a fixed sentence when no message was given. The copy tests destroy the
 * source before reading the copy, so an exception that merely shared its text would be caught
 * using freed memory or giving wrong text.
 */
#include <gtest/gtest.h>

#include <string>

#include "kxcore/kxException.h"
#include "kxcore/kxStatus.h"

namespace {

TEST(StatusCodes, HaveTheValuesOfTheirFamilies) {
  struct Case {
    int32 code;
    uint32 value;
  };
  const Case cases[] = {
      {KX_OK, 0},
      {KX_ERROR, 0xFFFFFFFFu},
      {KX_NO_MEMORY, 0x80000000u},
      {KX_IO_ERROR, 0x80000001u},
      {KX_PERMISSION_DENIED, 0x80000002u},
      {KX_BAD_TYPE, 0x80000004u},
      {KX_BAD_VALUE, 0x80000005u},
      {KX_NAME_NOT_FOUND, 0x80000007u},
      {KX_TIMED_OUT, 0x80000009u},
      {KX_WOULD_BLOCK, 0x8000000Bu},
      {KX_PORT_NOT_LINKED, 0x8000000Cu},
      {KX_NOT_INITIALIZED, 0x8000000Du},
      {KX_NOT_ALLOWED, 0x8000000Fu},
      {KX_NOT_IMPLEMENTED, 0x80000011u},
      {KX_BAD_SEM_ID, 0x80001000u},
      {KX_NO_MORE_SEMS, 0x80001001u},
      {KX_BAD_THREAD_ID, 0x80001100u},
      {KX_CANT_CREATE_THREAD, 0x80001101u},
      {KX_THREAD_ERROR, 0x80001105u},
      {KX_BAD_THREAD_STATE, 0x80001106u},
      {KX_THREAD_WAIT_FAILED, 0x80001107u},
      {KX_BAD_PORT_ID, 0x80001200u},
      {KX_PORT_CLOSED, 0x80001201u},
      {KX_NO_MORE_PORTS, 0x80001202u},
      {KX_BAD_AREA_ID, 0x80001400u},
      {KX_NO_MORE_AREAS, 0x80001401u},
      {KX_FILE_ERROR, 0x80004000u},
      {KX_LOAD_FAILED, 0x80004001u},
      {KX_FILE_EXISTS, 0x80004002u},
      {KX_BAD_FILE_NAME, 0x80004004u},
      {KX_BAD_DIRECTORY, 0x80004005u},
      {KX_DEVICE_FULL, 0x80004007u},
  };
  for (const Case& c : cases) {
    // The codes are int32 and most have the top bit set, so they are negative; the cast lets them
    // be compared with the hexadecimal values as written.
    EXPECT_EQ(static_cast<uint32>(c.code), c.value);
  }
}

TEST(Exception, WithoutMessageReportsUnknownException) {
  kxException e(KX_BAD_VALUE);
  EXPECT_EQ(e.ErrorCode(), KX_BAD_VALUE);
  EXPECT_STREQ(e.what(), "Unknown exception.");
}

TEST(Exception, FormatsItsMessage) {
  // 1LL << 40 does not fit in 32 bits, so the number comes out whole only if %lld takes a 64-bit
  // argument.
  kxException e(KX_ERROR, "%s : %d items, %lld bytes", "kxThing", 3, 1LL << 40);
  EXPECT_EQ(e.ErrorCode(), KX_ERROR);
  EXPECT_STREQ(e.what(), "kxThing : 3 items, 1099511627776 bytes");
}

TEST(Exception, CutsLongMessagesAfter255Characters) {
  const std::string longText(300, 'x');
  // The text is cut at 255 characters: 300 lose their last 45, while exactly 255 below pass whole.
  kxException e(KX_ERROR, "%s", longText.c_str());
  EXPECT_EQ(std::string(e.what()), longText.substr(0, 255));

  const std::string exact(255, 'y');
  kxException fits(KX_ERROR, "%s", exact.c_str());
  EXPECT_EQ(std::string(fits.what()), exact);
}

TEST(Exception, CopyOwnsItsMessage) {
  auto* original = new kxException(KX_IO_ERROR, "disk %d failed", 2);
  kxException copy(*original);
  delete original;
  EXPECT_EQ(copy.ErrorCode(), KX_IO_ERROR);
  EXPECT_STREQ(copy.what(), "disk 2 failed");

  kxException noMessage(KX_TIMED_OUT);
  kxException copyOfNone(noMessage);
  EXPECT_STREQ(copyOfNone.what(), "Unknown exception.");
}

TEST(Exception, AssignmentTakesCodeAndMessage) {
  kxException target(KX_ERROR, "old");
  {
    kxException source(KX_NOT_ALLOWED, "new %s", "text");
    target = source;
  }
  EXPECT_EQ(target.ErrorCode(), KX_NOT_ALLOWED);
  EXPECT_STREQ(target.what(), "new text");

  // Assigning an exception without a message must also drop the old text, not just change the
  // code.
  target = kxException(KX_BAD_TYPE);
  EXPECT_EQ(target.ErrorCode(), KX_BAD_TYPE);
  EXPECT_STREQ(target.what(), "Unknown exception.");
}

TEST(Exception, SelfAssignmentKeepsCodeAndMessage) {
  kxException e(KX_FILE_ERROR, "kept");
  kxException& alias = e;
  // An assignment that released its own message before copying the source's would lose the text
  // here, because both are the same object.
  e = alias;
  EXPECT_EQ(e.ErrorCode(), KX_FILE_ERROR);
  EXPECT_STREQ(e.what(), "kept");
}

}  // namespace
