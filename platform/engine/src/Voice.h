// One sounding region of one note: wave playback with linear interpolation
// and loops, two envelopes, two LFOs, the resonant low-pass filter, gain and
// pan. Modulation is worked out once per control step; gains are ramped
// across the step, sample by sample.
#ifndef SYNTHENGINE_VOICE_H
#define SYNTHENGINE_VOICE_H

#include <cstdint>
#include <memory>

#include "Articulation.h"
#include "SoundSet.h"

namespace synth {

class Envelope {
 public:
  enum Stage : uint8_t { kDelay, kAttack, kHold, kDecay, kSustain, kRelease, kDone };

  void Start(const EnvelopeSetup& setup);
  void Advance(double seconds);
  // Falls from the present level at one full scale per `seconds`.
  void Release(double seconds);

  Stage stage() const { return stage_; }
  double level() const { return level_; }
  void set_level(double level) { level_ = level; }

 private:
  void Enter(Stage stage);

  EnvelopeSetup setup_;
  Stage stage_ = kDone;
  double level_ = 0;
  double stageTime_ = 0;
  double releaseRate_ = 0;  // full scales per second
};

class Lfo {
 public:
  void Start(double hz, double delay);
  // The bipolar output at the end of the step.
  double Advance(double seconds);

 private:
  double hz_ = 0;
  double delayLeft_ = 0;
  double phase_ = 0;
};

class Voice {
 public:
  enum State : uint8_t { kFree, kHeld, kReleased, kShuttingDown };

  struct Start {
    int channel;
    int key;
    uint64_t serial;
    const Region* region;
    NoteInputs inputs;
  };

  void Begin(const Start& start, int outputRate);
  void NoteOff();
  // A note-off while the sustain pedal is down: the note stays held, marked
  // to be released when the pedal goes up.
  void Sustain() { sustained_ = state_ == kHeld; }
  // Quick fade over the articulation's shutdown time (key groups, stealing).
  void ShutDown();
  void Kill() { state_ = kFree; }
  // New channel volume, pan or performance controls; they take effect at the
  // next step.
  void SetChannelControls(int volume, int pan, const ChannelControls& controls);
  // Adds `frames` frames (at most kMaxStepFrames) into the mix.
  void Render(float* left, float* right, int frames);

  static constexpr int kMaxStepFrames = 64;

  State state() const { return state_; }
  bool sustained() const { return sustained_ && state_ == kHeld; }
  int channel() const { return channel_; }
  int key() const { return key_; }
  uint64_t serial() const { return serial_; }
  const Region* region() const { return region_; }
  double loudness() const { return gainLeft_ + gainRight_; }

 private:
  template <bool kFiltered>
  bool Play(float* left, float* right, int frames, float gainStepLeft, float gainStepRight);
  void UpdateFilter(double cutoffCents);
  void UpdatePan(double percent);
  double Eg1Amplitude() const;
  void SetLooping(bool looping);

  State state_ = kFree;
  bool sustained_ = false;
  int channel_ = 0;
  int key_ = 0;
  uint64_t serial_ = 0;
  const Region* region_ = nullptr;
  NoteInputs inputs_;
  std::shared_ptr<const Wave> wave_;
  VoiceSetup setup_;
  int outputRate_ = 44100;

  // Playback position and increment, 32.32 fixed point in wave frames.
  uint64_t position_ = 0;
  uint64_t increment_ = 0;
  double baseRatio_ = 1;
  bool looping_ = false;
  uint32_t loopStart_ = 0;
  uint32_t loopEnd_ = 0;
  uint64_t endPosition_ = 0;

  Envelope eg1_, eg2_;
  Lfo lfo_, vibrato_;

  bool filterOn_ = false;
  double filterDamping_ = 0.5;  // 1 / 2Q
  double filterCents_ = 0;      // the cut-off the coefficients were made for
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;

  double panPercent_ = 0;  // the pan the side gains were made for
  double panLeft_ = 0, panRight_ = 0;
  float gainLeft_ = 0, gainRight_ = 0;
};

}  // namespace synth

#endif
