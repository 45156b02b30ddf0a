// Builds small DLS images byte by byte for the engine's tests.
#ifndef TESTS_PLATFORM_DLS_BUILDER_H
#define TESTS_PLATFORM_DLS_BUILDER_H

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace dlstest {

using Bytes = std::vector<uint8_t>;

// Serialises numbers, ids and samples into byte vectors and wraps them in RIFF chunks and lists
// until a whole DLS image stands in memory. An image grows from the inside out: the little-endian
// Put helpers fill a payload, Chunk and List put an id and size in front of it, and Collection
// joins the finished instruments and waves under Riff. The builders share no state and hand back
// new vectors, so a test can slip a malformed piece in at the level it wants. The scale helpers
// near the end turn seconds, cents and hertz into the 16.16 fixed-point numbers that connection
// blocks carry.
inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// The id must have four characters, so short ones carry trailing spaces, as in "fmt " and "ins ".
inline void PutId(Bytes& b, const std::string& id) {
  for (size_t i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

inline Bytes Chunk(const std::string& id, const Bytes& data) {
  Bytes b;
  PutId(b, id);
  Put32(b, static_cast<uint32_t>(data.size()));
  Append(b, data);
  // RIFF chunks start at even offsets, and the pad byte is not counted in the size: 3 data bytes
  // give a size field of 3 but 12 bytes in all.
  if (data.size() % 2 != 0) b.push_back(0);
  return b;
}

inline Bytes List(const std::string& type, const std::vector<Bytes>& items) {
  Bytes content;
  PutId(content, type);
  for (const Bytes& item : items) Append(content, item);
  Bytes b;
  PutId(b, "LIST");
  // The size covers the four type bytes as well as the items, so an empty list has size 4. No
  // padding is needed as long as the items come from Chunk or List, whose results have even
  // length.
  Put32(b, static_cast<uint32_t>(content.size()));
  Append(b, content);
  return b;
}

inline Bytes Riff(const std::vector<Bytes>& items) {
  Bytes content;
  PutId(content, "DLS ");
  for (const Bytes& item : items) Append(content, item);
  Bytes b;
  PutId(b, "RIFF");
  // The eight bytes of the RIFF id and size are not counted.
  Put32(b, static_cast<uint32_t>(content.size()));
  Append(b, content);
  return b;
}

struct LoopSpec {
  uint32_t type = 0;  // 0 forward, 1 release
  uint32_t start = 0;
  uint32_t length = 0;
};

inline Bytes Wsmp(int unityNote, int fineTune, int32_t gain, const LoopSpec* loop) {
  Bytes d;
  // Length of the fixed part, this field included: 4 + 2 + 2 + 4 + 4 + 4 = 20 bytes. The loop
  // record follows it.
  Put32(d, 20);
  Put16(d, static_cast<uint32_t>(unityNote));
  // Narrowing to 16 bits first keeps the two's complement form, so -12 is stored as 0xFFF4.
  Put16(d, static_cast<uint16_t>(static_cast<int16_t>(fineTune)));
  Put32(d, static_cast<uint32_t>(gain));
  Put32(d, 0);
  Put32(d, loop ? 1 : 0);
  if (loop) {
    // The loop record also counts its own size field: four 32-bit words are 16 bytes.
    Put32(d, 16);
    Put32(d, loop->type);
    Put32(d, loop->start);
    Put32(d, loop->length);
  }
  return Chunk("wsmp", d);
}

inline Bytes Fmt(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1) {
  Bytes d;
  Put16(d, tag);
  Put16(d, channels);
  Put32(d, rate);
  // Bytes per second, then bytes per frame: mono 16-bit at 22050 Hz gives 44100 and 2.
  Put32(d, rate * channels * bits / 8);
  Put16(d, static_cast<uint32_t>(channels * bits / 8));
  Put16(d, bits);
  return Chunk("fmt ", d);
}

// A mono 16-bit wave of the given samples (in -1..1), with an optional wsmp.
inline Bytes Wave16(const std::vector<double>& samples, uint32_t rate,
                    const std::vector<Bytes>& extra = {}) {
  Bytes data;
  for (double s : samples) {
    // Scaling by 32767 keeps both ends in range: 1 becomes 32767 and -1 becomes -32767. Samples
    // beyond -1..1 would not fit the 16 bits.
    Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767))));
  }
  std::vector<Bytes> items = {Fmt(1, rate, 16), Chunk("data", data)};
  items.insert(items.end(), extra.begin(), extra.end());
  return List("wave", items);
}

inline Bytes Wave8(const std::vector<double>& samples, uint32_t rate,
                   const std::vector<Bytes>& extra = {}) {
  Bytes data;
  // 8-bit PCM is unsigned with silence at 128, so -1 becomes 1, 0 becomes 128 and 1 becomes 255.
  for (double s : samples) data.push_back(static_cast<uint8_t>(std::lround(s * 127) + 128));
  std::vector<Bytes> items = {Fmt(1, rate, 8), Chunk("data", data)};
  items.insert(items.end(), extra.begin(), extra.end());
  return List("wave", items);
}

// The fields stand in the order in which Articulation writes them, 12 bytes for each block.
struct Block {
  uint16_t source, control, destination, transform;
  int32_t scale;
};

// An "lar2" (level 2) or "lart" (level 1) list holding the blocks.
inline Bytes Articulation(const std::vector<Block>& blocks, bool level2 = true) {
  Bytes d;
  Put32(d, 8);
  Put32(d, static_cast<uint32_t>(blocks.size()));
  for (const Block& b : blocks) {
    Put16(d, b.source);
    Put16(d, b.control);
    Put16(d, b.destination);
    Put16(d, b.transform);
    Put32(d, static_cast<uint32_t>(b.scale));
  }
  return List(level2 ? "lar2" : "lart", {Chunk(level2 ? "art2" : "art1", d)});
}

// The defaults cover the full key and velocity range and point at the first wave, so a test sets
// just the fields it is about.
struct RegionSpec {
  int keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;
  uint16_t options = 0, keyGroup = 0;
  uint32_t waveIndex = 0;
  std::vector<Bytes> extra;  // wsmp, articulation lists
};

inline Bytes Region(const RegionSpec& spec) {
  Bytes h;
  Put16(h, static_cast<uint32_t>(spec.keyLow));
  Put16(h, static_cast<uint32_t>(spec.keyHigh));
  Put16(h, static_cast<uint32_t>(spec.velocityLow));
  Put16(h, static_cast<uint32_t>(spec.velocityHigh));
  Put16(h, spec.options);
  Put16(h, spec.keyGroup);
  Bytes link;
  Put16(link, 0);
  Put16(link, 0);
  Put32(link, 1);
  // The link names its wave by position in the list given to Collection, counting from 0.
  Put32(link, spec.waveIndex);
  std::vector<Bytes> items = {Chunk("rgnh", h), Chunk("wlnk", link)};
  items.insert(items.end(), spec.extra.begin(), spec.extra.end());
  return List("rgn2", items);
}

// bank: the instrument header's bank word (MSB << 8 | LSB, bit 31 the drum flag).
inline Bytes Instrument(const std::vector<Bytes>& regions, const std::vector<Bytes>& extra = {},
                        uint32_t bank = 0, uint32_t program = 0) {
  Bytes header;
  Put32(header, static_cast<uint32_t>(regions.size()));
  Put32(header, bank);
  Put32(header, program);
  std::vector<Bytes> items = {Chunk("insh", header), List("lrgn", regions)};
  items.insert(items.end(), extra.begin(), extra.end());
  return List("ins ", items);
}

inline Bytes Collection(const std::vector<Bytes>& instruments, const std::vector<Bytes>& waves) {
  Bytes colh;
  Put32(colh, static_cast<uint32_t>(instruments.size()));
  return Riff({Chunk("colh", colh), List("lins", instruments), List("wvpl", waves)});
}

// Scale helpers in the units of the connection blocks.
inline int32_t Seconds(double s) {
  // Absolute time cents are 1200 * log2(s), so 1 s is 0 and 0.5 s is -1200 * 65536. Zero has no
  // logarithm and is written as INT32_MIN.
  return s <= 0 ? INT32_MIN : static_cast<int32_t>(std::lround(std::log2(s) * 1200 * 65536));
}
inline int32_t Cents(double c) { return static_cast<int32_t>(std::lround(c * 65536)); }
// Tenths of a unit in 16.16, for decibels and percent: -12 becomes -120 * 65536 = -7864320.
inline int32_t Tenths(double v) { return static_cast<int32_t>(std::lround(v * 655360)); }
inline int32_t Hz(double hz) {
  // Pitch in cents with 440 Hz at 6900, so 880 Hz gives 8100 * 65536.
  return static_cast<int32_t>(std::lround((1200 * std::log2(hz / 440) + 6900) * 65536));
}

// Constant and periodic test signals.
inline std::vector<double> Constant(size_t frames, double value) {
  return std::vector<double>(frames, value);
}
// cycleFrames is the period in frames and need not be whole.
inline std::vector<double> Sine(size_t frames, double cycleFrames, double amplitude = 0.5) {
  std::vector<double> s(frames);
  for (size_t i = 0; i < frames; ++i) s[i] = amplitude * std::sin(2 * M_PI * i / cycleFrames);
  return s;
}

}  // namespace dlstest

#endif
