// The synthesis engine's classes and interfaces as its users reach them
// through the component object layer. The method order inside each interface
// is binary: users call by slot, so slots that carry no operation keep their
// place and answer E_NOTIMPL.
//
// Values the engine takes: channels 0-15, keys and programs 0-127, velocity,
// volume and pan 0-63 (63 full; pan 0 left, 32 centre, 63 right); bank codes
// 0, 4 and 5 the built-in melodic sounds (General MIDI program numbers 0-127),
// 62 the built-in drum kit, 6 the instruments of the loaded DLS image by their
// position. Render writes interleaved stereo 32-bit mix values, full scale at
// 0x100000. The control value 0-7 sets the voice limit to 16 x (value + 1).
#ifndef SYNTHENGINE_ENGINE_INTERFACES_H
#define SYNTHENGINE_ENGINE_INTERFACES_H

#include <cstdint>

#include "melcom/Com.h"

// One class per engine version; all five serve the same engine.
inline constexpr GUID CLSID_Engine20 = {
    0x8A606DC1, 0xE44D, 0x4956, {0xBD, 0xB9, 0x33, 0xF3, 0x17, 0x3E, 0x24, 0x78}};
inline constexpr GUID CLSID_Engine30 = {
    0x8203EB38, 0x5D21, 0x4011, {0xB6, 0x37, 0xD6, 0xFB, 0xF1, 0xFC, 0xFA, 0x25}};
inline constexpr GUID CLSID_Engine40 = {
    0xFFAA7C37, 0x8694, 0x4323, {0xA5, 0xE3, 0xFD, 0x6B, 0x2F, 0xCE, 0x15, 0x33}};
inline constexpr GUID CLSID_Engine41 = {
    0xB108E529, 0x2DBA, 0x4F98, {0xA7, 0x2E, 0xE5, 0xE8, 0x0B, 0x9E, 0xC9, 0x3E}};
inline constexpr GUID CLSID_Engine44 = {
    0xEAA28F32, 0xFC18, 0x4463, {0xA7, 0xA5, 0x54, 0x5A, 0xF9, 0x15, 0x59, 0xCD}};

inline constexpr GUID IID_EngineMainInterface = {
    0xCD224F6B, 0x6BAD, 0x4E90, {0xB4, 0x85, 0x9C, 0x88, 0x9D, 0x7A, 0x5F, 0xF8}};
inline constexpr GUID IID_EngineChannelInterface = {
    0x7000B7D4, 0x76C2, 0x4E19, {0xB3, 0x81, 0x1E, 0xE7, 0xAB, 0x4A, 0xE5, 0x34}};
inline constexpr GUID IID_EngineControlInterface = {
    0x4A1C4BFB, 0xCD8B, 0x4DFA, {0x8A, 0x16, 0xF6, 0x10, 0x7A, 0x2C, 0x3C, 0x56}};
inline constexpr GUID IID_EngineDlsInterface = {
    0x0078C368, 0xBA45, 0x4ADC, {0x9D, 0x13, 0xBA, 0xF7, 0x81, 0x0A, 0x5B, 0xD4}};

// The engine's own result for a call made in the wrong state (a DLS image
// loaded after rendering has begun). It is positive: not a failure.
inline constexpr HRESULT ENGINE_S_WRONG_STATE = 5023;

// A mix value of Render as a 16-bit sample: full scale 0x100000 becomes
// 32768; louder values are clipped.
inline int16_t EngineMixToSample(int32_t mix) {
  if (mix > 0xFFFFF) return 32767;
  if (mix < -0x100000) return -32768;
  return static_cast<int16_t>(mix >> 5);
}

struct EngineMainInterface : IUnknown {
  virtual HRESULT Reserved1() = 0;
  virtual HRESULT GetSampleRate(int* rate) = 0;
  virtual HRESULT GetBlockFrames(int* frames) = 0;
  virtual HRESULT Reserved4() = 0;
  // Silences every voice and sets every channel back to its start values;
  // the loaded DLS image stays and may be replaced again.
  virtual HRESULT Reset() = 0;
  // count: interleaved values (frames x 2).
  virtual HRESULT Render(int32_t* mix, int count) = 0;

 protected:
  ~EngineMainInterface() = default;
};

struct EngineChannelInterface : IUnknown {
  virtual HRESULT Reserved1() = 0;
  virtual HRESULT Reserved2() = 0;
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT SetProgram(int channel, int program) = 0;
  virtual HRESULT SetBank(int channel, int bankCode) = 0;
  virtual HRESULT SetVolume(int channel, int value) = 0;
  virtual HRESULT SetPan(int channel, int value) = 0;
  virtual HRESULT Reserved8() = 0;
  virtual HRESULT Reserved9() = 0;
  virtual HRESULT Reserved10() = 0;
  // Velocity 0 ends the note like NoteOff.
  virtual HRESULT NoteOn(int channel, int key, int velocity) = 0;
  virtual HRESULT NoteOff(int channel, int key) = 0;

 protected:
  ~EngineChannelInterface() = default;
};

struct EngineControlInterface : IUnknown {
  virtual HRESULT SetValue(int value) = 0;

 protected:
  ~EngineControlInterface() = default;
};

struct EngineDlsInterface : IUnknown {
  // Reads the image whole; the engine keeps no pointer into it. An image it
  // cannot use is refused with E_FAIL and the sounds loaded before stay.
  virtual HRESULT LoadDls(uint32_t size, const void* data) = 0;

 protected:
  ~EngineDlsInterface() = default;
};

#endif
