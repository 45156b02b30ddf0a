// The media player playing through the silent device: the time from Play to
// the device starting to play the song's first sound, and the CPU share the
// process spends while a dense song sounds 32 voices.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "SongMaker.h"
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

// Ten seconds of four channels holding eight notes each, struck again every
// half second: 32 voices sound throughout, more while the old ones release.
songtest::Bytes DenseSong() {
  songtest::SongMaker song(480);
  const int programs[4] = {0, 48, 56, 80};
  for (int channel = 0; channel < 4; ++channel) {
    song.Program(0, channel, programs[channel]);
    for (uint32_t tick = 0; tick < 9600; tick += 480) {
      for (int note = 0; note < 8; ++note)
        song.Note(tick, 470, channel, 48 + channel * 3 + note * 2);
    }
  }
  song.End(9600);
  return song.Smf();
}

// A player with the dense song opened, on the silent device.
class Fixture {
 public:
  Fixture() : player([](const melplayer::Report&) {}) {
    setenv(melwave::kDeviceVariable, "silent", 1);
    const songtest::Bytes smf = DenseSong();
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

}  // namespace

BENCHMARK_MAIN();
