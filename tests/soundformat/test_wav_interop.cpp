// WAV files checked against independent tools: files made by sox are read
// and rewritten byte for byte, and every file the writer produces must be
// accepted by sndfile-info and sox with the expected format and samples.
// The tools are required: a missing tool fails the tests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "sonakit/cDls.h"
#include "sonakit/cWavConv.h"
#include "sonakit/cWavDec.h"
#include "sonakit/cWavEffect.h"
#include "wav_support.h"

using namespace wavtest;
namespace fs = std::filesystem;

namespace {

// The default status of -1 also stands for a command that could not be started or did not exit
// normally, so a check against 0 fails in those cases.
struct ToolResult {
  int status = -1;
  std::string output;
};

// Runs the command through the shell and collects stdout and stderr together until end of file.
// Only then is the pipe closed, which waits for the command and yields its status.
ToolResult run(const std::string& command) {
  ToolResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

class WavInterop : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running. command -v is a shell builtin that
  // exits nonzero for an unknown tool; it works here because run goes through the shell.
  void SetUp() override {
    for (const char* tool : {"sox", "sndfile-info"}) {
      ASSERT_EQ(run(std::string("command -v ") + tool).status, 0) << tool << " is not installed";
    }
  }

  std::string path(const std::string& name) const { return folder_.File(name); }

  // Written beside the target and renamed into place.
  void writeFile(const std::string& target, const Bytes& bytes) const {
    const std::string temporary = target + ".part";
    {
      std::ofstream out(temporary, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      // ASSERT returns from writeFile, so after a failed write nothing is renamed to the target.
      // The inner block closes the stream before the rename.
      ASSERT_TRUE(out.good());
    }
    fs::rename(temporary, target);
  }

  static Bytes readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Checks the tools' view of a file the writer made from `root`.
  void expectToolsAccept(cDlsRoot* root, const std::string& name, u32 channels, u32 rate,
                         u32 bits) {
    SCOPED_TRACE(name);
    const std::string file = path(name + ".wav");
    writeFile(file, WrittenImage(root));

    const ToolResult info = run("sndfile-info '" + file + "'");
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(info.output.find("Error"), std::string::npos) << info.output;
    // The newline in the search text makes the whole number match; without it, 1 would also be
    // found at the start of 16. The spacing before the colon has to equal the tool's own column
    // layout.
    EXPECT_NE(info.output.find("Channels      : " + std::to_string(channels) + "\n"),
              std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find("Sample Rate   : " + std::to_string(rate) + "\n"), std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find("Bit Width     : " + std::to_string(bits) + "\n"), std::string::npos)
        << info.output;

    // Bytes per frame, 4 for 16-bit stereo. sox --i -s counts samples per channel, that is frames,
    // so the data size is divided by this and a partial frame at the end is not counted.
    const u32 frameBytes = channels * (bits / 8);
    EXPECT_EQ(trimmed(run("sox --i -c '" + file + "'").output), std::to_string(channels));
    EXPECT_EQ(trimmed(run("sox --i -r '" + file + "'").output), std::to_string(rate));
    EXPECT_EQ(trimmed(run("sox --i -b '" + file + "'").output), std::to_string(bits));
    EXPECT_EQ(trimmed(run("sox --i -s '" + file + "'").output),
              std::to_string(cWav_GetDataSize(root) / frameBytes));
    EXPECT_EQ(trimmed(run("sox --i -e '" + file + "'").output),
              bits == 8 ? "Unsigned Integer PCM" : "Signed Integer PCM");

    // sox decodes exactly the samples the tree holds.
    const std::string raw = path(name + ".raw");
    // Without format options for the output, sox keeps the encoding of the input, so the raw file
    // can be compared with the tree's data byte by byte.
    ASSERT_EQ(run("sox '" + file + "' -t raw '" + raw + "'").status, 0);
    Bytes expected = ReadBytes(root);
    expected.resize(expected.size() / frameBytes * frameBytes);
    EXPECT_EQ(readFile(raw), expected);
  }

  TempFolder folder_;
};

struct SoxFormat {
  const char* name;
  u32 channels;
  u32 rate;
  u32 bits;
  u32 frames;
};

// Mono8Odd holds 1001 data bytes, an odd size that RIFF follows with a pad byte; the other rows
// have even sizes. The rows serve both the files made by sox and the waves built here.
const SoxFormat kSoxFormats[] = {
    {"Mono8Odd", 1, 8000, 8, 1001},   {"Stereo8", 2, 11025, 8, 1000},
    {"Mono16", 1, 22050, 16, 1001},   {"Stereo16", 2, 44100, 16, 1000},
    {"Mono8Even", 1, 48000, 8, 2000}, {"Stereo16Short", 2, 16000, 16, 3},
};

// -n takes no input file, so synth makes the signal. The rate is given for input and output alike
// to avoid resampling, and the s after the length counts samples instead of seconds, so 1001s is
// exactly 1001 frames.
std::string soxCommand(const SoxFormat& f, const std::string& file) {
  const std::string rate = std::to_string(f.rate);
  return "sox -r " + rate + " -n -r " + rate + " -c " + std::to_string(f.channels) + " -b " +
         std::to_string(f.bits) + " -e " + (f.bits == 8 ? "unsigned" : "signed") + "-integer '" +
         file + "' synth " + std::to_string(f.frames) + "s sine 440";
}

TEST_F(WavInterop, SoxFilesReadBackAndRewriteByteForByte) {
  for (const SoxFormat& f : kSoxFormats) {
    SCOPED_TRACE(f.name);
    const std::string file = path(std::string(f.name) + ".sox.wav");
    ASSERT_EQ(run(soxCommand(f, file)).status, 0);
    const Bytes image = readFile(file);
    Tree root(cWavDec(image.data(), static_cast<u32>(image.size()), 0, nullptr));
    ASSERT_NE(root, nullptr);
    cWavFormat* format = cWav_GetInfo(root.get());
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->formatTag, 1);
    EXPECT_EQ(format->channels, f.channels);
    EXPECT_EQ(format->samplesPerSec, f.rate);
    EXPECT_EQ(format->bitsPerSample, f.bits);
    cMem_Free(format);
    // The size leaves out the pad byte: Mono8Odd reports 1001. The rewritten image must contain it
    // again, along with all other bytes sox wrote.
    EXPECT_EQ(cWav_GetDataSize(root.get()), f.frames * f.channels * (f.bits / 8));
    EXPECT_EQ(WrittenImage(root.get()), image);
  }
}

// Fills the interleaved values from one running index, so neighbouring channels differ slightly.
// At 0.8 of full scale, 8-bit values stay within 26..229 and 16-bit ones within -26213..26213.
Bytes sine(u32 frames, u32 channels, u32 bits) {
  Bytes data;
  for (u32 i = 0; i < frames * channels; ++i) {
    const double value = std::sin(i * 0.05) * 0.8;
    if (bits == 8) {
      data.push_back(static_cast<u8>(128 + value * 127));
    } else {
      const auto s = static_cast<s16>(value * 32767);
      data.push_back(static_cast<u8>(s));
      // Going through u16 shifts the bit pattern and not a negative number: -2 is 0xFFFE and gives
      // the bytes FE FF, low byte first.
      data.push_back(static_cast<u8>(static_cast<u16>(s) >> 8));
    }
  }
  return data;
}

TEST_F(WavInterop, NewWavesPassTheTools) {
  for (const SoxFormat& f : kSoxFormats) {
    Tree root = MakeWave(static_cast<u16>(f.channels), f.rate, static_cast<u16>(f.bits),
                         sine(f.frames, f.channels, f.bits));
    expectToolsAccept(root.get(), f.name, f.channels, f.rate, f.bits);
  }
}

// The first numbers describe the wave before apply, the After fields what the tools must report
// once it has run.
struct Edit {
  const char* name;
  u32 channels;
  u32 rate;
  u32 bits;
  std::function<bool(cDlsRoot*)> apply;
  u32 channelsAfter;
  u32 rateAfter;
  u32 bitsAfter;
};

TEST_F(WavInterop, ConvertedAndEditedWavesPassTheTools) {
  // CutOddMono8 removes frames 10 to 19 inclusive from 1001, leaving 991 bytes and so an odd data
  // chunk. Names also become file names, so keeping them distinct stops one case from overwriting
  // another's files.
  const Edit edits[] = {
      {"StereoToMono16", 2, 44100, 16, [](cDlsRoot* r) { return cWavConv_StereoToMono(r, 2); }, 1,
       44100, 16},
      {"StereoToMono8", 2, 8000, 8, [](cDlsRoot* r) { return cWavConv_StereoToMono(r, 1); }, 1,
       8000, 8},
      {"SixteenTo8", 2, 22050, 16, cWavConv_16To8Bits, 2, 22050, 8},
      {"EightTo16", 1, 11025, 8, cWavConv_8To16Bits, 1, 11025, 16},
      {"RateDown", 1, 44100, 16,
       [](cDlsRoot* r) { return cWavConv_LineareRateConverter(r, 22050); }, 1, 22050, 16},
      {"RateUp8", 1, 8000, 8, [](cDlsRoot* r) { return cWavConv_LineareRateConverter(r, 11025); },
       1, 11025, 8},
      {"CutOddMono8", 1, 8000, 8, [](cDlsRoot* r) { return cWav_Cut(r, 10, 19); }, 1, 8000, 8},
      {"CutStereo16", 2, 16000, 16, [](cDlsRoot* r) { return cWav_Cut(r, 0, 99); }, 2, 16000, 16},
      {"Effects16", 2, 22050, 16,
       [](cDlsRoot* r) {
         return cWavEffect_Normalize(r) && cWavEffect_Reverse(r) && cWavEffect_FadeIn(r) &&
                cWavEffect_FadeOut(r) && cWavEffect_Volume(r, 0.7);
       },
       2, 22050, 16},
      {"Effects8", 1, 8000, 8,
       [](cDlsRoot* r) { return cWavEffect_Normalize(r) && cWavEffect_Mute(r); }, 1, 8000, 8},
  };
  for (const Edit& e : edits) {
    Tree root = MakeWave(static_cast<u16>(e.channels), e.rate, static_cast<u16>(e.bits),
                         sine(1001, e.channels, e.bits));
    ASSERT_TRUE(e.apply(root.get())) << e.name;
    expectToolsAccept(root.get(), e.name, e.channelsAfter, e.rateAfter, e.bitsAfter);
  }
}

TEST_F(WavInterop, EditedSoxFileWithInfoListPassesTheTools) {
  const std::string file = path("named.sox.wav");
  ASSERT_EQ(run("sox -r 8000 -n -r 8000 -c 1 -b 16 '" + file + "' synth 1001s sine 300").status, 0);
  const Bytes image = readFile(file);
  Tree root(cWavDec(image.data(), static_cast<u32>(image.size()), 0, nullptr));
  ASSERT_NE(root, nullptr);
  // An odd-sized text inside an INFO list, written after the data.
  ASSERT_TRUE(cDls_SetDlsInfo(root.get(), C_FOURCC('I', 'N', 'A', 'M'), "tones"));
  // Frames 0 to 500 are 501 of the 1001, so 500 remain, and after the conversion that is 500 bytes
  // of 8-bit data.
  ASSERT_TRUE(cWav_Cut(root.get(), 0, 500));
  ASSERT_TRUE(cWavConv_16To8Bits(root.get()));
  expectToolsAccept(root.get(), "named", 1, 8000, 8);
  // expectToolsAccept wrote named.wav just above, so this call has to follow it.
  const ToolResult info = run("sndfile-info '" + path("named.wav") + "'");
  EXPECT_NE(info.output.find("INAM : tones"), std::string::npos) << info.output;
}

}  // namespace
