// Runs the libinstpatch probe program on a DLS image and gives what it
// printed: one line per instrument, region and sample.
#ifndef MELVANE_TESTS_INSTPATCH_PROBE_H
#define MELVANE_TESTS_INSTPATCH_PROBE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sonakit/cTypes.h"

namespace probe {

inline std::string Run(const u8* image, u32 size) {
  std::string path = testing::TempDir() + "sonakit_probe_XXXXXX";
  const int fd = mkstemp(path.data());
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, image, size), (ssize_t)size);
  close(fd);
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0 " + std::string(MELVANE_DLS_INSTPATCH_PROBE) + " " + path;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t read = 0;
  while (pipe != nullptr && (read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
    output.append(buffer, read);
  }
  EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << output;
  std::remove(path.c_str());
  return output;
}

}  // namespace probe

#endif
