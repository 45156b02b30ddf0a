// Independent readers load what the writer writes: libinstpatch (through the
// dls_instpatch_probe helper) and gigtools' dlsdump and rifftree. A missing
// tool fails these tests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dls_images.h"
#include "sonakit/cDlsDec.h"

namespace {

using namespace dlstest;

struct ToolRun {
  int status;
  std::string output;
};

ToolRun runTool(const std::string& command) {
  ToolRun run{-1, ""};
  // The probe is built with the sanitizers too; what libinstpatch keeps for
  // the process's lifetime is not a leak of ours.
  FILE* pipe = popen(("ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char block[4096];
  size_t got = 0;
  while ((got = fread(block, 1, sizeof block, pipe)) > 0) run.output.append(block, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Writes the image next to its final name first, then renames it.
std::string saveImage(const Bytes& image, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / name;
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    EXPECT_TRUE(out.good());
  }
  std::filesystem::rename(temporary, path);
  return path.string();
}

cDlsChunk* addChunk(cDlsList* list, const char* id, const Bytes& data) {
  cDlsChunk source{C_FOURCC(id[0], id[1], id[2], id[3]), static_cast<u32>(data.size() + 8),
                   static_cast<u32>(data.size()), const_cast<u8*>(data.data()), 0};
  return cDlsEdit_CopyChunk(&source, &list->chunks, &list->chunkCount);
}

cDlsList* addList(cDlsList* list, const char* type) {
  cDlsList* sublist = cDls_AddList(&list->lists, &list->listCount);
  sublist->type = C_FOURCC(type[0], type[1], type[2], type[3]);
  return sublist;
}

constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');
constexpr u32 kIcop = C_FOURCC('I', 'C', 'O', 'P');

struct RegionSpec {
  u16 low, high, velocityLow, velocityHigh;
  u32 wave;
};

struct InstrumentSpec {
  const char* name;
  u32 bank;
  u32 program;
  std::vector<RegionSpec> regions;
};

struct WaveSpec {
  const char* name;
  u16 bits;
  u32 rate;
  u32 dataBytes;
};

const WaveSpec kWaves[] = {{"Strings Loop", 16, 22050, 2000},
                           {"Bell", 8, 11025, 37},
                           {"Snare", 16, 16000, 100},
                           {"Pad Swell", 16, 32000, 640}};

// Bank 0x100 is bank select MSB 1, which dlsdump shows as bank 128.
const InstrumentSpec kInstruments[] = {
    {"Soft Strings", 0, 48, {{0, 47, 0, 127, 3}, {48, 127, 0, 127, 0}}},
    {"Glass Bell", 1 << 8, 14, {{36, 96, 0, 63, 1}, {36, 96, 64, 127, 1}}},
    {"Kit", 0x80000000u, 0, {{38, 38, 0, 127, 2}, {40, 40, 0, 127, 3}}},
};

// Builds a collection with the tree operations only; names go through the
// library's INFO setters and the tree has no pool table of its own.
RootPtr buildCollection() {
  RootPtr root(cDls_New());
  root->type = C_FOURCC('D', 'L', 'S', ' ');
  addChunk(root.get(), "colh", le32({static_cast<u32>(std::size(kInstruments))}));
  cDlsList* lins = addList(root.get(), "lins");
  for (const auto& spec : kInstruments) {
    cDlsList* ins = addList(lins, "ins ");
    addChunk(ins, "insh", le32({static_cast<u32>(spec.regions.size()), spec.bank, spec.program}));
    cDlsList* lrgn = addList(ins, "lrgn");
    for (const auto& r : spec.regions) {
      cDlsList* rgn = addList(lrgn, "rgn ");
      addChunk(rgn, "rgnh", le16({r.low, r.high, r.velocityLow, r.velocityHigh, 0, 0}));
      addChunk(rgn, "wlnk", concat({le16({0, 0}), le32({1, r.wave})}));
    }
    addChunk(addList(ins, "lart"), "art1", le32({8, 0}));
    EXPECT_TRUE(cDls_SetDlsInfo(ins, kInam, spec.name));
  }
  cDlsList* pool = addList(root.get(), "wvpl");
  for (const auto& spec : kWaves) {
    cDlsList* wave = addList(pool, "wave");
    const u16 align = spec.bits / 8;
    addChunk(
        wave, "fmt ",
        concat({le16({1, 1}), le32({spec.rate, spec.rate * align}), le16({align, spec.bits})}));
    addChunk(wave, "wsmp", concat({le32({20}), le16({60, 0}), le32({0, 0, 0})}));
    addChunk(wave, "data", Bytes(spec.dataBytes, spec.bits == 8 ? 128 : 0));
    EXPECT_TRUE(cDls_SetDlsInfo(wave, kInam, spec.name));
  }
  EXPECT_TRUE(cDls_SetDlsInfo(root.get(), kInam, "Interop Set"));
  EXPECT_TRUE(cDls_SetDlsInfo(root.get(), kIcop, "Free to use"));
  return root;
}

std::string writeCollection(const std::string& name) {
  RootPtr root = buildCollection();
  u8* buffer = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cDls_GetFile(root.get(), &buffer, &size, nullptr));
  BlockPtr owner(buffer);
  return saveImage(Bytes(buffer, buffer + size), name);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Each line of the output must begin with the expected line of the same place.
void expectLinesBeginWith(const std::string& output, const std::vector<std::string>& expected) {
  const std::vector<std::string> got = lines(output);
  ASSERT_EQ(got.size(), expected.size()) << output;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].substr(0, expected[i].size()), expected[i]) << output;
  }
}

TEST(DlsInterop, LibinstpatchSeesTheInstrumentsRegionsWaveLinksAndNames) {
  const std::string path = writeCollection("interop_instpatch.dls");
  const ToolRun run = runTool(std::string(MELVANE_DLS_INSTPATCH_PROBE) + " " + path);
  ASSERT_EQ(run.status, 0) << run.output;
  expectLinesBeginWith(
      run.output, {"collection name=\"Interop Set\"",
                   "instrument name=\"Soft Strings\" bankmsb=0 banklsb=0 program=48 percussion=0",
                   "  region keys=0-47 velocities=0-127 keygroup=0 sample=3 ",
                   "  region keys=48-127 velocities=0-127 keygroup=0 sample=0 ",
                   "instrument name=\"Glass Bell\" bankmsb=1 banklsb=0 program=14 percussion=0",
                   "  region keys=36-96 velocities=0-63 keygroup=0 sample=1 ",
                   "  region keys=36-96 velocities=64-127 keygroup=0 sample=1 ",
                   "instrument name=\"Kit\" bankmsb=0 banklsb=0 program=0 percussion=1",
                   "  region keys=38-38 velocities=0-127 keygroup=0 sample=2 ",
                   "  region keys=40-40 velocities=0-127 keygroup=0 sample=3 ",
                   "sample name=\"Strings Loop\" rate=22050 ", "sample name=\"Bell\" rate=11025 ",
                   "sample name=\"Snare\" rate=16000 ", "sample name=\"Pad Swell\" rate=32000 "});
}

TEST(DlsInterop, DlsdumpSeesTheInstrumentsRegionsWaveLinksAndNames) {
  const std::string path = writeCollection("interop_dlsdump.dls");
  const ToolRun run = runTool("dlsdump " + path);
  ASSERT_EQ(run.status, 0) << run.output;
  const char* expected[] = {
      "File Name: \"Interop Set\"",
      "Sample 1) \"Strings Loop\", 22050Hz",
      "Sample 2) \"Bell\", 11025Hz",
      "Sample 3) \"Snare\", 16000Hz",
      "Sample 4) \"Pad Swell\", 32000Hz",
      "Instrument 1) \"Soft Strings\",  MIDIBank=0, MIDIProgram=48",
      "Region 1) Sample: \"Pad Swell\", 32000Hz, KeyRange=0-47, VelocityRange=0-127",
      "Region 2) Sample: \"Strings Loop\", 22050Hz, KeyRange=48-127, VelocityRange=0-127",
      "Instrument 2) \"Glass Bell\",  MIDIBank=128, MIDIProgram=14",
      "Region 1) Sample: \"Bell\", 11025Hz, KeyRange=36-96, VelocityRange=0-63",
      "Region 2) Sample: \"Bell\", 11025Hz, KeyRange=36-96, VelocityRange=64-127",
      "Instrument 3) \"Kit\",  MIDIBank=0, MIDIProgram=0",
      "Region 1) Sample: \"Snare\", 16000Hz, KeyRange=38-38, VelocityRange=0-127",
      "Region 2) Sample: \"Pad Swell\", 32000Hz, KeyRange=40-40, VelocityRange=0-127",
  };
  for (const char* line : expected)
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

TEST(DlsInterop, RifftreeSeesTheWriteOrder) {
  const std::string path = writeCollection("interop_rifftree.dls");
  const ToolRun run = runTool("rifftree " + path);
  ASSERT_EQ(run.status, 0) << run.output;
  // Top-level items stand at the first indentation below "RIFF(DLS )->".
  std::vector<std::string> topLevel;
  for (const std::string& line : lines(run.output)) {
    const size_t text = line.find_first_not_of(' ');
    if (text == 12) topLevel.push_back(line.substr(text));
  }
  EXPECT_EQ(topLevel, (std::vector<std::string>{"colh;", "LIST(lins)->", "ptbl;", "LIST(wvpl)->",
                                                "LIST(INFO)->"}))
      << run.output;
}

TEST(DlsInterop, ACollectionReadAndWrittenAgainLoadsTheSame) {
  const Bytes fixture = collectionFixture();
  RootPtr root(cDlsDec(fixture.data(), static_cast<u32>(fixture.size()), 1, nullptr));
  ASSERT_NE(root, nullptr);
  u8* buffer = nullptr;
  u32 size = 0;
  ASSERT_TRUE(cDls_GetFile(root.get(), &buffer, &size, nullptr));
  BlockPtr owner(buffer);
  const std::string rewritten = saveImage(Bytes(buffer, buffer + size), "interop_rewritten.dls");
  const ToolRun original = runTool(std::string(MELVANE_DLS_INSTPATCH_PROBE) + " " +
                                   MELVANE_TEST_DATA + "/dls/collection.dls");
  const ToolRun again = runTool(std::string(MELVANE_DLS_INSTPATCH_PROBE) + " " + rewritten);
  ASSERT_EQ(original.status, 0) << original.output;
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(again.output, original.output);
  EXPECT_NE(again.output.find("instrument name=\"Piano\""), std::string::npos);
}

}  // namespace
