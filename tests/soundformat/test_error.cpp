#include <gtest/gtest.h>

#include "sonakit/cError.h"

TEST(ErrorWord, StoresAndReturnsTheLastCode) {
  EXPECT_EQ(cError_SetError(C_ERROR(cMODULE_DLS, cKIND_NO_MEMORY)), 0x2100001u);
  EXPECT_EQ(cError_GetLastError(), 0x2100001u);
  cError_SetError(0);
  EXPECT_EQ(cError_GetLastError(), 0u);
}
