// The synthesizer host loaded as the program loads it, playing through the
// silent device: the time from sending a note to the device starting to play
// its first sound, and the CPU the process spends while 32 voices sound.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "DlsBuilder.h"
#include "keltone/Synthesizer.h"
#include "melwave/WaveOut.h"

namespace {

using Clock = std::chrono::steady_clock;

// Watches the blocks as the device starts to play them.
struct Probe {
  std::atomic<bool> armed{false};
  std::atomic<int64_t> soundAt{0};  // steady-clock nanoseconds, 0 while none
  std::atomic<bool> lastBlockSilent{true};

  static void Observe(void* context, const void* data, uint32_t length) {
    auto* probe = static_cast<Probe*>(context);
    const auto* samples = static_cast<const int16_t*>(data);
    bool silent = true;
    for (uint32_t i = 0; i < length / 2 && silent; ++i) silent = samples[i] == 0;
    probe->lastBlockSilent = silent;
    if (!silent && probe->armed.exchange(false)) {
      probe->soundAt = Clock::now().time_since_epoch().count();
    }
  }
};

// A looped sine instrument (bank 0, program 0) without release, so a note
// sounds until its note-off and stops at once.
dlstest::Bytes Collection() {
  using namespace dlstest;
  const LoopSpec loop{0, 0, 100};
  RegionSpec region;
  region.extra = {Wsmp(60, 0, 0, &loop)};
  return dlstest::Collection({Instrument({Region(region)})}, {Wave16(Sine(100, 100, 0.5), 44100)});
}

// The plug-in, opened with the collection and started.
class Host {
 public:
  Host() {
    setenv(melwave::kDeviceVariable, "silent", 1);
    library_ = dlopen(KELTONE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) return;
    auto get = reinterpret_cast<GetSynthesizerFunction>(dlsym(library_, kGetSynthesizerName));
    free_ = reinterpret_cast<FreeSynthesizerFunction>(dlsym(library_, kFreeSynthesizerName));
    synth = get();
    image_ = Collection();
    synth->SetVersion(4, 4);
    synth->Open();
    synth->LoadDls(image_.data(), static_cast<unsigned>(image_.size()));
    synth->Start();
    const uint32_t select[] = {0xB0000000, 0xB0200000, 0xC0000000};
    synth->SendMidiMessages(select, 3);
  }
  ~Host() {
    if (synth != nullptr) {
      synth->Stop();
      synth->Close();
      free_(synth);
    }
    if (library_ != nullptr) dlclose(library_);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  Synthesizer* synth = nullptr;

 private:
  void* library_ = nullptr;
  FreeSynthesizerFunction free_ = nullptr;
  dlstest::Bytes image_;
};

void WaitUntil(const std::function<bool()>& done) {
  while (!done()) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void BM_NoteToFirstSoundPlayed(benchmark::State& state) {
  Probe probe;
  melwave::WaveOut_SetPlayObserver(&Probe::Observe, &probe);
  Host host;
  if (host.synth == nullptr) {
    state.SkipWithError("Keltone did not load");
    return;
  }
  const uint32_t noteOn = 0x90457F00;
  const uint32_t noteOff = 0x80450000;
  for (auto _ : state) {
    WaitUntil([&] { return probe.lastBlockSilent.load(); });
    probe.soundAt = 0;
    probe.armed = true;
    const auto sent = Clock::now();
    host.synth->SendMidiMessages(&noteOn, 1);
    WaitUntil([&] { return probe.soundAt.load() != 0; });
    const auto latency = std::chrono::duration<double>(
        Clock::time_point(Clock::duration(probe.soundAt.load())) - sent);
    state.SetIterationTime(latency.count());
    host.synth->SendMidiMessages(&noteOff, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  melwave::WaveOut_SetPlayObserver(nullptr, nullptr);
}
BENCHMARK(BM_NoteToFirstSoundPlayed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The process does nothing else meanwhile: its CPU time is the render and
// device threads'.
void BM_CpuShareWith32Voices(benchmark::State& state) {
  Host host;
  if (host.synth == nullptr) {
    state.SkipWithError("Keltone did not load");
    return;
  }
  for (uint32_t key = 40; key < 72; ++key) {
    const uint32_t noteOn = 0x90000000 | key << 16 | 100u << 8;
    host.synth->SendMidiMessages(&noteOn, 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  double share = 0;
  for (auto _ : state) {
    const double cpu = ProcessCpuSeconds();
    const auto wall = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double elapsed = std::chrono::duration<double>(Clock::now() - wall).count();
    share = (ProcessCpuSeconds() - cpu) / elapsed;
  }
  state.counters["cpu_percent"] = share * 100;
}
BENCHMARK(BM_CpuShareWith32Voices)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
