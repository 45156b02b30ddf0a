/*
 * Walks the chunks of a RIFF image in one pass and hands back a view into the caller's memory, so
 * the image must outlive the view. The format and data chunks may come in either order; the first
 * of each counts and other chunks are skipped.
 */
#include "WavImage.h"

#include <cstring>

namespace melsound {
namespace {

constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kFormatBytes = 16;

uint16_t Read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t Read32(const uint8_t* bytes) {
  return static_cast<uint32_t>(Read16(bytes)) | static_cast<uint32_t>(Read16(bytes + 2)) << 16;
}

bool IsId(const uint8_t* bytes, const char* id) { return std::memcmp(bytes, id, 4) == 0; }

bool ReadFormat(const uint8_t* bytes, melwave::Format& format) {
  format.formatTag = Read16(bytes);
  format.channels = Read16(bytes + 2);
  format.samplesPerSecond = Read32(bytes + 4);
  format.blockAlign = Read16(bytes + 12);
  format.bitsPerSample = Read16(bytes + 14);
  // The stored bytes per second is often wrong and is not needed: it is derived.
  format.averageBytesPerSecond = format.samplesPerSecond * format.blockAlign;
  return format.formatTag == melwave::kFormatPcm &&
         (format.channels == 1 || format.channels == 2) &&
         (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
         format.blockAlign == format.channels * format.bitsPerSample / 8 &&
         format.samplesPerSecond > 0;
}

}  // namespace

bool ReadWavImage(const void* image, size_t size, PcmView& pcm) {
  const auto* bytes = static_cast<const uint8_t*>(image);
  if (bytes == nullptr || size < 12 || !IsId(bytes, "RIFF") || !IsId(bytes + 8, "WAVE")) {
    return false;
  }
  const uint32_t riffSize = Read32(bytes + 4);
  // The image has at least 12 bytes here, so the subtraction cannot wrap. The RIFF size must at
  // least cover the WAVE id, which keeps end at 12 or more.
  if (riffSize < 4 || riffSize > size - kChunkHeaderBytes) return false;
  const size_t end = kChunkHeaderBytes + riffSize;

  bool haveFormat = false;
  const uint8_t* data = nullptr;
  size_t dataLength = 0;
  for (size_t at = 12; end - at >= kChunkHeaderBytes;) {
    const uint8_t* chunk = bytes + at;
    const uint32_t length = Read32(chunk + 4);
    // Compared by subtraction, because adding a length near the 32-bit limit could wrap a 32-bit
    // size_t.
    if (length > end - at - kChunkHeaderBytes) return false;
    const uint8_t* body = chunk + kChunkHeaderBytes;
    if (IsId(chunk, "fmt ") && !haveFormat) {
      if (length < kFormatBytes || !ReadFormat(body, pcm.format)) return false;
      haveFormat = true;
    } else if (IsId(chunk, "data") && data == nullptr) {
      data = body;
      dataLength = length;
    }
    // Chunks are padded to an even length; a missing last pad byte is harmless.
    const size_t next = at + kChunkHeaderBytes + length + (length & 1);
    // Leaving here keeps at below end, so end - at in the loop condition never wraps.
    if (next >= end) break;
    at = next;
  }
  if (!haveFormat || data == nullptr) return false;
  pcm.data = data;
  // With 4-byte frames, 10 bytes become 8. ReadFormat has already ruled out a zero blockAlign.
  pcm.length = dataLength - dataLength % pcm.format.blockAlign;
  return true;
}

}  // namespace melsound
