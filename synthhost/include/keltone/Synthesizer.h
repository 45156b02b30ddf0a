// The synthesizer host's interface as a program that loads it at run time
// sees it: the two exports, found by name, and the object they hand out.
// The object's virtual operations are called by their position in the table,
// so their order is fixed.
//
// MIDI crosses as 32-bit words: status byte in bits 24-31, first data byte in
// bits 16-23, second data byte in bits 8-15; bits 0-7 are ignored.
#ifndef KELTONE_SYNTHESIZER_H
#define KELTONE_SYNTHESIZER_H

#include <cstdint>

class Synthesizer {
 public:
  // Engine versions 2.0, 3.0, 4.0, 4.1 and 4.4; used by the next Open.
  virtual bool SetVersion(short major, short minor) = 0;
  // 0-7, passed to the engine's control interface.
  virtual bool SetControlValue(short value) = 0;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // Starts and stops sound output.
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  // Only while open and not started. The instrument headers of the image are
  // renumbered in place; the caller keeps it allocated.
  virtual bool LoadDls(const void* data, unsigned size) = 0;
  // Both return how many messages were queued for the engine.
  virtual int SendMidiMessages(const uint32_t* words, unsigned count) = 0;
  virtual int SendMidiBytes(const uint8_t* bytes, unsigned length, unsigned messageCount) = 0;
  virtual ~Synthesizer() = default;
};

// The exports' names and types.
inline constexpr const char* kGetSynthesizerName = "GetSynthesizer";
inline constexpr const char* kFreeSynthesizerName = "FreeSynthesizer";
using GetSynthesizerFunction = Synthesizer* (*)();
using FreeSynthesizerFunction = void (*)(Synthesizer*);

#endif
