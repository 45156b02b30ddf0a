// Reading WAV images: the layouts that real files have, and refusal of every
// image that is not 8- or 16-bit PCM or whose chunks do not fit.
#include <gtest/gtest.h>

#include "WavBuilder.h"
#include "WavImage.h"

using namespace melsound_test;
using melsound::PcmView;
using melsound::ReadWavImage;

namespace {

// A 16-byte format body. The data offsets expected below depend on this length.
const Bytes kMonoFormat = PcmFormatBody(1, 22050, 16);
// Three 16-bit mono frames.
const Bytes kSamples = {1, 2, 3, 4, 5, 6};

// `dataOffset` counts from the start of the image to the first sample, and `dataLength` is what
// remains after a partial last frame is dropped.
struct AcceptedCase {
  std::string name;
  Bytes image;
  uint16_t channels;
  uint16_t bits;
  size_t dataOffset;
  size_t dataLength;
};

void PrintTo(const AcceptedCase& c, std::ostream* out) { *out << c.name; }

// The RIFF size field is left alone, so the tail lies outside the RIFF.
Bytes WithTail(Bytes image, const Bytes& tail) {
  image.insert(image.end(), tail.begin(), tail.end());
  return image;
}

// An 8-bit mono image whose odd data chunk ends the RIFF without a pad byte.
Bytes WithoutLastPad() {
  Bytes image = Riff({Chunk("fmt ", PcmFormatBody(1, 8000, 8)), Chunk("data", {9, 8, 7})});
  image.pop_back();
  // The size must shrink with the image, or it would reach one byte past the end. It drops from 40
  // to 39, so changing the low byte is enough.
  image[4] -= 1;
  return image;
}

// Offsets add up from the chunks: 12 bytes of RIFF header, 8 + 16 for the format chunk and 8 for
// the data header make 44. The longer format adds 2, and the odd LIST chunk adds 8 + 3 + 1 pad
// byte to give 56. Seven data bytes in 4-byte stereo frames leave one whole frame, so the length
// is 4.
std::vector<AcceptedCase> acceptedCases() {
  Bytes longFormat = kMonoFormat;
  Put16(longFormat, 0);  // the extra-size field of an 18-byte format chunk
  return {
      {"Plain", Riff({Chunk("fmt ", kMonoFormat), Chunk("data", kSamples)}), 1, 16, 44, 6},
      {"LongFormatChunk", Riff({Chunk("fmt ", longFormat), Chunk("data", kSamples)}), 1, 16, 46, 6},
      {"OddChunkBeforeData",
       Riff({Chunk("fmt ", kMonoFormat), Chunk("LIST", {1, 2, 3}), Chunk("data", kSamples)}), 1, 16,
       56, 6},
      {"DataBeforeFormat", Riff({Chunk("data", kSamples), Chunk("fmt ", kMonoFormat)}), 1, 16, 20,
       6},
      {"PartialFrameLeftOut",
       Riff({Chunk("fmt ", PcmFormatBody(2, 44100, 16)), Chunk("data", {1, 2, 3, 4, 5, 6, 7})}), 2,
       16, 44, 4},
      {"BytesAfterTheRiffIgnored",
       WithTail(Riff({Chunk("fmt ", kMonoFormat), Chunk("data", kSamples)}), {0xFF, 0xFF, 0xFF}), 1,
       16, 44, 6},
      {"LastPadMissing", WithoutLastPad(), 1, 8, 44, 3},
      {"EmptyData", Riff({Chunk("fmt ", kMonoFormat), Chunk("data", {})}), 1, 16, 44, 0},
  };
}

class AcceptedImages : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedImages, GiveFormatAndSamples) {
  const AcceptedCase& c = GetParam();
  PcmView pcm{};
  ASSERT_TRUE(ReadWavImage(c.image.data(), c.image.size(), pcm));
  EXPECT_EQ(pcm.format.formatTag, 1);
  EXPECT_EQ(pcm.format.channels, c.channels);
  EXPECT_EQ(pcm.format.bitsPerSample, c.bits);
  EXPECT_EQ(pcm.format.blockAlign, c.channels * c.bits / 8);
  EXPECT_EQ(pcm.format.averageBytesPerSecond, pcm.format.samplesPerSecond * pcm.format.blockAlign);
  // Comparing addresses shows that the view points into the image and copies nothing, so the image
  // must outlive the view.
  EXPECT_EQ(pcm.data, c.image.data() + c.dataOffset);
  EXPECT_EQ(pcm.length, c.dataLength);
}

INSTANTIATE_TEST_SUITE_P(WavImage, AcceptedImages, ::testing::ValuesIn(acceptedCases()),
                         [](const auto& info) { return info.param.name; });

struct RefusedCase {
  std::string name;
  Bytes image;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// Writes the size field at bytes 4 to 7, low byte first, without changing the image's real length.
Bytes WithRiffSize(Bytes image, uint32_t size) {
  image[4] = static_cast<uint8_t>(size);
  image[5] = static_cast<uint8_t>(size >> 8);
  image[6] = static_cast<uint8_t>(size >> 16);
  image[7] = static_cast<uint8_t>(size >> 24);
  return image;
}

// The data chunk is valid, so a refusal can only come from the format.
Bytes WithFormat(const Bytes& format) {
  return Riff({Chunk("fmt ", format), Chunk("data", kSamples)});
}

// A data chunk that claims more bytes than the image holds.
Bytes OverlongData() {
  Bytes image = Riff({Chunk("fmt ", kMonoFormat), Chunk("data", kSamples)});
  // The data chunk's size field is at bytes 40 to 43. Its value 6 becomes 0x7F0000F0, far beyond
  // the image yet still positive as a signed 32-bit number.
  image[40] = 0xF0;
  image[43] = 0x7F;
  return image;
}

// The plain image has 50 bytes and a RIFF size of 42. A size of 50 would need 58 bytes, 40 ends
// the RIFF at byte 48 while the data runs to 50, and 3 can't even hold "WAVE". The format rows
// mostly change one property: 14 bytes stop before the bit depth, and a block align of 2
// contradicts 16-bit stereo, which needs 4.
std::vector<RefusedCase> refusedCases() {
  const Bytes plain = Riff({Chunk("fmt ", kMonoFormat), Chunk("data", kSamples)});
  Bytes notRiff = plain;
  notRiff[0] = 'X';
  Bytes notWave = plain;
  notWave[8] = 'A';
  return {
      {"Empty", {}},
      {"ShorterThanRiffHeader", Bytes(plain.begin(), plain.begin() + 11)},
      {"NotRiff", notRiff},
      {"NotWave", notWave},
      {"RiffSizeBeyondImage", WithRiffSize(plain, static_cast<uint32_t>(plain.size()))},
      {"RiffSizeHuge", WithRiffSize(plain, 0xFFFFFFFF)},
      {"RiffSizeBelowWave", WithRiffSize(plain, 3)},
      {"DataBeyondImage", OverlongData()},
      {"DataBeyondRiffSize", WithRiffSize(plain, static_cast<uint32_t>(plain.size() - 10))},
      {"NoFormat", Riff({Chunk("data", kSamples)})},
      {"NoData", Riff({Chunk("fmt ", kMonoFormat)})},
      {"ShortFormat", WithFormat(Bytes(kMonoFormat.begin(), kMonoFormat.begin() + 14))},
      {"FloatSamples", WithFormat(FormatBody(3, 1, 22050, 32, 4))},
      {"Extensible", WithFormat(FormatBody(0xFFFE, 1, 22050, 16, 2))},
      {"TwentyFourBits", WithFormat(PcmFormatBody(1, 22050, 24))},
      {"ThreeChannels", WithFormat(PcmFormatBody(3, 22050, 16))},
      {"NoChannels", WithFormat(PcmFormatBody(0, 22050, 16))},
      {"BlockAlignOfMonoForStereo", WithFormat(FormatBody(1, 2, 22050, 16, 2))},
      {"ZeroSampleRate", WithFormat(PcmFormatBody(1, 0, 16))},
  };
}

class RefusedImages : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedImages, AreNotRead) {
  const RefusedCase& c = GetParam();
  PcmView pcm{};
  EXPECT_FALSE(ReadWavImage(c.image.data(), c.image.size(), pcm));
}

INSTANTIATE_TEST_SUITE_P(WavImage, RefusedImages, ::testing::ValuesIn(refusedCases()),
                         [](const auto& info) { return info.param.name; });

TEST(WavImage, NullImageIsRefused) {
  PcmView pcm{};
  // The length is not zero, so the refusal has to come from the null pointer and not from an empty
  // image.
  EXPECT_FALSE(ReadWavImage(nullptr, 100, pcm));
}

}  // namespace
