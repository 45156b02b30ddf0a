// Checking a DLS image before the engine gets it, and renumbering its
// instruments into the map that program changes use.
#include <gtest/gtest.h>

#include <cstring>

#include "DlsBuilder.h"
#include "SynthEngine.h"

using dlstest::Bytes;
using dlstest::Chunk;
using dlstest::Fmt;
using dlstest::List;
using dlstest::Put32;
using dlstest::Riff;
using keltone::SynthEngine;

namespace {

// dataBytes counts bytes, not frames: 32748 bytes of 16-bit mono are 16374 frames.
Bytes WaveOf(uint16_t channels, uint16_t bits, size_t dataBytes, uint16_t tag = 1) {
  return List("wave", {Fmt(channels, 22050, bits, tag), Chunk("data", Bytes(dataBytes, 0))});
}

Bytes WithWaves(const std::vector<Bytes>& waves) {
  Bytes colh;
  Put32(colh, 0);
  return Riff({Chunk("colh", colh), List("lins", {}), List("wvpl", waves)});
}

// Lays out three 32-bit fields: 1, bank, program. Cutting h to 8 bytes drops the program field,
// which gives the malformed header tested below.
Bytes Header(uint32_t bank, uint32_t program, size_t bytes = 12) {
  Bytes h;
  Put32(h, 1);
  Put32(h, bank);
  Put32(h, program);
  h.resize(bytes);
  return Chunk("insh", h);
}

// Wraps each header in an instrument list of its own and adds one wave of 50 frames, well inside
// the limit, so the headers decide the outcome.
Bytes WithInstruments(const std::vector<Bytes>& headers) {
  std::vector<Bytes> instruments;
  for (const Bytes& header : headers) instruments.push_back(List("ins ", {header}));
  return Riff({List("lins", instruments), List("wvpl", {WaveOf(1, 16, 100)})});
}

// A "data" chunk of 100 bytes whose size field says 0xFFFFFFFF.
Bytes LyingData() {
  Bytes chunk = Chunk("data", Bytes(100, 0));
  // Bytes 4 to 7 are the size field after the four-letter id; the 100 real bytes stay, so the
  // claim runs far past the buffer.
  chunk[4] = chunk[5] = chunk[6] = chunk[7] = 0xFF;
  return chunk;
}

bool Check(const Bytes& image) { return SynthEngine::CheckDls(image.data(), image.size()); }

uint32_t Read32(const Bytes& image, size_t at) {
  uint32_t value = 0;
  // Little-endian: starting at the highest byte, each step shifts up the value so far, so 02 01 00
  // 00 gives 0x0102.
  for (int i = 3; i >= 0; --i) value = value << 8 | image[at + static_cast<size_t>(i)];
  return value;
}

// Bank and instrument fields of every "insh" in the image, in order.
std::vector<std::pair<uint32_t, uint32_t>> HeaderValues(const Bytes& image) {
  std::vector<std::pair<uint32_t, uint32_t>> values;
  // Tries each byte position instead of walking the chunks. Counted from the id, the size is at 4,
  // the first field at 8, the bank at 12 and the program at 16, so a match needs 20 bytes.
  for (size_t at = 0; at + 20 <= image.size(); ++at) {
    if (std::memcmp(image.data() + at, "insh", 4) == 0) {
      values.emplace_back(Read32(image, at + 12), Read32(image, at + 16));
    }
  }
  return values;
}

}  // namespace

TEST(DlsCheck, WaveLengthAgainstTheEngineLimit) {
  struct Case {
    const char* name;
    Bytes image;
    bool passes;
  };
  // The limit is 16374 frames per wave. The wave with tag 2 has 20000 bytes: at two bytes per
  // sample it would be 10000 frames and pass, so its failure shows that one byte per sample is
  // counted.
  const Case cases[] = {
      {"16374 mono 16-bit frames", WithWaves({WaveOf(1, 16, 32748)}), true},
      {"16375 mono 16-bit frames", WithWaves({WaveOf(1, 16, 32750)}), false},
      {"10000 stereo 16-bit frames", WithWaves({WaveOf(2, 16, 40000)}), true},
      {"16374 mono 8-bit frames", WithWaves({WaveOf(1, 8, 16374)}), true},
      {"16375 mono 8-bit frames", WithWaves({WaveOf(1, 8, 16375)}), false},
      {"other format counts one byte per sample", WithWaves({WaveOf(1, 16, 20000, 2)}), false},
      {"one long wave among short ones",
       WithWaves({WaveOf(1, 16, 100), WaveOf(1, 16, 40000), WaveOf(1, 16, 100)}), false},
      {"wave list without chunks", WithWaves({List("wave", {})}), true},
      {"no wave pool", Riff({List("lins", {})}), true},
      {"wave without data", WithWaves({List("wave", {Fmt(1, 22050, 16)})}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(Check(c.image), c.passes) << c.name;
}

TEST(DlsCheck, MalformedWavesAndHeadersFail) {
  Bytes shortFormat(8, 0);
  // Twelve bytes, whatever the name says: the bits field of a fmt chunk starts at byte 14.
  Bytes sixteenBytesButNoBits(12, 0);
  struct Case {
    const char* name;
    Bytes image;
  };
  const Case cases[] = {
      {"zero channels", WithWaves({WaveOf(0, 16, 100)})},
      {"format of 8 bytes",
       WithWaves({List("wave", {Chunk("fmt ", shortFormat), Chunk("data", Bytes(100, 0))})})},
      {"format too short for its bits field",
       WithWaves(
           {List("wave", {Chunk("fmt ", sixteenBytesButNoBits), Chunk("data", Bytes(100, 0))})})},
      {"data of 8 bytes", WithWaves({WaveOf(1, 16, 8)})},
      {"data without format", WithWaves({List("wave", {Chunk("data", Bytes(100, 0))})})},
      {"data claiming 4 GiB", WithWaves({List("wave", {Fmt(1, 22050, 16), LyingData()})})},
      {"instrument header of 8 bytes", WithInstruments({Header(0, 0, 8)})},
      {"not RIFF", [] {
         Bytes b = WithWaves({});
         b[0] = 'X';
         return b;
       }()},
      {"not DLS", [] {
         Bytes b = WithWaves({});
         b[8] = 'X';
         return b;
       }()},
      {"shorter than a form header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'D', 'L', 'S'}},
  };
  for (const Case& c : cases) EXPECT_FALSE(Check(c.image)) << c.name;
  EXPECT_FALSE(SynthEngine::CheckDls(nullptr, 100));
}

TEST(DlsCheck, SmallLastChunkAndShortRiffSizePass) {
  // An empty INFO list last: its header ends 4 bytes before the form's end.
  Bytes image = Riff({List("wvpl", {WaveOf(1, 16, 100)}), List("INFO", {})});
  EXPECT_TRUE(Check(image));
  // A RIFF size that covers nothing: no chunk is walked.
  image[4] = 4;
  // A size of 4 covers just the form type, while the chunks are still in the buffer; the walk has
  // to stop at the stated size.
  image[5] = image[6] = image[7] = 0;
  EXPECT_TRUE(Check(image));
}

TEST(DlsCheck, LyingSizesNeverReadOutsideTheImage) {
  // Every prefix of an image, each with its own RIFF size and with one far
  // beyond the buffer; the sanitizers catch a read past the end. A cut inside
  // the chunk headers fails; the whole image passes.
  const Bytes whole = Riff({List("lins", {List("ins ", {Header(0x80000102, 5)})}),
                            List("wvpl", {WaveOf(2, 16, 400), WaveOf(1, 8, 300)})});
  for (size_t length = 0; length <= whole.size(); ++length) {
    // The huge size leaves the buffer length as the real bound; the other one is true for the
    // whole image and too large for each shorter prefix.
    for (uint32_t riffSize : {0xFFFFFFFFu, static_cast<uint32_t>(whole.size() - 8)}) {
      auto prefix = std::make_unique<uint8_t[]>(length);  // exact size for the sanitizers
      std::memcpy(prefix.get(), whole.data(), length);
      if (length >= 8) std::memcpy(prefix.get() + 4, &riffSize, 4);
      const bool passes = SynthEngine::CheckDls(prefix.get(), length);
      if (length == whole.size()) {
        EXPECT_TRUE(passes);
      }
      // An image that passes goes on into the map builder, which writes into the same exact-size
      // array.
      if (passes) {
        std::vector<keltone::InstrumentMapEntry> map;
        SynthEngine::BuildInstrumentMap(prefix.get(), length, map);
      }
    }
  }
}

TEST(InstrumentMap, RenumbersThe127FirstInstrumentsInPlace) {
  std::vector<Bytes> headers;
  for (uint32_t i = 0; i < 130; ++i) {
    // Instrument 1 gets bank 0x80000102 and program 3. Its map entry must hold 1, 2 and 3 and its
    // header bank must become 0, so the top bit appears in neither.
    const uint32_t drum = i == 1 ? 0x80000000u : 0;
    headers.push_back(Header(drum | (i % 128) << 8 | (i + 1) % 128, (i + 2) % 128));
  }
  Bytes image = WithInstruments(headers);
  ASSERT_TRUE(Check(image));
  std::vector<keltone::InstrumentMapEntry> map;
  SynthEngine::BuildInstrumentMap(image.data(), image.size(), map);

  ASSERT_EQ(map.size(), 127u);
  const auto values = HeaderValues(image);
  ASSERT_EQ(values.size(), 130u);
  for (uint32_t i = 0; i < 130; ++i) {
    // Header 126 was (126, 127, 0) and becomes bank 0, program 126. Header 127 is the first left
    // alone, with bank 127 << 8 and program 1.
    if (i < 127) {
      EXPECT_EQ(map[i].bankMsb, i % 128);
      EXPECT_EQ(map[i].bankLsb, (i + 1) % 128);
      EXPECT_EQ(map[i].program, (i + 2) % 128);
      EXPECT_EQ(map[i].index, i);
      EXPECT_EQ(values[i], std::make_pair(0u, i)) << "instrument " << i;
    } else {
      EXPECT_EQ(values[i], std::make_pair((i % 128) << 8 | (i + 1) % 128, (i + 2) % 128))
          << "instrument " << i << " keeps its bank and program";
    }
  }
}

TEST(InstrumentMap, AppendsToAMapThatIsNotEmpty) {
  Bytes image = WithInstruments({Header(0x0203, 4)});
  // Three entries are there before, so the new instrument takes index 3, not 0, and its header
  // gets program 3.
  std::vector<keltone::InstrumentMapEntry> map(3, keltone::InstrumentMapEntry{1, 1, 1, 0});
  SynthEngine::BuildInstrumentMap(image.data(), image.size(), map);
  ASSERT_EQ(map.size(), 4u);
  EXPECT_EQ(map[3].bankMsb, 2);
  EXPECT_EQ(map[3].bankLsb, 3);
  EXPECT_EQ(map[3].program, 4);
  EXPECT_EQ(map[3].index, 3);
  EXPECT_EQ(HeaderValues(image)[0], std::make_pair(0u, 3u));
}
