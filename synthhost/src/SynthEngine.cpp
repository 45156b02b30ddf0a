/*
 * Holds the engine's COM interfaces and turns queued channel messages into calls on them. Init
 * obtains the interfaces and Shutdown gives them back, also after an Init that failed halfway.
 * Senders append to pending_ under lock_, and the render thread swaps the batch out and applies it
 * without the lock. Bank select is only remembered until a program change, which looks first in
 * the instrument map and then at the bank MSB.
 */
#include "SynthEngine.h"

namespace keltone {

SynthEngine::SynthEngine() = default;

SynthEngine::~SynthEngine() { Shutdown(); }

HRESULT SynthEngine::Init(const GUID* classId) {
  if (state_ != kNoEngine) return kWrongState;
  if (classId == nullptr) return E_FAIL;
  if (CoInitialize(nullptr) < 0) return E_FAIL;
  // Recorded before the interfaces are requested, so that Shutdown balances CoInitialize when a
  // later step returns early.
  comStarted_ = true;
  if (CoCreateInstance(*classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                       IID_EngineMainInterface, reinterpret_cast<void**>(&main_)) < 0 ||
      main_ == nullptr) {
    main_ = nullptr;
    return E_FAIL;
  }
  if (main_->QueryInterface(IID_EngineChannelInterface, reinterpret_cast<void**>(&channel_)) < 0 ||
      channel_ == nullptr) {
    channel_ = nullptr;
    return E_FAIL;
  }
  // The control and DLS interfaces are optional: a null pointer marks a missing one, and the calls
  // that need it answer E_NOINTERFACE.
  if (main_->QueryInterface(IID_EngineControlInterface, reinterpret_cast<void**>(&control_)) < 0) {
    control_ = nullptr;
  }
  if (main_->QueryInterface(IID_EngineDlsInterface, reinterpret_cast<void**>(&dls_)) < 0) {
    dls_ = nullptr;
  }
  main_->Reset();
  channels_ = {};
  for (int channel = 0; channel < 16; ++channel) channel_->SetBank(channel, kBankDefault);
  state_ = kCreated;
  return S_OK;
}

HRESULT SynthEngine::Shutdown() {
  // The render thread calls through main_ and channel_, so it must have ended before they are
  // released; COM is closed only after that.
  if (state_ == kRunning) StopThread();
  ReleaseInterfaces();
  if (comStarted_) {
    CoUninitialize();
    comStarted_ = false;
  }
  state_ = kNoEngine;
  return S_OK;
}

void SynthEngine::ReleaseInterfaces() {
  for (IUnknown** slot :
       {reinterpret_cast<IUnknown**>(&dls_), reinterpret_cast<IUnknown**>(&control_),
        reinterpret_cast<IUnknown**>(&channel_), reinterpret_cast<IUnknown**>(&main_)}) {
    if (*slot != nullptr) (*slot)->Release();
    *slot = nullptr;
  }
}

HRESULT SynthEngine::SetControlValue(int value) {
  if (control_ == nullptr) return E_NOINTERFACE;
  control_->SetValue(value);
  return S_OK;
}

void SynthEngine::QueueEvents(std::vector<MidiEvent> events) {
  // Outside kRunning no thread drains pending_, so events are dropped instead of piling up.
  if (state_ != kRunning) return;
  std::lock_guard<std::mutex> guard(lock_);
  pending_.insert(pending_.end(), events.begin(), events.end());
}

void SynthEngine::ClearPendingEvents() {
  std::lock_guard<std::mutex> guard(lock_);
  pending_.clear();
}

void SynthEngine::DispatchPendingEvents() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // dispatching_ was cleared by the previous call, so the swap leaves pending_ empty. Senders
    // wait only for the swap, not for the engine calls.
    dispatching_.swap(pending_);
  }
  for (const MidiEvent& event : dispatching_) {
    const int status = event.bytes[0] & 0xF0;
    const int channel = event.bytes[0] & 0x0F;
    const int data1 = event.bytes[1];
    const int data2 = event.length > 2 ? event.bytes[2] : 0;
    switch (status) {
      case 0x80:
        channel_->NoteOff(channel, data1);
        break;
      case 0x90:
        // Velocity is halved, as are volume and pan below: 127 is passed as 63, and 1 as 0.
        channel_->NoteOn(channel, data1, data2 >> 1);
        break;
      case 0xB0:
        if (data1 == 0) channels_[channel].bankMsb = static_cast<uint8_t>(data2);
        if (data1 == 7) channel_->SetVolume(channel, data2 >> 1);
        if (data1 == 10) channel_->SetPan(channel, data2 >> 1);
        if (data1 == 32) channels_[channel].bankLsb = static_cast<uint8_t>(data2);
        break;
      case 0xC0:
        ProgramChange(channel, data1);
        break;
      default:
        break;
    }
  }
  dispatching_.clear();
}

void SynthEngine::ProgramChange(int channel, int program) {
  ChannelState& state = channels_[channel];
  state.programBankMsb = state.bankMsb;
  state.programBankLsb = state.bankLsb;
  state.program = static_cast<uint8_t>(program);

  int programToSend = program;
  int bankCode = -1;
  for (const InstrumentMapEntry& entry : instrumentMap_) {
    if (entry.bankMsb != state.bankMsb || entry.bankLsb != state.bankLsb ||
        entry.program != state.program) {
      continue;
    }
    // A match at index 0-63 settles the bank. A higher index only replaces the program, and the
    // bank MSB decides below: with MSB 121, index 70 goes out as program 70 in bank 5.
    programToSend = entry.index;
    if (entry.index <= 63) {
      bankCode = kBankDlsInstrument;
      break;
    }
  }
  if (bankCode < 0) {
    if (state.programBankMsb == 120) {
      bankCode = kBankDrums;
    } else if (state.programBankMsb == 121 && programToSend <= 127) {
      bankCode = programToSend <= 63 ? kBankMelodicLow : kBankMelodicHigh;
    } else {
      // Nothing is sent for other banks, so the channel keeps its sound, although the request is
      // already recorded in state.
      return;
    }
  }
  channel_->SetBank(channel, bankCode);
  channel_->SetProgram(channel, programToSend);
  state.bankCode = static_cast<uint8_t>(bankCode);
}

}  // namespace keltone
