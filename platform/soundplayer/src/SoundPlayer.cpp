/*
 * Starts and stops one sound at a time. Both WAV images are parsed, checked for cost and copied
 * before a device is opened, and the resulting Playback stays until the next call replaces it or
 * Stop drops it. One lock makes starting and stopping take turns.
 */
#include "melsound/SoundPlayer.h"

#include <exception>

#include "PcmConversion.h"
#include "Playback.h"
#include "WavImage.h"

namespace melsound {
namespace {

PcmSamples CopyOf(const PcmView& pcm) {
  // An absent lead-in arrives as a zeroed view; it becomes an empty part, which yields no blocks.
  if (pcm.data == nullptr) return PcmSamples{pcm.format, {}};
  return PcmSamples{pcm.format, std::vector<uint8_t>(pcm.data, pcm.data + pcm.length)};
}

}  // namespace

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() { Stop(); }

bool SoundPlayer::Play(const void* image, size_t size, bool loop) {
  return PlayAfterLeadIn(nullptr, 0, image, size, loop);
}

bool SoundPlayer::PlayAfterLeadIn(const void* leadIn, size_t leadInSize, const void* image,
                                  size_t size, bool loop) {
  std::lock_guard<std::mutex> guard(lock_);
  // The old sound ends before the new images are read, so a refused image leaves silence.
  playback_.reset();
  if (image == nullptr) return true;
  PcmView main{};
  PcmView lead{};
  if (!ReadWavImage(image, size, main)) return false;
  if (leadIn != nullptr && !ReadWavImage(leadIn, leadInSize, lead)) return false;
  const melwave::Format format = DeviceFormat(main.format);
  if (!IsAffordable(main, format) || (leadIn != nullptr && !IsAffordable(lead, format))) {
    return false;
  }
  try {
    playback_ = Playback::Start(format, CopyOf(lead), CopyOf(main), loop);
  } catch (const std::exception&) {  // no memory, or no thread to convert on
    return false;
  }
  return playback_ != nullptr;
}

void SoundPlayer::Stop() {
  std::lock_guard<std::mutex> guard(lock_);
  playback_.reset();
}

}  // namespace melsound
