// The sound card through ALSA's default playback device.
#include <alsa/asoundlib.h>

#include "Sinks.h"

namespace melwave {
namespace {

// How much ALSA buffers ahead of the device, in microseconds; the queue of
// blocks in front of it holds the rest of the latency.
constexpr unsigned kLatencyMicroseconds = 10000;

// ALSA reports a missing card on standard error; the silent device takes over
// then, so the report is only noise.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

class AlsaSink final : public Sink {
 public:
  AlsaSink(snd_pcm_t* pcm, const Format& format) : pcm_(pcm), format_(format), lost_(format) {}
  ~AlsaSink() override {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }
  AlsaSink(const AlsaSink&) = delete;
  AlsaSink& operator=(const AlsaSink&) = delete;

  const char* Name() const override { return "alsa"; }

  void Play(const void* data, uint32_t length) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    snd_pcm_uframes_t left = length / format_.blockAlign;
    while (left > 0) {
      snd_pcm_sframes_t written = snd_pcm_writei(pcm_, bytes, left);
      if (written < 0) written = snd_pcm_recover(pcm_, static_cast<int>(written), 1);
      if (written < 0) {
        // The device is gone: the rest of the block is dropped in the time it
        // would have played, so that the device's thread still waits.
        lost_.Play(bytes, static_cast<uint32_t>(left * format_.blockAlign));
        return;
      }
      left -= static_cast<snd_pcm_uframes_t>(written);
      bytes += static_cast<size_t>(written) * format_.blockAlign;
    }
  }

  void Interrupt() override { lost_.Interrupt(); }

 private:
  snd_pcm_t* const pcm_;
  const Format format_;
  PacedSink lost_;  // the time of the blocks a lost device drops
};

}  // namespace

std::unique_ptr<Sink> OpenAlsaSink(const Format& format) {
  snd_lib_error_set_handler(Quiet);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
  const snd_pcm_format_t sampleFormat =
      format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
  if (snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                         format.samplesPerSecond, 1, kLatencyMicroseconds) < 0) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaSink>(pcm, format);
}

}  // namespace melwave
