// Runs the libinstpatch probe program on a DLS image and gives what it
// printed: one line per instrument, region and sample. RegionLinks turns that
// into one line per region naming the wave it plays.
#ifndef MELVANE_TESTS_INSTPATCH_PROBE_H
#define MELVANE_TESTS_INSTPATCH_PROBE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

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

// One line per region of the probe's output: "instrument keys=low-high ->
// wave name", the names taken from the INFO texts.
inline std::string RegionLinks(const std::string& output) {
  auto quoted = [](const std::string& line) {
    const size_t first = line.find('"');
    return line.substr(first + 1, line.find('"', first + 1) - first - 1);
  };
  std::vector<std::string> samples;
  std::vector<std::pair<std::string, size_t>> regions;  // instrument and keys, sample index
  std::string instrument;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("instrument ", 0) == 0) instrument = quoted(line);
    if (line.rfind("sample ", 0) == 0) samples.push_back(quoted(line));
    if (line.rfind("  region ", 0) == 0) {
      const size_t keys = line.find("keys=");
      const size_t sample = line.find("sample=") + 7;
      regions.emplace_back(instrument + ' ' + line.substr(keys, line.find(' ', keys) - keys),
                           std::stoul(line.substr(sample, line.find(' ', sample) - sample)));
    }
  }
  std::string out;
  for (const auto& [prefix, index] : regions) {
    out += prefix + " -> " + (index < samples.size() ? samples[index] : "?") + "\n";
  }
  return out;
}

}  // namespace probe

#endif
