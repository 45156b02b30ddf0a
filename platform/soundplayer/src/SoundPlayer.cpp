#include "melsound/SoundPlayer.h"

#include <new>

#include "PcmConversion.h"
#include "Playback.h"
#include "WavImage.h"

namespace melsound {

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() { Stop(); }

bool SoundPlayer::Play(const void* image, size_t size, bool loop) {
  return PlayAfterLeadIn(nullptr, 0, image, size, loop);
}

bool SoundPlayer::PlayAfterLeadIn(const void* leadIn, size_t leadInSize, const void* image,
                                  size_t size, bool loop) {
  std::lock_guard<std::mutex> guard(lock_);
  playback_.reset();
  if (image == nullptr) return true;
  PcmView main{};
  PcmView lead{};
  if (!ReadWavImage(image, size, main)) return false;
  if (leadIn != nullptr && !ReadWavImage(leadIn, leadInSize, lead)) return false;
  const melwave::Format format = DeviceFormat(main.format);
  try {
    std::vector<uint8_t> leadSamples;
    std::vector<uint8_t> mainSamples;
    if (leadIn != nullptr && !ConvertPcm(lead, format, leadSamples)) return false;
    if (!ConvertPcm(main, format, mainSamples)) return false;
    playback_ = Playback::Start(format, std::move(leadSamples), std::move(mainSamples), loop);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return playback_ != nullptr;
}

void SoundPlayer::Stop() {
  std::lock_guard<std::mutex> guard(lock_);
  playback_.reset();
}

}  // namespace melsound
