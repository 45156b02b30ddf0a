// A collection built only through the model's setters is written by sonakit
// and read back by independent readers (libinstpatch through a small probe
// program, and gigtools' dlsdump), which must report exactly the values set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "dls_model_fixture.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cMem.h"

using namespace dlsfix;

namespace {

constexpr u32 kColh = C_FOURCC('c', 'o', 'l', 'h');

// Rows are filled by position in SetUp, so reordering fields silently shifts the values wherever
// the types still convert. The last three fields are read only when looped is true.
struct RegionValues {
  u16 keyLow, keyHigh, velocityLow, velocityHigh, keyGroup;
  u32 wave;
  s16 unityNote, fineTune;
  s32 gain;
  bool looped;
  u32 loopType, loopStart, loopLength;
};

// The insh chunk is added before the locale is set. The checks are EXPECT because gtest's ASSERT
// macros need a function returning void.
cDlsList* AddInstrument(cDlsList* lins, const char* name, u8 msb, u8 lsb, u8 program, u8 drum) {
  cDlsList* instrument = AddList(lins, kIns);
  EXPECT_NE(cDlsIns_AddInshChunk(instrument), nullptr);
  EXPECT_TRUE(cDlsIns_SetMidiLocale(instrument, msb, lsb, program, drum));
  EXPECT_TRUE(cDlsIns_SetInfo(instrument, kInam, name));
  return instrument;
}

// A failed ASSERT here leaves only this helper, and SetUp carries on with the next region. The
// wave field is an index into the pool, which SetUp fills later: 0 is "Sine" and 1 is "Click".
void AddRegion(cDlsList* instrument, const RegionValues& v) {
  cDlsList* region = cDlsIns_AddRgnList(instrument);
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(cDlsRgn_SetRangeKey(region, v.keyLow, v.keyHigh));
  EXPECT_TRUE(cDlsRgn_SetRangeVelocity(region, v.velocityLow, v.velocityHigh));
  EXPECT_TRUE(cDlsRgn_SetKeyGroup(region, v.keyGroup));
  EXPECT_TRUE(cDlsRgn_SetWaveIndex(region, v.wave));
  EXPECT_TRUE(cDlsRgn_SetOrigin(region, v.unityNote));
  EXPECT_TRUE(cDlsRgn_SetFineTune(region, v.fineTune));
  EXPECT_TRUE(cDlsRgn_SetGain(region, v.gain));
  // Without a loop no loop setter is called, and the probe must then report loop=0 start=0 end=0.
  if (v.looped) {
    EXPECT_TRUE(cDlsRgn_SetLoopType(region, v.loopType));
    EXPECT_TRUE(cDlsRgn_SetLoopStart(region, v.loopStart));
    EXPECT_TRUE(cDlsRgn_SetLoopLenght(region, v.loopLength));
  }
}

void AddWave(cDlsList* pool, const char* name, u32 rate, u16 bits, u32 frames) {
  cDlsList* wave = AddList(pool, kWave);
  // With one channel, a frame is just one sample: 16 bits give 2 bytes, so 44100 Hz makes 88200
  // bytes per second. The division needs bits to be a multiple of 8.
  const u16 align = bits / 8;
  EXPECT_TRUE(cDlsWav_SetChannels(wave, 1));
  EXPECT_TRUE(cDlsWav_SetSamplesPerSec(wave, rate));
  EXPECT_TRUE(cDlsWav_SetAvgBytesPerSec(wave, rate * align));
  EXPECT_TRUE(cDlsWav_SetBlockAlign(wave, align));
  EXPECT_TRUE(cDlsWav_SetBitsPerSample(wave, bits));
  Bytes samples(frames * align);
  // The pattern runs from 128 to 188 and repeats every 16 bytes, so it never overflows a byte. It
  // is laid down by byte even for 16-bit waves.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (u8)(128 + (i % 16) * 4);
  EXPECT_TRUE(cDlsWav_SetData(wave, samples.data(), (u32)samples.size()));
  EXPECT_TRUE(cDlsWav_SetInfo(wave, kInam, name));
}

// Writes the collection to a temporary file and gives its path.
std::string WriteCollection(cDlsRoot* root) {
  u8* image = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cDls_GetFile(root, &image, &size, nullptr));
  std::string path = testing::TempDir() + "sonakit_model_XXXXXX";
  // mkstemp overwrites the X characters in place, so afterwards path holds the real file name.
  const int fd = mkstemp(path.data());
  EXPECT_GE(fd, 0);
  // A short write also fails here, since the count must equal the full image size.
  EXPECT_EQ(write(fd, image, size), (ssize_t)size);
  close(fd);
  // The image from cDls_GetFile belongs to the caller and is released with cMem_Free.
  cMem_Free(image);
  return path;
}

// Runs a reader on the file and gives what it printed; a missing or failing
// reader fails the test.
std::string RunReader(const std::string& command) {
  // Leak detection is turned off for the child only, as a leak report in a sanitized reader would
  // change its exit status. Error output is merged in, so it appears in the failure message but
  // also counts in an exact comparison.
  const std::string line = "ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[4096];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, read);
  // pclose waits for the shell, which exits with 127 if the command is not found, so a missing
  // reader gives a nonzero status.
  EXPECT_EQ(pclose(pipe), 0) << command << "\n" << output;
  return output;
}

class ModelInterop : public testing::Test {
 protected:
  void SetUp() override {
    // The colh value is the instrument count and must match the number of AddInstrument calls
    // below.
    AddChunk(tree.root, kColh, Le({{4, 2}}));
    ASSERT_TRUE(cDls_SetDlsInfo(tree.root, kInam, "Interop Set"));
    cDlsList* lins = AddList(tree.root, kLins);
    cDlsList* piano = AddInstrument(lins, "Test Piano", 1, 2, 5, 0);
    // The loop is stored as start and length, while the probe prints an end: 10 + 100 gives
    // end=110.
    AddRegion(piano, {0, 59, 0, 127, 0, 0, 60, -12, -655360, true, 0, 10, 100});
    AddRegion(piano, {60, 127, 1, 100, 3, 1, 72, 25, 0, false, 0, 0, 0});
    cDlsList* kit = AddInstrument(lins, "Test Kit", 0, 0, 0, 1);
    // Loop type 1 is expected as loop=2 and type 0 as loop=1, because the probe prints 0 for no
    // loop.
    AddRegion(kit, {36, 36, 0, 127, 1, 1, 36, 0, 0, true, 1, 4, 8});
    cDlsList* pool = AddList(tree.root, kWvpl);
    AddWave(pool, "Sine", 22050, 8, 256);
    AddWave(pool, "Click", 44100, 16, 100);
    // Only the first wave gets its own tuning and loop, so "Click" must read back as wsmp=none.
    // The loop covers 16 + 240 = 256, the last frame of "Sine".
    cDlsList* sine = pool->lists[0];
    ASSERT_TRUE(cDlsWav_SetOrigin(sine, 69));
    ASSERT_TRUE(cDlsWav_SetFineTune(sine, -5));
    ASSERT_TRUE(cDlsWav_SetLoopStart(sine, 16));
    ASSERT_TRUE(cDlsWav_SetLoopLenght(sine, 240));
    // This comes last because changes made to the tree afterwards would not reach the file.
    path = WriteCollection(tree.root);
  }
  void TearDown() override { std::remove(path.c_str()); }

  Tree tree;
  std::string path;
};

TEST_F(ModelInterop, LibinstpatchReadsTheValuesSet) {
  // The whole output is compared, so any change to the values in SetUp must be repeated here and
  // in the dlsdump test.
  const std::string expected =
      "collection name=\"Interop Set\"\n"
      "instrument name=\"Test Piano\" bankmsb=1 banklsb=2 program=5 percussion=0\n"
      "  region keys=0-59 velocities=0-127 keygroup=0 sample=0 root=60 fine=-12 gain=-655360 "
      "loop=1 start=10 end=110\n"
      "  region keys=60-127 velocities=1-100 keygroup=3 sample=1 root=72 fine=25 gain=0 loop=0 "
      "start=0 end=0\n"
      "instrument name=\"Test Kit\" bankmsb=0 banklsb=0 program=0 percussion=1\n"
      "  region keys=36-36 velocities=0-127 keygroup=1 sample=1 root=36 fine=0 gain=0 loop=2 "
      "start=4 end=12\n"
      "sample name=\"Sine\" rate=22050 root=69 fine=-5 gain=0 loop=1 start=16 end=256\n"
      "sample name=\"Click\" rate=44100 wsmp=none\n";
  EXPECT_EQ(RunReader(std::string(MELVANE_DLS_INSTPATCH_PROBE) + " " + path), expected);
}

// dlsdump gives the bank as MSB x 128 + LSB and leaves out the drum flag.
TEST_F(ModelInterop, DlsdumpReadsTheValuesSet) {
  const std::string output = RunReader("dlsdump " + path);
  // Each text only has to occur somewhere in the output; order and extra lines are not checked.
  // Bank 130 is 1 x 128 + 2. The region texts span two lines to tie the loop count to its region,
  // and Layer stays 0 even where the key group is 3.
  for (const char* line : {
           "File Name: \"Interop Set\"",
           "Sample 1) \"Sine\", 22050Hz, 1 Channels",
           "Sample 2) \"Click\", 44100Hz, 1 Channels",
           "Instrument 1) \"Test Piano\",  MIDIBank=130, MIDIProgram=5",
           "Region 1) Sample: \"Sine\", 22050Hz, KeyRange=0-59, VelocityRange=0-127, Layer=0\n"
           "            Loops=1",
           "Region 2) Sample: \"Click\", 44100Hz, KeyRange=60-127, VelocityRange=1-100, "
           "Layer=0\n            Loops=0",
           "Instrument 2) \"Test Kit\",  MIDIBank=0, MIDIProgram=0",
           "Region 1) Sample: \"Click\", 44100Hz, KeyRange=36-36, VelocityRange=0-127, "
           "Layer=0\n            Loops=1",
       }) {
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  }
}

}  // namespace
