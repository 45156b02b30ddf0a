// The plug-in as the program drives it: loaded with dlopen, reached through
// its two exports, given a collection written by the sound-format library,
// played with MIDI words, and heard through the recording device.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KeltoneTestSupport.h"
#include "keltone/Synthesizer.h"
#include "sonakit/cDls.h"
#include "sonakit/cDlsArt.h"
#include "sonakit/cDlsIns.h"
#include "sonakit/cDlsRgn.h"
#include "sonakit/cDlsTree.h"
#include "sonakit/cDlsWav.h"
#include "sonakit/cMem.h"

using keltone_test::ScopedVariable;

namespace {

constexpr u32 kReleaseTemplate = 10;  // "Vol EG Release Time"
constexpr double kRelease = 0.2;
constexpr int kRate = 44100;

// One instrument (bank MSB 2, LSB 0, program 5) with a looped sine of 441 Hz
// over every key, and a release of kRelease seconds.
std::vector<u8> WrittenCollection() {
  // Only the root has an owner here. The instrument, wave, region and articulation pointers added
  // below are plain pointers into its tree, so they are used only while the root lives.
  std::unique_ptr<cDlsRoot, decltype(&cDls_Delete)> root(cDls_New(), cDls_Delete);
  cDlsList* instrument = cDls_AddIns(root.get());
  EXPECT_NE(instrument, nullptr);
  EXPECT_TRUE(cDlsIns_SetMidiLocale(instrument, 2, 0, 5, 0));
  cDlsList* wave = cDls_AddWave(root.get());
  std::vector<u8> data;
  // One hundred samples at 44100 Hz make one full cycle of 441 Hz, and the loop set below also
  // covers 100 samples, so the wave repeats without a step at the join.
  for (int i = 0; i < 100; ++i) {
    const auto pcm = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * i / 100)));
    data.push_back(static_cast<u8>(pcm));
    // The low byte goes first. The cast to unsigned keeps the sign out of the shift: -16000 is
    // 0xC180 and is stored as 80 C1.
    data.push_back(static_cast<u8>(static_cast<uint16_t>(pcm) >> 8));
  }
  EXPECT_TRUE(cDlsWav_SetChannels(wave, 1));
  EXPECT_TRUE(cDlsWav_SetSamplesPerSec(wave, kRate));
  EXPECT_TRUE(cDlsWav_SetAvgBytesPerSec(wave, kRate * 2));
  EXPECT_TRUE(cDlsWav_SetBlockAlign(wave, 2));
  EXPECT_TRUE(cDlsWav_SetBitsPerSample(wave, 16));
  EXPECT_TRUE(cDlsWav_SetData(wave, data.data(), static_cast<u32>(data.size())));
  cDlsList* region = cDlsIns_AddRgn2List(instrument);
  EXPECT_TRUE(cDlsRgn_SetRangeKey(region, 0, 127));
  EXPECT_TRUE(cDlsRgn_SetRangeVelocity(region, 0, 127));
  EXPECT_TRUE(cDlsRgn_SetWaveIndex(region, 0));
  EXPECT_TRUE(cDlsRgn_SetOrigin(region, 60));
  EXPECT_TRUE(cDlsRgn_SetLoopType(region, 0));
  EXPECT_TRUE(cDlsRgn_SetLoopStart(region, 0));
  EXPECT_TRUE(cDlsRgn_SetLoopLenght(region, 100));
  cDlsList* articulation = cDlsRgn_AddLar2List(region);
  // The release time is first converted to the scale of its template, so both calls must name the
  // same template.
  EXPECT_TRUE(cDlsArt_SetArt2(articulation, cDlsArt_GetScale(kRelease, kReleaseTemplate),
                              kReleaseTemplate));
  u8* buffer = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cDls_GetFile(root.get(), &buffer, &size, nullptr));
  // The bytes are copied out before the library's buffer goes back through its own cMem_Free.
  std::vector<u8> image(buffer, buffer + size);
  cMem_Free(buffer);
  return image;
}

// Keeps the library loaded for as long as its two function pointers may be called. A synthesizer
// must go back through free before this object is destroyed, because dlclose may unmap its code.
// If loading fails, both pointers stay null and the tests stop on that.
class Plugin {
 public:
  Plugin() : library_(dlopen(KELTONE_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
    if (library_ == nullptr) return;
    get = reinterpret_cast<GetSynthesizerFunction>(dlsym(library_, kGetSynthesizerName));
    free = reinterpret_cast<FreeSynthesizerFunction>(dlsym(library_, kFreeSynthesizerName));
  }
  ~Plugin() {
    if (library_ != nullptr) dlclose(library_);
  }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  GetSynthesizerFunction get = nullptr;
  FreeSynthesizerFunction free = nullptr;

 private:
  void* library_;
};

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The bounds index interleaved samples, not frames, and the end is clipped to the recording.
// Widening to double before fabs lets -32768 count as 32768.
double Peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double peak = 0;
  for (size_t i = from; i < to && i < samples.size(); ++i) {
    peak = std::max(peak, std::fabs(static_cast<double>(samples[i])));
  }
  return peak;
}

}  // namespace

TEST(KeltonePlugin, ExportsAndLifecycleWithoutSound) {
  Plugin plugin;
  ASSERT_NE(plugin.get, nullptr) << dlerror();
  ASSERT_NE(plugin.free, nullptr);
  plugin.free(nullptr);
  Synthesizer* synth = plugin.get();
  ASSERT_NE(synth, nullptr);
  // The order of calls matters: Start is refused until Open has succeeded. Below, a second Close
  // must do no harm, and Open must work again after it.
  EXPECT_FALSE(synth->Start()) << "not open";
  EXPECT_FALSE(synth->SetVersion(4, 2));
  EXPECT_TRUE(synth->SetVersion(4, 4));
  ASSERT_TRUE(synth->Open());
  synth->Close();
  synth->Close();
  ASSERT_TRUE(synth->Open());
  plugin.free(synth);  // with an open engine
}

// The sleeps lay out the recording: about 200 ms of silence, 300 ms of held note, then 500 ms that
// leaves room for the 200 ms release. The file is read only after Close, which is when the
// recording device puts it in place.
TEST(KeltonePlugin, PlaysSilenceThenTheNoteThenItsRelease) {
  TempFolder folder;
  const std::string path = folder.File("played.wav");
  ScopedVariable device(melwave::kDeviceVariable, "record:" + path);
  Plugin plugin;
  ASSERT_NE(plugin.get, nullptr) << dlerror();
  Synthesizer* synth = plugin.get();
  ASSERT_NE(synth, nullptr);
  std::vector<u8> image = WrittenCollection();

  ASSERT_TRUE(synth->SetVersion(4, 4));
  ASSERT_TRUE(synth->Open());
  ASSERT_TRUE(synth->LoadDls(image.data(), static_cast<unsigned>(image.size())));
  ASSERT_TRUE(synth->Start());
  SleepMs(200);
  // The status is in the top byte and the data bytes follow. Controller 0 gets 2 and controller 32
  // gets 0, then program 5 is chosen, which matches the written instrument. The bank must come
  // before the program change to apply to it. Last comes note on for key 69 (0x45) at velocity
  // 127.
  const uint32_t select[] = {0xB0000200, 0xB0200000, 0xC0050000, 0x90457F00};
  EXPECT_EQ(synth->SendMidiMessages(select, 4), 4);
  SleepMs(300);
  const uint32_t off = 0x80450000;
  EXPECT_EQ(synth->SendMidiMessages(&off, 1), 1);
  SleepMs(500);
  synth->Stop();
  synth->Close();
  plugin.free(synth);

  const keltone_test::Recording recording = keltone_test::ReadRecording(path);
  ASSERT_EQ(recording.channels, 2);
  ASSERT_EQ(recording.rate, 44100u);
  const std::vector<int16_t>& s = recording.samples;
  // Turns seconds into an index of interleaved stereo samples. Truncating before doubling keeps
  // the offset even: 0.005 s is 220.5 frames, cut to 220, giving 440.
  auto at = [](double seconds) { return static_cast<size_t>(seconds * kRate) * 2; };
  ASSERT_GT(s.size(), at(0.5)) << "a second of wall time, less when starved";
  // Silence before the note, the note at its level, the release decaying,
  // and silence at the end.
  auto loud = std::find_if(s.begin(), s.end(), [](int16_t v) { return std::abs(v) > 100; });
  ASSERT_NE(loud, s.end());
  const size_t start = static_cast<size_t>(loud - s.begin());
  EXPECT_GE(start, 4u * 128 * 2) << "the four silent blocks played first";
  // The first 20 ms are skipped to leave the attack out of the measured level.
  const double held = Peak(s, start + at(0.02), start + at(0.05));
  EXPECT_GT(held, 3000);
  // The level holds between note on and note off (300 ms of wall time; fewer
  // samples when a loaded machine starves the render thread), then falls
  // gradually over the release, to silence.
  size_t released = start + at(0.02);
  // Key 69 is nine semitones above the origin, so the tone is near 741 Hz and each 5 ms window
  // spans more than three cycles. Its peak therefore follows the level, not the phase. The first
  // window at or below 90 percent marks the release.
  while (released < s.size() && Peak(s, released, released + at(0.005)) > held * 0.9) {
    released += at(0.005);
  }
  const double heldSeconds = static_cast<double>(released - start) / 2 / kRate;
  EXPECT_GT(heldSeconds, 0.1);
  EXPECT_LT(heldSeconds, 0.45);
  // Looks 15 to 25 ms past the detected drop: below 90 percent the note is no longer held, and
  // above 5 percent it was not cut off at once.
  const double releasing = Peak(s, released + at(0.015), released + at(0.025));
  EXPECT_LT(releasing, held * 0.9);
  EXPECT_GT(releasing, held * 0.05);
  EXPECT_EQ(Peak(s, released + at(kRelease), s.size()), 0) << "silent once released";
}
