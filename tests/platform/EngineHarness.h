// An engine created through the object layer, with rendering helpers for the
// tests: output is returned as left and right signals in full-scale units.
#ifndef TESTS_PLATFORM_ENGINE_HARNESS_H
#define TESTS_PLATFORM_ENGINE_HARNESS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "DlsBuilder.h"
#include "synthengine/EngineInterfaces.h"

// Creates an engine through CoCreateInstance, holds its four interfaces for the life of a test and
// turns the rendered mix into signals that can be measured. A test constructs the harness, loads
// an image, selects an instrument, plays notes and then calls Render, which splits the interleaved
// output of RenderRaw into two sides. The free functions after the class measure such signals in
// frames, decibels, cents and hertz.
struct Stereo {
  std::vector<double> left, right;
};

class EngineHarness {
 public:
  explicit EngineHarness(const GUID& classId = CLSID_Engine44) {
    CoInitialize(nullptr);
    created = CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_EngineMainInterface,
                               reinterpret_cast<void**>(&main));
    // After a failed creation the pointers stay null and created keeps the result. Load and the
    // render helpers do not test for null, so a test that expects trouble must check created
    // first.
    if (main == nullptr) return;
    main->QueryInterface(IID_EngineChannelInterface, reinterpret_cast<void**>(&channel));
    main->QueryInterface(IID_EngineControlInterface, reinterpret_cast<void**>(&control));
    main->QueryInterface(IID_EngineDlsInterface, reinterpret_cast<void**>(&dls));
  }
  ~EngineHarness() {
    // COM requires interface pointers to be released before CoUninitialize, so that call comes
    // last.
    if (dls) dls->Release();
    if (control) control->Release();
    if (channel) channel->Release();
    if (main) main->Release();
    CoUninitialize();
  }
  EngineHarness(const EngineHarness&) = delete;
  EngineHarness& operator=(const EngineHarness&) = delete;

  HRESULT Load(const dlstest::Bytes& image) {
    return dls->LoadDls(static_cast<uint32_t>(image.size()), image.data());
  }

  // Selects DLS instrument `index` on a channel at full volume.
  void UseDlsInstrument(int channelNumber, int index) {
    channel->SetBank(channelNumber, 6);
    channel->SetProgram(channelNumber, index);
    channel->SetVolume(channelNumber, 63);
  }

  std::vector<int32_t> RenderRaw(int frames) {
    std::vector<int32_t> mix(static_cast<size_t>(frames) * 2);
    // Render counts samples, two to a frame. EXPECT is used because ASSERT works only in functions
    // that return void.
    EXPECT_EQ(main->Render(mix.data(), frames * 2), S_OK);
    return mix;
  }

  Stereo Render(int frames) {
    const std::vector<int32_t> mix = RenderRaw(frames);
    Stereo out;
    for (size_t i = 0; i < mix.size(); i += 2) {
      out.left.push_back(mix[i] / kFullScale);
      out.right.push_back(mix[i + 1] / kFullScale);
    }
    return out;
  }

  static constexpr double kFullScale = 1048576.0;
  static constexpr int kRate = 44100;

  HRESULT created = E_FAIL;
  EngineMainInterface* main = nullptr;
  EngineChannelInterface* channel = nullptr;
  EngineControlInterface* control = nullptr;
  EngineDlsInterface* dls = nullptr;
};

inline int Frames(double seconds) { return static_cast<int>(std::lround(seconds * 44100)); }

inline double Db(double ratio) { return 20 * std::log10(ratio); }

// The dlstest function of the same name takes one argument, so the two can be used side by side.
inline double Cents(double f, double reference) { return 1200 * std::log2(f / reference); }

// Frequency from the rising zero crossings between two times.
inline double Frequency(const std::vector<double>& s, double from, double to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (int i = Frames(from); i + 1 < Frames(to); ++i) {
    if (s[i] < 0 && s[i + 1] >= 0) {
      // Places the crossing between the samples by a straight line: -0.1 followed by 0.3 crosses
      // at i + 0.25.
      const double t = i + s[i] / (s[i] - s[i + 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  // n crossings span n - 1 periods: crossings at 100, 200 and 300 give 2 * 44100 / 200 = 441 Hz.
  // Fewer than two give 0.
  return crossings < 2 ? 0 : (crossings - 1) * EngineHarness::kRate / (last - first);
}

#endif
