// The document's audition hand-over after an edit (the image of a 1 MB
// instrument cut to a key range, handed to the real synthesizer host on the
// silent device) and its wave edits over a wave of 10 million samples.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "DlsFixtures.h"
#include "document/DlsDocument.h"
#include "hub/ListenerHub.h"
#include "synth/SynthesizerLibrary.h"

namespace {

constexpr int kRegions = 32;
constexpr int kRegionSamples = 16000;  // 32000 bytes a wave: 1 MB an instrument
constexpr int kLongWaveSamples = 10'000'000;

// Opens a collection built in memory through a file of its own.
class OpenDocument {
 public:
  OpenDocument(const std::vector<uint8_t>& image, SynthesizerLibrary* synthesizer)
      : document_(hub_, synthesizer) {
    dls_fixtures::WriteFile(folder_.File("bench.dls"), image);
    document_.Open(folder_.File("bench.dls"));
  }
  DlsDocument& operator*() { return document_; }

 private:
  TempFolder folder_;
  ListenerHub hub_;
  DlsDocument document_;
};

std::vector<uint8_t> DrumKit() {
  auto collection = dls_fixtures::NewCollection();
  std::vector<dls_fixtures::RegionSpec> regions;
  for (int r = 0; r < kRegions; ++r) {
    dls_fixtures::AddWave(collection.get(),
                          dls_fixtures::Bytes16(dls_fixtures::Sine(50 + r, kRegionSamples)));
    regions.push_back({r * 4, r * 4 + 3, r});
  }
  dls_fixtures::AddInstrument(collection.get(), regions, 0, true);
  return dls_fixtures::ImageOf(collection.get());
}

std::vector<uint8_t> LongWave() {
  auto collection = dls_fixtures::NewCollection();
  dls_fixtures::AddWave(collection.get(),
                        dls_fixtures::Bytes16(dls_fixtures::Sine(441, kLongWaveSamples, 12000)));
  return dls_fixtures::ImageOf(collection.get());
}

void BM_HandOverAfterAnEdit(benchmark::State& state) {
  setenv("MELVANE_WAVE_OUTPUT", "silent", 1);
  SynthesizerLibrary synthesizer(KELTONE_LIBRARY);
  if (!synthesizer.Load() || !synthesizer.IsLoaded()) {
    state.SkipWithError("Keltone did not load");
    return;
  }
  OpenDocument document(DrumKit(), &synthesizer);
  int gain = 0;
  for (auto _ : state) {
    (*document).SetWaveSampleParam(0, 0, 5, DlsDocument::WAVE_SETTING_UNITY_NOTE, &++gain);
    (*document).LoadIntoSynth(0, 0, 0, 127);
  }
  state.counters["image_bytes"] = (*document).GetFileSize();
}

// The document's share of the hand-over: the image of the instrument.
void BM_InstrumentImage(benchmark::State& state) {
  OpenDocument document(DrumKit(), nullptr);
  for (auto _ : state) {
    u8* image = nullptr;
    u32 size = 0;
    if (!cDls_GetFileKey((*document).GetCollection(), 0, 0, 127, &image, &size, nullptr)) {
      state.SkipWithError("no image");
    }
    cMem_Free(image);
  }
}

void BM_CutWave(benchmark::State& state) {
  OpenDocument document(LongWave(), nullptr);
  for (auto _ : state) {
    if (!CutWave(&*document, 0, 0, 1000, 1999)) state.SkipWithError("cut failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLongWaveSamples);
}

void BM_NormalizeWave(benchmark::State& state) {
  OpenDocument document(LongWave(), nullptr);
  for (auto _ : state) {
    if (!NormalizeWave(&*document, 0, 0, -1, -1)) state.SkipWithError("normalize failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLongWaveSamples);
}

BENCHMARK(BM_HandOverAfterAnEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstrumentImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutWave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeWave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
