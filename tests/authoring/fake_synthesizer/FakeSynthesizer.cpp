// A synthesizer host that records every call it receives, for the holder's
// tests. FAKE_SYNTHESIZER_NONE makes GetSynthesizer hand out nothing,
// FAKE_SYNTHESIZER_OPEN_FAILS makes every Open fail. The record is read
// through the export FakeSynthesizer_Calls, one call a line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "keltone/Synthesizer.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string g_calls;

void Record(const std::string& call) { g_calls += call + "\n"; }

class FakeSynthesizer final : public Synthesizer {
 public:
  bool SetVersion(short major, short minor) override {
    Record("SetVersion " + std::to_string(major) + "." + std::to_string(minor));
    return true;
  }
  bool SetControlValue(short value) override {
    Record("SetControlValue " + std::to_string(value));
    return true;
  }
  bool Open() override {
    Record("Open");
    return std::getenv("FAKE_SYNTHESIZER_OPEN_FAILS") == nullptr;
  }
  void Close() override { Record("Close"); }
  bool Start() override {
    Record("Start");
    return true;
  }
  void Stop() override { Record("Stop"); }
  bool LoadDls(const void* data, unsigned size) override {
    const auto* bytes = static_cast<const char*>(data);
    Record("LoadDls " + std::string(bytes, bytes + (size < 4 ? size : 4)) + " " +
           std::to_string(size));
    return true;
  }
  int SendMidiMessages(const uint32_t* words, unsigned count) override {
    std::string call = "SendMidiMessages";
    for (unsigned i = 0; i < count; ++i) {
      char word[16];
      std::snprintf(word, sizeof word, " %08X", words[i]);
      call += word;
    }
    Record(call);
    return static_cast<int>(count);
  }
  int SendMidiBytes(const uint8_t*, unsigned, unsigned messageCount) override {
    Record("SendMidiBytes");
    return static_cast<int>(messageCount);
  }
};

}  // namespace

FAKE_EXPORT Synthesizer* GetSynthesizer() {
  Record("GetSynthesizer");
  if (std::getenv("FAKE_SYNTHESIZER_NONE") != nullptr) return nullptr;
  return new FakeSynthesizer;
}

FAKE_EXPORT void FreeSynthesizer(Synthesizer* synthesizer) {
  Record("FreeSynthesizer");
  delete synthesizer;
}

// The calls so far; `clear` empties the record afterwards.
FAKE_EXPORT const char* FakeSynthesizer_Calls(bool clear) {
  static std::string copy;
  copy = g_calls;
  if (clear) g_calls.clear();
  return copy.c_str();
}
