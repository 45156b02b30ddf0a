// The synthesizer object that the host hands out: the engine version chosen,
// the engine while open, and the conversion of MIDI into pending events.
#ifndef KELTONE_HOST_SYNTHESIZER_H
#define KELTONE_HOST_SYNTHESIZER_H

#include <memory>

#include "SynthEngine.h"
#include "keltone/Synthesizer.h"

namespace keltone {

class HostSynthesizer final : public Synthesizer {
 public:
  HostSynthesizer();
  ~HostSynthesizer() override;
  HostSynthesizer(const HostSynthesizer&) = delete;
  HostSynthesizer& operator=(const HostSynthesizer&) = delete;

  bool SetVersion(short major, short minor) override;
  bool SetControlValue(short value) override;
  bool Open() override;
  void Close() override;
  bool Start() override;
  void Stop() override;
  bool LoadDls(const void* data, unsigned size) override;
  int SendMidiMessages(const uint32_t* words, unsigned count) override;
  int SendMidiBytes(const uint8_t* bytes, unsigned length, unsigned messageCount) override;

  // The engine while open (for tests).
  SynthEngine* engine() const { return engine_.get(); }

 private:
  std::unique_ptr<SynthEngine> engine_;
  GUID engineClassId_;
};

}  // namespace keltone

#endif
