// The media player playing through the silent device: the time from Play to
// the device starting to play the song's first sound, and the CPU share the
// process spends while a dense song sounds 32 voices. And a whole process
// playing a twenty-second song through the recording device, as the program
// does, timed from Play to the end of its sound: its playing time over the
// length of the sound recorded, which stays 1 while the player keeps time
// (scripts/bench.sh runs it on an idle machine and under a load of busy loops).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "SongMaker.h"
#include "fresh_process.h"
#include "melplayer/MediaPlayer.h"
#include "melwave/WaveOut.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes the moment the device starts a block that is not silent.
struct Probe {
  std::atomic<bool> armed{false};
  std::atomic<int64_t> soundAt{0};  // steady-clock ticks, 0 while none

  static void Observe(void* context, const void* data, uint32_t length) {
    auto* probe = static_cast<Probe*>(context);
    const auto* samples = static_cast<const int16_t*>(data);
    bool silent = true;
    for (uint32_t i = 0; i < length / 2 && silent; ++i) silent = samples[i] == 0;
    if (!silent && probe->armed.exchange(false)) {
      probe->soundAt = Clock::now().time_since_epoch().count();
    }
  }
};

// Four channels holding eight notes each, struck again every half second:
// 32 voices sound throughout, more while the old ones release.
songtest::Bytes DenseSong(uint32_t seconds) {
  constexpr uint32_t kTicksPerHalfSecond = 480;  // at the default 120 beats a minute
  const uint32_t end = seconds * 2 * kTicksPerHalfSecond;
  songtest::SongMaker song(kTicksPerHalfSecond);
  const int programs[4] = {0, 48, 56, 80};
  for (int channel = 0; channel < 4; ++channel) {
    song.Program(0, channel, programs[channel]);
    for (uint32_t tick = 0; tick < end; tick += kTicksPerHalfSecond) {
      for (int note = 0; note < 8; ++note)
        song.Note(tick, kTicksPerHalfSecond - 10, channel, 48 + channel * 3 + note * 2);
    }
  }
  song.End(end);
  return song.Smf();
}

// A player with the dense song opened, on the silent device.
class Fixture {
 public:
  Fixture() : player([](const melplayer::Report&) {}) {
    setenv(melwave::kDeviceVariable, "silent", 1);
    const songtest::Bytes smf = DenseSong(10);
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(smf.data()), static_cast<std::streamsize>(smf.size()));
    opened = player.SetFileName(path_) == melplayer::Result::kOk;
  }
  ~Fixture() { std::filesystem::remove(path_); }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  melplayer::MediaPlayer player;
  bool opened = false;

 private:
  const std::string path_ =
      (std::filesystem::temp_directory_path() / "bench_mediaplayer_dense.mid").string();
};

void BM_PlayToFirstSound(benchmark::State& state) {
  Probe probe;
  melwave::WaveOut_SetPlayObserver(&Probe::Observe, &probe);
  Fixture fixture;
  if (!fixture.opened) {
    state.SkipWithError("the song did not open");
    return;
  }
  for (auto _ : state) {
    fixture.player.Seek(0);
    probe.soundAt = 0;
    probe.armed = true;
    const auto pressed = Clock::now();
    fixture.player.Play();
    while (probe.soundAt.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
    state.SetIterationTime(std::chrono::duration<double>(
                               Clock::time_point(Clock::duration(probe.soundAt.load())) - pressed)
                               .count());
    fixture.player.Stop();
  }
  melwave::WaveOut_SetPlayObserver(nullptr, nullptr);
}
BENCHMARK(BM_PlayToFirstSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The process does nothing else meanwhile: its CPU time is the player's and
// the device's threads'.
void BM_CpuShareDenseSong(benchmark::State& state) {
  Fixture fixture;
  if (!fixture.opened || fixture.player.Play() != melplayer::Result::kOk) {
    state.SkipWithError("the song did not play");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  double share = 0;
  for (auto _ : state) {
    const double cpu = ProcessCpuSeconds();
    const auto wall = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double elapsed = std::chrono::duration<double>(Clock::now() - wall).count();
    share = (ProcessCpuSeconds() - cpu) / elapsed;
  }
  state.counters["cpu_percent"] = share * 100;
}
BENCHMARK(BM_CpuShareDenseSong)->Unit(benchmark::kMillisecond)->Iterations(3);

// The sound of a 16-bit stereo WAV file the recording device wrote.
struct Recorded {
  uint32_t rate = 0;
  uint32_t frames = 0;
};

Recorded ReadRecorded(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t header[44] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {};
  const auto field = [&](int at) {
    return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | uint32_t(header[at + 3]) << 24;
  };
  return {field(24), field(40) / 4};
}

// When the device started each block, in seconds after Play, and its frames.
struct BlockStarts {
  std::mutex lock;
  Clock::time_point pressed;
  std::vector<std::pair<double, uint32_t>> blocks;

  static void Observe(void* context, const void*, uint32_t length) {
    auto* starts = static_cast<BlockStarts*>(context);
    std::lock_guard<std::mutex> guard(starts->lock);
    starts->blocks.emplace_back(
        std::chrono::duration<double>(Clock::now() - starts->pressed).count(), length / 4);
  }

  // When the last block ended on the recording device's clock, which stands
  // for a sound card: a block that comes later than its own length after the
  // end of the one before starts again from when it came, and so a gap
  // delays the end by as much.
  double EndSeconds(uint32_t rate) {
    std::lock_guard<std::mutex> guard(lock);
    double end = 0;
    for (const auto& [start, frames] : blocks) {
      const double length = double(frames) / rate;
      if (end + length < start) end = start;
      end += length;
    }
    return end;
  }
};

// The job: plays the song file args[0] to its end on the device that the
// environment names (the recording device, whose file is args[1]), as the
// program does, and writes into the file args[2] the seconds from Play to
// the end of the sound on a sound card, the seconds to the end report, and
// the seconds of sound recorded.
bool PlaySongJob(const std::vector<std::string>& args) {
  if (args.size() != 3) return false;
  BlockStarts starts;
  starts.blocks.reserve(4096);
  melwave::WaveOut_SetPlayObserver(&BlockStarts::Observe, &starts);
  std::mutex lock;
  std::condition_variable changed;
  bool ended = false;
  melplayer::MediaPlayer player([&](const melplayer::Report& report) {
    if (report.kind != melplayer::Report::kEnded) return;
    std::lock_guard<std::mutex> guard(lock);
    ended = true;
    changed.notify_all();
  });
  if (player.SetFileName(args[0]) != melplayer::Result::kOk) return false;
  // Bounded: a player that loses its way ends the job as a failure.
  const auto limit = std::chrono::milliseconds(10 * player.Duration()) + std::chrono::seconds(10);
  starts.pressed = Clock::now();
  if (player.Play() != melplayer::Result::kOk) return false;
  std::unique_lock<std::mutex> guard(lock);
  if (!changed.wait_for(guard, limit, [&] { return ended; })) return false;
  const double reported = std::chrono::duration<double>(Clock::now() - starts.pressed).count();
  const Recorded recorded = ReadRecorded(args[1]);
  if (recorded.rate == 0) return false;
  FILE* out = std::fopen(args[2].c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out, "%.6f %.6f %.6f\n", starts.EndSeconds(recorded.rate), reported,
               double(recorded.frames) / recorded.rate);
  return std::fclose(out) == 0;
}

const std::vector<bench::Job> kJobs = {{"play-song", PlaySongJob}};

// The figures a job wrote: playing time, time to the end report, song length.
std::array<double, 3> ReadFigures(const std::string& path) {
  std::array<double, 3> figures{};
  FILE* in = std::fopen(path.c_str(), "r");
  if (in == nullptr) return figures;
  if (std::fscanf(in, "%lf %lf %lf", &figures[0], &figures[1], &figures[2]) != 3) figures = {};
  std::fclose(in);
  return figures;
}

// The worst run's playing time over its sound's length ("ratio": one late
// run is what a user hears), and the same of the time to the end report,
// which also holds the closing of the recording.
void BM_SongPlayingTime(benchmark::State& state) {
  const bench::ScratchFolder folder;
  const std::string song = folder.File("song.mid");
  const std::string recording = folder.File("recording.wav");
  const std::string figuresFile = folder.File("figures");
  if (!bench::WriteFile(song, DenseSong(20))) {
    state.SkipWithError("the song was not written");
    return;
  }
  setenv(melwave::kDeviceVariable, ("record:" + recording).c_str(), 1);
  double worst = 0, worstReported = 0, length = 0;
  for (auto _ : state) {
    if (!bench::RunJob("play-song", {song, recording, figuresFile}).succeeded) {
      state.SkipWithError("the player's process failed");
      break;
    }
    const auto [played, reported, recorded] = ReadFigures(figuresFile);
    if (played <= 0 || recorded <= 0) {
      state.SkipWithError("no playing time or no recording");
      break;
    }
    state.SetIterationTime(played);
    length = recorded;
    worst = std::max(worst, played / recorded);
    worstReported = std::max(worstReported, reported / recorded);
  }
  unsetenv(melwave::kDeviceVariable);
  state.counters["song_s"] = length;
  state.counters["ratio"] = worst;
  state.counters["end_report_ratio"] = worstReported;
}
BENCHMARK(BM_SongPlayingTime)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCH_MAIN_WITH_JOBS(kJobs)
