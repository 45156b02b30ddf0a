// Helpers of the synthesizer host's tests: the fake engine registered for the
// engine classes, the wave output setting, waiting for the render thread, and
// reading back a recording.
#ifndef TESTS_SYNTHHOST_KELTONE_TEST_SUPPORT_H
#define TESTS_SYNTHHOST_KELTONE_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "fake_engine/FakeEngine.h"
#include "melwave/WaveOut.h"

namespace keltone_test {

// Sets an environment variable for the lifetime of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() { unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
};

inline std::string RegistrationFile(const TempFolder& folder) {
  const std::string path = folder.File("melcom.classes");
  std::ofstream out(path);
  for (const char* id :
       {"{8A606DC1-E44D-4956-BDB9-33F3173E2478}", "{8203EB38-5D21-4011-B637-D6FBF1FCFA25}",
        "{FFAA7C37-8694-4323-A5E3-FD6B2FCE1533}", "{B108E529-2DBA-4F98-A72E-E5E80B9EC93E}",
        "{EAA28F32-FC18-4463-A7A5-545AF91559CD}"}) {
    out << id << " " << FAKE_ENGINE_LIBRARY << "\n";
  }
  return path;
}

// The fake engine serves every engine class; blocks go to the silent device.
class FakeEngineTest : public ::testing::Test {
 protected:
  FakeEngineTest()
      : classes_("MELCOM_CLASSES", RegistrationFile(folder_)),
        output_(melwave::kDeviceVariable, "silent") {}
  void SetUp() override { fake_engine::Reset(); }

  TempFolder folder_;

 private:
  ScopedVariable classes_;
  ScopedVariable output_;
};

inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline bool Logged(const std::string& call) {
  const std::vector<std::string> calls = fake_engine::Calls();
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The calls after the first one named `from` (all calls when it is empty).
inline std::vector<std::string> CallsAfter(const std::string& from) {
  const std::vector<std::string> calls = fake_engine::Calls();
  auto start = from.empty() ? calls.begin() : std::find(calls.begin(), calls.end(), from);
  if (start != calls.end() && !from.empty()) ++start;
  return {start, calls.end()};
}

struct Recording {
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;  // interleaved
};

// Reads a 16-bit PCM WAV file as the recording device writes it.
inline Recording ReadRecording(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  Recording recording;
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
  if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") {
    return recording;
  }
  EXPECT_EQ(u32(4), bytes.size() - 8);
  EXPECT_EQ(u32(40), bytes.size() - 44);
  recording.channels = u16(22);
  recording.rate = u32(24);
  recording.bits = u16(34);
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
    recording.samples.push_back(static_cast<int16_t>(u16(at)));
  }
  return recording;
}

}  // namespace keltone_test

#endif
