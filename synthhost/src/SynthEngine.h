// The adapter between the synthesizer object and the installed synthesis
// engine: the engine's interfaces, the MIDI state of the 16 channels, the map
// from the loaded DLS image's instruments to the engine's program numbers, the
// pending MIDI events and the render thread that applies them.
#ifndef KELTONE_SYNTH_ENGINE_H
#define KELTONE_SYNTH_ENGINE_H

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "posix/Signals.h"
#include "synthengine/EngineInterfaces.h"

namespace keltone {

// One channel message waiting for the render thread.
struct MidiEvent {
  uint8_t bytes[3];  // status, first and (for 3-byte messages) second data byte
  uint8_t length;    // 2 or 3
};

struct ChannelState {
  uint8_t bankMsb;         // last controller 0 value
  uint8_t bankLsb;         // last controller 32 value
  uint8_t programBankMsb;  // bank MSB at the last program change
  uint8_t programBankLsb;  // bank LSB at the last program change
  uint8_t program;         // program at the last program change
  uint8_t bankCode;        // engine bank code last chosen
};

// An instrument of the loaded DLS image as the image declared it, and its
// position, which the engine knows it by.
struct InstrumentMapEntry {
  uint8_t bankMsb;
  uint8_t bankLsb;
  uint8_t program;
  uint8_t index;
};

// Engine bank codes.
inline constexpr int kBankDefault = 0;
inline constexpr int kBankDlsInstrument = 6;
inline constexpr int kBankDrums = 62;       // bank MSB 120
inline constexpr int kBankMelodicLow = 4;   // bank MSB 121, programs 0-63
inline constexpr int kBankMelodicHigh = 5;  // bank MSB 121, programs 64-127

// The adapter's answer to a call in the wrong state; positive, not a failure.
inline constexpr HRESULT kWrongState = ENGINE_S_WRONG_STATE;

// Instruments the map holds at most, and the longest wave the engine takes.
inline constexpr size_t kMaxMappedInstruments = 127;
inline constexpr uint64_t kMaxWaveFrames = 16374;

class SynthEngine {
 public:
  static constexpr int kNoEngine = -1;
  static constexpr int kCreated = 0;
  static constexpr int kRunning = 1;

  SynthEngine();
  ~SynthEngine();
  SynthEngine(const SynthEngine&) = delete;
  SynthEngine& operator=(const SynthEngine&) = delete;

  HRESULT Init(const GUID* classId);
  HRESULT Shutdown();
  HRESULT SetControlValue(int value);

  void QueueEvents(std::vector<MidiEvent> events);
  void ClearPendingEvents();
  // Applies the pending events; on the render thread.
  void DispatchPendingEvents();
  void ProgramChange(int channel, int program);

  HRESULT LoadDls(const void* data, unsigned size);
  // True when every wave of the image is short enough for the engine and every
  // instrument header can be rewritten; reads nothing outside the image.
  static bool CheckDls(const uint8_t* data, size_t size);
  // Appends the image's instruments to the map and renumbers them in place.
  static void BuildInstrumentMap(uint8_t* data, size_t size, std::vector<InstrumentMapEntry>& map);

  HRESULT StartThread();
  HRESULT StopThread();

  int state() const { return state_; }

 private:
  void RenderThread();
  void ReleaseInterfaces();

  std::thread renderThread_;
  std::unique_ptr<StopEvent> stopEvent_;
  std::mutex lock_;  // guards pending_
  std::vector<MidiEvent> pending_;
  std::vector<MidiEvent> dispatching_;  // render thread only
  EngineMainInterface* main_ = nullptr;
  EngineChannelInterface* channel_ = nullptr;
  EngineControlInterface* control_ = nullptr;
  EngineDlsInterface* dls_ = nullptr;
  int state_ = kNoEngine;
  bool comStarted_ = false;  // CoInitialize succeeded and is not yet undone
  std::array<ChannelState, 16> channels_{};
  std::vector<InstrumentMapEntry> instrumentMap_;
};

}  // namespace keltone

#endif
