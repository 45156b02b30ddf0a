// The synthesizer holder: binding of the host file, the hand-over sequence
// and the repacking of MIDI words (against a host that records its calls),
// and a real tone through the synthesizer host and the recording device.
#include <gtest/gtest.h>
#include <kxcore/kxLibrary.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DlsFixtures.h"
#include "synth/SynthesizerLibrary.h"

using dls_fixtures::ScopedVariable;

namespace {

using Calls = std::vector<std::string>;

// The test keeps a hold of its own on the fake host, so that its record
// outlives the holder's unloads.
class SynthesizerLibraryFake : public ::testing::Test {
 protected:
  void SetUp() override { TakeCalls(); }

  // The calls the fake host recorded since the last read.
  Calls TakeCalls() {
    auto calls =
        reinterpret_cast<const char* (*)(bool)>(record_.GetSymbol("FakeSynthesizer_Calls"));
    std::istringstream lines(calls(true));
    Calls result;
    for (std::string line; std::getline(lines, line);) result.push_back(line);
    return result;
  }

  kxLibrary record_{FAKE_SYNTHESIZER_LIBRARY};
  SynthesizerLibrary holder_{FAKE_SYNTHESIZER_LIBRARY};
};

}  // namespace

TEST(SynthesizerLibraryPath, IsTheHostBesideTheProgram) {
  const std::filesystem::path path(SynthesizerLibrary::DefaultPath().ToStdString());
  EXPECT_EQ(path.filename(), "Keltone.so");
  EXPECT_EQ(path.parent_path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

TEST(SynthesizerLibraryPath, TheBuiltHostSitsBesideTheBuiltPrograms) {
  const std::filesystem::path host(KELTONE_LIBRARY);
  EXPECT_EQ(host.parent_path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

TEST(SynthesizerLibraryMissing, RunsOnSilently) {
  TempFolder folder;
  for (const std::string& path : {folder.File("Keltone.so"), std::string(MELWAVE_LIBRARY)}) {
    SCOPED_TRACE(path);
    SynthesizerLibrary holder(path);
    EXPECT_FALSE(holder.Load()) << "missing file, or a library without GetSynthesizer";
    EXPECT_FALSE(holder.IsLoaded());
    uint32_t word = 0x00407F90;
    EXPECT_EQ(holder.SendMidi(&word, 1), 0);
    EXPECT_EQ(word, 0x00407F90u) << "nothing sent, nothing repacked";
    const uint8_t image[12] = {'R', 'I', 'F', 'F'};
    holder.LoadDlsImage(image, sizeof image);
    EXPECT_FALSE(holder.Unload());
  }
}

TEST(SynthesizerLibraryMissing, APathThatNamesNoLibraryLoadsNothing) {
  SynthesizerLibrary holder("/opt/Keltone.dll");
  EXPECT_TRUE(holder.Load());
  EXPECT_FALSE(holder.IsLoaded());
}

TEST_F(SynthesizerLibraryFake, LoadOpensVersionFourFourAndUnloadFreesIt) {
  ASSERT_TRUE(holder_.Load());
  EXPECT_TRUE(holder_.IsLoaded());
  EXPECT_EQ(TakeCalls(), (Calls{"GetSynthesizer", "SetVersion 4.4", "Open"}));
  EXPECT_TRUE(holder_.Unload());
  EXPECT_FALSE(holder_.IsLoaded());
  EXPECT_EQ(TakeCalls(), (Calls{"Stop", "Close", "FreeSynthesizer"}));
  EXPECT_FALSE(holder_.Unload());
}

TEST_F(SynthesizerLibraryFake, ASecondLoadUnloadsTheFirst) {
  ASSERT_TRUE(holder_.Load());
  ASSERT_TRUE(holder_.Load());
  EXPECT_EQ(TakeCalls(), (Calls{"GetSynthesizer", "SetVersion 4.4", "Open", "Stop", "Close",
                                "FreeSynthesizer", "GetSynthesizer", "SetVersion 4.4", "Open"}));
}

TEST_F(SynthesizerLibraryFake, HandOverStopsClosesOpensLoadsAndStarts) {
  ASSERT_TRUE(holder_.Load());
  TakeCalls();
  const char image[] = "RIFF....DLS ";
  holder_.LoadDlsImage(image, 12);
  EXPECT_EQ(TakeCalls(), (Calls{"Stop", "Close", "Open", "LoadDls RIFF 12", "Start"}));
  holder_.LoadDlsImage(nullptr, 0);
  EXPECT_EQ(TakeCalls(), (Calls{"Stop", "Close"}));
  uint32_t word = 0x00407F90;
  EXPECT_EQ(holder_.SendMidi(&word, 1), 0) << "closed by the empty hand-over";
  holder_.LoadDlsImage(nullptr, 0);
  EXPECT_EQ(TakeCalls(), Calls{}) << "already closed";
}

TEST_F(SynthesizerLibraryFake, MidiWordsAreRepackedInPlace) {
  ASSERT_TRUE(holder_.Load());
  TakeCalls();
  uint32_t words[] = {0x00407F90, 0x000005C0, 0x000020B0, 0xFF123480};
  EXPECT_EQ(holder_.SendMidi(words, 4), 4);
  EXPECT_EQ(TakeCalls(), (Calls{"SendMidiMessages 907F4000 C0050000 B0200000 80341200"}));
  EXPECT_EQ(words[0], 0x907F4000u);
  EXPECT_EQ(words[3], 0x80341200u) << "bits 24-31 of the platform word are dropped";
}

TEST_F(SynthesizerLibraryFake, AHostWithoutASynthesizerLoadsButDoesNothing) {
  ScopedVariable none("FAKE_SYNTHESIZER_NONE", "1");
  EXPECT_TRUE(holder_.Load());
  EXPECT_FALSE(holder_.IsLoaded());
  uint32_t word = 0x00407F90;
  EXPECT_EQ(holder_.SendMidi(&word, 1), 0);
  holder_.LoadDlsImage("RIFF", 4);
  EXPECT_EQ(TakeCalls(), Calls{"GetSynthesizer"});
}

TEST_F(SynthesizerLibraryFake, ASynthesizerThatDoesNotOpenStaysSilentAndIsTriedAgain) {
  {
    ScopedVariable fails("FAKE_SYNTHESIZER_OPEN_FAILS", "1");
    ASSERT_TRUE(holder_.Load());
    uint32_t word = 0x00407F90;
    EXPECT_EQ(holder_.SendMidi(&word, 1), 0);
  }
  TakeCalls();
  holder_.LoadDlsImage("RIFF", 4);
  EXPECT_EQ(TakeCalls(), (Calls{"Open", "LoadDls RIFF 4", "Start"})) << "nothing to stop first";
  uint32_t word = 0x00407F90;
  EXPECT_EQ(holder_.SendMidi(&word, 1), 1);
}

// The real host renders a looped sine of 441 Hz at unity note 60; key 72
// sounds an octave higher.
TEST(SynthesizerLibraryKeltone, AHandedOverCollectionSoundsAtThePlayedPitch) {
  TempFolder folder;
  const std::string recorded = folder.File("played.wav");
  ScopedVariable device("MELVANE_WAVE_OUTPUT", "record:" + recorded);

  auto collection = dls_fixtures::NewCollection();
  cDlsList* wave =
      dls_fixtures::AddWave(collection.get(), dls_fixtures::Bytes16(dls_fixtures::Sine(100, 100)));
  ASSERT_TRUE(cDlsWav_SetOrigin(wave, 60));
  ASSERT_TRUE(cDlsWav_SetLoopType(wave, 0));
  ASSERT_TRUE(cDlsWav_SetLoopStart(wave, 0));
  ASSERT_TRUE(cDlsWav_SetLoopLenght(wave, 100));
  dls_fixtures::AddInstrument(collection.get(), {{0, 127, 0}});
  std::vector<uint8_t> image = dls_fixtures::ImageOf(collection.get());

  {
    SynthesizerLibrary holder(KELTONE_LIBRARY);
    ASSERT_TRUE(holder.Load());
    ASSERT_TRUE(holder.IsLoaded());
    holder.LoadDlsImage(image.data(), static_cast<unsigned>(image.size()));
    uint32_t words[] = {0x000000B0, 0x000020B0, 0x000000C0, 0x007F4890};
    EXPECT_EQ(holder.SendMidi(words, 4), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }  // unloaded: the device closes and the recording appears

  const dls_fixtures::Recording recording = dls_fixtures::ReadRecording(recorded);
  ASSERT_EQ(recording.rate, 44100);
  EXPECT_NEAR(dls_fixtures::ToneFrequency(recording), 882.0, 882.0 * 0.01);
}
