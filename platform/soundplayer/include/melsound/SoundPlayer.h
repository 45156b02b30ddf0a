// Plays WAV images from memory without blocking the caller: once or over and
// over, optionally after a lead-in, one sound at a time.
//
// Every call may come from any thread; calls are serialised. The player copies
// what it plays, so the caller may free an image as soon as the call returns.
// The sound plays on a thread of the wave output device (melwave), chosen by
// MELVANE_WAVE_OUTPUT; the player calls nothing back.
#ifndef MELSOUND_SOUND_PLAYER_H
#define MELSOUND_SOUND_PLAYER_H

#include <cstddef>
#include <memory>
#include <mutex>

namespace melsound {

class Playback;

class SoundPlayer {
 public:
  SoundPlayer();
  ~SoundPlayer();  // stops
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // Stops what plays, then plays `image` (`size` bytes of a RIFF WAVE image of
  // 8- or 16-bit PCM, mono or stereo, any sample rate) once, or repeated until
  // the next call when `loop` is true. A null image only stops. A rate outside
  // the device's range is converted on a thread of the player, so the call
  // never waits for it. False, with nothing playing, when the image is not
  // such a WAV image, when bringing it to the device's rate would make it
  // more than a few times as long (a rate far below the device's) or when no
  // device opens.
  bool Play(const void* image, size_t size, bool loop);

  // As Play, with `leadIn` (a WAV image as above) played once first, on the
  // same device and without a gap; it is converted to the format of `image`
  // when the two differ. A null `leadIn` is none.
  bool PlayAfterLeadIn(const void* leadIn, size_t leadInSize, const void* image, size_t size,
                       bool loop);

  // Ends what plays; returns once the device has let go of it.
  void Stop();

 private:
  std::mutex lock_;
  std::unique_ptr<Playback> playback_;
};

}  // namespace melsound

#endif
