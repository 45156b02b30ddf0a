// A stand-in engine for the host's tests: a serving library of the object
// layer that records every engine call as text ("SetBank(3,6)") and renders a
// chosen mix value.
#ifndef TESTS_SYNTHHOST_FAKE_ENGINE_H
#define TESTS_SYNTHHOST_FAKE_ENGINE_H

#include <cstdint>
#include <string>
#include <vector>

#define FAKE_ENGINE_API __attribute__((visibility("default")))

namespace fake_engine {

struct Options {
  bool control = true;  // offers the control interface
  bool dls = true;      // offers the DLS interface
  bool channel = true;  // offers the channel interface
  int32_t loadResult = 0;
};

// Clears the log and the objects' options for the next engine made.
FAKE_ENGINE_API void Reset(const Options& options = {});
// Every call so far; Render is logged once per engine, not per block.
FAKE_ENGINE_API std::vector<std::string> Calls();
// The value every mix value of every following Render gets.
FAKE_ENGINE_API void SetMixValue(int32_t value);
FAKE_ENGINE_API int RenderCount();
FAKE_ENGINE_API long LiveObjects();

}  // namespace fake_engine

#endif
