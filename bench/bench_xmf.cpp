// Building a Mobile XMF file from a song of about 1 MB and a collection of
// 1 to 30 MB, and serialising it: in a warm process, and as a user meets it,
// a new process that reads the two files and writes the XMF file as the
// program's convertor does, alone and side by side with `cat` copying the
// same two files. The counter "passes" is the number of alignment tests the
// build ran; throughput counts the bytes of both files.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fresh_process.h"
#include "sonakit/cXmf.h"
#include "sonakit/cXmfBld.h"
#include "xmf/XmfBuild.h"
#include "xmf/XmfConversionRequest.h"

namespace {

using bench::Bytes;

void putBE(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putLE(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putTag(Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// Notes on 16 channels, one track per channel, each about 64 KB: program and
// bank selects first, then overlapping note pairs.
Bytes song() {
  Bytes file;
  putTag(file, "MThd");
  putBE(file, 6);
  file.insert(file.end(), {0, 1, 0, 16, 1, 0xE0});
  for (uint8_t channel = 0; channel < 16; ++channel) {
    Bytes data = {0x00, uint8_t(0xB0 | channel), 0x00,   0x00,
                  0x00, uint8_t(0xB0 | channel), 0x20,   0x00,
                  0x00, uint8_t(0xC0 | channel), channel};
    for (uint32_t i = 0; i < 8000; ++i) {
      const uint8_t key = uint8_t(36 + (i * 7 + channel) % 48);
      data.insert(data.end(), {0x00, uint8_t(0x90 | channel), key, 0x60, 0x0C,
                               uint8_t(0x80 | channel), key, 0x40});
    }
    data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
    putTag(file, "MTrk");
    putBE(file, uint32_t(data.size()));
    file.insert(file.end(), data.begin(), data.end());
  }
  return file;
}

Bytes chunk(const char* id, const Bytes& data) {
  Bytes out;
  putTag(out, id);
  putLE(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) out.push_back(0);
  return out;
}

Bytes list(const char* type, const std::vector<Bytes>& items) {
  Bytes body;
  putTag(body, type);
  for (const Bytes& item : items) body.insert(body.end(), item.begin(), item.end());
  Bytes out;
  putTag(out, "LIST");
  putLE(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes words(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t v : values) putLE(out, v);
  return out;
}

// 16 instruments (programs 0 to 15 of bank 0), each with one region on a
// wave of its own; 16 waves of 16-bit PCM, `waveBytes` each.
Bytes collection(uint32_t waveBytes = 640 * 1024) {
  std::vector<Bytes> instruments, waves;
  Bytes ptbl = words({8, 16});
  uint32_t offset = 0;
  for (uint32_t i = 0; i < 16; ++i) {
    const Bytes rgnh = {0, 0, 127, 0, 0, 0, 127, 0, 0, 0, 0, 0};
    const Bytes wlnk = {0, 0, 0, 0, 1, 0, 0, 0, uint8_t(i), 0, 0, 0};
    const Bytes region = list("rgn ", {chunk("rgnh", rgnh), chunk("wlnk", wlnk)});
    instruments.push_back(list("ins ", {chunk("insh", words({1, 0, i})), list("lrgn", {region})}));
    Bytes fmt = {1, 0, 1, 0};
    putLE(fmt, 22050);
    putLE(fmt, 44100);
    fmt.insert(fmt.end(), {2, 0, 16, 0});
    waves.push_back(
        list("wave", {chunk("fmt ", fmt), chunk("data", Bytes(waveBytes, uint8_t(i)))}));
    putLE(ptbl, offset);
    offset += uint32_t(waves.back().size());
  }
  Bytes body;
  putTag(body, "DLS ");
  for (const Bytes& part : {chunk("colh", words({16})), list("lins", instruments),
                            chunk("ptbl", ptbl), list("wvpl", waves)})
    body.insert(body.end(), part.begin(), part.end());
  Bytes out;
  putTag(out, "RIFF");
  putLE(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

u32 paddings(const cXmfFile* file) {
  u32 total = 0;
  for (u32 i = 0; i < file->roots[0].childCount; ++i) total += file->roots[0].children[i].padding;
  return total;
}

// Arg 1: the default parameters (SP-MIDI data and content description);
// arg 0: neither, so that only the images are read, laid out and aligned.
void BM_BuildMobileXmf(benchmark::State& state) {
  const Bytes midi = song();
  const Bytes dls = collection();
  cXmfBldParamXmf2 params;
  cXmfBld_CopyDefaultParamXmf2(&params);
  params.spMidi = params.addContentDescription = u8(state.range(0));
  u32 passes = 0;
  for (auto _ : state) {
    cXmfFile* file =
        cXmfBld_Build_Xmf2(dls.data(), u32(dls.size()), midi.data(), u32(midi.size()), &params);
    if (file == nullptr) {
      state.SkipWithError("build failed");
      break;
    }
    passes = paddings(file) + 1;
    cXmf_Delete(file);
  }
  state.counters["passes"] = passes;
  state.counters["songBytes"] = double(midi.size());
  state.counters["dlsBytes"] = double(dls.size());
}
BENCHMARK(BM_BuildMobileXmf)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

constexpr size_t kMB = 1000 * 1000;

// A collection of about `megabytes` MB.
Bytes collectionOf(int64_t megabytes) { return collection(uint32_t(megabytes * kMB / 16) & ~1u); }

// Builds with the default parameters and serialises; false on failure.
bool buildAndSerialise(const uint8_t* dls, u32 dlsLength, const uint8_t* midi, u32 midiLength,
                       u8** image, u32* length) {
  cXmfFile* file = cXmfBld_Build_DefaultXmf2(dls, dlsLength, midi, midiLength);
  const bool built = file != nullptr && cXmf_GetFile(file, image, length);
  cXmf_Delete(file);
  return built;
}

// Arg: the collection's size in MB.
void BM_BuildAndWriteMobileXmf(benchmark::State& state) {
  const Bytes midi = song();
  const Bytes dls = collectionOf(state.range(0));
  for (auto _ : state) {
    u8* image = nullptr;
    u32 length = 0;
    if (!buildAndSerialise(dls.data(), u32(dls.size()), midi.data(), u32(midi.size()), &image,
                           &length)) {
      state.SkipWithError("build failed");
      break;
    }
    benchmark::DoNotOptimize(image);
    cXmf_FreeFile(image);
  }
  state.SetBytesProcessed(int64_t(double(midi.size() + dls.size()) * state.iterations()));
}
BENCHMARK(BM_BuildAndWriteMobileXmf)->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

// Reads a song and a collection file, builds the Mobile XMF file and writes
// it, as the convertor does: through the program's own BuildXmf.
bool buildJob(const std::vector<std::string>& args) {
  if (args.size() != 3) return false;
  XmfConversionRequest request;
  request.smfPath = args[0].c_str();
  request.dlsPath = args[1].c_str();
  request.outputPath = args[2].c_str();
  request.mobileXmf = true;
  request.comment = "Created By Quenbrook";
  return BuildXmf(request);
}

// Writes the song and a collection of the given size in MB to files, to time
// the build with other tools.
bool writeInputsJob(const std::vector<std::string>& args) {
  return args.size() == 3 && bench::WriteFile(args[0], song()) &&
         bench::WriteFile(args[1], collectionOf(std::stoll(args[2])));
}

const std::vector<bench::Job> kJobs = {{"xmf-build", buildJob}, {"write-inputs", writeInputsJob}};

// The song and a collection of the given size on disk, written once each.
struct Files {
  std::string song, collection;
  double bytes;  // of both
};

const Files& filesOf(int64_t megabytes) {
  static const bench::ScratchFolder folder;
  static std::map<int64_t, Files> files;
  auto found = files.find(megabytes);
  if (found != files.end()) return found->second;
  const Bytes midi = song(), dls = collectionOf(megabytes);
  const Files made{folder.File("song.mid"),
                   folder.File("bank" + std::to_string(megabytes) + ".dls"),
                   double(midi.size() + dls.size())};
  if (!bench::WriteFile(made.song, midi) || !bench::WriteFile(made.collection, dls)) std::abort();
  return files.emplace(megabytes, made).first->second;
}

// File to file in a new process each time. Arg: the collection's size in
// MB, to show the time growing with it in proportion.
void BM_BuildProcess(benchmark::State& state) {
  const Files& files = filesOf(state.range(0));
  const bench::ScratchFolder out;
  bench::ProcessFigures figures(state, files.bytes, files.bytes);
  for (auto _ : state) {
    if (!figures.Add(
            bench::RunJob("xmf-build", {files.song, files.collection, out.File("song.mxmf")})))
      break;
  }
  state.counters["dls_MB"] = double(state.range(0));
}
BENCHMARK(BM_BuildProcess)
    ->Arg(1)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// The build, each run followed by `cat` copying the same two files into
// one; "ratio" is the build's time over cat's, and the peak is the build's.
// Arg: the collection's size in MB.
void BM_BuildVsCat(benchmark::State& state) {
  const Files& files = filesOf(state.range(0));
  const bench::ScratchFolder out;
  bench::ComparePair(
      state,
      [&] {
        return bench::RunJob("xmf-build", {files.song, files.collection, out.File("a")});
      },
      [&] {
        return bench::RunProcess({"/bin/cat", files.song, files.collection}, out.File("b"));
      },
      "cat", files.bytes);
  state.SetBytesProcessed(int64_t(files.bytes * state.iterations()));
}
BENCHMARK(BM_BuildVsCat)
    ->Arg(10)
    ->Arg(40)
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_MAIN_WITH_JOBS(kJobs)
