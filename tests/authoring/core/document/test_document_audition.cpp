// Auditioning: the images the document hands to the synthesizer (a host
// that records its calls, and the real one heard through the recording
// device), short waves played as a one-region instrument, long waves played
// from memory by the sound player.
#include <gtest/gtest.h>
#include <kxcore/kxLibrary.h>
#include <sonakit/cDls.h>
#include <sonakit/cDlsDec.h>
#include <sonakit/cDlsWav.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "DocumentFixture.h"
#include "synth/SynthesizerLibrary.h"

using dls_fixtures::ScopedVariable;

namespace {

using Calls = std::vector<std::string>;

// Playback goes on after the call that starts it returns, so a test waits here in real time for
// sound to gather before it stops the player or reads the recording.
void Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A collection of one instrument over every key on wave 0: a sine of
// `period` samples at unity note 60, `samples` long, looped over its last
// period; wave 1 is a second, silent wave.
std::vector<uint8_t> ToneCollection(int period, int samples) {
  auto collection = dls_fixtures::NewCollection();
  cDlsList* wave = dls_fixtures::AddWave(
      collection.get(), dls_fixtures::Bytes16(dls_fixtures::Sine(period, samples)));
  EXPECT_TRUE(cDlsWav_SetOrigin(wave, 60));
  EXPECT_TRUE(cDlsWav_SetLoopType(wave, 0));
  // With 1000 samples and a period of 100 the loop covers samples 900 to 999. One whole period
  // joins onto itself without a step, so a held note keeps a steady pitch that can be measured.
  EXPECT_TRUE(cDlsWav_SetLoopStart(wave, static_cast<u32>(samples - period)));
  EXPECT_TRUE(cDlsWav_SetLoopLenght(wave, static_cast<u32>(period)));
  // No region refers to this wave, so an image made for the instrument alone can leave it out and
  // comes out smaller than the whole collection.
  dls_fixtures::AddWave(collection.get(), std::vector<uint8_t>(200, 0));
  dls_fixtures::AddInstrument(collection.get(), {{0, 127, 0}});
  return dls_fixtures::ImageOf(collection.get());
}

class Audition : public ::testing::Test {
 protected:
  // The variable needs the path of cacheFolder_, which works because members are built in the
  // order they are declared and that folder comes before cache_.
  Audition() : cache_("XDG_CACHE_HOME", cacheFolder_.Path()) {}

  // A failed assertion in here only leaves this helper: the failure is recorded, but the calling
  // test runs on.
  void Open(const std::vector<uint8_t>& image) {
    dls_fixtures::WriteFile(folder_.File("tone.dls"), image);
    ASSERT_TRUE(document_.Open(folder_.File("tone.dls")));
  }

  // The calls the fake host recorded since the last read.
  Calls TakeCalls() {
    // record_ opens the same library as synthesizer_, so this reads the log that the document's
    // calls fill. Passing true empties the log, which makes the next read start afresh. An empty
    // log gives an empty list.
    auto calls =
        reinterpret_cast<const char* (*)(bool)>(record_.GetSymbol("FakeSynthesizer_Calls"));
    std::istringstream lines(calls(true));
    Calls result;
    for (std::string line; std::getline(lines, line);) result.push_back(line);
    return result;
  }

  std::vector<std::filesystem::path> WorkingFiles() {
    std::vector<std::filesystem::path> files;
    const auto folder = std::filesystem::path(cacheFolder_.Path()) / "melvane";
    // Iterating over a folder that does not exist would throw, and the folder may be absent as
    // long as nothing was written.
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry);
    return files;
  }

  // The order matters at the end as well: members are destroyed in reverse, so the document goes
  // first, while the hub and synthesizer it points to, the cache variable and both folders are
  // still there.
  TempFolder folder_, cacheFolder_;
  ScopedVariable cache_;
  kxLibrary record_{FAKE_SYNTHESIZER_LIBRARY};
  SynthesizerLibrary synthesizer_{FAKE_SYNTHESIZER_LIBRARY};
  ListenerHub hub_;
  DlsDocument document_{hub_, &synthesizer_};
};

// The line the fake host logs for an image of this many bytes, so comparing lines also compares
// sizes.
std::string HandOver(size_t size) { return "LoadDls RIFF " + std::to_string(size); }

TEST_F(Audition, EachSelectionHandsOverItsImage) {
  ASSERT_TRUE(synthesizer_.Load());
  Open(ToneCollection(100, 1000));
  // Drops whatever loading and opening logged, so that the next comparison sees only the
  // hand-over.
  TakeCalls();
  // The expected size comes from writing the document's own collection out again, not from the
  // file on disk.
  const size_t whole = dls_fixtures::ImageOf(document_.GetCollection()).size();
  // An instrument index of -1 selects the whole collection.
  document_.LoadIntoSynth(0, -1, 0, 127);
  EXPECT_EQ(TakeCalls(), (Calls{"Stop", "Close", "Open", HandOver(whole), "Start"}));
  document_.LoadIntoSynth(0, 0, 60, 60);
  const Calls instrument = TakeCalls();
  ASSERT_EQ(instrument.size(), 5u);
  EXPECT_LT(instrument[3], HandOver(whole)) << "one instrument and the wave it uses";
  document_.LoadIntoSynth(-1, -1, 0, 127);
  EXPECT_EQ(TakeCalls(), (Calls{"Stop", "Close"})) << "no collection index: nothing";
  // The call before already closed the synthesizer, so not even a second Stop or Close is logged.
  document_.LoadIntoSynth(0, 7, 0, 127);
  EXPECT_EQ(TakeCalls(), Calls{}) << "a missing instrument: still closed";
  ASSERT_TRUE(document_.Close());
  document_.LoadIntoSynth(0, -1, 0, 127);
  EXPECT_EQ(TakeCalls(), Calls{});
}

TEST_F(Audition, WithoutASynthesizerNothingIsHandedOver) {
  // The synthesizer is deliberately not loaded here. PlayWave still reports success, and the log
  // can be read because record_ holds the library on its own.
  Open(ToneCollection(100, 1000));
  document_.LoadIntoSynth(0, -1, 0, 127);
  EXPECT_TRUE(document_.PlayWave(0, false, true, 0, 0));
  EXPECT_EQ(TakeCalls(), Calls{});
}

// The short wave's instrument: one region on a wave that holds the played
// range, looped where the range lies.
TEST_F(Audition, AShortWaveIsHandedOverAsAOneRegionInstrument) {
  ASSERT_TRUE(synthesizer_.Load());
  // Held by pointer so that the test can destroy the document midway and then look at the cache
  // folder.
  auto document = std::make_unique<DlsDocument>(hub_, &synthesizer_);
  dls_fixtures::WriteFile(folder_.File("tone.dls"), ToneCollection(100, 16374));
  ASSERT_TRUE(document->Open(folder_.File("tone.dls")));
  TakeCalls();
  // The range starts at sample 300 and has 200 samples, so the wave handed over is cut at 500
  // samples, 1000 bytes of 16 bits each, and its loop is set to start 300, length 200.
  ASSERT_TRUE(document->PlayWave(0, true, true, 300, 200));
  const Calls calls = TakeCalls();
  ASSERT_EQ(calls.size(), 5u);
  const std::vector<std::filesystem::path> files = WorkingFiles();
  ASSERT_EQ(files.size(), 1u) << "the image is kept in the user's cache folder";
  EXPECT_EQ(files[0].extension(), ".dls");
  // The fourth call is LoadDls; its size must match the file, which ties the working file to the
  // image the synthesizer received.
  EXPECT_EQ(calls[3], HandOver(std::filesystem::file_size(files[0])));

  std::ifstream in(files[0], std::ios::binary);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), {});
  dls_fixtures::Collection played(cDlsDec(image.data(), static_cast<u32>(image.size()), 0, nullptr),
                                  cDls_Delete);
  ASSERT_NE(played, nullptr);
  cDlsList* wave = cDls_GetWaveList(played.get(), 0);
  u8* data = nullptr;
  u32 size = 0, start = 0, length = 0;
  ASSERT_TRUE(cDlsWav_GetData(wave, &data, &size));
  EXPECT_EQ(size, 500u * 2) << "from the wave's start to the range's end";
  ASSERT_TRUE(cDlsWav_GetLoopStart(wave, &start));
  ASSERT_TRUE(cDlsWav_GetLoopLenght(wave, &length));
  EXPECT_EQ(start, 300u);
  EXPECT_EQ(length, 200u);
  // Region 1 is missing and region 0 exists, so the instrument has exactly one region.
  EXPECT_EQ(cDls_GetRegionList(played.get(), 0, 1), nullptr);
  EXPECT_NE(cDls_GetRegionList(played.get(), 0, 0), nullptr);

  ASSERT_TRUE(document->PlayWave(0, true, false, 300, 5000)) << "a count past the end";
  ASSERT_TRUE(document->PlayWave(0, true, false, -5, 10)) << "refused, nothing played";
  // The log spans both plays above. Five calls are one hand-over, so the refused range reached the
  // synthesizer with nothing, although PlayWave returned true for it.
  EXPECT_EQ(TakeCalls().size(), 5u);
  EXPECT_EQ(WorkingFiles().size(), 1u) << "one working file, rewritten";
  document.reset();
  EXPECT_TRUE(WorkingFiles().empty()) << "removed with the document";
}

TEST_F(Audition, TheRealSynthesizerPlaysASelectedInstrumentAtThePlayedPitch) {
  const std::string recorded = folder_.File("played.wav");
  ScopedVariable device("MELVANE_WAVE_OUTPUT", "record:" + recorded);
  SynthesizerLibrary keltone(KELTONE_LIBRARY);
  ASSERT_TRUE(keltone.Load());
  DlsDocument document(hub_, &keltone);
  dls_fixtures::WriteFile(folder_.File("tone.dls"), ToneCollection(100, 1000));
  ASSERT_TRUE(document.Open(folder_.File("tone.dls")));
  document.LoadIntoSynth(0, 0, 0, 127);
  // Each word packs a MIDI message with its status in the lowest byte: bank select 0 (controllers
  // 0 and 32), program 0, then note-on for key 0x48 at velocity 0x7F. Key 72 is an octave above
  // unity note 60, so a period of 100 samples at 44100 Hz, 441 Hz, sounds at 882 Hz.
  uint32_t words[] = {0x000000B0, 0x000020B0, 0x000000C0, 0x007F4890};
  EXPECT_EQ(keltone.SendMidi(words, 4), 4);
  Sleep(300);
  // Unloading ends the playing before the recording is read.
  keltone.Unload();
  const dls_fixtures::Recording recording = dls_fixtures::ReadRecording(recorded);
  EXPECT_NEAR(dls_fixtures::ToneFrequency(recording), 882.0, 882.0 * 0.01);
}

TEST_F(Audition, TheRealSynthesizerPlaysAShortWaveAtItsUnityNote) {
  const std::string recorded = folder_.File("played.wav");
  ScopedVariable device("MELVANE_WAVE_OUTPUT", "record:" + recorded);
  SynthesizerLibrary keltone(KELTONE_LIBRARY);
  ASSERT_TRUE(keltone.Load());
  DlsDocument document(hub_, &keltone);
  dls_fixtures::WriteFile(folder_.File("tone.dls"), ToneCollection(50, 1000));
  ASSERT_TRUE(document.Open(folder_.File("tone.dls")));
  ASSERT_TRUE(document.PlayWave(0, true, false, 0, 0));
  // The key is 0x3C, 60, the unity note itself, so nothing is transposed: a period of 50 samples
  // at 44100 Hz is 882 Hz. The wave answers at bank 0, program 0.
  uint32_t words[] = {0x000000B0, 0x000020B0, 0x000000C0, 0x007F3C90};
  EXPECT_EQ(keltone.SendMidi(words, 4), 4);
  Sleep(300);
  keltone.Unload();
  const dls_fixtures::Recording recording = dls_fixtures::ReadRecording(recorded);
  EXPECT_NEAR(dls_fixtures::ToneFrequency(recording), 882.0, 882.0 * 0.01);
}

// A wave too long for the handset player plays from memory: the samples
// before the range once, then the range over and over, until stopped.
TEST_F(Audition, ALongWavePlaysItsLeadInThenLoopsUntilStopped) {
  const std::string recorded = folder_.File("played.wav");
  ScopedVariable device("MELVANE_WAVE_OUTPUT", "record:" + recorded);
  ASSERT_TRUE(synthesizer_.Load());
  Open(ToneCollection(100, 20000));
  TakeCalls();
  // The range ends at sample 6615, well within what the synthesizer takes, yet the wave goes to
  // the sound player: the length of the whole wave decides. 2205 is no multiple of the period of
  // 100, so the jump back shows in the samples and cannot be mistaken for playing straight on.
  ASSERT_TRUE(document_.PlayWave(0, true, true, 4410, 2205));
  Sleep(600);
  // A wave index of -1 stops what is playing.
  ASSERT_TRUE(document_.PlayWave(-1, false, false, 0, 0));
  EXPECT_EQ(TakeCalls(), Calls{}) << "not through the synthesizer";
  const dls_fixtures::Recording recording = dls_fixtures::ReadRecording(recorded);
  ASSERT_EQ(recording.channels, 1);
  const std::vector<int16_t> wave = dls_fixtures::Sine(100, 20000);
  ASSERT_GT(recording.samples.size(), 4410u + 2 * 2205u) << "lead-in and two rounds at least";
  for (size_t i = 0; i < recording.samples.size(); ++i) {
    // Frame 6614 is still sample 6614; frame 6615 wraps to 4410 + 2205 % 2205, sample 4410. The
    // comparison is exact, so the player must pass samples through unaltered.
    const size_t source = i < 4410 ? i : 4410 + (i - 4410) % 2205;
    ASSERT_EQ(recording.samples[i], wave[source]) << "frame " << i;
  }
  const size_t stopped = recording.samples.size();
  // If playback were still running, the recording would grow during this wait.
  Sleep(200);
  EXPECT_EQ(dls_fixtures::ReadRecording(recorded).samples.size(), stopped) << "stopped";
}

// A wave whose header claims 1 Hz, short enough for the synthesizer or long
// enough for the sound player: the call returns at once, and the player
// stays silent rather than blow the wave up a thousandfold. Blowing it up
// took seconds; the bound leaves room for the audition's own work under
// the sanitizers on a busy machine.
TEST_F(Audition, AWaveAtOneHertzReturnsAtOnceAndTheSoundPlayerStaysSilent) {
  const std::string recorded = folder_.File("played.wav");
  ScopedVariable device("MELVANE_WAVE_OUTPUT", "record:" + recorded);
  ASSERT_TRUE(synthesizer_.Load());
  // The two lengths fall on either side of the handset limit, so each way of playing gets its turn
  // with the same 1 Hz header.
  for (const int samples : {16374, 400000}) {
    document_.Close();
    auto collection = dls_fixtures::NewCollection();
    dls_fixtures::AddWave(collection.get(), dls_fixtures::Bytes16(dls_fixtures::Sine(100, samples)),
                          16, 1);
    dls_fixtures::AddInstrument(collection.get(), {{0, 127, 0}});
    Open(dls_fixtures::ImageOf(collection.get()));
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(document_.PlayWave(0, true, true, samples / 2, 1000));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500)) << samples;
    Sleep(100);
    document_.PlayWave(-1, false, false, 0, 0);
    // The recording device would have left a file had the sound player played, so its absence
    // proves silence in both rounds.
    EXPECT_FALSE(std::filesystem::exists(recorded)) << samples << ": nothing played";
  }
}

TEST_F(Audition, TheHandsetLimitDecidesWhereAWavePlays) {
  ScopedVariable device("MELVANE_WAVE_OUTPUT", "silent");
  ASSERT_TRUE(synthesizer_.Load());
  for (auto [samples, throughSynthesizer] :
       std::vector<std::pair<int, bool>>{{16374, true}, {16375, false}}) {
    document_.Close();
    Open(ToneCollection(100, samples));
    TakeCalls();
    ASSERT_TRUE(document_.PlayWave(0, false, true, 0, 0));
    EXPECT_EQ(TakeCalls().size(), throughSynthesizer ? 5u : 0u) << samples;
    // Ends the playback before the next round closes the document and rewrites its file.
    document_.PlayWave(-1, false, false, 0, 0);
  }
}

}  // namespace
