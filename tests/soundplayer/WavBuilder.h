// WAV images for the sound player's tests, built chunk by chunk so that a
// test can also build the broken ones.
#ifndef MELSOUND_TEST_WAV_BUILDER_H
#define MELSOUND_TEST_WAV_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace melsound_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(Bytes& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One chunk, padded to an even length.
inline Bytes Chunk(const std::string& id, const Bytes& body) {
  Bytes out(id.begin(), id.end());
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 != 0) out.push_back(0);
  return out;
}

inline Bytes FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                        uint16_t blockAlign) {
  Bytes out;
  Put16(out, tag);
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, rate * blockAlign);
  Put16(out, blockAlign);
  Put16(out, bits);
  return out;
}

inline Bytes PcmFormatBody(uint16_t channels, uint32_t rate, uint16_t bits) {
  return FormatBody(1, channels, rate, bits, static_cast<uint16_t>(channels * bits / 8));
}

// "RIFF", its size over everything that follows, "WAVE" and the chunks.
inline Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body = {'W', 'A', 'V', 'E'};
  for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
  Bytes out = {'R', 'I', 'F', 'F'};
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes SampleBytes(const std::vector<int16_t>& samples) {
  Bytes out;
  for (int16_t sample : samples) Put16(out, static_cast<uint16_t>(sample));
  return out;
}

inline Bytes Wav16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
  return Riff(
      {Chunk("fmt ", PcmFormatBody(channels, rate, 16)), Chunk("data", SampleBytes(samples))});
}

inline Bytes Wav8(uint16_t channels, uint32_t rate, const Bytes& samples) {
  return Riff({Chunk("fmt ", PcmFormatBody(channels, rate, 8)), Chunk("data", samples)});
}

}  // namespace melsound_test

#endif
