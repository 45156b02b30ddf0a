// Reading a WAV image from memory. The image is untrusted: every length and
// offset is checked against the image before it is used.
#ifndef MELSOUND_WAV_IMAGE_H
#define MELSOUND_WAV_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "melwave/WaveOut.h"

namespace melsound {

// Samples in memory that someone else owns.
struct PcmView {
  melwave::Format format;
  const uint8_t* data;
  size_t length;  // bytes, a whole number of frames
};

// Finds the format and the samples of a RIFF WAVE image of 8- or 16-bit PCM
// with one or two channels. False for anything else: another format, a bad
// header, a chunk running past the RIFF size or the image, no "fmt " or
// "data" chunk. Trailing bytes of a last partial frame are left out.
bool ReadWavImage(const void* image, size_t size, PcmView& pcm);

}  // namespace melsound

#endif
