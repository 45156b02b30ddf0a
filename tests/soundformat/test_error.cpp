/*
 * Checks that the error word returns the last code set and that a failure in one thread leaves
 * another thread's word alone.
 */
#include <gtest/gtest.h>

#include <thread>

#include "sonakit/cDlsDec.h"
#include "sonakit/cError.h"

TEST(ErrorWord, StoresAndReturnsTheLastCode) {
  EXPECT_EQ(cError_SetError(C_ERROR(cMODULE_DLS, cKIND_NO_MEMORY)), 0x2100001u);
  EXPECT_EQ(cError_GetLastError(), 0x2100001u);
  cError_SetError(0);
  EXPECT_EQ(cError_GetLastError(), 0u);
}

TEST(ErrorWord, EachThreadKeepsItsOwnWord) {
  const u32 firstThreadsCode = C_ERROR(cMODULE_WAV, cKIND_BAD_ARGUMENT);
  cError_SetError(firstThreadsCode);
  // Starts at 1 so that the 0 expected later must come from the new thread's own word.
  u32 secondAtStart = 1;
  u32 secondAfterFailure = 0;
  std::thread second([&] {
    secondAtStart = cError_GetLastError();
    const u8 notAnImage[] = {'R', 'I', 'F', 'X'};
    EXPECT_EQ(cDlsDec(notAnImage, sizeof notAnImage, 0, nullptr), nullptr);
    secondAfterFailure = cError_GetLastError();
  });
  // Both variables are written by the thread, so they are read only after the join.
  second.join();
  EXPECT_EQ(secondAtStart, 0u);
  EXPECT_EQ(secondAfterFailure, C_ERROR(cMODULE_DLSDEC, 0x80));
  EXPECT_EQ(cError_GetLastError(), firstThreadsCode);
  cError_SetError(0);
}
