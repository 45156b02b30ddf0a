// Whether a DLS file the program wrote loads in other readers: our strict
// reader, libinstpatch (through its probe program) and libgig's dlsdump.
#ifndef MELVANE_TESTS_PEERREADERS_H
#define MELVANE_TESTS_PEERREADERS_H

#include <gtest/gtest.h>
#include <sonakit/cDlsDec.h>

#include <cstdlib>
#include <string>

#include "DlsTestCollections.h"
#include "soundformat/instpatch_probe.h"

namespace peers {

inline void ExpectEveryReaderLoads(const std::string& path) {
  SCOPED_TRACE(path);
  const dlstest::Bytes image = dlstest::ReadBytes(path);
  ASSERT_FALSE(image.empty());
  cDlsRoot* strict = cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr);
  EXPECT_NE(strict, nullptr) << "our strict reader refuses it";
  cDls_Delete(strict);
  probe::Run(image.data(), static_cast<u32>(image.size()));  // fails the test on a refusal
  const std::string dlsdump = "dlsdump '" + path + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(dlsdump.c_str()), 0) << "dlsdump refuses it";
}

}  // namespace peers

#endif  // MELVANE_TESTS_PEERREADERS_H
