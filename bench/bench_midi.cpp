// Decoding and writing a dense song: 16 channel tracks of notes, controllers,
// pitch bend and pressure after a conductor track, about 1 MB on file. Warm:
// decoding, writing and both in a process that reuses its memory; as a user
// meets it: a new process that reads the file and writes it back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fresh_process.h"
#include "sonakit/cMem.h"
#include "sonakit/cMidi.h"
#include "sonakit/cMidiDec.h"

namespace {

using bench::Bytes;

// Most significant byte first, the order Standard MIDI Files use: 480 becomes 00 00 01 E0.
void put32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Writes a MIDI variable-length quantity. The loop collects 7-bit groups from the low end, then
// they go out in reverse with the high bit set on all but the last. For 200 the groups are 0x48
// and 0x01, so the bytes are 81 48; zero still gives one byte, 00.
void putVarLen(Bytes& out, uint32_t value) {
  // Five groups of 7 bits cover the 32 bits of the value.
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

void putTrack(Bytes& out, const Bytes& data) {
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

// The generator is seeded from the channel alone, so each run measures the same bytes. The channel
// is ORed into the low half of the status bytes and must stay below 16.
Bytes channelTrack(uint8_t channel, uint32_t events) {
  Bytes data;
  uint32_t seed = 0x9E3779B9u * (channel + 1);
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped.
    return seed >> 8;
  };
  for (uint32_t i = 0; i < events; ++i) {
    const uint32_t r = next();
    // One value in 16 or so gives a long gap of 96 to 480 ticks, which from 128 up takes two
    // bytes; the others wait 0 to 23 ticks.
    putVarLen(data, r % 16 == 0 ? 96 + r % 400 : r % 24);
    const uint8_t a = static_cast<uint8_t>(r % 128);
    const uint8_t b = static_cast<uint8_t>((r >> 7) % 128);
    // Remainders 4 to 9 fall to the default, so about six events in ten are note-ons. Every event
    // carries its own status byte; running status is not used.
    switch (r % 10) {
      case 0:
        data.insert(data.end(), {static_cast<uint8_t>(0xB0 | channel), a, b});
        break;
      case 1:
        data.insert(data.end(), {static_cast<uint8_t>(0xE0 | channel), a, b});
        break;
      // Channel pressure has a single data byte, unlike its neighbours here.
      case 2:
        data.insert(data.end(), {static_cast<uint8_t>(0xD0 | channel), a});
        break;
      case 3:
        data.insert(data.end(), {static_cast<uint8_t>(0x80 | channel), a, 0x40});
        break;
      default:
        data.insert(data.end(), {static_cast<uint8_t>(0x90 | channel), a, b});
        break;
    }
  }
  data.insert(data.end(), {0x00, 0xFF, 0x2F, 0x00});
  return data;
}

Bytes denseSong() {
  // Format 1 with 480 ticks per quarter note. The 17 must match the tracks appended below: the
  // conductor and 16 channels.
  Bytes image = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 17, 0x01, 0xE0};
  putTrack(image, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02,
                   0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00});
  // 248,000 events of about 4 bytes each make up the 1 MB.
  for (uint8_t channel = 0; channel < 16; ++channel) putTrack(image, channelTrack(channel, 15500));
  return image;
}

// Built on the first call and shared afterwards; callers fetch it before their timed loops.
const Bytes& songImage() {
  static const Bytes image = denseSong();
  return image;
}

void BM_DecodeDenseSong(benchmark::State& state) {
  const Bytes& image = songImage();
  for (auto _ : state) {
    cMidiSong* song = cMidiDec(image.data(), static_cast<u32>(image.size()), "dense");
    if (song == nullptr) state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(song);
    state.PauseTiming();
    cMidi_Delete(song);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_DecodeDenseSong)->Unit(benchmark::kMillisecond);

void BM_WriteDenseSong(benchmark::State& state) {
  const Bytes& source = songImage();
  cMidiSong* song = cMidiDec(source.data(), static_cast<u32>(source.size()), "dense");
  // Declared outside the loop because the throughput below needs the size last written.
  u32 size = 0;
  for (auto _ : state) {
    u8* image = nullptr;
    if (!cMidi_GetFile(song, &image, &size)) state.SkipWithError("writing failed");
    benchmark::DoNotOptimize(image);
    // Unlike the song in the decoding benchmark, the image is released within the timing.
    cMem_Free(image);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  cMidi_Delete(song);
}
BENCHMARK(BM_WriteDenseSong)->Unit(benchmark::kMillisecond);

// Decoding and writing again; the song is released outside the timing.
void BM_RoundTripWarm(benchmark::State& state) {
  const Bytes& source = songImage();
  for (auto _ : state) {
    cMidiSong* song = cMidiDec(source.data(), static_cast<u32>(source.size()), "dense");
    u8* image = nullptr;
    u32 size = 0;
    // The null test comes first, so a failed decode never reaches the writer.
    if (song == nullptr || !cMidi_GetFile(song, &image, &size))
      state.SkipWithError("round trip failed");
    benchmark::DoNotOptimize(image);
    state.PauseTiming();
    cMem_Free(image);
    cMidi_Delete(song);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_RoundTripWarm)->Unit(benchmark::kMillisecond);

// Reads a song file and writes it back to another file.
bool roundTripJob(const std::vector<std::string>& args) {
  if (args.size() != 2) return false;
  bench::FileImage file;
  if (!file.Map(args[0])) return false;
  cMidiSong* song = cMidiDec(file.bytes(), file.size(), "dense");
  file.Release();
  u8* image = nullptr;
  u32 size = 0;
  // Each step runs only if the one before succeeded; the releases below run either way.
  const bool written = song != nullptr && cMidi_GetFile(song, &image, &size) &&
                       bench::WriteFile(args[1], image, size);
  cMem_Free(image);
  cMidi_Delete(song);
  return written;
}

// The name must match the one given to RunJob below.
const std::vector<bench::Job> kJobs = {{"smf-roundtrip", roundTripJob}};

// File to file in a new process each time.
void BM_RoundTripProcess(benchmark::State& state) {
  const bench::ScratchFolder folder;
  const std::string in = folder.File("dense.mid"), out = folder.File("copy.mid");
  if (!bench::WriteFile(in, songImage())) std::abort();
  const double bytes = static_cast<double>(songImage().size());
  bench::ProcessFigures figures(state, bytes, bytes);
  for (auto _ : state) {
    if (!figures.Add(bench::RunJob("smf-roundtrip", {in, out}))) break;
  }
}
// The time comes from what the loop reports for each process, and the fixed count limits how many
// are started.
BENCHMARK(BM_RoundTripProcess)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCH_MAIN_WITH_JOBS(kJobs)
