// The synthesizer behind the engine's interfaces: sixteen channels, the voice
// pool with its limit and stealing, the sound sets, and the block renderer.
// It is not thread-safe; the engine object serialises the calls.
#ifndef SYNTHENGINE_SYNTH_H
#define SYNTHENGINE_SYNTH_H

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "SoundSet.h"
#include "Voice.h"

namespace synth {

class Synth {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kBlockFrames = 128;  // ten queued blocks: 29 ms
  static constexpr int kChannelCount = 16;
  static constexpr int kMaxValue = 63;  // velocity, volume and pan
  static constexpr int kDefaultControlValue = 3;
  static constexpr int kMaxControlValue = 7;

  // Bank codes.
  static constexpr int kBankMelodic = 0;
  static constexpr int kBankMelodicLow = 4;
  static constexpr int kBankMelodicHigh = 5;
  static constexpr int kBankDls = 6;
  static constexpr int kBankDrums = 62;

  Synth();

  // Every voice off, every channel at its start values; the sounds stay.
  void Reset();
  // True once rendering has begun since the last Reset.
  bool rendering() const { return rendering_; }

  // Each setter gives false for a value outside its range and changes nothing.
  bool SetBank(int channel, int bankCode);
  bool SetProgram(int channel, int program);
  bool SetVolume(int channel, int value);
  bool SetPan(int channel, int value);
  bool NoteOn(int channel, int key, int velocity);
  // With the sustain pedal down the note is held until the pedal goes up.
  bool NoteOff(int channel, int key);
  // The channel's performance controls, followed at once by its voices.
  bool SetControls(int channel, const ChannelControls& controls);
  // Pedal up releases the notes it held.
  bool SetSustain(int channel, bool down);
  // Releases the channel's held notes, as note-offs do (the pedal holds them).
  bool AllNotesOff(int channel);
  // Fades out every voice of the channel over its shutdown time.
  bool AllSoundOff(int channel);
  // Voice limit 16 x (value + 1), value 0-7.
  bool SetControlValue(int value);

  void ReplaceDlsSounds(SoundSet sounds);
  // Adds nothing, overwrites `frames` interleaved stereo frames.
  void Render(int32_t* mix, int frames);

  int SoundingVoices() const;
  // True when no voice sounds, fading ones included.
  bool Silent() const;

 private:
  struct Channel {
    int bank = kBankMelodic;
    int program = 0;
    int volume = 50;  // a controller value of 100
    int pan = 32;
    ChannelControls controls;
    bool sustain = false;
  };

  const Instrument* InstrumentFor(const Channel& channel);
  const SoundSet& BuiltinMelodic();
  const SoundSet& BuiltinDrums();
  NoteInputs InputsFor(int channel, int key, int velocity) const;
  void UpdateChannelVoices(int channel);
  void ReleaseOrSustain(Voice& voice) const;
  void EndConflictingVoices(int channel, int key, const Region& region);
  Voice& AllocateVoice();
  void RenderStep(float* left, float* right, int frames);

  std::array<Channel, kChannelCount> channels_;
  std::vector<Voice> voices_;
  int voiceLimit_;
  uint64_t nextSerial_ = 0;
  bool rendering_ = false;
  // Synthesized when a channel first plays them: an engine that plays only a
  // collection's own instruments never needs them.
  std::shared_ptr<const SoundSet> builtinMelodic_;
  std::shared_ptr<const SoundSet> builtinDrums_;
  SoundSet dls_;
};

}  // namespace synth

#endif
