// The render thread: pulls mixed blocks from the engine, applying the
// pending MIDI events before each, and plays them through the wave output.
#include <system_error>

#include "SynthEngine.h"
#include "WaveOutput.h"

namespace keltone {
namespace {

constexpr int kPrefillBlocks = 4;

}  // namespace

HRESULT SynthEngine::StartThread() {
  if (state_ != kCreated) return kWrongState;
  auto stop = std::make_unique<StopEvent>();
  if (!stop->Valid()) return E_FAIL;
  stopEvent_ = std::move(stop);
  try {
    renderThread_ = std::thread(&SynthEngine::RenderThread, this);
  } catch (const std::system_error&) {
    stopEvent_.reset();
    return E_FAIL;
  }
  state_ = kRunning;
  return S_OK;
}

HRESULT SynthEngine::StopThread() {
  // The engine may be released right after this returns, so the thread must
  // have ended: it does so at its next wait once the event is set.
  if (renderThread_.joinable()) {
    stopEvent_->Set();
    renderThread_.join();
  }
  stopEvent_.reset();
  ClearPendingEvents();
  if (state_ == kRunning) state_ = kCreated;
  return S_OK;
}

void SynthEngine::RenderThread() {
  int rate = 0;
  int frames = 0;
  if (main_->GetSampleRate(&rate) < 0 || main_->GetBlockFrames(&frames) < 0 || rate <= 0 ||
      frames <= 0) {
    return;
  }
  WaveOutput output(rate, frames);
  if (!output.Valid()) return;
  const auto values = static_cast<size_t>(frames) * 2;
  std::vector<int32_t> mix(values, 0);
  std::vector<int16_t> samples(values, 0);
  const auto blockBytes = static_cast<unsigned>(values * sizeof(int16_t));

  for (int i = 0; i < kPrefillBlocks; ++i) {
    if (output.WaitForBuffer(*stopEvent_)) output.Write(samples.data(), blockBytes);
  }
  output.Restart();
  while (output.WaitForBuffer(*stopEvent_)) {
    DispatchPendingEvents();
    main_->Render(mix.data(), static_cast<int>(values));
    for (size_t i = 0; i < values; ++i) samples[i] = EngineMixToSample(mix[i]);
    output.Write(samples.data(), blockBytes);
  }
  output.Reset();
}

}  // namespace keltone
